#pragma once

#include <QString>

// The lock that keeps a second program away from the files of the folder it
// runs in. It is taken on the folder itself, which no one can delete or
// replace under a running program as a lock file could be, and held by this
// process alone: programs it starts (the browser that the row menu opens)
// never inherit it, so it ends with the program.
namespace InstanceLock {

struct Result
{
    enum Status
    {
        Taken,
        Busy,   // another program holds it
        Failed, // any other reason, in error
    };
    Status status = Failed;
    QString error; // why, in words; empty unless Failed
};

// Takes the lock on the folder at path for the rest of the process. Never
// waits for the holder of the lock. A folder that cannot be written can
// still be locked.
Result take(const QString &folder);

} // namespace InstanceLock
