#pragma once

#include <QString>

// Texts of the application shell.
namespace Messages {

inline QString windowTitle()
{
    return QStringLiteral("Varnick Beta 1.2");
}
inline QString appIcon()
{
    return QStringLiteral("./resouses/app.svg");
}
inline QString workerBusy()
{
    return QStringLiteral("当前任务尚未完成，请稍后再试！");
}

// Reading the program's own files; name is the file's name.
inline QString fileMissing(const QString &name)
{
    return QStringLiteral("%1 不存在").arg(name);
}
inline QString fileUnreadable(const QString &name, const QString &reason)
{
    return QStringLiteral("无法读取 %1：%2").arg(name, reason);
}
inline QString fileNotRegular(const QString &name)
{
    return QStringLiteral("%1 不是普通文件，未读取").arg(name);
}
inline QString fileTooLarge(const QString &name, qint64 limitKb)
{
    return QStringLiteral("%1 超过 %2 KB，未读取").arg(name).arg(limitKb);
}

// store.ini; path is the file as named.
inline QString storeFileUnused(const QString &path, const QString &reason)
{
    return QStringLiteral("%1 未被采用（%2），已使用默认商城地址").arg(path, reason);
}
inline QString storeFileBadHost(const QString &path, const QString &key)
{
    return QStringLiteral("%1 中的 %2 不是有效的主机名或端口，已使用默认商城地址").arg(path, key);
}
inline QString storeFileUnknownKey(const QString &path, const QString &section, const QString &key)
{
    return QStringLiteral("%1 中 [%2] 的 %3 不是已知的设置，已忽略").arg(path, section, key);
}
inline QString caFileHasNoCertificate(const QString &name)
{
    return QStringLiteral("%1 中没有可用的 PEM 证书").arg(name);
}
inline QString caFileUnused(const QString &path, const QString &reason)
{
    return QStringLiteral("%1 中的 ca_file 无法使用（%2），只使用系统的根证书").arg(path, reason);
}

} // namespace Messages
