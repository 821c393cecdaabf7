// SPDX-License-Identifier: MIT
#include "prefs/PrefValue.h"

#include "prefs/PrefDictionary.h"
#include "prefs/PrefList.h"

PrefValue::PrefValue(bool value) : m_value(value) {}
PrefValue::PrefValue(qint32 value) : m_value(value) {}
PrefValue::PrefValue(qint64 value) : m_value(value) {}
PrefValue::PrefValue(float value) : m_value(value) {}
PrefValue::PrefValue(double value) : m_value(value) {}
PrefValue::PrefValue(const QDateTime &value) : m_value(value) {}
PrefValue::PrefValue(const QString &value) : m_value(value) {}
// Without this overload a string literal would pick the bool constructor, since pointer-to-bool is
// a standard conversion and QString is not; here it becomes a String.
PrefValue::PrefValue(const char *utf8) : m_value(QString::fromUtf8(utf8)) {}
PrefValue::PrefValue(const PrefDictionaryPtr &value) : m_value(value) {}
PrefValue::PrefValue(const PrefListPtr &value) : m_value(value) {}
PrefValue::PrefValue(const QByteArray &value) : m_value(value) {}
PrefValue::PrefValue(const QFileInfo &value) : m_value(value) {}
PrefValue::PrefValue(const PrefColour &value) : m_value(value) {}

PrefValue PrefValue::fromObject(const std::shared_ptr<const void> &object) {
    PrefValue value;
    // The wrapped pointer is kept only for its identity: equality and key text use its address.
    value.m_value = Object{object};
    return value;
}

PrefValue::Type PrefValue::type() const {
    // The alternatives of m_value stand in the order of Type.
    return static_cast<Type>(m_value.index());
}

int PrefValue::kindNumber() const {
    switch (type()) {
    case Type::Nil:
        return KindNil;
    case Type::Boolean:
        return KindBoolean;
    case Type::Int32:
        return KindInt32;
    case Type::Int64:
        return KindInt64;
    case Type::Single:
        return KindSingle;
    case Type::Double:
        return KindDouble;
    case Type::Date:
        return KindDate;
    case Type::String:
        return KindString;
    case Type::Colour:
        return KindColour;
    case Type::Dictionary:
    case Type::List:
    case Type::Bytes:
    case Type::File:
    case Type::Object:
        // Containers, bytes, files and objects all share one kind number.
        return KindObject;
    }
    // Every Type is handled above; only a value outside the enumeration gets here.
    return KindNil;
}

bool PrefValue::toBool() const {
    if (const bool *b = std::get_if<bool>(&m_value))
        return *b;
    return false;
}

// Either integer width widens to 64 bits; any other type, a string "5" included, gives 0.
qint64 PrefValue::toInt64() const {
    if (const qint64 *i = std::get_if<qint64>(&m_value))
        return *i;
    if (const qint32 *i = std::get_if<qint32>(&m_value))
        return *i;
    return 0;
}

// Floats and both integer widths widen to double; anything else gives 0.0.
double PrefValue::toDouble() const {
    if (const double *d = std::get_if<double>(&m_value))
        return *d;
    if (const float *f = std::get_if<float>(&m_value))
        return *f;
    if (isInteger())
        return double(toInt64());
    return 0.0;
}

QDateTime PrefValue::toDateTime() const {
    if (const QDateTime *d = std::get_if<QDateTime>(&m_value))
        return *d;
    return {};
}

QString PrefValue::toString() const {
    if (const QString *s = std::get_if<QString>(&m_value))
        return *s;
    return {};
}

QByteArray PrefValue::toBytes() const {
    if (const QByteArray *b = std::get_if<QByteArray>(&m_value))
        return *b;
    return {};
}

QFileInfo PrefValue::toFile() const {
    if (const QFileInfo *f = std::get_if<QFileInfo>(&m_value))
        return *f;
    return {};
}

PrefColour PrefValue::toColour() const {
    if (const PrefColour *c = std::get_if<PrefColour>(&m_value))
        return *c;
    return {};
}

QString PrefColour::name() const {
    // The alpha byte is dropped: argb 0x80FF0000 masks to 0xFF0000 and prints "#FF0000", padded to
    // six digits.
    return QStringLiteral("#%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

PrefDictionaryPtr PrefValue::toDictionary() const {
    if (const PrefDictionaryPtr *d = std::get_if<PrefDictionaryPtr>(&m_value))
        return *d;
    return {};
}

PrefListPtr PrefValue::toList() const {
    if (const PrefListPtr *l = std::get_if<PrefListPtr>(&m_value))
        return *l;
    return {};
}

// The shared object's address, or nullptr for any other type.
const void *PrefValue::containerIdentity() const {
    if (const PrefDictionaryPtr *d = std::get_if<PrefDictionaryPtr>(&m_value))
        return d->get();
    if (const PrefListPtr *l = std::get_if<PrefListPtr>(&m_value))
        return l->get();
    if (const Object *o = std::get_if<Object>(&m_value))
        return o->pointer.get();
    return nullptr;
}

QString PrefValue::keyText() const {
    switch (type()) {
    case Type::Nil:
        return {};
    case Type::Boolean:
        return toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Int32:
    case Type::Int64:
        return QString::number(toInt64());
    case Type::Single:
    case Type::Double:
        // Seventeen significant digits give distinct doubles distinct texts: 0.1 prints as
        // 0.10000000000000001.
        return QString::number(toDouble(), 'g', 17);
    case Type::Date:
        // Converted to UTC, so the same moment prints alike whatever its time zone.
        return toDateTime().toUTC().toString(Qt::ISODate);
    case Type::String:
        return toString();
    case Type::Bytes:
        return QString::fromUtf8(toBytes());
    case Type::File:
        return toFile().absoluteFilePath();
    case Type::Colour:
        return toColour().name();
    case Type::Dictionary:
    case Type::List:
    case Type::Object:
        // Containers and objects print their address, so two with equal contents give different
        // texts.
        return QStringLiteral("0x") + QString::number(quintptr(containerIdentity()), 16);
    }
    return {};
}

bool PrefValue::operator==(const PrefValue &other) const {
    // Integers are compared across widths first: Int32 1 equals Int64 1, while Int32 1 and Double
    // 1.0 differ by type.
    if (isInteger() && other.isInteger())
        return toInt64() == other.toInt64();
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::Dictionary:
    case Type::List:
    case Type::Object:
        // Equal only when both hold the very same object, never by contents.
        return containerIdentity() == other.containerIdentity();
    case Type::File:
        return toFile().absoluteFilePath() == other.toFile().absoluteFilePath();
    case Type::Colour:
        return toColour() == other.toColour();
    default:
        // The remaining types compare through the variant's own equality of the held values.
        return m_value == other.m_value;
    }
}
