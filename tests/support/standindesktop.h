#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

class QDBusMessage;

// The desktop, as far as the program's long work shows on it, on the test's
// own session bus (sandbox.sh --session-bus): a dock that notes every update
// of a launcher entry, and a notice service (org.freedesktop.Notifications)
// that notes every notice. It has a connection of its own, so that what the
// program sends goes through the bus.
class StandInDesktop : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Update
    {
        QString path;
        QString appUri;
        QVariantMap properties;
    };
    struct Notice
    {
        uint id = 0;
        QString appName;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    // Without serveNotices only the dock is there.
    explicit StandInDesktop(bool serveNotices = true);
    ~StandInDesktop() override;

    // Empty when the bus and the service are there; else why not.
    QString failure() const { return m_failure; }

    // The user chooses the notice: its default action.
    void choose(uint id);

    // The updates' progress, as "0.5" or "hidden" for one without progress-visible.
    QStringList progressSteps() const;

    QVector<Update> updates;
    QVector<Notice> notices;

public Q_SLOTS:
    Q_SCRIPTABLE QStringList GetCapabilities();
    Q_SCRIPTABLE uint Notify(const QString &app_name, uint replaces_id, const QString &app_icon,
                             const QString &summary, const QString &body,
                             const QStringList &actions, const QVariantMap &hints,
                             int expire_timeout);

Q_SIGNALS:
    Q_SCRIPTABLE void ActionInvoked(uint id, const QString &action_key);
    Q_SCRIPTABLE void NotificationClosed(uint id, uint reason);

private Q_SLOTS:
    void onUpdate(const QString &appUri, const QVariantMap &properties,
                  const QDBusMessage &message);

private:
    QDBusConnection m_bus;
    bool m_serving = false;
    QString m_failure;
};
