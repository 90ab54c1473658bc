// MainWindow's keyboard and screen-reader set-up.
#include "app/accessibility.h"

#include "app/main.h"
#include "app/messages.h"
#include "login/mywebengineview.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

namespace {

// Dynamic property that marks a pane for the text interface. readAsText sets it and
// readOnlyTextFactory looks for it, so an unmarked QTextBrowser, such as the one in the
// instructions window, keeps Qt's own interface.
const char logProperty[] = "varnickReadAsText";

// A read-only text pane as a screen reader reads a text field: its text,
// caret, selection and the place of each character. Qt gives a read-only
// QTextBrowser the role of a label.
class ReadOnlyTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ReadOnlyTextAccessible(QTextBrowser *pane)
        : QAccessibleWidget(pane, QAccessible::EditableText)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        // Only the value is the pane's content; the other kinds, such as the accessible name set
        // in setUpAccess, still come from the base class.
        if (kind == QAccessible::Value)
            return pane()->toPlainText();
        return QAccessibleWidget::text(kind);
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast must come before the conversion to void *: with two base classes the text
        // interface lies at its own address inside the object, and the caller takes the pointer as
        // exactly that type.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        const QTextCursor cursor = pane()->textCursor();
        *startOffset = *endOffset = 0;
        // A pane has at most one selection, index 0. Any other index, or no selection, gives the
        // empty range 0 to 0.
        if (selectionIndex == 0 && cursor.hasSelection()) {
            *startOffset = cursor.selectionStart();
            *endOffset = cursor.selectionEnd();
        }
    }
    int selectionCount() const override { return pane()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex != 0)
            return;
        QTextCursor cursor = pane()->textCursor();
        cursor.clearSelection();
        // textCursor() hands out a copy, so the change shows only once it is set back.
        pane()->setTextCursor(cursor);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        // The start becomes the anchor and the end the caret, so the direction is kept: offsets 7
        // and 3 put the caret at 3, while selection() still reports 3 to 7.
        QTextCursor cursor = at(startOffset);
        cursor.setPosition(clamped(endOffset), QTextCursor::KeepAnchor);
        pane()->setTextCursor(cursor);
    }
    int cursorPosition() const override { return pane()->textCursor().position(); }
    void setCursorPosition(int position) override { pane()->setTextCursor(at(position)); }
    QString text(int startOffset, int endOffset) const override
    {
        // Both ends are clamped first: in "ab\ncd", offsets 3 to 99 become 3 to 5 and give "cd".
        const int start = clamped(startOffset);
        return pane()->toPlainText().mid(start, clamped(endOffset) - start);
    }
    // QTextDocument counts the closing paragraph separator too, which toPlainText() does not hold.
    // An empty document counts 1 and so gives 0 here.
    int characterCount() const override { return pane()->document()->characterCount() - 1; }
    QRect characterRect(int offset) const override
    {
        const QTextCursor cursor = at(offset);
        // cursorRect gives the caret's place and height in viewport coordinates, so the width has
        // to come from the character itself. A line break, or the end of the text, where text()
        // returns nothing, gets a width of 1. The result is moved to screen coordinates, the
        // reverse of what offsetAtPoint does.
        QRect rect = pane()->cursorRect(cursor);
        const QString character = text(offset, offset + 1);
        rect.setWidth(character.isEmpty() || character == QLatin1String("\n")
                          ? 1
                          : pane()->fontMetrics().horizontalAdvance(character));
        return rect.translated(pane()->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = pane()->viewport()->mapFromGlobal(point);
        // Without this test cursorForPosition would give the nearest character even for a point
        // outside the visible text.
        if (!pane()->viewport()->rect().contains(local))
            return -1;
        return pane()->cursorForPosition(local).position();
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // Brings the start into view, without moving the caret.
        QRect rect = pane()->cursorRect(at(startIndex));
        rect = rect.united(pane()->cursorRect(at(endIndex)));
        QScrollBar *bar = pane()->verticalScrollBar();
        const int height = pane()->viewport()->height();
        // The rectangle is relative to the viewport, so its top is also the distance to scroll.
        // With the bar at 200, a top of -30 moves it to 170; the bar keeps the value within its
        // own range.
        if (rect.top() < 0 || rect.bottom() > height)
            bar->setValue(bar->value() + rect.top());
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        // Plain text: no attributes, the same over the whole text.
        Q_UNUSED(offset)
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

private:
    // The cast holds because the constructor takes nothing but a QTextBrowser.
    QTextBrowser *pane() const { return static_cast<QTextBrowser *>(widget()); }
    // Offsets come from outside the program, and a cursor refuses a position out of range and
    // stays where it was. The count itself is allowed: it is the caret's place after the last
    // character.
    int clamped(int offset) const { return qBound(0, offset, characterCount()); }
    QTextCursor at(int offset) const
    {
        QTextCursor cursor(pane()->document());
        cursor.setPosition(clamped(offset));
        return cursor;
    }
};

// Qt asks with the object's class name and then with those of its base classes. A null answer
// passes the question on, in the end to Qt's own interface. Qt keeps the returned object and
// deletes it.
QAccessibleInterface *readOnlyTextFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QTextBrowser") && object &&
        object->property(logProperty).toBool())
        return new ReadOnlyTextAccessible(static_cast<QTextBrowser *>(object));
    return nullptr;
}

} // namespace

namespace Accessibility {

void readAsText(QTextBrowser *pane)
{
    // The static's initialiser runs once, so further panes do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(readOnlyTextFactory);
        return true;
    }();
    Q_UNUSED(installed)
    pane->setProperty(logProperty, true);
    // An interface made before (a screen reader asks as widgets appear) is
    // Qt's own; the next one is made by the factory.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(pane);
    // If no interface existed, the query has just made one through the factory, as the property is
    // already set, and the cast succeeds. Only one of another type is dropped.
    if (made && !dynamic_cast<ReadOnlyTextAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace Accessibility

// Runs once from the constructor, after setupUi() and my_web(): the form's widgets must exist, and
// web, which starts as null, is dereferenced here.
void MainWindow::setUpAccess()
{
    // Tab leaves a keyword box like any other control: a keyword holds no tab.
    for (QTextEdit *box : {textEdit, textEdit_2})
        box->setTabChangesFocus(true);
    // Tab leaves the product list too, whatever it holds; the arrow keys move
    // within it, row by row.
    tableWidget->setTabKeyNavigation(false);
    // The shortcut triggers action1, which the constructor connects to us_it.
    action1->setShortcut(QKeySequence::HelpContents);

    textEdit->setAccessibleName(Messages::includeBoxName());
    textEdit_2->setAccessibleName(Messages::excludeBoxName());
    for (QTextEdit *box : {textEdit, textEdit_2})
        box->setAccessibleDescription(Messages::keywordBoxDescription());
    tableWidget->setAccessibleName(Messages::productListName());
    label->setAccessibleName(Messages::previewName());
    textBrowser->setAccessibleName(Messages::logName());
    Accessibility::readAsText(textBrowser);
    web->setAccessibleName(Messages::browserName());
    // This is the object name that Qt gives the button for tools that do not fit the bar. It is
    // internal to Qt, so a failed search is passed over.
    if (auto *more = toolBar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(Messages::moreToolsName());
}
