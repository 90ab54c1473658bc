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
inline QString alreadyRunning()
{
    return QStringLiteral("Varnick 已在运行，请使用已打开的窗口。");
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

// Why one of the program's own HTTPS calls failed, for the log pane and the
// account box. Rare causes keep libcurl's own text in brackets.
namespace NetText {

inline QString cannotConnect()
{
    return QStringLiteral("无法连接");
}
inline QString hostNotFound()
{
    return QStringLiteral("找不到主机");
}
inline QString certificateNotTrusted()
{
    return QStringLiteral("证书不受信任");
}
inline QString timedOut()
{
    return QStringLiteral("超时");
}
inline QString idle(int seconds)
{
    return QStringLiteral("超时（%1 秒未收到数据）").arg(seconds);
}
inline QString tooLarge(qint64 limitBytes)
{
    constexpr qint64 mb = 1024 * 1024;
    return limitBytes % mb == 0 ? QStringLiteral("内容过大（超过 %1 MB）").arg(limitBytes / mb)
                                : QStringLiteral("内容过大（超过 %1 字节）").arg(limitBytes);
}
inline QString httpStatus(long status)
{
    return QStringLiteral("HTTP 状态 %1").arg(status);
}
inline QString cancelled()
{
    return QStringLiteral("已取消");
}
inline QString tooManyRedirects()
{
    return QStringLiteral("重定向次数过多");
}
inline QString unsupportedAddress(const QString &detail)
{
    return QStringLiteral("不支持的地址（%1）").arg(detail);
}
inline QString secureConnectionFailed(const QString &detail)
{
    return QStringLiteral("安全连接失败（%1）").arg(detail);
}
inline QString connectionBroken(const QString &detail)
{
    return QStringLiteral("连接中断（%1）").arg(detail);
}
inline QString otherFailure(const QString &detail)
{
    return QStringLiteral("网络错误（%1）").arg(detail);
}
inline QString cookieUnsafe()
{
    return QStringLiteral("Cookie 中含有不能放进请求头的字符");
}
inline QString cookieTooLong(qint64 bytes, qint64 limitBytes)
{
    return QStringLiteral("Cookie 过长（%1 字节，上限 %2 字节），未发送请求")
        .arg(bytes)
        .arg(limitBytes);
}

} // namespace NetText
