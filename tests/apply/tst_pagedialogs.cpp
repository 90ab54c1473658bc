// One page load's share of the log for its dialogs.
#include "apply/pagedialogs.h"

#include <QTest>

class TestPageDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shareOfOnePage_data();
    void shareOfOnePage();
};

void TestPageDialogs::shareOfOnePage_data()
{
    QTest::addColumn<int>("dialogs");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("whenLeft");
    QTest::newRow("none") << 0 << 0 << QString();
    QTest::newRow("all listed") << 20 << 20 << QString();
    QTest::newRow("one past") << 21 << 20
                              << QStringLiteral(
                                     "网页 b.cn 另有 1 个对话框，已自动应答，未逐条列出");
    QTest::newRow("many past") << 100000 << 20
                               << QStringLiteral(
                                      "网页 b.cn 另有 99980 个对话框，已自动应答，未逐条列出");
}

void TestPageDialogs::shareOfOnePage()
{
    QFETCH(int, dialogs);
    QFETCH(int, shown);
    QFETCH(QString, whenLeft);
    PageDialogs log;
    // A page before, with dialogs left out: its count does not carry over.
    for (int i = 0; i < 30; ++i)
        log.answered(QStringLiteral("a.cn"), QStringLiteral("a"));
    QVERIFY(log.pageLeft());

    QStringList lines;
    for (int i = 1; i <= dialogs; ++i) {
        // The first one left out names its host in the count.
        const QString host = i <= 21 ? QStringLiteral("b.cn") : QStringLiteral("c.cn");
        if (const std::optional<QString> line = log.answered(host, QString::number(i)))
            lines << *line;
    }
    QStringList expected;
    for (int i = 1; i <= shown; ++i)
        expected << QString::number(i);
    QCOMPARE(lines, expected);
    QCOMPARE(log.pageLeft().value_or(QString()), whenLeft);
    QVERIFY(!log.pageLeft()); // said once
}

QTEST_GUILESS_MAIN(TestPageDialogs)
#include "tst_pagedialogs.moc"
