// SPDX-License-Identifier: MIT
#include "prefs/PrefDictionary.h"

bool PrefDictionary::hasKey(const PrefValue &key) const { return m_index.contains(signature(key)); }

PrefValue PrefDictionary::value(const PrefValue &key) const {
    const auto found = m_index.constFind(signature(key));
    // m_index maps a key's signature to its position in m_entries; an absent key gives a
    // default-made value.
    return found == m_index.cend() ? PrefValue() : m_entries.at(*found).second;
}

void PrefDictionary::insert(const PrefValue &key, const PrefValue &value) {
    const QString sig = signature(key);
    const auto found = m_index.constFind(sig);
    if (found != m_index.cend()) {
        // Only the value is replaced; the stored key stays as first given, so inserting Int64 1
        // over Int32 1 keeps the Int32 key at its old place.
        m_entries[*found].second = value;
        return;
    }
    m_index.insert(sig, int(m_entries.size()));
    m_entries.append({key, value});
}

bool PrefDictionary::remove(const PrefValue &key) {
    const auto found = m_index.constFind(signature(key));
    if (found == m_index.cend())
        return false;
    // Removing shifts every later entry down one place, so the whole index is rebuilt from the
    // entries, at a cost linear in their count.
    m_entries.removeAt(*found);
    m_index.clear();
    for (int i = 0; i < m_entries.size(); ++i)
        m_index.insert(signature(m_entries.at(i).first), i);
    return true;
}

void PrefDictionary::clear() {
    m_entries.clear();
    m_index.clear();
}

QString PrefDictionary::signature(const PrefValue &key) {
    // Equal keys must give equal signatures: the two integer widths share one
    // tag, and a date is told apart to the millisecond.
    switch (key.type()) {
    case PrefValue::Type::Int32:
    case PrefValue::Type::Int64:
        // Int32 5 and Int64 5 both give "i5", as operator== counts them equal.
        return QLatin1Char('i') + QString::number(key.toInt64());
    case PrefValue::Type::Date:
        return QLatin1Char('d') + QString::number(key.toDateTime().toMSecsSinceEpoch()) +
               (key.toDateTime().isValid() ? QString() : QStringLiteral("-"));
    case PrefValue::Type::Colour:
        return QLatin1Char('c') + QString::number(key.toColour().argb, 16);
    case PrefValue::Type::Bytes:
        // Byte for byte: read as text, different invalid sequences would look alike.
        return QLatin1Char('b') + QString::fromLatin1(key.toBytes().toHex());
    default:
        // The type number in front keeps, say, the boolean True apart from the string "True",
        // whose key texts match.
        return QString::number(int(key.type())) + QLatin1Char(':') + key.keyText();
    }
}
