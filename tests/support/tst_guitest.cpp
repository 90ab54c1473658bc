// Answering the next message box, however late it comes.
#include "tests/support/guitest.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

class TestGuiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void boxIsAnsweredWhenItComes_data();
    void boxIsAnsweredWhenItComes();
};

void TestGuiTest::boxIsAnsweredWhenItComes_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::newRow("at once") << 0;
    // A box that comes after the first look must still be answered.
    QTest::newRow("late") << 1500;
}

void TestGuiTest::boxIsAnsweredWhenItComes()
{
    QFETCH(int, delayMs);
    GuiTest::Answered seen;
    GuiTest::answerNextBox(QMessageBox::No, &seen);
    QMessageBox::StandardButton pressed = QMessageBox::NoButton;
    QTimer::singleShot(delayMs, this, [&pressed] {
        pressed = QMessageBox::question(nullptr, QStringLiteral("标题"), QStringLiteral("正文"),
                                        QMessageBox::Yes | QMessageBox::No);
    });
    // Should the box stay unanswered, it goes away before ctest's limit.
    QTimer::singleShot(delayMs + 10000, [] {
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    QTRY_VERIFY_WITH_TIMEOUT(pressed != QMessageBox::NoButton, delayMs + 12000);
    QCOMPARE(pressed, QMessageBox::No);
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QStringLiteral("标题"));
    QCOMPARE(seen.text, QStringLiteral("正文"));
    QCOMPARE(seen.choices.size(), 2);
}

QTEST_MAIN(TestGuiTest)
#include "tst_guitest.moc"
