#include "login/accountcheck.h"

#include "base/httpclient.h"
#include "login/messages.h"

namespace AccountCheck {

QString verdict(const HttpResponse &response)
{
    const QString failure = response.failure();
    if (!failure.isEmpty())
        return LoginMessages::unchecked(failure);
    return response.text().contains(marker()) ? LoginMessages::expired()
                                              : LoginMessages::signedIn();
}

} // namespace AccountCheck
