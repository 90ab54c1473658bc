#pragma once

#include "base/result.h"
#include "settings/formsettings.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

// config.ini: its written form, its reading and the limits of its keyword
// boxes, side by side.
namespace ConfigFile {

inline const QString fileName()
{
    return QStringLiteral("config.ini");
}

// The exact written form; eol is the platform's line end.
QByteArray render(const FormSettings &settings, const QByteArray &eol);

// What a keyword box holds, in characters (code points, as the user counts
// them): one keyword, and the whole box.
// Laying out more in the narrow box would hold up the window's start; with them
// the file stays below LocalFile::configLimit, so that it is always read back.
constexpr int keywordLimit = 1024;
constexpr int keywordBoxLimit = 40000;

// Characters of a text: a surrogate pair counts once.
int characterCount(QStringView text);

// The keywords that fitKeywords left out.
struct DroppedKeywords
{
    int tooLong = 0; // longer than keywordLimit
    int pastBox = 0; // ending past keywordBoxLimit
};

// Fits a keyword box's text (lines separated by '\n') to the limits. A keyword
// is what the file reads back as one: a line's text between commas. Keywords
// are kept or left out whole: a longer one goes, with a comma beside it or, if
// it was all of its line, with that line; then the keywords that would end
// past keywordBoxLimit go. True when anything was left out.
bool fitKeywords(QString *text, DroppedKeywords *dropped = nullptr);

// Reads config.ini's content. Every value that is missing or of the wrong form
// takes the form's initial state; the problems say why (the first one met).
Loaded<FormSettings> parse(const QByteArray &content);

} // namespace ConfigFile
