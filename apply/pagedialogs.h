#pragma once

#include <QString>

#include <optional>

// Keeps what one page's JavaScript dialogs write to the log bounded: the first
// `shownPerPage` lines of a page load, then, when the page goes, one line that
// counts the rest. A page that calls alert() in a loop would grow the log
// without end.
class PageDialogs
{
public:
    static constexpr int shownPerPage = 20;

    // The line to log for one dialog of the current page (host as shown), or
    // nothing once the page has had its share.
    std::optional<QString> answered(const QString &host, const QString &line);
    // The page is left for another: the line counting its dialogs that were
    // left out, or nothing.
    std::optional<QString> pageLeft();

private:
    int m_answered = 0;
    QString m_leftOutHost; // of the first dialog left out
};
