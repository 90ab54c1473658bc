/*
 * Puts together the store's URLs from the configured hosts and the requests that fetch them. The
 * address functions depend on their arguments alone, while request also reads the shared settings
 * from store.ini.
 */
#include "app/storeaddress.h"

#include <QByteArray>

namespace {

// RFC 3986: everything but ALPHA / DIGIT / "-" / "." / "_" / "~".
QString percentEncoded(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

QString https(const QString &host)
{
    return QStringLiteral("https://") + host;
}

} // namespace

namespace StoreAddress {

QString signInPage(const StoreHosts &hosts)
{
    // Each address is encoded whole when it becomes a parameter of the next, so home ends up
    // encoded twice: its "://" is "%3A%2F%2F" inside service and "%253A%252F%252F" in the result.
    const QString home = https(hosts.home_host) + QLatin1Char('/');
    const QString service = https(hosts.auth_host) +
                            QStringLiteral("//webapp/wcs/stores/auth?targetUrl=") +
                            percentEncoded(home);
    return https(hosts.signin_host) + QStringLiteral("/ids/login?service=") +
           percentEncoded(service) + QStringLiteral("&method=GET&loginTheme=b2c");
}

QString orderList(const StoreHosts &hosts)
{
    return https(hosts.order_host) + QStringLiteral("/order/orderList.do");
}

QString categoryList(const StoreHosts &hosts, const QString &code)
{
    return https(hosts.trial_host) +
           QStringLiteral("/mtp-web/api/index/batchCategoryProductBriefInfoByPageList/"
                          "getFreeTabData-1-10%1--1-1000.jsonp")
               .arg(code);
}

QLatin1String pictureScheme()
{
    return QLatin1String("https:");
}

QString trialPage(const StoreHosts &hosts, const QString &productId)
{
    return https(hosts.mobile_host) + QStringLiteral("/sy_content.html?productId=") + productId;
}

HttpRequest request(const QString &url, const HttpLimits &limits, const std::atomic_bool *abort)
{
    HttpRequest request;
    request.url = url;
    request.limits = limits;
    // These are the loaded settings, not the hosts url was built from; a url built from other
    // hosts would not have its host in cookieHosts.
    const StoreHosts &hosts = StoreHosts::current();
    request.caFile = hosts.ca_file;
    request.cookieHosts = hosts.all();
    request.abort = abort;
    return request;
}

} // namespace StoreAddress
