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

} // namespace Messages
