/*
 * Checks how IniDocument parses UTF-8 bytes, looks up and replaces values, and writes itself back
 * with a chosen line end. The data functions fill tables in which doc() builds documents through
 * setValue and addSection, so the parser is compared with a document assembled without it. The
 * matching test functions fetch one row at a time, run the conversion and compare whole documents,
 * bytes or error texts. The round-trip test joins both directions by writing a document and
 * parsing the result.
 */
#include "base/inidocument.h"
#include "tests/support/expected.h"

#include <QtTest>

#include <initializer_list>

// QTest::addColumn and QFETCH carry column values through Qt's meta-type system, and the macro has
// to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(IniDocument)
Q_DECLARE_METATYPE(IniError)

char *toString(const IniDocument &document)
{
    QString text;
    for (const IniDocument::Section &section : document.sections()) {
        text += QLatin1Char('[') + section.name + QLatin1String("] {");
        for (const IniDocument::Entry &entry : section.entries)
            text += QLatin1Char(' ') + entry.key + QLatin1String(" => \"") + entry.value +
                    QLatin1String("\";");
        text += QLatin1String(" } ");
    }
    return QTest::toString(text);
}

namespace {

struct Row
{
    const char *section;
    const char *key; // nullptr: the section without keys
    const char *value;
};

// Rows are applied in order, and the first row naming a section creates it, so row order decides
// section and key order. Two rows for one section whose keys differ only in case give one entry
// with the later value, because setValue replaces. The literals are decoded as UTF-8, which
// requires this source to be stored and compiled as UTF-8.
IniDocument doc(std::initializer_list<Row> rows)
{
    IniDocument document;
    for (const Row &row : rows) {
        // A null key makes the row add a bare section, and its value is not looked at. An empty
        // string as key would go to setValue instead.
        if (row.key)
            document.setValue(QString::fromUtf8(row.section), QString::fromUtf8(row.key),
                              QString::fromUtf8(row.value));
        else
            document.addSection(QString::fromUtf8(row.section));
    }
    return document;
}

} // namespace

class TestIniDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the data function of the same name plus _data, so both must be
    // renamed together. The slots run in the order declared here.
    void readAccepted_data();
    void readAccepted();
    void readRejected_data();
    void readRejected();
    void lookupMatchesKeysInAnyCaseAndSectionsExactly_data();
    void lookupMatchesKeysInAnyCaseAndSectionsExactly();
    void setValueKeepsPlaceAndSpellingOfAnExistingKey();
    void writtenForm_data();
    void writtenForm();
    void roundTrip_data();
    void roundTrip();
};

void TestIniDocument::readAccepted_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<IniDocument>("expected");

    QTest::newRow("written form") << QByteArray("[a]\nk = v\nm = \n\n[保留]\n开关 = 2\n\n")
                                  << doc({{"a", "k", "v"}, {"a", "m", ""}, {"保留", "开关", "2"}});
    QTest::newRow("blanks around lines, keys and values")
        << QByteArray("  [a]  \n  k   =   v  w \t\n") << doc({{"a", "k", "v  w"}});
    QTest::newRow("key without blanks around the delimiter")
        << QByteArray("[a]\nk=v\nm =\n") << doc({{"a", "k", "v"}, {"a", "m", ""}});
    QTest::newRow("colon delimiter") << QByteArray("[a]\nk: v\n") << doc({{"a", "k", "v"}});
    // The split is at whichever of = and : comes first: k:x=y gives k with x=y, while m = x:y
    // gives m with x:y.
    QTest::newRow("first delimiter of either splits")
        << QByteArray("[a]\nk:x=y\nm = x:y\n") << doc({{"a", "k", "x=y"}, {"a", "m", "x:y"}});
    QTest::newRow("comments with # and ;")
        << QByteArray("# top\n; top\n[a]\n# c\n  ; c\nk = v\n#k = w\n") << doc({{"a", "k", "v"}});
    QTest::newRow("# and ; later in a line belong to the value")
        << QByteArray("[a]\nk = v # not ; a comment\n") << doc({{"a", "k", "v # not ; a comment"}});
    QTest::newRow("continuation lines") << QByteArray("[a]\nk = one\n  two\n\tthree\nm = x\n")
                                        << doc({{"a", "k", "one\ntwo\nthree"}, {"a", "m", "x"}});
    // Once a line is indented deeper than its key line it is plain text, so neither x = y nor [b]
    // starts a key or a section here.
    QTest::newRow("continuation holds whatever the line holds")
        << QByteArray("[a]\nk = one\n  x = y\n  [b]\n  no delimiter\n")
        << doc({{"a", "k", "one\nx = y\n[b]\nno delimiter"}});
    // The empty first line still counts as a line of the value, hence the leading line break
    // before two.
    QTest::newRow("continuation of an empty first line")
        << QByteArray("[a]\nk =\n  two\n") << doc({{"a", "k", "\ntwo"}});
    // Blank lines are kept only if a further continuation line follows. Two of them between one
    // and two give three line breaks, and the blanks within the second one are not kept.
    QTest::newRow("blank lines inside a continued value are kept")
        << QByteArray("[a]\nk = one\n\n   \n  two\n") << doc({{"a", "k", "one\n\n\ntwo"}});
    QTest::newRow("blank lines at the end of a value are dropped")
        << QByteArray("[a]\nk = one\n  two\n\n  \nm = x\n\n\n[b]\n")
        << doc({{"a", "k", "one\ntwo"}, {"a", "m", "x"}, {"b", nullptr, nullptr}});
    // The comment leaves no empty line behind: the result is one line break between one and two,
    // not two.
    QTest::newRow("comment inside a continued value is skipped")
        << QByteArray("[a]\nk = one\n  # note\n  two\n") << doc({{"a", "k", "one\ntwo"}});
    // Both keys are indented by two, so m is not deeper than k and starts a new key; three,
    // indented by four, is deeper than m and continues it.
    QTest::newRow("deeper is measured against the key line")
        << QByteArray("[a]\n  k = one\n  m = two\n    three\n")
        << doc({{"a", "k", "one"}, {"a", "m", "two\nthree"}});
    QTest::newRow("a less indented line ends the value")
        << QByteArray("[a]\n    k = one\n  m = two\n")
        << doc({{"a", "k", "one"}, {"a", "m", "two"}});
    // Indentation alone does not make a continuation; there has to be a key above it in the same
    // section.
    QTest::newRow("indented line after a header is a key line")
        << QByteArray("[a]\n    k = v\n") << doc({{"a", "k", "v"}});
    QTest::newRow("continuation stops at a header")
        << QByteArray("[a]\nk = v\n[b]\n  m = w\n") << doc({{"a", "k", "v"}, {"b", "m", "w"}});
    // The first ] closes the name, so [b]c] is section b and the rest of the line is dropped.
    QTest::newRow("text after ] is ignored") << QByteArray("[a] trailing\nk = v\n[b]c]\nm = w\n")
                                             << doc({{"a", "k", "v"}, {"b", "m", "w"}});
    QTest::newRow("section name kept exactly")
        << QByteArray("[ a b ]\nk = v\n") << doc({{" a b ", "k", "v"}});
    QTest::newRow("sections differing in case are different")
        << QByteArray("[a]\nk = 1\n[A]\nk = 2\n") << doc({{"a", "k", "1"}, {"A", "k", "2"}});
    QTest::newRow("key spelling kept") << QByteArray("[a]\nKey = v\n") << doc({{"a", "Key", "v"}});
    // With a delimiter after them, empty brackets are an ordinary key; without one the line is
    // refused, as a rejected row below shows.
    QTest::newRow("empty brackets start a key")
        << QByteArray("[a]\n[]=x\n") << doc({{"a", "[]", "x"}});
    // Built by hand because QString::fromUtf8, which doc() uses, drops a leading byte-order mark,
    // and the expected value would lose the very character under test.
    IniDocument mark;
    mark.setValue(QStringLiteral("a"), QStringLiteral("k"), QChar(0xfeff) + QStringLiteral("v"));
    QTest::newRow("byte-order mark at the start of a value is kept")
        << QByteArray("[a]\nk = \xEF\xBB\xBFv\n") << mark;
    QTest::newRow("empty content") << QByteArray() << IniDocument();
    QTest::newRow("only comments and blank lines") << QByteArray("# x\n\n  ;y\n") << IniDocument();
    // CR LF has to count as one line end. Counted as two, it would put a blank line between v and
    // w and give two line breaks instead of one.
    QTest::newRow("CR LF line ends") << QByteArray("[a]\r\nk = v\r\n  w\r\n\r\nm = x\r\n")
                                     << doc({{"a", "k", "v\nw"}, {"a", "m", "x"}});
    QTest::newRow("lone CR line ends")
        << QByteArray("[a]\rk = v\r  w\r\rm = x\r") << doc({{"a", "k", "v\nw"}, {"a", "m", "x"}});
    QTest::newRow("mixed line ends, none at the end")
        << QByteArray("[a]\nk = 1\r\nm = 2\rn = 3")
        << doc({{"a", "k", "1"}, {"a", "m", "2"}, {"a", "n", "3"}});
}

void TestIniDocument::readAccepted()
{
    QFETCH(QByteArray, content);
    QFETCH(IniDocument, expected);

    const Expected<IniDocument> document = IniDocument::fromUtf8(content);
    // QVERIFY2 leaves the function on failure, so the dereference below is reached only with a
    // document present.
    QVERIFY2(document, qPrintable(reasonOf(document)));
    QCOMPARE(*document, expected);
}

void TestIniDocument::readRejected_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<IniError>("expected");
    QTest::addColumn<int>("where"); // the line, or the byte for NotUtf8

    QTest::newRow("key before the first header")
        << QByteArray("# fine\nk = v\n[a]\n") << IniError::ContentBeforeHeader << 2;
    QTest::newRow("byte-order mark")
        << QByteArray("\xEF\xBB\xBF[a]\nk = v\n") << IniError::ByteOrderMark << 1;
    QTest::newRow("byte-order mark before a comment")
        << QByteArray("\xEF\xBB\xBF; mine\n[a]\n") << IniError::ByteOrderMark << 1;
    QTest::newRow("line without delimiter")
        << QByteArray("[a]\nk = v\njust words\n") << IniError::UnknownLine << 3;
    QTest::newRow("empty brackets") << QByteArray("[a]\n[]\n") << IniError::UnknownLine << 2;
    QTest::newRow("unclosed bracket") << QByteArray("[a]\n[b\n") << IniError::UnknownLine << 2;
    QTest::newRow("empty key before =") << QByteArray("[a]\n= v\n") << IniError::EmptyKey << 2;
    QTest::newRow("blank key before :") << QByteArray("[a]\n  : v\n") << IniError::EmptyKey << 2;
    // A repeated header is refused, not merged, even though its keys do not clash; the line given
    // is that of the second [a].
    QTest::newRow("duplicate section")
        << QByteArray("[a]\nk = 1\n[b]\n[a]\nm = 2\n") << IniError::DuplicateSection << 4;
    QTest::newRow("duplicate key")
        << QByteArray("[a]\nk = 1\nk = 2\n") << IniError::DuplicateKey << 3;
    QTest::newRow("duplicate key in another case")
        << QByteArray("[a]\nKey = 1\nm = 2\nkEY: 3\n") << IniError::DuplicateKey << 4;
    // Bytes are counted from one over the whole content: [a] and its line break take four, k =
    // with its blanks takes four more, so the bad byte is the ninth. For the longer sequences
    // below, the position is that of their first byte.
    QTest::newRow("invalid byte") << QByteArray("[a]\nk = \xFF\n") << IniError::NotUtf8 << 9;
    QTest::newRow("sequence cut off at the end")
        << QByteArray("[a]\nk = \xE6\x89") << IniError::NotUtf8 << 9;
    QTest::newRow("overlong encoding")
        << QByteArray("[a]\nk = \xC0\xAF\n") << IniError::NotUtf8 << 9;
    QTest::newRow("encoded surrogate")
        << QByteArray("[a]\nk = \xED\xA0\x80\n") << IniError::NotUtf8 << 9;
}

void TestIniDocument::readRejected()
{
    QFETCH(QByteArray, content);
    QFETCH(IniError, expected);
    QFETCH(int, where);

    const Expected<IniDocument> document = IniDocument::fromUtf8(content);
    QVERIFY(!document);
    // The expected text is built by errorText from the kind and the position, so rewording a
    // message needs no change in the table.
    QCOMPARE(document.reason(), IniDocument::errorText(expected, where));
}

void TestIniDocument::lookupMatchesKeysInAnyCaseAndSectionsExactly_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("found");

    QTest::newRow("as written") << QStringLiteral("Net") << QStringLiteral("Host") << true;
    QTest::newRow("key in lower case") << QStringLiteral("Net") << QStringLiteral("host") << true;
    QTest::newRow("key in upper case") << QStringLiteral("Net") << QStringLiteral("HOST") << true;
    QTest::newRow("section in another case")
        << QStringLiteral("net") << QStringLiteral("Host") << false;
    QTest::newRow("key of another section")
        << QStringLiteral("Other") << QStringLiteral("Host") << false;
    // Port does exist in section Other of the document searched, so this row also shows that a
    // look-up does not fall back to other sections.
    QTest::newRow("missing key") << QStringLiteral("Net") << QStringLiteral("Port") << false;
}

void TestIniDocument::lookupMatchesKeysInAnyCaseAndSectionsExactly()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, found);

    const Expected<IniDocument> document =
        IniDocument::fromUtf8("[Net]\nHost = h\n[Other]\nPort = 1\n");
    QVERIFY2(document, qPrintable(reasonOf(document)));
    const std::optional<QString> value = document->value(section, key);
    QCOMPARE(value.has_value(), found);
    // An absent value must not be dereferenced. The comparison above has already ended the test if
    // presence differs from the expectation, so found is enough to guard the access.
    if (found)
        QCOMPARE(*value, QStringLiteral("h"));
}

void TestIniDocument::setValueKeepsPlaceAndSpellingOfAnExistingKey()
{
    IniDocument document = doc({{"a", "Key", "1"}, {"a", "m", "2"}});
    // KEY matches the stored Key: the value becomes 3, while the spelling Key and its place before
    // m stay. The next two calls name sections that do not exist yet, A being distinct from a, and
    // these are appended in call order.
    document.setValue(QStringLiteral("a"), QStringLiteral("KEY"), QStringLiteral("3"));
    document.setValue(QStringLiteral("b"), QStringLiteral("n"), QStringLiteral("4"));
    document.setValue(QStringLiteral("A"), QStringLiteral("n"), QStringLiteral("5"));

    QCOMPARE(document, doc({{"a", "Key", "3"}, {"a", "m", "2"}, {"b", "n", "4"}, {"A", "n", "5"}}));
}

void TestIniDocument::writtenForm_data()
{
    QTest::addColumn<IniDocument>("document");
    QTest::addColumn<QByteArray>("eol");
    QTest::addColumn<QByteArray>("expected");

    // The expected bytes fix two details: an empty value leaves a blank after the equals sign, and
    // an empty line follows each section, the last one included.
    const IniDocument twoSections = doc({{"a", "k", "v"}, {"a", "m", ""}, {"分类", "选择", "[2]"}});
    QTest::newRow("LF") << twoSections << QByteArray("\n")
                        << QByteArray("[a]\nk = v\nm = \n\n[分类]\n选择 = [2]\n\n");
    QTest::newRow("CR LF") << twoSections << QByteArray("\r\n")
                           << QByteArray(
                                  "[a]\r\nk = v\r\nm = \r\n\r\n[分类]\r\n选择 = [2]\r\n\r\n");
    // Values hold plain LF inside; writing turns each into the chosen line end plus a tab. The
    // empty middle line thus becomes a lone tab, which the reader takes as a blank line within the
    // value.
    QTest::newRow("line breaks in a value continue on indented lines")
        << doc({{"a", "k", "one\n\ntwo"}}) << QByteArray("\r\n")
        << QByteArray("[a]\r\nk = one\r\n\t\r\n\ttwo\r\n\r\n");
    QTest::newRow("section without keys")
        << doc({{"a", nullptr, nullptr}}) << QByteArray("\n") << QByteArray("[a]\n\n");
    QTest::newRow("empty document") << IniDocument() << QByteArray("\n") << QByteArray();
}

void TestIniDocument::writtenForm()
{
    QFETCH(IniDocument, document);
    QFETCH(QByteArray, eol);
    QFETCH(QByteArray, expected);

    QCOMPARE(document.toUtf8(eol), expected);
}

void TestIniDocument::roundTrip_data()
{
    QTest::addColumn<IniDocument>("document");

    QTest::newRow("plain") << doc({{"a", "k", "v"}, {"b", "m", "w"}});
    QTest::newRow("empty values and sections")
        << doc({{"a", "k", ""}, {"b", nullptr, nullptr}, {"c", "m", ""}});
    QTest::newRow("multi-line value with empty lines inside")
        << doc({{"a", "k", "one\n\n\ntwo"}, {"a", "m", "x"}});
    QTest::newRow("value starting with a line break") << doc({{"a", "k", "\none"}});
    // The # in the last line stays text because it is not the first character there; a continued
    // line beginning with # would be read as a comment.
    QTest::newRow("delimiters, comment marks and brackets in values")
        << doc({{"a", "k", "x = y: z # c ; d"}, {"a", "m", "[b]\nx = y\nc # d"}});
    QTest::newRow("blanks inside keys, values and section names") << doc({{"a b", "k m", "v  w"}});
    QTest::newRow("keys differing only between sections")
        << doc({{"a", "k", "1"}, {"A", "K", "2"}});
    QTest::newRow("Chinese") << doc({{"保留", "关键词", "手机,耳机"}, {"排序", "方式", "-3"}});
}

void TestIniDocument::roundTrip()
{
    QFETCH(IniDocument, document);

    // The document read back must be the same for both line ends, since the line end belongs to
    // the written bytes and not to the values.
    for (const QByteArray &eol : {QByteArray("\n"), QByteArray("\r\n")}) {
        const Expected<IniDocument> read = IniDocument::fromUtf8(document.toUtf8(eol));
        // The line end is given in hex, 0a or 0d0a, because it would be invisible in the failure
        // message.
        QVERIFY2(read,
                 qPrintable(QString::fromLatin1(eol.toHex()) + QLatin1Char(' ') + reasonOf(read)));
        QCOMPARE(*read, document);
    }
}

// Creates a QCoreApplication, so no display is needed. The moc output is included after it because
// the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestIniDocument)
#include "tst_inidocument.moc"
