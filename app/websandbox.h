#pragma once

#include <QProcessEnvironment>
#include <QStringList>

// Whether the web engine will start its own sandbox, decided as Qt 5.15's
// engine decides it, from the program's arguments (as QCoreApplication gives
// them, the program first) and its environment. As root the sandbox cannot
// start and the engine ends the program, so this is asked before it starts.
namespace WebSandbox {

bool enabled(const QStringList &arguments, const QProcessEnvironment &environment);

} // namespace WebSandbox
