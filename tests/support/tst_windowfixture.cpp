// The window tests' fixture: one window a test, made when first asked for,
// and nothing of one test left for the next.
#include "app/main.h"
#include "tests/support/windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTextEdit>

// Calls begin() and finish() by hand instead of deriving from the fixture, so that the lines
// finish() gives can be compared; through cleanup() a leftover would fail the test itself.
class TestWindowFixture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowIsMadeAtFirstUseAndGoesAtTheEnd();
    void leftoversAreNamedAndCleared_data();
    void leftoversAreNamedAndCleared();
};

void TestWindowFixture::windowIsMadeAtFirstUseAndGoesAtTheEnd()
{
    // A window open before the test is not the test's: it stays.
    QWidget earlier;
    earlier.show();

    WindowFixture fixture;
    fixture.begin();
    {
        // Written between begin() and the first mainWindow() call, because the window is built in
        // that call.
        QFile config(QStringLiteral("config.ini"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[保留]\n关键词 = 手机\n开关 = 2\n");
    }
    MainWindow &window = fixture.mainWindow();
    QCOMPARE(window.textEdit->toPlainText(), QStringLiteral("手机")); // read after the file came
    QCOMPARE(&fixture.mainWindow(), &window);
    // A QPointer turns null once its object is destroyed, which lets the check after finish() see
    // the deletion without touching a dead window.
    QPointer<MainWindow> made(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The fixture's own window is no leftover even while shown: finish() deletes it before it
    // looks through the top-level windows.
    QCOMPARE(fixture.finish(), QStringList());
    QVERIFY(made.isNull());
    QVERIFY(earlier.isVisible());
    // Without this the next window would read the same file and its text would not be empty.
    QVERIFY(QFile::remove(QStringLiteral("config.ini")));

    // The next test gets a window of its own.
    fixture.begin();
    QPointer<MainWindow> next(&fixture.mainWindow());
    QVERIFY(next->textEdit->toPlainText().isEmpty());
    QCOMPARE(fixture.finish(), QStringList());
    QVERIFY(next.isNull());
}

void TestWindowFixture::leftoversAreNamedAndCleared_data()
{
    QTest::addColumn<QString>("leftover");
    // The one line finish() must give; an empty string stands for no line at all.
    QTest::addColumn<QString>("said");

    // Shown, closed and deleted only when its deletion runs: no leftover.
    QTest::newRow("help window closed") << "closed help" << QString();
    QTest::newRow("help window open")
        << "open help" << QStringLiteral("a window left behind: QFrame \"使用说明\"");
    // Closing only hides this one, and finish() reports new top-level windows whether visible or
    // not.
    QTest::newRow("window closed, never deleted")
        << "closed widget" << QStringLiteral("a window left behind: QWidget \"留下\"");
    // The box is a child of the window and dies with it, so finish() has to name it before the
    // window is deleted.
    QTest::newRow("box of the window")
        << "box" << QStringLiteral("a modal window left open: QMessageBox \"标题\"");
    QTest::newRow("menu of the window")
        << "menu" << QStringLiteral("a popup left open: QMenu \"菜单\"");
    // The path is put together before the folder exists, from the folder current while the rows
    // are built; each row must therefore start there, which finish() sees to by going back.
    QTest::newRow("another working folder") << "folder"
                                            << QStringLiteral("the working folder left at ") +
                                                   QDir::current().filePath(QStringLiteral("sub"));
    // With no record of earlier windows or folder, finish() gives this line alone, yet still
    // deletes the fixture's window.
    QTest::newRow("no begin") << "no begin"
                              << QStringLiteral(
                                     "WindowFixture::init() did not run before the test");
}

void TestWindowFixture::leftoversAreNamedAndCleared()
{
    QFETCH(QString, leftover);
    QFETCH(QString, said);

    const QString folder = QDir::currentPath();
    WindowFixture fixture;
    if (leftover != QLatin1String("no begin"))
        fixture.begin();
    MainWindow &window = fixture.mainWindow();
    QPointer<QWidget> left;
    // Matches both "closed help" and "open help"; they differ only in the close() below.
    if (leftover.endsWith(QLatin1String("help"))) {
        window.action1->trigger();
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->windowTitle() == QStringLiteral("使用说明"))
                left = w;
        }
        QVERIFY(left && left->isVisible());
        if (leftover.startsWith(QLatin1String("closed")))
            left->close();
    } else if (leftover == QLatin1String("closed widget")) {
        left = new QWidget;
        left->setWindowTitle(QStringLiteral("留下"));
        left->show();
        left->close();
    } else if (leftover == QLatin1String("box")) {
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("标题"),
                                    QStringLiteral("正文"), QMessageBox::Ok, &window);
        // open() returns at once, where exec() would wait here for an answer and never reach
        // finish().
        box->open();
        left = box;
        QCOMPARE(QApplication::activeModalWidget(), box);
    } else if (leftover == QLatin1String("menu")) {
        auto *menu = new QMenu(&window);
        menu->setWindowTitle(QStringLiteral("菜单"));
        menu->addAction(QStringLiteral("一项"));
        menu->popup(QPoint(10, 10));
        left = menu;
        // Waits until the menu is the active popup, since finish() finds it only through
        // activePopupWidget().
        QTRY_COMPARE(QApplication::activePopupWidget(), menu);
    } else if (leftover == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(QStringLiteral("sub")));
        QVERIFY(QDir::setCurrent(QStringLiteral("sub")));
    }

    // A list holding one empty string is not equal to an empty list, so the case without leftovers
    // needs its own branch.
    const QStringList expected = said.isEmpty() ? QStringList() : QStringList{said};
    QCOMPARE(fixture.finish(), expected);
    // Null after deletion; the "folder" and "no begin" rows never set it, so for them this holds
    // from the start.
    QVERIFY(left.isNull());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(QDir::currentPath(), folder);
    // Nothing of the test is left for the next one to find.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->windowTitle()));
}

QTEST_MAIN(TestWindowFixture)
#include "tst_windowfixture.moc"
