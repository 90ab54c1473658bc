/*
 * Works out what a keystroke or an input method's commit would make of a QTextEdit's plain text,
 * and swallows the event when that text breaks ConfigFile's limits. eventFilter sees the event
 * before the box does, asks textAfter for the outcome and hands it to refuse, which tries
 * ConfigFile::fitKeywords on a copy. The prediction must follow QTextEdit's own order of key
 * checks, or the text judged is not the text that lands. fitInPlace stands apart: its caller uses
 * it on text that has already landed past a limit.
 */
#include "settings/keywordinput.h"

#include "settings/configfile.h"
#include "settings/messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// The text QTextEdit types for a key, by its own rule for what is input.
bool typesText(const QKeyEvent *key)
{
    const QString text = key->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    // Ahead of the modifier test, so a zero-width joiner typed with Ctrl+Shift still counts as
    // text.
    if (c.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    // Compared whole, not bit by bit: Ctrl+Alt, which is how AltGr can arrive, goes on to the
    // tests below.
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    if (c.isPrint() || c.category() == QChar::Other_PrivateUse)
        return true;
    if (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
        return true;
    // A tab is a control character, so isPrint() has already turned it down.
    return c == QLatin1Char('\t');
}

// The plain text with [from, to) replaced. Document positions and plain-text
// indexes match one to one: each block separator is one '\n'.
QString replaced(const QString &text, int from, int to, const QString &with)
{
    // Clamping lets callers pass ends outside the text: Backspace at position 0 asks for [-1, 0),
    // which becomes [0, 0) and changes nothing.
    from = qBound(0, from, text.size());
    to = qBound(from, to, text.size());
    return text.left(from) + with + text.mid(to);
}

QString withoutSelection(const QString &text, const QTextCursor &cursor)
{
    return replaced(text, cursor.selectionStart(), cursor.selectionEnd(), {});
}

} // namespace

KeywordInput::KeywordInput(QTextEdit *box)
    : QObject(box)
    , m_box(box)
{
    box->installEventFilter(this);
}

std::optional<QString> KeywordInput::textAfter(const QTextEdit *box, const QKeyEvent *key)
{
    // In the order in which QTextEdit looks at a key.
    if (key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Undo) ||
        key->matches(QKeySequence::Redo))
        return std::nullopt;
    const QString text = box->toPlainText();
    // A copy, so the word and line moves below do not show in the box.
    QTextCursor cursor = box->textCursor();
    const int at = cursor.position();
    // Shift alone is let through; Backspace with Ctrl goes on to the key sequences below.
    if (key->key() == Qt::Key_Backspace && !(key->modifiers() & ~Qt::ShiftModifier))
        return cursor.hasSelection() ? withoutSelection(text, cursor)
                                     : replaced(text, at - 1, at, {});
    if (key->matches(QKeySequence::InsertParagraphSeparator) ||
        key->matches(QKeySequence::InsertLineSeparator))
        return replaced(text, cursor.selectionStart(), cursor.selectionEnd(), QStringLiteral("\n"));
    if (key->matches(QKeySequence::Cut))
        return withoutSelection(text, cursor);
    if (key->matches(QKeySequence::Delete))
        return cursor.hasSelection() ? withoutSelection(text, cursor)
                                     : replaced(text, at, at + 1, {});
    if (key->matches(QKeySequence::Backspace))
        return cursor.hasSelection() ? withoutSelection(text, cursor)
                                     : replaced(text, at - 1, at, {});
    if (key->matches(QKeySequence::DeleteEndOfWord)) {
        if (!cursor.hasSelection())
            cursor.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
        return withoutSelection(text, cursor);
    }
    if (key->matches(QKeySequence::DeleteStartOfWord)) {
        if (!cursor.hasSelection())
            cursor.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
        return withoutSelection(text, cursor);
    }
    if (key->matches(QKeySequence::DeleteEndOfLine)) {
        const QTextBlock block = cursor.block();
        // length() counts the block separator: for "abc" it is 4, so position 2 stands before the
        // last character and one step Right takes "c".
        if (cursor.position() == block.position() + block.length() - 2)
            cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor);
        else
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        return withoutSelection(text, cursor);
    }
    if (typesText(key))
        return replaced(text, cursor.selectionStart(), cursor.selectionEnd(), key->text());
    return std::nullopt;
}

QString KeywordInput::textAfter(const QTextEdit *box, const QInputMethodEvent *input)
{
    // The selection goes first, then the commit replaces what the event names
    // around the cursor.
    const QTextCursor cursor = box->textCursor();
    const QString text = withoutSelection(box->toPlainText(), cursor);
    // Example: "abcd" with the cursor at 4, replacement start -2, length 2 and commit "X" gives
    // from = 2 and the text "abX".
    const int from = cursor.selectionStart() + input->replacementStart();
    return replaced(text, from, from + input->replacementLength(), input->commitString());
}

void KeywordInput::fitInPlace(QTextEdit *box, const QString &fitted)
{
    QTextDocument *document = box->document();
    {
        // Silences the box until this scope ends; the edit further down does emit textChanged,
        // which runs the save again.
        const QSignalBlocker quiet(box);
        if (document->isUndoAvailable())
            document->undo();
    }
    // One edit of the span in which the texts differ.
    const QString now = box->toPlainText();
    const int common = qMin(now.size(), fitted.size());
    int head = 0;
    while (head < common && now.at(head) == fitted.at(head))
        ++head;
    int tail = 0;
    // The bound keeps head and tail from sharing a character: going from "aa" to "a", head is 1
    // and tail stays 0, so exactly one "a" is removed.
    while (tail < common - head &&
           now.at(now.size() - 1 - tail) == fitted.at(fitted.size() - 1 - tail))
        ++tail;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.setPosition(head);
    cursor.setPosition(now.size() - tail, QTextCursor::KeepAnchor);
    cursor.insertText(fitted.mid(head, fitted.size() - head - tail));
    cursor.endEditBlock();
    box->setTextCursor(cursor);
}

bool KeywordInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_box || m_box->isReadOnly())
        return false;
    if (event->type() == QEvent::KeyPress) {
        const std::optional<QString> after = textAfter(m_box, static_cast<QKeyEvent *>(event));
        return after && refuse(*after);
    }
    if (event->type() == QEvent::InputMethod) {
        auto *input = static_cast<QInputMethodEvent *>(event);
        // Composing alone leaves the text as it is; an empty commit with a replacement length is a
        // deletion and is checked.
        if (input->commitString().isEmpty() && input->replacementLength() == 0)
            return false;
        if (!refuse(textAfter(m_box, input)))
            return false;
        // The commit goes; what is being composed shows as the method says.
        QInputMethodEvent composing(input->preeditString(), input->attributes());
        // This event passes through the filter again, but having no commit and no replacement it
        // goes on to the box.
        QCoreApplication::sendEvent(m_box, &composing);
        return true;
    }
    return false;
}

bool KeywordInput::refuse(const QString &after)
{
    QString fitted = after;
    ConfigFile::DroppedKeywords dropped;
    // True means that something had to be dropped; the fitted copy is then thrown away, as only
    // the verdict counts.
    if (!ConfigFile::fitKeywords(&fitted, &dropped))
        return false;
    Q_EMIT refused(dropped.tooLong > 0
                       ? SettingsMessages::keywordTooLongRefused(ConfigFile::keywordLimit)
                       : SettingsMessages::keywordBoxFullRefused(ConfigFile::keywordBoxLimit));
    return true;
}
