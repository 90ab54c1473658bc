#include "base/instancelock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace InstanceLock {

Result take(const QString &path)
{
    Result result;
    // O_NONBLOCK: opening a pipe must not wait for a writer. O_NOFOLLOW: a link
    // could make the file elsewhere. O_CLOEXEC: no child keeps the lock.
    const int fd =
        ::open(QFile::encodeName(path).constData(),
               O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP || error == EISDIR || error == ENXIO)
            result.status = Result::NotRegular;
        else
            result.error = QString::fromLocal8Bit(std::strerror(error));
        return result;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0) {
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        result.status = Result::NotRegular;
        return result;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            result.status = Result::Busy;
        else
            result.error = QString::fromLocal8Bit(std::strerror(error));
        return result;
    }
    // The descriptor stays open, and the lock held, until the process ends.
    result.status = Result::Taken;
    return result;
}

} // namespace InstanceLock
