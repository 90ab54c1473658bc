#include "catalogue/getproduct.h"

#include "app/storeaddress.h"
#include "base/heap.h"
#include "base/httpclient.h"
#include "catalogue/messages.h"
#include "login/cookiefile.h"

GetProduct::GetProduct(const QStringList &codes, const HttpLimits &limits, QObject *parent)
    : Worker(parent)
    , choose_ids(codes)
    , m_limits(limits)
{
    qRegisterMetaType<ProductRows>("ProductRows");
}

void GetProduct::stop()
{
    m_stopRequested = true;
}

void GetProduct::get_product(const QStringList &ids, FetchedRows *rows)
{
    const StoreHosts &hosts = StoreHosts::current();
    for (int i = 0; i < ids.size() && !m_stopRequested; ++i) {
        const int n = i + 1;
        Q_EMIT singal_state(CatalogueMessages::fetching(n));

        HttpRequest request = StoreAddress::request(StoreAddress::categoryList(hosts, ids[i]),
                                                    m_limits, &m_stopRequested);
        request.cookieHeader = m_cookieHeader;
        const HttpResponse response = HttpClient::get(request);
        if (m_stopRequested)
            break;
        // An error page is no list, whatever it holds.
        const QString failure = response.failure();
        if (!failure.isEmpty()) {
            Q_EMIT singal_state(CatalogueMessages::requestFailed(n, failure));
            continue;
        }

        const ProductReader::Products products = rows->add(response.body, response.charset);
        if (!products.found)
            Q_EMIT singal_state(CatalogueMessages::noProductList(n));
        else if (!products.ok)
            Q_EMIT singal_state(CatalogueMessages::unreadableList(n, products.error));
        else if (products.skipped > 0)
            Q_EMIT singal_state(CatalogueMessages::skipped(n, products.skipped));
    }
}

void GetProduct::run()
{
    Heap::keepFreedBlocks();
    QString error;
    const CookieMap cookies = CookieFile::read(CookieFile::fileName(), &error);
    if (!error.isEmpty())
        Q_EMIT singal_state(error);
    QStringList leftOut;
    m_cookieHeader = CookieFile::requestHeader(cookies, &leftOut);
    if (!leftOut.isEmpty())
        Q_EMIT singal_state(CookieFile::leftOutNotice(leftOut));

    FetchedRows rows;
    get_product(choose_ids, &rows);
    if (m_stopRequested)
        return;
    if (!rows.anyRead()) {
        Q_EMIT singal_state(CatalogueMessages::allFailed());
        return;
    }
    // Products already applied for were dropped while each list was read.
    Q_EMIT singal_state(CatalogueMessages::clearing());
    Q_EMIT singal_product(rows.takeRows());
}
