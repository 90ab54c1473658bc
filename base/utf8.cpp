#include "base/utf8.h"

#include <QTextCodec>

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <tmmintrin.h>
#define VARNICK_SSSE3_CHINESE 1
#endif

namespace {

using Byte = unsigned char;

#ifdef __SSE2__
// Sixteen ASCII bytes as sixteen UTF-16 units at out.
void widen(__m128i bytes, char16_t *out)
{
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_unpackhi_epi8(bytes, zero));
}
#endif

#ifdef VARNICK_SSSE3_CHINESE
// Four three-byte characters from bytes Offset to Offset + 11 of a 16-byte load:
// the bytes of each go into a 32-bit lane, where shifts and masks make its unit.
// False, with nothing written, when they are not four such characters or one
// is overlong or a surrogate.
template <int Offset>
__attribute__((target("ssse3"), always_inline)) inline bool decodeFourChinese(const Byte *at,
                                                                              char16_t *out)
{
    static_assert(Offset == 0 || Offset == 4, "the twelve bytes lie at the start or the end");
    constexpr char o = Offset;
    // F0 C0 C0 for each character's bytes, from Offset on; the other four bytes
    // are not looked at.
    const __m128i structure = _mm_slli_si128(
        _mm_setr_epi8(-16, -64, -64, -16, -64, -64, -16, -64, -64, -16, -64, -64, 0, 0, 0, 0),
        Offset);
    const __m128i expected = _mm_slli_si128(_mm_setr_epi8(-32, -128, -128, -32, -128, -128, -32,
                                                          -128, -128, -32, -128, -128, 0, 0, 0, 0),
                                            Offset);
    // Lane k: third, second and lead byte of character k, from the lowest.
    const __m128i toLanes = _mm_setr_epi8(o + 2, o + 1, o, -1, o + 5, o + 4, o + 3, -1, o + 8,
                                          o + 7, o + 6, -1, o + 11, o + 10, o + 9, -1);
    const __m128i lowHalves =
        _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);

    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(bytes, structure), expected)) != 0xffff)
        return false;
    const __m128i lanes = _mm_shuffle_epi8(bytes, toLanes);
    const __m128i units =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(lanes, _mm_set1_epi32(0x3f)),
                                  _mm_and_si128(_mm_srli_epi32(lanes, 2), _mm_set1_epi32(0xfc0))),
                     _mm_and_si128(_mm_srli_epi32(lanes, 4), _mm_set1_epi32(0xf000)));
    const __m128i overlong = _mm_cmplt_epi32(units, _mm_set1_epi32(0x800));
    const __m128i surrogate =
        _mm_cmpeq_epi32(_mm_and_si128(units, _mm_set1_epi32(0xf800)), _mm_set1_epi32(0xd800));
    if (_mm_movemask_epi8(_mm_or_si128(overlong, surrogate)) != 0)
        return false;
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_shuffle_epi8(units, lowHalves));
    return true;
}

// A run of three-byte characters, four at a time; the last twelve bytes of the
// text are loaded with the four before them. Gives where it stopped.
__attribute__((target("ssse3"))) const Byte *decodeChineseRun(const Byte *begin, const Byte *p,
                                                              const Byte *end, char16_t **out)
{
    while (end - p >= 16 && decodeFourChinese<0>(p, *out)) {
        *out += 4;
        p += 12;
    }
    if (end - p >= 12 && end - p < 16 && p - begin >= 4 && decodeFourChinese<4>(p - 4, *out)) {
        *out += 4;
        p += 12;
    }
    return p;
}

bool hasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

// Decodes valid UTF-8 into out (room for a unit per byte), or with Write off
// only checks it. Gives the end of what was written, and at the first invalid
// sequence null with *bad at its lead byte.
template <bool Write>
char16_t *walk(const Byte *p, const Byte *const end, char16_t *out, const Byte **bad)
{
    [[maybe_unused]] const Byte *const begin = p;
    auto put = [&](unsigned unit) {
        if constexpr (Write)
            *out++ = static_cast<char16_t>(unit);
    };
    while (p != end) {
        unsigned lead = *p;
        if (lead < 0x80) {
#ifdef __SSE2__
            // Runs of ASCII (addresses, numbers, the Latin parts of names) go 16
            // bytes at a time; within runs of Chinese this is not even tried.
            while (end - p >= 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                if (_mm_movemask_epi8(bytes) != 0)
                    break;
                if constexpr (Write) {
                    widen(bytes, out);
                    out += 16;
                }
                p += 16;
            }
            // The last few bytes of a long ASCII run: the last sixteen bytes of the
            // text again, when they are all ASCII, as they then decoded one to one.
            if (end - p < 16 && end - begin >= 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(end - 16));
                if (_mm_movemask_epi8(bytes) == 0) {
                    if constexpr (Write) {
                        char16_t *const at = out - (16 - (end - p));
                        widen(bytes, at);
                        out = at + 16;
                    }
                    p = end;
                }
            }
            if (p == end)
                break;
            lead = *p;
#endif
            if (lead < 0x80) {
                put(lead);
                ++p;
                continue;
            }
        }
        // Chinese comes in runs of three-byte characters: four at a time while
        // the next twelve bytes are four of them, none overlong or a surrogate.
#ifdef VARNICK_SSSE3_CHINESE
        if constexpr (Write) {
            if (end - p >= 12 && end - begin >= 16 && hasSsse3())
                p = decodeChineseRun(begin, p, end, &out);
        }
#endif
        while (end - p >= 12) {
            std::uint64_t first;
            std::uint32_t last;
            std::memcpy(&first, p, sizeof first);
            std::memcpy(&last, p + 8, sizeof last);
            // Bytes from the lowest: lead, continuation, continuation, lead, ...
            if ((first & 0xC0F0C0C0F0C0C0F0u) != 0x80E08080E08080E0u ||
                (last & 0xC0C0F0C0u) != 0x8080E080u)
                break;
            // Only leads E0 (overlong below U+0800) and ED (surrogates) need a closer look.
            if (p[0] == 0xe0 || p[0] == 0xed || p[3] == 0xe0 || p[3] == 0xed || p[6] == 0xe0 ||
                p[6] == 0xed || p[9] == 0xe0 || p[9] == 0xed)
                break;
            const auto unit = [](const Byte *c) {
                return ((c[0] & 0x0fu) << 12) | ((c[1] & 0x3fu) << 6) | (c[2] & 0x3fu);
            };
            put(unit(p));
            put(unit(p + 3));
            put(unit(p + 6));
            put(unit(p + 9));
            p += 12;
        }
        if (p == end)
            break;
        lead = *p;
        if (lead < 0x80)
            continue;
        // The payload bits of continuation bytes; anything else comes out at 0x40 or above.
        const qsizetype left = end - p;
        const unsigned second = left >= 2 ? p[1] ^ 0x80u : 0xffu;
        if ((lead & 0xf0) == 0xe0 && left >= 3) {
            const unsigned third = p[2] ^ 0x80u;
            const unsigned unit = ((lead & 0x0f) << 12) | (second << 6) | third;
            if ((second | third) >= 0x40 || unit < 0x800 || (unit & 0xf800) == 0xd800)
                break;
            put(unit);
            p += 3;
        } else if ((lead & 0xe0) == 0xc0 && lead >= 0xc2 && second < 0x40) {
            put(((lead & 0x1f) << 6) | second);
            p += 2;
        } else if ((lead & 0xf8) == 0xf0 && left >= 4) {
            const unsigned third = p[2] ^ 0x80u;
            const unsigned fourth = p[3] ^ 0x80u;
            const unsigned point = ((lead & 0x07) << 18) | (second << 12) | (third << 6) | fourth;
            if ((second | third | fourth) >= 0x40 || point < 0x10000 || point > 0x10ffff)
                break;
            put(0xd800 + ((point - 0x10000) >> 10));
            put(0xdc00 + ((point - 0x10000) & 0x3ff));
            p += 4;
        } else {
            break;
        }
    }
    if (p != end) {
        *bad = p;
        return nullptr;
    }
    return Write ? out : nullptr;
}

} // namespace

qsizetype Utf8::firstInvalid(const char *data, qsizetype size)
{
    const auto *bytes = reinterpret_cast<const Byte *>(data);
    const Byte *bad = nullptr;
    walk<false>(bytes, bytes + size, nullptr, &bad);
    return bad ? bad - bytes : -1;
}

char16_t *Utf8::decodeTo(const char *data, qsizetype size, char16_t *out)
{
    const auto *bytes = reinterpret_cast<const Byte *>(data);
    const Byte *bad = nullptr;
    return walk<true>(bytes, bytes + size, out, &bad);
}

// Product texts are short and mostly Chinese: short ones are decoded on the
// stack and get a block of just the right size.
Expected<QString, qsizetype> Utf8::decode(const char *data, qsizetype size)
{
    const auto *bytes = reinterpret_cast<const Byte *>(data);
    const Byte *bad = nullptr;
    auto refuse = [&] { return failed(qsizetype(bad - bytes)); };
    constexpr qsizetype shortText = 256;
    if (size <= shortText) {
        char16_t units[shortText];
        const char16_t *end = walk<true>(bytes, bytes + size, units, &bad);
        if (!end)
            return refuse();
        return QString(reinterpret_cast<const QChar *>(units), static_cast<int>(end - units));
    }
    // Never more UTF-16 units than UTF-8 bytes.
    QString text(static_cast<int>(size), Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(text.data());
    const char16_t *end = walk<true>(bytes, bytes + size, begin, &bad);
    if (!end)
        return refuse();
    text.resize(static_cast<int>(end - begin));
    return text;
}

Expected<QString, qsizetype> Utf8::decode(const QByteArray &bytes)
{
    return decode(bytes.constData(), bytes.size());
}

QString Utf8::decodeLenient(const char *data, qsizetype size)
{
    if (Expected<QString, qsizetype> text = decode(data, size))
        return std::move(*text);
    // Qt's decoder decides how many replacement characters the invalid bytes
    // make; it drops leading byte order marks, which are put back.
    static constexpr char byteOrderMark[] = "\xEF\xBB\xBF";
    constexpr qsizetype markSize = 3;
    qsizetype marks = 0;
    while (size - marks * markSize >= markSize &&
           std::memcmp(data + marks * markSize, byteOrderMark, markSize) == 0)
        ++marks;
    if (marks == 0)
        return QString::fromUtf8(data, static_cast<int>(size));
    const char *rest = data + marks * markSize;
    return QString(static_cast<int>(marks), QChar(0xfeff)) +
           QString::fromUtf8(rest, static_cast<int>(size - marks * markSize));
}

QTextCodec *Utf8::codecFor(const QByteArray &charset)
{
    constexpr int utf8Mib = 106;
    QTextCodec *codec = charset.isEmpty() ? nullptr : QTextCodec::codecForName(charset);
    return codec && codec->mibEnum() != utf8Mib ? codec : nullptr;
}

QString Utf8::decodeBody(const QByteArray &body, const QByteArray &charset)
{
    if (QTextCodec *codec = codecFor(charset))
        return codec->toUnicode(body);
    return decodeLenient(body.constData(), body.size());
}

bool Utf8::fitsHeader(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return fitsHeader(c.unicode()); });
}

bool Utf8::fitsHeader(const QByteArray &latin1)
{
    return std::all_of(latin1.begin(), latin1.end(),
                       [](char c) { return fitsHeader(static_cast<unsigned char>(c)); });
}
