#include "base/localfile.h"

#include "base/messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

} // namespace

ReadResult readRegular(const QString &path, qint64 limit)
{
    const QString shown = QFileInfo(path).fileName();
    const QByteArray name = QFile::encodeName(path);
    auto failed = [&shown](int error) {
        if (error == ENOENT)
            return failure(ReadResult::Missing, FileText::fileMissing(shown));
        return failure(ReadResult::Failed, FileText::fileUnreadable(shown, qt_error_string(error)));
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

void removeSaveLeftovers(const QString &path)
{
    const QFileInfo target(path);
    const QRegularExpression leftover(QLatin1Char('^') +
                                      QRegularExpression::escape(target.fileName()) +
                                      QStringLiteral("\\.[A-Za-z]{6}$"));
    const QDir folder = target.absoluteDir();
    const QStringList names =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : names) {
        if (!leftover.match(entry).hasMatch())
            continue;
        const QByteArray name = QFile::encodeName(folder.filePath(entry));
        struct stat info;
        if (::lstat(name.constData(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(name.constData());
    }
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
