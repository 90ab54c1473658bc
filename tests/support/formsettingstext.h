#pragma once

#include "settings/formsettings.h"

#include <QString>
#include <QStringList>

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
    QStringList states;
    for (const int state : s.categories)
        states.append(QString::number(state));
    return QStringLiteral("include %1 %2, exclude %3 %4, sort %5, categories [%6]")
        .arg(quoted(s.includeKeywords), QString::number(s.includeSwitch), quoted(s.excludeKeywords),
             QString::number(s.excludeSwitch), QString::number(s.sortId),
             states.join(QLatin1Char(' ')));
}

} // namespace FormSettingsText
