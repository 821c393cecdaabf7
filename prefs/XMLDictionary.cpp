// SPDX-License-Identifier: MIT
#include "prefs/XMLDictionary.h"

#include "base/NativeLineEnd.h"

#include "prefs/PrefList.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QTextStream>
#include <QXmlStreamReader>

#include <cmath>
#include <limits>

namespace {

const QString kXmldictDoctype = QStringLiteral("<!DOCTYPE xmldict PUBLIC \"-//Orbanek//DTD XMLDICT 1.1//EN\" "
                                               "\"https://marquelle.example.org/dtd/xmldict-1.1.dtd\">");
const QString kPlistDoctype = QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                                             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">");

constexpr int kBase64LineLength = 45;

bool named(const QDomElement &element, QLatin1String name) {
    return element.tagName().compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

// ---- writing ----

QDomDocument XMLDictionary::ExportXML(const PrefDictionaryPtr &dictionary, bool plist) {
    QDomDocument document;
    document.appendChild(document.createProcessingInstruction(QStringLiteral("xml"),
                                                              QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    const PrefValue container(dictionary ? dictionary : PrefDictionary::create());
    QDomElement root = document.createElement(plist ? QStringLiteral("plist") : QStringLiteral("xmldict"));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    document.appendChild(root);
    if (plist) {
        QDomElement dict = document.createElement(QStringLiteral("dict"));
        root.appendChild(dict);
        ParseStorage(container, dict, plist);
        IndentNode(root, 0, true);
        IndentNode(dict, 0, true);
    } else {
        ParseStorage(container, root, plist);
        IndentNode(root, 0, true);
    }
    document.appendChild(document.createTextNode(QStringLiteral("\n")));
    return document;
}

QString XMLDictionary::ExportXMLString(const PrefDictionaryPtr &dictionary, bool plist) {
    // The tree holds LF only: the DOM would write a CR in a text node as a
    // character reference, which is right inside strings but not between lines.
    QString text = ExportXML(dictionary, plist).toString(-1);
    // The DOM ends the declaration with a line end of its own; with the
    // root's indentation that would leave a blank line before the root.
    const int declarationEnd = text.indexOf(QLatin1Char('\n'));
    if (declarationEnd >= 0 && text.mid(declarationEnd + 1, 1) == QLatin1String("\n"))
        text.remove(declarationEnd, 1);
    if (nativeLineEnd() != QLatin1String("\n"))
        text.replace(QLatin1Char('\n'), nativeLineEnd());
    const int firstEnd = text.indexOf(nativeLineEnd());
    const QString doctype = (plist ? kPlistDoctype : kXmldictDoctype) + nativeLineEnd();
    if (firstEnd < 0)
        text.append(nativeLineEnd() + doctype);
    else
        text.insert(firstEnd + nativeLineEnd().size(), doctype);
    return text;
}

bool XMLDictionary::SaveXML(const PrefDictionaryPtr &dictionary, const QFileInfo &file, bool plist) {
    // QSaveFile writes beside the target and replaces it only once the whole
    // text is on disk, so a failed write never leaves a truncated file.
    QSaveFile out(file.absoluteFilePath());
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = ExportXMLString(dictionary, plist).toUtf8();
    // Qt 6.4's commit() renames even when its own final flush hit a full
    // disk or a size limit, so the flush is made and checked here first.
    if (out.write(bytes) != bytes.size() || !out.flush()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

void XMLDictionary::ParseStorage(const PrefValue &container, QDomElement &element, bool plist) {
    QSet<const void *> visited;
    ParseStorage(container, element, visited, 1, plist);
}

void XMLDictionary::ParseStorage(const PrefValue &container, QDomElement &element, QSet<const void *> &visited,
                                 int depth, bool plist) {
    // A container met a second time anywhere in one export is written empty:
    // that ends cycles and writes a shared container only once.
    const void *identity = container.containerIdentity();
    if (visited.contains(identity))
        return;
    visited.insert(identity);

    QDomDocument document = element.ownerDocument();
    const int count = StorageCount(container);
    const bool isDictionary = bool(container.toDictionary());
    for (int i = 0; i < count; ++i) {
        const PrefValue key = StorageKey(container, i);
        const PrefValue value = StorageValue(container, i);
        // What a form cannot carry is left out with its key, never written as
        // an empty element that other readers refuse: a date out of range, and
        // in a property list's dictionary a value without a key (which the
        // reader drops anyway).
        if (value.type() == PrefValue::Type::Date && !isWritableDate(value.toDateTime()))
            continue;
        if (plist && isDictionary && key.isNil())
            continue;
        if (!key.isNil()) {
            QDomElement keyElement = document.createElement(QStringLiteral("key"));
            keyElement.appendChild(document.createTextNode(withoutIllegalCharacters(key.keyText())));
            element.appendChild(keyElement);
            IndentNode(keyElement, depth, false);
        }
        QDomElement child = valueElement(document, value, visited, depth, plist);
        element.appendChild(child);
        const QString name = child.tagName();
        const bool closing = name == QLatin1String("dict") || name == QLatin1String("array") ||
                             name == QLatin1String("data") || name == QLatin1String("file");
        IndentNode(child, depth, closing);
    }
}

QDomElement XMLDictionary::valueElement(QDomDocument &document, const PrefValue &value, QSet<const void *> &visited,
                                        int depth, bool plist) {
    const auto element = [&document](const QString &name, const QString &text = QString()) {
        QDomElement e = document.createElement(name);
        if (!text.isEmpty())
            e.appendChild(document.createTextNode(text));
        return e;
    };
    const QString empty = plist ? QStringLiteral("false") : QStringLiteral("null");

    switch (value.type()) {
    case PrefValue::Type::Boolean:
        return element(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    case PrefValue::Type::Int32:
    case PrefValue::Type::Int64:
        return element(QStringLiteral("integer"), QString::number(value.toInt64()));
    case PrefValue::Type::Single:
    case PrefValue::Type::Double:
        return element(QStringLiteral("real"), formatReal(value.toDouble(), plist));
    case PrefValue::Type::Date:
        // ISO 8601 in UTC; property lists carry dates to the second only.
        return element(QStringLiteral("date"),
                       value.toDateTime().toUTC().toString(plist ? Qt::ISODate : Qt::ISODateWithMs));
    case PrefValue::Type::String:
        return element(QStringLiteral("string"), withoutIllegalCharacters(value.toString()));
    case PrefValue::Type::Dictionary:
    case PrefValue::Type::List: {
        QDomElement e =
            element(value.type() == PrefValue::Type::Dictionary ? QStringLiteral("dict") : QStringLiteral("array"));
        ParseStorage(value, e, visited, depth + 1, plist);
        return e;
    }
    case PrefValue::Type::Bytes: {
        QDomElement e = element(QStringLiteral("data"));
        appendBase64Lines(e, value.toBytes(), depth);
        return e;
    }
    case PrefValue::Type::File:
        if (plist)
            return element(empty);
        else {
            // The saved form of a file reference is its absolute path in UTF-8.
            QDomElement e = element(QStringLiteral("file"));
            appendBase64Lines(e, value.toFile().absoluteFilePath().toUtf8(), depth);
            return e;
        }
    case PrefValue::Type::Colour:
        if (plist)
            return element(empty);
        return element(QStringLiteral("color"),
                       QLatin1Char('#') + QString::number(value.toColour().argb & 0xFFFFFFu, 16).toUpper());
    case PrefValue::Type::Nil:
    case PrefValue::Type::Object:
        break;
    }
    return element(empty);
}

void XMLDictionary::appendBase64Lines(QDomElement &element, const QByteArray &bytes, int depth) {
    const QString base64 = QString::fromLatin1(bytes.toBase64());
    QDomDocument document = element.ownerDocument();
    for (int at = 0; at < base64.size(); at += kBase64LineLength) {
        QDomText line = document.createTextNode(base64.mid(at, kBase64LineLength));
        element.appendChild(line);
        IndentNode(line, depth, false);
    }
}

void XMLDictionary::IndentNode(QDomNode node, int level, bool closing) {
    QDomDocument document = node.ownerDocument();
    const QString indent = QLatin1Char('\n') + QString(level, QLatin1Char('\t'));
    node.parentNode().insertBefore(document.createTextNode(indent), node);
    if (closing)
        node.appendChild(document.createTextNode(indent));
}

QString XMLDictionary::formatReal(double value, bool plist) {
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // At most fifteen fraction digits, at least one; no digit before the
    // separator when the magnitude is below one.
    const QString fixed = QString::number(std::fabs(value), 'f', 15);
    const int point = fixed.indexOf(QLatin1Char('.'));
    QString whole = fixed.left(point);
    QString fraction = fixed.mid(point + 1);
    while (fraction.size() > 1 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (whole == QLatin1String("0"))
        whole.clear();
    // Property-list readers accept only the point.
    const QString separator = plist ? QStringLiteral(".") : QLocale().decimalPoint();
    // The sign follows the value's sign bit, so that a tiny negative value
    // written as "-.0" reads back to a value written the same way.
    return (std::signbit(value) ? QStringLiteral("-") : QString()) + whole + separator + fraction;
}

bool XMLDictionary::isWritableDate(const QDateTime &date) {
    if (!date.isValid())
        return false;
    const int year = date.toUTC().date().year();
    return year >= 1 && year <= 9999;
}

QString XMLDictionary::withoutIllegalCharacters(const QString &text) {
    // A character XML 1.0 cannot carry, even as a reference, would make the
    // whole file unreadable: it is left out.
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate()) {
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                out.append(c);
                out.append(text.at(++i));
            }
            continue;
        }
        if (c.isLowSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            continue;
        out.append(c);
    }
    return out;
}

// ---- reading ----

bool XMLDictionary::LoadXML(const PrefDictionaryPtr &dictionary, const QString &text) {
    QXmlStreamReader reader(text);
    QDomDocument tree;
    return parseDocument(reader, tree) && LoadXML(dictionary, tree);
}

bool XMLDictionary::LoadXML(const PrefDictionaryPtr &dictionary, const QFileInfo &file) {
    QFile in(file.absoluteFilePath());
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // One byte more than allowed is enough to tell a file that is too large.
    const QByteArray bytes = in.read(kMaxFileBytes + 1);
    in.close();
    return LoadXMLBytes(dictionary, bytes);
}

bool XMLDictionary::LoadXMLBytes(const PrefDictionaryPtr &dictionary, const QByteArray &bytes) {
    if (bytes.size() > kMaxFileBytes)
        return false;
    // The bytes go to the reader as they are, so that it honours the
    // document's own encoding declaration.
    QXmlStreamReader reader(bytes);
    QDomDocument tree;
    return parseDocument(reader, tree) && LoadXML(dictionary, tree);
}

bool XMLDictionary::parseDocument(QXmlStreamReader &reader, QDomDocument &tree) {
    // The DOM's own parser drops whitespace-only text (a string of spaces
    // would come back empty), so the tree is built from the stream reader,
    // which reports every character.
    reader.setNamespaceProcessing(false);
    // A default-constructed document is a null node until first used.
    tree = QDomDocument(QDomDocumentType());
    QDomNode current = tree;
    int depth = 0;
    int maxDepth = kMaxDepth;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // Entities are refused outright: a small file can expand to an
            // enormous one.
            if (!reader.entityDeclarations().isEmpty())
                return false;
            break;
        case QXmlStreamReader::StartElement: {
            // A property list holds its pairs one element deeper, in "dict".
            if (depth == 0 && reader.qualifiedName().compare(QLatin1String("plist"), Qt::CaseInsensitive) == 0)
                maxDepth = kMaxDepth + 1;
            if (++depth > maxDepth)
                return false;
            QDomElement element = tree.createElement(reader.qualifiedName().toString());
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            current.appendChild(element);
            current = element;
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            current = current.parentNode();
            break;
        case QXmlStreamReader::Characters:
            if (depth > 0) {
                const QString text = reader.text().toString();
                current.appendChild(reader.isCDATA() ? QDomNode(tree.createCDATASection(text))
                                                     : QDomNode(tree.createTextNode(text)));
            }
            break;
        case QXmlStreamReader::Comment:
            if (depth > 0)
                current.appendChild(tree.createComment(reader.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            if (depth > 0)
                current.appendChild(tree.createProcessingInstruction(reader.processingInstructionTarget().toString(),
                                                                     reader.processingInstructionData().toString()));
            break;
        default:
            break;
        }
    }
    return !reader.hasError();
}

bool XMLDictionary::LoadXML(const PrefDictionaryPtr &dictionary, const QDomDocument &tree) {
    const QDomElement root = tree.documentElement();
    if (!dictionary || root.isNull())
        return false;
    QDomElement source = root;
    if (named(root, QLatin1String("plist"))) {
        source = root.firstChildElement();
        if (source.isNull() || !named(source, QLatin1String("dict")))
            return false;
    }
    // Any root but "plist" is read as the xmldict form.
    if (readNumber(root.attribute(QStringLiteral("version"))) > 1.0)
        return false;
    ParseXML(source, PrefValue(dictionary));
    return true;
}

void XMLDictionary::ParseXML(const QDomElement &element, const PrefValue &container) {
    std::optional<QString> pendingKey;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (!pendingKey && named(child, QLatin1String("key"))) {
            pendingKey = NodeContents(child);
            continue;
        }
        // A "key" while a key is pending lands here too: it is no value, so
        // the first key is dropped along with it.
        if (const std::optional<PrefValue> value = valueOf(child, container, pendingKey))
            StoreValue(pendingKey, *value, container);
        pendingKey.reset();
    }
}

std::optional<PrefValue> XMLDictionary::valueOf(const QDomElement &child, const PrefValue &container,
                                                const std::optional<QString> &pendingKey) {
    const QString name = child.tagName().toLower();
    if (name == QLatin1String("null"))
        return PrefValue();
    if (name == QLatin1String("true"))
        return PrefValue(true);
    if (name == QLatin1String("false"))
        return PrefValue(false);
    if (name == QLatin1String("integer"))
        return PrefValue(truncateToInt64(readNumber(NodeContents(child))));
    if (name == QLatin1String("real")) {
        QString text = NodeContents(child);
        const QString trimmed = text.trimmed().toLower();
        if (trimmed == QLatin1String("nan"))
            return PrefValue(std::numeric_limits<double>::quiet_NaN());
        if (trimmed == QLatin1String("inf") || trimmed == QLatin1String("+inf"))
            return PrefValue(std::numeric_limits<double>::infinity());
        if (trimmed == QLatin1String("-inf"))
            return PrefValue(-std::numeric_limits<double>::infinity());
        // A file written with the locale's decimal separator is read back with it.
        const QString separator = QLocale().decimalPoint();
        if (separator != QLatin1String(".")) {
            const qsizetype at = text.indexOf(separator);
            if (at >= 0)
                text.replace(at, separator.size(), QLatin1Char('.'));
        }
        return PrefValue(readNumber(text));
    }
    if (name == QLatin1String("date"))
        return PrefValue(QDateTime::fromString(NodeContents(child).trimmed(), Qt::ISODate));
    if (name == QLatin1String("string"))
        return PrefValue(NodeContents(child));
    if (name == QLatin1String("dict")) {
        // A dictionary already stored under the key takes the new pairs in.
        PrefDictionaryPtr target;
        if (pendingKey)
            target = StorageByKey(container, PrefValue(*pendingKey)).toDictionary();
        if (!target)
            target = PrefDictionary::create();
        ParseXML(child, PrefValue(target));
        return PrefValue(target);
    }
    if (name == QLatin1String("array")) {
        const PrefListPtr list = PrefList::create();
        ParseXML(child, PrefValue(list));
        return PrefValue(list);
    }
    if (name == QLatin1String("data"))
        return PrefValue(QByteArray::fromBase64(NodeContents(child).toLatin1()));
    if (name == QLatin1String("file"))
        return PrefValue(QFileInfo(QString::fromUtf8(QByteArray::fromBase64(NodeContents(child).toLatin1()))));
    if (name == QLatin1String("color")) {
        quint32 rgb = 0;
        for (const QChar c : NodeContents(child).mid(1)) {
            const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
            if (digit < 0)
                break;
            rgb = (rgb << 4) | quint32(digit);
        }
        return PrefValue(PrefColour{(rgb & 0xFFFFFFu) | 0xFF000000u});
    }
    return std::nullopt;
}

QString XMLDictionary::NodeContents(const QDomElement &element) {
    QString text;
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isText()) {
            text += child.toText().data();
        } else {
            QTextStream stream(&text);
            child.save(stream, -1);
        }
    }
    return text;
}

double XMLDictionary::readNumber(QStringView text) {
    // Optional sign, digits, optional point and fraction, optional exponent;
    // reading stops at the first character that does not fit.
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto isDigit = [&](qsizetype at) { return at < n && text[at] >= u'0' && text[at] <= u'9'; };
    while (i < n && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    bool digits = false;
    while (isDigit(i)) {
        ++i;
        digits = true;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (isDigit(i)) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return 0.0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype e = i + 1;
        if (e < n && (text[e] == u'+' || text[e] == u'-'))
            ++e;
        if (isDigit(e)) {
            while (isDigit(e))
                ++e;
            i = e;
        }
    }
    // Out of range gives an infinity or zero, as the text asks.
    return QLocale::c().toDouble(text.mid(start, i - start));
}

qint64 XMLDictionary::truncateToInt64(double value) {
    // Converting a double outside the range of the integer is undefined, so
    // the ends of the range stand for everything beyond them.
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    if (value < -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

// ---- container accessors ----

int XMLDictionary::StorageCount(const PrefValue &container) {
    if (const PrefDictionaryPtr d = container.toDictionary())
        return d->count();
    if (const PrefListPtr l = container.toList())
        return l->count();
    return 0;
}

PrefValue XMLDictionary::StorageKey(const PrefValue &container, int index) {
    if (const PrefDictionaryPtr d = container.toDictionary())
        return d->keyAt(index);
    return {};
}

PrefValue XMLDictionary::StorageValue(const PrefValue &container, int index) {
    if (const PrefDictionaryPtr d = container.toDictionary())
        return d->valueAt(index);
    if (const PrefListPtr l = container.toList())
        return l->at(index);
    return {};
}

PrefValue XMLDictionary::StorageByKey(const PrefValue &container, const PrefValue &key) {
    if (const PrefDictionaryPtr d = container.toDictionary())
        return d->value(key);
    return {};
}

void XMLDictionary::StoreValue(const std::optional<QString> &key, const PrefValue &value, const PrefValue &container) {
    if (const PrefDictionaryPtr d = container.toDictionary()) {
        if (key)
            d->insert(PrefValue(*key), value);
    } else if (const PrefListPtr l = container.toList()) {
        l->append(value);
    }
}
