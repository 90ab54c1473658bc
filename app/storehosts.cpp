#include "app/storehosts.h"

#include "app/messages.h"
#include "base/inidocument.h"
#include "base/localfile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSslCertificate>

#include <algorithm>

namespace {

const QString storeSection = QStringLiteral("store");
const QString caFileKey = QStringLiteral("ca_file");

// Whether the extra CA file can serve, or why not. libcurl takes it as PEM and
// fails every request when it cannot load it, so it is loaded here first.
Expected<void> caFileUsable(const QString &path)
{
    const Expected<QByteArray, LocalFile::ReadFailure> file =
        LocalFile::readRegular(path, LocalFile::caLimit);
    if (!file)
        return failed(file.reason().text);
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(*file, QSsl::Pem);
    if (certificates.isEmpty())
        return failed(Messages::caFileHasNoCertificate(QFileInfo(path).fileName()));
    return {};
}

const StoreHosts::HostField *hostField(const QString &key)
{
    for (const StoreHosts::HostField &field : StoreHosts::hostFields) {
        if (key.compare(QLatin1String(field.key), Qt::CaseInsensitive) == 0)
            return &field;
    }
    return nullptr;
}

} // namespace

bool isValidStoreHost(const QString &host)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?(?::([0-9]{1,5}))?$"));
    const QRegularExpressionMatch match = pattern.match(host);
    if (!match.hasMatch())
        return false;
    const QString port = match.captured(1);
    return port.isEmpty() || (port.toInt() >= 1 && port.toInt() <= 65535);
}

Loaded<StoreHosts> StoreHosts::fromFile(const QString &path)
{
    QStringList lines;
    auto withLines = [&lines](const StoreHosts &hosts) {
        return Loaded<StoreHosts>{hosts, lines.join(QLatin1Char('\n'))};
    };
    auto useDefaults = [&](const QString &line) {
        lines.append(line);
        return withLines(StoreHosts());
    };

    const Expected<QByteArray, LocalFile::ReadFailure> file =
        LocalFile::readRegular(path, LocalFile::storeLimit);
    if (!file && file.reason().kind == LocalFile::ReadFailure::Missing)
        return withLines(StoreHosts());
    if (!file)
        return useDefaults(Messages::storeFileUnused(path, file.reason().text));
    const Expected<IniDocument> document = IniDocument::fromUtf8(*file);
    if (!document)
        return useDefaults(Messages::storeFileUnused(path, document.reason()));

    // One walk: an unknown key is reported, a host replaces its default, and
    // one bad host discards the whole file (a test store half in use is
    // worse); the first bad one in the list's order is named.
    StoreHosts hosts;
    const HostField *badHost = nullptr;
    for (const IniDocument::Section &section : document->sections()) {
        const bool inStoreSection = section.name == storeSection;
        for (const IniDocument::Entry &entry : section.entries) {
            if (inStoreSection && entry.key.compare(caFileKey, Qt::CaseInsensitive) == 0)
                continue;
            const HostField *field = inStoreSection ? hostField(entry.key) : nullptr;
            if (!field)
                lines.append(Messages::storeFileUnknownKey(path, section.name, entry.key));
            else if (!isValidStoreHost(entry.value))
                badHost = badHost ? std::min(badHost, field) : field;
            else
                hosts.*field->host = entry.value;
        }
    }
    if (badHost)
        return useDefaults(Messages::storeFileBadHost(path, QString::fromLatin1(badHost->key)));
    const std::optional<QString> caFile = document->value(storeSection, caFileKey);
    if (caFile && !caFile->isEmpty()) {
        // Trusted besides the system roots: without it those still serve.
        const Expected<void> usable = caFileUsable(*caFile);
        if (usable)
            hosts.ca_file = *caFile;
        else
            lines.append(Messages::caFileUnused(path, usable.reason()));
    }
    return withLines(hosts);
}

QStringList StoreHosts::all() const
{
    QStringList hosts;
    for (const HostField &field : hostFields)
        hosts.append(this->*field.host);
    return hosts;
}

const Loaded<StoreHosts> &StoreHosts::loaded()
{
    static const Loaded<StoreHosts> instance = fromFile(QStringLiteral("store.ini"));
    return instance;
}
