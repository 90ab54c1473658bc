#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QInputMethodEvent;
class QKeyEvent;
class QTextEdit;

// A keyword box held to the limits of ConfigFile. A keystroke (typed text, an
// input method's commit, Return, a deletion that joins two keywords) that
// would take a keyword or the box past its limit is refused before it lands:
// the box keeps its text, cursor and undo history, and refused() gives the
// log line. A paste or a drop lands and is fitted afterwards (fitInPlace).
class KeywordInput : public QObject
{
    Q_OBJECT

public:
    // Watches `box`, which owns it.
    explicit KeywordInput(QTextEdit *box);

    // The box's text as the key would leave it, as QTextEdit edits on that
    // key; nothing for the keys whose result is not held to the limits here:
    // a paste (fitted once it lands), undo and redo (they only go back to
    // texts that fitted).
    static std::optional<QString> textAfter(const QTextEdit *box, const QKeyEvent *key);
    static QString textAfter(const QTextEdit *box, const QInputMethodEvent *input);

    // Puts `fitted` in place of the box's text as one step of its undo
    // history, in place of the edit that took the box past its limits, so that
    // undo goes back to what the box held before that edit. The text in
    // between is never announced (no textChanged).
    static void fitInPlace(QTextEdit *box, const QString &fitted);

Q_SIGNALS:
    void refused(const QString &line);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // True, with the log line sent, when `after` passes a limit.
    bool refuse(const QString &after);

    QTextEdit *m_box;
};
