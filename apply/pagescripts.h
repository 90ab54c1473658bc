#pragma once

#include <QString>

// The scripts run in the trial pages after each completed load, in this order.
namespace PageScripts {

inline QString clickHouseShop()
{
    return QStringLiteral("document.getElementsByClassName(\"house_shop\")[0].click();");
}
inline QString clickApply()
{
    return QStringLiteral("document.getElementsByClassName(\"applyIt bottomApply\")[0].click();");
}
inline QString clickSubmit()
{
    return QStringLiteral("document.getElementsByClassName(\"fixed_order_submit\")[0].click();");
}

} // namespace PageScripts
