/*
 * Talks to the desktop over the session bus: progress goes out as a broadcast signal, notices as
 * asynchronous calls. The first notice subscribes to the service's signals and asks what the
 * service can do; notices wait in m_waiting until that answer comes and are sent directly
 * afterwards. The reply to a sent notice gives its id and the service's unique name, and a later
 * choice is checked against both before noticeChosen() is emitted.
 */
#include "base/desktopsession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <utility>

namespace {

// Qt connects to the session bus once, at the first use in the process (the
// platform's accessibility bridge does so at start); later uses are free.
QDBusConnection sessionBus()
{
    return QDBusConnection::sessionBus();
}

QDBusMessage noticeCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QLatin1String(DesktopSession::noticeService),
                                          QLatin1String(DesktopSession::noticePath),
                                          QLatin1String(DesktopSession::noticeService), method);
}

const QString defaultAction = QStringLiteral("default");

} // namespace

DesktopSession::DesktopSession(const QString &appName, const QString &desktopEntry, QObject *parent)
    : QObject(parent)
    , m_appName(appName)
    , m_desktopEntry(desktopEntry)
{
}

DesktopSession::~DesktopSession()
{
    hideProgress();
}

void DesktopSession::showProgress(double fraction)
{
    // Returning before m_progressShown is set means that hideProgress() has nothing to take back
    // when there was no bus.
    if (!sessionBus().isConnected())
        return;
    // Values outside the range are clamped: 1.2 is sent as 1.0.
    updateLauncherEntry(qBound(0.0, fraction, 1.0), true);
    m_progressShown = true;
}

void DesktopSession::hideProgress()
{
    if (!m_progressShown)
        return;
    m_progressShown = false;
    updateLauncherEntry(0.0, false);
}

void DesktopSession::updateLauncherEntry(double fraction, bool visible)
{
    QDBusMessage update =
        QDBusMessage::createSignal(QLatin1String(launcherEntryPath),
                                   QLatin1String(launcherEntryInterface), QStringLiteral("Update"));
    update << QStringLiteral("application://%1.desktop").arg(m_desktopEntry)
           << QVariantMap{{QStringLiteral("progress"), fraction},
                          {QStringLiteral("progress-visible"), visible}};
    sessionBus().send(update);
}

void DesktopSession::notify(const QString &summary, const QString &body, const QString &actionLabel)
{
    QDBusConnection bus = sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed once for the object's life; connecting again for each notice could deliver one
    // choice several times. The flag is set after the bus check, so a notice without a bus does
    // not use it up.
    if (!m_listening) {
        m_listening = true;
        // From any sender: asking for the service's owner would wait on the bus.
        // A choice counts only from the owner that answered the notice.
        const QString path = QLatin1String(noticePath);
        const QString interface = QLatin1String(noticeService);
        bus.connect(QString(), path, interface, QStringLiteral("ActionInvoked"), this,
                    SLOT(onActionInvoked(uint, QString, QDBusMessage)));
        bus.connect(QString(), path, interface, QStringLiteral("NotificationClosed"), this,
                    SLOT(onNotificationClosed(uint, uint)));
    }
    const Notice notice{summary, body, actionLabel};
    if (m_knowsCapabilities) {
        send(notice);
        return;
    }
    m_waiting.append(notice);
    askCapabilities();
}

// Whether the body is read as markup: a text of the store may hold '<' or '&'.
void DesktopSession::askCapabilities()
{
    // A question is already under way: the notice just queued goes out with its answer.
    if (m_askingCapabilities)
        return;
    m_askingCapabilities = true;
    auto *call = new QDBusPendingCallWatcher(
        sessionBus().asyncCall(noticeCall(QStringLiteral("GetCapabilities"))), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &DesktopSession::capabilitiesAnswered);
}

void DesktopSession::capabilitiesAnswered(QDBusPendingCallWatcher *call)
{
    call->deleteLater();
    m_askingCapabilities = false;
    const QDBusPendingReply<QStringList> reply = *call;
    // The list is emptied before the error check, so notices that met no service are dropped and
    // do not turn up late beside a newer one.
    const QVector<Notice> waiting = std::exchange(m_waiting, {});
    // No service: the notices go nowhere, and the next one asks again.
    if (reply.isError())
        return;
    m_knowsCapabilities = true;
    m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
    for (const Notice &notice : waiting)
        send(notice);
}

void DesktopSession::send(const Notice &notice)
{
    QDBusMessage call = noticeCall(QStringLiteral("Notify"));
    // The order and types follow the Notify call's signature, hence the unsigned 0, which replaces
    // no earlier notice, and the signed -1, which leaves the display time to the service. The body
    // is escaped just for a service that reads markup; elsewhere the escapes would show as text.
    call << m_appName << 0u << m_desktopEntry << notice.summary
         << (m_bodyMarkup ? notice.body.toHtmlEscaped() : notice.body)
         << QStringList{defaultAction, notice.actionLabel}
         << QVariantMap{{QStringLiteral("desktop-entry"), m_desktopEntry}} << -1;
    auto *watcher = new QDBusPendingCallWatcher(sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &DesktopSession::noticeAnswered);
}

void DesktopSession::noticeAnswered(QDBusPendingCallWatcher *call)
{
    call->deleteLater();
    const QDBusPendingReply<uint> reply = *call;
    if (reply.isError())
        return;
    m_notices.insert(reply.value());
    // The sender of the reply is the service's unique bus name, the form in which its later
    // signals carry their sender.
    m_serviceOwner = reply.reply().service();
}

void DesktopSession::onActionInvoked(uint id, const QString &action, const QDBusMessage &message)
{
    // The order matters: the id is removed last, so another action or another sender leaves the
    // notice waiting for its real choice. Removing it also makes a repeated choice of the same
    // notice count once.
    if (action != defaultAction || message.service() != m_serviceOwner || !m_notices.remove(id))
        return;
    Q_EMIT noticeChosen();
}

void DesktopSession::onNotificationClosed(uint id, uint)
{
    // A closed notice can no longer be chosen; dropping its id also keeps the set from growing
    // over a long run.
    m_notices.remove(id);
}
