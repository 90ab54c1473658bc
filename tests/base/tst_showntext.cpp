/*
 * Checks how ShownText bounds a stored text and keeps its writing direction from disturbing the
 * line around it. One table pairs stored texts with the exact result. The other has Qt lay out a
 * whole line and compares where the glyphs land, so it tests the order on screen and not the
 * control characters that bring it about. A _data slot fills the rows that the slot of the same
 * name fetches. The layout needs fonts, so the test runs with a GUI application.
 */
#include "base/showntext.h"

#include <QFont>
#include <QGlyphRun>
#include <QTextLayout>
#include <QtTest>

#include <algorithm>
#include <limits>

namespace {

// First strong isolate and pop directional isolate: the pair expected around a shown text that
// holds right-to-left characters.
const QChar fsi(0x2068);
const QChar pdi(0x2069);
const QChar ellipsis(0x2026);

const QString hebrew = QStringLiteral("\u05e9\u05dc\u05d5\u05dd"); // שלום
const QString arabic = QStringLiteral("\u0633\u0644\u0627\u0645"); // سلام
const QString adlam = QStringLiteral("\U0001E900\U0001E901");      // a script beyond the BMP

// The left edge of each character's glyphs as a line lays them out, by the
// character's place in the text.
QVector<qreal> leftEdges(const QString &line)
{
    QTextLayout layout(line, QFont());
    QTextOption option;
    // The base direction is fixed so that the edges do not depend on the direction of the first
    // strong character.
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    // The width is far beyond any tested text, so everything stays on this one line; x positions
    // from different lines could not be compared.
    layout.createLine().setLineWidth(100000);
    layout.endLayout();
    QVector<qreal> edges;
    for (int i = 0; i < line.size(); ++i) {
        // A character for which the layout gives no glyph keeps this maximum and so compares as
        // right of all others.
        qreal left = std::numeric_limits<qreal>::max();
        for (const QGlyphRun &run : layout.glyphRuns(i, 1)) {
            for (const QPointF &at : run.positions())
                left = qMin(left, at.x());
        }
        edges << left;
    }
    return edges;
}

} // namespace

// Store texts in the table and the log: bounded, and kept to their own place in a line.
class TestShownText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shownText_data();
    void shownText();
    void lineAroundAShownTextKeepsItsOrder_data();
    void lineAroundAShownTextKeepsItsOrder();
};

void TestShownText::shownText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");

    const QString max(ShownText::maxLength, QChar(0x540d));
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("short name") << QStringLiteral("电饭煲 4L") << QStringLiteral("电饭煲 4L");
    QTest::newRow("at the limit") << max << max;
    // The limit counts the text without the ellipsis: maxLength + 1 units in, maxLength units and
    // the ellipsis out.
    QTest::newRow("one over") << max + QLatin1Char('x') << max + ellipsis;
    // The emoji is two UTF-16 units, so this text is one unit too long and the limit falls between
    // them. Cutting there would leave half a pair; the whole emoji goes and maxLength - 1 units
    // stay.
    QTest::newRow("pair across the limit")
        << max.left(ShownText::maxLength - 1) + QStringLiteral("😀")
        << max.left(ShownText::maxLength - 1) + ellipsis;
    QTest::newRow("override") << QStringLiteral("\u202eexe.gpj") << QStringLiteral("exe.gpj");
    QTest::newRow("every embedding, override and isolate")
        << QStringLiteral("a\u202ab\u202bc\u202cd\u202de\u202ef\u2066g\u2067h\u2068i\u2069j")
        << QStringLiteral("abcdefghij");
    QTest::newRow("a mark stays") << QStringLiteral("a\u200eb") << QStringLiteral("a\u200eb");
    // U+200F is itself a strong right-to-left character, so it is kept like the other mark but
    // calls for the isolate.
    QTest::newRow("a right-to-left mark is isolated")
        << QStringLiteral("a\u200fb") << fsi + QStringLiteral("a\u200fb") + pdi;
    QTest::newRow("300 unclosed isolates do not count")
        << QString(300, QChar(0x2067)) + QStringLiteral("名") << QStringLiteral("名");
    // Direction controls are dropped before the length is judged, so this text is exactly at the
    // limit and gets no ellipsis.
    QTest::newRow("controls past the limit do not make it longer")
        << max + QString(50, QChar(0x202e)) << max;
    QTest::newRow("right-to-left name") << hebrew << fsi + hebrew + pdi;
    QTest::newRow("Arabic after an override")
        << QStringLiteral("\u202e") + arabic << fsi + arabic + pdi;
    QTest::newRow("Arabic-Indic digits")
        << QStringLiteral("\u0661\u0662") << fsi + QStringLiteral("\u0661\u0662") + pdi;
    // Each Adlam letter is a surrogate pair, so its direction shows only when the two units are
    // read as one code point.
    QTest::newRow("right-to-left beyond the BMP") << adlam << fsi + adlam + pdi;
    // The ellipsis goes inside the isolate, so that it stands at the left end of the name where a
    // right-to-left reader expects it.
    QTest::newRow("long right-to-left name")
        << QString(ShownText::maxLength + 1, hebrew.at(0))
        << fsi + QString(ShownText::maxLength, hebrew.at(0)) + ellipsis + pdi;
}

void TestShownText::shownText()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);

    // The result must pass through unchanged a second time, although max + ellipsis is one unit
    // over the limit and the isolate pair is made of direction controls.
    QCOMPARE(ShownText::bounded(stored), shown);
    // A table cell's text read back and logged is shown as the cell shows it.
    QCOMPARE(ShownText::bounded(shown), shown);
}

void TestShownText::lineAroundAShownTextKeepsItsOrder_data()
{
    QTest::addColumn<QString>("name");
    // The name's characters, shown, from left to right: their indexes in the shown text.
    QTest::addColumn<QVector<int>>("inOrder");

    QTest::newRow("override") << QStringLiteral("\u202eexe.gpj")
                              << QVector<int>{0, 1, 2, 3, 4, 5, 6};
    QTest::newRow("unclosed embedding")
        << QStringLiteral("\u202bab 12") << QVector<int>{0, 1, 2, 3, 4};
    QTest::newRow("unclosed isolate") << QStringLiteral("\u2067ab") << QVector<int>{0, 1};
    // Without the isolate the digits behind the name are drawn to its left.
    QTest::newRow("right-to-left name") << hebrew << QVector<int>{4, 3, 2, 1};
    // No inner order is asked for here; the row only checks that the name stays between the two
    // parts of the line.
    QTest::newRow("Arabic name ending in a digit")
        << arabic + QStringLiteral(" 7") << QVector<int>{};
}

void TestShownText::lineAroundAShownTextKeepsItsOrder()
{
    QFETCH(QString, name);
    QFETCH(QVector<int>, inOrder);
    const QString before = QStringLiteral("开始申请：");
    // A digit right after the name is the hard case: next to right-to-left letters it would be
    // drawn as part of their run.
    const QString after = QStringLiteral(" 2 件");
    const QString shown = ShownText::bounded(name);
    const QVector<qreal> x = leftEdges(before + shown + after);

    const int first = before.size();
    const int end = first + shown.size();
    QVector<qreal> inside;
    for (int i = first; i < end; ++i) {
        // Controls have no visible place of their own, so their edges must not count towards the
        // extent of the name.
        if (!ShownText::isDirectionControl(shown.at(i - first)))
            inside << x.at(i);
    }
    const qreal leftmost = *std::min_element(inside.begin(), inside.end());
    const qreal rightmost = *std::max_element(inside.begin(), inside.end());
    // The line's own text reads left to right, the name in one place within it.
    for (int i = 1; i < first; ++i)
        QVERIFY2(x.at(i - 1) < x.at(i), qPrintable(QString::number(i)));
    QVERIFY(x.at(first - 1) < leftmost);
    // The index end is the first character of the text after the name, its blank.
    QVERIFY(rightmost < x.at(end));
    for (int i = end + 1; i < x.size(); ++i)
        QVERIFY2(x.at(i - 1) < x.at(i), qPrintable(QString::number(i)));
    // The Hebrew name has the isolate's opening at 0 and its letters at 1 to 4, so {4, 3, 2, 1}
    // asks that the last letter be leftmost.
    for (int i = 1; i < inOrder.size(); ++i)
        QVERIFY2(x.at(first + inOrder.at(i - 1)) < x.at(first + inOrder.at(i)),
                 qPrintable(QString::number(i)));
}

QTEST_MAIN(TestShownText)
#include "tst_showntext.moc"
