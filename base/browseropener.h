#pragma once

#include <QString>

// Opening an address in the user's own web browser.
namespace BrowserOpener {

// Starts the desktop's opener (xdg-open, else $BROWSER) with address, as Qt's
// QDesktopServices would, but detached from this process and with standard
// input from /dev/null, output and error as ours and no other descriptor: the
// browser keeps none of the web engine's files, sockets or shared memory, and
// none of it outlives the program. Gives whether the opener was started.
bool open(const QString &address);

} // namespace BrowserOpener
