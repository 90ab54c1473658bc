#pragma once

#include "app/storehosts.h"

#include <QString>

// Every store address the program uses is built here, always https.
namespace StoreAddress {

QString signInPage(const StoreHosts &hosts);
QString orderList(const StoreHosts &hosts);
// code is a category code "1".."4"
QString categoryList(const StoreHosts &hosts, const QString &code);
// productImg400 is an address without its scheme ("//img.example/x.jpg")
QString picture(const QString &productImg400);
// The id goes in unchanged, as the store's pages expect it.
QString trialPage(const StoreHosts &hosts, const QString &productId);

} // namespace StoreAddress
