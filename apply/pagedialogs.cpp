/*
 * Counts a page's dialogs: answered() passes lines through until the share is used up, pageLeft()
 * reports the surplus and starts again from zero.
 */
#include "apply/pagedialogs.h"

#include "apply/messages.h"

std::optional<QString> PageDialogs::answered(const QString &host, const QString &line)
{
    ++m_answered;
    if (m_answered <= shownPerPage)
        return line;
    if (m_answered == shownPerPage + 1)
        m_leftOutHost = host;
    return std::nullopt;
}

std::optional<QString> PageDialogs::pageLeft()
{
    // 23 dialogs leave 3 out; 20 or fewer leave none.
    const int leftOut = m_answered - shownPerPage;
    m_answered = 0;
    if (leftOut <= 0)
        return std::nullopt;
    return ApplyMessages::dialogsLeftOut(m_leftOutHost, leftOut);
}
