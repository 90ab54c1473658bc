#pragma once

#include <QString>

// Why a file of the program's own, a helper program of its own or one of its
// HTTPS calls could not be used.
namespace FileText {

// Reading the program's own files; name is the file's name.
inline QString notUtf8At(int byte)
{
    return QStringLiteral("第 %1 个字节处不是有效的 UTF-8").arg(byte);
}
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

// Why a save changed nothing; path is where the save would have gone.
inline QString notRegularNotSaved(const QString &path)
{
    return QStringLiteral("%1 不是普通文件，未改动").arg(path);
}
inline QString folderNotWritable(const QString &folder, const QString &reason)
{
    return QStringLiteral("无法在文件夹 %1 中保存（%2）").arg(folder, reason);
}
inline QString tooLargeToRead(qint64 limitKb)
{
    return QStringLiteral("内容超过 %1 KB，保存后将无法读取，原文件未改动").arg(limitKb);
}

// Why a file could not be read or written; detail is the system's own text.
inline QString noSpaceLeft()
{
    return QStringLiteral("磁盘空间不足");
}
inline QString quotaExceeded()
{
    return QStringLiteral("超出磁盘配额");
}
inline QString permissionDenied()
{
    return QStringLiteral("没有权限");
}
inline QString readOnlyFileSystem()
{
    return QStringLiteral("文件系统为只读");
}
inline QString folderMissing()
{
    return QStringLiteral("文件夹不存在");
}
inline QString otherFileError(const QString &detail)
{
    return QStringLiteral("文件错误（%1）").arg(detail);
}

// Why a content is no INI document; line counts from 1.
inline QString iniByteOrderMark()
{
    return QStringLiteral("文件以字节顺序标记（BOM）开头");
}
inline QString iniContentBeforeHeader(int line)
{
    return QStringLiteral("第 %1 行在第一个节标题之前").arg(line);
}
inline QString iniUnknownLine(int line)
{
    return QStringLiteral("第 %1 行既不是节标题也不是设置").arg(line);
}
inline QString iniEmptyKey(int line)
{
    return QStringLiteral("第 %1 行的键为空").arg(line);
}
inline QString iniDuplicateSection(int line)
{
    return QStringLiteral("第 %1 行的节重复").arg(line);
}
inline QString iniDuplicateKey(int line)
{
    return QStringLiteral("第 %1 行的键重复").arg(line);
}

} // namespace FileText

// Why a helper program of ours could not be started.
namespace ProcessText {

inline QString programMissing()
{
    return QStringLiteral("程序不存在");
}
inline QString notAProgram()
{
    return QStringLiteral("不是可执行的程序");
}
inline QString outOfResources()
{
    return QStringLiteral("系统资源不足");
}
inline QString otherStartError(const QString &detail)
{
    return QStringLiteral("系统错误（%1）").arg(detail);
}

} // namespace ProcessText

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
inline QString undecodable()
{
    return QStringLiteral("内容无法解压（压缩数据有误）");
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
