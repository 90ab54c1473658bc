/*
 * Checks the way from category answers, as bytes, to the list that is worked on. The first test
 * feeds readable and unreadable bodies to TestCatalogue::rowsFromBodies(); the second starts from
 * ready rows and runs ProductList::workingList() with FormSettings. The order of the steps is part
 * of what is checked: include, then exclude on that result, then sort.
 */
#include "catalogue/productlist.h"
#include "tests/support/catalogue.h"

#include <QtTest>

// From category answers (bytes) to the working list.
class TestWorkingList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void joinsReadableBodiesInOrder();
    void filtersThenSorts_data();
    void filtersThenSorts();
};

namespace {

using TestCatalogue::names;
using TestCatalogue::offered;

} // namespace

void TestWorkingList::joinsReadableBodiesInOrder()
{
    const auto answer = [](const QStringList &products) {
        return TestCatalogue::categoryBody(products).toUtf8();
    };
    // Four bodies give three rows. The second product of the first answer, the HTML page and the
    // entry whose productName is a number add nothing, and they do not stop the bodies after them.
    const QVector<QByteArray> bodies = {
        answer({offered(QStringLiteral("电饭煲"), QStringLiteral("299.00"), QStringLiteral("7")),
                offered(QStringLiteral("已申请"), QStringLiteral("1"), QStringLiteral("7"), 88)}),
        QByteArray("<html>busy</html>"),
        answer({QStringLiteral("{\"applyId\":0,\"productName\":1},")}),
        answer({offered(QStringLiteral("面霜"), QStringLiteral("59"), QStringLiteral("7")),
                offered(QStringLiteral("纸尿裤"), QStringLiteral("12.50"), QStringLiteral("7"))})};

    const ProductRows rows = TestCatalogue::rowsFromBodies(bodies);
    QCOMPARE(names(rows), (QStringList{QStringLiteral("电饭煲"), QStringLiteral("面霜"),
                                       QStringLiteral("纸尿裤")}));
    // The price is shown from its parsed value, not from its text: 299.00 becomes 299.0 and 12.50
    // becomes 12.5.
    QCOMPARE(rows.at(0).display(ProductRow::PriceColumn), QStringLiteral("299.0"));
    QCOMPARE(rows.at(2).display(ProductRow::PriceColumn), QStringLiteral("12.5"));
}

void TestWorkingList::filtersThenSorts_data()
{
    QTest::addColumn<bool>("include");
    QTest::addColumn<QString>("includeText");
    QTest::addColumn<bool>("exclude");
    QTest::addColumn<QString>("excludeText");
    QTest::addColumn<int>("sortId");
    QTest::addColumn<QStringList>("expected");

    // The prices are 9, 4.5, 1 and 9.0, so A1B and C tie and stay as delivered. If the empty
    // exclude text counted, it would drop every row.
    QTest::newRow("neither filter: sorted delivery")
        << false << "x" << false << "" << ProductList::ascendingId
        << QStringList{QStringLiteral("A2"), QStringLiteral("B1"), QStringLiteral("A1B"),
                       QStringLiteral("C")};
    // Include gives A1B and A2 for A, then A1B and B1 for B. Excluding 2 removes A2, and the rest
    // sorts as 9, 9, 4.5.
    QTest::newRow("exclude works on the include result, duplicates alike")
        << true << "A\nB" << true << "2" << ProductList::descendingId
        << QStringList{QStringLiteral("A1B"), QStringLiteral("A1B"), QStringLiteral("B1")};
    QTest::newRow("unticked boxes ignore their texts")
        << false << "Z" << false << "" << -1
        << QStringList{QStringLiteral("A1B"), QStringLiteral("B1"), QStringLiteral("A2"),
                       QStringLiteral("C")};
    QTest::newRow("empty exclude line empties the list")
        << true << "A" << true << "\n"
        << ProductList::ascendingId << QStringList();
}

void TestWorkingList::filtersThenSorts()
{
    QFETCH(bool, include);
    QFETCH(QString, includeText);
    QFETCH(bool, exclude);
    QFETCH(QString, excludeText);
    QFETCH(int, sortId);
    QFETCH(QStringList, expected);

    const ProductRows delivered = TestCatalogue::rows(
        {QStringLiteral("A1B"), QStringLiteral("B1"), QStringLiteral("A2"), QStringLiteral("C")},
        {QStringLiteral("9"), QStringLiteral("4.5"), QStringLiteral("1"), QStringLiteral("9.0")});
    FormSettings settings;
    settings.includeSwitch = include ? Qt::Checked : Qt::Unchecked;
    settings.includeKeywords = includeText;
    settings.excludeSwitch = exclude ? Qt::Checked : Qt::Unchecked;
    settings.excludeKeywords = excludeText;
    settings.sortId = sortId;
    QCOMPARE(names(ProductList::workingList(delivered, settings)), expected);
    // A list handed over by copy stays as it was.
    QCOMPARE(names(delivered), (QStringList{QStringLiteral("A1B"), QStringLiteral("B1"),
                                            QStringLiteral("A2"), QStringLiteral("C")}));
    // The copy is a temporary, so this call passes an rvalue and must give the same list as the
    // lvalue call.
    QCOMPARE(names(ProductList::workingList(ProductRows(delivered), settings)), expected);
}

QTEST_GUILESS_MAIN(TestWorkingList)
#include "tst_workinglist.moc"
