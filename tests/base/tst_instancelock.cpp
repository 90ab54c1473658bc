// The one-instance lock on the working folder.
#include "base/instancelock.h"
#include "base/localfile.h"
#include "tests/support/expected.h"
#include "tests/support/smallfilesystem.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

class TestInstanceLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondTakeIsBusyWhateverHappensToTheFolderFiles();
    void readOnlyFolderIsLockedAndSaidUnwritable();
    void failureSaysWhyInWords();
};

namespace {

// How a take went, in words: "taken", "busy", or "failed: " and why.
QString outcome(const Expected<void, InstanceLock::Failure> &lock)
{
    if (lock)
        return QStringLiteral("taken");
    if (lock.reason().kind == InstanceLock::Failure::Busy)
        return QStringLiteral("busy");
    return QStringLiteral("failed: ") + lock.reason().text;
}

} // namespace

void TestInstanceLock::secondTakeIsBusyWhateverHappensToTheFolderFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(outcome(InstanceLock::take(dir.path())), QStringLiteral("taken"));
    // Nothing in the folder can be removed to free it: a second take, by
    // another descriptor as another program's would be, finds it held.
    QFile(dir.filePath(QStringLiteral("varnick.lock"))).remove();
    QCOMPARE(outcome(InstanceLock::take(dir.path())), QStringLiteral("busy"));
    QCOMPARE(outcome(InstanceLock::take(dir.path() + QStringLiteral("/."))),
             QStringLiteral("busy"));
}

void TestInstanceLock::readOnlyFolderIsLockedAndSaidUnwritable()
{
    QTemporaryDir dir;
    SmallFileSystem small(dir.filePath(QStringLiteral("ro")));
    if (!small.mounted())
        QSKIP("mounting a tmpfs needs root");
    VERIFY_OK(LocalFile::canWriteIn(small.path()));
    QCOMPARE(::mount(nullptr, QFile::encodeName(small.path()).constData(), nullptr,
                     MS_REMOUNT | MS_RDONLY, nullptr),
             0);
    QCOMPARE(outcome(InstanceLock::take(small.path())), QStringLiteral("taken"));
    QCOMPARE(outcome(InstanceLock::take(small.path())), QStringLiteral("busy"));
    QCOMPARE(reasonOf(LocalFile::canWriteIn(small.path())), QStringLiteral("文件系统为只读"));
}

void TestInstanceLock::failureSaysWhyInWords()
{
    QTemporaryDir dir;
    QCOMPARE(outcome(InstanceLock::take(dir.filePath(QStringLiteral("gone")))),
             QStringLiteral("failed: 文件夹不存在"));

    // A folder that may not be read, as another user's would be.
    const QString closed = dir.filePath(QStringLiteral("closed"));
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ExeOther));
    QVERIFY(QDir().mkdir(closed));
    QVERIFY(QFile::setPermissions(closed, QFile::WriteOwner | QFile::ExeOwner));
    const auto deniedInWords = [&closed] {
        return outcome(InstanceLock::take(closed)) == QStringLiteral("failed: 没有权限");
    };
    if (::geteuid() != 0) {
        QVERIFY(deniedInWords());
        return;
    }
    // Root reads every folder: asked as the user nobody, in a child.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0)
        ::_exit(::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0 &&
                        deniedInWords()
                    ? 0
                    : 1);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"
