// SPDX-License-Identifier: MIT
#pragma once

#include "prefs/PrefValue.h"

#include <QHash>
#include <QList>

#include <memory>

// A dictionary that keeps its entries in the order they were first stored.
// Keys are values too (written as their text); two keys are the same when
// they are equal values, so the integer 1 and the string "1" are two keys.
class PrefDictionary {
public:
    static PrefDictionaryPtr create() { return std::make_shared<PrefDictionary>(); }

    int count() const { return int(m_entries.size()); }
    const PrefValue &keyAt(int index) const { return m_entries.at(index).first; }
    const PrefValue &valueAt(int index) const { return m_entries.at(index).second; }

    bool hasKey(const PrefValue &key) const;
    // The value under key, or nil when the key is absent.
    PrefValue value(const PrefValue &key) const;
    // A key already present keeps its place; a new one goes to the end.
    void insert(const PrefValue &key, const PrefValue &value);
    bool remove(const PrefValue &key);
    void clear();

private:
    static QString signature(const PrefValue &key);
    QList<std::pair<PrefValue, PrefValue>> m_entries;
    QHash<QString, int> m_index;
};
