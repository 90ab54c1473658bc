/*
 * Keeps an INI document in memory and converts it from and to UTF-8 text. Reading is a single pass
 * over the lines: a value stays open after its key line, gathers continuation lines, and is stored
 * once a header, another key line or the end of the content closes it. The first broken rule ends
 * the read with a message instead of a partial document. Writing walks the same ordered sections
 * and indents the further lines of a value, so that the reader takes them as continuations.
 * Lookups are linear searches, which keeps file order the only order.
 */
#include "base/inidocument.h"

#include "base/messages.h"
#include "base/utf8.h"

#include <QStringList>

namespace {

// Index of the section, or -1. The match is exact, so "Net" and "net" are two sections.
int findSection(const QVector<IniDocument::Section> &sections, const QString &name)
{
    for (int i = 0; i < sections.size(); ++i) {
        if (sections.at(i).name == name)
            return i;
    }
    return -1;
}

// Index of the key, or -1; "Port" finds an entry spelled "port".
int findKey(const QVector<IniDocument::Entry> &entries, const QString &key)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// LF, CR LF and a lone CR each end a line.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF counts as one break; taken as two, it would add an empty line and put every later
        // line number in an error message off.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Text after the last break is a line of its own, but a final break adds none: "a\n" gives one
    // line, not two.
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

// Counts characters, not columns, so a tab weighs as much as one space.
int indentation(const QString &line)
{
    int n = 0;
    while (n < line.size() && line.at(n).isSpace())
        ++n;
    return n;
}

// "[name]..." with at least one character before the first ']'.
std::optional<QString> headerName(const QString &stripped)
{
    if (!stripped.startsWith(QLatin1Char('[')))
        return std::nullopt;
    // "[]" has its bracket at index 1 and is no header. Text after the bracket is dropped: "[a] b"
    // names the section "a".
    const int close = stripped.indexOf(QLatin1Char(']'), 1);
    if (close <= 1)
        return std::nullopt;
    return stripped.mid(1, close - 1);
}

// The earlier of the two delimiters wins: "a:b=c" splits into the key "a" and the value "b=c".
int delimiterIndex(const QString &stripped)
{
    for (int i = 0; i < stripped.size(); ++i) {
        if (stripped.at(i) == QLatin1Char('=') || stripped.at(i) == QLatin1Char(':'))
            return i;
    }
    return -1;
}

} // namespace

void IniDocument::addSection(const QString &name)
{
    if (findSection(m_sections, name) < 0)
        m_sections.append(Section{name, {}});
}

void IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    addSection(section);
    // The reference is taken only after addSection, whose append may move the sections in memory.
    QVector<Entry> &entries = m_sections[findSection(m_sections, section)].entries;
    const int k = findKey(entries, key);
    if (k < 0)
        entries.append(Entry{key, value});
    else
        entries[k].value = value;
}

// An absent section or key gives nullopt, whereas a key without a value gives an empty string.
std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    const int s = findSection(m_sections, section);
    if (s < 0)
        return std::nullopt;
    const QVector<Entry> &entries = m_sections.at(s).entries;
    const int k = findKey(entries, key);
    if (k < 0)
        return std::nullopt;
    return entries.at(k).value;
}

QByteArray IniDocument::toUtf8(const QByteArray &eol) const
{
    const QString lineEnd = QString::fromLatin1(eol);
    const QString continuation = lineEnd + QLatin1Char('\t');
    QString text;
    for (const Section &section : m_sections) {
        text += QLatin1Char('[') + section.name + QLatin1Char(']') + lineEnd;
        for (const Entry &entry : section.entries) {
            QString value = entry.value;
            // Keys are written without indentation, so one tab is enough to mark a continuation:
            // "a\nb" under key k becomes "k = a", then a tab and "b".
            value.replace(QLatin1Char('\n'), continuation);
            text += entry.key + QLatin1String(" = ") + value + lineEnd;
        }
        text += lineEnd;
    }
    return text.toUtf8();
}

QString IniDocument::errorText(IniError error, int where)
{
    switch (error) {
    case IniError::None:
        break;
    case IniError::NotUtf8:
        return FileText::notUtf8At(where);
    case IniError::ByteOrderMark:
        return FileText::iniByteOrderMark();
    case IniError::ContentBeforeHeader:
        return FileText::iniContentBeforeHeader(where);
    case IniError::UnknownLine:
        return FileText::iniUnknownLine(where);
    case IniError::EmptyKey:
        return FileText::iniEmptyKey(where);
    case IniError::DuplicateSection:
        return FileText::iniDuplicateSection(where);
    case IniError::DuplicateKey:
        return FileText::iniDuplicateKey(where);
    }
    return {};
}

Expected<IniDocument> IniDocument::fromUtf8(const QByteArray &content)
{
    int lineNumber = 0;
    auto reject = [&lineNumber](IniError why) { return failed(errorText(why, lineNumber)); };

    // Strict: a byte-order mark stays in the text, so a first line that holds
    // one is no header.
    const Expected<QString, qsizetype> text = Utf8::decode(content);
    if (!text) {
        // For this error the number passed on is a byte position, turned from an offset starting
        // at 0 into a count from 1.
        lineNumber = int(text.reason()) + 1;
        return reject(IniError::NotUtf8);
    }

    IniDocument document;
    // The value being read belongs to the last key added; it is only complete
    // once a line that does not continue it shows up.
    bool valueOpen = false;
    QStringList openLines;
    int keyIndent = 0;
    auto closeValue = [&document, &valueOpen, &openLines] {
        // Nothing is open at the first header or right after another one; last() below needs an
        // existing entry.
        if (!valueOpen)
            return;
        // Empty lines are collected before it is known whether the value goes on; those left at
        // the end were only spacing.
        while (!openLines.isEmpty() && openLines.constLast().isEmpty())
            openLines.removeLast();
        document.m_sections.last().entries.last().value = openLines.join(QLatin1Char('\n'));
        valueOpen = false;
    };

    const QStringList lines = splitLines(*text);
    for (const QString &line : lines) {
        ++lineNumber;
        const QString stripped = line.trimmed();
        // An empty line does not close the value: "a = 1", an empty line and an indented "2" give
        // "1\n\n2".
        if (stripped.isEmpty()) {
            if (valueOpen)
                openLines.append(QString());
            continue;
        }
        // A comment leaves an open value open, so an indented line after it still continues that
        // value.
        if (stripped.startsWith(QLatin1Char('#')) || stripped.startsWith(QLatin1Char(';')))
            continue;

        // Deeper than its key line continues the value, whatever else the line
        // holds; comments are skipped even there.
        const int indent = indentation(line);
        if (valueOpen && indent > keyIndent) {
            openLines.append(stripped);
            continue;
        }
        // Must come before a section or key is appended, since the value is stored in the last
        // entry of the last section.
        closeValue();

        if (const std::optional<QString> name = headerName(stripped)) {
            if (findSection(document.m_sections, *name) >= 0)
                return reject(IniError::DuplicateSection);
            document.m_sections.append(Section{*name, {}});
            continue;
        }
        if (document.m_sections.isEmpty())
            return reject(stripped.startsWith(QChar(0xfeff)) ? IniError::ByteOrderMark
                                                             : IniError::ContentBeforeHeader);

        const int delimiter = delimiterIndex(stripped);
        if (delimiter < 0)
            return reject(IniError::UnknownLine);
        const QString key = stripped.left(delimiter).trimmed();
        if (key.isEmpty())
            return reject(IniError::EmptyKey);
        QVector<Entry> &entries = document.m_sections.last().entries;
        if (findKey(entries, key) >= 0)
            return reject(IniError::DuplicateKey);
        // The value stays empty here until closeValue fills it in from openLines.
        entries.append(Entry{key, QString()});
        valueOpen = true;
        openLines = QStringList{stripped.mid(delimiter + 1).trimmed()};
        keyIndent = indent;
    }
    // No further line follows to close the last value.
    closeValue();
    return document;
}
