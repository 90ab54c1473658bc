#include "app/storehosts.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>

namespace {

struct LoadedHosts
{
    StoreHosts hosts;
    QString error;
};

const LoadedHosts &loaded()
{
    static const LoadedHosts instance = [] {
        LoadedHosts l;
        l.hosts = StoreHosts::fromFile(QStringLiteral("store.ini"), &l.error);
        return l;
    }();
    return instance;
}

} // namespace

bool isValidStoreHost(const QString &host)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?(?::[0-9]{1,5})?$"));
    return pattern.match(host).hasMatch();
}

StoreHosts StoreHosts::fromFile(const QString &path, QString *error)
{
    StoreHosts defaults;
    if (!QFile::exists(path))
        return defaults;

    QSettings ini(path, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    if (ini.status() != QSettings::NoError) {
        *error = QStringLiteral("%1 格式有误，已使用默认商城地址").arg(path);
        return defaults;
    }

    StoreHosts hosts;
    ini.beginGroup(QStringLiteral("store"));
    const struct
    {
        const char *key;
        QString *field;
    } fields[] = {
        {"signin_host", &hosts.signin_host}, {"auth_host", &hosts.auth_host},
        {"home_host", &hosts.home_host},     {"order_host", &hosts.order_host},
        {"trial_host", &hosts.trial_host},   {"mobile_host", &hosts.mobile_host},
    };
    for (const auto &f : fields) {
        const QString key = QString::fromLatin1(f.key);
        if (!ini.contains(key))
            continue;
        const QString value = ini.value(key).toString().trimmed();
        if (!isValidStoreHost(value)) {
            *error =
                QStringLiteral("%1 中的 %2 不是有效的主机名，已使用默认商城地址").arg(path, key);
            return defaults;
        }
        *f.field = value;
    }
    hosts.ca_file = ini.value(QStringLiteral("ca_file")).toString();
    return hosts;
}

const StoreHosts &StoreHosts::current()
{
    return loaded().hosts;
}

const QString &StoreHosts::currentError()
{
    return loaded().error;
}
