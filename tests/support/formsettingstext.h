#pragma once

#include "settings/formsettings.h"

#include <QString>

// The form's six values on one line, for failure messages of tests and fuzz
// targets.
namespace FormSettingsText {

// Keywords in quotes on one line: backslash, quote and control characters
// escaped, the rest as it is.
inline QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\') + c;
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

inline QString line(const FormSettings &s)
{
    return QStringLiteral("include %1 %2, exclude %3 %4, sort %5, categories [%6 %7 %8 %9]")
        .arg(quoted(s.includeKeywords), QString::number(s.includeSwitch), quoted(s.excludeKeywords),
             QString::number(s.excludeSwitch), QString::number(s.sortId),
             QString::number(s.categories[0]), QString::number(s.categories[1]),
             QString::number(s.categories[2]), QString::number(s.categories[3]));
}

} // namespace FormSettingsText
