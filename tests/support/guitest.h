#pragma once

#include <QList>
#include <QMessageBox>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <initializer_list>
#include <memory>

class MainWindow;
class QCheckBox;
class QWidget;

// Driving the main window the way a user would, for the window's tests.
namespace GuiTest {

// What the answered message box or menu showed; `shown` stays false while
// nothing came. Looking for the box or menu ends with the object, so that it
// never answers another test's.
struct Answered
{
    bool shown = false;
    QString title;
    QString text;
    QStringList choices; // the buttons' or entries' texts, in order
    QRect geometry;      // where it showed, on the screen
    QTimer poll;
};

// A box or menu that has not come by then fails the running test; it is still
// answered when it comes later.
constexpr int popupLimitMs = 30000;

// Presses `button` in the next modal message box, recording what the box
// showed; looks every 50 ms. A box without the button is closed, and that
// fails the running test.
void answerNextBox(QMessageBox::StandardButton button, Answered *seen);

// Chooses `entry` in the next popup menu, or closes the menu when entry is
// empty or not there; looks as answerNextBox does.
void chooseInNextMenu(const QString &entry, Answered *seen);

// Answers the next popup menu by the keyboard alone: presses `keys` in it, in
// order (Qt::Key_Escape closes it); looks as answerNextBox does.
void pressInNextMenu(const QList<Qt::Key> &keys, Answered *seen);

// The log pane's lines.
QStringList logLines(const MainWindow &window);

// Ticks exactly the given category boxes.
void tickCategories(MainWindow &window, std::initializer_list<QCheckBox *> boxes);

// Another program's window, shown and active: the main window is out of sight.
// Fails the running test when it does not become active. Only a display of the
// test's own (OWN_DISPLAY) keeps other tests' windows from taking that away.
std::unique_ptr<QWidget> otherWindowActive();

// Closes the window from the event loop and runs the application until its
// last window closes; fails the running test unless the loop ends with 0.
// Gives how long that took, in ms.
qint64 closeAndRunToEnd(MainWindow &window);

} // namespace GuiTest
