/*
 * Fetches the product lists of the chosen categories side by side and delivers their rows in a
 * single signal. run() must build the cookie header before get_product(), which copies it into
 * each request. Answers may arrive in any order, but get_product() passes them to report() in
 * category order, and report() adds each good one to the shared FetchedRows. A failed category
 * only costs a log line. The atomic stop flag is tested between steps, and a stopped run delivers
 * no rows.
 */
#include "catalogue/getproduct.h"

#include "app/storeaddress.h"
#include "base/heap.h"
#include "base/httpclient.h"
#include "catalogue/messages.h"
#include "login/cookiefile.h"

#include <memory>
#include <vector>

GetProduct::GetProduct(const QStringList &codes, const HttpLimits &limits, QObject *parent)
    : Worker(parent)
    , choose_ids(codes)
    , m_limits(limits)
{
    // A queued connection to another thread can carry the rows only if their type is registered
    // under the name the signal uses.
    qRegisterMetaType<ProductRows>("ProductRows");
}

void GetProduct::stop()
{
    m_stopRequested = true;
}

void GetProduct::get_product(const QStringList &ids, FetchedRows *rows)
{
    // With no ids there is no first category, so the message for category 1 below must not be
    // sent.
    if (ids.isEmpty() || m_stopRequested)
        return;
    const StoreHosts &hosts = StoreHosts::current();
    QVector<HttpRequest> requests;
    for (const QString &id : ids) {
        HttpRequest request = StoreAddress::request(StoreAddress::categoryList(hosts, id), m_limits,
                                                    &m_stopRequested);
        request.cookieHeader = m_cookieHeader;
        requests.append(request);
    }

    // Every category is requested at once; the answers are read and told in
    // the log in category order, as each one's turn comes, so the log and the
    // rows read as if the categories had gone one after another.
    std::vector<std::unique_ptr<HttpResponse>> answers(static_cast<std::size_t>(ids.size()));
    // Index from zero of the first category not yet reported. Once incremented it is also that
    // category's number in the log, which counts from 1.
    int next = 0;
    Q_EMIT singal_state(CatalogueMessages::fetching(1));
    HttpClient::getAll(requests, [&](int index, HttpResponse response) {
        answers[static_cast<std::size_t>(index)] =
            std::make_unique<HttpResponse>(std::move(response));
        // If index 1 answers first, slot 0 is still empty and nothing is reported; when index 0
        // arrives, the loop reports both, as 1 and then 2.
        while (next < ids.size() && answers[static_cast<std::size_t>(next)] && !m_stopRequested) {
            // Moving the answer out of its slot frees its body at the end of this turn instead of
            // after the last category.
            std::unique_ptr<HttpResponse> answer =
                std::move(answers[static_cast<std::size_t>(next)]);
            ++next;
            report(next, *answer, rows);
            if (next < ids.size() && !m_stopRequested)
                Q_EMIT singal_state(CatalogueMessages::fetching(next + 1));
        }
    });
}

void GetProduct::report(int n, const HttpResponse &response, FetchedRows *rows)
{
    // An error page is no list, whatever it holds.
    const QString failure = response.failure();
    if (!failure.isEmpty()) {
        Q_EMIT singal_state(CatalogueMessages::requestFailed(n, failure));
        return;
    }

    const Expected<int, CategoryList::ReadFailure> skipped =
        rows->add(response.body, response.charset);
    // No value means the list could not be read at all; a value counts the entries left out of a
    // list that was read.
    if (!skipped) {
        const CategoryList::ReadFailure &unread = skipped.reason();
        Q_EMIT singal_state(unread.kind == CategoryList::ReadFailure::NoProductList
                                ? CatalogueMessages::noProductList(n)
                                : CatalogueMessages::unreadableList(n, unread.text));
    } else if (*skipped > 0) {
        Q_EMIT singal_state(CatalogueMessages::skipped(n, *skipped));
    }
}

void GetProduct::run()
{
    Heap::keepFreedBlocks();
    const Loaded<CookieMap> cookies = CookieFile::read(CookieFile::fileName());
    if (!cookies.complete())
        Q_EMIT singal_state(cookies.problems);
    QStringList leftOut;
    m_cookieHeader = CookieFile::requestHeader(cookies.value, &leftOut);
    if (!leftOut.isEmpty())
        Q_EMIT singal_state(CookieFile::leftOutNotice(leftOut));

    FetchedRows rows;
    get_product(choose_ids, &rows);
    // Rows read before the stop are dropped too, so a partial list is never delivered.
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
