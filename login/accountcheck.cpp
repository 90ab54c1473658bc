#include "login/accountcheck.h"

#include "base/httpclient.h"
#include "login/messages.h"

namespace AccountCheck {

namespace {

// Only a status that carries the requested page can vouch for a sign-in: a
// redirect that was not followed (no Location), 204 or any other status says
// nothing about the account.
bool isPage(long status)
{
    return status == 200 || status == 203;
}

} // namespace

QString verdict(const HttpResponse &response)
{
    // The marker is the store's own word for a lost sign-in, on an error page
    // (a 403 asking for the code) as on any other.
    if (response.ok && response.text().contains(marker()))
        return LoginMessages::expired();
    const QString failure = response.failure();
    if (!failure.isEmpty())
        return LoginMessages::unchecked(failure);
    if (!isPage(response.status))
        return LoginMessages::unchecked(LoginMessages::noPage(response.status));
    return LoginMessages::signedIn();
}

} // namespace AccountCheck
