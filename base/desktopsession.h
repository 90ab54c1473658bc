#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

class QDBusMessage;
class QDBusPendingCallWatcher;

// The desktop's two signs of long work, over the session bus: progress on the
// program's task-bar entry (the launcher-entry signal that KDE Plasma's task
// manager and the docks read) and desktop notices (org.freedesktop.Notifications).
// No call waits for an answer; without a session bus, a notice service or a
// dock nothing happens and nothing is reported.
class DesktopSession : public QObject
{
    Q_OBJECT

public:
    // desktopEntry names the program's menu entry without ".desktop".
    DesktopSession(const QString &appName, const QString &desktopEntry, QObject *parent = nullptr);
    // Takes its progress along.
    ~DesktopSession() override;

    // fraction: 0 to 1.
    void showProgress(double fraction);
    // Takes the progress off the task-bar entry, where it was shown.
    void hideProgress();

    // A notice whose default action, choosing the notice, gives noticeChosen().
    void notify(const QString &summary, const QString &body, const QString &actionLabel);

    static constexpr const char *launcherEntryPath = "/io/github/varnick/varnick/LauncherEntry";
    static constexpr const char *launcherEntryInterface = "com.canonical.Unity.LauncherEntry";
    static constexpr const char *noticeService = "org.freedesktop.Notifications";
    static constexpr const char *noticePath = "/org/freedesktop/Notifications";

Q_SIGNALS:
    void noticeChosen();

private Q_SLOTS:
    // Connected by name: the bus offers no other way.
    void onActionInvoked(uint id, const QString &action, const QDBusMessage &message);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Notice
    {
        QString summary;
        QString body;
        QString actionLabel;
    };

    void updateLauncherEntry(double fraction, bool visible);
    void askCapabilities();
    void capabilitiesAnswered(QDBusPendingCallWatcher *call);
    void send(const Notice &notice);
    void noticeAnswered(QDBusPendingCallWatcher *call);

    const QString m_appName;
    const QString m_desktopEntry;
    bool m_progressShown = false;
    bool m_listening = false;
    bool m_askingCapabilities = false;
    bool m_knowsCapabilities = false;
    bool m_bodyMarkup = false;
    QVector<Notice> m_waiting; // until the service's capabilities are known
    QSet<uint> m_notices;      // ids of the notices the service shows for us
    QString m_serviceOwner;    // the unique name that answered the last notice
};
