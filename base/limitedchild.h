#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Running a helper program of our own on untrusted bytes, so that whatever a
// third-party decoder does with them happens in another process: under limits
// of CPU time, memory and descriptors, with no files to write and no core, and
// stopped when it takes longer than the caller waits.
namespace LimitedChild {

// Each default is a working limit, none a refusal: a caller that forgets one
// gets a bounded helper, not one that is stopped at once.
struct Limits
{
    int waitMs = 1000;                               // from the start to its end
    int cpuSeconds = 1;                              // past this the system stops it
    qint64 addressSpaceBytes = 1024LL * 1024 * 1024; // all its mappings, libraries included
    int openFiles = 16;
    qint64 maxOutputBytes = 16LL * 1024 * 1024; // output beyond this stops it as well
};

struct Outcome
{
    enum Status
    {
        Exited,     // code holds its exit status
        Signalled,  // code holds the signal that ended it (a crash or a limit)
        TimedOut,   // stopped after waitMs
        TooMuch,    // stopped: more output than maxOutputBytes
        NotStarted, // error says why
    };
    Status status = NotStarted;
    int code = 0;
    QByteArray output; // what it wrote to its standard output
    QString error;     // why it could not be started (ProcessText); empty unless NotStarted
};

// Starts program with arguments, input on its standard input and its standard
// output read back; its standard error is /dev/null, so that nothing it says
// lands in this process's log or meets the limit on files. No other descriptor
// of this process reaches it. It leads a process group of its own, and the
// whole group is ended before the call returns: nothing it started outlives
// the call, and it ends with this process.
Outcome run(const QString &program, const QStringList &arguments, const QByteArray &input,
            const Limits &limits);

} // namespace LimitedChild
