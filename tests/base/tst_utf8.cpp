/*
 * Checks the Utf8 helpers: strict decoding, which gives either the text or the offset of the first
 * ill-formed sequence, the same check without decoding, and encoding, hex digits and the header
 * rule. Fixed rows cover the borders of each sequence length and each kind of bad input. A random
 * test then compares the decoder with Qt for the text and with a plain byte-by-byte checker for
 * the offset, so that neither answer rests on the decoder itself.
 */
#include "base/utf8.h"

#include <QtTest>

namespace {

// As written: QString::fromUtf16 would take a leading U+FEFF for a byte-order mark.
QString units(const char16_t *text)
{
    // The length ends at the first zero unit, so a text with U+0000 inside cannot be written this
    // way.
    return QString(reinterpret_cast<const QChar *>(text),
                   int(std::char_traits<char16_t>::length(text)));
}

// Where a byte sequence stops being well formed, byte by byte as the Unicode
// standard's table of well-formed sequences has it; -1 when it never does.
qsizetype firstIllFormed(const QByteArray &bytes)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative and fail the
    // range checks.
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes.at(i)); };
    for (qsizetype i = 0; i < bytes.size();) {
        const unsigned char lead = byte(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        // These bounds hold for the second byte only. The lead narrows them: 0xE0 raises the lower
        // one to 0xA0, so the overlong E0 80 AF fails, and 0xED lowers the upper one to 0x9F, so
        // ED A0 80, a surrogate, fails.
        unsigned char low = 0x80;
        unsigned char high = 0xbf;
        // Bytes that can start no sequence fall through to the return: continuation bytes 0x80 to
        // 0xBF, the leads 0xC0 and 0xC1, which could only give overlong forms, and 0xF5 and above,
        // which lie past U+10FFFF.
        if (lead >= 0xc2 && lead <= 0xdf)
            length = 2;
        else if (lead >= 0xe0 && lead <= 0xef)
            length = 3;
        else if (lead >= 0xf0 && lead <= 0xf4)
            length = 4;
        else
            return i;
        if (lead == 0xe0)
            low = 0xa0;
        else if (lead == 0xed)
            high = 0x9f;
        else if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;
        // The size test must come first, since it keeps byte(i + 1) inside the array. The offset
        // returned is that of the lead: in E6 89 8B E6 89 the second sequence starts at 3 and
        // needs 6 bytes of 5, so the answer is 3.
        if (i + length > bytes.size() || byte(i + 1) < low || byte(i + 1) > high)
            return i;
        for (int k = 2; k < length; ++k) {
            if ((byte(i + k) & 0xc0) != 0x80)
                return i;
        }
        i += length;
    }
    return -1;
}

} // namespace

// Tests of the strict decoder and its small companions; the slots share no state, so they can run
// in any order.
class TestUtf8 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void validTextIsKeptCharacterForCharacter_data();
    void validTextIsKeptCharacterForCharacter();
    void invalidInputGivesItsOffset_data();
    void invalidInputGivesItsOffset();
    void runsAgreeWithQtAndTheStandard();
    void encodeRoundTripsAtEveryLengthBoundary();
    void hexDigitsReadBackBothCases();
    void headerRuleRefusesControlsAndWideCharacters_data();
    void headerRuleRefusesControlsAndWideCharacters();
};

void TestUtf8::validTextIsKeptCharacterForCharacter_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QByteArray("") << QString();
    // The length is given because the NUL would otherwise end the array after one byte.
    QTest::newRow("ASCII with NUL and DEL")
        << QByteArray("a\0b\x7f", 4) << QString::fromLatin1("a\0b\x7f", 4);
    // The literal is split because a, b and c are hex digits and would be read as part of the \xBF
    // escape.
    QTest::newRow("leading byte-order mark stays") << QByteArray("\xEF\xBB\xBF"
                                                                 "abc")
                                                   << units(u"\uFEFFabc");
    // A mark at the front is text like any other here, so neither of the first two may be taken
    // away.
    QTest::newRow("two byte-order marks and one inside")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx\xEF\xBB\xBF") << units(u"\uFEFF\uFEFFx\uFEFF");
    // Nine bytes become four UTF-16 units, since U+1F600 takes a surrogate pair.
    QTest::newRow("two, three and four bytes")
        << QByteArray("\xC2\xA0\xE6\x89\x8B\xF0\x9F\x98\x80") << units(u"\u00A0\u624B\U0001F600");
    QTest::newRow("bounds: U+07FF, U+0800, U+FFFF, U+10000, U+10FFFF")
        << QByteArray("\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF")
        << units(u"\u07FF\u0800\uFFFF\U00010000\U0010FFFF");
    // past the stack buffer of short texts
    QTest::newRow("long text") << QByteArray(300, 'x') + "\xEF\xBB\xBF"
                               << QString(300, QLatin1Char('x')) + QChar(0xfeff);
}

void TestUtf8::validTextIsKeptCharacterForCharacter()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    const Expected<QString, qsizetype> text = Utf8::decode(bytes);
    // QVERIFY leaves the slot on failure, so the text is dereferenced only when there is one.
    QVERIFY(text.ok());
    QCOMPARE(*text, expected);
    QCOMPARE(Utf8::firstInvalid(bytes.constData(), bytes.size()), qsizetype(-1));
}

void TestUtf8::invalidInputGivesItsOffset_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("offset");

    // The offset is where the bad sequence starts: two good characters come before it, so it is 2.
    QTest::newRow("lone continuation byte") << QByteArray("ab\x80") << qsizetype(2);
    QTest::newRow("0xFF") << QByteArray("\xFF") << qsizetype(0);
    QTest::newRow("overlong slash") << QByteArray("x\xC0\xAF") << qsizetype(1);
    QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << qsizetype(0);
    // ED A0 80 would encode U+D800, which is no character of its own in UTF-8.
    QTest::newRow("surrogate") << QByteArray("a\xED\xA0\x80") << qsizetype(1);
    // F4 90 80 80 would be U+110000, one past the last code point.
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << qsizetype(0);
    QTest::newRow("cut at the end") << QByteArray("\xE6\x89\x8B\xE6\x89") << qsizetype(3);
    QTest::newRow("lead followed by ASCII") << QByteArray("\xE6"
                                                          "ab")
                                            << qsizetype(0);
    QTest::newRow("cut byte-order mark") << QByteArray("\xEF\xBB") << qsizetype(0);
    QTest::newRow("late in a long text") << QByteArray(300, 'x') + "\xC3" << qsizetype(300);
}

void TestUtf8::invalidInputGivesItsOffset()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, offset);
    const Expected<QString, qsizetype> text = Utf8::decode(bytes);
    QVERIFY(!text.ok());
    QCOMPARE(text.reason(), offset);
    QCOMPARE(Utf8::firstInvalid(bytes.constData(), bytes.size()), offset);
}

// The decoder takes runs of ASCII sixteen bytes and runs of three-byte
// characters four at a time: random mixes of runs of every kind and length,
// then each mix with one byte spoiled, must read as Qt reads them and fail
// where the standard says.
void TestUtf8::runsAgreeWithQtAndTheStandard()
{
    // Most kinds sit near a border, so that shifting them by up to 32 crosses it: U+0800 less 32
    // is U+07E0, which takes two bytes where U+0800 takes three.
    const char32_t kinds[] = {U'a',      U'\u00e9', U'\u0800',     U'\u4e2d', U'\ud7ff',
                              U'\ue000', U'\uffff', U'\U0001F600', U'\u0fff'};
    // The spoilers are stray continuation bytes, leads without their followers, bytes that are
    // never valid, and an ASCII letter that breaks a sequence in two.
    const char spoilers[] = {'\x80', '\xbf', '\xc0', '\xe0', '\xed', '\xff', 'a'};
    // The seed is fixed, so a failing round comes again on the next run.
    QRandomGenerator random(20261216);
    for (int round = 0; round < 4000; ++round) {
        QString text;
        for (int run = random.bounded(1, 6); run > 0; --run) {
            const char32_t kind = kinds[random.bounded(int(std::size(kinds)))];
            for (int n = random.bounded(0, 40); n > 0; --n) {
                // neighbours of the kind, so that the bits vary
                const char32_t point = kind + char32_t(random.bounded(0, 64)) - 32;
                // Surrogates cannot be encoded and are passed over: the neighbours of U+D7FF reach
                // up to U+D81E, those of U+E000 down to U+DFE0.
                if (point < 0x80 ? point >= 0x20
                                 : (point < 0xd800 || point > 0xdfff) && point != 0xfeff &&
                                       point <= 0x10ffff)
                    text += QString::fromUcs4(&point, 1);
            }
        }
        const QByteArray bytes = text.toUtf8();
        const Expected<QString, qsizetype> whole = Utf8::decode(bytes);
        QVERIFY(whole.ok());
        QCOMPARE(*whole, text);
        // Runs may have no characters, and an empty array has no byte to spoil.
        if (bytes.isEmpty())
            continue;

        QByteArray spoiled = bytes;
        spoiled[random.bounded(spoiled.size())] =
            spoilers[random.bounded(int(std::size(spoilers)))];
        // The spoiled bytes can still be well formed, for instance when one ASCII letter becomes
        // 'a', so the checker decides which outcome is due.
        const qsizetype expected = firstIllFormed(spoiled);
        QCOMPARE(Utf8::firstInvalid(spoiled.constData(), spoiled.size()), expected);
        const Expected<QString, qsizetype> decoded = Utf8::decode(spoiled);
        QCOMPARE(decoded.ok(), expected < 0);
        if (decoded)
            QCOMPARE(*decoded, QString::fromUtf8(spoiled));
        else
            QCOMPARE(decoded.reason(), expected);
    }
}

void TestUtf8::encodeRoundTripsAtEveryLengthBoundary()
{
    // First and last code points of each length, and both sides of the surrogate gap. The NUL case
    // needs an explicit array, because the literal "\0" would convert to an empty one.
    const struct
    {
        std::uint32_t point;
        QByteArray bytes;
    } cases[] = {
        {0x0, QByteArray(1, '\0')},
        {0x7f, "\x7f"},
        {0x80, "\xC2\x80"},
        {0x7ff, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xd7ff, "\xED\x9F\xBF"},
        {0xe000, "\xEE\x80\x80"},
        {0xfeff, "\xEF\xBB\xBF"},
        {0xffff, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10ffff, "\xF4\x8F\xBF\xBF"},
        {0x4e2d, "\xE4\xB8\xAD"},
    };
    for (const auto &c : cases) {
        QByteArray bytes;
        Utf8::append(bytes, c.point);
        QCOMPARE(bytes, c.bytes);
        const Expected<QString, qsizetype> text = Utf8::decode(bytes);
        QVERIFY(text.ok());
        // Comparing as UCS-4 makes a surrogate pair count as the single code point that was
        // encoded.
        QCOMPARE(text->toUcs4(), QVector<uint>{c.point});
    }
}

void TestUtf8::hexDigitsReadBackBothCases()
{
    for (unsigned value = 0; value < 16; ++value) {
        const char digit = Utf8::hexDigit(value);
        QCOMPARE(Utf8::hexValue(digit), int(value));
        // toUpper leaves 0 to 9 alone, so this line tests something new only for ten to fifteen.
        QCOMPARE(Utf8::hexValue(char(QChar::fromLatin1(digit).toUpper().toLatin1())), int(value));
    }
    // The characters just outside the digit ranges: '/' and ':' around 0 to 9, '@' and 'G' around
    // A to F, '`' and 'g' around a to f. The byte 0xFF is negative where char is signed, which
    // would matter to a table lookup.
    for (const char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0', '\xff'})
        QCOMPARE(Utf8::hexValue(c), -1);
}

void TestUtf8::headerRuleRefusesControlsAndWideCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");

    QTest::newRow("empty") << QString() << true;
    // U+00FF is the last character that fits, being the last one Latin-1 can hold.
    QTest::newRow("printable ASCII and Latin-1") << QStringLiteral("a=b; c d\u00e9\u00ff") << true;
    QTest::newRow("line feed") << QStringLiteral("a\nb") << false;
    QTest::newRow("carriage return") << QStringLiteral("a\rb") << false;
    QTest::newRow("tab") << QStringLiteral("a\tb") << false;
    QTest::newRow("NUL") << QString(QChar(0)) << false;
    QTest::newRow("DEL") << QStringLiteral("\x7f") << false;
    QTest::newRow("beyond Latin-1") << QStringLiteral("\u4e2d") << false;
}

// The byte form is tried only when each character is at most 0xFF. Latin-1 has no byte for U+4E2D,
// so toLatin1 would hand over other text and the expected answer would no longer apply.
void TestUtf8::headerRuleRefusesControlsAndWideCharacters()
{
    QFETCH(QString, text);
    QFETCH(bool, fits);

    QCOMPARE(Utf8::fitsHeader(QStringView(text)), fits);
    // Bytes are taken as Latin-1, so the rule is the same for a header already encoded.
    if (text.size() == 0 ||
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xff; }))
        QCOMPARE(Utf8::fitsHeader(text.toLatin1()), fits);
}

QTEST_GUILESS_MAIN(TestUtf8)
#include "tst_utf8.moc"
