#pragma once

#include <QString>

// Texts of the settings file.
namespace SettingsMessages {

// Why config.ini's values were not all read.
inline QString valueMissing(const QString &section, const QString &key)
{
    return QStringLiteral("缺少 [%1] 中的 %2").arg(section, key);
}
inline QString valueInvalid(const QString &section, const QString &key)
{
    return QStringLiteral("[%1] 中的 %2 不是有效的值").arg(section, key);
}
inline QString keywordsTooLong(const QString &section, int lineLimit, int boxLimit)
{
    return QStringLiteral(
               "[%1] 中的关键词超过上限（每个 %2 个字符，共 %3 个字符），多出的部分未读取")
        .arg(section)
        .arg(lineLimit)
        .arg(boxLimit);
}

inline QString configRejected(const QString &reason)
{
    return QStringLiteral("config.ini 未能完整读取（%1），未读取的部分已使用默认设置；"
                          "第一次保存前原文件将改名保留")
        .arg(reason);
}
inline QString configKeptAs(const QString &backup)
{
    return QStringLiteral("原 config.ini 已改名为 %1 保留").arg(backup);
}
inline QString configNotKept(const QString &reason)
{
    return QStringLiteral("config.ini 保存失败：原文件无法改名保留：%1").arg(reason);
}
// Input beyond what a keyword box holds.
inline QString keywordsCut(int lineLimit, int boxLimit)
{
    return QStringLiteral(
               "关键词过长：每个关键词最多 %1 个字符，每栏最多 %2 个字符，多出的部分已删除")
        .arg(lineLimit)
        .arg(boxLimit);
}
inline QString configSaveFailed(const QString &reason)
{
    return QStringLiteral("config.ini 保存失败：%1").arg(reason);
}

} // namespace SettingsMessages
