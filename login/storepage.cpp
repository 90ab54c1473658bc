#include "login/storepage.h"

#include <QWebEngineCertificateError>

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
