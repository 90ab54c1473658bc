/*
 * Checks how product rows are chosen and ordered: a text is split into keywords, rows are kept or
 * dropped by those keywords, and rows are sorted by price without disturbing ties. Qt Test runs a
 * _data slot first and then its partner once per row; QFETCH finds values by column name, so names
 * and types must agree in both. The filter tests pass their text through ProductList::keywords(),
 * so a change to the splitting shows up there too. Results are compared as lists of row names, and
 * the last sort test builds its expectation with std::stable_sort and Price::compare().
 */
#include "catalogue/productlist.h"

#include "tests/support/catalogue.h"

#include <QtTest>

// Keyword lists, the include and exclude filters and the stable price sort.
class TestProductList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitsKeywordsAtLineFeeds_data();
    void splitsKeywordsAtLineFeeds();
    void keepsRowsPerKeyword_data();
    void keepsRowsPerKeyword();
    void dropsRowsWithAnyKeyword_data();
    void dropsRowsWithAnyKeyword();
    void sortsByPriceStably_data();
    void sortsByPriceStably();
    void sortKeepsEqualPricesInOrderOnLongLists();
    void sortAgreesWithComparingPrices_data();
    void sortAgreesWithComparingPrices();
};

namespace {

using TestCatalogue::names;

} // namespace

// In these rows n line feeds give n + 1 keywords, and empty ones stay in the list. Both filters
// depend on that, because an empty keyword is contained in every name.
void TestProductList::splitsKeywordsAtLineFeeds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("keywords");

    QTest::newRow("empty text") << "" << QStringList{QString()};
    QTest::newRow("two lines") << "A\nB" << QStringList{QStringLiteral("A"), QStringLiteral("B")};
    QTest::newRow("trailing line feed") << "A\n" << QStringList{QStringLiteral("A"), QString()};
    QTest::newRow("only a line feed") << "\n" << QStringList{QString(), QString()};
    QTest::newRow("empty middle line")
        << "A\n\nB" << QStringList{QStringLiteral("A"), QString(), QStringLiteral("B")};
    // Only the line feed separates. Text with CR LF line ends leaves the carriage return at the
    // end of the keyword, which then matches only names that hold one too.
    QTest::newRow("no trimming") << " a \r\nb\t"
                                 << QStringList{QStringLiteral(" a \r"), QStringLiteral("b\t")};
}

void TestProductList::splitsKeywordsAtLineFeeds()
{
    QFETCH(QString, text);
    QFETCH(QStringList, keywords);

    QCOMPARE(ProductList::keywords(text), keywords);
}

void TestProductList::keepsRowsPerKeyword_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("keywordText");
    QTest::addColumn<QStringList>("kept");

    const QStringList rows = {QStringLiteral("xA"), QStringLiteral("B"), QStringLiteral("AB"),
                              QStringLiteral("C"), QStringLiteral("A")};
    // The keyword A picks xA, AB and A in delivered order, then B picks B and AB. AB holds both
    // and so comes out twice.
    QTest::newRow("A and B: groups in keyword order, both listed twice")
        << rows << "A\nB"
        << QStringList{QStringLiteral("xA"), QStringLiteral("AB"), QStringLiteral("A"),
                       QStringLiteral("B"), QStringLiteral("AB")};
    // The keywords are C and an empty one. The first group is the single row C, the second is all
    // five rows, so six come out.
    QTest::newRow("trailing line feed adds every row again")
        << rows << "C\n"
        << QStringList{QStringLiteral("C"),  QStringLiteral("xA"), QStringLiteral("B"),
                       QStringLiteral("AB"), QStringLiteral("C"),  QStringLiteral("A")};
    // The keyword may stand anywhere in the name, so xabc matches, but ABC differs in case and
    // does not.
    QTest::newRow("case counts") << QStringList{QStringLiteral("ABC"), QStringLiteral("xabc")}
                                 << "abc" << QStringList{QStringLiteral("xabc")};
    // The blank at the end belongs to the keyword. The last name equals the rest of the keyword
    // but has no blank, so it is not kept.
    QTest::newRow("trailing blank counts")
        << QStringList{QStringLiteral("电饭煲"), QStringLiteral("电饭 煲"), QStringLiteral("电饭")}
        << "电饭 " << QStringList{QStringLiteral("电饭 煲")};
    QTest::newRow("repeated keyword repeats its group")
        << QStringList{QStringLiteral("A"), QStringLiteral("B")} << "A\nA"
        << QStringList{QStringLiteral("A"), QStringLiteral("A")};
    QTest::newRow("nothing matches") << rows << "Z" << QStringList();
    QTest::newRow("empty keyword matches an empty name")
        << QStringList{QString(), QStringLiteral("x")} << ""
        << QStringList{QString(), QStringLiteral("x")};
}

void TestProductList::keepsRowsPerKeyword()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, keywordText);
    QFETCH(QStringList, kept);

    const ProductRows delivered = TestCatalogue::rows(rows);
    const QStringList keywords = ProductList::keywords(keywordText);
    // delivered goes in as an lvalue, so the result has to be a new list; the next check shows
    // that the argument still reads as before.
    QCOMPARE(names(ProductList::keepMatching(delivered, keywords)), kept);
    QCOMPARE(names(delivered), rows);

    // A list handed over gives the same list: a row kept twice is copied, then moved.
    QCOMPARE(names(ProductList::keepMatching(TestCatalogue::rows(rows), keywords)), kept);
    // Handed a list that is shared, it leaves the other owner's rows alone.
    ProductRows shared = delivered;
    // std::move offers the rows for reuse while delivered still refers to them. Moving names out
    // without regard to that would empty them in delivered, which the next line would catch.
    QCOMPARE(names(ProductList::keepMatching(std::move(shared), keywords)), kept);
    QCOMPARE(names(delivered), rows);
}

// A row goes as soon as one keyword is in its name. The rest keep their order and their
// duplicates, whereas the include filter regroups rows by keyword and can repeat them.
void TestProductList::dropsRowsWithAnyKeyword_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("keywordText");
    QTest::addColumn<QStringList>("kept");

    const QStringList rows = {QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("A2"),
                              QStringLiteral("C"), QStringLiteral("A1")};
    QTest::newRow("one keyword, duplicates alike")
        << rows << "1" << QStringList{QStringLiteral("A2"), QStringLiteral("C")};
    QTest::newRow("any of two keywords")
        << rows << "B\nC"
        << QStringList{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A1")};
    // Neither Z nor Y occurs in a row here; the empty keyword between them is what removes all
    // five.
    QTest::newRow("empty line drops every row") << rows << "Z\n\nY" << QStringList();
    QTest::newRow("empty text drops every row") << rows << "" << QStringList();
    QTest::newRow("case counts") << QStringList{QStringLiteral("ABC"), QStringLiteral("abc")}
                                 << "abc" << QStringList{QStringLiteral("ABC")};
    QTest::newRow("trailing blank counts")
        << QStringList{QStringLiteral("a b"), QStringLiteral("ab")} << "a "
        << QStringList{QStringLiteral("ab")};
}

void TestProductList::dropsRowsWithAnyKeyword()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, keywordText);
    QFETCH(QStringList, kept);

    const ProductRows delivered = TestCatalogue::rows(rows);
    const QStringList keywords = ProductList::keywords(keywordText);
    QCOMPARE(names(ProductList::dropMatching(delivered, keywords)), kept);
    QCOMPARE(names(delivered), rows);

    // A list handed over is filtered in place to the same list.
    QCOMPARE(names(ProductList::dropMatching(TestCatalogue::rows(rows), keywords)), kept);
}

// The order column spells out the sorted names. The test calls the rows a, b, c and so on by their
// place in the price list, so bdac stands for indexes 1, 3, 0, 2.
void TestProductList::sortsByPriceStably_data()
{
    QTest::addColumn<QStringList>("prices");
    QTest::addColumn<int>("sortId");
    QTest::addColumn<QString>("order");

    const QStringList abcd = {QStringLiteral("5"), QStringLiteral("3"), QStringLiteral("5.0"),
                              QStringLiteral("3")};
    QTest::newRow("ascending") << abcd << ProductList::ascendingId << "bdac";
    // a and c cost 5, b and d cost 3. Ties keep the delivered order in both directions, giving
    // acbd, while bdac read backwards would be cadb with both ties swapped.
    QTest::newRow("descending is not ascending reversed")
        << abcd << ProductList::descendingId << "acbd";
    QTest::newRow("no button") << abcd << -1 << "abcd";
    QTest::newRow("other id") << abcd << 0 << "abcd";
    // The double 12345678901234567890.0 is 12345678901234567168: below both integers.
    const QStringList mixed = {QStringLiteral("12345678901234567891"), QStringLiteral("-2.5"),
                               QStringLiteral("12345678901234567890"), QStringLiteral("0"),
                               QStringLiteral("12345678901234567890.0")};
    // As doubles a, c and e are all the same number, and a stable sort on doubles would give
    // bdace. Exact comparison puts e below c and c below a.
    QTest::newRow("huge integers and doubles ascending")
        << mixed << ProductList::ascendingId << "bdeca";
    QTest::newRow("huge integers and doubles descending")
        << mixed << ProductList::descendingId << "acedb";
    QTest::newRow("empty list") << QStringList() << ProductList::ascendingId << "";
}

void TestProductList::sortsByPriceStably()
{
    QFETCH(QStringList, prices);
    QFETCH(int, sortId);
    QFETCH(QString, order);

    ProductRows rows;
    for (int i = 0; i < prices.size(); ++i) {
        Price price;
        QVERIFY(Price::parse(prices.at(i), &price));
        // The letter comes from the index, which is enough for 26 prices; the longest list above
        // has five.
        rows.append(ProductRow(QString(QChar(u'a' + i)), price, QString(), QString(), QString(),
                               QString()));
    }
    ProductList::sortByPrice(rows, sortId);
    QCOMPARE(names(rows).join(QString()), order);
}

void TestProductList::sortKeepsEqualPricesInOrderOnLongLists()
{
    // Long enough that a merely fast sort would mix up rows of equal price.
    constexpr int count = 500;
    ProductRows rows;
    for (int i = 0; i < count; ++i) {
        // (i * 7) % 5 runs through 0, 2, 4, 1, 3, so each price occurs in 100 rows. Rows of one
        // price are five apart and alternate between even and odd i, which mixes integer and
        // double prices within every tie.
        const Price price = i % 2 ? Price::fromDouble((i * 7) % 5)
                                  : Price::fromInteger(QString::number((i * 7) % 5));
        rows.append(
            ProductRow(QString::number(i), price, QString(), QString(), QString(), QString()));
    }
    for (int sortId : {ProductList::ascendingId, ProductList::descendingId}) {
        // Each direction starts from the unsorted rows, so the second pass does not begin with
        // input that is already in order.
        ProductRows sorted = rows;
        ProductList::sortByPrice(sorted, sortId);
        QCOMPARE(sorted.size(), count);
        for (int i = 1; i < count; ++i) {
            const double before = sorted.at(i - 1).price().toDouble();
            const double after = sorted.at(i).price().toDouble();
            QVERIFY(sortId == ProductList::ascendingId ? before <= after : before >= after);
            // A name is the index at which its row was appended, so it must rise within a tie, in
            // the descending sort as well.
            if (before == after)
                QVERIFY(sorted.at(i - 1).name().toInt() < sorted.at(i).name().toInt());
        }
    }
}

void TestProductList::sortAgreesWithComparingPrices_data()
{
    // Each list is sorted on a key of its own kind: cents, the doubles' bits, or by
    // comparing prices when one is neither.
    QTest::addColumn<QStringList>("kinds");
    const QString cents = QStringLiteral("cents");
    const QString fine = QStringLiteral("fine");
    // A whole number from -300 to 299 with the exponent e13 or e-7, for example 5e13 or 5e-7.
    const QString wide = QStringLiteral("wide");
    // One of three neighbouring integers of 20 digits. All three round to the same double, so a
    // sort that went through doubles would take them for equal.
    const QString huge = QStringLiteral("huge");
    const QString far = QStringLiteral("far");
    QTest::newRow("whole cents") << QStringList{cents};
    QTest::newRow("cents and finer") << QStringList{cents, fine};
    QTest::newRow("cents far apart") << QStringList{cents, far};
    QTest::newRow("cents and beyond") << QStringList{cents, wide};
    QTest::newRow("cents and huge integers") << QStringList{cents, huge};
    QTest::newRow("every kind") << QStringList{cents, fine, far, wide, huge};
}

void TestProductList::sortAgreesWithComparingPrices()
{
    QFETCH(QStringList, kinds);

    // With a fixed seed each run draws the same prices, so a failure can be repeated. One more
    // draw anywhere shifts all later ones.
    QRandomGenerator random(20261216);
    for (int round = 0; round < 40; ++round) {
        // bounded() leaves out its upper end, so a round has 1 to 299 rows.
        const int count = random.bounded(1, 300);
        ProductRows rows;
        for (int i = 0; i < count; ++i) {
            const QString kind = kinds.at(random.bounded(kinds.size()));
            // Few distinct values, so that ties are common.
            const int cent = random.bounded(-300, 300);
            QString text;
            // Division truncates toward zero: -250 gives -2 and a remainder of -50, printed as
            // -2.50. For -50 the whole part is 0 and the sign is lost, which the prepend further
            // down makes good with -0.50.
            if (kind == QLatin1String("cents"))
                text = QString::asprintf("%d.%02d", cent / 100, std::abs(cent % 100));
            else if (kind == QLatin1String("fine"))
                text = QString::asprintf("%d.%03d", cent / 100, random.bounded(1000));
            else if (kind == QLatin1String("far")) { // spans of 12, 23 or 34 bits of cents
                // The shift is 11, 22 or 33, giving 2048, 4194304 or 8589934592 cents; the first
                // is printed as 20.48. The last does not fit in 32 bits, hence the qint64.
                const qint64 far = qint64{1} << (11 * random.bounded(1, 4));
                text = QString::asprintf("%lld.%02lld", far / 100, far % 100);
            } else if (kind == QLatin1String("wide"))
                text = QString::asprintf("%d%s", cent, random.bounded(2) ? "e13" : "e-7");
            else
                text = QStringLiteral("1234567890123456789%1").arg(random.bounded(3));
            if (cent < 0 && cent > -100 && kind == QLatin1String("cents"))
                text.prepend(QLatin1Char('-'));
            Price price;
            QVERIFY2(Price::parse(text, &price), qPrintable(text));
            rows.append(
                ProductRow(QString::number(i), price, QString(), QString(), QString(), QString()));
        }
        for (int sortId : {ProductList::ascendingId, ProductList::descendingId}) {
            ProductRows expected = rows;
            std::stable_sort(expected.begin(), expected.end(),
                             [&](const ProductRow &a, const ProductRow &b) {
                                 const int order = Price::compare(a.price(), b.price());
                                 // Descending asks for order > 0 instead of reversing the result,
                                 // since reversing would turn the ties round as well.
                                 return sortId == ProductList::ascendingId ? order < 0 : order > 0;
                             });
            ProductRows sorted = rows;
            ProductList::sortByPrice(sorted, sortId);
            // Names are row numbers and therefore unique, so equal name lists mean the same
            // permutation, ties included.
            QCOMPARE(names(sorted), names(expected));
        }
    }
}

// The test class is declared in this .cpp, so the moc output has to be included below it.
QTEST_GUILESS_MAIN(TestProductList)
#include "tst_productlist.moc"
