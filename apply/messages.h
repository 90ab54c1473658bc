#pragma once

#include "base/showntext.h"

#include <QString>

// Texts of the applications.
namespace ApplyMessages {

inline QString applying(const QString &title)
{
    return QStringLiteral("\n开始申请：") + ShownText::bounded(title);
}
// A page that did not load during applications; nothing was clicked on it.
inline QString loadFailed(const QString &host, const QString &reason)
{
    return QStringLiteral("页面加载失败：%1（%2），未执行点击")
        .arg(ShownText::bounded(host), reason);
}
inline QString certificateFailed(const QString &detail)
{
    return QStringLiteral("证书无效：%1").arg(detail);
}
inline QString notLoaded()
{
    return QStringLiteral("页面未能加载");
}
// One page load's dialogs past those listed; host as shown.
inline QString dialogsLeftOut(const QString &host, int count)
{
    return QStringLiteral("网页 %1 另有 %2 个对话框，已自动应答，未逐条列出")
        .arg(host, QString::number(count));
}
inline QString batchStart()
{
    return QStringLiteral("开始批量申请操作\n");
}
inline QString limitReached()
{
    return QStringLiteral("今日已达申请上限，请明天再试！");
}
inline QString batchEndedTitle()
{
    return QStringLiteral("结束工作！");
}
inline QString batchEnd()
{
    return QLatin1Char('\n') + batchEndedTitle();
}
// The desktop notice of a batch that ended out of sight.
inline QString batchEndedNotice(int handedOut, bool atLimit)
{
    const QString count = QStringLiteral("本次共申请 %1 个商品").arg(handedOut);
    return atLimit ? count + QLatin1Char('\n') + limitReached() : count;
}

} // namespace ApplyMessages
