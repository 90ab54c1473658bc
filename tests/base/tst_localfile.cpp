// Reading and replacing the program's own files, whatever stands at their names.
#include "base/localfile.h"
#include "tests/support/expected.h"
#include "tests/support/smallfilesystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using Kind = LocalFile::ReadFailure::Kind;
// Test data columns are kept in QVariant, which takes a type of this kind only once it is declared
// to the meta-type system. addColumn and QFETCH below depend on it.
Q_DECLARE_METATYPE(std::optional<Kind>) // nothing: read

class TestLocalFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function, and again before each row of a data-driven
    // one, so no row sees the files of another.
    void init();
    void readsOnlyRegularFilesWithinTheLimit_data();
    void readsOnlyRegularFilesWithinTheLimit();
    void saveLeavesEveryOtherFileAlone();
    void failedSaveLeavesTheOldFile_data();
    void failedSaveLeavesTheOldFile();
    void saveKeepsRightsAndLinks();
    void saveGoesOnlyIntoARegularFile_data();
    void saveGoesOnlyIntoARegularFile();
    void saveFollowsLinksAsTheReadDid();
    void saveWorksNearThePathLimit();
    void moveAsideNeverReplacesABackup();

private:
    // Held by pointer because init() renews it: assigning a new folder destroys the old
    // QTemporaryDir, which removes its folder with what is left in it.
    std::unique_ptr<QTemporaryDir> dir;
};

namespace {

// Creates or truncates the file; the QFile destructor flushes and closes it. A failed check marks
// the test as failed but returns from this helper alone, and the calling test goes on.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(content), qint64(content.size()));
}

// Reads through the code under test, up to 1 MiB. A failed read gives an empty array, the same as
// an empty file, so callers compare with content that is not empty.
QByteArray contentOf(const QString &path)
{
    return LocalFile::readRegular(path, 1 << 20).valueOr(QByteArray());
}

// Hidden is needed because the copies a save makes begin with a dot, and System because pipes,
// sockets, devices and dangling links are otherwise left out. A missed entry would let a leftover
// pass unnoticed.
QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    // QDir's own order ignores case by default. A plain sort gives the order that sort() gives the
    // expected lists.
    names.sort();
    return names;
}

// Follows links, so it tells the rights of the file a link leads to. The mask drops the file type
// and keeps the permission, set-id and sticky bits; -1, for a failed stat, equals no mode.
int modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

void TestLocalFile::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

// Each row names what is put at "f", the byte limit, and the failure with its message. The plain
// content is 10 bytes long: a limit of 10 still reads it, 9 refuses it.
void TestLocalFile::readsOnlyRegularFilesWithinTheLimit_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<std::optional<Kind>>("failure");
    QTest::addColumn<QString>("error");

    // The values are typed as optionals because a row's value must have exactly the type of its
    // column; a bare Kind would not match. The same goes for the qint64 casts.
    const std::optional<Kind> ok;
    const std::optional<Kind> tooLarge = Kind::TooLarge;
    const std::optional<Kind> missing = Kind::Missing;
    const std::optional<Kind> notRegular = Kind::NotRegular;
    QTest::newRow("regular file") << "regular" << qint64(16) << ok << QString();
    QTest::newRow("exactly the limit") << "regular" << qint64(10) << ok << QString();
    // The message gives whole KB, so a limit of 9 bytes shows as 0.
    QTest::newRow("one byte over")
        << "regular" << qint64(9) << tooLarge << QStringLiteral("f 超过 0 KB，未读取");
    QTest::newRow("link to a regular file") << "link" << qint64(16) << ok << QString();
    QTest::newRow("missing") << "missing" << qint64(16) << missing << QStringLiteral("f 不存在");
    QTest::newRow("dangling link")
        << "dangling" << qint64(16) << missing << QStringLiteral("f 不存在");
    QTest::newRow("folder") << "folder" << qint64(16) << notRegular
                            << QStringLiteral("f 不是普通文件，未读取");
    // A plain blocking open for reading would wait here for a writer that never comes, and the
    // test would hang instead of failing.
    QTest::newRow("named pipe without writer")
        << "fifo" << qint64(16) << notRegular << QStringLiteral("f 不是普通文件，未读取");
    // The device gives zeros without end, so it has to be refused by its type and not by reading
    // up to a limit.
    QTest::newRow("link to /dev/zero")
        << "devzero" << qint64(16) << notRegular << QStringLiteral("f 不是普通文件，未读取");
    QTest::newRow("/proc file whose size reads 0") << "proc" << qint64(4096) << ok << QString();
}

void TestLocalFile::readsOnlyRegularFilesWithinTheLimit()
{
    QFETCH(QString, kind);
    QFETCH(qint64, limit);
    QFETCH(std::optional<Kind>, failure);
    QFETCH(QString, error);

    const QString path = dir->filePath(QStringLiteral("f"));
    const QByteArray content = "0123456789";
    if (kind == QLatin1String("regular")) {
        writeFile(path, content);
    } else if (kind == QLatin1String("link")) {
        writeFile(dir->filePath(QStringLiteral("target")), content);
        // The target is relative, so it is looked up from the folder the link stands in.
        QVERIFY(QFile::link(QStringLiteral("target"), path));
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(QStringLiteral("nowhere"), path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("devzero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("proc")) {
        // a regular file whose size says 0 and whose content is read to its end
        QVERIFY(QFile::link(QStringLiteral("/proc/self/status"), path));
    }

    const Expected<QByteArray, LocalFile::ReadFailure> result = LocalFile::readRegular(path, limit);
    // Checked first, since the branches below take the reason of a failure or the value of a
    // success.
    QCOMPARE(result.ok(), !failure.has_value());
    if (failure) {
        QCOMPARE(result.reason().kind, *failure);
        QCOMPARE(result.reason().text, error);
    } else if (kind == QLatin1String("proc")) {
        // The content of this file changes from run to run, so just its start is compared. An
        // empty result, from believing the size of 0, fails here.
        QVERIFY(result->startsWith("Name:"));
    } else {
        QCOMPARE(*result, content);
    }
}

// A save also clears up after killed ones. What it may remove has the saved file's name behind a
// dot, the marker, and exactly six letters or digits, is a regular file and is not locked. Each
// file set up here either meets all of that or misses one point.
void TestLocalFile::saveLeavesEveryOtherFileAlone()
{
    const QString path = dir->filePath(QStringLiteral("cookie.txt"));
    writeFile(path, "[]");
    // The user's own copies, whatever their names, and what only looks like a copy.
    const QStringList users = {
        QStringLiteral("cookie.txt.signin"),
        QStringLiteral("cookie.txt.AbCdEf"),
        QStringLiteral("cookie.txt.before"),
        QStringLiteral("config.ini.backup"),
        QStringLiteral(".cookie.txt.varnick-save-AbCdE"),
        QStringLiteral(".cookie.txt.varnick-save-AbCdEfG"),
        QStringLiteral(".cookie.txt.varnick-save-AbC-Ef"),
        QStringLiteral("cookie.txt.varnick-save-AbCdEf"),
        QStringLiteral(".config.ini.varnick-save-AbCdEf"),
    };
    // The near misses have five or seven characters, a hyphen among the six, no leading dot, or
    // another file's name in front.
    for (const QString &name : users)
        writeFile(dir->filePath(name), "mine");
    // Copies of a save that was killed, one of them empty, and one that a
    // running save still holds.
    writeFile(dir->filePath(QStringLiteral(".cookie.txt.varnick-save-Zz09aB")), "[{'name'");
    writeFile(dir->filePath(QStringLiteral(".cookie.txt.varnick-save-000000")), "");
    const QString held = dir->filePath(QStringLiteral(".cookie.txt.varnick-save-HeLd01"));
    writeFile(held, "[");
    // A flock belongs to the open file description, not to the process. The save opens the copy
    // anew and so meets this lock although it runs in the same process.
    const int holder = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(holder >= 0);
    QCOMPARE(::flock(holder, LOCK_EX), 0);
    // Not regular files: never removed.
    QVERIFY(QFile::link(QStringLiteral("cookie.txt"),
                        dir->filePath(QStringLiteral(".cookie.txt.varnick-save-LinkEd"))));
    // This name and the link's both end in six letters, so their type alone spares them.
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral(".cookie.txt.varnick-save-Folder")));

    // The holder is closed after this call and not before: closing it drops the lock, and the held
    // copy would then look like one from a killed save.
    const Expected<void> saved = LocalFile::replace(path, "[{'name': 'a', 'value': '1'}]", 0600);
    ::close(holder);
    QVERIFY2(saved, qPrintable(reasonOf(saved)));
    QCOMPARE(contentOf(path), QByteArray("[{'name': 'a', 'value': '1'}]"));
    // The two abandoned copies are absent from this list, and so is the copy this save itself
    // made.
    QStringList expected = users;
    expected << QStringLiteral("cookie.txt") << QStringLiteral(".cookie.txt.varnick-save-HeLd01")
             << QStringLiteral(".cookie.txt.varnick-save-LinkEd")
             << QStringLiteral(".cookie.txt.varnick-save-Folder");
    expected.sort();
    QCOMPARE(entries(dir->path()), expected);
    for (const QString &name : users)
        QCOMPARE(contentOf(dir->filePath(name)), QByteArray("mine"));
}

void TestLocalFile::failedSaveLeavesTheOldFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");

    QTest::newRow("disk full") << "full" << QStringLiteral("磁盘空间不足");
    // The folder's path is not known until the test runs, so {folder} is filled in there.
    QTest::newRow("read-only file system")
        << "readonly" << QStringLiteral("无法在文件夹 {folder} 中保存（文件系统为只读）");
    QTest::newRow("folder gone") << "gone" << QStringLiteral("文件夹不存在");
    // A rare reason keeps the system's own text.
    QTest::newRow("file size limit")
        << "fsize" << QStringLiteral("文件错误（%1）").arg(qt_error_string(EFBIG));
}

// Each kind makes the save fail in its own way. Afterwards the old content must still be there,
// and the folder must list the same entries as before, with no partial copy.
void TestLocalFile::failedSaveLeavesTheOldFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);

    const QByteArray old = "[保留]\n关键词 = 手机\n开关 = 2\n";
    // Well above the 4096 bytes the "fsize" row allows, so the write is sure to cross that limit.
    QByteArray data = QByteArray(20000, 'x');
    QString folder = dir->path();
    std::unique_ptr<SmallFileSystem> small;
    if (kind == QLatin1String("full") || kind == QLatin1String("readonly")) {
        // Two kinds need a mount of their own; the others run without root.
        small = std::make_unique<SmallFileSystem>(dir->filePath(QStringLiteral("small")));
        if (!small->mounted())
            QSKIP("mounting a tmpfs needs root");
        folder = small->path();
    }
    const QString path = folder + QStringLiteral("/config.ini");
    // Written before the file system is filled or made read-only, as it could not be afterwards.
    writeFile(path, old);
    if (kind == QLatin1String("full"))
        QVERIFY(small->fill());
    if (kind == QLatin1String("readonly"))
        QCOMPARE(::mount(nullptr, QFile::encodeName(folder).constData(), nullptr,
                         MS_REMOUNT | MS_RDONLY, nullptr),
                 0);
    // Taken after the setup, so that whatever filling the disk left behind is part of the
    // comparison.
    const QStringList before = entries(folder);
    // Only folder changes; path still names the file in the folder that exists.
    if (kind == QLatin1String("gone"))
        folder = dir->filePath(QStringLiteral("gone"));

    Expected<void> saved;
    if (kind == QLatin1String("fsize")) {
        struct rlimit limit;
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        struct rlimit tight = limit;
        // Lowers the soft limit alone. An unprivileged process may raise that again up to the hard
        // limit, but could not restore a lowered hard one.
        tight.rlim_cur = 4096;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &tight), 0);
        // By default this signal ends the process. Ignored, it lets the write fail with EFBIG,
        // which the save can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        saved = LocalFile::replace(path, data, -1);
        std::signal(SIGXFSZ, oldHandler);
        // The limit holds for the whole process, so it is lifted before the result is checked: a
        // failing check returns at once and would leave it on later tests.
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    } else {
        saved = LocalFile::replace(folder + QStringLiteral("/config.ini"), data, -1);
    }
    QVERIFY(!saved);
    QCOMPARE(saved.reason(), QString(error).replace(QStringLiteral("{folder}"), folder));
    // In the "gone" case the save was aimed at another folder, so there is no old file to compare.
    if (kind != QLatin1String("gone")) {
        QCOMPARE(contentOf(path), old);
        QCOMPARE(entries(folder), before);
    }
}

void TestLocalFile::saveKeepsRightsAndLinks()
{
    // Fixed so that the result does not depend on who runs the test: 0666 without the bits of 022
    // is 0644.
    const mode_t oldMask = ::umask(022);
    const QString path = dir->filePath(QStringLiteral("config.ini"));
    VERIFY_OK(LocalFile::replace(path, "a", -1));
    QCOMPARE(modeOf(path), 0644); // a new file: as the umask leaves it
    // Differs from the 0644 a new file gets, so rights that were kept can be told from rights made
    // afresh.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    VERIFY_OK(LocalFile::replace(path, "b", -1));
    QCOMPARE(modeOf(path), 0640); // an old one: its own rights
    VERIFY_OK(LocalFile::replace(path, "c", 0600));
    QCOMPARE(modeOf(path), 0600); // or those asked for
    ::umask(oldMask);

    // A file kept elsewhere through a link stays there, and the link a link.
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("kept")));
    const QString kept = dir->filePath(QStringLiteral("kept/config.ini"));
    writeFile(kept, "old");
    const QString link = dir->filePath(QStringLiteral("linked.ini"));
    QVERIFY(QFile::link(QStringLiteral("kept/config.ini"), link));
    VERIFY_OK(LocalFile::replace(link, "new", -1));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(contentOf(kept), QByteArray("new"));
    // The save has to write its copy where the real file lives if it is to rename it into place;
    // none may stay behind there.
    QCOMPARE(entries(dir->filePath(QStringLiteral("kept"))),
             QStringList{QStringLiteral("config.ini")});
}

void TestLocalFile::saveGoesOnlyIntoARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("folder") << "folder";
    QTest::newRow("link to a folder") << "folder link";
    QTest::newRow("socket") << "socket";
    QTest::newRow("link to a device") << "device link";
}

// Replacing by rename would succeed on several of these and put a regular file where the pipe,
// socket or device was. The save must refuse and leave the node itself as it was.
void TestLocalFile::saveGoesOnlyIntoARegularFile()
{
    QFETCH(QString, kind);
    const QString path = dir->filePath(QStringLiteral("cookie.txt"));
    const QByteArray name = QFile::encodeName(path);
    // What the save would replace: the name itself or what its link names.
    QString target = path;
    if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("folder link")) {
        // For a link, the message is expected to name what it leads to, not the link.
        target = dir->filePath(QStringLiteral("inner"));
        QVERIFY(QDir().mkdir(target));
        QVERIFY(QFile::link(QStringLiteral("inner"), path));
    } else if (kind == QLatin1String("socket")) {
        // Makes a socket's node in the folder with no process listening; unlike a device node,
        // this needs no root.
        QCOMPARE(::mknod(name.constData(), S_IFSOCK | 0600, 0), 0);
    } else {
        // A copy of /dev/null, as a user's cookie.txt -> /dev/null would be.
        target = dir->filePath(QStringLiteral("null"));
        // Device 1, 3 is the null device on Linux. A node of the test's own is used, so a save
        // that did replace it would not touch the system's.
        if (::mknod(QFile::encodeName(target).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("making a device node needs root");
        QVERIFY(QFile::link(target, path));
    }
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &before), 0);
    const QStringList entriesBefore = entries(dir->path());

    const Expected<void> saved = LocalFile::replace(path, "[{'name': 'a', 'value': '1'}]", 0600);
    QVERIFY(!saved);
    QCOMPARE(saved.reason(), QStringLiteral("%1 不是普通文件，未改动").arg(target));
    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &after), 0);
    // The mode holds both type and rights, and an unchanged inode shows that no new file was
    // renamed over the old node.
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(entries(dir->path()), entriesBefore);
}

void TestLocalFile::saveFollowsLinksAsTheReadDid()
{
    // sub leads elsewhere, so "sub/.." is elsewhere, not this folder.
    QTemporaryDir elsewhere;
    QVERIFY(QDir(elsewhere.path()).mkdir(QStringLiteral("inner")));
    QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("inner")),
                        dir->filePath(QStringLiteral("sub"))));
    const QString path = dir->filePath(QStringLiteral("config.ini"));
    // The system follows sub to elsewhere/inner first, and ".." from there is elsewhere, so this
    // leads to elsewhere/real.ini. Shortening "sub/.." as text would give real.ini in this folder
    // instead.
    QVERIFY(QFile::link(QStringLiteral("sub/../real.ini"), path));
    const QString real = elsewhere.filePath(QStringLiteral("real.ini"));
    writeFile(real, "old");
    QCOMPARE(contentOf(path), QByteArray("old"));

    VERIFY_OK(LocalFile::replace(path, "new", -1));
    QCOMPARE(contentOf(path), QByteArray("new"));
    QCOMPARE(contentOf(real), QByteArray("new"));
    QVERIFY(QFileInfo(path).isSymLink());
    // A real.ini here would mean the path had been shortened as text.
    QCOMPARE(entries(dir->path()),
             (QStringList{QStringLiteral("config.ini"), QStringLiteral("sub")}));

    // A link to a file not made yet makes it where the link leads.
    const QString cookies = dir->filePath(QStringLiteral("cookie.txt"));
    // Leads through elsewhere/cookies and back up to elsewhere/made.txt. The cookies folder must
    // exist, since the system walks each part even when ".." follows; it is made next, as a link's
    // target is not checked when the link is created.
    QVERIFY(QFile::link(QStringLiteral("sub/../cookies/../made.txt"), cookies));
    QVERIFY(QDir(elsewhere.path()).mkdir(QStringLiteral("cookies")));
    VERIFY_OK(LocalFile::replace(cookies, "made", 0600));
    QCOMPARE(contentOf(elsewhere.filePath(QStringLiteral("made.txt"))), QByteArray("made"));
    QCOMPARE(contentOf(cookies), QByteArray("made"));
}

void TestLocalFile::saveWorksNearThePathLimit()
{
    // Nested folders up to a path a little below PATH_MAX: the file's own
    // name fits, its copies' longer names do not as absolute paths.
    QString folder = dir->path();
    const QString step(200, QLatin1Char('d'));
    // sizeof counts the closing zero, as PATH_MAX does. With 4096 and 12 the folder's path may
    // take 4084 bytes, and the file's path comes to 4095, the longest that fits.
    const int room = PATH_MAX - int(sizeof "/config.ini");
    // Adds whole steps of 201 characters while they fit. From a start of 20 characters, 20 steps
    // give 4040.
    while (folder.size() + 1 + step.size() <= room) {
        folder += QLatin1Char('/') + step;
        QVERIFY(QDir().mkdir(folder));
    }
    // The last name fills the rest exactly: from 4040 it is 43 characters, which with its slash
    // makes 4084.
    folder += QLatin1Char('/') + QString(room - folder.size() - 1, QLatin1Char('e'));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/config.ini");
    QCOMPARE(QFile::encodeName(path).size(), PATH_MAX - 1);
    writeFile(path, "old");
    // A copy left by a killed save, found through the open folder.
    const QString leftover = QStringLiteral(".config.ini.varnick-save-Left01");
    // Names given to openat start from this descriptor, so the folder's length does not count. As
    // an absolute path the copy would need 4084 + 1 + 31 = 4116 bytes, past the limit.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY);
    QVERIFY(fd >= 0);
    const int copy =
        ::openat(fd, QFile::encodeName(leftover).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY(copy >= 0);
    ::close(copy);
    ::close(fd);

    VERIFY_OK(LocalFile::replace(path, "new", -1));
    QCOMPARE(contentOf(path), QByteArray("new"));
    // Both the leftover and the new save's copy are gone, so the clean-up too must work without
    // absolute paths.
    QCOMPARE(entries(folder), QStringList{QStringLiteral("config.ini")});
}

// The first backup takes ".bak", and later ones a number after it. With ".bak" already there, two
// moves must give ".bak.1" and then ".bak.2", each returned as a bare file name without its
// folder.
void TestLocalFile::moveAsideNeverReplacesABackup()
{
    const QString path = dir->filePath(QStringLiteral("config.ini"));
    writeFile(path + QStringLiteral(".bak"), "first");
    writeFile(path, "second");
    const Expected<QString> first = LocalFile::moveAside(path);
    QVERIFY2(first, qPrintable(reasonOf(first)));
    QCOMPARE(*first, QStringLiteral("config.ini.bak.1"));
    // The file is moved, not copied: its old name is free again for the pipe made next.
    QVERIFY(!QFile::exists(path));

    // a pipe is moved as it is, never opened
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const Expected<QString> second = LocalFile::moveAside(path);
    QVERIFY2(second, qPrintable(reasonOf(second)));
    QCOMPARE(*second, QStringLiteral("config.ini.bak.2"));

    QCOMPARE(LocalFile::readRegular(path + QStringLiteral(".bak"), 100).valueOr(QByteArray()),
             QByteArray("first"));
    QCOMPARE(LocalFile::readRegular(path + QStringLiteral(".bak.1"), 100).valueOr(QByteArray()),
             QByteArray("second"));
    const Expected<QByteArray, LocalFile::ReadFailure> pipe =
        LocalFile::readRegular(path + QStringLiteral(".bak.2"), 100);
    QVERIFY(!pipe);
    // Being refused as not regular shows that the backup is still a pipe.
    QCOMPARE(pipe.reason().kind, LocalFile::ReadFailure::NotRegular);

    // The move before this one left nothing at the name, so this has to fail, and with a reason in
    // words.
    const Expected<QString> nothing = LocalFile::moveAside(path);
    QVERIFY(!nothing);
    QVERIFY(!nothing.reason().isEmpty());
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestLocalFile)
#include "tst_localfile.moc"
