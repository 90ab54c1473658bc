#pragma once

#include <QString>

#include "base/httpclient.h"

// Judging the order list page that the saved cookies bring back.
namespace AccountCheck {

inline const QString marker()
{
    return QStringLiteral("验证码");
}

// The window waits for the check: a limit on the whole call, and a body far
// above any order list page.
constexpr HttpLimits limits{10000, 0, 0, 8 * 1024 * 1024};

// The message for the box. A page that holds the marker means expired, whatever
// its status. A request that got no answer, an error status, or a status that
// brings no page (204, a redirect without a target), is never reported as
// signed in when the marker is missing; the reason is given instead.
QString verdict(const HttpResponse &response);

} // namespace AccountCheck
