#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The hostile pictures that pictures.py makes (VARNICK_PICTURES_PY names it),
// and the process's memory as the picture tests and benchmark measure it.
namespace TestPictures {

// The pictures of the given kinds, by kind, or what went wrong.
inline Expected<QHash<QString, QByteArray>> generate(const QStringList &kinds)
{
    QHash<QString, QByteArray> pictures;
    QTemporaryDir dir;
    QProcess python;
    python.start(QStringLiteral("python3"),
                 QStringList{QStringLiteral(VARNICK_PICTURES_PY), dir.path()} + kinds);
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0)
        return failed(python.errorString() + QLatin1Char(' ') +
                      QString::fromLocal8Bit(python.readAllStandardError()));
    for (const QString &kind : kinds) {
        QFile file(dir.filePath(kind + QStringLiteral(".bin")));
        if (file.open(QIODevice::ReadOnly))
            pictures.insert(kind, file.readAll());
    }
    return pictures;
}

// The process's memory in KB as /proc/self/status gives it: "VmRSS" now,
// "VmHWM" at its peak since resetPeakMemory().
inline qint64 memoryKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

inline bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace TestPictures
