#include "catalogue/getproduct.h"

#include "app/httpclient.h"
#include "app/storeaddress.h"
#include "catalogue/categorylist.h"
#include "login/cookiefile.h"

namespace FetchText {

QString fetching(int n)
{
    return QStringLiteral("正在获取第 %1 类商品信息...").arg(n);
}

QString clearing()
{
    return QStringLiteral("正在清理已申请过的商品信息...");
}

QString requestFailed(int n, const QString &reason)
{
    return QStringLiteral("第 %1 类商品信息获取失败：%2").arg(n).arg(reason);
}

QString noProductList(int n)
{
    return QStringLiteral("第 %1 类商品信息中没有商品列表").arg(n);
}

QString unreadableList(int n, const QString &reason)
{
    return QStringLiteral("第 %1 类商品列表无法读取：%2").arg(n).arg(reason);
}

QString skipped(int n, int count)
{
    return QStringLiteral("第 %1 类中有 %2 个商品信息不完整，已跳过").arg(n).arg(count);
}

QString allFailed()
{
    return QStringLiteral("所有分类均获取失败，商品列表保持不变");
}

QString pictureFailed(const QString &reason)
{
    return QStringLiteral("商品图片下载失败：%1").arg(reason);
}

QString pictureTooLarge(int width, int height)
{
    return QStringLiteral("商品图片过大（%1×%2 像素），不予显示").arg(width).arg(height);
}

} // namespace FetchText

GetProduct::GetProduct(const QStringList &codes, QObject *parent)
    : Worker(parent)
    , choose_ids(codes)
{
    qRegisterMetaType<ProductRows>("ProductRows");
}

void GetProduct::stop()
{
    stopRequested = true;
}

bool GetProduct::get_product(const QStringList &ids, ProductRows *rows)
{
    const StoreHosts &hosts = StoreHosts::current();
    bool anyRead = false;
    for (int i = 0; i < ids.size() && !stopRequested; ++i) {
        const int n = i + 1;
        Q_EMIT singal_state(FetchText::fetching(n));

        HttpRequest request;
        request.url = StoreAddress::categoryList(hosts, ids[i]);
        request.cookieHeader = cookieHeader;
        request.timeoutMs = requestTimeoutMs;
        request.connectTimeoutMs = connectTimeoutMs;
        request.idleTimeoutMs = idleTimeoutMs;
        request.maxBodyBytes = maxAnswerBytes;
        request.caFile = hosts.ca_file;
        request.abort = &stopRequested;
        const HttpResponse response = HttpClient::get(request);
        if (stopRequested)
            break;
        // An error page is no list, whatever it holds.
        const QString failure = response.failure();
        if (!failure.isEmpty()) {
            Q_EMIT singal_state(FetchText::requestFailed(n, failure));
            continue;
        }

        CategoryList::Products products = CategoryList::readAnswer(response.body, response.charset);
        if (!products.found) {
            Q_EMIT singal_state(FetchText::noProductList(n));
            continue;
        }
        if (!products.ok) {
            Q_EMIT singal_state(FetchText::unreadableList(n, products.error));
            continue;
        }
        if (products.skipped > 0)
            Q_EMIT singal_state(FetchText::skipped(n, products.skipped));
        // Moved over: joining shared lists would copy every row already held.
        if (rows->isEmpty()) {
            *rows = std::move(products.rows);
        } else {
            rows->reserve(rows->size() + products.rows.size());
            for (ProductRow &row : products.rows)
                rows->append(std::move(row));
        }
        anyRead = true;
    }
    return anyRead;
}

void GetProduct::run()
{
    QString error;
    const CookieMap cookies = CookieFile::read(CookieFile::fileName(), &error);
    if (!error.isEmpty())
        Q_EMIT singal_state(error);
    QStringList leftOut;
    cookieHeader = CookieFile::requestHeader(cookies, &leftOut);
    if (!leftOut.isEmpty())
        Q_EMIT singal_state(CookieFile::leftOutNotice(leftOut));

    ProductRows rows;
    const bool anyRead = get_product(choose_ids, &rows);
    if (stopRequested)
        return;
    if (!anyRead) {
        Q_EMIT singal_state(FetchText::allFailed());
        return;
    }
    // Products already applied for were dropped while each list was read.
    Q_EMIT singal_state(FetchText::clearing());
    // Handed over as a temporary: the queued event then holds the only reference,
    // and the window takes the rows from it without copying them.
    Q_EMIT singal_product(ProductRows(std::move(rows)));
}
