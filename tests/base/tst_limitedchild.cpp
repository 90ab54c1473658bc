// Running a helper under limits: what it is given, what it keeps of this
// process, and how it is stopped.
#include "base/limitedchild.h"
#include "base/messages.h"
#include "tests/support/sessionlog.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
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
    void setUpThatFailsIsNotStarted_data();
    void setUpThatFailsIsNotStarted();
    void inputAndOutputOfAnyLength();
    void runsUnderItsLimitsWithNothingInherited();
    void writesNothingIntoThisProcesssStandardError();
    void leavesNothingRunning_data();
    void leavesNothingRunning();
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

void TestLimitedChild::setUpThatFailsIsNotStarted_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("openFiles");
    QTest::addColumn<QString>("error");

    QTest::newRow("missing") << "/nonexistent/helper" << 16 << ProcessText::programMissing();
    QTest::newRow("not executable") << "{dir}/plain" << 16 << FileText::permissionDenied();
    QTest::newRow("no program inside") << "{dir}/empty" << 16 << ProcessText::notAProgram();
    // A limit the system refuses even to root: the child fails before the exec.
    QTest::newRow("limit refused")
        << "/bin/true" << 64 * 1024 * 1024 << FileText::permissionDenied();
}

void TestLimitedChild::setUpThatFailsIsNotStarted()
{
    QFETCH(QString, program);
    QFETCH(int, openFiles);
    QFETCH(QString, error);

    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly) && plain.write("#!/bin/sh\n") > 0);
    plain.close();
    QFile empty(dir.filePath(QStringLiteral("empty")));
    QVERIFY(empty.open(QIODevice::WriteOnly) && empty.write("\x01\x02") == 2);
    empty.close();
    QVERIFY(empty.setPermissions(QFile::ReadOwner | QFile::ExeOwner));

    LimitedChild::Limits l = limits(5000);
    l.openFiles = openFiles;
    const Outcome outcome =
        LimitedChild::run(QString(program).replace(QStringLiteral("{dir}"), dir.path()), {}, {}, l);
    QCOMPARE(outcome.status, Outcome::NotStarted);
    QCOMPARE(outcome.error, error);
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

void TestLimitedChild::writesNothingIntoThisProcesssStandardError()
{
    // This process's standard error a regular file, as a desktop session's log
    // is: a line of the helper's there would meet its limit on files.
    Outcome outcome;
    qint64 written = -1;
    {
        SessionLog log;
        QVERIFY(log.isRedirected());
        outcome =
            shell(QStringLiteral("echo a warning >&2; readlink /proc/self/fd/2"), limits(5000));
        written = log.written();
    }
    QCOMPARE(outcome.status, Outcome::Exited);
    QCOMPARE(outcome.code, 0);
    QCOMPARE(outcome.output, QByteArray("/dev/null\n"));
    QCOMPARE(written, 0);
}

void TestLimitedChild::leavesNothingRunning_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<Outcome::Status>("status");

    // The child it leaves behind writes its pid first; it keeps no output open.
    const QString leave = QStringLiteral("sleep 60 >/dev/null & echo $!; ");
    QTest::newRow("ends") << leave + QLatin1String("exit 0") << Outcome::Exited;
    QTest::newRow("crashes") << leave + QLatin1String("kill -SEGV $$") << Outcome::Signalled;
    QTest::newRow("never ends") << leave + QLatin1String("exec sleep 60") << Outcome::TimedOut;
    QTest::newRow("endless output") << leave + QLatin1String("exec yes") << Outcome::TooMuch;
    // A child that keeps its output open holds the call to its wall time.
    QTest::newRow("child keeps the output")
        << QStringLiteral("sleep 60 & echo $!") << Outcome::TimedOut;
}

void TestLimitedChild::leavesNothingRunning()
{
    QFETCH(QString, script);
    QFETCH(Outcome::Status, status);

    const Outcome outcome = shell(script, limits(500, 64 * 1024));
    QCOMPARE(outcome.status, status);
    bool isNumber = false;
    const int left = outcome.output.split('\n').value(0).toInt(&isNumber);
    QVERIFY2(isNumber && left > 0, outcome.output.left(100).constData());
    // Killed: gone, or ended and not yet reaped by whoever took it over. The
    // kill is sent before the call returns; the system ends it soon after.
    const auto ended = [left] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(left));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray fields = stat.readAll();
        const QByteArray state = fields.mid(fields.lastIndexOf(')') + 2, 1);
        return state == "Z" || state == "X";
    };
    QTRY_VERIFY_WITH_TIMEOUT(ended(), 10000);
}

QTEST_GUILESS_MAIN(TestLimitedChild)
#include "tst_limitedchild.moc"
