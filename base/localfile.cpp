#include "base/localfile.h"

#include "base/messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LocalFile {

namespace {

ReadResult failure(ReadResult::Status status, const QString &error)
{
    ReadResult result;
    result.status = status;
    result.error = error;
    return result;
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

// The file that a save of path replaces: the end of a chain of links, as far
// as it goes, so that a config.ini kept elsewhere through a link stays there.
QString saveTarget(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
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

ReadResult readRegular(const QString &path, qint64 limit)
{
    const QString shown = QFileInfo(path).fileName();
    const QByteArray name = QFile::encodeName(path);
    auto failed = [&shown](int error) {
        if (error == ENOENT)
            return failure(ReadResult::Missing, FileText::fileMissing(shown));
        return failure(ReadResult::Failed, FileText::fileUnreadable(shown, errorText(error)));
    };
    auto notRegular = [&shown] {
        return failure(ReadResult::NotRegular, FileText::fileNotRegular(shown));
    };
    auto tooLarge = [&shown, limit] {
        return failure(ReadResult::TooLarge, FileText::fileTooLarge(shown, limit / 1024));
    };

    // Asked before opening, so that no device is ever opened; asked again of
    // the open file, since the name may have changed in between. Without
    // O_NONBLOCK a pipe put there in between would block the open.
    struct stat info;
    if (::stat(name.constData(), &info) != 0)
        return failed(errno);
    if (!S_ISREG(info.st_mode))
        return notRegular();
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &info) != 0)
        return failed(errno);
    if (!S_ISREG(info.st_mode))
        return notRegular();
    if (info.st_size > limit)
        return tooLarge();

    // The file may grow while it is read: never more than the limit and one byte.
    ReadResult result;
    result.data.resize(int(info.st_size) + 1);
    qint64 got = 0;
    for (;;) {
        if (got == result.data.size()) {
            if (got > limit)
                return tooLarge();
            result.data.resize(int(qMin(limit + 1, 2 * got)));
        }
        const ssize_t n = ::read(fd, result.data.data() + got, size_t(result.data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(errno);
        if (n == 0)
            break;
        got += n;
    }
    if (got > limit)
        return tooLarge();
    result.data.resize(int(got));
    result.status = ReadResult::Ok;
    return result;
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
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    const QStringList names =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : names) {
        if (!isSaveCopyOf(entry, target.fileName()))
            continue;
        // A save holds a lock on its copy until it is renamed: a copy that can
        // be locked belongs to a save that ended without renaming it.
        const QByteArray name = QFile::encodeName(folder.filePath(entry));
        constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        Fd copy{::open(name.constData(), O_RDONLY | flags)};
        if (copy.fd < 0 && errno == EACCES) // a copy of a file without read rights
            copy.fd = ::open(name.constData(), O_WRONLY | flags);
        struct stat info;
        if (copy.fd >= 0 && ::fstat(copy.fd, &info) == 0 && S_ISREG(info.st_mode) &&
            ::flock(copy.fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(name.constData());
    }
}

bool replace(const QString &path, const QByteArray &data, int mode, QString *error)
{
    const auto failed = [error](int code) {
        if (error)
            *error = errorText(code);
        return false;
    };
    const QString target = saveTarget(path);
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old;
    const bool exists = ::stat(targetName.constData(), &old) == 0;
    if (exists && ::access(targetName.constData(), W_OK) != 0)
        return failed(errno);
    if (mode < 0)
        mode = exists ? int(old.st_mode & 07777) : -1;

    removeSaveLeftovers(target);
    const QFileInfo info(target);
    const QString prefix = info.dir().filePath(QLatin1Char('.') + info.fileName() + saveCopyInfix);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray copyName;
    Fd copy;
    for (int attempt = 0; copy.fd < 0; ++attempt) {
        QString name = prefix;
        for (int i = 0; i < saveCopyLetters; ++i)
            name +=
                QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
        copyName = QFile::encodeName(name);
        // A new file of its own, never one that stands there already; the
        // umask narrows the rights of a new one as it would the file's.
        copy.fd = ::open(copyName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         mode < 0 ? 0666 : mode_t(mode));
        if (copy.fd < 0 && (errno != EEXIST || attempt == 100))
            return failed(errno);
    }
    ::flock(copy.fd, LOCK_EX);
    const auto failedWithCopy = [&](int code) {
        ::unlink(copyName.constData());
        return failed(code);
    };
    if (mode >= 0 && ::fchmod(copy.fd, mode_t(mode)) != 0)
        return failedWithCopy(errno);
    // What fails to reach the disk fails here at the latest, before the old
    // file is touched. The copy stays locked until it has its new name.
    if (!writeAll(copy.fd, data) || ::fsync(copy.fd) != 0)
        return failedWithCopy(errno);
    if (::rename(copyName.constData(), targetName.constData()) != 0)
        return failedWithCopy(errno);
    return true;
}

std::optional<QString> moveAside(const QString &path, QString *error)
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
        if (errno != EEXIST) {
            if (error)
                *error = qt_error_string(errno);
            return std::nullopt;
        }
    }
}

} // namespace LocalFile
