/*
 * Checks the way from a category answer to product rows: cutting the product list out, reading its
 * JSON, choosing the decoding by the declared charset, and collecting the rows of several answers.
 * Tables first pin what the text form gives. The byte form is then held to the text form, through
 * differences, which returns an empty text when the two agree, and the cut is held to a regular
 * expression. Random and generated answers widen this, with ProductOracle as a further,
 * independent reading.
 */
#include "catalogue/categorylistdetail.h"

#include "app/categories.h"
#include "base/utf8.h"
#include "bench/bench_workload.h"
#include "tests/support/catalogue.h"
#include "tests/support/decoding.h"
#include "tests/support/expected.h"
#include "tests/support/productoracle.h"
#include "tests/support/productsdiff.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextCodec>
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
    void byteCutAgreesWithRegexOnRandomBodies();
    void readsKeptProducts_data();
    void readsKeptProducts();
    void refusesWhatIsNotAnArrayOfObjects_data();
    void refusesWhatIsNotAnArrayOfObjects();
    void errorAfterLoneSurrogateIsPlacedInTheText();
    void convertsMemberValues_data();
    void convertsMemberValues();
    void nestedObjectEndsTheCut();
    void repeatedSellPointsStayApart();
    void readsUtf8AnswersAsTheirText_data();
    void readsUtf8AnswersAsTheirText();
    void byteReaderTakesWhatItReadsExactly_data();
    void byteReaderTakesWhatItReadsExactly();
    void bytesAndTextAgreeOnRandomArrays();
    void agreesWithAPlainReadingOnGeneratedAnswers();
    void readsDeclaredCharsets_data();
    void readsDeclaredCharsets();
    void gbkTrailByteIsNoBrace();
    void picturesTakeTheCallersPrefix_data();
    void picturesTakeTheCallersPrefix();
    void fetchedRowsKeepWhatEachAnswerGave();
};

namespace {

// The quotes and the colon belong to the key, so the name followed by a blank and a colon does not
// count as one.
const QString key = QStringLiteral("\"productBriefInfoDTOList\":");

// The picture prefix the store's answers are read with.
const QLatin1String https("https:");

// The rule the hand-written cut must equal: first match, '.' stops at a line feed only.
QStringView cutByRegex(const QString &text)
{
    // The group is lazy and ends at the first "}}". When a key has none on its own line the match
    // fails there and the search moves on: key, "[1]", line feed, "{", key, "[2]}}" gives "[2]".
    // The object is static so that the pattern is set up once for the thousands of random texts.
    static const QRegularExpression rule(QStringLiteral("\"productBriefInfoDTOList\":(.*?)}}"));
    const QRegularExpressionMatch match = rule.match(text);
    // A null view means no match, while a key with "}}" right behind it gives an empty view that
    // is not null; the tests tell the two apart.
    if (!match.hasMatch())
        return QStringView();
    // The view points into the caller's text, which has to outlive it; this is also what lets the
    // tests compare positions.
    return QStringView(text).mid(match.capturedStart(1), match.capturedLength(1));
}

// Position of a view inside its text, -1 for a null view.
qsizetype offsetIn(const QString &text, QStringView view)
{
    // The distance between the two pointers counts UTF-16 units and means something only for a
    // view cut out of this same text.
    return view.isNull() ? -1 : view.utf16() - QStringView(text).utf16();
}

using TestCatalogue::answerWith;
using TestCatalogue::names;
using TestCatalogue::product;

// A product that lacks one of the members that make a row.
QString productWithout(const QString &member, const QString &applyId = QStringLiteral("0"))
{
    QString object = product(applyId, QStringLiteral("缺"));
    // The pattern takes a member whose value is a plain string or an integer, together with the
    // comma behind it.
    const QRegularExpression pattern(QLatin1Char('"') + member +
                                     QStringLiteral("\":(\"[^\"]*\"|[0-9]+),?"));
    object.remove(pattern);
    // Removing the last member leaves the comma of the one before it, and ",}" would make the
    // whole list a syntax error instead of a product lacking a member.
    object.replace(QStringLiteral(",}"), QStringLiteral("}"));
    return object;
}

// The byte cut of a UTF-8 body in terms of the decoded body, to set beside the regex.
struct DecodedCut
{
    // The offset counts UTF-16 units of the decoded body, not bytes, and stays -1 when there is no
    // cut.
    bool found = false;
    qsizetype offset = -1;
    QString run;
};

// Runs the cut on the bytes and restates its place in characters by decoding all that lies before
// the run. A three-byte character ahead of the key thus counts as one unit. The run starts behind
// the key's ASCII colon, so decoding the two parts separately splits no sequence.
DecodedCut byteCut(const QByteArray &body)
{
    const CategoryList::ByteRun run = CategoryList::cutProductList(body);
    if (run.isNull())
        return {};
    const qsizetype at = run.data - body.constData();
    return {true, Utf8::decodeLenient(body.constData(), at).size(),
            Utf8::decodeLenient(run.data, run.size)};
}

using CategoryList::AnswerRead;
using CategoryList::ListRead;
using ProductsDiff::differences;
using ProductsDiff::failureOf;
using ProductsDiff::rowText;

// What the text form reads of a UTF-8 answer: the whole body decoded, cut, read.
AnswerRead readAsText(const QByteArray &body)
{
    const QString text = Decoding::whole(body);
    const QStringView list = CategoryList::cutProductList(text);
    // An answer without a list is reported as such and not handed on: the reader would refuse the
    // empty text as bad JSON, which is another failure.
    if (list.isNull())
        return ProductsDiff::asAnswerRead(std::nullopt);
    return ProductsDiff::asAnswerRead(CategoryList::readProducts(list, https));
}

ListRead readText(const QString &json)
{
    return CategoryList::readProducts(json, https);
}

// The byte array is gone when this returns, so the rows handed back must not point into the bytes
// they were read from.
ListRead readUtf8(const QString &json)
{
    const QByteArray bytes = json.toUtf8();
    return CategoryList::readUtf8Products(bytes.constData(), bytes.size(), https);
}

// A kept product with the given name as it is written in the JSON text.
QByteArray productNamed(const QByteArray &name)
{
    // The name goes unchanged into four members (name, sell point, picture and id), so one hard
    // byte sequence goes through the conversion of each. The caller does any JSON escaping. With
    // applyId 0 the product is kept.
    return QByteArray("{\"applyId\":0,\"productName\":\"") + name +
           QByteArray("\",\"refPrice\":\"59.00\",\"totalCopyNumSum\":3,\"sellPoint\":\"") + name +
           QByteArray("\",\"productImg400\":\"//img/") + name +
           QByteArray(".jpg\",\"productId\":\"") + name + QByteArray("\"}");
}

} // namespace

// Pins the code of each place in the box. Place 0 has code "3", so the order is not numerical, and
// since the loop runs to Categories::count, an added or removed category fails as well.
void TestCategoryList::codesFollowBoxOrder()
{
    const QStringList expected = {QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2"),
                                  QStringLiteral("4")};
    QStringList codes;
    for (int i = 0; i < Categories::count; ++i)
        codes.append(Categories::code(i));
    QCOMPARE(codes, expected);
}

// The run column matters only where found is true; the other rows leave it empty.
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
    // Found but empty: the run has no characters and still must not be null.
    QTest::newRow("key with braces right after it") << key + QStringLiteral("}}") << true << "";
    QTest::newRow("key on an earlier line without braces")
        << key + QStringLiteral("[1]\n{") + key + QStringLiteral("[2]}}") << true << "[2]";
    // The line feed ends the first key's line before any braces, and there is no later key to try.
    QTest::newRow("braces only on the next line") << key + QStringLiteral("[1]\n}}") << false << "";
    // The braces at the start of the second line belong to no key, because the first key's line is
    // over and the second key comes after them. Only "[3]" is left.
    QTest::newRow("braces on the next line, key later on it")
        << key + QStringLiteral("[1]\n}} ") + key + QStringLiteral("[3]}}") << true << "[3]";
    QTest::newRow("line feed right after the key") << key + QStringLiteral("\n}}") << false << "";
    QTest::newRow("CR LF ends the line") << key + QStringLiteral("[1]\r\n}}") << false << "";
    // A carriage return alone does not end the line, so it stays in the run.
    QTest::newRow("lone CR is ordinary") << key + QStringLiteral("[1]\r}}") << true << "[1]\r";
    QTest::newRow("CR LF answer") << QStringLiteral("cb(\r\n{") + key + QStringLiteral("[1]}}\r\n)")
                                  << true << "[1]";
    // The match starts at the first key, which makes the second one part of the run.
    QTest::newRow("two keys on one line")
        << key + key + QStringLiteral("[1]}}") << true << key + QStringLiteral("[1]");
    // The first key fails at the line feed. On the next line the earlier of the two keys wins, and
    // its run goes on through the later key up to the braces.
    QTest::newRow("two keys on a later line")
        << key + QStringLiteral("[0]\n") + key + QStringLiteral("[1]") + key +
               QStringLiteral("[2]}}")
        << true << QStringLiteral("[1]") + key + QStringLiteral("[2]");
    // Three braces follow the inner "{". The first two of them already make a "}}", so the run
    // ends right after that "{" and is no complete JSON.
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
        // Equal text is not enough, since the same run can stand in the text twice; the place has
        // to match too.
        QCOMPARE(offsetIn(text, cut), offsetIn(text, expected));
    }

    // The cut on the UTF-8 bytes finds the same run.
    const DecodedCut bytes = byteCut(text.toUtf8());
    // Everything is checked again on bytes, with the place in characters, so the regex stays the
    // reference for both forms.
    QCOMPARE(bytes.found, found);
    if (found) {
        QCOMPARE(bytes.run, run);
        QCOMPARE(bytes.offset, offsetIn(text, expected));
    }
}

// Compares the hand-written cut with the regex on random mixes. The key without its colon is among
// the pieces as a near miss that must not be taken for a key.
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
        // Both views lie in the same text, so equal place and equal length mean the same run. A
        // null view counts as -1, which no found run can have.
        if (offsetIn(text, cut) != offsetIn(text, expected) || cut.size() != expected.size()) {
            // Line ends are written out as \n and \r, because they decide the result and would be
            // invisible in the message.
            QFAIL(qPrintable(QStringLiteral("differs from the regex on: ") +
                             QString(text)
                                 .replace(QLatin1Char('\n'), QLatin1String("\\n"))
                                 .replace(QLatin1Char('\r'), QLatin1String("\\r"))));
        }
    }
}

void TestCategoryList::byteCutAgreesWithRegexOnRandomBodies()
{
    // Bytes that are no valid UTF-8 become replacement characters in the decoded
    // body, and none of them may hide or make a key, a brace or a line feed.
    const QList<QByteArray> pieces = {key.toUtf8(),
                                      QByteArray("}"),
                                      QByteArray("}}"),
                                      QByteArray("\n"),
                                      QByteArray("\r"),
                                      QByteArray("\xE7\x94\xB5"),
                                      QByteArray("\xE7\x94"),
                                      QByteArray("\x80"),
                                      QByteArray("\xFF"),
                                      QByteArray("\xF0\x9F\x98"),
                                      QByteArray("\xEF\xBB\xBF"),
                                      QByteArray("\"productBriefInfoDTOList\"")};
    QRandomGenerator random(20240602);
    for (int round = 0; round < 5000; ++round) {
        // The body starts with a letter so that a byte order mark is never first:
        // QString::fromUtf8 drops a leading one, and the places in the text would then be off by
        // one.
        QByteArray body("x");
        const int count = random.bounded(1, 12);
        for (int i = 0; i < count; ++i)
            body += pieces.at(random.bounded(pieces.size()));
        const QString text = QString::fromUtf8(body);
        const QStringView expected = cutByRegex(text);
        const DecodedCut cut = byteCut(body);
        // When neither side finds a list there is nothing more to compare; the place and the run
        // count only for a found one.
        const bool same = cut.found == !expected.isNull() &&
                          (!cut.found || (cut.offset == offsetIn(text, expected) &&
                                          cut.run == expected.toString()));
        if (!same)
            QFAIL(qPrintable(QStringLiteral("differs from the regex on: ") +
                             QString::fromLatin1(body.toPercentEncoding())));
    }
}

// The kept column lists the names of the rows in order. Skipped counts products with a zero
// applyId that lack a usable member; products with another applyId are left out without being
// counted.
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
    // Besides 1, an integer far too long for 64 bits and a negative one also count as applied.
    // Only the two products with 0 stay, in their order.
    QTest::newRow("applied products are dropped")
        << QLatin1Char('[') + product(zero, a) + QLatin1Char(',') +
               product(QStringLiteral("1"), b) + QLatin1Char(',') +
               product(QStringLiteral("123456789012345678901234"), b) + QLatin1Char(',') +
               product(QStringLiteral("-3"), b) + QLatin1Char(',') + product(zero, b) +
               QLatin1Char(']')
        << QStringList{a, b} << 0;
    // What counts is the value, not the spelling. 1e-400 is too small for a double and becomes
    // zero, so it is kept, while 0.5 and 10 are dropped.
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
    // Dropped like any applied product: not counted as incomplete.
    QTest::newRow("applyId missing or not a number")
        << QStringLiteral("[{\"productName\":\"x\"},") + product(QStringLiteral("\"0\""), b) +
               QLatin1Char(',') + product(QStringLiteral("null"), b) + QLatin1Char(',') +
               product(QStringLiteral("false"), b) + QLatin1Char(',') +
               product(QStringLiteral("{}"), b) + QLatin1Char(',') +
               product(QStringLiteral("[0]"), b) + QLatin1Char(',') + product(zero, a) +
               QLatin1Char(']')
        << QStringList{a} << 0;
    // Beyond a double's range: read as Python's json reads them, never refused.
    QTest::newRow("numbers too big for a double")
        << QLatin1Char('[') + product(QStringLiteral("1e400"), b) + QLatin1Char(',') +
               product(QStringLiteral("1") + QString(400, QLatin1Char('0')), b) + QLatin1Char(',') +
               product(zero, a,
                       {QStringLiteral("\"extra\":[-1e999,") + QString(320, QLatin1Char('9')) +
                        QStringLiteral(",1.5E+309]")}) +
               QLatin1Char(',') + product(QStringLiteral("-0e999"), QStringLiteral("z")) +
               QLatin1Char(']')
        << QStringList{a, QStringLiteral("z")} << 0;
    // Six products lack one member each and are skipped; the complete seventh shows that they do
    // not stop the reading.
    QTest::newRow("kept products missing a member")
        << QLatin1Char('[') + productWithout(QStringLiteral("productName")) + QLatin1Char(',') +
               productWithout(QStringLiteral("refPrice")) + QLatin1Char(',') +
               productWithout(QStringLiteral("totalCopyNumSum")) + QLatin1Char(',') +
               productWithout(QStringLiteral("sellPoint")) + QLatin1Char(',') +
               productWithout(QStringLiteral("productImg400")) + QLatin1Char(',') +
               productWithout(QStringLiteral("productId")) + QLatin1Char(',') + product(zero, a) +
               QLatin1Char(']')
        << QStringList{a} << 6;

    // Each text repeats a member the product already has, and as the last duplicate wins, it
    // replaces the good value. A price must be a string that is wholly a number: the bare number
    // 59, a unit behind it, a blank before it and an empty string all fail.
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

    // Member by member the later value holds: applyId 1 then 0 keeps A, 0 then 1 drops B, the name
    // "first" becomes "last", and a price that ends as null makes the product count as skipped.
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
    // The nested object has an applyId and a productName of its own, which must not overwrite
    // those of the product around it.
    QTest::newRow("members in any order, others ignored")
        << "[{\"extra\":{\"applyId\":1,\"productName\":\"inner\"},\"productId\":1,"
           "\"productImg400\":\"//i\",\"list\":[1,{\"a\":null}],\"sellPoint\":\"s\","
           "\"totalCopyNumSum\":\"3\",\"refPrice\":\"1\",\"productName\":\"outer\",\"applyId\":0}]"
        << QStringList{QStringLiteral("outer")} << 0;
    // The nesting must be read without an error. The product is then skipped only because it has
    // no members besides applyId and x.
    QTest::newRow("deep nesting below the cap")
        << QStringLiteral("[{\"applyId\":0,\"x\":") + QString(900, QLatin1Char('[')) +
               QString(900, QLatin1Char(']')) + QStringLiteral("}]")
        << QStringList() << 1;
    // Lone surrogate escapes read as Python's json reads them: the unit stays,
    // and the category keeps its other products.
    const auto units = [](std::initializer_list<ushort> codes) {
        QString text;
        for (ushort code : codes)
            text += QChar(code);
        return text;
    };
    const struct
    {
        const char *row;
        QString escaped;
        QString read;
    } lone[] = {
        {"lone high surrogate", QStringLiteral("a\\ud800b"),
         QStringLiteral("a") + units({0xd800}) + QStringLiteral("b")},
        {"emoji cut in half", QStringLiteral("手机\\ud83d"),
         QStringLiteral("手机") + units({0xd83d})},
        {"reversed pair", QStringLiteral("\\ude00\\ud83d"), units({0xde00, 0xd83d})},
        {"high before a pair", QStringLiteral("\\ud83d\\ud83d\\ude00"),
         units({0xd83d, 0xd83d, 0xde00})},
        {"high before other escapes", QStringLiteral("\\udbff\\n\\\\ud800"),
         units({0xdbff}) + QStringLiteral("\n\\ud800")},
        {"lone low surrogate", QStringLiteral("\\udc00"), units({0xdc00})},
    };
    // The product under test stands between two ordinary ones, so the row also shows that reading
    // goes on behind it.
    for (const auto &l : lone) {
        QTest::newRow(l.row) << QLatin1Char('[') + product(zero, a) + QLatin1Char(',') +
                                    product(zero, l.escaped) + QLatin1Char(',') + product(zero, b) +
                                    QLatin1Char(']')
                             << QStringList{a, l.read, b} << 0;
    }
    // Both oddities in one list. The first product keeps its lone unit in spite of the big number
    // beside it; the second has an applyId beyond a double, which is not zero, and is dropped
    // uncounted.
    QTest::newRow("lone surrogate and a number too big")
        << QLatin1Char('[') +
               product(zero, QStringLiteral("\\ud800"), {QStringLiteral("\"extra\":1e400")}) +
               QLatin1Char(',') + product(QStringLiteral("1e400"), a) + QLatin1Char(']')
        << QStringList{units({0xd800})} << 0;
    // The inner object has all the members a row needs, but at the wrong level, so the product
    // itself lacks them and is skipped.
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

    const ListRead products = readText(json);
    QVERIFY2(products.ok(), qPrintable(failureOf(products)));
    QCOMPARE(names(products->rows), kept);
    QCOMPARE(products->skipped, skipped);

    // The same JSON goes through the byte form, which has to agree with the text form just
    // checked.
    const QString byBytes = differences(readUtf8(json), products);
    QVERIFY2(byBytes.isEmpty(), qPrintable(byBytes));
}

// One fault anywhere refuses the whole list, even when good products come before it.
void TestCategoryList::refusesWhatIsNotAnArrayOfObjects_data()
{
    QTest::addColumn<QString>("json");

    const QString good = product(QStringLiteral("0"), QStringLiteral("A"));
    QTest::newRow("empty") << "";
    QTest::newRow("only blanks") << "  ";
    QTest::newRow("top-level object") << good;
    QTest::newRow("top-level string") << "\"[]\"";
    QTest::newRow("top-level number") << "0";
    // An element that is no object is an error, unlike an object with missing members, which is
    // only skipped.
    QTest::newRow("number element") << QLatin1Char('[') + good + QStringLiteral(",2]");
    QTest::newRow("array element") << "[[]]";
    QTest::newRow("null element") << "[null]";
    QTest::newRow("trailing garbage") << QLatin1Char('[') + good + QStringLiteral("] x");
    QTest::newRow("second array") << "[][]";
    QTest::newRow("extra bracket") << "[]]";
    QTest::newRow("trailing comma") << QLatin1Char('[') + good + QStringLiteral(",]");
    QTest::newRow("unclosed") << QLatin1Char('[') + good;
    // Products that will be dropped are still parsed in full, so a bad literal in one is not
    // passed over.
    QTest::newRow("bad literal inside an applied product")
        << QLatin1Char('[') + good + QStringLiteral(",{\"applyId\":1,\"x\":tru}]");
    QTest::newRow("single quotes") << "[{'applyId':0}]";
    QTest::newRow("NaN") << "[{\"applyId\":NaN}]";
    QTest::newRow("leading zero") << "[{\"applyId\":00}]";
    // A number too big for a double is accepted, but accepting it must not hide the syntax error
    // behind it.
    QTest::newRow("big number before a syntax error") << "[{\"applyId\":1e400,\"x\":tru}]";
    QTest::newRow("raw control character") << "[{\"productName\":\"a\tb\"}]";
    // The NUL is a character of the text and not its end, so what follows the array is still seen.
    QTest::newRow("NUL after the array") << QStringLiteral("[]") + QChar(0) + QStringLiteral("x");
    // A million levels must come back as an ordinary refusal; a reader that calls itself for each
    // bracket without a cap would run out of stack.
    QTest::newRow("nesting deep enough to exhaust the stack")
        << QStringLiteral("[{\"applyId\":1,\"x\":") + QString(1000000, QLatin1Char('[')) +
               QString(1000000, QLatin1Char(']')) + QStringLiteral("}]");
}

void TestCategoryList::refusesWhatIsNotAnArrayOfObjects()
{
    QFETCH(QString, json);

    const ListRead products = readText(json);
    QVERIFY(!products.ok());
    // The reason must say something, as it is the only account of the failure that the caller
    // gets.
    QVERIFY(!products.reason().isEmpty());

    // The bytes are refused with the same words, counting characters.
    const QString byBytes = differences(readUtf8(json), products);
    QVERIFY2(byBytes.isEmpty(), qPrintable(byBytes));
}

void TestCategoryList::errorAfterLoneSurrogateIsPlacedInTheText()
{
    // The same length with an ordinary escape: the same place.
    const auto errorOf = [](const char *escape) {
        // The broken literal "tru" stands behind the escape, so the reported place shows whether
        // the characters of the escape were counted as written. Both escapes tried below are
        // twelve characters long.
        return failureOf(readText(
            QStringLiteral("[{\"productName\":\"%1\",\"x\":tru}]").arg(QLatin1String(escape))));
    };
    QCOMPARE(errorOf("\\ud800\\ud800"), errorOf("\\u0041\\u0041"));
    // Two empty texts would also be equal, so the comparison proves something only if there is an
    // error at all.
    QVERIFY(!errorOf("\\ud800\\ud800").isEmpty());
}

// Pins how each value is shown. Copies and id may be written as numbers or as strings: a string is
// shown as it stands, a number in the form Python prints it.
void TestCategoryList::convertsMemberValues_data()
{
    QTest::addColumn<QString>("members");
    QTest::addColumn<QStringList>("row");

    // The texts come in column order: name, price, copies, sell point, picture, id. Sell point and
    // picture are the same in all rows.
    const auto row = [](const char *name, const char *price, const char *copies, const char *id) {
        return QStringList{QString::fromUtf8(name),
                           QString::fromUtf8(price),
                           QString::fromUtf8(copies),
                           QStringLiteral("卖点"),
                           QStringLiteral("https://img.example/p.jpg"),
                           QString::fromUtf8(id)};
    };
    // The price is always put in quotes, while name, copies and id go in as written, so the row
    // decides whether they are strings or numbers.
    const auto members = [](const char *name, const char *price, const char *copies,
                            const char *id) {
        // The arguments are filled in together, so a percent sign and digit inside one value would
        // not be taken for another placeholder.
        return QStringLiteral("\"productName\":%1,\"refPrice\":\"%2\",\"totalCopyNumSum\":%3,"
                              "\"sellPoint\":\"卖点\",\"productImg400\":\"//img.example/p.jpg\","
                              "\"productId\":%4,\"applyId\":0")
            .arg(QString::fromUtf8(name), QString::fromUtf8(price), QString::fromUtf8(copies),
                 QString::fromUtf8(id));
    };

    // The price has a decimal point and is shown as a double, 299.0. The id has twenty digits,
    // more than a double can hold exactly, and must keep them all.
    QTest::newRow("numbers") << members("\"电饭煲\"", "299.00", "20", "12345678901234567890")
                             << row("电饭煲", "299.0", "20", "12345678901234567890");
    // A price without a point stays an integer. The id is a string, so its leading zeros survive.
    QTest::newRow("texts kept as they are")
        << members("\"面霜\"", "59", "\"5份\"", "\"000000010612345678\"")
        << row("面霜", "59", "5份", "000000010612345678");
    QTest::newRow("double copies and id")
        << members("\"x\"", "12.50", "2.50", "1e16") << row("x", "12.5", "2.5", "1e+16");
    QTest::newRow("around the shared number texts")
        << members("\"x\"", "9999", "10000", "9999") << row("x", "9999", "10000", "9999");
    // As an integer, minus zero loses its sign; as a double it keeps it.
    QTest::newRow("minus zero") << members("\"x\"", "-0", "-0", "-0.0")
                                << row("x", "0", "0", "-0.0");
    // The price is read from a string, so it may have leading zeros that JSON allows in no number.
    // The tiny double gets an exponent of two digits.
    QTest::newRow("price with leading zeros and tiny double")
        << members("\"x\"", "0059", "1E-5", "-7") << row("x", "59", "1e-05", "-7");
    // An integer keeps its digits whatever its length, while a number with an exponent that is too
    // big for a double becomes inf or -inf.
    const QByteArray digits320 = "-" + QByteArray(320, '8');
    QTest::newRow("numbers too big for a double")
        << members("\"x\"", "1e400", "-1.5e309", digits320.constData())
        << row("x", "inf", "-inf", digits320.constData());
    // Only numbers are read so: the same texts inside strings stay as they are.
    QTest::newRow("number texts in strings beside a big number")
        << members("\"1e999 \\\"-2E999\\\\\"", "1", "1e400", "\"9e999\"")
        << row("1e999 \"-2E999\\", "1", "inf", "9e999");
    // C++ takes one level of backslashes away first. The reader then sees two escaped letters, a
    // blank, A in escaped quotes, an escaped line feed, an escaped backslash and a surrogate pair,
    // which becomes one emoji.
    QTest::newRow("escapes") << members("\"\\u7f8e\\u7684 \\\"A\\\"\\n\\\\\\ud83d\\ude00\"", "1",
                                        "1", "1")
                             << row("美的 \"A\"\n\\😀", "1", "1", "1");
}

// Reads a single product both ways and compares what each of its columns displays.
void TestCategoryList::convertsMemberValues()
{
    QFETCH(QString, members);
    QFETCH(QStringList, row);

    const ListRead products = readText(QStringLiteral("[{") + members + QStringLiteral("}]"));
    QVERIFY2(products.ok(), qPrintable(failureOf(products)));
    // Makes sure there is a row before at(0) is used below.
    QCOMPARE(products->rows.size(), 1);
    QStringList shown;
    for (int m = 0; m < ProductRow::columnCount; ++m)
        shown.append(products->rows.at(0).display(m));
    QCOMPARE(shown, row);

    const QString byBytes =
        differences(readUtf8(QStringLiteral("[{") + members + QStringLiteral("}]")), products);
    QVERIFY2(byBytes.isEmpty(), qPrintable(byBytes));
}

void TestCategoryList::repeatedSellPointsStayApart()
{
    // Repeated texts are shared within a read: equal ones (written raw or
    // escaped) must give the same text, and texts that only look alike (one
    // character apart, same length, far more of them than a cache holds) their own.
    QStringList written;
    QStringList expected;
    // The remainder of i by 5 picks the kind of text, so different kinds follow each other and
    // equal ones come back five products later.
    for (int i = 0; i < 300; ++i) {
        switch (i % 5) {
        case 0:
            written << QStringLiteral("好用");
            expected << QStringLiteral("好用");
            break;
        // Written differently from the case before but the same once read, so the result must not
        // depend on how the text was spelled.
        case 1:
            written << QStringLiteral("\\u597d用");
            expected << QStringLiteral("好用");
            break;
        case 2:
            written << QStringLiteral("好的");
            expected << QStringLiteral("好的");
            break;
        // An empty sell point is a value and not a missing member, so the product still makes a
        // row.
        case 3:
            written << QString();
            expected << QString();
            break;
        default:
            // Gives sixty different texts of three characters, such as p04 for i = 4 and p02 for i
            // = 99, because 99 % 97 is 2.
            written << QStringLiteral("p%1").arg(i % 97, 2, 10, QLatin1Char('0'));
            expected << written.last();
        }
    }
    QStringList objects;
    // The sell point is added as a repeated member and replaces the one product() writes, since
    // the last one wins.
    for (const QString &sellPoint : written)
        objects << product(QStringLiteral("0"), QStringLiteral("n"),
                           {QStringLiteral("\"sellPoint\":\"") + sellPoint + QLatin1Char('"')});
    const QString json = QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']');

    // Both forms are held to the same expected list, not only to each other, so a mistake they
    // share would show as well.
    for (const ListRead &products : {readText(json), readUtf8(json)}) {
        QVERIFY2(products.ok(), qPrintable(failureOf(products)));
        QStringList sellPoints;
        for (const ProductRow &row : products->rows)
            sellPoints << row.display(ProductRow::SellPoint);
        QCOMPARE(sellPoints, expected);
    }
}

// Pins what happens when a product has an object as its last member: the list is refused as a
// whole, and no rows are made from the part before the cut.
void TestCategoryList::nestedObjectEndsTheCut()
{
    // The first "}}" closes the nested object, so the cut is no JSON array.
    const QString answer = QStringLiteral("cb({\"productBriefInfoDTOList\":[{\"applyId\":0,"
                                          "\"shop\":{\"id\":1}},{\"applyId\":0}]}})");
    const QStringView cut = CategoryList::cutProductList(answer);
    QCOMPARE(cut.toString(), QStringLiteral("[{\"applyId\":0,\"shop\":{\"id\":1"));
    const ListRead products = CategoryList::readProducts(cut, https);
    QVERIFY(!products.ok());
    // The cut text has 28 characters and ends behind the 1, where a comma or a closing brace is
    // due; the error is therefore placed at character 29, just past the end.
    QCOMPARE(products.reason(),
             QStringLiteral("JSON 格式错误（第 29 个字符）：成员后缺少逗号或 }"));
}

// There is no column for the outcome: the text form reads each body first, and its result, rows or
// failure, is what the byte form must give.
void TestCategoryList::readsUtf8AnswersAsTheirText_data()
{
    QTest::addColumn<QByteArray>("body");

    const QByteArray plain = productNamed("电饭煲");
    QTest::newRow("store answer") << answerWith("[" + plain + "," + productNamed("面霜") + "]");
    QTest::newRow("no product list") << QByteArray("<html>系统繁忙</html>");
    // Blanks, tabs and carriage returns only: a line feed would end the line of the key and with
    // it the search for the braces.
    QTest::newRow("blanks between tokens")
        << answerWith(" [ {\"applyId\" : 0 ,\t\"productName\":\"a\", \"refPrice\":\"1\",\r"
                      "\"totalCopyNumSum\": 2,\"sellPoint\":\"s\",\"productImg400\":\"i\","
                      "\"productId\":3 } ] ");
    QTest::newRow("escapes") << answerWith(
        "[" + productNamed("\\u7f8e\\u7684 \\\"A\\\" \\\\ \\/ \\b\\f\\n\\r\\t \\ud83d\\ude00") +
        "]");
    // Written as an escape or as raw bytes, a byte order mark at the start of a string belongs to
    // the name and must stay.
    QTest::newRow("escaped byte order mark first")
        << answerWith("[" + productNamed("\\ufeffA") + "]");
    QTest::newRow("byte order mark first")
        << answerWith("[" + productNamed("\xEF\xBB\xBF\xEF\xBB\xBF") + "," +
                      productNamed("\xEF\xBB\xBF\xFF") + "]");
    // One product for each way of being ill formed: a sequence cut short, a stray continuation
    // byte, an overlong form, a surrogate, leads and bytes that are never valid, and a value past
    // U+10FFFF.
    QTest::newRow("bytes that are not UTF-8")
        << answerWith("[" + productNamed("\xE7\x94") + "," +
                      productNamed("\x80"
                                   "A") +
                      "," + productNamed("\xC0\x80") + "," + productNamed("\xED\xA0\x80") + "," +
                      productNamed("\xF5\x80\x80\x80") + "," + productNamed("\xFF") + "," +
                      productNamed("\xF0\x9F\x98") + "," + productNamed("\xF4\x90\x80\x80") + "]");
    // The escape ends the raw bytes before it. F0 9F and 98 must not join across the emoji into
    // one sequence, nor may the byte A9 attach itself to the escaped letter.
    QTest::newRow("bad bytes next to escapes")
        << answerWith("[" + productNamed("\xE7\\u00e9") + "," + productNamed("\\u00e9\xA9") + "," +
                      productNamed("\xF0\x9F\\ud83d\\ude00\x98") + "]");
    QTest::newRow("noncharacters")
        << answerWith("[" + productNamed("\\ufffe\xEF\xBF\xBE\xEF\xB7\x90") + "]");
    // The name goes on behind the NUL, so its length may not be found by looking for a zero.
    QTest::newRow("escaped NUL") << answerWith("[" + productNamed("a\\u0000b") + "]");
    QTest::newRow("numbers with exponents")
        << answerWith("[{\"applyId\":0e5,\"productName\":\"e\",\"refPrice\":\"1E3\","
                      "\"totalCopyNumSum\":2.5e1,\"sellPoint\":\"s\",\"productImg400\":\"i\","
                      "\"productId\":1e16}]");
    QTest::newRow("escaped lone surrogates")
        << answerWith("[" + productNamed("\\udc00") + "," + productNamed("a\\udfffb") + "]");
    QTest::newRow("exponent too large for the reader")
        << answerWith("[{\"applyId\":1e400},{\"applyId\":-1E-400}]");
    QTest::newRow("integer of 400 digits")
        << answerWith("[{\"applyId\":1" + QByteArray(399, '0') + "}]");
    QTest::newRow("top-level object") << answerWith(plain);
    // The error lies behind Chinese names, so its place agrees with the text form only if
    // characters are counted and not bytes.
    QTest::newRow("garbage after the array") << answerWith("[" + plain + "] \xE7\x94\xB5");
    QTest::newRow("not UTF-8 between tokens") << answerWith("[" + plain + ",\xE7\x94\xB5]");
    QTest::newRow("unclosed string") << answerWith("[\"\xE7\x94\xB5");
    QTest::newRow("bad escape") << answerWith("[" + productNamed("\xE7\x94\xB5\\x") + "]");
    QTest::newRow("high surrogate alone") << answerWith("[" + productNamed("\\ud800x") + "]");
    QTest::newRow("control character") << answerWith("[" + productNamed("\xE7\x94\xB5\x01") + "]");
    QTest::newRow("NUL byte") << answerWith("[" + plain + "]" + QByteArray(1, '\0') + "x");
    QTest::newRow("leading zero") << answerWith("[{\"applyId\":01}]");
    // The list is read where it lies, up to "}}": what the cut would end sooner
    // or later must come out as the cut makes it.
    QTest::newRow("braces in a name") << answerWith(
        "[" + productNamed("a}b") + "," + productNamed("}") + "," + productNamed("}\\u007d") + "]");
    QTest::newRow("two braces in a name") << answerWith("[" + productNamed("a}}b") + "]");
    QTest::newRow("two braces in an escaped name") << answerWith("[" + productNamed("\\n}}") + "]");
    // The braces of the shop and of its product stand together and end the cut early. The row with
    // a blank between them, further down, is read whole.
    QTest::newRow("nested object last") << answerWith("[{\"applyId\":0,\"shop\":{\"id\":1}}]");
    QTest::newRow("empty nested object last") << answerWith("[{\"applyId\":0,\"shop\":{}}]");
    QTest::newRow("nested object apart") << answerWith("[{\"applyId\":0,\"shop\":{\"id\":1} }]");
    QTest::newRow("blanks before the braces") << answerWith("[" + plain + "] \t\r");
    // The x is still in front of the braces, so it belongs to the cut and makes the list bad JSON.
    QTest::newRow("text before the braces") << answerWith("[" + plain + "]x");
    // The key's line holds no "}}" before the line feed, so no list is found at all; this is
    // another failure than a list that cannot be read.
    QTest::newRow("line feed between products") << answerWith("[" + plain + ",\n" + plain + "]");
    QTest::newRow("line feed before the braces") << answerWith("[" + plain + "]\n");
}

void TestCategoryList::readsUtf8AnswersAsTheirText()
{
    QFETCH(QByteArray, body);

    const AnswerRead expected = readAsText(body);
    // No charset, UTF-8 by name and an unknown name must all lead to the same reading as UTF-8.
    for (const QByteArray &charset : {QByteArray(), QByteArray("utf-8"), QByteArray("x-unknown")}) {
        const QString byBytes =
            differences(CategoryList::readAnswer(body, charset, https), expected);
        QVERIFY2(byBytes.isEmpty(),
                 qPrintable(QString::fromLatin1(charset) + QStringLiteral(": ") + byBytes));
    }
}

void TestCategoryList::byteReaderTakesWhatItReadsExactly_data()
{
    QTest::addColumn<QByteArray>("json");
    // False is no failure of the whole reading. It means that the byte reader gives the list back,
    // and the text form then settles what it holds or what is wrong with it.
    QTest::addColumn<bool>("taken");

    const QByteArray plain = productNamed("电饭煲");
    QTest::newRow("store answer") << "[" + plain + "," + plain + "]" << true;
    QTest::newRow("empty array") << QByteArray(" [ ] ") << true;
    // Line feeds are fine here, since this test hands over the list alone and nothing is cut.
    QTest::newRow("blanks") << QByteArray("[ {\"a\" :\n[ 1 , -2.50 , true , false , null ] } ]")
                            << true;
    QTest::newRow("escapes and pairs")
        << "[" + productNamed("\\u7f8e\\n\\\"\\ud83d\\ude00") + "]" << true;
    // Bytes that are not UTF-8 are no reason to give up: the reader replaces them inside the
    // string itself.
    QTest::newRow("bytes that are not UTF-8") << "[" + productNamed("\xE7\x94\xFF") + "]" << true;
    // Each product's keys are first compared with the last product's, place by place.
    QTest::newRow("keys that change from product to product")
        << "[" + plain + "," + plain +
               ",{\"applyIdx\":0,\"applyId\":5,\"applyI\":0,\"totalCopyNumSuM\":1,"
               "\"productNam\":\"d\"}," +
               plain +
               ",{\"productName\":\"b\",\"applyId\":0,\"refPrice\":\"1\",\"totalCopyNumSum\":2,"
               "\"sellPoint\":\"s\",\"productImg400\":\"i\",\"productId\":3},"
               "{\"apply\\u0049d\":1,\"productName\":\"c\"},"
               "{\"applyId\" :0,\"productName\" : \"e\",\"refPrice\":\"1\",\"totalCopyNumSum\" :2,"
               "\"sellPoint\":\"s\",\"productImg400\":\"i\",\"productId\":3}," +
               plain + ",{\"applyId\":0,\"productName\":{\"applyId\":1,\"productName\":\"f\"}}," +
               plain + "]"
        << true;
    // The longest integer the byte reader takes; one digit more, as in a later row, goes to the
    // text form.
    QTest::newRow("300 integer digits") << "[{\"applyId\":" + QByteArray(300, '7') + "}]" << true;
    QTest::newRow("nesting below the cap")
        << "[{\"x\":" + QByteArray(900, '[') + QByteArray(900, ']') + "}]" << true;
    // Left to the text form: RapidJSON refuses some of these, or keeps what UTF-8 cannot.
    QTest::newRow("exponent") << QByteArray("[{\"applyId\":0e5}]") << false;
    QTest::newRow("301 integer digits") << "[{\"applyId\":" + QByteArray(301, '7') + "}]" << false;
    QTest::newRow("lone low surrogate") << "[" + productNamed("\\udc00") + "]" << false;
    // The length is given so that the NUL is part of the input.
    QTest::newRow("NUL after the array") << QByteArray("[]\0", 3) << false;
    QTest::newRow("refused text") << QByteArray("[1]") << false;
    // Two equal products come first, so the third one's keys are expected where they were before.
    // The key is there, but a blank stands in place of the comma, and a reader that checked only
    // the key would accept bad JSON.
    QTest::newRow("blank for the comma before a guessed key")
        << "[" + plain + "," + plain + "," +
               productNamed("a").replace(",\"productName", " \"productName") + "]"
        << false;
    // Together with 900 levels, which are taken, this places the cap between the two.
    QTest::newRow("nesting past the cap")
        << "[{\"x\":" + QByteArray(1000, '[') + QByteArray(1000, ']') + "}]" << false;
}

// Calls the byte reader directly, because readUtf8Products would hide which of the two forms did
// the work.
void TestCategoryList::byteReaderTakesWhatItReadsExactly()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, taken);

    const std::optional<CategoryList::Products> products =
        ProductReader::fromUtf8(json.constData(), json.size(), https);
    QCOMPARE(products.has_value(), taken);
    // What was not taken has no products to compare; the other tests cover how the text form reads
    // it.
    if (taken) {
        const QString same = differences(ListRead(*products), readText(Decoding::inAnswer(json)));
        QVERIFY2(same.isEmpty(), qPrintable(same));
    }
}

// Builds random arrays and reads each in two ways, by bytes and by text, then a third time as a
// whole answer against the oracle. The two counters make sure that enough of the arrays were worth
// comparing.
void TestCategoryList::bytesAndTextAgreeOnRandomArrays()
{
    // Product arrays built from the pieces that matter, now and then broken by
    // a byte taken out or put in.
    const QList<QByteArray> textPieces = {"A",
                                          "\xE7\x94\xB5",
                                          "\\u7f8e",
                                          "\\n",
                                          "\\\"",
                                          "\\\\",
                                          "\\/",
                                          "\\ud83d\\ude00",
                                          "\\udc00",
                                          "\\ud800",
                                          "\xE7\x94",
                                          "\x80",
                                          "\xC0\x80",
                                          "\xED\xA0\x80",
                                          "\xEF\xBB\xBF",
                                          "\xFF",
                                          "\x01",
                                          "\\x",
                                          "}",
                                          "59",
                                          "1.5",
                                          " "};
    // "00" and "1." are no JSON numbers when they stand alone, yet they may also end up in quotes,
    // where only the rule for prices judges them.
    const QList<QByteArray> numbers = {"0",       "-0", "12", "0.50", "1e5",
                                       "-2.5E-3", "00", "1.", "7",    "123456789012345678901234",
                                       "0.0"};
    const QList<QByteArray> memberNames = {"applyId",         "productName", "refPrice",
                                           "totalCopyNumSum", "sellPoint",   "productImg400",
                                           "productId",       "extra"};
    // Three of the seven entries are empty, so that many tokens touch each other as they do in
    // real answers.
    const QList<QByteArray> blanks = {"", "", "", " ", "\n", "\t", "\r"};
    QRandomGenerator random(20240603);
    const auto pick = [&random](const QList<QByteArray> &pool) {
        return pool.at(random.bounded(pool.size()));
    };
    // Joins up to three pieces without regard to what fits, so escapes, cut sequences and control
    // characters meet in every order.
    const auto text = [&] {
        QByteArray value("\"");
        for (int i = random.bounded(4); i > 0; --i)
            value += pick(textPieces);
        return value + "\"";
    };
    // A third of the values are strings and a third numbers. The rest are null, an array or an
    // object, the last two with an applyId inside that must not count for the product.
    const auto value = [&]() -> QByteArray {
        switch (random.bounded(6)) {
        case 0:
        case 1:
            return text();
        case 2:
        case 3:
            return pick(numbers);
        case 4:
            return random.bounded(2) ? QByteArray("null") : QByteArray("[1,{\"applyId\":1}]");
        default:
            return QByteArray("{\"applyId\":") + pick(numbers) + "}";
        }
    };

    int takenByBytes = 0;
    int listsCheckedByReference = 0;
    constexpr int rounds = 3000;
    for (int round = 0; round < rounds; ++round) {
        QByteArray json = pick(blanks) + "[";
        bool repeatedName = false;
        for (int p = random.bounded(4); p > 0; --p) {
            json += "{";
            QList<QByteArray> namesInObject;
            for (int m = random.bounded(10); m > 0; --m) {
                const QByteArray name = pick(memberNames);
                repeatedName = repeatedName || namesInObject.contains(name);
                namesInObject.append(name);
                // An applyId is a plain 0 at least three times in four, and a price is a quoted
                // number at least two times in three. Evenly random values would leave hardly any
                // product to keep.
                const QByteArray member =
                    name == "applyId" ? (random.bounded(4) ? QByteArray("0") : value())
                    : name == "refPrice"
                        ? (random.bounded(3) ? "\"" + pick(numbers) + "\"" : value())
                        : value();
                json += pick(blanks) + "\"" + name + "\"" + pick(blanks) + ":" + pick(blanks) +
                        member + pick(blanks) + ",";
            }
            // Each member ends with a comma, so the last one has to go. An object without members
            // ends with its brace and loses nothing.
            json.chop(json.endsWith(',') ? 1 : 0);
            json += "},";
        }
        json.chop(json.endsWith(',') ? 1 : 0);
        json += "]" + pick(blanks);
        // About one array in eight loses a byte and, independently, one in eight gains one, so
        // most of them stay as built.
        if (random.bounded(8) == 0)
            json.remove(random.bounded(json.size()), 1);
        // The literal holds nine characters, and its closing NUL is the tenth choice. A place
        // equal to the size appends the byte at the end.
        if (random.bounded(8) == 0)
            json.insert(random.bounded(json.size() + 1), "{}[],:\"\\\x80"[random.bounded(10)]);

        // The bool adds 0 or 1, which counts the arrays the byte reader took.
        takenByBytes += ProductReader::fromUtf8(json.constData(), json.size(), https).has_value();
        const ListRead byBytes =
            CategoryList::readUtf8Products(json.constData(), json.size(), https);
        const QString same = differences(byBytes, readText(Decoding::inAnswer(json)));
        // The JSON punctuation is left readable in the message, while all bytes that might not
        // print are percent-encoded.
        if (!same.isEmpty())
            QFAIL(qPrintable(same + QStringLiteral(" on: ") +
                             QString::fromLatin1(json.toPercentEncoding("{}[],:\" "))));

        // Qt 5.15's QJsonDocument leaks the earlier value of a repeated member
        // when it is an object or an array: the plain reading sees no such array.
        if (repeatedName)
            continue;
        const QByteArray answer = answerWith(json);
        // The oracle may clear this for a list it cannot judge; a difference it then reports is
        // not held against the reader.
        bool comparable = true;
        const QString reference =
            ProductOracle::mismatch(CategoryList::readAnswer(answer, QByteArray(), https),
                                    Decoding::whole(answer), &comparable);
        if (!reference.isEmpty() && comparable)
            QFAIL(qPrintable(reference + QStringLiteral(" on: ") +
                             QString::fromLatin1(json.toPercentEncoding("{}[],:\" "))));
        // Only lists that were really read count. Two failures that agree say nothing about rows.
        listsCheckedByReference += comparable && byBytes.ok();
    }
    // More than 300 of the 3000 rounds must have compared rows. Without this bound, a change to
    // the pieces above could leave the test passing while it checks almost nothing.
    QVERIFY2(listsCheckedByReference > rounds / 10,
             qPrintable(QString::number(listsCheckedByReference)));
    // The random arrays must reach the byte reader, not only the text form.
    QVERIFY2(takenByBytes > rounds / 10, qPrintable(QString::number(takenByBytes)));
}

// Runs on the answers the benchmark uses, which are meant to be read without failure, so here the
// oracle has to be able to judge every one of them.
void TestCategoryList::agreesWithAPlainReadingOnGeneratedAnswers()
{
    const Expected<QVector<QByteArray>> answers = Workload::answers(300);
    // The answers may fail to be made; the reason is then shown, and the loop below never runs on
    // nothing.
    QVERIFY2(answers, qPrintable(reasonOf(answers)));
    for (const QByteArray &answer : *answers) {
        const AnswerRead read = CategoryList::readAnswer(answer, QByteArray(), https);
        QVERIFY2(read.ok(), qPrintable(failureOf(read)));
        // Guards against answers with few or no rows, on which any two readings would agree.
        QVERIFY(read->rows.size() > 100);
        bool comparable = true;
        const QString reference =
            ProductOracle::mismatch(read, Decoding::whole(answer), &comparable);
        QVERIFY2(reference.isEmpty(), qPrintable(reference));
        QVERIFY(comparable);
    }
}

// The charset is what the answer declares, the encoding is what its bytes are really in, and the
// name is what must come out. In most rows the first two agree or the charset falls back to UTF-8.
void TestCategoryList::readsDeclaredCharsets_data()
{
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("name");

    const QString rice = QStringLiteral("电饭煲");
    QTest::newRow("none: UTF-8") << QByteArray() << QByteArray("UTF-8") << rice;
    QTest::newRow("utf-8") << QByteArray("utf-8") << QByteArray("UTF-8") << rice;
    QTest::newRow("utf8 alias") << QByteArray("utf8") << QByteArray("UTF-8") << rice;
    QTest::newRow("unknown charset: UTF-8")
        << QByteArray("x-unknown") << QByteArray("UTF-8") << rice;
    QTest::newRow("gbk") << QByteArray("gbk") << QByteArray("GBK") << rice;
    QTest::newRow("gb18030") << QByteArray("gb18030") << QByteArray("GB18030") << rice;
    QTest::newRow("iso-8859-1") << QByteArray("iso-8859-1") << QByteArray("ISO-8859-1")
                                << QStringLiteral("café");
    // In Latin-1 the é is the single byte E9, which starts a three-byte sequence in UTF-8. The
    // quote behind it does not continue one, so the letter becomes U+FFFD.
    QTest::newRow("Latin-1 bytes read as UTF-8")
        << QByteArray("utf-8") << QByteArray("ISO-8859-1") << QStringLiteral("caf\ufffd");
}

void TestCategoryList::readsDeclaredCharsets()
{
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, encoding);
    QFETCH(QString, name);

    // Latin-1 has no code for U+FFFD, so the row that expects it is encoded from the text as it
    // was before the wrong reading.
    const QString source = name.endsWith(QChar(0xfffd)) ? QStringLiteral("café") : name;
    const QByteArray list = QTextCodec::codecForName(encoding)->fromUnicode(source);
    const AnswerRead products =
        CategoryList::readAnswer(answerWith("[" + productNamed(list) + "]"), charset, https);
    QVERIFY2(products.ok(), qPrintable(failureOf(products)));
    QCOMPARE(names(products->rows), QStringList{name});
}

void TestCategoryList::gbkTrailByteIsNoBrace()
{
    // In GBK the second byte of a character may be 0x7D, '}': a name ending in
    // such a character and '}' holds the bytes "}}", but not the text.
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    QString braceChar;
    // Looks for a suitable character instead of naming one, and stops at the first whose GBK form
    // ends in the byte 0x7D.
    for (char16_t unit = 0x4e00; unit < 0x9fa5 && braceChar.isEmpty(); ++unit) {
        const QString candidate(QChar{unit});
        if (gbk->fromUnicode(candidate).endsWith('}'))
            braceChar = candidate;
    }
    // Without such a character the name would be a single brace, and the test would pass without
    // trying anything.
    QVERIFY(!braceChar.isEmpty());

    // In GBK this name ends in the bytes 7D 7D. A cut made before decoding would stop inside the
    // first product, so the text has to be decoded first.
    const QString name = braceChar + QLatin1Char('}');
    const QByteArray body =
        answerWith("[" + productNamed(gbk->fromUnicode(name)) + "," + productNamed("B") + "]");
    const AnswerRead products = CategoryList::readAnswer(body, "gbk", https);
    QVERIFY2(products.ok(), qPrintable(failureOf(products)));
    // The second name shows that the reading went past the byte pair to the real end of the list.
    QCOMPARE(names(products->rows), (QStringList{name, QStringLiteral("B")}));
}

void TestCategoryList::picturesTakeTheCallersPrefix_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("charset");

    // Each row takes another of the reader's routes to the same product.
    const QByteArray rice = productNamed("电饭煲");
    QTest::newRow("bytes where the list lies") << answerWith("[" + rice + "]") << QByteArray();
    // The first key has null and a line feed behind it and no braces on its line, so the list has
    // to be found at the second key.
    QTest::newRow("bytes after the cut")
        << "{\"productBriefInfoDTOList\":null,\n" + answerWith("[" + rice + "]") << QByteArray();
    // The byte reader does not take numbers with an exponent, so 0e0 sends the list on to the text
    // form, where it still counts as zero and keeps the product.
    QTest::newRow("text after the bytes")
        << answerWith("[" + QByteArray(rice).replace("\"applyId\":0", "\"applyId\":0e0") + "]")
        << QByteArray();
    // The bytes are GBK, so the answer has to be decoded by its charset before the list can be
    // read.
    QTest::newRow("declared charset")
        << answerWith("[" +
                      productNamed(
                          QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("电饭煲"))) +
                      "]")
        << QByteArray("gbk");
}

// Reads each body with three prefixes, so that a route with a fixed prefix of its own would fail
// in two of them. With the empty one the address stays as it was, beginning with "//".
void TestCategoryList::picturesTakeTheCallersPrefix()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, charset);

    for (const QLatin1String prefix : {https, QLatin1String("http:"), QLatin1String("")}) {
        const AnswerRead read = CategoryList::readAnswer(body, charset, prefix);
        QVERIFY2(read.ok(), qPrintable(failureOf(read)));
        // Ensures that at(0) below has a row to read.
        QCOMPARE(read->rows.size(), 1);
        QCOMPARE(read->rows.at(0).display(ProductRow::Picture),
                 QString(prefix) + QStringLiteral("//img/电饭煲.jpg"));
    }
}

// Follows one FetchedRows through four answers. Each add gives the number of skipped products or
// the failure, and the rows of the good answers pile up until takeRows. The order of the calls
// matters, as anyRead is asked once after the failures and again after the first success.
void TestCategoryList::fetchedRowsKeepWhatEachAnswerGave()
{
    using CategoryList::ReadFailure;
    FetchedRows fetched;

    const Expected<int, ReadFailure> noList = fetched.add("<html>系统繁忙</html>", QByteArray());
    QVERIFY(!noList.ok());
    // No list in the answer and a list that cannot be read are separate kinds, so that a caller
    // can tell them apart.
    QCOMPARE(noList.reason().kind, ReadFailure::NoProductList);

    const Expected<int, ReadFailure> unreadable = fetched.add(answerWith("[1]"), QByteArray());
    QVERIFY(!unreadable.ok());
    QCOMPARE(unreadable.reason().kind, ReadFailure::UnreadableList);
    // The reader's own words are handed on unchanged, with a place counted from the start of the
    // list and not of the answer.
    QCOMPARE(unreadable.reason().text, readText(QStringLiteral("[1]")).reason());
    // Two answers have been added by now, but neither gave a list, so nothing counts as read.
    QVERIFY(!fetched.anyRead());

    // One kept product lacks its members: skipped, and told.
    const Expected<int, ReadFailure> skipped =
        fetched.add(answerWith("[" + productNamed("A") + ",{\"applyId\":0}]"), QByteArray());
    QVERIFY(skipped.ok());
    // Of the two products, one has only its applyId: it is counted here and adds no row below.
    QCOMPARE(*skipped, 1);
    QVERIFY(fetched.anyRead());
    const Expected<int, ReadFailure> gbk =
        fetched.add(answerWith("[" + productNamed("B") + "]"), "gbk");
    QVERIFY(gbk.ok());
    QCOMPARE(*gbk, 0);

    // The rows in answer order, their pictures at the store's scheme.
    const ProductRows rows = fetched.takeRows();
    // One row from each good answer; the two failed ones and the skipped product leave no gap.
    QCOMPARE(names(rows), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    QCOMPARE(rows.at(0).display(ProductRow::Picture), QStringLiteral("https://img/A.jpg"));
    QCOMPARE(rows.at(1).display(ProductRow::Picture), QStringLiteral("https://img/B.jpg"));
}

QTEST_GUILESS_MAIN(TestCategoryList)
#include "tst_categorylist.moc"
