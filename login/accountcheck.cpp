#include "login/accountcheck.h"

#include "app/httpclient.h"

namespace AccountCheck {

QString verdict(const HttpResponse &response)
{
    const QString failure = response.failure();
    if (!failure.isEmpty())
        return uncheckedMessage(failure);
    return response.text().contains(marker()) ? expiredMessage() : signedInMessage();
}

} // namespace AccountCheck
