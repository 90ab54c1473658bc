// Running a helper under limits: what it is given, what it keeps of this
// process, and how it is stopped.
#include "base/limitedchild.h"

#include <QElapsedTimer>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

Q_DECLARE_METATYPE(LimitedChild::Outcome::Status)

class TestLimitedChild : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endsAsTheProgramEnds_data();
    void endsAsTheProgramEnds();
    void missingProgramIsNotStarted();
    void inputAndOutputOfAnyLength();
    void runsUnderItsLimitsWithNothingInherited();
};

namespace {

using LimitedChild::Outcome;

LimitedChild::Limits limits(int waitMs, qint64 maxOutputBytes = 1024 * 1024)
{
    LimitedChild::Limits l;
    l.waitMs = waitMs;
    l.cpuSeconds = 1;
    l.addressSpaceBytes = 512LL * 1024 * 1024;
    l.openFiles = 16;
    l.maxOutputBytes = maxOutputBytes;
    return l;
}

Outcome shell(const QString &script, const LimitedChild::Limits &l, const QByteArray &input = {})
{
    return LimitedChild::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, input, l);
}

} // namespace

void TestLimitedChild::endsAsTheProgramEnds_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<qint64>("maxOutput");
    QTest::addColumn<Outcome::Status>("status");
    QTest::addColumn<int>("code");

    const qint64 mb = 1024 * 1024;
    QTest::newRow("exit status") << "exit 3" << 5000 << mb << Outcome::Exited << 3;
    QTest::newRow("crash") << "kill -SEGV $$" << 5000 << mb << Outcome::Signalled << SIGSEGV;
    // A busy loop meets the CPU limit long before the wall time.
    QTest::newRow("CPU limit") << "while :; do :; done" << 20000 << mb << Outcome::Signalled
                               << SIGXCPU;
    QTest::newRow("never ends") << "exec sleep 60" << 300 << mb << Outcome::TimedOut << 0;
    // Closing its output is not ending: it is still stopped at the wall time.
    QTest::newRow("closes its output, then lingers")
        << "exec >&-; exec sleep 60" << 300 << mb << Outcome::TimedOut << 0;
    QTest::newRow("endless output") << "exec yes" << 5000 << qint64{4096} << Outcome::TooMuch << 0;
}

void TestLimitedChild::endsAsTheProgramEnds()
{
    QFETCH(QString, script);
    QFETCH(int, waitMs);
    QFETCH(qint64, maxOutput);
    QFETCH(Outcome::Status, status);
    QFETCH(int, code);

    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = shell(script, limits(waitMs, maxOutput));
    QCOMPARE(outcome.status, status);
    QCOMPARE(outcome.code, code);
    QVERIFY(outcome.error.isEmpty());
    if (status == Outcome::TimedOut)
        QVERIFY2(clock.elapsed() < waitMs + 1000, qPrintable(QString::number(clock.elapsed())));
    if (status == Outcome::TooMuch)
        QVERIFY(outcome.output.size() <= maxOutput);
}

void TestLimitedChild::missingProgramIsNotStarted()
{
    const Outcome missing =
        LimitedChild::run(QStringLiteral("/nonexistent/helper"), {}, {}, limits(5000));
    QCOMPARE(missing.status, Outcome::NotStarted);
    QCOMPARE(missing.error, QString::fromLocal8Bit(std::strerror(ENOENT)));
}

void TestLimitedChild::inputAndOutputOfAnyLength()
{
    // More than a pipe holds either way, so neither side may wait on the other.
    QByteArray input(3 * 1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < input.size(); ++i)
        input[i] = static_cast<char>(i * 7 + i / 251);
    const Outcome copied =
        LimitedChild::run(QStringLiteral("/bin/cat"), {}, input, limits(10000, input.size()));
    QCOMPARE(copied.status, Outcome::Exited);
    QCOMPARE(copied.code, 0);
    QVERIFY(copied.output == input);

    // Arguments arrive as they are, one each.
    const Outcome spaced =
        LimitedChild::run(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"), QStringLiteral("printf '%s|' \"$1\""),
                           QStringLiteral("x"), QStringLiteral("a b;c")},
                          {}, limits(5000));
    QCOMPARE(spaced.output, QByteArray("a b;c|"));
}

void TestLimitedChild::runsUnderItsLimitsWithNothingInherited()
{
    // A descriptor this process may hand on (no close-on-exec) does not reach it.
    const int open = ::open("/dev/null", O_RDONLY);
    QVERIFY(open > 2);
    const QString script =
        QStringLiteral("ulimit -c; ulimit -f; ulimit -n; ulimit -t; ulimit -v; "
                       "if [ -e /proc/self/fd/%1 ]; then echo open; else echo closed; fi; "
                       "f=/tmp/varnick-limitedchild-$$; (echo x > $f); echo $?; rm -f $f")
            .arg(open);
    const Outcome outcome = shell(script, limits(20000));
    ::close(open);
    QVERIFY2(outcome.status == Outcome::Exited,
             qPrintable(QStringLiteral("status %1, code %2, output %3")
                            .arg(outcome.status)
                            .arg(outcome.code)
                            .arg(QString::fromLocal8Bit(outcome.output))));
#if defined(__SANITIZE_ADDRESS__)
    const QByteArray addressSpace = "unlimited";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    const QByteArray addressSpace = "unlimited";
#else
    const QByteArray addressSpace = "524288";
#endif
#else
    const QByteArray addressSpace = "524288";
#endif
    // No core, no file written (a write meets SIGXFSZ), 16 descriptors, 1 s
    // of CPU, 512 MB (in KB).
    QCOMPARE(outcome.output, "0\n0\n16\n1\n" + addressSpace + "\nclosed\n" +
                                 QByteArray::number(128 + SIGXFSZ) + "\n");
}

QTEST_GUILESS_MAIN(TestLimitedChild)
#include "tst_limitedchild.moc"
