#pragma once

#include "apply/pagedialogs.h"

#include <QUrl>
#include <QWebEnginePage>

// The embedded browser's one page: remembers where the main frame last went
// and, where the engine tells, why that load failed. A download (never
// accepted) is reported only after its load has failed: that load has no reason.
// It never opens a JavaScript dialog: a modal box held the batch while its
// products went by unapplied. What a dialog says goes out as one log line;
// alert is dismissed, confirm and leaving the page accepted (the user asked
// to apply), prompt cancelled. Each page load gets a bounded share of the log.
class StorePage : public QWebEnginePage
{
    Q_OBJECT

public:
    enum class Failure
    {
        Unknown,
        Certificate
    };

    explicit StorePage(QObject *parent = nullptr);

    QUrl lastNavigation() const { return m_lastNavigation; }
    Failure failure() const { return m_failure; }
    // The engine's own words on a certificate failure.
    QString failureDetail() const { return m_failureDetail; }

Q_SIGNALS:
    // One line for the log pane.
    void dialogAnswered(const QString &line);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    bool certificateError(const QWebEngineCertificateError &error) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg,
                          const QString &defaultValue, QString *result) override;

private:
    void logDialog(const QString &host, const QString &line);

    PageDialogs m_dialogs;
    bool m_leaving = false; // a main-frame navigation is under way
    QUrl m_lastNavigation;
    Failure m_failure = Failure::Unknown;
    QString m_failureDetail;
};
