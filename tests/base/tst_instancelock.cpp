// The one-instance lock on the working folder.
#include "base/instancelock.h"
#include "base/localfile.h"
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

void TestInstanceLock::secondTakeIsBusyWhateverHappensToTheFolderFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(InstanceLock::take(dir.path()).status, InstanceLock::Result::Taken);
    // Nothing in the folder can be removed to free it: a second take, by
    // another descriptor as another program's would be, finds it held.
    QFile(dir.filePath(QStringLiteral("varnick.lock"))).remove();
    QCOMPARE(InstanceLock::take(dir.path()).status, InstanceLock::Result::Busy);
    QCOMPARE(InstanceLock::take(dir.path() + QStringLiteral("/.")).status,
             InstanceLock::Result::Busy);
}

void TestInstanceLock::readOnlyFolderIsLockedAndSaidUnwritable()
{
    QTemporaryDir dir;
    SmallFileSystem small(dir.filePath(QStringLiteral("ro")));
    if (!small.mounted())
        QSKIP("mounting a tmpfs needs root");
    QCOMPARE(LocalFile::whyNotWritable(small.path()), std::nullopt);
    QCOMPARE(::mount(nullptr, QFile::encodeName(small.path()).constData(), nullptr,
                     MS_REMOUNT | MS_RDONLY, nullptr),
             0);
    QCOMPARE(InstanceLock::take(small.path()).status, InstanceLock::Result::Taken);
    QCOMPARE(InstanceLock::take(small.path()).status, InstanceLock::Result::Busy);
    QCOMPARE(LocalFile::whyNotWritable(small.path()), QStringLiteral("文件系统为只读"));
}

void TestInstanceLock::failureSaysWhyInWords()
{
    QTemporaryDir dir;
    const InstanceLock::Result gone = InstanceLock::take(dir.filePath(QStringLiteral("gone")));
    QCOMPARE(gone.status, InstanceLock::Result::Failed);
    QCOMPARE(gone.error, QStringLiteral("文件夹不存在"));

    // A folder that may not be read, as another user's would be.
    const QString closed = dir.filePath(QStringLiteral("closed"));
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ExeOther));
    QVERIFY(QDir().mkdir(closed));
    QVERIFY(QFile::setPermissions(closed, QFile::WriteOwner | QFile::ExeOwner));
    const auto deniedInWords = [&closed] {
        const InstanceLock::Result denied = InstanceLock::take(closed);
        return denied.status == InstanceLock::Result::Failed &&
               denied.error == QStringLiteral("没有权限");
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
