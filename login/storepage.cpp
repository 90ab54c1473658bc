#include "login/storepage.h"

#include <QWebEngineCertificateError>
#include <QWebEngineDownloadItem>
#include <QWebEngineProfile>

StorePage::StorePage(QObject *parent)
    : QWebEnginePage(parent)
{
    // Downloads are never accepted, so the load that asked for one fails.
    connect(profile(), &QWebEngineProfile::downloadRequested, this,
            [this](QWebEngineDownloadItem *download) {
                if (download->page() != this)
                    return;
                m_lastNavigation = download->url();
                m_failure = Failure::Download;
                m_failureDetail.clear();
            });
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
