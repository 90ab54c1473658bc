/*
 * Price texts are read either as whole numbers that keep their digits or as doubles, then shown
 * and compared, and the results are held against known texts and orders. Most tests run one body
 * over a table of rows; the decimal one draws seeded random texts and takes std::from_chars as its
 * reference. The comparison relies on the parser, since both operands come from text. The last two
 * tests go on to product rows: one built directly, then sixty written through a maker whose calls
 * must come in order, text by text, then the row's price, then the finish.
 */
#include "catalogue/price.h"
#include "catalogue/productrow.h"

#include <QtTest>

#include <charconv>
#include <limits>

// Price texts, number forms and the exact numeric order of prices.
class TestPrice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest pairs a slot with the one of the same name ending in _data and runs it once for each
    // row added there, so the two must be renamed together.
    void parsesDecimalTexts_data();
    void parsesDecimalTexts();
    void shortDecimalsRoundLikeFromChars();
    void refusesOtherTexts_data();
    void refusesOtherTexts();
    void formatsDoublesLikeRepr_data();
    void formatsDoublesLikeRepr();
    void comparesExactly_data();
    void comparesExactly();
    void rowDisplaysEachColumn();
    void rowsKeepTheirTextsAcrossBlocks();
};

void TestPrice::parsesDecimalTexts_data()
{
    QTest::addColumn<QString>("text");
    // A point or an exponent makes a text a double even when its value is whole: "59" is an
    // integer, while "5." and "1E3" are not.
    QTest::addColumn<bool>("isInteger");
    QTest::addColumn<QString>("display");

    QTest::newRow("299.00") << "299.00" << false << "299.0";
    QTest::newRow("12.50") << "12.50" << false << "12.5";
    QTest::newRow("59") << "59" << true << "59";
    QTest::newRow("0.10") << "0.10" << false << "0.1";
    // From 1e16 upwards a double is shown with an exponent, with its sign and at least two digits;
    // below 0.0001 the same happens, so 0.00001 becomes 1e-05.
    QTest::newRow("1e16") << "1e16" << false << "1e+16";
    QTest::newRow("1.5e16") << "1.5e16" << false << "1.5e+16";
    QTest::newRow("0.00001") << "0.00001" << false << "1e-05";
    QTest::newRow("0.0001 stays plain") << "0.0001" << false << "0.0001";
    QTest::newRow("15 digits with a point") << "12345678901234.5" << false << "12345678901234.5";
    QTest::newRow("16 digits") << "1234567890123456" << true << "1234567890123456";
    QTest::newRow("20 digits") << "12345678901234567890" << true << "12345678901234567890";
    // Too long for a 64-bit integer, and a double would lose most of the digits, so all 40 must
    // survive parsing and display.
    QTest::newRow("40 digits") << "1234567890123456789012345678901234567890" << true
                               << "1234567890123456789012345678901234567890";
    QTest::newRow("leading zeros") << "059" << true << "59";
    QTest::newRow("all zeros") << "000" << true << "0";
    // An integer zero drops its minus sign, whereas the double read from "-0.0" further down keeps
    // it.
    QTest::newRow("minus zero") << "-0" << true << "0";
    QTest::newRow("minus zero padded") << "-00" << true << "0";
    QTest::newRow("plus sign") << "+7" << true << "7";
    QTest::newRow("negative") << "-0012" << true << "-12";
    QTest::newRow("minus zero double") << "-0.0" << false << "-0.0";
    QTest::newRow("exponent only") << "1E3" << false << "1000.0";
    QTest::newRow("negative exponent") << "25e-1" << false << "2.5";
    QTest::newRow("trailing point") << "5." << false << "5.0";
    QTest::newRow("leading point") << ".5" << false << "0.5";
    // Out of range is not a parse failure: the text is accepted and becomes infinity, or zero when
    // it is too small.
    QTest::newRow("overflow") << "1e400" << false << "inf";
    QTest::newRow("negative overflow") << "-1.8e308" << false << "-inf";
    QTest::newRow("underflow") << "1e-400" << false << "0.0";
    // The value is 1.23456e-325, less than half the smallest denormal of about 4.9e-324, so it
    // rounds to zero despite its six mantissa digits.
    QTest::newRow("underflow, long mantissa") << "123456e-330" << false << "0.0";
    // Doubles of this size are 2 apart, so the value lies halfway between 9999999999999998 and
    // 1e16; the tie goes to the even mantissa, which is 1e16, and that crosses into exponent form.
    QTest::newRow("rounds to 1e16") << "9999999999999999.0" << false << "1e+16";
    QTest::newRow("four digits") << "9999" << true << "9999";
    QTest::newRow("five digits") << "10000" << true << "10000";
    QTest::newRow("four digits after zeros") << "0009999" << true << "9999";
    QTest::newRow("negative, four digits") << "-9999" << true << "-9999";
}

void TestPrice::parsesDecimalTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, isInteger);
    QFETCH(QString, display);

    // No row expects -1.0, so a parse that returned true without storing anything would fail the
    // checks below.
    Price price = Price::fromDouble(-1.0);
    QVERIFY(Price::parse(text, &price));
    QCOMPARE(price.isInteger(), isInteger);
    QCOMPARE(price.display(), display);

    // The same text as ASCII bytes.
    const QByteArray bytes = text.toLatin1();
    // A fresh price, so that the result of the QString overload cannot stand in for that of the
    // byte overload.
    Price fromBytes = Price::fromDouble(-1.0);
    QVERIFY(Price::parse(QLatin1String(bytes), &fromBytes));
    QCOMPARE(fromBytes.isInteger(), isInteger);
    QCOMPARE(fromBytes.display(), display);
}

void TestPrice::shortDecimalsRoundLikeFromChars()
{
    // Texts of up to 15 digits take a shortcut; 16 and more, and exponents, do
    // not. Each value must be the double that from_chars reads.
    QRandomGenerator random(1299);
    // The generator has a fixed seed, so a failing text turns up again on the next run; the
    // failure message prints it.
    for (int round = 0; round < 20000; ++round) {
        QByteArray text;
        const int digits = 1 + random.bounded(17);
        // Ranges from -1 to digits. With three digits, 0 gives ".ddd", 1 gives "d.dd" and 3 gives
        // "ddd.", which the loop never reaches and the check after it adds.
        const int point = random.bounded(digits + 2) - 1; // -1: none
        for (int i = 0; i < digits; ++i) {
            if (i == point)
                text += '.';
            text += char('0' + random.bounded(10));
        }
        if (point == digits)
            text += '.';
        // About one text in twenty gets an exponent from -30 to 29, small enough that no value
        // overflows or underflows.
        if (random.bounded(20) == 0)
            text += "e" + QByteArray::number(random.bounded(-30, 30));
        double expected = 0.0;
        std::from_chars(text.constData(), text.constData() + text.size(), expected);
        Price price;
        QVERIFY2(Price::parse(QLatin1String(text), &price), text.constData());
        // Compared with == on purpose: a shortcut that is off by one unit in the last place must
        // fail, which a tolerance would hide.
        QVERIFY2(price.toDouble() == expected, text.constData());
    }
}

void TestPrice::refusesOtherTexts_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("leading blank") << " 59";
    QTest::newRow("trailing blank") << "59 ";
    QTest::newRow("letters") << "abc";
    QTest::newRow("unit") << "59元";
    // The words for special values are refused, although an overflowing number such as 1e400 does
    // parse to infinity.
    QTest::newRow("nan") << "nan";
    QTest::newRow("inf") << "inf";
    QTest::newRow("infinity") << "-Infinity";
    QTest::newRow("hex") << "0x1A";
    QTest::newRow("bare point") << ".";
    QTest::newRow("bare sign") << "-";
    QTest::newRow("two points") << "1.2.3";
    QTest::newRow("two signs") << "+-1";
    QTest::newRow("empty exponent") << "1e";
    QTest::newRow("exponent without mantissa") << "e5";
    QTest::newRow("separator") << "1_000";
    QTest::newRow("comma") << "1,5";
    // Unicode counts these as decimal digits, so a parser asking QChar::isDigit would take them;
    // only ASCII digits may pass.
    QTest::newRow("full-width digits") << "５９";
}

void TestPrice::refusesOtherTexts()
{
    QFETCH(QString, text);

    // A refused text must leave the caller's price as it was, so 42 has to survive both attempts.
    Price price = Price::fromInteger(QStringLiteral("42"));
    QVERIFY(!Price::parse(text, &price));
    QCOMPARE(price.display(), QStringLiteral("42"));

    // As UTF-8 bytes: a byte of a non-ASCII character is refused as the character is.
    const QByteArray bytes = text.toUtf8();
    QVERIFY(!Price::parse(QLatin1String(bytes), &price));
    QCOMPARE(price.display(), QStringLiteral("42"));
}

void TestPrice::formatsDoublesLikeRepr_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole") << 299.0 << "299.0";
    QTest::newRow("zero") << 0.0 << "0.0";
    // The two zeros are equal as doubles; only comparing texts shows whether the sign was kept.
    QTest::newRow("minus zero") << -0.0 << "-0.0";
    // The sum is not the double nearest 0.3, so 17 digits are needed to read the same value back.
    QTest::newRow("shortest digits") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("negative") << -12.5 << "-12.5";
    // The last double before 1e16, where the plain form ends.
    QTest::newRow("largest plain") << 9999999999999998.0 << "9999999999999998.0";
    QTest::newRow("1e15") << 1e15 << "1000000000000000.0";
    QTest::newRow("1e16") << 1e16 << "1e+16";
    QTest::newRow("1.5e16") << 1.5e16 << "1.5e+16";
    QTest::newRow("1e22") << 1e22 << "1e+22";
    QTest::newRow("three-digit exponent") << 1.2345e300 << "1.2345e+300";
    QTest::newRow("smallest plain") << 0.0001 << "0.0001";
    QTest::newRow("1e-05") << 1e-5 << "1e-05";
    QTest::newRow("negative small") << -2.5e-7 << "-2.5e-07";
    QTest::newRow("denormal") << 5e-324 << "5e-324";
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << "inf";
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << "-inf";
    // Reachable only through fromDouble here, since the parser refuses the word. The check
    // compares texts because NaN is not equal to itself.
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan";
}

void TestPrice::formatsDoublesLikeRepr()
{
    QFETCH(double, value);
    QFETCH(QString, text);

    QCOMPARE(formatDouble(value), text);
    QCOMPARE(Price::fromDouble(value).display(), text);
}

void TestPrice::comparesExactly_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // The sign of a against b, exactly -1, 0 or 1, as the test compares the result for equality.
    QTest::addColumn<int>("order");

    QTest::newRow("integer equals double") << "299"
                                           << "299.0" << 0;
    QTest::newRow("integer below double") << "3"
                                          << "5.0" << -1;
    // Cutting the double down to 3 would make the two equal, so the fraction has to count.
    QTest::newRow("double between integers") << "3"
                                             << "3.5" << -1;
    QTest::newRow("negative double") << "-1"
                                     << "-0.5" << -1;
    // Equal in order although they are displayed differently.
    QTest::newRow("zero and minus zero") << "0"
                                         << "-0.0" << 0;
    QTest::newRow("doubles") << "12.5"
                             << "12.25" << 1;
    QTest::newRow("integers") << "59"
                              << "100" << -1;
    // Beyond 2^53 a double cannot tell these apart.
    QTest::newRow("2^53 + 1 vs 2^53") << "9007199254740993"
                                      << "9007199254740992.0" << 1;
    QTest::newRow("-(2^53 + 1) vs -2^53") << "-9007199254740993"
                                          << "-9007199254740992.0" << -1;
    QTest::newRow("2^53 + 1 vs 2^53 + 2") << "9007199254740993"
                                          << "9007199254740994" << -1;
    // 1e24 as a double is 999999999999999983222784.
    QTest::newRow("25 digits vs 1e24") << "1000000000000000000000000"
                                       << "1e24" << 1;
    QTest::newRow("24 digits vs 1e24") << "999999999999999983222784"
                                       << "1e24" << 0;
    QTest::newRow("24 digits just below 1e24") << "999999999999999983222783"
                                               << "1e24" << -1;
    QTest::newRow("25 digits vs 1e25") << "1000000000000000000000001"
                                       << "1e25" << -1;
    // Both round to the same double, so only their digits can tell them apart.
    QTest::newRow("huge integers") << "123456789012345678901"
                                   << "123456789012345678902" << -1;
    // Compared as text, the nines would come last; the longer number must win first.
    QTest::newRow("huge integers, lengths differ") << "99999999999999999999"
                                                   << "100000000000000000000" << -1;
    // Below zero the order of the digits turns round: the larger magnitude is the smaller price.
    QTest::newRow("huge negatives") << "-123456789012345678902"
                                    << "-123456789012345678901" << -1;
    QTest::newRow("huge negative vs small") << "-12345678901234567890"
                                            << "5" << -1;
    QTest::newRow("huge negative vs double") << "-12345678901234567890"
                                             << "-1.5" << -1;
    // Around 1e15 doubles still have fractions.
    QTest::newRow("16 digits vs fraction above") << "1000000000000000"
                                                 << "1000000000000000.5" << -1;
    QTest::newRow("16 digits vs fraction below") << "1000000000000001"
                                                 << "1000000000000000.5" << 1;
    // The whole parts are equal, and the double's extra half puts it further below zero, so the
    // integer is the greater.
    QTest::newRow("negative 16 digits vs fraction") << "-1000000000000000"
                                                    << "-1000000000000000.5" << 1;
    // The double read from this text is 12345678901234567168.
    QTest::newRow("huge vs its nearest double") << "12345678901234567890"
                                                << "12345678901234567890.5" << 1;
    // The right side parses to infinity, which lies above an integer of whatever length.
    QTest::newRow("huge vs inf") << "123456789012345678901234567890"
                                 << "1e400" << -1;
    QTest::newRow("huge negative vs -inf") << "-123456789012345678901234567890"
                                           << "-1e400" << 1;
}

void TestPrice::comparesExactly()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);

    Price left;
    Price right;
    QVERIFY(Price::parse(a, &left));
    QVERIFY(Price::parse(b, &right));
    QCOMPARE(Price::compare(left, right), order);
    // Swapping the operands must flip the sign, which also runs the mixed cases with the double on
    // the left.
    QCOMPARE(Price::compare(right, left), -order);
}

void TestPrice::rowDisplaysEachColumn()
{
    Price price;
    QVERIFY(Price::parse(QStringLiteral("299.00"), &price));
    // Both the constructor's texts and the expected display, in column order. The price alone
    // differs from what was parsed: 299.00 is shown as 299.0.
    const QStringList expected = {QStringLiteral("美的电饭煲"),
                                  QStringLiteral("299.0"),
                                  QStringLiteral("20"),
                                  QStringLiteral("智能预约"),
                                  QStringLiteral("https://img.example/1.jpg"),
                                  QStringLiteral("12345678901234567890")};
    const ProductRow row(expected.at(0), price, expected.at(2), expected.at(3), expected.at(4),
                         expected.at(5));
    // Checked before the loop, which would otherwise read past the end of the list if a column
    // were added.
    QCOMPARE(ProductRow::columnCount, expected.size());
    for (int m = 0; m < ProductRow::columnCount; ++m)
        QCOMPARE(row.display(m), expected.at(m));
    // One past the last column gives an empty text.
    QVERIFY(row.display(ProductRow::columnCount).isEmpty());
}

// Rows share blocks of text: a row that does not fit moves to the next block
// with what it has written, and a copied row keeps its block alive.
void TestPrice::rowsKeepTheirTextsAcrossBlocks()
{
    QRandomGenerator random(7);
    QVector<QStringList> written;
    ProductRows rows;
    // A block size of 16 against five texts of up to 11 characters a row makes rows run over a
    // block's end often.
    ProductRowMaker maker(&rows, 16);
    for (int i = 0; i < 60; ++i) {
        QStringList texts;
        for (int t = 0; t < 5; ++t) {
            // empty texts, texts across a block's end, and one longer than a block
            const int length = i == 30 && t == 3 ? 1000 : random.bounded(0, 12);
            QString text;
            // The letter depends on row, text and position, so mixed-up texts show. The Chinese
            // character takes three bytes in UTF-8, so byte and character counts differ. Row 30's
            // long text starts with "h电".
            for (int k = 0; k < length; ++k)
                text += (i + k) % 7 == 3 ? QChar(u'电') : QChar(u'a' + (i + t + k) % 26);
            texts << text;
            // Even rows write their third and fourth texts as raw bytes, so the 1000-character
            // text of row 30 takes this path.
            if (t >= 2 && t <= 3 && i % 2 == 0) {
                // Kept as UTF-8 bytes, odd and even in number.
                const QByteArray bytes = text.toUtf8();
                char *out = maker.rawRoom(bytes.size());
                std::copy(bytes.cbegin(), bytes.cend(), out);
                // Ends the text itself, so the loop continues past endText, which would end a
                // second one.
                maker.endRawText(bytes.size());
                continue;
            }
            if (t % 2 == 0) {
                maker.append(text);
            } else {
                // Room is asked for before writing, and wrote() is then given the end pointer that
                // std::copy returns.
                char16_t *out = maker.room(text.size());
                maker.wrote(std::copy(text.utf16(), text.utf16() + text.size(), out));
            }
            maker.endText();
        }
        // The price is the row's index, so the check further down also catches rows out of order.
        maker.endRow(Price::fromInteger(QString::number(i)));
        written << texts;
    }
    maker.finish();

    QCOMPARE(rows.size(), written.size());
    // The columns in the order the texts were written; the price is left out because it went in
    // through endRow.
    const int columns[] = {ProductRow::Name, ProductRow::Copies, ProductRow::SellPoint,
                           ProductRow::Picture, ProductRow::Id};
    for (int i = 0; i < rows.size(); ++i) {
        for (int t = 0; t < 5; ++t)
            QCOMPARE(rows.at(i).display(columns[t]), written.at(i).at(t));
        QCOMPARE(rows.at(i).display(ProductRow::PriceColumn), QString::number(i));
    }
    // Row 30 holds the text longer than a block. It is copied before the clear, so afterwards only
    // the copy can keep that text readable.
    const ProductRow kept = rows.at(30);
    rows.clear();
    QCOMPARE(kept.display(ProductRow::Picture), written.at(30).at(3));
    QCOMPARE(kept.name(), QStringView(written.at(30).at(0)));
}

// Nothing here needs a display, so the test runs on QCoreApplication.
QTEST_GUILESS_MAIN(TestPrice)
#include "tst_price.moc"
