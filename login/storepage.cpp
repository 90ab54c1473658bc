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
}

bool StorePage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (isMainFrame) {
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
    Q_EMIT dialogAnswered(LoginMessages::pageAlert(shownHost(securityOrigin), shownLine(msg)));
}

bool StorePage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    Q_EMIT dialogAnswered(isLeaveQuestion(msg) ? LoginMessages::pageLeft(shownHost(securityOrigin))
                                               : LoginMessages::pageConfirm(
                                                     shownHost(securityOrigin), shownLine(msg)));
    return true;
}

bool StorePage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &,
                                 QString *)
{
    Q_EMIT dialogAnswered(LoginMessages::pagePrompt(shownHost(securityOrigin), shownLine(msg)));
    return false;
}
