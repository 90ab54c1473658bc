#pragma once

#include <QString>

// The lock that keeps a second program away from the files of the folder it
// runs in. It is held by this process alone: programs it starts (the browser
// that the row menu opens) never inherit it, so it ends with the program.
namespace InstanceLock {

struct Result
{
    enum Status
    {
        Taken,
        Busy,       // another program holds it
        NotRegular, // a folder, a pipe, a link, ...: never opened for use
        Failed,     // any other reason, in error
    };
    Status status = Failed;
    QString error; // the system's text; empty unless Failed
};

// Takes the lock on the regular file path, made when missing, for the rest of
// the process. Never waits: not for a pipe, nor for the holder of the lock.
Result take(const QString &path);

} // namespace InstanceLock
