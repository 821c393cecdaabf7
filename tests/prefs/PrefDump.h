// SPDX-License-Identifier: MIT
#pragma once

#include "prefs/PrefDictionary.h"
#include "prefs/PrefList.h"

#include <QStringList>

// A one-line picture of a value, kind included, so that tests compare whole
// dictionaries as text: {a=int:3, b=str:' x'}.
inline QString dumpPrefValue(const PrefValue &value) {
    // Each kind gets its own prefix, so int:1, real:1 and str:'1' stay apart in the text. Both
    // integer widths share "int:" and both real widths share "real:", so the dump does not show
    // width; tests that care compare kindNumber as well.
    switch (value.type()) {
    case PrefValue::Type::Nil:
        return QStringLiteral("nil");
    case PrefValue::Type::Boolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case PrefValue::Type::Int32:
    case PrefValue::Type::Int64:
        return QStringLiteral("int:") + QString::number(value.toInt64());
    case PrefValue::Type::Single:
    case PrefValue::Type::Double:
        // Seventeen significant digits tell any two different doubles apart, so two reals dump
        // equal only when their values match. The 'g' format drops trailing zeros, so 1.5 dumps as
        // 1.5.
        return QStringLiteral("real:") + QString::number(value.toDouble(), 'g', 17);
    case PrefValue::Type::Date:
        // Dates are moved to UTC first, so one instant written with different offsets dumps as the
        // same text.
        return QStringLiteral("date:") + value.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    case PrefValue::Type::String:
        return QStringLiteral("str:'") + value.toString() + QLatin1Char('\'');
    case PrefValue::Type::Bytes:
        return QStringLiteral("data:") + QString::fromLatin1(value.toBytes().toHex());
    case PrefValue::Type::File:
        return QStringLiteral("file:") + value.toFile().filePath();
    case PrefValue::Type::Colour:
        return QStringLiteral("color:") + value.toColour().name().toLower();
    case PrefValue::Type::Object:
        return QStringLiteral("object");
    // Entries are dumped in the dictionary's own order, and nested containers by recursion, so the
    // text compares contents, not pointer identity.
    case PrefValue::Type::Dictionary: {
        const PrefDictionaryPtr d = value.toDictionary();
        QStringList parts;
        for (int i = 0; i < d->count(); ++i)
            parts << d->keyAt(i).keyText() + QLatin1Char('=') + dumpPrefValue(d->valueAt(i));
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    case PrefValue::Type::List: {
        const PrefListPtr l = value.toList();
        QStringList parts;
        for (int i = 0; i < l->count(); ++i)
            parts << dumpPrefValue(l->at(i));
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    }
    // Reached only when the type matches none of the cases above; it yields empty text.
    return {};
}
