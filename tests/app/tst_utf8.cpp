/*
 * Checks UTF-8 decoding and encoding, hex digits and the rule for text in a header. The decoding
 * tests come in two halves: valid input must come back unchanged, byte-order marks and NUL
 * included, and invalid input must yield no text but the offset of the first broken sequence. Both
 * halves also ask firstInvalid, so it and decode have to agree on each row. The encoding test
 * feeds the output of append back into decode, so it relies on both.
 */
#include "app/utf8.h"

#include <QtTest>

namespace {

// As written: QString::fromUtf16 would take a leading U+FEFF for a byte-order mark.
QString units(const char16_t *text)
{
    // Counts UTF-16 units, not characters, so U+1F600 adds two. The count stops at the first NUL,
    // so text holding one has to be built with an explicit length, as in the row with NUL and DEL.
    return QString(reinterpret_cast<const QChar *>(text),
                   int(std::char_traits<char16_t>::length(text)));
}

} // namespace

class TestUtf8 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void validTextIsKeptCharacterForCharacter_data();
    void validTextIsKeptCharacterForCharacter();
    void invalidInputGivesItsOffset_data();
    void invalidInputGivesItsOffset();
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
    QTest::newRow("ASCII with NUL and DEL")
        << QByteArray("a\0b\x7f", 4) << QString::fromLatin1("a\0b\x7f", 4);
    QTest::newRow("leading byte-order mark stays") << QByteArray("\xEF\xBB\xBF"
                                                                 "abc")
                                                   << units(u"\uFEFFabc");
    QTest::newRow("two byte-order marks and one inside")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx\xEF\xBB\xBF") << units(u"\uFEFF\uFEFFx\uFEFF");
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
    // 99 is a marker: finding it unchanged afterwards shows that success does not write the
    // offset.
    qsizetype at = 99;
    const std::optional<QString> text = Utf8::decode(bytes, &at);
    QVERIFY(text.has_value());
    QCOMPARE(*text, expected);
    QCOMPARE(at, qsizetype(99)); // left alone
    QCOMPARE(Utf8::firstInvalid(bytes.constData(), bytes.size()), qsizetype(-1));
}

// The offset is where the broken sequence starts, not the byte at which it was noticed: in E6 89
// 8B E6 89 the first three bytes are a whole character and the answer is 3, the position of the
// second E6.
void TestUtf8::invalidInputGivesItsOffset_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("offset");

    QTest::newRow("lone continuation byte") << QByteArray("ab\x80") << qsizetype(2);
    QTest::newRow("0xFF") << QByteArray("\xFF") << qsizetype(0);
    // C0 AF carries the bits of 0x2F, a slash that fits in one byte; a longer form than needed is
    // invalid.
    QTest::newRow("overlong slash") << QByteArray("x\xC0\xAF") << qsizetype(1);
    QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << qsizetype(0);
    // ED A0 80 would be U+D800, a surrogate, and F4 90 80 80 below would be U+110000, one past the
    // last code point.
    QTest::newRow("surrogate") << QByteArray("a\xED\xA0\x80") << qsizetype(1);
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
    qsizetype at = -1;
    QVERIFY(!Utf8::decode(bytes, &at).has_value());
    QCOMPARE(at, offset);
    QCOMPARE(Utf8::firstInvalid(bytes.constData(), bytes.size()), offset);
}

void TestUtf8::encodeRoundTripsAtEveryLengthBoundary()
{
    // Each encoded length appears with its smallest and largest code point, and 0xd7ff and 0xe000
    // lie on either side of the surrogates. The first row needs an explicit length, since a
    // literal holding just a NUL would give an empty array.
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
        const std::optional<QString> text = Utf8::decode(bytes);
        QVERIFY(text);
        // toUcs4 joins surrogate pairs, so 0x10ffff comes back as one value although the string
        // holds two units.
        QCOMPARE(text->toUcs4(), QVector<uint>{c.point});
    }
}

void TestUtf8::hexDigitsReadBackBothCases()
{
    for (unsigned value = 0; value < 16; ++value) {
        const char digit = Utf8::hexDigit(value);
        QCOMPARE(Utf8::hexValue(digit), int(value));
        QCOMPARE(Utf8::hexValue(char(QChar::fromLatin1(digit).toUpper().toLatin1())), int(value));
    }
    // Most of these are the ASCII neighbours of the digit ranges: / and : enclose 0 to 9, @ and G
    // enclose A to F, the backquote and g enclose a to f. \xff is negative where char is signed.
    for (const char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0', '\xff'})
        QCOMPARE(Utf8::hexValue(c), -1);
}

void TestUtf8::headerRuleRefusesControlsAndWideCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");

    QTest::newRow("empty") << QString() << true;
    QTest::newRow("printable ASCII and Latin-1") << QStringLiteral("a=b; c d\u00e9\u00ff") << true;
    QTest::newRow("line feed") << QStringLiteral("a\nb") << false;
    QTest::newRow("carriage return") << QStringLiteral("a\rb") << false;
    QTest::newRow("tab") << QStringLiteral("a\tb") << false;
    QTest::newRow("NUL") << QString(QChar(0)) << false;
    QTest::newRow("DEL") << QStringLiteral("\x7f") << false;
    QTest::newRow("beyond Latin-1") << QStringLiteral("\u4e2d") << false;
}

void TestUtf8::headerRuleRefusesControlsAndWideCharacters()
{
    QFETCH(QString, text);
    QFETCH(bool, fits);

    // toLatin1 turns a character above 0xff into a question mark, which would fit, so the byte
    // form is only checked for text that Latin-1 can hold.
    QCOMPARE(Utf8::fitsHeader(QStringView(text)), fits);
    // Bytes are taken as Latin-1, so the rule is the same for a header already encoded.
    if (text.size() == 0 ||
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xff; }))
        QCOMPARE(Utf8::fitsHeader(text.toLatin1()), fits);
}

QTEST_GUILESS_MAIN(TestUtf8)
#include "tst_utf8.moc"
