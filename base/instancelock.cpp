#include "base/instancelock.h"

#include "base/localfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace InstanceLock {

Result take(const QString &folder)
{
    Result result;
    // O_CLOEXEC: no child keeps the lock.
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        result.error = LocalFile::errorText(errno);
        return result;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            result.status = Result::Busy;
        else
            result.error = LocalFile::errorText(error);
        return result;
    }
    // The descriptor stays open, and the lock held, until the process ends.
    result.status = Result::Taken;
    return result;
}

} // namespace InstanceLock
