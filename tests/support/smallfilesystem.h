#pragma once

// A folder on a tmpfs of its own, a few pages large, that a test can fill to the
// last page: real ENOSPC from write(), not an imitation. Mounting needs root.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class SmallFileSystem
{
public:
    explicit SmallFileSystem(const QString &path, int kb = 64)
        : m_path(QDir(path).absolutePath())
    {
        QDir().mkpath(m_path);
        const QByteArray options = "size=" + QByteArray::number(kb) + "k";
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", 0,
                            options.constData()) == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_path; }

    // Takes every page that is left with one file; true once a write met ENOSPC.
    bool fill() const
    {
        const QByteArray name = QFile::encodeName(m_path + QStringLiteral("/filler"));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'f');
        bool full = false;
        for (;;) {
            const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
            if (n < 0) {
                full = errno == ENOSPC;
                break;
            }
        }
        // the last page may be part full: take its bytes too
        while (::write(fd, "f", 1) == 1) {
        }
        ::close(fd);
        return full;
    }

private:
    QString m_path;
    bool m_mounted = false;
};
