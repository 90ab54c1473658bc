#include "catalogue/categorylist.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

// Cutting the product list out of a category answer and reading its products.
class TestCategoryList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void codesFollowBoxOrder();
    void cutsLikeTheRegex_data();
    void cutsLikeTheRegex();
    void cutAgreesWithRegexOnRandomTexts();
    void readsKeptProducts_data();
    void readsKeptProducts();
    void refusesWhatIsNotAnArrayOfObjects_data();
    void refusesWhatIsNotAnArrayOfObjects();
    void convertsMemberValues_data();
    void convertsMemberValues();
    void nestedObjectEndsTheCut();
};

namespace {

const QString key = QStringLiteral("\"productBriefInfoDTOList\":");

// The rule the hand-written cut must equal: first match, '.' stops at a line feed only.
QStringView cutByRegex(const QString &text)
{
    static const QRegularExpression rule(QStringLiteral("\"productBriefInfoDTOList\":(.*?)}}"));
    const QRegularExpressionMatch match = rule.match(text);
    if (!match.hasMatch())
        return QStringView();
    return QStringView(text).mid(match.capturedStart(1), match.capturedLength(1));
}

// Position of a view inside its text, -1 for a null view.
qsizetype offsetIn(const QString &text, QStringView view)
{
    return view.isNull() ? -1 : view.utf16() - QStringView(text).utf16();
}

// One product object; members given as "name":value texts override the defaults.
QString product(const QString &applyId, const QString &name, const QStringList &extra = {})
{
    QStringList members = {QStringLiteral("\"applyId\":") + applyId,
                           QStringLiteral("\"productName\":\"") + name + QLatin1Char('"'),
                           QStringLiteral("\"refPrice\":\"59.00\""),
                           QStringLiteral("\"totalCopyNumSum\":10"),
                           QStringLiteral("\"sellPoint\":\"好用\""),
                           QStringLiteral("\"productImg400\":\"//img.example/a.jpg\""),
                           QStringLiteral("\"productId\":\"100\"")};
    members += extra;
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

// A product that lacks one of the members that make a row.
QString productWithout(const QString &member, const QString &applyId = QStringLiteral("0"))
{
    QString object = product(applyId, QStringLiteral("缺"));
    const QRegularExpression pattern(QLatin1Char('"') + member +
                                     QStringLiteral("\":(\"[^\"]*\"|[0-9]+),?"));
    object.remove(pattern);
    object.replace(QStringLiteral(",}"), QStringLiteral("}"));
    return object;
}

QStringList names(const ProductRows &rows)
{
    QStringList result;
    for (const ProductRow &row : rows)
        result.append(row.name);
    return result;
}

} // namespace

void TestCategoryList::codesFollowBoxOrder()
{
    const QStringList expected = {QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2"),
                                  QStringLiteral("4")};
    QCOMPARE(CategoryList::codes(), expected);
}

void TestCategoryList::cutsLikeTheRegex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("run");

    QTest::newRow("answer") << "cb({\"data\":{\"productBriefInfoDTOList\":[{\"a\":1}]}})" << true
                            << "[{\"a\":1}]";
    QTest::newRow("no key") << "cb({\"data\":{\"list\":[]}})" << false << "";
    QTest::newRow("no closing braces") << key + QStringLiteral("[1]}") << false << "";
    QTest::newRow("key at the end") << QStringLiteral("x") + key << false << "";
    QTest::newRow("key with braces right after it") << key + QStringLiteral("}}") << true << "";
    QTest::newRow("key on an earlier line without braces")
        << key + QStringLiteral("[1]\n{") + key + QStringLiteral("[2]}}") << true << "[2]";
    QTest::newRow("braces only on the next line") << key + QStringLiteral("[1]\n}}") << false << "";
    QTest::newRow("braces on the next line, key later on it")
        << key + QStringLiteral("[1]\n}} ") + key + QStringLiteral("[3]}}") << true << "[3]";
    QTest::newRow("line feed right after the key") << key + QStringLiteral("\n}}") << false << "";
    QTest::newRow("CR LF ends the line") << key + QStringLiteral("[1]\r\n}}") << false << "";
    QTest::newRow("lone CR is ordinary") << key + QStringLiteral("[1]\r}}") << true << "[1]\r";
    QTest::newRow("CR LF answer") << QStringLiteral("cb(\r\n{") + key + QStringLiteral("[1]}}\r\n)")
                                  << true << "[1]";
    QTest::newRow("two keys on one line")
        << key + key + QStringLiteral("[1]}}") << true << key + QStringLiteral("[1]");
    QTest::newRow("two keys on a later line")
        << key + QStringLiteral("[0]\n") + key + QStringLiteral("[1]") + key +
               QStringLiteral("[2]}}")
        << true << QStringLiteral("[1]") + key + QStringLiteral("[2]");
    QTest::newRow("three braces") << key + QStringLiteral("[{\"a\":{}}}]}}") << true << "[{\"a\":{";
    QTest::newRow("braces split by a line feed") << key + QStringLiteral("[1]}\n}") << false << "";
    QTest::newRow("first of two matches")
        << key + QStringLiteral("[1]}} ") + key + QStringLiteral("[2]}}") << true << "[1]";
    QTest::newRow("key without colon is no key")
        << QStringLiteral("\"productBriefInfoDTOList\" :[0]}} ") + key + QStringLiteral("[1]}}")
        << true << "[1]";
    QTest::newRow("Chinese run") << key + QStringLiteral("[{\"n\":\"电饭煲\"}]}}") << true
                                 << "[{\"n\":\"电饭煲\"}]";
}

void TestCategoryList::cutsLikeTheRegex()
{
    QFETCH(QString, text);
    QFETCH(bool, found);
    QFETCH(QString, run);

    const QStringView cut = CategoryList::cutProductList(text);
    const QStringView expected = cutByRegex(text);
    QCOMPARE(cut.isNull(), !found);
    QCOMPARE(expected.isNull(), !found);
    if (found) {
        QCOMPARE(cut.toString(), run);
        QCOMPARE(offsetIn(text, cut), offsetIn(text, expected));
    }
}

void TestCategoryList::cutAgreesWithRegexOnRandomTexts()
{
    // Texts built from the pieces that matter: keys, braces, line ends and filler.
    const QStringList pieces = {key,
                                QStringLiteral("}"),
                                QStringLiteral("}}"),
                                QStringLiteral("\n"),
                                QStringLiteral("\r"),
                                QStringLiteral("x"),
                                QStringLiteral("\"productBriefInfoDTOList\"")};
    QRandomGenerator random(20240601);
    for (int round = 0; round < 5000; ++round) {
        QString text;
        const int count = random.bounded(1, 12);
        for (int i = 0; i < count; ++i)
            text += pieces.at(random.bounded(pieces.size()));
        const QStringView cut = CategoryList::cutProductList(text);
        const QStringView expected = cutByRegex(text);
        if (offsetIn(text, cut) != offsetIn(text, expected) || cut.size() != expected.size()) {
            QFAIL(qPrintable(QStringLiteral("differs from the regex on: ") +
                             QString(text)
                                 .replace(QLatin1Char('\n'), QLatin1String("\\n"))
                                 .replace(QLatin1Char('\r'), QLatin1String("\\r"))));
        }
    }
}

void TestCategoryList::readsKeptProducts_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<int>("skipped");

    const QString zero = QStringLiteral("0");
    const QString a = QStringLiteral("A");
    const QString b = QStringLiteral("B");

    QTest::newRow("empty array") << "[]" << QStringList() << 0;
    QTest::newRow("blanks around") << " \t\r\n[ ] \r\n\t" << QStringList() << 0;
    QTest::newRow("applied products are dropped")
        << QLatin1Char('[') + product(zero, a) + QLatin1Char(',') +
               product(QStringLiteral("1"), b) + QLatin1Char(',') +
               product(QStringLiteral("123456789012345678901234"), b) + QLatin1Char(',') +
               product(QStringLiteral("-3"), b) + QLatin1Char(',') + product(zero, b) +
               QLatin1Char(']')
        << QStringList{a, b} << 0;
    QTest::newRow("forms of zero")
        << QLatin1Char('[') + product(QStringLiteral("-0"), QStringLiteral("m")) +
               QLatin1Char(',') + product(QStringLiteral("0.0"), QStringLiteral("d")) +
               QLatin1Char(',') + product(QStringLiteral("0e5"), QStringLiteral("e")) +
               QLatin1Char(',') + product(QStringLiteral("-0.000E-3"), QStringLiteral("n")) +
               QLatin1Char(',') + product(QStringLiteral("1e-400"), QStringLiteral("u")) +
               QLatin1Char(',') + product(QStringLiteral("0.5"), QStringLiteral("half")) +
               QLatin1Char(',') + product(QStringLiteral("10"), QStringLiteral("ten")) +
               QLatin1Char(']')
        << QStringList{QStringLiteral("m"), QStringLiteral("d"), QStringLiteral("e"),
                       QStringLiteral("n"), QStringLiteral("u")}
        << 0;
    // Nothing but applyId is looked at in an applied product.
    QTest::newRow("applied product with bad members is not counted")
        << QStringLiteral("[{\"applyId\":7,\"refPrice\":12.5},{\"applyId\":7},") +
               product(QStringLiteral("7"), b, {QStringLiteral("\"refPrice\":\"n/a\"")}) +
               QLatin1Char(',') +
               productWithout(QStringLiteral("productName"), QStringLiteral("1")) + QLatin1Char(']')
        << QStringList() << 0;
    QTest::newRow("applyId missing or not a number")
        << QStringLiteral("[{\"productName\":\"x\"},") + product(QStringLiteral("\"0\""), b) +
               QLatin1Char(',') + product(QStringLiteral("null"), b) + QLatin1Char(',') +
               product(QStringLiteral("false"), b) + QLatin1Char(',') +
               product(QStringLiteral("{}"), b) + QLatin1Char(',') +
               product(QStringLiteral("[0]"), b) + QLatin1Char(',') + product(zero, a) +
               QLatin1Char(']')
        << QStringList{a} << 6;
    QTest::newRow("kept products missing a member")
        << QLatin1Char('[') + productWithout(QStringLiteral("productName")) + QLatin1Char(',') +
               productWithout(QStringLiteral("refPrice")) + QLatin1Char(',') +
               productWithout(QStringLiteral("totalCopyNumSum")) + QLatin1Char(',') +
               productWithout(QStringLiteral("sellPoint")) + QLatin1Char(',') +
               productWithout(QStringLiteral("productImg400")) + QLatin1Char(',') +
               productWithout(QStringLiteral("productId")) + QLatin1Char(',') + product(zero, a) +
               QLatin1Char(']')
        << QStringList{a} << 6;

    const QStringList wrongKinds = {
        QStringLiteral("\"productName\":5"),        QStringLiteral("\"productName\":null"),
        QStringLiteral("\"refPrice\":59"),          QStringLiteral("\"refPrice\":\"59元\""),
        QStringLiteral("\"refPrice\":\" 59\""),     QStringLiteral("\"refPrice\":\"\""),
        QStringLiteral("\"totalCopyNumSum\":true"), QStringLiteral("\"totalCopyNumSum\":[1]"),
        QStringLiteral("\"sellPoint\":{}"),         QStringLiteral("\"productImg400\":null"),
        QStringLiteral("\"productId\":[]"),         QStringLiteral("\"productId\":{\"v\":1}")};
    QString json = QStringLiteral("[");
    for (const QString &member : wrongKinds)
        json += product(zero, QStringLiteral("bad"), {member}) + QLatin1Char(',');
    json += product(zero, a) + QLatin1Char(']');
    QTest::newRow("kept products with a member of another kind")
        << json << QStringList{a} << wrongKinds.size();

    QTest::newRow("the last duplicate wins")
        << QLatin1Char('[') + product(QStringLiteral("1"), a, {QStringLiteral("\"applyId\":0")}) +
               QLatin1Char(',') + product(zero, b, {QStringLiteral("\"applyId\":1")}) +
               QLatin1Char(',') +
               product(zero, QStringLiteral("first"),
                       {QStringLiteral("\"productName\":\"last\"")}) +
               QLatin1Char(',') +
               product(zero, QStringLiteral("fixed"), {QStringLiteral("\"refPrice\":null")}) +
               QLatin1Char(']')
        << QStringList{a, QStringLiteral("last")} << 1;
    QTest::newRow("members in any order, others ignored")
        << "[{\"extra\":{\"applyId\":1,\"productName\":\"inner\"},\"productId\":1,"
           "\"productImg400\":\"//i\",\"list\":[1,{\"a\":null}],\"sellPoint\":\"s\","
           "\"totalCopyNumSum\":\"3\",\"refPrice\":\"1\",\"productName\":\"outer\",\"applyId\":0}]"
        << QStringList{QStringLiteral("outer")} << 0;
    QTest::newRow("deep nesting below the cap")
        << QStringLiteral("[{\"x\":") + QString(900, QLatin1Char('[')) +
               QString(900, QLatin1Char(']')) + QStringLiteral("}]")
        << QStringList() << 1;
    QTest::newRow("names only count at the product's own level")
        << "[{\"applyId\":0,\"x\":{\"productName\":\"n\",\"refPrice\":\"1\",\"totalCopyNumSum\":1,"
           "\"sellPoint\":\"s\",\"productImg400\":\"i\",\"productId\":1}}]"
        << QStringList() << 1;
}

void TestCategoryList::readsKeptProducts()
{
    QFETCH(QString, json);
    QFETCH(QStringList, kept);
    QFETCH(int, skipped);

    const CategoryList::Products products = CategoryList::readProducts(json);
    QVERIFY2(products.ok, qPrintable(products.error));
    QVERIFY(products.error.isEmpty());
    QCOMPARE(names(products.rows), kept);
    QCOMPARE(products.skipped, skipped);
}

void TestCategoryList::refusesWhatIsNotAnArrayOfObjects_data()
{
    QTest::addColumn<QString>("json");

    const QString good = product(QStringLiteral("0"), QStringLiteral("A"));
    QTest::newRow("empty") << "";
    QTest::newRow("only blanks") << "  ";
    QTest::newRow("top-level object") << good;
    QTest::newRow("top-level string") << "\"[]\"";
    QTest::newRow("top-level number") << "0";
    QTest::newRow("number element") << QLatin1Char('[') + good + QStringLiteral(",2]");
    QTest::newRow("array element") << "[[]]";
    QTest::newRow("null element") << "[null]";
    QTest::newRow("trailing garbage") << QLatin1Char('[') + good + QStringLiteral("] x");
    QTest::newRow("second array") << "[][]";
    QTest::newRow("extra bracket") << "[]]";
    QTest::newRow("trailing comma") << QLatin1Char('[') + good + QStringLiteral(",]");
    QTest::newRow("unclosed") << QLatin1Char('[') + good;
    QTest::newRow("bad literal inside an applied product")
        << QLatin1Char('[') + good + QStringLiteral(",{\"applyId\":1,\"x\":tru}]");
    QTest::newRow("single quotes") << "[{'applyId':0}]";
    QTest::newRow("NaN") << "[{\"applyId\":NaN}]";
    QTest::newRow("leading zero") << "[{\"applyId\":00}]";
    QTest::newRow("raw control character") << "[{\"productName\":\"a\tb\"}]";
    QTest::newRow("NUL after the array") << QStringLiteral("[]") + QChar(0) + QStringLiteral("x");
    QTest::newRow("nesting deep enough to exhaust the stack")
        << QStringLiteral("[{\"applyId\":1,\"x\":") + QString(1000000, QLatin1Char('[')) +
               QString(1000000, QLatin1Char(']')) + QStringLiteral("}]");
}

void TestCategoryList::refusesWhatIsNotAnArrayOfObjects()
{
    QFETCH(QString, json);

    const CategoryList::Products products = CategoryList::readProducts(json);
    QVERIFY(!products.ok);
    QVERIFY(!products.error.isEmpty());
    QVERIFY(products.rows.isEmpty());
    QCOMPARE(products.skipped, 0);
}

void TestCategoryList::convertsMemberValues_data()
{
    QTest::addColumn<QString>("members");
    QTest::addColumn<QStringList>("row");

    const auto row = [](const char *name, const char *price, const char *copies, const char *id) {
        return QStringList{QString::fromUtf8(name),
                           QString::fromUtf8(price),
                           QString::fromUtf8(copies),
                           QStringLiteral("卖点"),
                           QStringLiteral("https://img.example/p.jpg"),
                           QString::fromUtf8(id)};
    };
    const auto members = [](const char *name, const char *price, const char *copies,
                            const char *id) {
        return QStringLiteral("\"productName\":%1,\"refPrice\":\"%2\",\"totalCopyNumSum\":%3,"
                              "\"sellPoint\":\"卖点\",\"productImg400\":\"//img.example/p.jpg\","
                              "\"productId\":%4,\"applyId\":0")
            .arg(QString::fromUtf8(name), QString::fromUtf8(price), QString::fromUtf8(copies),
                 QString::fromUtf8(id));
    };

    QTest::newRow("numbers") << members("\"电饭煲\"", "299.00", "20", "12345678901234567890")
                             << row("电饭煲", "299.0", "20", "12345678901234567890");
    QTest::newRow("texts kept as they are")
        << members("\"面霜\"", "59", "\"5份\"", "\"000000010612345678\"")
        << row("面霜", "59", "5份", "000000010612345678");
    QTest::newRow("double copies and id")
        << members("\"x\"", "12.50", "2.50", "1e16") << row("x", "12.5", "2.5", "1e+16");
    QTest::newRow("minus zero") << members("\"x\"", "-0", "-0", "-0.0")
                                << row("x", "0", "0", "-0.0");
    QTest::newRow("price with leading zeros and tiny double")
        << members("\"x\"", "0059", "1E-5", "-7") << row("x", "59", "1e-05", "-7");
    QTest::newRow("escapes") << members("\"\\u7f8e\\u7684 \\\"A\\\"\\n\\\\\\ud83d\\ude00\"", "1",
                                        "1", "1")
                             << row("美的 \"A\"\n\\😀", "1", "1", "1");
}

void TestCategoryList::convertsMemberValues()
{
    QFETCH(QString, members);
    QFETCH(QStringList, row);

    const CategoryList::Products products =
        CategoryList::readProducts(QStringLiteral("[{") + members + QStringLiteral("}]"));
    QVERIFY2(products.ok, qPrintable(products.error));
    QCOMPARE(products.rows.size(), 1);
    QStringList shown;
    for (int m = 0; m < ProductRow::columnCount; ++m)
        shown.append(products.rows.at(0).display(m));
    QCOMPARE(shown, row);
}

void TestCategoryList::nestedObjectEndsTheCut()
{
    // The first "}}" closes the nested object, so the cut is no JSON array.
    const QString answer = QStringLiteral("cb({\"productBriefInfoDTOList\":[{\"applyId\":0,"
                                          "\"shop\":{\"id\":1}},{\"applyId\":0}]}})");
    const QStringView cut = CategoryList::cutProductList(answer);
    QCOMPARE(cut.toString(), QStringLiteral("[{\"applyId\":0,\"shop\":{\"id\":1"));
    const CategoryList::Products products = CategoryList::readProducts(cut);
    QVERIFY(!products.ok);
    QVERIFY(!products.error.isEmpty());
}

QTEST_GUILESS_MAIN(TestCategoryList)
#include "tst_categorylist.moc"
