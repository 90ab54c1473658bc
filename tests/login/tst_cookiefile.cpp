/*
 * Checks how cookies are kept in a text file and turned into a request header.
 * CookieFile::render() and parse() are tested as opposites on bytes in memory; write() and read()
 * then work on real files in temporary folders, which covers access rights, the size limit,
 * leftovers and a reader running alongside. A list keeps repeated names, while the map from read()
 * holds a name once, at its first place and with its last value. requestHeader() turns such a map
 * into header bytes and reports the names it leaves out.
 */
#include "base/localfile.h"
#include "login/cookiefile.h"
#include "tests/support/expected.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>

// addColumn and QFETCH carry values as meta types, so both types must be declared before a test
// uses them as a column.
Q_DECLARE_METATYPE(CookieList)
Q_DECLARE_METATYPE(CookieMap)

// Readable failure output for lists: name=value pairs with escapes visible.
char *toString(const CookieList &list)
{
    // Blanks stay as they are, while a tab shows as %09 and a line feed as %0A, so they can be
    // told apart in a failure message.
    QByteArray text;
    for (const CookieRecord &r : list)
        text += r.name.toUtf8().toPercentEncoding(" ") + '=' +
                r.value.toUtf8().toPercentEncoding(" ") + ' ';
    // QCOMPARE releases this text with delete[], so it has to come from new[], as qstrdup
    // provides.
    return qstrdup(text.constData());
}

namespace {

CookieList one(const QString &name, const QString &value)
{
    return {{name, value}};
}

QString fromUcs4(uint cp)
{
    // A code point above U+FFFF becomes two QChars, which is why such values cannot be written as
    // a single QChar in the tables.
    return QString::fromUcs4(&cp, 1);
}

// Both arguments arrive with their quotes and escapes in place, so a table row spells out the
// exact bytes, including the choice of quote.
QByteArray record(const QByteArray &name, const QByteArray &value)
{
    return "[{'name': " + name + ", 'value': " + value + "}]";
}

int modeOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // The mask keeps the permission, set-id and sticky bits and drops the file type, so a plain
    // 0600 compares equal. The -1 for a failed stat equals no real mode.
    return int(st.st_mode & 07777);
}

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened from passing for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestCookieFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void render_data();
    void render();
    // Sharing the table means that a case added for render() is also read back by parse().
    void roundTrip_data() { render_data(); }
    void roundTrip();

    void parseWiderForms_data();
    void parseWiderForms();
    void parseRejects_data();
    void parseRejects();

    void writeReplacesWholeFileOwnerOnly();
    void readMergesRepeatedNames();
    void readFailuresGiveEmptyMapAndReason_data();
    void readFailuresGiveEmptyMapAndReason();
    void readMissingFile();
    void readRefusesWhatIsNoRegularFile_data();
    void readRefusesWhatIsNoRegularFile();
    void emptyListMayOnlyReplaceAFileWithoutCookies_data();
    void emptyListMayOnlyReplaceAFileWithoutCookies();
    void writeRemovesLeftoversOfEarlierSaves();
    void writeFailureReported();
    void concurrentReaderNeverSeesHalfFile();

    void requestHeader_data();
    void requestHeader();
};

void TestCookieFile::render_data()
{
    QTest::addColumn<CookieList>("list");
    QTest::addColumn<QByteArray>("expected");

    const QString n = QStringLiteral("n");
    QTest::newRow("no cookies") << CookieList() << QByteArray("[]");
    // Each record takes 27 bytes, the separator 2 and the brackets 2, so 2 * 27 + 2 + 2 = 58.
    QTest::newRow("two cookies, 58 bytes")
        << CookieList{{QStringLiteral("a"), QStringLiteral("1")},
                      {QStringLiteral("b"), QStringLiteral("2")}}
        << QByteArray("[{'name': 'a', 'value': '1'}, {'name': 'b', 'value': '2'}]");
    QTest::newRow("empty name and value") << one(QString(), QString()) << record("''", "''");
    // The quote is chosen for each string on its own: double quotes if the text holds an
    // apostrophe and no double quote, apostrophes otherwise. The name beside this value therefore
    // stays in apostrophes.
    QTest::newRow("apostrophe only: double quotes, nothing escaped")
        << one(n, QStringLiteral("it's 'x'")) << record("'n'", "\"it's 'x'\"");
    QTest::newRow("double quote only: apostrophes")
        << one(n, QStringLiteral("say \"hi\"")) << record("'n'", "'say \"hi\"'");
    QTest::newRow("both quotes: apostrophes escaped")
        << one(n, QStringLiteral("a'b\"c'")) << record("'n'", "'a\\'b\"c\\''");
    QTest::newRow("backslash") << one(QStringLiteral("a\\b"), QStringLiteral("\\"))
                               << record("'a\\\\b'", "'\\\\'");
    // Backslashes are doubled under either kind of quote, while the apostrophe needs no escape
    // between double quotes.
    QTest::newRow("backslash between double quotes")
        << one(n, QStringLiteral("it's\\")) << record("'n'", "\"it's\\\\\"");
    QTest::newRow("tab, line feed, carriage return")
        << one(n, QStringLiteral("a\tb\nc\rd")) << record("'n'", "'a\\tb\\nc\\rd'");
    QTest::newRow("other C0 and DEL as \\x")
        << one(n, QString(QChar(0)) + QChar(1) + QChar(0x1b) + QChar(0x1f) + QChar(0x7f))
        << record("'n'", "'\\x00\\x01\\x1b\\x1f\\x7f'");
    QTest::newRow("printable ASCII as is")
        << one(n, QStringLiteral(" ~!#$%&()*+,-./:;<=>?@[]^_`{|}"))
        << record("'n'", "' ~!#$%&()*+,-./:;<=>?@[]^_`{|}'");
    QTest::newRow("no-break space, C1 control, soft hyphen as \\x")
        << one(n, QString(QChar(0xa0)) + QChar(0x85) + QChar(0xad))
        << record("'n'", "'\\xa0\\x85\\xad'");
    QTest::newRow("printable Latin-1 as UTF-8")
        << one(n, QStringLiteral("é×")) << record("'n'", "'é×'");
    QTest::newRow("Chinese name as itself, 3 bytes")
        << one(QStringLiteral("登"), QStringLiteral("录")) << record("'\xe7\x99\xbb'", "'录'");
    // Of the space characters only the ASCII blank is written as itself; this one is escaped
    // although it is just as harmless to the syntax.
    QTest::newRow("ideographic space (Zs)")
        << one(n, fromUcs4(0x3000)) << record("'n'", "'\\u3000'");
    QTest::newRow("zero width space (Cf)")
        << one(n, fromUcs4(0x200b)) << record("'n'", "'\\u200b'");
    QTest::newRow("private use (Co)") << one(n, fromUcs4(0xe000)) << record("'n'", "'\\ue000'");
    QTest::newRow("unassigned (Cn)") << one(n, fromUcs4(0x378)) << record("'n'", "'\\u0378'");
    QTest::newRow("line and paragraph separators")
        << one(n, fromUcs4(0x2028) + fromUcs4(0x2029)) << record("'n'", "'\\u2028\\u2029'");
    // A QString can hold half of a surrogate pair, but UTF-8 has no valid form for it. The escape
    // is what lets the value survive the round trip.
    QTest::newRow("lone surrogate (Cs)")
        << one(n, QString(QChar(0xd800)) + QLatin1Char('x')) << record("'n'", "'\\ud800x'");
    QTest::newRow("tag above U+FFFF as \\U")
        << one(n, fromUcs4(0xe0001)) << record("'n'", "'\\U000e0001'");
    QTest::newRow("private use above U+FFFF")
        << one(n, fromUcs4(0x10fffd)) << record("'n'", "'\\U0010fffd'");
    // In the list this is two QChars, in the file one sequence of four bytes. Code that went QChar
    // by QChar would take each half for a lone surrogate.
    QTest::newRow("printable above U+FFFF as UTF-8")
        << one(n, fromUcs4(0x1f600)) << record("'n'", "'\xf0\x9f\x98\x80'");
}

void TestCookieFile::render()
{
    QFETCH(CookieList, list);
    QFETCH(QByteArray, expected);
    QCOMPARE(CookieFile::render(list), expected);
}

void TestCookieFile::roundTrip()
{
    QFETCH(CookieList, list);
    const Expected<CookieList> back = CookieFile::parse(CookieFile::render(list));
    // The check has to come before *back, which needs a list to be there; on failure it prints the
    // parser's reason.
    QVERIFY2(back, qPrintable(reasonOf(back)));
    QCOMPARE(*back, list);
}

// The parser takes more than render() writes: double quotes throughout, further members, either
// key order and white space between the tokens.
void TestCookieFile::parseWiderForms_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<CookieList>("expected");

    const CookieList a1 = one(QStringLiteral("a"), QStringLiteral("1"));
    // Members other than name and value are read past, whether they are strings, numbers with
    // sign, fraction and exponent, or the words true, false and null. None of them reaches the
    // record.
    QTest::newRow("JSON with further members")
        << QByteArray(R"([{"domain": ".suning.com", "expiry": 1700000000, "httpOnly": false,)"
                      R"( "name": "a", "path": "/", "secure": true, "value": "1",)"
                      R"( "sameSite": null, "size": -1.5e+3, "w": 0.25, "z": 2E-1}])")
        << a1;
    QTest::newRow("keys reversed") << QByteArray("[{'value': '1', 'name': 'a'}]") << a1;
    QTest::newRow("white space and line ends everywhere")
        << QByteArray(
               " \r\n[\t{ 'name' :\n'a' ,'value'\r\n:\t'1' }\n,\n{'name':'b','value':'2'}]\n")
        << CookieList{{QStringLiteral("a"), QStringLiteral("1")},
                      {QStringLiteral("b"), QStringLiteral("2")}};
    QTest::newRow("empty list with space") << QByteArray("[ \n ]") << CookieList();
    // The raw string hands the backslashes to the parser untouched. Both quotes may be escaped in
    // either kind of string, even where the escape is not needed.
    QTest::newRow("escaped quotes of both kinds")
        << QByteArray(R"([{"name": "a", "value": "x\"y'z\'"}, {'name': 'b', 'value': 'p\"q"'}])")
        << CookieList{{QStringLiteral("a"), QStringLiteral("x\"y'z'")},
                      {QStringLiteral("b"), QStringLiteral("p\"q\"")}};
    QTest::newRow("hex digits in upper case")
        << QByteArray(R"([{'name': 'a', 'value': '\xA0\u300A\U0001F600'}])")
        << one(QStringLiteral("a"), QString(QChar(0xa0)) + QChar(0x300a) + fromUcs4(0x1f600));
    // \x takes exactly two digits, so the y after 00 is ordinary text. The NUL does not end the
    // value, which has three characters.
    QTest::newRow("NUL through \\x00 is text")
        << QByteArray(R"([{'name': 'a', 'value': 'x\x00y'}])")
        << one(QStringLiteral("a"), QStringLiteral("x") + QChar(0) + QStringLiteral("y"));
    QTest::newRow("repeated names stay separate records")
        << QByteArray("[{'name': 'a', 'value': '1'}, {'name': 'a', 'value': '2'}]")
        << CookieList{{QStringLiteral("a"), QStringLiteral("1")},
                      {QStringLiteral("a"), QStringLiteral("2")}};
    // The later name replaces the earlier one, so b is paired with the value that stands between
    // them.
    QTest::newRow("repeated key in a record: last wins")
        << QByteArray("[{'name': 'a', 'value': '1', 'name': 'b'}]")
        << one(QStringLiteral("b"), QStringLiteral("1"));
    QTest::newRow("raw tab inside a string stands for itself")
        << QByteArray("[{'name': 'a', 'value': 'x\ty'}]")
        << one(QStringLiteral("a"), QStringLiteral("x\ty"));
    // A decoder that skips a mark at the front of its input would lose those that open a string or
    // follow an escape, because text may be decoded there in a fresh piece.
    QTest::newRow("byte-order marks kept, also at the start of a run and after an escape")
        << QByteArray("[{'name': '\xEF\xBB\xBFx', 'value': '\xEF\xBB\xBF\\t\xEF\xBB\xBFy'}]")
        << one(QString(QChar(0xfeff)) + QLatin1Char('x'),
               QString(QChar(0xfeff)) + QLatin1Char('\t') + QChar(0xfeff) + QLatin1Char('y'));
    // The low half comes before the high half, so the two do not form a pair and stay separate
    // characters.
    QTest::newRow("lone surrogates by escape")
        << QByteArray(R"([{'name': 'a', 'value': '\udc00\ud800'}])")
        << one(QStringLiteral("a"), QString(QChar(0xdc00)) + QChar(0xd800));
}

void TestCookieFile::parseWiderForms()
{
    QFETCH(QByteArray, content);
    QFETCH(CookieList, expected);
    const Expected<CookieList> list = CookieFile::parse(content);
    QVERIFY2(list, qPrintable(reasonOf(list)));
    QCOMPARE(*list, expected);
}

// One bad spot refuses the whole text, even when a complete record stands before it.
void TestCookieFile::parseRejects_data()
{
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("empty content") << QByteArray();
    QTest::newRow("not a list") << QByteArray("{'name': 'a', 'value': '1'}");
    QTest::newRow("missing value") << QByteArray("[{'name': 'a'}]");
    QTest::newRow("missing name") << QByteArray("[{'value': '1', 'path': '/'}]");
    QTest::newRow("empty record") << QByteArray("[{}]");
    QTest::newRow("value a number") << QByteArray("[{'name': 'a', 'value': 1}]");
    QTest::newRow("name null") << QByteArray("[{'name': null, 'value': '1'}]");
    // That the last key wins holds for its type as well: the usable name a is replaced by a
    // number, and the record is refused.
    QTest::newRow("string name replaced by number")
        << QByteArray("[{'name': 'a', 'value': '1', 'name': 2}]");
    QTest::newRow("unknown escape") << QByteArray(R"([{'name': 'a', 'value': '\q'}])");
    QTest::newRow("octal escape") << QByteArray(R"([{'name': 'a', 'value': '\0'}])");
    QTest::newRow("short hex") << QByteArray(R"([{'name': 'a', 'value': '\x4'}])");
    // This is U+10FFFF plus one, the first number past the end of Unicode.
    QTest::newRow("beyond U+10FFFF") << QByteArray(R"([{'name': 'a', 'value': '\U00110000'}])");
    // These halves together are U+1F600. In a QString they could not be told from that character,
    // which render() writes as one UTF-8 sequence, so the pair is refused although halves that do
    // not pair up are accepted.
    QTest::newRow("surrogate pair as two escapes")
        << QByteArray(R"([{'name': 'a', 'value': '\ud83d\ude00'}])");
    QTest::newRow("truncated record") << QByteArray("[{'name': 'a', 'value': '1'");
    QTest::newRow("truncated string") << QByteArray("[{'name': 'a', 'value': '1");
    QTest::newRow("truncated escape") << QByteArray("[{'name': 'a', 'value': '\\");
    QTest::newRow("trailing garbage") << QByteArray("[{'name': 'a', 'value': '1'}] x");
    QTest::newRow("two lists") << QByteArray("[][]");
    QTest::newRow("trailing comma in list") << QByteArray("[{'name': 'a', 'value': '1'},]");
    QTest::newRow("trailing comma in record") << QByteArray("[{'name': 'a', 'value': '1',}]");
    QTest::newRow("missing comma") << QByteArray("[{'name': 'a' 'value': '1'}]");
    QTest::newRow("unquoted key") << QByteArray("[{name: 'a', 'value': '1'}]");
    QTest::newRow("Python word True") << QByteArray("[{'name': 'a', 'value': '1', 's': True}]");
    QTest::newRow("number without fraction digits")
        << QByteArray("[{'name': 'a', 'value': '1', 'e': 1.}]");
    QTest::newRow("invalid UTF-8 byte") << QByteArray("[{'name': 'a', 'value': '\xff'}]");
    // The two bytes are an overlong spelling of the slash, whose valid form is the single byte
    // 0x2f.
    QTest::newRow("overlong UTF-8") << QByteArray("[{'name': 'a', 'value': '\xc0\xaf'}]");
    // Decoded, these bytes would be U+D800. A lone half is accepted as an escape, not as raw
    // bytes.
    QTest::newRow("UTF-8 encoded surrogate")
        << QByteArray("[{'name': 'a', 'value': '\xed\xa0\x80'}]");
    // These are the first two of the three bytes of 登.
    QTest::newRow("cut UTF-8 sequence") << QByteArray("[{'name': 'a', 'value': '\xe7\x99'}]");
    // A byte-order mark counts as text inside a string but is not allowed in front of the list.
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf[]");
}

void TestCookieFile::parseRejects()
{
    QFETCH(QByteArray, content);
    const Expected<CookieList> list = CookieFile::parse(content);
    QVERIFY(!list);
    QVERIFY(!list.reason().isEmpty());
}

void TestCookieFile::writeReplacesWholeFileOwnerOnly()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(CookieFile::fileName());
    // Under this mask an ordinary new file gets 0644, so finding 0600 shows that write() sets the
    // rights itself. The mask belongs to the whole process, so the old one is kept for putting
    // back.
    const mode_t oldMask = ::umask(022);

    // This list is far longer than the empty one written next, so writing over the old bytes in
    // place would leave a tail after the brackets.
    const CookieList longList{{QStringLiteral("a"), QString(200, QLatin1Char('x'))},
                              {QStringLiteral("b"), QStringLiteral("2")}};
    VERIFY_OK(CookieFile::write(path, longList));
    QCOMPARE(modeOf(path), 0600);
    QCOMPARE(fileContent(path), CookieFile::render(longList));

    // A copy whose rights were widened gets them narrowed again on the next save.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    // write() accepts an empty list even over a file with cookies. Whether such a file may be
    // replaced is a separate question, answered by mayHoldCookies().
    VERIFY_OK(CookieFile::write(path, CookieList()));
    ::umask(oldMask);
    QCOMPARE(modeOf(path), 0600);
    QCOMPARE(fileContent(path), QByteArray("[]"));
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{CookieFile::fileName()});
}

void TestCookieFile::readMergesRepeatedNames()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(CookieFile::fileName());
    const CookieList list{{QStringLiteral("a"), QStringLiteral("1")},
                          {QStringLiteral("b"), QStringLiteral("2")},
                          {QStringLiteral("a"), QStringLiteral("3")}};
    VERIFY_OK(CookieFile::write(path, list));

    const Loaded<CookieMap> read = CookieFile::read(path);
    QVERIFY2(read.complete(), qPrintable(read.problems));
    const CookieMap &map = read.value;
    // a takes the value 3 but stays ahead of b. Ordering by the latest record would put b first.
    const QVector<CookieMap::Entry> expected{{QStringLiteral("a"), QStringLiteral("3")},
                                             {QStringLiteral("b"), QStringLiteral("2")}};
    QCOMPARE(map.entries(), expected);
}

void TestCookieFile::readFailuresGiveEmptyMapAndReason_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reasonStart");

    const QString illFormed = QStringLiteral("cookie.txt 格式有误：");
    // The record before the stray comma is complete, yet the map must come back empty: no part of
    // an ill-formed file is used.
    QTest::newRow("ill-formed") << QByteArray("[{'name': 'a', 'value': '1'},]") << illFormed;
    QTest::newRow("record without value")
        << QByteArray("[{'name': 'a', 'value': '1'}, {'name': 'b'}]") << illFormed;
    QTest::newRow("not UTF-8") << QByteArray("[{'name': 'a', 'value': '\xe4'}]") << illFormed;
}

void TestCookieFile::readFailuresGiveEmptyMapAndReason()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reasonStart);
    QTemporaryDir dir;
    const QString path = dir.filePath(CookieFile::fileName());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // QFile buffers what it writes, and this object lives until the end of the function. Without
    // the close, read() could find the file still empty.
    file.close();

    const Loaded<CookieMap> read = CookieFile::read(path);
    QVERIFY(read.value.isEmpty());
    QVERIFY2(read.problems.startsWith(reasonStart), qPrintable(read.problems));
    // Something must follow the fixed start, so that the message also says what is wrong.
    QVERIFY(read.problems.size() > reasonStart.size());
}

// Opening a pipe for reading blocks while it has no writer, and /dev/zero never ends. Both must be
// refused for what they are, before any attempt to read them to the end.
void TestCookieFile::readRefusesWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    const QString notRegular = QStringLiteral("cookie.txt 不是普通文件，未读取");
    QTest::newRow("folder") << "folder" << notRegular;
    QTest::newRow("named pipe without writer") << "fifo" << notRegular;
    QTest::newRow("link to /dev/zero") << "devzero" << notRegular;
    QTest::newRow("1 MB and one byte")
        << "large" << QStringLiteral("cookie.txt 超过 1024 KB，未读取");
}

void TestCookieFile::readRefusesWhatIsNoRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(CookieFile::fileName());
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(CookieFile::fileName()));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("devzero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
        // a well-formed list, only too long
        QByteArray content = "[{'name': 'a', 'value': '";
        // The opening takes 25 bytes and the closing 3, so 1048549 letters bring the file to
        // 1048577 bytes, one more than the limit.
        content += QByteArray(1024 * 1024 + 1 - content.size() - 3, 'x') + "'}]";
        QCOMPARE(content.size(), 1024 * 1024 + 1);
        // The file is closed at the end of this block, which writes out its buffer before read()
        // looks at it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const Loaded<CookieMap> read = CookieFile::read(path);
    QVERIFY(read.value.isEmpty());
    QCOMPARE(read.problems, reason);
    // A path that cannot be read counts as one that may hold cookies, for all four kinds.
    QVERIFY(CookieFile::mayHoldCookies(path));
}

// Doubt counts as yes: of these rows only a missing file and a list that reads as empty give
// false. A file of zero bytes is no list and gives true.
void TestCookieFile::emptyListMayOnlyReplaceAFileWithoutCookies_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<bool>("mayHold");
    QTest::newRow("no file") << QByteArray() << false;
    QTest::newRow("empty list") << QByteArray("[]") << false;
    QTest::newRow("empty list with space") << QByteArray(" [ ]\n") << false;
    QTest::newRow("a sign-in") << QByteArray("[{'name': 'a', 'value': '1'}]") << true;
    QTest::newRow("ill-formed, maybe edited by hand") << QByteArray("[{'name': 'a'") << true;
    QTest::newRow("empty file") << QByteArray("") << true;
}

void TestCookieFile::emptyListMayOnlyReplaceAFileWithoutCookies()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, mayHold);
    QTemporaryDir dir;
    const QString path = dir.filePath(CookieFile::fileName());
    // isNull() separates the first row, which makes no file, from the last one, whose content is
    // empty but not null and makes a file of zero bytes. isEmpty() would treat both alike.
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QCOMPARE(CookieFile::mayHoldCookies(path), mayHold);
}

void TestCookieFile::writeRemovesLeftoversOfEarlierSaves()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(CookieFile::fileName());
    // Only the first name, hidden and with the save mark in it, is removed by the next write. The
    // other three merely resemble it and must survive, so the cleanup may not go by cookie.txt and
    // a suffix alone.
    for (const char *name : {".cookie.txt.varnick-save-hGfEdC", "cookie.txt.hGfEdC",
                             "cookie.txt.bak", "cookie.txt.signin"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[{'name': 'sid', 'value': 'old'}]");
    }
    VERIFY_OK(CookieFile::write(path, one(QStringLiteral("a"), QStringLiteral("1"))));
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QCOMPARE(left, QStringList({QStringLiteral("cookie.txt"), QStringLiteral("cookie.txt.bak"),
                                QStringLiteral("cookie.txt.hGfEdC"),
                                QStringLiteral("cookie.txt.signin")}));
}

void TestCookieFile::readMissingFile()
{
    QTemporaryDir dir;
    const Loaded<CookieMap> read = CookieFile::read(dir.filePath(CookieFile::fileName()));
    QVERIFY(read.value.isEmpty());
    QCOMPARE(read.problems, QStringLiteral("cookie.txt 不存在"));
}

void TestCookieFile::writeFailureReported()
{
    QTemporaryDir dir;
    // write() does not create a missing folder; it names it as the reason.
    QCOMPARE(reasonOf(CookieFile::write(dir.filePath(QStringLiteral("missing/cookie.txt")),
                                        one(QStringLiteral("a"), QStringLiteral("1")))),
             QStringLiteral("无法写入 cookie.txt：文件夹不存在"));

    // What is written is read back: a list filling the reader's limit exactly
    // is saved, one byte more keeps the old file.
    const QString path = dir.filePath(CookieFile::fileName());
    CookieList full;
    // A rendered record with a four-digit number takes 432 bytes including its separator. All 3000
    // come to 1294890 bytes, well above the 1048576 that are allowed.
    for (int i = 0; i < 3000; ++i)
        full.append({QStringLiteral("n%1").arg(i), QString(400, QLatin1Char('v'))});
    int over = CookieFile::render(full).size() - int(LocalFile::cookieLimit);
    QVERIFY(over > 0);
    // Drops records until less than 400 bytes are too many: 246314 drops 547, 10010 drops 22, 506
    // drops one, and 74 remain. Dividing by 450, more than a record takes, keeps the larger steps
    // from removing too much, and qMax makes a step below 450 still remove one.
    for (; over >= 400; over = CookieFile::render(full).size() - int(LocalFile::cookieLimit))
        full.erase(full.end() - qMax(1, over / 450), full.end());
    // Each v is one byte in the file, so shortening the last value from 400 to 326 hits the limit
    // exactly. Were over negative after removing one record too many, resize would pad with v
    // instead.
    full.last().value.resize(full.last().value.size() - over, QLatin1Char('v'));
    QCOMPARE(CookieFile::render(full).size(), int(LocalFile::cookieLimit));
    VERIFY_OK(CookieFile::write(path, full));
    // The names all differ, so the map has as many entries as the list.
    QCOMPARE(CookieFile::read(path).value.size(), full.size());
    const QByteArray kept = fileContent(path);
    full.last().value += QLatin1Char('v');
    QCOMPARE(
        reasonOf(CookieFile::write(path, full)),
        QStringLiteral("无法写入 cookie.txt：内容超过 1024 KB，保存后将无法读取，原文件未改动"));
    QCOMPARE(fileContent(path), kept);
}

void TestCookieFile::concurrentReaderNeverSeesHalfFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(CookieFile::fileName());
    const CookieList small = one(QStringLiteral("a"), QStringLiteral("1"));
    CookieList large;
    for (int i = 0; i < 2000; ++i)
        large.append({QStringLiteral("n%1").arg(i), QString(40, QLatin1Char('v'))});
    VERIFY_OK(CookieFile::write(path, large));

    // stop is the one variable both threads use while the reader runs, so it is atomic. reads and
    // badRead belong to the reader until wait() returns.
    QAtomicInt stop;
    int reads = 0;
    QString badRead;
    QThread *reader = QThread::create([&] {
        while (!stop.loadAcquire() && badRead.isEmpty()) {
            const Loaded<CookieMap> read = CookieFile::read(path);
            // A half-written file would show as a parse problem or as a count other than 1 or
            // 2000, the sizes of the two lists.
            if (!read.complete())
                badRead = read.problems;
            else if (read.value.size() != 1 && read.value.size() != large.size())
                badRead = QStringLiteral("%1 entries").arg(read.value.size());
            ++reads;
        }
    });
    reader->start();
    // Starting with the small list over the large one, the saves alternate, so each of the 200
    // changes the content.
    for (int i = 0; i < 200; ++i) {
        VERIFY_OK(CookieFile::write(path, i % 2 ? large : small));
    }
    stop.storeRelease(1);
    // The lambda refers to locals of this function, so the thread must have ended before they go
    // out of scope.
    reader->wait();
    delete reader;
    QVERIFY2(badRead.isEmpty(), qPrintable(badRead));
    // Without a single read the test would pass and have shown nothing.
    QVERIFY(reads > 0);
}

void TestCookieFile::requestHeader_data()
{
    QTest::addColumn<CookieMap>("map");
    QTest::addColumn<QByteArray>("expected");
    // The log line naming what was left out; empty when nothing was.
    QTest::addColumn<QString>("notice");

    const auto mapOf = [](const CookieList &list) {
        CookieMap m;
        for (const CookieRecord &r : list)
            m.insert(r.name, r.value);
        return m;
    };
    const QString a = QStringLiteral("a");
    // Within this function the name hides the helper one() from the top of the file.
    const QString one = QStringLiteral("1");

    QTest::newRow("empty map") << CookieMap() << QByteArray() << QString();
    // Nothing is quoted or trimmed: the blanks, the equals sign, the semicolon and the quotes of z
    // go out as stored, and the cookie with empty name and value leaves a bare equals sign.
    QTest::newRow("map order, values exactly as stored")
        << mapOf({{QStringLiteral("z"), QStringLiteral(" x=y; \"q\" ")},
                  {a, one},
                  {QString(), QString()}})
        << QByteArray("z= x=y; \"q\" ; a=1; =") << QString();
    QTest::newRow("repeated name: first place, later value")
        << mapOf({{a, one}, {QStringLiteral("b"), QStringLiteral("2")}, {a, QStringLiteral("3")}})
        << QByteArray("a=3; b=2") << QString();
    // The header uses one byte, E9, where the cookie file would hold the two bytes of UTF-8.
    QTest::newRow("Latin-1 kept as one byte")
        << mapOf({{a, QStringLiteral("é")}}) << QByteArray("a=\xe9") << QString();
    // Sent as it is, the line break would end this header and begin another. The cookie is left
    // out as a whole, not stripped of the break, and a=1 still goes out.
    QTest::newRow("CR LF in value cannot add a header")
        << mapOf({{QStringLiteral("evil"), QStringLiteral("1\r\nX-Injected: 1")}, {a, one}})
        << QByteArray("a=1")
        << QStringLiteral("以下 Cookie 含有不能放进请求头的字符，未发送：'evil'");
    // A bad character in either the name or the value is enough, and a tab counts as one. The
    // notice lists the names in map order and escapes the line feed, so it stays on one line.
    QTest::newRow("control characters and outside Latin-1 left out")
        << mapOf({{QStringLiteral("lf\n"), one},
                  {QStringLiteral("nul"), QStringLiteral("x") + QChar(0)},
                  {QStringLiteral("tab"), QStringLiteral("x\ty")},
                  {QStringLiteral("del"), QString(QChar(0x7f))},
                  {QStringLiteral("cr"), QStringLiteral("\r")},
                  {a, one},
                  {QStringLiteral("登录"), one},
                  {QStringLiteral("zh"), QStringLiteral("值")},
                  {QStringLiteral("sur"), QString(QChar(0xd800))}})
        << QByteArray("a=1")
        << QStringLiteral("以下 Cookie 含有不能放进请求头的字符，未发送："
                          "'lf\\n'、'nul'、'tab'、'del'、'cr'、'登录'、'zh'、'sur'");
    QTest::newRow("all left out") << mapOf({{a, QStringLiteral("\n")}}) << QByteArray()
                                  << QStringLiteral(
                                         "以下 Cookie 含有不能放进请求头的字符，未发送：'a'");
}

void TestCookieFile::requestHeader()
{
    QFETCH(CookieMap, map);
    QFETCH(QByteArray, expected);
    QFETCH(QString, notice);
    QStringList leftOut;
    const QByteArray header = CookieFile::requestHeader(map, &leftOut);
    QCOMPARE(header, expected);
    QCOMPARE(header.isEmpty(), expected.isEmpty());
    // The notice is built only when a name was left out, so what leftOutNotice() gives for an
    // empty list is not settled here.
    QCOMPARE(leftOut.isEmpty() ? QString() : CookieFile::leftOutNotice(leftOut), notice);
}

QTEST_GUILESS_MAIN(TestCookieFile)
#include "tst_cookiefile.moc"
