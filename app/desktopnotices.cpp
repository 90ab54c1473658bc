#include "app/desktopnotices.h"

#include "app/messages.h"
#include "apply/applyproduct.h"
#include "apply/messages.h"
#include "catalogue/messages.h"

#include <QApplication>
#include <QEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>

namespace {

// The menu entry, varnick.desktop, by which docks and notice services know the
// program's windows.
const QString desktopEntry = QStringLiteral("varnick");

} // namespace

DesktopNotices::DesktopNotices(QWidget *window, const QTextDocument *log)
    : QObject(window)
    , m_window(window)
    , m_log(log)
    , m_session(Messages::desktopAppName(), desktopEntry)
{
    // Named on the windows made from now on, so that a dock matches them with
    // the entry whose progress it shows.
    if (QGuiApplication::desktopFileName().isEmpty())
        QGuiApplication::setDesktopFileName(desktopEntry);
    window->installEventFilter(this);
    connect(&m_session, &DesktopSession::noticeChosen, this, &DesktopNotices::bringBack);
}

void DesktopNotices::batchStarted(int total)
{
    m_total = total;
    m_handedOut = 0;
}

void DesktopNotices::productHandedOut()
{
    ++m_handedOut;
    if (m_total > 0 && m_window->isVisible())
        m_session.showProgress(static_cast<double>(m_handedOut) / m_total);
}

void DesktopNotices::batchEnded()
{
    m_session.hideProgress();
    if (outOfSight())
        m_session.notify(
            ApplyMessages::batchEndedTitle(),
            ApplyMessages::batchEndedNotice(m_handedOut, m_handedOut == ApplyProduct::limit),
            Messages::showWindow());
}

void DesktopNotices::fetchStarted()
{
    m_fetchClock.start();
}

void DesktopNotices::fetchEnded()
{
    if (!m_fetchClock.isValid())
        return;
    const qint64 took = m_fetchClock.elapsed();
    m_fetchClock.invalidate();
    if (took > longFetch.count() && outOfSight())
        m_session.notify(CatalogueMessages::fetchEndedTitle(), lastLogLine(),
                         Messages::showWindow());
}

bool DesktopNotices::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close)
        m_session.hideProgress();
    return QObject::eventFilter(watched, event);
}

// Out of sight: the window is open (minimized counts), but neither it nor a
// box of its own is the active window.
bool DesktopNotices::outOfSight() const
{
    if (!m_window->isVisible())
        return false;
    for (const QWidget *active = QApplication::activeWindow(); active;
         active = active->parentWidget()) {
        if (active->window() == m_window)
            return false;
    }
    return true;
}

QString DesktopNotices::lastLogLine() const
{
    for (QTextBlock block = m_log->lastBlock(); block.isValid(); block = block.previous()) {
        if (!block.text().trimmed().isEmpty())
            return block.text();
    }
    return QString();
}

void DesktopNotices::bringBack()
{
    if (!m_window->isVisible())
        return;
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->raise();
    m_window->activateWindow();
}
