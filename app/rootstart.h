#pragma once

// Started as root with the web engine's sandbox on, the engine would end the
// program with one line on stderr: say why in a box instead, before the
// engine starts. Needs the application object. Gives the exit code to stop
// with, or 0 to go on.
int refusedAsRoot();
