#pragma once

#include "base/utf8.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// A strict JSON reader for UTF-8 bytes that calls a RapidJSON SAX handler as
// RapidJSON's reader with kParseInsituFlag | kParseNumbersAsStringsFlag does, for
// the texts that it takes. It takes only a part of JSON and refuses the rest, even
// valid JSON, so that whatever it takes, RapidJSON takes the same way:
// - the top level is an array;
// - numbers have no exponent and at most 300 integer digits (the text form reads
//   the others, some of which RapidJSON alone would refuse as too big);
// - escapes of lone surrogates are refused (the UTF-16 form keeps them as they
//   are, which UTF-8 cannot);
// - a NUL byte anywhere is refused (RapidJSON takes it as the end of the text);
// - nesting is left to the handler to cap: the reader recurses once per level.
// Strings without escapes point into the given bytes, escaped ones into the
// scratch buffer, which must hold at least as many bytes as the text. Bytes that
// are not valid UTF-8 pass through, as RapidJSON passes them without validation.
// WithinLine reads the array at the start of a run that goes on after it, as the
// product list lies in an answer: a line feed between tokens and a "}}" anywhere
// (in a string too) are refused, and readArray() gives where the array ends.
// Besides the SAX calls, the handler takes numbers without a fraction through
// RawInteger(text, length), and names keys by a token: keyToken(key, length)
// gives a key's token, and KnownKey(token) stands for Key() (and cannot refuse)
// when a key comes again.
template <typename Handler, bool WithinLine = false> class Utf8JsonReader
{
public:
    using SizeType = unsigned;

    Utf8JsonReader(const char *data, qsizetype size, char *scratch, Handler *handler)
        : m_p(data)
        , m_end(data + size)
        , m_scratch(scratch)
        , m_handler(*handler)
    {
    }

    // False when the text is refused, by the reader or by the handler.
    bool read()
    {
        skipBlanks();
        if (!at('['))
            return false;
        if (!value())
            return false;
        skipBlanks();
        return m_p == m_end;
    }

    // The array at the start and the blanks after it: where they end, or null
    // when the array is refused.
    const char *readArray()
    {
        skipBlanks();
        if (!at('[') || !value())
            return nullptr;
        skipBlanks();
        return m_p;
    }

private:
    // Numbers with more integer digits go to the text form.
    static constexpr qsizetype maxIntegerDigits = 300;

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    bool at(char c) const { return m_p != m_end && *m_p == c; }

    static bool isBlank(char c)
    {
        return c == ' ' || (c == '\n' && !WithinLine) || c == '\r' || c == '\t';
    }

    // Answers come without blanks as a rule: one comparison settles that.
    void skipBlanks()
    {
        if (m_p == m_end || static_cast<unsigned char>(*m_p) > ' ')
            return;
        while (m_p != m_end && isBlank(*m_p))
            ++m_p;
    }

    // The first byte from p on that ends a run of plain string bytes: '"', '\\' or
    // a control character, and '}' within a line; end when there is none.
    Q_ALWAYS_INLINE static const char *plainRunEnd(const char *p, const char *end)
    {
#ifdef __SSE2__
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i lastControl = _mm_set1_epi8(0x1f);
        for (; end - p >= 16; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, lastControl), lastControl);
            __m128i stops = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                control);
            if constexpr (WithinLine)
                stops = _mm_or_si128(stops, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('}')));
            const int mask = _mm_movemask_epi8(stops);
            if (mask != 0)
                return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
#endif
        for (; p != end; ++p) {
            if (*p == '"' || *p == '\\' || static_cast<unsigned char>(*p) < 0x20 ||
                (WithinLine && *p == '}'))
                return p;
        }
        return end;
    }

    // The first byte from p on that is no digit; end when there is none. Ids are
    // long numbers: eight bytes are tested at a time.
    Q_ALWAYS_INLINE static const char *digitRunEnd(const char *p, const char *end)
    {
        for (; end - p >= 8; p += 8) {
            std::uint64_t bytes;
            std::memcpy(&bytes, p, sizeof bytes);
            // Digits become 0..9; any other byte gets its top bit set, either by
            // the addition or on its own. Carries only reach bytes above it.
            const std::uint64_t values = bytes ^ 0x3030303030303030u;
            const std::uint64_t stops =
                ((values + 0x7676767676767676u) | values) & 0x8080808080808080u;
            if (stops != 0)
                return p + __builtin_ctzll(stops) / 8;
        }
        while (p != end && isDigit(*p))
            ++p;
        return p;
    }

    bool value()
    {
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case '{':
            return object();
        case '[':
            return array();
        case '"': {
            const char *text = nullptr;
            SizeType length = 0;
            return string(&text, &length) && m_handler.String(text, length, false);
        }
        case 't':
            return literal("true", 4) && m_handler.Bool(true);
        case 'f':
            return literal("false", 5) && m_handler.Bool(false);
        case 'n':
            return literal("null", 4) && m_handler.Null();
        default:
            return number();
        }
    }

    bool object()
    {
        ++m_p;
        if (!m_handler.StartObject())
            return false;
        skipBlanks();
        if (at('}'))
            return endObject(0);
        if (!keyAndColon(0))
            return false;
        for (SizeType members = 1;; ++members) {
            if (!memberValue())
                return false;
            // The comma and the next key, in one comparison when guessed.
            if (guessedKey(members, true))
                continue;
            if (!nextToken())
                return false;
            if (*m_p == '}')
                return endObject(members);
            if (*m_p != ',')
                return false;
            ++m_p;
            skipBlanks();
            if (!keyAndColon(members))
                return false;
        }
    }

    // At the closing brace, which within a line no brace may follow.
    bool endObject(SizeType members)
    {
        ++m_p;
        if (WithinLine && at('}'))
            return false;
        return m_handler.EndObject(members);
    }

    // A member's value, after its colon.
    Q_ALWAYS_INLINE bool memberValue()
    {
        skipBlanks();
        // Most members are strings: read here, they are told apart from array
        // elements and from keys by the branch predictor.
        if (at('"')) {
            const char *text = nullptr;
            SizeType textLength = 0;
            return string(&text, &textLength) && m_handler.String(text, textLength, false);
        }
        return value();
    }

    // Objects of a list have their keys in the same order, as a rule: the key at
    // the same place in the last object read is compared whole, with its quotes
    // and colon, before the key is read byte by byte. The handler names the keys
    // that it tells apart by a token, which a guessed key hands it again.
    Q_ALWAYS_INLINE bool keyAndColon(SizeType index)
    {
        if (guessedKey(index, false))
            return true;
        const bool canGuessLater = index < keyGuesses;
        if (!at('"'))
            return false;
        const char *const quote = m_p;
        const char *key = nullptr;
        SizeType length = 0;
        if (!string(&key, &length) || !m_handler.Key(key, length, false))
            return false;
        const bool plain = m_p == quote + length + 2 && key == quote + 1;
        skipBlanks();
        if (!at(':'))
            return false;
        ++m_p;
        const SizeType size = static_cast<SizeType>(m_p - quote);
        if (canGuessLater && plain && size == length + 3 && size <= maxGuessedKeySize)
            m_keyGuesses[index] = KeyGuess{quote, size, m_handler.keyToken(key, length)};
        return true;
    }

    // The guessed key at index with its colon (after a comma, when afterComma),
    // which the handler is told of; false, and nothing read, when it is not next.
    Q_ALWAYS_INLINE bool guessedKey(SizeType index, bool afterComma)
    {
        const qsizetype comma = afterComma ? 1 : 0;
        if (index >= keyGuesses || m_end - m_p < maxGuessedKeySize + comma)
            return false;
        const KeyGuess &guess = m_keyGuesses[index];
        if (guess.size == 0 || (afterComma && *m_p != ',') ||
            !sameBytes(m_p + comma, guess.at, guess.size))
            return false;
        m_p += comma + guess.size;
        m_handler.KnownKey(guess.token);
        return true;
    }

    // Whether the size bytes at a and b are the same; 32 bytes are readable at
    // both, and size is 3 to 32.
    Q_ALWAYS_INLINE static bool sameBytes(const char *a, const char *b, SizeType size)
    {
#ifdef __SSE2__
        const auto equalMask = [](const char *x, const char *y) {
            return static_cast<unsigned>(_mm_movemask_epi8(
                _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(x)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i *>(y)))));
        };
        const unsigned head = equalMask(a, b);
        if (size <= 16) {
            const unsigned wanted = (1u << size) - 1;
            return (head & wanted) == wanted;
        }
        return head == 0xffff && equalMask(a + size - 16, b + size - 16) == 0xffff;
#else
        return std::equal(a, a + size, b);
#endif
    }

    // Skips blanks and tells whether a byte follows.
    Q_ALWAYS_INLINE bool nextToken()
    {
        skipBlanks();
        return m_p != m_end;
    }

    bool array()
    {
        ++m_p;
        if (!m_handler.StartArray())
            return false;
        skipBlanks();
        SizeType elements = 0;
        if (at(']')) {
            ++m_p;
            return m_handler.EndArray(elements);
        }
        for (;;) {
            if (!value())
                return false;
            ++elements;
            skipBlanks();
            if (at(',')) {
                ++m_p;
                skipBlanks();
            } else if (at(']')) {
                ++m_p;
                return m_handler.EndArray(elements);
            } else {
                return false;
            }
        }
    }

    bool literal(const char *word, qsizetype length)
    {
        if (m_end - m_p < length || !std::equal(word, word + length, m_p))
            return false;
        m_p += length;
        return true;
    }

    bool number()
    {
        const char *start = m_p;
        if (at('-'))
            ++m_p;
        if (at('0')) {
            ++m_p;
        } else if (m_p != m_end && *m_p >= '1' && *m_p <= '9') {
            const char *digits = m_p;
            m_p = digitRunEnd(m_p, m_end);
            if (m_p - digits > maxIntegerDigits)
                return false;
        } else {
            return false;
        }
        const bool integer = !at('.');
        if (!integer) {
            ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return false;
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
        }
        if (at('e') || at('E'))
            return false;
        const auto length = static_cast<SizeType>(m_p - start);
        return integer ? m_handler.RawInteger(start, length)
                       : m_handler.RawNumber(start, length, false);
    }

    // At the opening quote; leaves the reader after the closing one. Inlined where
    // keys and where values are read, so that each place has its own branch history.
    Q_ALWAYS_INLINE bool string(const char **text, SizeType *length)
    {
        const char *start = ++m_p;
        m_p = plainRunEnd(m_p, m_end);
        if (Q_UNLIKELY(!at('"')))
            return escapedString(start, text, length);
        *text = start;
        *length = static_cast<SizeType>(m_p - start);
        ++m_p;
        return true;
    }

    // The rest of a string from its first backslash (or control character, or brace
    // within a line) on.
    Q_NEVER_INLINE bool escapedString(const char *start, const char **text, SizeType *length)
    {
        char *const decoded = m_scratch;
        char *out = std::copy(start, m_p, decoded);
        while (!at('"')) {
            if (WithinLine && at('}')) {
                if (m_end - m_p >= 2 && m_p[1] == '}')
                    return false;
                *out++ = *m_p++;
            } else if (!at('\\') || !escape(&out)) {
                return false;
            }
            const char *runEnd = plainRunEnd(m_p, m_end);
            out = std::copy(m_p, runEnd, out);
            m_p = runEnd;
        }
        ++m_p;
        *text = decoded;
        *length = static_cast<SizeType>(out - decoded);
        m_scratch = out;
        return true;
    }

    // At the backslash; writes what the escape stands for.
    bool escape(char **out)
    {
        ++m_p;
        if (m_p == m_end)
            return false;
        const char kind = *m_p++;
        switch (kind) {
        case '"':
        case '\\':
        case '/':
            *(*out)++ = kind;
            return true;
        case 'b':
            *(*out)++ = '\b';
            return true;
        case 'f':
            *(*out)++ = '\f';
            return true;
        case 'n':
            *(*out)++ = '\n';
            return true;
        case 'r':
            *(*out)++ = '\r';
            return true;
        case 't':
            *(*out)++ = '\t';
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        std::uint32_t codePoint = 0;
        if (!hex4(&codePoint) || (codePoint >= 0xdc00 && codePoint <= 0xdfff))
            return false;
        if (codePoint >= 0xd800 && codePoint <= 0xdbff) {
            std::uint32_t low = 0;
            if (!at('\\') || m_end - m_p < 2 || m_p[1] != 'u')
                return false;
            m_p += 2;
            if (!hex4(&low) || low < 0xdc00 || low > 0xdfff)
                return false;
            codePoint = 0x10000 + ((codePoint - 0xd800) << 10) + (low - 0xdc00);
        }
        *out = Utf8::encode(codePoint, *out);
        return true;
    }

    bool hex4(std::uint32_t *value)
    {
        if (m_end - m_p < 4)
            return false;
        std::uint32_t result = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = Utf8::hexValue(*m_p++);
            if (digit < 0)
                return false;
            result = result * 16 + static_cast<std::uint32_t>(digit);
        }
        *value = result;
        return true;
    }

    // A key, with its quotes and colon, as it lies in the bytes.
    struct KeyGuess
    {
        const char *at = nullptr;
        SizeType size = 0; // 0: none yet
        typename Handler::KeyToken token{};
    };
    static constexpr SizeType keyGuesses = 32;
    static constexpr qsizetype maxGuessedKeySize = 32;

    const char *m_p;
    const char *const m_end;
    char *m_scratch;
    Handler &m_handler;
    KeyGuess m_keyGuesses[keyGuesses];
};
