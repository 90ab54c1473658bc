#include "base/localfile.h"

#include "base/messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LocalFile {

namespace {

Unexpected<ReadFailure> readFailure(ReadFailure::Kind kind, const QString &text)
{
    return failed(ReadFailure{kind, text});
}

const QString saveCopyInfix = QStringLiteral(".varnick-save-");
constexpr int saveCopyLetters = 6;

bool isLetterOrDigit(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

struct Fd
{
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Where a save of a path lands: a folder, resolved, and a name in it that is
// no link. Links are followed as the system follows them when the file is read,
// each relative to the resolved folder it stands in, so that "sub/../x" through
// a linked sub means what the read meant.
struct Target
{
    QByteArray folder;
    QByteArray name;
};

Expected<Target, int> resolveTarget(const QByteArray &path)
{
    QByteArray current = path;
    for (int hops = 0; hops <= 40; ++hops) {
        const int slash = current.lastIndexOf('/');
        const QByteArray folder = slash < 0    ? QByteArray(".")
                                  : slash == 0 ? QByteArray("/")
                                               : current.left(slash);
        Target target{{}, current.mid(slash + 1)};
        if (target.name.isEmpty() || target.name == "." || target.name == "..")
            return failed(EISDIR);
        char resolved[PATH_MAX];
        if (!::realpath(folder.constData(), resolved))
            return failed(errno);
        target.folder = resolved;
        const Fd folderFd{::open(resolved, O_PATH | O_DIRECTORY | O_CLOEXEC)};
        if (folderFd.fd < 0)
            return failed(errno);
        char link[PATH_MAX];
        const ssize_t n = ::readlinkat(folderFd.fd, target.name.constData(), link, sizeof link);
        if (n < 0 && errno == EINVAL) // there, and no link
            return target;
        if (n < 0 && errno == ENOENT)
            return target;
        if (n < 0)
            return failed(errno);
        if (n == sizeof link)
            return failed(ENAMETOOLONG);
        const QByteArray to(link, int(n));
        current = to.startsWith('/') ? to : (target.folder == "/" ? "" : target.folder) + '/' + to;
    }
    return failed(ELOOP);
}

// Each folder and name is looked through for copies once per run: config.ini
// is saved on every keystroke, and its folder may hold many files.
bool firstSaveOf(const Target &target)
{
    static QMutex mutex;
    static QSet<QByteArray> seen;
    const QMutexLocker locker(&mutex);
    const QByteArray key = target.folder + '/' + target.name;
    if (seen.contains(key))
        return false;
    seen.insert(key);
    return true;
}

// Removes the copies of name in the open folder that saves killed before
// renaming them left behind: regular files only, and only those no save holds.
void removeLeftoversIn(int folder, const QString &name)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR *entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    while (const dirent *entry = ::readdir(entries)) {
        if (!isSaveCopyOf(QFile::decodeName(entry->d_name), name))
            continue;
        // A save holds a lock on its copy until it is renamed: a copy that can
        // be locked belongs to a save that ended without renaming it.
        constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        Fd copy{::openat(folder, entry->d_name, O_RDONLY | flags)};
        if (copy.fd < 0 && errno == EACCES) // a copy of a file without read rights
            copy.fd = ::openat(folder, entry->d_name, O_WRONLY | flags);
        struct stat info;
        if (copy.fd >= 0 && ::fstat(copy.fd, &info) == 0 && S_ISREG(info.st_mode) &&
            ::flock(copy.fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

bool writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

QString errorText(int error)
{
    switch (error) {
    case ENOSPC:
        return FileText::noSpaceLeft();
    case EDQUOT:
        return FileText::quotaExceeded();
    case EACCES:
    case EPERM:
        return FileText::permissionDenied();
    case EROFS:
        return FileText::readOnlyFileSystem();
    case ENOENT:
        return FileText::folderMissing();
    default:
        return FileText::otherFileError(qt_error_string(error));
    }
}

Expected<QByteArray, ReadFailure> readRegular(const QString &path, qint64 limit)
{
    const QString shown = QFileInfo(path).fileName();
    const QByteArray name = QFile::encodeName(path);
    auto systemFailure = [&shown](int error) {
        if (error == ENOENT)
            return readFailure(ReadFailure::Missing, FileText::fileMissing(shown));
        return readFailure(ReadFailure::Failed, FileText::fileUnreadable(shown, errorText(error)));
    };
    auto notRegular = [&shown] {
        return readFailure(ReadFailure::NotRegular, FileText::fileNotRegular(shown));
    };
    auto tooLarge = [&shown, limit] {
        return readFailure(ReadFailure::TooLarge, FileText::fileTooLarge(shown, limit / 1024));
    };

    // Asked before opening, so that no device is ever opened; asked again of
    // the open file, since the name may have changed in between. Without
    // O_NONBLOCK a pipe put there in between would block the open.
    struct stat info;
    if (::stat(name.constData(), &info) != 0)
        return systemFailure(errno);
    if (!S_ISREG(info.st_mode))
        return notRegular();
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return systemFailure(errno);
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &info) != 0)
        return systemFailure(errno);
    if (!S_ISREG(info.st_mode))
        return notRegular();
    if (info.st_size > limit)
        return tooLarge();

    // The file may grow while it is read: never more than the limit and one byte.
    QByteArray data;
    data.resize(int(info.st_size) + 1);
    qint64 got = 0;
    for (;;) {
        if (got == data.size()) {
            if (got > limit)
                return tooLarge();
            data.resize(int(qMin(limit + 1, 2 * got)));
        }
        const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return systemFailure(errno);
        if (n == 0)
            break;
        got += n;
    }
    if (got > limit)
        return tooLarge();
    data.resize(int(got));
    return data;
}

Expected<void> canWriteIn(const QString &folder)
{
    if (::access(QFile::encodeName(folder).constData(), W_OK) == 0)
        return {};
    return failed(errorText(errno));
}

bool isPresent(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool isSaveCopyOf(const QString &entry, const QString &name)
{
    const QString prefix = QLatin1Char('.') + name + saveCopyInfix;
    if (entry.size() != prefix.size() + saveCopyLetters || !entry.startsWith(prefix))
        return false;
    for (int i = prefix.size(); i < entry.size(); ++i) {
        if (!isLetterOrDigit(entry.at(i)))
            return false;
    }
    return true;
}

void removeSaveLeftovers(const QString &path)
{
    const Expected<Target, int> target = resolveTarget(QFile::encodeName(path));
    if (!target)
        return;
    const Fd folder{::open(target->folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd >= 0)
        removeLeftoversIn(folder.fd, QFile::decodeName(target->name));
}

Expected<void> replace(const QString &path, const QByteArray &data, int mode)
{
    const auto notSaved = [](const QString &why) -> Expected<void> { return failed(why); };
    const Expected<Target, int> target = resolveTarget(QFile::encodeName(path));
    if (!target)
        return notSaved(target.reason() == EISDIR ? FileText::notRegularNotSaved(path)
                                                  : errorText(target.reason()));
    const QString shownFolder = QFile::decodeName(target->folder);
    const QString shown = QDir(shownFolder).filePath(QFile::decodeName(target->name));
    // Every name below is relative to the folder: a path near the system's
    // limit still has room for the copies' longer names.
    const Fd folder{::open(target->folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd < 0)
        return notSaved(errorText(errno));
    const auto folderFailed = [&](int why) {
        if (why == EACCES || why == EPERM || why == EROFS)
            return notSaved(FileText::folderNotWritable(shownFolder, errorText(why)));
        return notSaved(errorText(why));
    };
    const char *name = target->name.constData();

    // Only a regular file is ever replaced: a device, a pipe or a folder there
    // stays what it is.
    struct stat old;
    const bool exists = ::fstatat(folder.fd, name, &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT)
        return notSaved(errorText(errno));
    if (exists && !S_ISREG(old.st_mode))
        return notSaved(FileText::notRegularNotSaved(shown));
    if (exists && ::faccessat(folder.fd, name, W_OK, 0) != 0)
        return errno == EROFS ? folderFailed(errno) : notSaved(errorText(errno));
    if (mode < 0)
        mode = exists ? int(old.st_mode & 07777) : -1;

    const QString fileName = QFile::decodeName(target->name);
    if (firstSaveOf(*target))
        removeLeftoversIn(folder.fd, fileName);
    const QString prefix = QLatin1Char('.') + fileName + saveCopyInfix;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray copyName;
    Fd copy;
    for (int attempt = 0; copy.fd < 0; ++attempt) {
        QString candidate = prefix;
        for (int i = 0; i < saveCopyLetters; ++i)
            candidate +=
                QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
        copyName = QFile::encodeName(candidate);
        // A new file of its own, never one that stands there already; the
        // umask narrows the rights of a new one as it would the file's.
        copy.fd = ::openat(folder.fd, copyName.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           mode < 0 ? 0666 : mode_t(mode));
        if (copy.fd < 0 && (errno != EEXIST || attempt == 100))
            return folderFailed(errno);
    }
    ::flock(copy.fd, LOCK_EX);
    const auto failedWithCopy = [&](int why) {
        ::unlinkat(folder.fd, copyName.constData(), 0);
        return notSaved(errorText(why));
    };
    if (mode >= 0 && ::fchmod(copy.fd, mode_t(mode)) != 0)
        return failedWithCopy(errno);
    // What fails to reach the disk fails here at the latest, before the old
    // file is touched. The copy stays locked until it has its new name.
    if (!writeAll(copy.fd, data) || ::fsync(copy.fd) != 0)
        return failedWithCopy(errno);
    if (::renameat(folder.fd, copyName.constData(), folder.fd, name) != 0)
        return failedWithCopy(errno);
    return {};
}

Expected<QString> moveAside(const QString &path)
{
    const QByteArray from = QFile::encodeName(path);
    for (int n = 0;; ++n) {
        const QString backup =
            n == 0 ? path + QStringLiteral(".bak") : path + QStringLiteral(".bak.%1").arg(n);
        const QByteArray to = QFile::encodeName(backup);
        // Never over an existing name: an earlier backup is kept as it is.
        int moved =
            ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (moved != 0 && errno == EINVAL) { // a file system without it
            moved = ::link(from.constData(), to.constData());
            if (moved == 0)
                ::unlink(from.constData());
        }
        if (moved == 0)
            return QFileInfo(backup).fileName();
        if (errno != EEXIST)
            return failed(qt_error_string(errno));
    }
}

} // namespace LocalFile
