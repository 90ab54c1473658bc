#pragma once

#include "base/result.h"

#include <QString>

// The lock that keeps a second program away from the files of the folder it
// runs in. It is taken on the folder itself, which no one can delete or
// replace under a running program as a lock file could be, and held by this
// process alone: programs it starts (the browser that the row menu opens)
// never inherit it, so it ends with the program.
namespace InstanceLock {

// Why the lock was not taken.
struct Failure
{
    enum Kind
    {
        Busy,   // another program holds it
        Failed, // any other reason, in text
    };
    Kind kind = Failed;
    QString text; // why, in words; empty when Busy
};

// Takes the lock on the folder at path for the rest of the process. Never
// waits for the holder of the lock. A folder that cannot be written can
// still be locked.
Expected<void, Failure> take(const QString &folder);

} // namespace InstanceLock
