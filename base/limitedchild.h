#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Running a helper program of our own on untrusted bytes, so that whatever a
// third-party decoder does with them happens in another process: under limits
// of CPU time, memory and descriptors, with no files to write and no core, and
// stopped when it takes longer than the caller waits.
namespace LimitedChild {

struct Limits
{
    int waitMs = 0;               // wall time from the start to the end of its output
    int cpuSeconds = 1;           // past this the system stops it
    qint64 addressSpaceBytes = 0; // all its mappings, libraries included
    int openFiles = 16;
    qint64 maxOutputBytes = 0; // output beyond this stops it as well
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
    QString error;     // the system's text; empty unless NotStarted
};

// Starts program with arguments, input on its standard input and its standard
// output read back; its standard error is the caller's. No other descriptor of
// this process reaches it. Returns when it has ended or been stopped: it never
// outlives the call.
Outcome run(const QString &program, const QStringList &arguments, const QByteArray &input,
            const Limits &limits);

} // namespace LimitedChild
