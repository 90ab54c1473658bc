#pragma once

#include <QHash>
#include <QString>
#include <QVector>

// Cookie name -> value, in order of first storage; a later value for a known
// name replaces the earlier one in place.
class CookieMap
{
public:
    struct Entry
    {
        QString name;
        QString value;
        bool operator==(const Entry &o) const { return name == o.name && value == o.value; }
    };

    void insert(const QString &name, const QString &value)
    {
        const auto it = m_index.constFind(name);
        if (it != m_index.constEnd()) {
            m_entries[*it].value = value;
            return;
        }
        m_index.insert(name, m_entries.size());
        m_entries.append({name, value});
    }

    bool isEmpty() const { return m_entries.isEmpty(); }
    int size() const { return m_entries.size(); }
    QString value(const QString &name) const
    {
        const auto it = m_index.constFind(name);
        return it == m_index.constEnd() ? QString() : m_entries[*it].value;
    }
    const QVector<Entry> &entries() const { return m_entries; }
    bool operator==(const CookieMap &o) const { return m_entries == o.m_entries; }

private:
    QVector<Entry> m_entries;
    QHash<QString, int> m_index;
};

// The map as handed to the cookie file: one record per entry, in map order.
using CookieRecord = CookieMap::Entry;
using CookieList = QVector<CookieRecord>;
