#include "app/websandbox.h"

namespace {

const QString disableVariable = QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX");
const QString flagsVariable = QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS");

// Chromium's switch syntax: "--name" or "-name", optionally "=value".
bool isNoSandboxSwitch(const QString &word)
{
    QString name = word;
    if (name.startsWith(QLatin1String("--")))
        name.remove(0, 2);
    else if (name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    else
        return false;
    const int equals = name.indexOf(QLatin1Char('='));
    if (equals >= 0)
        name.truncate(equals);
    return name == QLatin1String("no-sandbox");
}

// QTWEBENGINE_CHROMIUM_FLAGS split into words as the engine splits it: spaces
// (and no other blank) separate words; double quotes group spaces into a word
// and are dropped.
QStringList flagWords(const QString &flags)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (const QChar c : flags) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inWord = true;
        } else if (c == QLatin1Char(' ') && !quoted) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word.append(c);
            inWord = true;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

} // namespace

namespace WebSandbox {

bool enabled(const QStringList &arguments, const QProcessEnvironment &environment)
{
    // Set at all, even to nothing, the variable turns the sandbox off.
    if (environment.contains(disableVariable))
        return false;
    // The flags, where set, stand in for every argument after the program's name.
    const QStringList words = environment.contains(flagsVariable)
                                  ? flagWords(environment.value(flagsVariable))
                                  : arguments.mid(1);
    for (const QString &word : words) {
        if (word == QLatin1String("--"))
            break; // what follows is no switch
        if (isNoSandboxSwitch(word))
            return false;
    }
    return true;
}

} // namespace WebSandbox
