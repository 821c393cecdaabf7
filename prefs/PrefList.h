// SPDX-License-Identifier: MIT
#pragma once

#include "prefs/PrefValue.h"

#include <QList>

#include <memory>

// An ordered list of values; held by shared pointer, like a dictionary.
class PrefList {
public:
    static PrefListPtr create() { return std::make_shared<PrefList>(); }

    int count() const { return int(m_items.size()); }
    const PrefValue &at(int index) const { return m_items.at(index); }
    void append(const PrefValue &value) { m_items.append(value); }

private:
    QList<PrefValue> m_items;
};
