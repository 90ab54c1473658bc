#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>

// The program's own files in the working directory, read and replaced so that
// no file kind or size can stop the program.
namespace LocalFile {

// Size limits, far above what the program itself ever writes.
constexpr qint64 configLimit = 320 * 1024;  // config.ini
constexpr qint64 cookieLimit = 1024 * 1024; // cookie.txt
constexpr qint64 storeLimit = 64 * 1024;    // store.ini
constexpr qint64 caLimit = 4 * 1024 * 1024; // the extra CA file

// Why a file was not read: the kinds that callers tell apart, and the reason
// in words.
struct ReadFailure
{
    enum Kind
    {
        Missing,    // no such file (a dangling link included)
        NotRegular, // a folder, a pipe, a device, ... or a link to one
        TooLarge,
        Failed, // any other reason
    };
    Kind kind = Failed;
    QString text; // names the file by its file name
};

// Reads a regular file, following links, of at most limit bytes. Anything else
// is never read, and a pipe never waited for.
Expected<QByteArray, ReadFailure> readRegular(const QString &path, qint64 limit);

// Whether anything stands at path, a dangling link included.
bool isPresent(const QString &path);

// Whether files can be saved into the folder at path; if not, why (errorText()).
Expected<void> canWriteIn(const QString &folder);

// Why a file operation failed, from errno: the common reasons in words, the
// system's text in brackets for the others.
QString errorText(int error);

// Replaces the regular file at path (the file a link names, when it is one,
// links followed as the system follows them on reading) with data, or makes
// it: written to a copy of its own beside it, flushed, synced and renamed over
// it, so that a failed or killed save leaves the old file byte for byte. The
// copy gets mode, or (mode < 0) the rights of the file it replaces. A file that
// is there but not writable, and anything there that is no regular file, is
// left alone. A second hard link keeps the old content. Copies left by killed
// saves are removed at the first save of each file in a run.
Expected<void> replace(const QString &path, const QByteArray &data, int mode);

// The name of replace()'s copies of a file named name: "." name ".varnick-save-"
// and six letters or digits. No other file is ever removed as a copy.
bool isSaveCopyOf(const QString &entry, const QString &name);

// Removes the copies that replace() calls for path left behind when killed: of
// the names above, regular files only, and only those no save holds locked.
void removeSaveLeftovers(const QString &path);

// Renames path to the first free name of "<path>.bak", "<path>.bak.1", ...
// without ever replacing a file. Gives the name it took (a file name), or the
// system's reason.
Expected<QString> moveAside(const QString &path);

} // namespace LocalFile
