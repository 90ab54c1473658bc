#pragma once

#include "base/result.h"
#include "login/cookiemap.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// cookie.txt: one line, a list of {'name': ..., 'value': ...} records.
namespace CookieFile {

inline const QString fileName()
{
    return QStringLiteral("cookie.txt");
}

// The written form, UTF-8, no line end.
QByteArray render(const CookieList &list);

// Reads the written form and the wider forms the reader accepts (either quote,
// white space, JSON records with further members), or says why not.
Expected<CookieList> parse(const QByteArray &content);

// Replaces the file atomically, owner read/write only.
Expected<void> write(const QString &path, const CookieList &list);

// Reads the file into a map (later value of a repeated name wins, first place kept).
// On any failure: an empty map and a short reason.
Loaded<CookieMap> read(const QString &path);

// False when the file is missing or reads as a list without records. A file
// that cannot be read may still hold the user's sign-in: true.
bool mayHoldCookies(const QString &path);

// "n1=v1; n2=v2" in map order, names and values as stored. Entries whose name or
// value could not stand in a request header (control characters, anything outside
// ISO-8859-1) are left out, their names added to *leftOut. Empty map: empty result
// (no header).
QByteArray requestHeader(const CookieMap &cookies, QStringList *leftOut = nullptr);

// The log line that names the cookies left out of a request (never their values),
// each written as in the file, so that control characters show as escapes.
QString leftOutNotice(const QStringList &names);

} // namespace CookieFile
