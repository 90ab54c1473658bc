/*
 * Checks that form settings survive the trip to config text and back, and that damaged text costs
 * no more than it has to. Two fixed pairs of bytes and settings anchor the tests: render output is
 * compared byte for byte with the first, and parse reads the second, mostly with one line swapped.
 * A parse result carries both a value and a problem text, so the tests look at both. Keyword boxes
 * also go through fitKeywords, which drops what exceeds the limits, and a seeded random run at the
 * end joins all three steps.
 */
#include "base/localfile.h"
#include "settings/configfile.h"
#include "tests/support/formsettingstext.h"

#include <QtTest>

#include <limits>

// Lets FormSettings travel as a test data column: addColumn and QFETCH need a type known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(FormSettings)

char *toString(const FormSettings &s)
{
    // QCOMPARE picks this overload to print both sides of a failed comparison. The buffer comes
    // from QTest::toString, and QtTest frees it after printing.
    return QTest::toString(FormSettingsText::line(s));
}

namespace {

// Include filter on with 手机 and 耳机, exclude empty and off, price
// descending, all categories but the third.
FormSettings exampleSettings()
{
    FormSettings s;
    // The form keeps one keyword per line; the file keeps the same list on one line, joined by
    // commas.
    s.includeKeywords = QStringLiteral("手机\n耳机");
    s.includeSwitch = 2;
    s.excludeKeywords = QString();
    s.excludeSwitch = 0;
    s.sortId = -3;
    s.categories = {{2, 2, 0, 2}};
    return s;
}

// The exact bytes expected for exampleSettings(). An empty keyword value still leaves the blank
// after the equals sign, and the last section is closed by an empty line too.
const QByteArray exampleFile = "[保留]\n"
                               "关键词 = 手机,耳机\n"
                               "开关 = 2\n"
                               "\n"
                               "[排除]\n"
                               "关键词 = \n"
                               "开关 = 0\n"
                               "\n"
                               "[排序]\n"
                               "方式 = -3\n"
                               "\n"
                               "[分类]\n"
                               "选择 = [2, 2, 0, 2]\n"
                               "\n";

// A file whose every value differs from the form's initial state, so that a
// value falling back shows.
const QByteArray baseFile = "[保留]\n"
                            "关键词 = 手机,耳机\n"
                            "开关 = 2\n"
                            "\n"
                            "[排除]\n"
                            "关键词 = 壳\n"
                            "开关 = 7\n"
                            "\n"
                            "[排序]\n"
                            "方式 = -2\n"
                            "\n"
                            "[分类]\n"
                            "选择 = [0, 1, 2, 0]\n"
                            "\n";

// The values baseFile must be read as. Change the two together, since most parse rows take this as
// their expected value and alter a single field.
FormSettings baseSettings()
{
    FormSettings s;
    s.includeKeywords = QStringLiteral("手机\n耳机");
    s.includeSwitch = 2;
    s.excludeKeywords = QStringLiteral("壳");
    // Neither 0, 1 nor 2, so a reader that narrowed the switch to check states would be noticed.
    s.excludeSwitch = 7;
    s.sortId = -2;
    s.categories = {{0, 1, 2, 0}};
    return s;
}

// baseFile with the one line `line` replaced by `by`.
QByteArray baseWith(const char *line, const char *by)
{
    // The line end belongs to the search text, so "开关 = 2" cannot match the start of a longer
    // value. The beginning is not anchored.
    const QByteArray from = QByteArray(line) + '\n';
    // Without this stop, a mistyped line would be replaced nowhere and the row would quietly test
    // the unchanged baseFile.
    if (baseFile.count(from) != 1)
        qFatal("fixture has no single line \"%s\"", line);
    QByteArray content = baseFile;
    // An empty `by` leaves a blank line behind, so the lines after it keep their numbers; a `by`
    // with line breaks in it pushes them down.
    return content.replace(from, QByteArray(by) + '\n');
}

} // namespace

// QtTest runs each slot ending in _data first and then calls its partner once for every row. The
// _data slots hold the cases and the partners hold the checks, so a new case usually needs only a
// new row.
class TestConfigFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void render_data();
    void render();
    void keywordsRoundTrip_data();
    void keywordsRoundTrip();
    void parse_data();
    void parse();
    void wrongFormFallsBackAlone_data();
    void wrongFormFallsBackAlone();
    void fitKeywordsKeepsKeywordsWhole_data();
    void fitKeywordsKeepsKeywordsWhole();
    void whatIsWrittenIsReadBackWhole();
};

void TestConfigFile::render_data()
{
    QTest::addColumn<FormSettings>("settings");
    QTest::addColumn<QByteArray>("eol");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("example, 14 lines") << exampleSettings() << QByteArray("\n") << exampleFile;
    // replace() changes the array it is called on, hence the copy of the constant.
    QTest::newRow("example with CR LF")
        << exampleSettings() << QByteArray("\r\n") << QByteArray(exampleFile).replace("\n", "\r\n");
    // Pins the defaults of a fresh FormSettings: no keywords, switches 0, sort -3, all categories
    // 2. The fallback rows further down rely on these.
    QTest::newRow("form's initial state")
        << FormSettings() << QByteArray("\n")
        << QByteArray("[保留]\n关键词 = \n开关 = 0\n\n[排除]\n关键词 = \n开关 = 0\n\n"
                      "[排序]\n方式 = -3\n\n[分类]\n选择 = [2, 2, 2, 2]\n\n");

    // "50%\n%%" becomes "50%%,%%%%": each percent sign is doubled and the break turns into a
    // comma. In "a\r\nb\rc" the CR LF pair gives one comma, not two, so the result is "a,b,c".
    FormSettings escaped = exampleSettings();
    escaped.includeKeywords = QStringLiteral("50%\n%%");
    escaped.excludeKeywords = QStringLiteral("a\r\nb\rc");
    escaped.categories = {{1, 0, 2, 1}};
    QTest::newRow("percent doubled, every line break a comma")
        << escaped << QByteArray("\n")
        << QByteArray("[保留]\n关键词 = 50%%,%%%%\n开关 = 2\n\n[排除]\n关键词 = a,b,c\n开关 = 0\n\n"
                      "[排序]\n方式 = -3\n\n[分类]\n选择 = [1, 0, 2, 1]\n\n");
}

// Compared as raw bytes, so blanks, line ends and the closing empty line count as much as the
// values.
void TestConfigFile::render()
{
    QFETCH(FormSettings, settings);
    QFETCH(QByteArray, eol);
    QFETCH(QByteArray, expected);

    QCOMPARE(ConfigFile::render(settings, eol), expected);
}

// Each row gives the text of a box and what the box holds after a save and a load. The two differ
// only where the file form cannot tell things apart.
void TestConfigFile::keywordsRoundTrip_data()
{
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QString>("readBack");

    auto row = [](const char *name, const char *keywords, const char *readBack) {
        QTest::newRow(name) << QString::fromUtf8(keywords) << QString::fromUtf8(readBack);
    };
    row("two lines", "手机\n耳机", "手机\n耳机");
    // The comma is the file's separator, so one typed inside a line comes back as a line break.
    row("comma splits a keyword", "手机,耳机\n壳", "手机\n耳机\n壳");
    // Blanks are trimmed from the joined value and not from each keyword: "  手机 , 耳机  " loses its
    // two ends, while the blanks around the comma stay.
    row("outer blanks lost, inner kept", "  手机 \n 耳机  ", "手机 \n 耳机");
    row("blank inside a keyword", "蓝牙 耳机", "蓝牙 耳机");
    row("empty", "", "");
    // Written as "手机,,耳机"; the empty keyword between the commas must not be collapsed.
    row("empty line between", "手机\n\n耳机", "手机\n\n耳机");
    row("ends with a line break", "手机\n", "手机\n");
    row("lone percent", "%", "%");
    row("double percent", "%%", "%%");
    row("percent at the end", "50%", "50%");
    // Three signs are written as six and read back as three pairs, so an odd count survives.
    row("triple percent", "%%%", "%%%");
    row("percent next to line breaks", "%\n%%\n100%", "%\n%%\n100%");
    // The sign is doubled on writing, so text that looks like a reference to another key stays
    // plain text.
    row("reference-like text", "%(关键词)s", "%(关键词)s");
    // Both marks end up behind "关键词 = " on one line, where they are part of the value and start no
    // comment.
    row("comment marks", "#1\n;2", "#1\n;2");
}

// Puts the same text in both boxes, so the two sections must treat it alike. The other fields keep
// their baseSettings values and must come through untouched.
void TestConfigFile::keywordsRoundTrip()
{
    QFETCH(QString, keywords);
    QFETCH(QString, readBack);

    FormSettings written = baseSettings();
    written.includeKeywords = keywords;
    written.excludeKeywords = keywords;
    FormSettings expected = written;
    expected.includeKeywords = readBack;
    expected.excludeKeywords = readBack;

    // The line end chosen for writing must not leak into the values, so both kinds have to give
    // the same result.
    for (const QByteArray &eol : {QByteArray("\n"), QByteArray("\r\n")}) {
        const Loaded<FormSettings> read = ConfigFile::parse(ConfigFile::render(written, eol));
        QCOMPARE(read.value, expected);
        QVERIFY2(read.complete(), qPrintable(read.problems));
    }
}

// Rows fall into three groups: files read in full, files where single values fall back, and files
// rejected as a whole. The reason column holds the exact problem text and is empty for a complete
// read.
void TestConfigFile::parse_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<FormSettings>("expected");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("reason"); // of an incomplete read, for the log

    QTest::newRow("written form") << baseFile << baseSettings() << true << QString();
    QTest::newRow("CR LF line ends")
        << QByteArray(baseFile).replace("\n", "\r\n") << baseSettings() << true << QString();
    QTest::newRow("lone CR line ends")
        << QByteArray(baseFile).replace("\n", "\r") << baseSettings() << true << QString();
    // [其他] has a 关键词 of its own, which must not reach the two keyword sections. The sections also
    // stand in another order than render gives them.
    QTest::newRow("other order, unused sections and keys, comments, colons")
        << QByteArray("; hand-edited\n"
                      "[分类]\n选择:[0,1,2,0]\n"
                      "[其他]\n关键词 = x\n"
                      "[排除]\n# note\n开关: 7\n关键词 = 壳\n备注 = y\n"
                      "[排序]\n方式=-2\n"
                      "[保留]\n开关 = 2\n关键词 = 手机,耳机\n")
        << baseSettings() << true << QString();

    // An indented line continues the value above it, even across a blank line. The value becomes
    // "手机", an empty line, then "耳机,壳"; the indent and the blank lines at the end are dropped, and
    // the comma then splits the last part.
    FormSettings continued = baseSettings();
    continued.includeKeywords = QStringLiteral("手机\n\n耳机\n壳");
    QTest::newRow("continued keyword value")
        << baseWith("关键词 = 手机,耳机", "关键词 = 手机\n\n  耳机,壳\n\n") << continued << true
        << QString();

    // Reading takes pairs from the left: "%%%" is one pair plus a single sign and gives "%%",
    // while "%%" gives "%". A single sign, as in "50%", is accepted as it stands.
    FormSettings percent = baseSettings();
    percent.includeKeywords = QStringLiteral("50%\n%%\n%");
    QTest::newRow("percent signs read back")
        << baseWith("关键词 = 手机,耳机", "关键词 = 50%,%%%,%%") << percent << true << QString();

    // Parsing does not weigh one value against another: the switch stays 2 although there is
    // nothing to filter by.
    FormSettings switchWithoutKeywords = baseSettings();
    switchWithoutKeywords.includeKeywords = QString();
    QTest::newRow("switch on with empty keywords loads as it is")
        << baseWith("关键词 = 手机,耳机", "关键词 =") << switchWithoutKeywords << true << QString();

    // Nothing to lose: read as the defaults, like a missing file, and said nowhere.
    QTest::newRow("empty content") << QByteArray() << FormSettings() << true << QString();
    // Mixed line ends and a tab still count as blank, so this is a complete read with no problem
    // text.
    QTest::newRow("blank lines only")
        << QByteArray("\n \r\n\t\n") << FormSettings() << true << QString();

    FormSettings noExclude = baseSettings();
    noExclude.excludeKeywords = FormSettings().excludeKeywords;
    // Renaming the header moves 方式 into a section nobody asks for, so only the sort falls back,
    // from -2 to -3. The problem text names the missing key and its section.
    FormSettings noSort = baseSettings();
    noSort.sortId = FormSettings().sortId;
    QTest::newRow("missing section") << baseWith("[排序]", "[排序方式]") << noSort << false
                                     << QStringLiteral("缺少 [排序] 中的 方式");
    // Only the exclude switch drops to 0; the 壳 on the line above it is still read.
    FormSettings noExcludeSwitch = baseSettings();
    noExcludeSwitch.excludeSwitch = FormSettings().excludeSwitch;
    QTest::newRow("missing key") << baseWith("开关 = 7", "") << noExcludeSwitch << false
                                 << QStringLiteral("缺少 [排除] 中的 开关");
    // A blank inside the brackets is part of the section name, so "[ 排序]" is a different section.
    QTest::newRow("section name written otherwise")
        << baseWith("[排序]", "[ 排序]") << noSort << false
        << QStringLiteral("缺少 [排序] 中的 方式");

    // A rejected file loses every value, good ones included.
    QTest::newRow("duplicate key") << baseWith("开关 = 7", "开关 = 7\n开关 = 2") << FormSettings()
                                   << false << QStringLiteral("第 8 行的键重复");
    QTest::newRow("duplicate section")
        << QByteArray(baseFile + "[排序]\n方式 = -3\n") << FormSettings() << false
        << QStringLiteral("第 15 行的节重复");
    // The mark alone is enough to reject a file whose remaining bytes are all in order.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" + baseFile) << FormSettings()
                                     << false << QStringLiteral("文件以字节顺序标记（BOM）开头");
    // 68 bytes come before the bad one: 47 up to the blank line after the first section, 9 for
    // "[排除]" with its line end, and 12 for "关键词 = ". The message counts from one and says 69.
    QTest::newRow("non-UTF-8 bytes")
        << baseWith("关键词 = 壳", "关键词 = \xBF\xC7") << FormSettings() << false
        << QStringLiteral("第 69 个字节处不是有效的 UTF-8");
    // Past a box's limits only what lies beyond is lost: the other lines and
    // values are read.
    const QString tooLongFor =
        QStringLiteral("[排除] 中有关键词超过上限（每个 1024 个字符，共 %1 个字符），"
                       "这些关键词未读取")
            .arg(ConfigFile::keywordBoxLimit);
    // U+58F3 is 壳, three bytes in UTF-8. A limit counted in bytes would reject this keyword at a
    // third of its length.
    FormSettings longKeyword = baseSettings();
    longKeyword.excludeKeywords =
        QStringLiteral("壳\n") + QString(ConfigFile::keywordLimit, QChar(0x58f3));
    QTest::newRow("keyword at the limit")
        << baseWith("关键词 = 壳",
                    "关键词 = 壳," + QString(ConfigFile::keywordLimit, QChar(0x58f3)).toUtf8())
        << longKeyword << true << QString();
    // The overlong keyword goes whole instead of being shortened, and 手机 behind it is still read.
    // The read is reported as incomplete all the same.
    FormSettings cutKeyword = baseSettings();
    cutKeyword.excludeKeywords = QStringLiteral("壳\n手机");
    QTest::newRow("keyword one over the limit, between others")
        << baseWith("关键词 = 壳",
                    "关键词 = 壳," + QByteArray(ConfigFile::keywordLimit + 1, 'x') + ",手机")
        << cutKeyword << false << tooLongFor;
    // 😀 is one character, two UTF-16 units: the limits count characters.
    FormSettings pairs = baseSettings();
    // The first keyword is the limit in characters but one more in UTF-16 units; the second takes
    // twice the limit in units. Counting with size() would drop both.
    pairs.excludeKeywords = QString(ConfigFile::keywordLimit - 1, QLatin1Char('x')) +
                            QStringLiteral("😀\n") +
                            QStringLiteral("😀").repeated(ConfigFile::keywordLimit);
    QTest::newRow("pairs up to the line limit")
        << baseWith("关键词 = 壳",
                    "关键词 = " + QByteArray(ConfigFile::keywordLimit - 1, 'x') +
                        "\xF0\x9F\x98\x80," +
                        QByteArray("\xF0\x9F\x98\x80").repeated(ConfigFile::keywordLimit))
        << pairs << true << QString();
    // One character too many in the only keyword leaves an empty box, while the other sections
    // keep their values.
    FormSettings cutPair = baseSettings();
    cutPair.excludeKeywords = QString();
    QTest::newRow("pair one over the line limit")
        << baseWith("关键词 = 壳",
                    "关键词 = " + QByteArray(ConfigFile::keywordLimit, 'x') + "\xF0\x9F\x98\x80")
        << cutPair << false << tooLongFor;
    // 10 characters and a line break each: the keywords that end past the box's
    // limit are left out.
    QString lines;
    // Each piece is ten characters and a comma. With a box limit of 40,000 that makes 3,636 + 10
    // pieces, a little more than fits.
    for (int i = 0; i < ConfigFile::keywordBoxLimit / 11 + 10; ++i)
        lines += QStringLiteral("关键词%1,").arg(i, 7, 10, QLatin1Char('0'));
    FormSettings fullBox = baseSettings();
    // 3,636 keywords with the commas between them take 3,636 * 11 - 1 = 39,995 characters. One
    // more would end at 40,006, so the cut falls exactly between two keywords.
    fullBox.excludeKeywords = lines.left(ConfigFile::keywordBoxLimit / 11 * 11 - 1);
    fullBox.excludeKeywords.replace(QLatin1Char(','), QLatin1Char('\n'));
    QTest::newRow("box over its limit")
        << baseWith("关键词 = 壳", "关键词 = " + lines.toUtf8()) << fullBox << false << tooLongFor;
    // A line with neither brackets nor a separator makes the whole file unreadable, unlike a bad
    // value, which costs only itself.
    QTest::newRow("line of no kind") << baseWith("开关 = 7", "开关 7") << FormSettings() << false
                                     << QStringLiteral("第 7 行既不是节标题也不是设置");
}

// The problem text is compared in full, so a complete read must also leave it empty.
void TestConfigFile::parse()
{
    QFETCH(QByteArray, content);
    QFETCH(FormSettings, expected);
    QFETCH(bool, complete);
    QFETCH(QString, reason);

    const Loaded<FormSettings> read = ConfigFile::parse(content);
    QCOMPARE(read.value, expected);
    QCOMPARE(read.complete(), complete);
    QCOMPARE(read.problems, reason);
}

// Swaps one line of baseFile per row. A value in the wrong form returns to the initial one without
// disturbing its neighbours; an unusual but valid spelling is taken.
void TestConfigFile::wrongFormFallsBackAlone_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<bool>("wellFormed");
    QTest::addColumn<FormSettings>("expected");

    const FormSettings initial;
    auto row = [](const char *name, const char *line, const char *replacement, bool wellFormed,
                  const FormSettings &expected) {
        QTest::newRow(name) << QByteArray(line) << QByteArray(replacement) << wellFormed
                            << expected;
    };
    // These three helpers start from baseSettings and change one field, so each row also checks
    // that the remaining fields were not touched.
    auto withSwitch = [](int n) {
        FormSettings s = baseSettings();
        s.includeSwitch = n;
        return s;
    };
    auto withSort = [](int id) {
        FormSettings s = baseSettings();
        s.sortId = id;
        return s;
    };
    auto withCategories = [](std::array<int, 4> states) {
        FormSettings s = baseSettings();
        s.categories = states;
        return s;
    };
    // Must match lines of baseFile exactly, or baseWith aborts. "开关 = 2" is unique there because
    // the exclude switch is 7.
    const char *sw = "开关 = 2";
    const char *way = "方式 = -2";
    const char *choice = "选择 = [0, 1, 2, 0]";

    row("switch 0", sw, "开关 = 0", true, withSwitch(0));
    row("switch with plus sign", sw, "开关 = +2", true, withSwitch(2));
    row("switch negative", sw, "开关 = -1", true, withSwitch(-1));
    row("switch with leading zeros", sw, "开关 = 007", true, withSwitch(7));
    // Numbers too large for an int are held at its nearest end and still count as well formed.
    row("switch beyond int", sw, "开关 = 99999999999", true,
        withSwitch(std::numeric_limits<int>::max()));
    // Also beyond 64 bits, so converting to a wider integer first would not be enough to handle
    // it.
    row("switch far below int", sw, "开关 = -99999999999999999999999", true,
        withSwitch(std::numeric_limits<int>::min()));
    // The spelling serves as the row name. What passes is an optional sign directly followed by
    // ASCII digits: the full-width ２ fails, and so do a hexadecimal prefix and an underscore.
    for (const char *bad : {"开关 =", "开关 = x", "开关 = 2.0", "开关 = 2 0", "开关 = 0x2",
                            "开关 = ２", "开关 = +", "开关 = - 1", "开关 = 1_0"})
        row(bad, sw, bad, false, withSwitch(initial.includeSwitch));
    // The indented line joins the value, which is then "2", a line break and "0", and no longer
    // one number.
    row("switch continued on a second line", sw, "开关 = 2\n  0", false,
        withSwitch(initial.includeSwitch));

    row("sort ascending", way, "方式 = -3", true, withSort(-3));
    // Being an integer is not enough here: -1, 2 and -4 are refused, since the form has only the
    // sorts -2 and -3.
    for (const char *bad :
         {"方式 = -1", "方式 = 2", "方式 = -4", "方式 = -2.0", "方式 = 升序", "方式 ="})
        row(bad, way, bad, false, withSort(initial.sortId));

    row("categories without blanks", choice, "选择 = [2,2,0,1]", true,
        withCategories({{2, 2, 0, 1}}));
    row("categories with blanks around", choice, "选择 = [ 1 ,0,2 , 2 ]", true,
        withCategories({{1, 0, 2, 2}}));
    // Entries after the fourth need only be integers: 9 and -5 lie outside 0 to 2 and still do no
    // harm. The x in a row below shows that anything else spoils the list.
    row("further categories ignored", choice, "选择 = [0, 1, 2, 0, 9, -5]", true,
        withCategories({{0, 1, 2, 0}}));
    row("category with plus sign", choice, "选择 = [+1, 2, 2, 2]", true,
        withCategories({{1, 2, 2, 2}}));
    // One bad entry costs all four states: "[2, 2, 3, 2]" goes back to the initial list and not
    // just in its third place.
    for (const char *bad : {"选择 = [2, 2, 2]", "选择 = [2, 2, 3, 2]", "选择 = [2, -1, 2, 2]",
                            "选择 = 2, 2, 2, 2", "选择 = [2, 2, 2, 2,]", "选择 = [2, 2, 2, 2, x]",
                            "选择 = [2, 2, 2, 2", "选择 = (2, 2, 2, 2)", "选择 = [2 2, 2, 2, 2]",
                            "选择 = [2, 2, 2, 2]]", "选择 = []", "选择 ="})
        row(bad, choice, bad, false, withCategories(initial.categories));
}

void TestConfigFile::wrongFormFallsBackAlone()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, replacement);
    QFETCH(bool, wellFormed);
    QFETCH(FormSettings, expected);

    // Parses the whole altered file rather than the one line, so damage spreading to another
    // section would show in the comparison.
    const Loaded<FormSettings> read = ConfigFile::parse(baseWith(line, replacement));
    QCOMPARE(read.value, expected);
    QCOMPARE(read.complete(), wellFormed);
}

// Any state the boxes can hold, written and read: nothing refused or lost. States
// without what the file form drops (commas, outer blanks) come back exactly; all
// others come back as the next save writes them again.
void TestConfigFile::fitKeywordsKeepsKeywordsWhole_data()
{
    // fitted is the box text afterwards, with its own commas and line breaks kept. The two numbers
    // tell apart the keywords dropped for their own length and those dropped for want of room.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("fitted");
    QTest::addColumn<int>("tooLong");
    QTest::addColumn<int>("pastBox");

    const QString longOne(ConfigFile::keywordLimit + 1, QLatin1Char('x'));
    const QString atLimit(ConfigFile::keywordLimit, QChar(0x58f3));
    // A pasted comma list: one line far over one keyword's limit, no keyword over it.
    QStringList sixes;
    // 300 names of 6 characters and 299 commas make one line of 2,099 characters. It must stay
    // whole, because the limit applies between separators and not to the line.
    for (int i = 0; i < 300; ++i)
        sixes << QStringLiteral("型号%1").arg(i, 4, 10, QLatin1Char('0'));
    const QString list = sixes.join(QLatin1Char(','));
    QTest::newRow("comma list of short keywords") << list << list << 0 << 0;
    QTest::newRow("keyword at the limit")
        << QStringLiteral("手机,") + atLimit << QStringLiteral("手机,") + atLimit << 0 << 0;
    // One separator goes with the dropped keyword, so no empty keyword is left between its
    // neighbours.
    QTest::newRow("long keyword between commas")
        << list + QLatin1Char(',') + longOne + QStringLiteral(",手机")
        << list + QStringLiteral(",手机") << 1 << 0;
    // With nothing before it in the line, the keyword takes the comma after it along.
    QTest::newRow("long keyword first in its line")
        << longOne + QStringLiteral(",手机\n耳机") << QStringLiteral("手机\n耳机") << 1 << 0;
    QTest::newRow("long keyword alone in its line")
        << QStringLiteral("手机\n") + longOne + QStringLiteral("\n耳机")
        << QStringLiteral("手机\n耳机") << 1 << 0;
    // Characters are counted, not UTF-16 units: 😀 is one.
    const QString pairs = QStringLiteral("😀").repeated(ConfigFile::keywordLimit);
    QTest::newRow("pairs up to the limit")
        << QStringLiteral("手机\n") + QString(ConfigFile::keywordLimit - 1, QLatin1Char('x')) +
               QStringLiteral("😀,") + pairs
        << QStringLiteral("手机\n") + QString(ConfigFile::keywordLimit - 1, QLatin1Char('x')) +
               QStringLiteral("😀,") + pairs
        << 0 << 0;
    // The line break before the dropped keyword goes too, leaving "手机" without an empty line
    // below.
    QTest::newRow("a pair past the limit")
        << QStringLiteral("手机\n") + QString(ConfigFile::keywordLimit, QLatin1Char('x')) +
               QStringLiteral("😀")
        << QStringLiteral("手机") << 1 << 0;
    // 40 keywords of 999 and their commas: 39,999 characters, 79,999 units.
    QStringList pairKeywords;
    for (int i = 0; i < 40; ++i)
        pairKeywords << QStringLiteral("😀").repeated(999);
    const QString fullOfPairs = pairKeywords.join(QLatin1Char(','));
    // 40 * 999 characters and 39 commas are 39,999. The comma and 短 would make 40,001, so this one
    // short keyword counts as past the box.
    QTest::newRow("pairs up to the box")
        << fullOfPairs + QStringLiteral(",短") << fullOfPairs << 0 << 1;
    // Empty keywords are content to be kept, not leftovers to tidy up, and they are not counted as
    // dropped.
    QTest::newRow("empty lines and keywords stay")
        << QStringLiteral("\n手机,,\n") + longOne + QStringLiteral("\n")
        << QStringLiteral("\n手机,,\n") << 1 << 0;
    // Ten characters and a comma each: 3,636 keywords fill 39,995 characters.
    QStringList tens;
    for (int i = 0; i < 4000; ++i)
        tens << QStringLiteral("关键词%1").arg(i, 7, 10, QLatin1Char('0'));
    // n keywords with separators between them take 11n - 1 characters, so the largest n is (40,000
    // + 1) / 11 = 3,636.
    const int fit = (ConfigFile::keywordBoxLimit + 1) / 11;
    // 短 with its line break would still fit behind the 39,995 characters kept, yet it is dropped
    // as well. Nothing after the first keyword without room stays, which gives 364 + 1 dropped.
    QTest::newRow("keywords past the box")
        << tens.join(QLatin1Char(',')) + QStringLiteral("\n短")
        << QStringList(tens.mid(0, fit)).join(QLatin1Char(',')) << 0 << 4000 - fit + 1;
    // The last keyword lies past the box and is also too long. It counts once, as too long, so
    // pastBox stays at 364.
    QTest::newRow("both") << tens.join(QLatin1Char('\n')) + QLatin1Char(',') + longOne
                          << QStringList(tens.mid(0, fit)).join(QLatin1Char('\n')) << 1
                          << 4000 - fit;
}

void TestConfigFile::fitKeywordsKeepsKeywordsWhole()
{
    QFETCH(QString, box);
    QFETCH(QString, fitted);
    QFETCH(int, tooLong);
    QFETCH(int, pastBox);

    // fitKeywords edits the text in place, so it gets a copy of the row's input.
    QString text = box;
    ConfigFile::DroppedKeywords dropped;
    // The return value says whether anything was dropped and has to agree with the two counters.
    QCOMPARE(ConfigFile::fitKeywords(&text, &dropped), tooLong + pastBox > 0);
    QCOMPARE(text, fitted);
    QCOMPARE(dropped.tooLong, tooLong);
    QCOMPARE(dropped.pastBox, pastBox);
    // What is kept fits and stays as it is.
    QVERIFY(!ConfigFile::fitKeywords(&text));
    QCOMPARE(text, fitted);
}

void TestConfigFile::whatIsWrittenIsReadBackWhole()
{
    // Mixes characters with a meaning in the file, blanks and line separators beyond ASCII, a NUL
    // and a keyword exactly at the limit, to find any that gets lost or splits a line.
    const QStringList pieces = {
        QStringLiteral("手机"),   QStringLiteral("a"),
        QStringLiteral("%"),      QStringLiteral("%%"),
        QStringLiteral("%(x)s"),  QStringLiteral("😀"),
        QStringLiteral(" "),      QStringLiteral("\t"),
        QStringLiteral("#"),      QStringLiteral(";"),
        QStringLiteral("["),      QStringLiteral("]"),
        QStringLiteral("="),      QStringLiteral(":"),
        QStringLiteral("\\"),     QStringLiteral("\""),
        QStringLiteral("\u00a0"), QStringLiteral("\u3000"),
        QStringLiteral("\ufeff"), QStringLiteral("\u2028"),
        QStringLiteral("\u0085"), QStringLiteral("\v"),
        QString(QChar(0)),        QStringLiteral("\n"),
        QStringLiteral("\r\n"),   QStringLiteral("\r"),
        QStringLiteral(","),      QString(ConfigFile::keywordLimit, QChar(0x58f3))};
    // The fixed seed gives the same boxes on every run, so a failure can be repeated.
    QRandomGenerator random(18);
    // Builds a box of about the given size. The exact kind must come back character for character;
    // the other kind may hold anything and is first cut to the limits.
    const auto box = [&](int size, bool exact) {
        QString text;
        if (!exact) {
            while (text.size() < size)
                text += pieces.at(random.bounded(pieces.size()));
            ConfigFile::fitKeywords(&text);
            return text;
        }
        // Without what the file form drops: commas, CR, blanks at either end.
        while (text.size() + 4 < size) {
            const QString piece = pieces.at(random.bounded(pieces.size()));
            // Long pieces are skipped so the text stays within size: for 10 the loop ends at 6 or
            // 7 units, and the two brackets bring it to 9 at most.
            if (!piece.contains(QLatin1Char(',')) && !piece.contains(QLatin1Char('\r')) &&
                piece.size() < 3)
                text += piece;
        }
        // The brackets shield blanks at either end from trimming. No piece contains '<', so a box
        // starting with it is known below to be of the exact kind.
        return size == 0 ? text : QLatin1Char('<') + text + QLatin1Char('>');
    };
    // From empty boxes to boxes at their limit, of the widest characters too.
    const int sizes[] = {0, 1, 10, 300, 5000, ConfigFile::keywordBoxLimit};
    QVector<FormSettings> states;
    for (int size : sizes) {
        for (bool exact : {true, false}) {
            FormSettings state;
            state.includeKeywords = box(size, exact);
            state.excludeKeywords = box(size, exact);
            state.includeSwitch = int(random.bounded(3));
            // Gives the pairs 0 and 2, 1 and 1, 2 and 0, so the two switches can be mixed up only
            // unnoticed when both are 1.
            state.excludeSwitch = 2 - state.includeSwitch;
            state.sortId = random.bounded(2) ? -2 : -3;
            for (int &category : state.categories)
                category = int(random.bounded(3));
            states << state;
        }
    }
    // Boxes at their limit of what is written widest: '%' (two bytes), a
    // Chinese character (three) and a character beyond the BMP (four).
    const auto full = [](const QString &character) {
        const QString line = character.repeated(ConfigFile::keywordLimit);
        QString text;
        // Each round adds 1,024 characters and a line break. 39 rounds give 39,975, and another
        // would pass 40,000.
        while (ConfigFile::characterCount(text) + ConfigFile::keywordLimit + 1 <=
               ConfigFile::keywordBoxLimit)
            text += line + QLatin1Char('\n');
        // Fills the remaining 25 characters, so the box ends exactly at its limit. characterCount
        // is needed here because size() counts 😀 twice.
        const int left = ConfigFile::keywordBoxLimit - ConfigFile::characterCount(text);
        return text + character.repeated(left);
    };
    FormSettings widest;
    widest.includeKeywords = full(QStringLiteral("%"));
    widest.excludeKeywords = full(QString(QChar(0x58f3)));
    FormSettings widestPairs;
    widestPairs.includeKeywords = full(QStringLiteral("😀"));
    widestPairs.excludeKeywords = widestPairs.includeKeywords;
    for (const FormSettings *state : {&widest, &widestPairs}) {
        // Taken by value, since fitKeywords needs a text it may change. The check makes sure these
        // boxes are really full and nothing is cut from them.
        for (QString keywords : {state->includeKeywords, state->excludeKeywords}) {
            QCOMPARE(ConfigFile::characterCount(keywords), ConfigFile::keywordBoxLimit);
            QVERIFY(!ConfigFile::fitKeywords(&keywords));
        }
    }
    states << widest << widestPairs;

    for (const FormSettings &state : states) {
        QString inInclude = state.includeKeywords;
        QString inExclude = state.excludeKeywords;
        // Every state must already be within the limits; otherwise a loss below could come from
        // the box and not from writing or reading.
        QVERIFY(!ConfigFile::fitKeywords(&inInclude) && !ConfigFile::fitKeywords(&inExclude));
        // Looks only at the include box, which is enough because both boxes of a state are built
        // with the same kind.
        const bool exact = !state.includeKeywords.contains(QLatin1Char(',')) &&
                           !state.includeKeywords.contains(QLatin1Char('\r')) &&
                           (state.includeKeywords.startsWith(QLatin1Char('<')) || state == widest ||
                            state == widestPairs);
        for (const QByteArray &eol : {QByteArray("\n"), QByteArray("\r\n")}) {
            const QByteArray file = ConfigFile::render(state, eol);
            // A saved file larger than the read limit could not be loaded again. The widest state
            // holds 39,961 four-byte characters and 39 separators per box, 319,766 bytes for both.
            QVERIFY2(file.size() <= LocalFile::configLimit, QByteArray::number(file.size()));
            const Loaded<FormSettings> loaded = ConfigFile::parse(file);
            QVERIFY2(loaded.complete(), qPrintable(loaded.problems));
            const FormSettings &read = loaded.value;
            // Where commas, CR or outer blanks were lost, the first load is allowed to differ from
            // the state. Saving and loading what was read must then change nothing more.
            if (exact)
                QVERIFY(read == state);
            else
                QCOMPARE(
                    ConfigFile::render(ConfigFile::parse(ConfigFile::render(read, eol)).value, eol),
                    ConfigFile::render(read, eol));
        }
    }
}

// Needs an event-free core application only, since no widget is involved.
QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
