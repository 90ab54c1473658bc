#include "login/accountcheck.h"

#include "base/httpclient.h"
#include "login/messages.h"

namespace AccountCheck {

QString verdict(const HttpResponse &response)
{
    // The marker is the store's own word for a lost sign-in, on an error page
    // (a 403 asking for the code) as on any other.
    if (response.ok && response.text().contains(marker()))
        return LoginMessages::expired();
    const QString failure = response.failure();
    if (!failure.isEmpty())
        return LoginMessages::unchecked(failure);
    return LoginMessages::signedIn();
}

} // namespace AccountCheck
