#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The program's own files in the working directory, read and replaced so that
// no file kind or size can stop the program.
namespace LocalFile {

// Size limits, far above what the program itself ever writes.
constexpr qint64 configLimit = 256 * 1024;  // config.ini
constexpr qint64 cookieLimit = 1024 * 1024; // cookie.txt
constexpr qint64 storeLimit = 64 * 1024;    // store.ini
constexpr qint64 caLimit = 4 * 1024 * 1024; // the extra CA file

struct ReadResult
{
    enum Status
    {
        Ok,
        Missing,    // no such file (a dangling link included)
        NotRegular, // a folder, a pipe, a device, ... or a link to one
        TooLarge,
        Failed, // any other reason, in error
    };
    Status status = Failed;
    QByteArray data;
    QString error; // names the file by its file name; empty when Ok
};

// Reads a regular file, following links, of at most limit bytes. Anything else
// is never read, and a pipe never waited for.
ReadResult readRegular(const QString &path, qint64 limit);

// Whether anything stands at path, a dangling link included.
bool isPresent(const QString &path);

// Removes what an interrupted QSaveFile of path can leave: "<name>.XXXXXX" in
// the same folder, six letters, regular files only (not links).
void removeSaveLeftovers(const QString &path);

// Renames path to the first free name of "<path>.bak", "<path>.bak.1", ...
// without ever replacing a file. Gives the name it took, or nothing with *error.
std::optional<QString> moveAside(const QString &path, QString *error);

} // namespace LocalFile
