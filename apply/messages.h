#pragma once

#include <QString>

// Texts of the applications.
namespace ApplyMessages {

inline QString applying(const QString &title)
{
    return QStringLiteral("\n开始申请：") + title;
}
inline QString batchStart()
{
    return QStringLiteral("开始批量申请操作\n");
}
inline QString limitReached()
{
    return QStringLiteral("今日已达申请上限，请明天再试！");
}
inline QString batchEnd()
{
    return QStringLiteral("\n结束工作！");
}

} // namespace ApplyMessages
