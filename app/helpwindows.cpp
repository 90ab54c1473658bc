/*
 * Builds the instructions window and the About dialog and shows them for the main window's two
 * help actions. Each call makes a new window, which the handler shows without keeping a pointer,
 * since it deletes itself on closing.
 */
#include "app/helpwindows.h"

#include "app/main.h"
#include "app/messages.h"

#include <QDialog>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QTextBrowser>

namespace HelpWindows {

QString instructionsText()
{
    return Messages::instructions();
}

QFrame *makeInstructionsWindow()
{
    auto *frame = new QFrame;
    // With no parent and no pointer kept, this is what frees the window.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowIcon(QIcon(Messages::instructionsIcon()));
    frame->setFixedSize(594, 384);
    frame->setWindowTitle(Messages::instructionsTitle());
    auto *text = new QTextBrowser(frame);
    text->setGeometry(40, 60, 511, 281);
    // setText detects whether the text is HTML or plain.
    text->setText(instructionsText());
    return frame;
}

QDialog *makeAboutDialog()
{
    auto *dialog = new QDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowIcon(QIcon(Messages::aboutIcon()));
    dialog->setWindowTitle(Messages::aboutTitle());
    dialog->setFixedSize(250, 130);
    auto *name = new QLabel(dialog);
    auto *details = new QLabel(dialog);
    name->setText(Messages::aboutName());
    // No layout sizes the labels, so each must be fitted after its text is set, or the text could
    // be cut off.
    name->adjustSize();
    name->move(70, 10);
    details->setText(Messages::aboutDetails());
    details->adjustSize();
    details->move(60, 40);
    return dialog;
}

} // namespace HelpWindows

void MainWindow::us_it()
{
    HelpWindows::makeInstructionsWindow()->show();
}

void MainWindow::about_it()
{
    HelpWindows::makeAboutDialog()->show();
}
