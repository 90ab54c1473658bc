#pragma once

#include "app/storehosts.h"
#include "base/httpclient.h"

#include <QString>

// Every store address the program uses is built here, always https.
namespace StoreAddress {

QString signInPage(const StoreHosts &hosts);
QString orderList(const StoreHosts &hosts);
// code is one of Categories::codeList
QString categoryList(const StoreHosts &hosts, const QString &code);
// A picture's address is productImg400, an address without its scheme
// ("//img.example/x.jpg"), after pictureScheme(); product lists write the two
// straight into their rows.
QLatin1String pictureScheme();
// The id goes in unchanged, as the store's pages expect it.
QString trialPage(const StoreHosts &hosts, const QString &productId);

// A call to the store: its limits and abort flag, both named by every caller
// (null: the caller waits for the call to end), store.ini's extra CA file, and
// the store's hosts as the hosts that its cookies may go to.
HttpRequest request(const QString &url, const HttpLimits &limits, const std::atomic_bool *abort);

} // namespace StoreAddress
