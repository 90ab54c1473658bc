#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

// Why a content was not accepted as an INI document.
enum class IniError
{
    None,
    NotUtf8,
    ByteOrderMark,       // before the first header, as Notepad saves
    ContentBeforeHeader, // a line other than empty or comment before the first header
    UnknownLine,         // neither header, key line, comment nor continuation
    EmptyKey,
    DuplicateSection,
    DuplicateKey, // within one section, letter case aside
};

// A small INI document in the form config.ini uses: sections in order, each
// holding its keys in order. Section names are matched exactly, keys without
// regard to letter case. Nothing in Qt reads or writes this form (QSettings
// escapes and re-encodes), hence this class.
class IniDocument
{
public:
    struct Entry
    {
        QString key;
        QString value; // lines separated by '\n'
        bool operator==(const Entry &o) const { return key == o.key && value == o.value; }
    };
    struct Section
    {
        QString name;
        QVector<Entry> entries;
        bool operator==(const Section &o) const { return name == o.name && entries == o.entries; }
    };

    // Adds the section at the end unless it is there already.
    void addSection(const QString &name);
    // Adds the section and the key at the end when they are new; an existing
    // key keeps its place and spelling and takes the new value.
    void setValue(const QString &section, const QString &key, const QString &value);
    std::optional<QString> value(const QString &section, const QString &key) const;
    const QVector<Section> &sections() const { return m_sections; }

    // Each section as "[name]", its "key = value" lines and one empty line, in
    // UTF-8 without byte-order mark. A line break in a value goes on in a line
    // indented by a tab. What the reader cannot give back: blanks at the ends
    // of a value's lines, empty lines at its end, and a line after the first
    // that starts with '#' or ';' (read as a comment). Keys must be non-empty,
    // without '=', ':' or surrounding blanks, and not start with '#', ';' or
    // '['; section names must be non-empty and without ']'.
    QByteArray toUtf8(const QByteArray &eol) const;

    // Reads a document, or says which reading rule the content breaks and
    // where, e.g. "第 3 行的键重复".
    static Expected<IniDocument> fromUtf8(const QByteArray &content);
    // The reason for a broken rule at where: the byte for NotUtf8, else the
    // line, both counted from 1.
    static QString errorText(IniError error, int where);

    bool operator==(const IniDocument &o) const { return m_sections == o.m_sections; }

private:
    QVector<Section> m_sections;
};
