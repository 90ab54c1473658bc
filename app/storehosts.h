#pragma once

#include "base/result.h"

#include <QString>
#include <QStringList>

// The store's hosts and the extra CA file for the program's own HTTPS calls.
// Defaults are the real store's public hosts; store.ini in the working
// directory may override any of them (for a test store or a proxy).
struct StoreHosts
{
    QString signin_host = QStringLiteral("passport.suning.com");
    QString auth_host = QStringLiteral("ssl.suning.com");
    QString home_host = QStringLiteral("www.suning.com");
    QString order_host = QStringLiteral("order.suning.com");
    QString trial_host = QStringLiteral("try.suning.com");
    QString mobile_host = QStringLiteral("try.m.suning.com");
    QString ca_file; // empty: the system's roots only

    // The six host settings with their keys in store.ini: the one list of them.
    struct HostField
    {
        const char *key;
        QString StoreHosts::*host;
    };
    static constexpr HostField hostFields[] = {
        {"signin_host", &StoreHosts::signin_host}, {"auth_host", &StoreHosts::auth_host},
        {"home_host", &StoreHosts::home_host},     {"order_host", &StoreHosts::order_host},
        {"trial_host", &StoreHosts::trial_host},   {"mobile_host", &StoreHosts::mobile_host},
    };

    // Every host setting, in the order above.
    QStringList all() const;

    // Reads the [store] section of an ini file. A missing file gives the
    // defaults and no problem; an unreadable or ill-formed one, or a bad host,
    // gives the defaults and a reason. Unknown keys and a CA file without a
    // certificate are left out. The problems hold one line each.
    static Loaded<StoreHosts> fromFile(const QString &path);

    // "store.ini", loaded once, on first use; safe from any thread.
    static const Loaded<StoreHosts> &loaded();
    // Its hosts.
    static const StoreHosts &current() { return loaded().value; }
};

// A host name, optionally with ":port"; nothing that could change the path.
bool isValidStoreHost(const QString &host);
