/*
 * Plays the desktop's part of two D-Bus protocols on one named connection. The constructor first
 * subscribes to launcher updates and then, if asked, exports the notice service; the first step
 * that fails ends it with a reason in m_failure, which callers read before relying on the object.
 * From then on the bus delivers calls and signals to onUpdate and Notify, which append to the
 * public lists that tests read, while choose sends signals the other way.
 */
#include "tests/support/standindesktop.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace {

const QString connectionName = QStringLiteral("varnick-test-desktop");
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString servicePath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

StandInDesktop::StandInDesktop(bool serveNotices)
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
{
    if (!m_bus.isConnected()) {
        m_failure = QStringLiteral("no session bus: ") + m_bus.lastError().message();
        return;
    }
    // Empty service and path match every sender and every object path, so onUpdate takes the path
    // from the message itself.
    if (!m_bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                       QStringLiteral("Update"), this,
                       SLOT(onUpdate(QString, QVariantMap, QDBusMessage)))) {
        m_failure = QStringLiteral("cannot listen for launcher entries");
        return;
    }
    // A call that waits: the bus has taken the listening above before the
    // program sends anything.
    if (!m_bus.interface()->isServiceRegistered(m_bus.baseService())) {
        m_failure = QStringLiteral("the bus does not know this connection");
        return;
    }
    if (!serveNotices)
        return;
    // The object goes up before the name, so whoever sees the name appear already finds the object
    // behind it.
    if (!m_bus.registerObject(servicePath, this,
                              QDBusConnection::ExportScriptableSlots |
                                  QDBusConnection::ExportScriptableSignals) ||
        !m_bus.registerService(service)) {
        m_failure = QStringLiteral("cannot serve notices: ") + m_bus.lastError().message();
        return;
    }
    m_serving = true;
}

StandInDesktop::~StandInDesktop()
{
    if (m_serving) {
        m_bus.unregisterService(service);
        m_bus.unregisterObject(servicePath);
    }
    m_bus.disconnect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                     QStringLiteral("Update"), this,
                     SLOT(onUpdate(QString, QVariantMap, QDBusMessage)));
    // Frees the name: connectToBus hands back an existing connection of the same name, so a later
    // instance would otherwise not get a fresh one.
    QDBusConnection::disconnectFromBus(connectionName);
}

void StandInDesktop::choose(uint id)
{
    Q_EMIT ActionInvoked(id, QStringLiteral("default"));
    Q_EMIT NotificationClosed(id, 2); // dismissed by the user
}

QStringList StandInDesktop::progressSteps() const
{
    QStringList steps;
    for (const Update &u : updates) {
        // A missing progress-visible reads as false and gives "hidden"; a visible update without
        // progress gives "0".
        steps << (u.properties.value(QStringLiteral("progress-visible")).toBool()
                      ? QString::number(u.properties.value(QStringLiteral("progress")).toDouble())
                      : QStringLiteral("hidden"));
    }
    return steps;
}

QStringList StandInDesktop::GetCapabilities()
{
    return {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")};
}

uint StandInDesktop::Notify(const QString &app_name, uint, const QString &app_icon,
                            const QString &summary, const QString &body, const QStringList &actions,
                            const QVariantMap &hints, int)
{
    // Ids start at 1, so the third notice has id 3 and sits at notices[2]. The replaces_id
    // argument is ignored: a replacement is appended as a further notice with a new id.
    const uint id = static_cast<uint>(notices.size()) + 1;
    notices.append({id, app_name, app_icon, summary, body, actions, hints});
    return id;
}

void StandInDesktop::onUpdate(const QString &appUri, const QVariantMap &properties,
                              const QDBusMessage &message)
{
    updates.append({message.path(), appUri, properties});
}
