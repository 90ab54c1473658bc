// The batch worker's pacing, with a short pause.
#include "apply/applyproduct.h"

#include <QSignalSpy>
#include <QTest>

// Runs the batch worker without window or browser and compares what it emits with the expected
// sequence. runBatch() gathers both signals in one list, so their relative order can be checked.
// The stop test uses a pause of an hour, which leaves stop() as the way to end it in time.
class TestApplyProduct : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timeline_data();
    void timeline();
    void secondBatchCountsFromZero();
    void stopWakesThePause();
};

namespace {

// targets(2) gives ("1", "p1") and ("2", "p2"); zero gives an empty list.
ApplyTargets targets(int n)
{
    ApplyTargets list;
    for (int i = 1; i <= n; ++i)
        list.append({QString::number(i), QStringLiteral("p%1").arg(i)});
    return list;
}

// Runs one batch and returns its emissions in order: "apply <id>" or the state text.
QStringList runBatch(int n)
{
    ApplyProduct worker(targets(n), std::chrono::milliseconds(1));
    QStringList events;
    // Direct connections run the lambdas in the worker's thread. Queued ones would need an event
    // loop here, but wait() blocks this thread. The list is read after wait(), so it needs no
    // lock.
    QObject::connect(
        &worker, &ApplyProduct::singal_product, &worker,
        [&events](const ApplyTarget &t) { events << QStringLiteral("apply ") + t.product_id; },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &ApplyProduct::singal_state, &worker,
        [&events](const QString &text) { events << text; }, Qt::DirectConnection);
    worker.start();
    worker.wait();
    return events;
}

} // namespace

void TestApplyProduct::timeline_data()
{
    QTest::addColumn<int>("targets");
    QTest::addColumn<int>("applications");
    QTest::addColumn<int>("limitMessages");
    QTest::newRow("none") << 0 << 0 << 0;
    QTest::newRow("three") << 3 << 3 << 0;
    QTest::newRow("49") << 49 << 49 << 0;
    QTest::newRow("50") << 50 << 50 << 1;
    // The 50th application brings one message, and targets 51 to 53 bring one each instead of an
    // application: 1 + 3 = 4.
    QTest::newRow("53") << 53 << 50 << 4;
}

void TestApplyProduct::timeline()
{
    QFETCH(int, targets);
    QFETCH(int, applications);
    QFETCH(int, limitMessages);
    const QStringList events = runBatch(targets);
    QStringList expected;
    for (int i = 1; i <= applications; ++i)
        expected << QStringLiteral("apply %1").arg(i);
    for (int i = 0; i < limitMessages; ++i)
        expected << QStringLiteral("今日已达申请上限，请明天再试！");
    QCOMPARE(events, expected);
}

void TestApplyProduct::secondBatchCountsFromZero()
{
    QCOMPARE(runBatch(60).count(QStringLiteral("apply 50")), 1);
    const QStringList again = runBatch(60);
    QCOMPARE(again.first(), QStringLiteral("apply 1"));
    QCOMPARE(again.filter(QStringLiteral("apply ")).size(), 50);
}

void TestApplyProduct::stopWakesThePause()
{
    ApplyProduct worker(targets(3), std::chrono::hours(1));
    QSignalSpy handedOut(&worker, &ApplyProduct::singal_product);
    worker.start();
    // The first target is out, so the worker now faces the hour's pause.
    QTRY_COMPARE(handedOut.count(), 1);
    worker.stop();
    QVERIFY(worker.wait(5000));
    QCOMPARE(handedOut.count(), 1);
}

QTEST_GUILESS_MAIN(TestApplyProduct)
#include "tst_applyproduct.moc"
