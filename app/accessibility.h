#pragma once

class QTextBrowser;

// What screen readers are told beyond what Qt tells them itself.
namespace Accessibility {

// Gives a read-only text pane (the log) to screen readers as text rather than
// as a label: with its text, caret and selection, read line by line.
void readAsText(QTextBrowser *pane);

} // namespace Accessibility
