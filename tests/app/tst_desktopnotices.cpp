// Long work shown on the desktop while the window is out of sight: the batch's
// progress on the task-bar entry and a notice when a batch or a long fetch
// ends, against a stand-in dock and notice service on the test's own session
// bus.
#include "app/desktopnotices.h"
#include "app/main.h"
#include "tests/support/catalogue.h"
#include "tests/support/fakestore.h"
#include "tests/support/guitest.h"
#include "tests/support/standindesktop.h"
#include "tests/support/windowfixture.h"

#include <QCheckBox>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QWidget>

#include <memory>

// Each test puts up its own StandInDesktop, works the real window through its buttons and then
// reads back what reached the bus: `updates` and progressSteps() for the dock, `notices` for the
// notice service. A slot ending in `_data` supplies the rows for the slot of the same name.
class TestDesktopNotices : public WindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    // Stands in front of the fixture's init(), so it has to call that one itself.
    void init();
    void batchShowsProgressAndNoticeOutOfSight_data();
    void batchShowsProgressAndNoticeOutOfSight();
    void choosingTheNoticeBringsTheWindowBack();
    void longFetchOutOfSightEndsWithItsLastLogLine_data();
    void longFetchOutOfSightEndsWithItsLastLogLine();
    void withoutNoticeServiceTheLogStaysAndALaterServiceServes();
    void closingTheWindowTakesTheProgressOff();
};

namespace {

const QString entryPath = QStringLiteral("/io/github/varnick/varnick/LauncherEntry");
const QString entryUri = QStringLiteral("application://varnick.desktop");
// Port 1 of this machine, so asking for a product's picture never leaves the computer.
const QString noPicture = QStringLiteral("https://127.0.0.1:1/none.png");

// A QVERIFY that fails here returns from this helper alone; the test is marked as failed but goes
// on to its next line.
void showWindow(MainWindow &window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

// Starts a batch of the named products, one every `pause`.
void startBatch(MainWindow &window, const QStringList &names,
                std::chrono::milliseconds pause = std::chrono::milliseconds(300))
{
    window.batchPause = pause;
    window.filtrated_items.clear();
    // Ids count from 1: two names give the products "1" and "2".
    for (int i = 0; i < names.size(); ++i)
        window.filtrated_items.append(
            TestCatalogue::row(names[i], QStringLiteral("1"), noPicture, QString::number(i + 1)));
    // waitForBatchEnd() looks for the closing words anywhere in the log, so words left by an
    // earlier batch would end its wait at once.
    window.textBrowser->clear();
    window.pushButton_4->click();
}

void waitForBatchEnd(const MainWindow &window)
{
    // Polls with the event loop running, so the batch can go on meanwhile, for up to 30 s rather
    // than Qt Test's usual 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(
        window.textBrowser->toPlainText().contains(QStringLiteral("结束工作！")), 30000);
}

// Long enough for a notice under way to arrive.
void waitForStragglers()
{
    QTest::qWait(1500);
}

} // namespace

void TestDesktopNotices::init()
{
    WindowFixture::init();
    FakeStore::setRoutes({});
    FakeStore::clearRequests();
}

void TestDesktopNotices::batchShowsProgressAndNoticeOutOfSight_data()
{
    QTest::addColumn<bool>("inSight");
    QTest::newRow("out of sight") << false;
    QTest::newRow("in sight") << true;
}

void TestDesktopNotices::batchShowsProgressAndNoticeOutOfSight()
{
    QFETCH(bool, inSight);
    StandInDesktop desktop;
    QVERIFY2(desktop.failure().isEmpty(), qPrintable(desktop.failure()));
    MainWindow &window = mainWindow();
    showWindow(window);
    // Held outside the branch below so that the other window lives to the end of the test and
    // keeps the main window inactive. Stays empty in the "in sight" row.
    std::unique_ptr<QWidget> other;
    if (inSight) {
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    } else {
        other = GuiTest::otherWindowActive();
        QVERIFY(!window.isActiveWindow());
    }

    startBatch(window, {QStringLiteral("甲"), QStringLiteral("乙")});
    waitForBatchEnd(window);
    // One step per product, as done over total: 1/2 is "0.5", 2/2 is "1", and "hidden" follows at
    // the end. Both rows expect the same steps, since progress does not depend on the window being
    // in sight.
    QTRY_COMPARE(desktop.progressSteps(), QStringList({QStringLiteral("0.5"), QStringLiteral("1"),
                                                       QStringLiteral("hidden")}));
    for (const StandInDesktop::Update &u : qAsConst(desktop.updates)) {
        QCOMPARE(u.path, entryPath);
        QCOMPARE(u.appUri, entryUri);
    }
    // Without this pause the count below could pass too early: a notice that should not come, or a
    // second one, might still be under way.
    waitForStragglers();
    QCOMPARE(desktop.notices.size(), inSight ? 0 : 1);
    if (!inSight) {
        const StandInDesktop::Notice &notice = desktop.notices.first();
        QCOMPARE(notice.summary, QStringLiteral("结束工作！"));
        QCOMPARE(notice.body, QStringLiteral("本次共申请 2 个商品"));
        // Actions go over the bus as a flat list of pairs, key before label. "default" is the key
        // that choosing the notice itself sends back.
        QCOMPARE(notice.actions,
                 QStringList({QStringLiteral("default"), QStringLiteral("显示窗口")}));
        QCOMPARE(notice.appName, QStringLiteral("Varnick"));
        QCOMPARE(notice.icon, QStringLiteral("varnick"));
        QCOMPARE(notice.hints.value(QStringLiteral("desktop-entry")).toString(),
                 QStringLiteral("varnick"));
    }
    // The log is the batch's, nothing more.
    QCOMPARE(window.textBrowser->toPlainText(),
             QStringLiteral("开始批量申请操作\n\n\n开始申请：甲\n\n开始申请：乙\n\n结束工作！"));
}

void TestDesktopNotices::choosingTheNoticeBringsTheWindowBack()
{
    StandInDesktop desktop;
    QVERIFY2(desktop.failure().isEmpty(), qPrintable(desktop.failure()));
    MainWindow &window = mainWindow();
    showWindow(window);
    const std::unique_ptr<QWidget> other = GuiTest::otherWindowActive();
    startBatch(window, {QStringLiteral("甲")});
    QTRY_COMPARE_WITH_TIMEOUT(desktop.notices.size(), 1, 30000);
    // The service gives out the id, and a later choice is matched by it.
    const uint id = desktop.notices.first().id;

    // Another notice's choice, or another action of this one, is not ours.
    Q_EMIT desktop.ActionInvoked(id + 1, QStringLiteral("default"));
    Q_EMIT desktop.ActionInvoked(id, QStringLiteral("snooze"));
    // Nothing is expected to happen, so there is no condition to poll for; the test waits and then
    // checks that the focus has not moved.
    waitForStragglers();
    QVERIFY(other->isActiveWindow());

    desktop.choose(id);
    QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), 10000);
    QVERIFY(!other->isActiveWindow());
}

void TestDesktopNotices::longFetchOutOfSightEndsWithItsLastLogLine_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("notice"); // empty: none
    // Taken from the program's own threshold plus 600 ms, so the slow rows stay beyond it if
    // longFetch changes.
    const int slow = static_cast<int>(DesktopNotices::longFetch.count()) + 600;
    QTest::newRow("slow list") << slow << 200 << QStringLiteral("排序完毕！");
    QTest::newRow("slow failure") << slow << 500
                                  << QStringLiteral("所有分类均获取失败，商品列表保持不变");
    // Answers at once and so stays under the threshold: even out of sight, a short fetch gives no
    // notice.
    QTest::newRow("quick list") << 0 << 200 << QString();
}

void TestDesktopNotices::longFetchOutOfSightEndsWithItsLastLogLine()
{
    QFETCH(int, delayMs);
    QFETCH(int, status);
    QFETCH(QString, notice);
    QJsonObject route =
        FakeStore::answer(TestCatalogue::categoryBody({TestCatalogue::offered(
                              QStringLiteral("甲"), QStringLiteral("5"), QStringLiteral("1"))}),
                          QStringLiteral("application/javascript; charset=utf-8"), status);
    route[QStringLiteral("delay_ms")] = delayMs;
    // One address is enough because the test ticks a single category, checkBox_4.
    FakeStore::setRoutes(
        QJsonObject{{QStringLiteral("/mtp-web/api/index/batchCategoryProductBriefInfoByPageList/"
                                    "getFreeTabData-1-103--1-1000.jsonp"),
                     route}});
    StandInDesktop desktop;
    QVERIFY2(desktop.failure().isEmpty(), qPrintable(desktop.failure()));
    MainWindow &window = mainWindow();
    showWindow(window);
    GuiTest::tickCategories(window, {window.checkBox_4});
    const std::unique_ptr<QWidget> other = GuiTest::otherWindowActive();

    window.textBrowser->clear();
    window.pushButton_3->click();
    // The thread being finished is the signal here, as the last log line differs from row to row.
    QTRY_VERIFY_WITH_TIMEOUT(window.get_thread.get()->isFinished(), 30000);
    waitForStragglers();
    if (notice.isEmpty()) {
        QCOMPARE(desktop.notices.size(), 0);
    } else {
        QCOMPARE(desktop.notices.size(), 1);
        QCOMPARE(desktop.notices.first().summary, QStringLiteral("获取列表结束！"));
        QCOMPARE(desktop.notices.first().body, notice);
    }
    // A fetch has no share done to show, so the dock must hear nothing from it, slow or quick.
    QVERIFY(desktop.updates.isEmpty());
}

void TestDesktopNotices::withoutNoticeServiceTheLogStaysAndALaterServiceServes()
{
    MainWindow &window = mainWindow();
    showWindow(window);
    const std::unique_ptr<QWidget> other = GuiTest::otherWindowActive();
    const QString batchLog = QStringLiteral("开始批量申请操作\n\n\n开始申请：甲\n\n结束工作！");
    {
        // A dock, but nobody serves notices.
        StandInDesktop dock(false);
        QVERIFY2(dock.failure().isEmpty(), qPrintable(dock.failure()));
        startBatch(window, {QStringLiteral("甲")});
        waitForBatchEnd(window);
        // A batch of one goes straight to "1". The dock is served even though nobody takes
        // notices.
        QTRY_COMPARE(dock.progressSteps(),
                     QStringList({QStringLiteral("1"), QStringLiteral("hidden")}));
        waitForStragglers();
        QCOMPARE(window.textBrowser->toPlainText(), batchLog);
    }

    StandInDesktop desktop;
    QVERIFY2(desktop.failure().isEmpty(), qPrintable(desktop.failure()));
    startBatch(window, {QStringLiteral("甲")});
    waitForBatchEnd(window);
    QTRY_COMPARE_WITH_TIMEOUT(desktop.notices.size(), 1, 10000);
    QCOMPARE(desktop.notices.first().body, QStringLiteral("本次共申请 1 个商品"));
    QCOMPARE(window.textBrowser->toPlainText(), batchLog);
}

void TestDesktopNotices::closingTheWindowTakesTheProgressOff()
{
    StandInDesktop desktop;
    QVERIFY2(desktop.failure().isEmpty(), qPrintable(desktop.failure()));
    MainWindow &window = mainWindow();
    showWindow(window);
    // Another window keeps the program running, as an About window does.
    const std::unique_ptr<QWidget> other = GuiTest::otherWindowActive();
    // With a minute between products, the batch is sure to be waiting after the first one when the
    // window closes.
    startBatch(window, {QStringLiteral("甲"), QStringLiteral("乙")}, std::chrono::seconds(60));
    QTRY_COMPARE_WITH_TIMEOUT(desktop.progressSteps(), QStringList({QStringLiteral("0.5")}), 10000);

    // At once, while the batch still waits for its next product.
    window.close();
    QTRY_COMPARE_WITH_TIMEOUT(desktop.progressSteps(),
                              QStringList({QStringLiteral("0.5"), QStringLiteral("hidden")}),
                              10000);
    // The batch has not ended, so the "hidden" above came from closing the window and not from the
    // batch's own last step.
    QVERIFY(window.get_thread.isRunning());
}

QTEST_MAIN(TestDesktopNotices)
#include "tst_desktopnotices.moc"
