#pragma once

#include <QString>

// Texts of the settings file.
namespace SettingsMessages {

// Why config.ini's values were not all read.
inline QString fileEmpty()
{
    return QStringLiteral("文件为空");
}
inline QString valueMissing(const QString &section, const QString &key)
{
    return QStringLiteral("缺少 [%1] 中的 %2").arg(section, key);
}
inline QString valueInvalid(const QString &section, const QString &key)
{
    return QStringLiteral("[%1] 中的 %2 不是有效的值").arg(section, key);
}
inline QString keywordTooLong(const QString &section, int limit)
{
    return QStringLiteral("[%1] 中有一个关键词超过 %2 个字符").arg(section).arg(limit);
}

inline QString configRejected(const QString &reason)
{
    return QStringLiteral("config.ini 未能完整读取（%1），已使用默认设置；"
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
inline QString configSaveFailed(const QString &reason)
{
    return QStringLiteral("config.ini 保存失败：%1").arg(reason);
}

} // namespace SettingsMessages
