#include "base/instancelock.h"

#include "base/localfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace InstanceLock {

Expected<void, Failure> take(const QString &folder)
{
    // O_CLOEXEC: no child keeps the lock.
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return failed(Failure{Failure::Failed, LocalFile::errorText(errno)});
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return failed(Failure{Failure::Busy, QString()});
        return failed(Failure{Failure::Failed, LocalFile::errorText(error)});
    }
    // The descriptor stays open, and the lock held, until the process ends.
    return {};
}

} // namespace InstanceLock
