#pragma once

#include "base/desktopsession.h"

#include <QElapsedTimer>
#include <QObject>

#include <chrono>

class QTextDocument;
class QWidget;

// The window's long work, shown where the user looks while the window is out
// of sight: a batch's progress on the program's task-bar entry, and a notice
// when a batch or a long fetch ends while no window of the program's is
// active. Choosing the notice brings the window back. The window, its log and
// its files stay as they are.
class DesktopNotices : public QObject
{
    Q_OBJECT

public:
    // log: the log pane's text, whose last line a fetch's notice gives.
    DesktopNotices(QWidget *window, const QTextDocument *log);

    // A fetch that takes longer than this, from the click to its last log
    // line, gives a notice at its end.
    static constexpr std::chrono::milliseconds longFetch{5000};

    // total: the targets that the batch will hand out.
    void batchStarted(int total);
    void productHandedOut();
    void batchEnded();
    void fetchStarted();
    void fetchEnded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool outOfSight() const;
    QString lastLogLine() const;
    void bringBack();

    QWidget *const m_window;
    const QTextDocument *const m_log;
    DesktopSession m_session;
    int m_total = 0;
    int m_handedOut = 0;
    QElapsedTimer m_fetchClock;
};
