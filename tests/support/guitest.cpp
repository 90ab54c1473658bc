/*
 * Lets a test answer a message box or popup menu that may block it in an event loop of its own.
 * The answering functions only start a timer and return, so a test calls them before the step that
 * opens the box or menu. The timer then fires inside whichever loop is running, finds the widget,
 * records it in the caller's Answered and acts on it. The other helpers read or set the window
 * directly, or run the event loop themselves.
 */
#include "tests/support/guitest.h"

#include "app/main.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <functional>
#include <memory>

namespace GuiTest {

namespace {

// Records and answers the first widget that found() gives, looking every 50 ms
// for as long as seen lives.
void whenShown(Answered *seen, const char *what, const std::function<QWidget *()> &found,
               const std::function<void(QWidget *)> &answer)
{
    const QDeadlineTimer deadline(popupLimitMs);
    // Shared because the handler cannot write to its own by-value captures. It limits the failure
    // to one report while polling goes on, so a late box is still answered and does not block the
    // test.
    auto late = std::make_shared<bool>(false);
    seen->poll.setInterval(50);
    // The timer is also the context object, so the handler goes with the Answered and never uses a
    // dangling seen. Each call needs a fresh Answered: a second one would add another handler to
    // the same timer.
    QObject::connect(&seen->poll, &QTimer::timeout, &seen->poll,
                     [seen, what, found, answer, deadline, late] {
                         QWidget *widget = found();
                         if (widget) {
                             // Stopped before answering, since the answer may open another box or
                             // run events, and one Answered stands for one widget only.
                             seen->poll.stop();
                             seen->shown = true;
                             seen->title = widget->windowTitle();
                             seen->geometry = widget->geometry();
                             answer(widget);
                         } else if (deadline.hasExpired() && !*late) {
                             *late = true;
                             QTest::qFail(what, __FILE__, __LINE__);
                         }
                     });
    seen->poll.start();
}

} // namespace

void answerNextBox(QMessageBox::StandardButton button, Answered *seen)
{
    whenShown(
        seen, "no message box came in time",
        [] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); },
        [button, seen](QWidget *widget) {
            // The cast is sound because the finder above already gave null for any other type.
            auto *box = static_cast<QMessageBox *>(widget);
            seen->text = box->text();
            for (QAbstractButton *b : box->buttons())
                seen->choices << b->text();
            if (QAbstractButton *b = box->button(button)) {
                b->click();
                return;
            }
            // Closed before failing, so that code waiting for the box can go on.
            box->reject();
            QTest::qFail("the message box has no such button", __FILE__, __LINE__);
        });
}

void chooseInNextMenu(const QString &entry, Answered *seen)
{
    whenShown(
        seen, "no menu came in time",
        [] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); },
        [entry, seen](QWidget *widget) {
            auto *menu = static_cast<QMenu *>(widget);
            for (QAction *a : menu->actions())
                seen->choices << a->text();
            for (QAction *a : menu->actions()) {
                // Separators have empty texts, so an empty entry must not be compared with them.
                if (!entry.isEmpty() && a->text() == entry) {
                    menu->setActiveAction(a);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            }
            menu->close();
        });
}

void pressInNextMenu(const QList<Qt::Key> &keys, Answered *seen)
{
    whenShown(
        seen, "no menu came in time",
        [] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); },
        [keys, seen](QWidget *widget) {
            auto *menu = static_cast<QMenu *>(widget);
            for (QAction *a : menu->actions())
                seen->choices << a->text();
            // A key may close and delete the menu; the keys left over are then dropped.
            const QPointer<QMenu> open(menu);
            for (Qt::Key key : keys) {
                if (open)
                    QTest::keyClick(open.data(), key);
            }
        });
}

QStringList logLines(const MainWindow &window)
{
    // Empty parts are kept: an empty pane gives one empty line, not an empty list.
    return window.textBrowser->toPlainText().split(QLatin1Char('\n'));
}

void tickCategories(MainWindow &window, std::initializer_list<QCheckBox *> boxes)
{
    for (QCheckBox *b : window.categoryBoxes())
        b->setChecked(false);
    for (QCheckBox *b : boxes)
        b->setChecked(true);
}

std::unique_ptr<QWidget> otherWindowActive()
{
    auto other = std::make_unique<QWidget>();
    other->setWindowTitle(QStringLiteral("其他程序"));
    other->resize(200, 100);
    other->show();
    other->activateWindow();
    if (!QTest::qWaitForWindowActive(other.get()))
        QTest::qFail("the other window did not become active", __FILE__, __LINE__);
    return other;
}

qint64 closeAndRunToEnd(MainWindow &window)
{
    QElapsedTimer clock;
    clock.start();
    // Queued so that the close happens once the loop runs; closing earlier would leave no last
    // window to end it.
    QTimer::singleShot(0, &window, &QWidget::close);
    const int code = QApplication::exec();
    const qint64 elapsed = clock.elapsed();
    if (code != 0)
        QTest::qFail(qPrintable(QStringLiteral("the event loop ended with %1").arg(code)), __FILE__,
                     __LINE__);
    return elapsed;
}

} // namespace GuiTest
