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
