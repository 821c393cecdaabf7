// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QString>

#include <memory>
#include <variant>

class PrefDictionary;
class PrefList;

// A colour of the dictionary, as 0xAARRGGBB: the preferences keep colours
// without needing a drawing library.
struct PrefColour
{
    quint32 argb = 0xFF000000u;
    bool operator==(const PrefColour &other) const { return argb == other.argb; }
    // "#RRGGBB", upper case.
    QString name() const;
};
using PrefDictionaryPtr = std::shared_ptr<PrefDictionary>;
using PrefListPtr = std::shared_ptr<PrefList>;

// One value of a preferences dictionary. Dictionaries and lists are held by
// shared pointer, so storing the same container twice stores one object.
class PrefValue {
public:
    enum class Type {
        Nil,
        Boolean,
        Int32,
        Int64,
        Single,
        Double,
        Date,
        String,
        Dictionary,
        List,
        Bytes,
        File,
        Colour,
        Object
    };

    // The kind numbers the store compares and reports.
    enum KindNumber {
        KindNil = 0,
        KindInt32 = 2,
        KindInt64 = 3,
        KindSingle = 4,
        KindDouble = 5,
        KindDate = 7,
        KindString = 8,
        KindObject = 9,
        KindBoolean = 11,
        KindColour = 16
    };

    PrefValue() = default;
    PrefValue(bool value);
    PrefValue(qint32 value);
    PrefValue(qint64 value);
    PrefValue(float value);
    PrefValue(double value);
    PrefValue(const QDateTime &value);
    PrefValue(const QString &value);
    // A plain C string would otherwise turn silently into a Boolean.
    PrefValue(const char *utf8);
    PrefValue(const PrefDictionaryPtr &value);
    PrefValue(const PrefListPtr &value);
    PrefValue(const QByteArray &value);
    PrefValue(const QFileInfo &value);
    PrefValue(const PrefColour &value);
    // Any other object: kept, compared by identity, written as an empty value.
    static PrefValue fromObject(const std::shared_ptr<const void> &object);

    Type type() const;
    int kindNumber() const;
    bool isNil() const { return type() == Type::Nil; }
    bool isInteger() const { return type() == Type::Int32 || type() == Type::Int64; }

    bool toBool() const;
    qint64 toInt64() const;
    double toDouble() const;
    QDateTime toDateTime() const;
    QString toString() const;
    QByteArray toBytes() const;
    QFileInfo toFile() const;
    PrefColour toColour() const;
    PrefDictionaryPtr toDictionary() const;
    PrefListPtr toList() const;
    // Identity of a dictionary, list or other object; null for plain values.
    const void *containerIdentity() const;

    // The text a key is written as.
    QString keyText() const;
    // Equal kind (the two integer widths count as one) and equal value;
    // containers and other objects are equal only when they are the same object.
    bool operator==(const PrefValue &other) const;
    bool operator!=(const PrefValue &other) const { return !(*this == other); }

private:
    struct Object {
        std::shared_ptr<const void> pointer;
        bool operator==(const Object &other) const { return pointer == other.pointer; }
    };
    std::variant<std::monostate, bool, qint32, qint64, float, double, QDateTime, QString, PrefDictionaryPtr,
                 PrefListPtr, QByteArray, QFileInfo, PrefColour, Object>
        m_value;
};
