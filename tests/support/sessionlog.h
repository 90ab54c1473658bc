#pragma once

#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

// This process's standard error in a regular file for as long as it lives,
// as a desktop session that logs to ~/.xsession-errors gives it; restored
// afterwards. written() says how much reached the file.
class SessionLog
{
public:
    SessionLog()
        : m_file(m_dir.filePath(QStringLiteral("session-errors")))
    {
        if (m_file.open(QIODevice::WriteOnly) && m_saved >= 0)
            m_redirected = ::dup2(m_file.handle(), STDERR_FILENO) == STDERR_FILENO;
    }
    ~SessionLog()
    {
        if (m_redirected)
            ::dup2(m_saved, STDERR_FILENO);
        if (m_saved >= 0)
            ::close(m_saved);
    }
    SessionLog(const SessionLog &) = delete;
    SessionLog &operator=(const SessionLog &) = delete;

    bool isRedirected() const { return m_redirected; }
    qint64 written() const { return m_file.size(); }

private:
    QTemporaryDir m_dir;
    QFile m_file;
    int m_saved = ::dup(STDERR_FILENO);
    bool m_redirected = false;
};
