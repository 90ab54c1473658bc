#pragma once

#include <QString>

class QDialog;
class QFrame;

// The instructions window and the About dialog: parentless, modeless, and
// deleted when closed.
namespace HelpWindows {

QString instructionsText();

QFrame *makeInstructionsWindow();
QDialog *makeAboutDialog();

} // namespace HelpWindows
