// SPDX-License-Identifier: MIT
#pragma once

#include "prefs/PrefDictionary.h"
#include "prefs/PrefValue.h"

#include <QDomDocument>
#include <QFileInfo>
#include <QSet>
#include <QString>

#include <optional>

class QXmlStreamReader;

// Turns a dictionary of values into XML and back, in two forms: the xmldict
// form (pairs directly inside the root "xmldict") and the property-list form
// (a "plist" root holding one "dict"). Every operation works on its arguments
// only and shows nothing; failures come back as false.
class XMLDictionary {
public:
    // The document tree, indentation included. Line ends in the tree are LF;
    // ExportXMLString turns them into the platform's own.
    static QDomDocument ExportXML(const PrefDictionaryPtr &dictionary, bool plist);
    // The document as text: declaration, DOCTYPE, then the root.
    static QString ExportXMLString(const PrefDictionaryPtr &dictionary, bool plist);
    // Replaces the file with the document as a whole: the old file stays as
    // it was when anything fails.
    static bool SaveXML(const PrefDictionaryPtr &dictionary, const QFileInfo &file, bool plist);

    // Read a document of either form into the dictionary, which is added to
    // and never cleared. False (and the dictionary unchanged) when the text is
    // not a loadable document.
    static bool LoadXML(const PrefDictionaryPtr &dictionary, const QString &text);
    static bool LoadXML(const PrefDictionaryPtr &dictionary, const QFileInfo &file);
    static bool LoadXML(const PrefDictionaryPtr &dictionary, const QDomDocument &tree);
    // The file's bytes as they are, encoding declaration and byte-order mark
    // included; longer than kMaxFileBytes is not loadable.
    static bool LoadXMLBytes(const PrefDictionaryPtr &dictionary, const QByteArray &bytes);

    // Deeper documents are refused rather than read, so that a hostile file
    // cannot exhaust the stack. The depth counts from the element that holds
    // the pairs (the root of the xmldict form, the "dict" of the property-list
    // form), so whatever loads in one form loads in the other.
    static constexpr int kMaxDepth = 256;
    // A file larger than this is refused before it is parsed: both of Qt's XML
    // paths have corners whose cost grows with the square of the input. The
    // real file is well under a kilobyte.
    static constexpr qint64 kMaxFileBytes = 64 * 1024;

    // Whether a date can be written: valid, and in the years 1 to 9999 in UTC.
    // An entry whose date cannot is left out, key and all.
    static bool isWritableDate(const QDateTime &date);

private:
    static bool parseDocument(QXmlStreamReader &reader, QDomDocument &tree);
    static void ParseStorage(const PrefValue &container, QDomElement &element, bool plist);
    static void ParseStorage(const PrefValue &container, QDomElement &element, QSet<const void *> &visited, int depth,
                             bool plist);
    static QDomElement valueElement(QDomDocument &document, const PrefValue &value, QSet<const void *> &visited,
                                    int depth, bool plist);
    static void appendBase64Lines(QDomElement &element, const QByteArray &bytes, int depth);
    static void IndentNode(QDomNode node, int level, bool closing);
    static void ParseXML(const QDomElement &element, const PrefValue &container);
    static std::optional<PrefValue> valueOf(const QDomElement &child, const PrefValue &container,
                                            const std::optional<QString> &pendingKey);
    static QString NodeContents(const QDomElement &element);

    static int StorageCount(const PrefValue &container);
    static PrefValue StorageKey(const PrefValue &container, int index);
    static PrefValue StorageValue(const PrefValue &container, int index);
    static PrefValue StorageByKey(const PrefValue &container, const PrefValue &key);
    static void StoreValue(const std::optional<QString> &key, const PrefValue &value, const PrefValue &container);

    static QString formatReal(double value, bool plist);
    static double readNumber(QStringView text);
    static qint64 truncateToInt64(double value);
    static QString withoutIllegalCharacters(const QString &text);
};
