#pragma once

#include "app/storehosts.h"

#include <QString>

// Every store address the program uses is built here, always https.
namespace StoreAddress {

QString signInPage(const StoreHosts &hosts);
QString orderList(const StoreHosts &hosts);
// code is one of Categories::codeList
QString categoryList(const StoreHosts &hosts, const QString &code);
// productImg400 is an address without its scheme ("//img.example/x.jpg");
// the address is built in one allocation, as product lists are long.
QString picture(QStringView productImg400);
QString picture(QLatin1String productImg400);
// The id goes in unchanged, as the store's pages expect it.
QString trialPage(const StoreHosts &hosts, const QString &productId);

} // namespace StoreAddress
