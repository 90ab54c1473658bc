#pragma once

#include "app/storehosts.h"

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

} // namespace StoreAddress
