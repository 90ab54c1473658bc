#include "login/storepage.h"

#include "base/showntext.h"
#include "login/messages.h"

#include <QCoreApplication>
#include <QWebEngineCertificateError>

namespace {

// A dialog's text as one bounded line of the log.
QString shownLine(const QString &text)
{
    return ShownText::bounded(text.simplified());
}

QString shownHost(const QUrl &origin)
{
    return ShownText::bounded(origin.host().isEmpty() ? origin.scheme() : origin.host());
}

// The engine asks its confirm for a page's beforeunload with this question
// of its own; the page's text is not passed on.
bool isLeaveQuestion(const QString &msg)
{
    return msg == QCoreApplication::translate("QWebEnginePage",
                                              "Are you sure you want to leave this page? "
                                              "Changes that you made may not be saved.");
}

} // namespace

StorePage::StorePage(QObject *parent)
    : QWebEnginePage(parent)
{
    // The page in view goes when the next one takes its place; until then its
    // scripts run on, and its dialogs count as its own.
    connect(this, &QWebEnginePage::urlChanged, this, [this] {
        if (!m_leaving)
            return;
        m_leaving = false;
        if (const std::optional<QString> line = m_dialogs.pageLeft())
            Q_EMIT dialogAnswered(*line);
    });
}

void StorePage::logDialog(const QString &host, const QString &line)
{
    if (const std::optional<QString> shown = m_dialogs.answered(host, line))
        Q_EMIT dialogAnswered(*shown);
}

bool StorePage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (isMainFrame) {
        m_leaving = true;
        m_lastNavigation = url;
        m_failure = Failure::Unknown;
        m_failureDetail.clear();
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

bool StorePage::certificateError(const QWebEngineCertificateError &error)
{
    m_lastNavigation = error.url();
    m_failure = Failure::Certificate;
    m_failureDetail = error.errorDescription();
    return QWebEnginePage::certificateError(error);
}

void StorePage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    const QString host = shownHost(securityOrigin);
    logDialog(host, LoginMessages::pageAlert(host, shownLine(msg)));
}

bool StorePage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    const QString host = shownHost(securityOrigin);
    logDialog(host, isLeaveQuestion(msg) ? LoginMessages::pageLeft(host)
                                         : LoginMessages::pageConfirm(host, shownLine(msg)));
    return true;
}

bool StorePage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &,
                                 QString *)
{
    const QString host = shownHost(securityOrigin);
    logDialog(host, LoginMessages::pagePrompt(host, shownLine(msg)));
    return false;
}
