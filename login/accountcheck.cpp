#include "login/accountcheck.h"

#include "app/httpclient.h"

namespace AccountCheck {

QString verdict(const HttpResponse &response)
{
    if (!response.ok)
        return QStringLiteral("无法检测账号状态：%1").arg(response.error);
    return response.text().contains(marker()) ? expiredMessage() : signedInMessage();
}

} // namespace AccountCheck
