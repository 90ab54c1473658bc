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
inline QString keywordsTooLong(const QString &section, int keywordLimit, int boxLimit)
{
    return QStringLiteral(
               "[%1] 中有关键词超过上限（每个 %2 个字符，共 %3 个字符），这些关键词未读取")
        .arg(section)
        .arg(keywordLimit)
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
// Input beyond what a keyword box holds; keywords are separated by line breaks
// and commas.
inline QString longKeywordsDropped(int count, int keywordLimit)
{
    return QStringLiteral("关键词过长：每个关键词（以换行或逗号分隔）最多 %1 个字符，"
                          "%2 个过长的关键词已整个删除")
        .arg(keywordLimit)
        .arg(count);
}
inline QString keywordsPastBoxDropped(int boxLimit)
{
    return QStringLiteral("关键词过多：每栏最多 %1 个字符，超出部分的关键词已删除").arg(boxLimit);
}
// A keystroke refused: the box keeps what it held.
inline QString keywordTooLongRefused(int keywordLimit)
{
    return QStringLiteral("关键词过长：每个关键词（以换行或逗号分隔）最多 %1 个字符，"
                          "这次输入未被接受")
        .arg(keywordLimit);
}
inline QString keywordBoxFullRefused(int boxLimit)
{
    return QStringLiteral("关键词过多：每栏最多 %1 个字符，这次输入未被接受").arg(boxLimit);
}
inline QString configSaveFailed(const QString &reason)
{
    return QStringLiteral("config.ini 保存失败：%1").arg(reason);
}

} // namespace SettingsMessages
