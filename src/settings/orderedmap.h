#pragma once

// A map with text keys in the order they were inserted, so that walking one
// follows the order it was built in (the keymap's rows, the window's actions).

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

namespace settings {

template <typename Value> class OrderedMap {
public:
    using Entry = std::pair<QString, Value>;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries)
    {
        for (const Entry &entry : entries)
            insert(entry.first, entry.second);
    }

    // A key already present keeps its place and takes the new value.
    void insert(const QString &key, const Value &value)
    {
        for (Entry &entry : _entries) {
            if (entry.first == key) {
                entry.second = value;
                return;
            }
        }
        _entries.append({key, value});
    }

    bool contains(QStringView key) const
    {
        for (const Entry &entry : _entries) {
            if (entry.first == key)
                return true;
        }
        return false;
    }

    // The value under key, or fallback when the map has no such key.
    Value value(QStringView key, const Value &fallback = Value()) const
    {
        for (const Entry &entry : _entries) {
            if (entry.first == key)
                return entry.second;
        }
        return fallback;
    }

    QStringList keys() const
    {
        QStringList result;
        for (const Entry &entry : _entries)
            result.append(entry.first);
        return result;
    }

    QList<Value> values() const
    {
        QList<Value> result;
        for (const Entry &entry : _entries)
            result.append(entry.second);
        return result;
    }

    qsizetype size() const { return _entries.size(); }
    bool isEmpty() const { return _entries.isEmpty(); }
    auto begin() const { return _entries.cbegin(); }
    auto end() const { return _entries.cend(); }

    friend bool operator==(const OrderedMap &, const OrderedMap &) = default;

private:
    QList<Entry> _entries;
};

// Action id to key-sequence text in Qt's portable form; empty text is no shortcut.
using ShortcutMap = OrderedMap<QString>;

} // namespace settings
