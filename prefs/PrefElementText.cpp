// SPDX-License-Identifier: MIT
#include "prefs/PrefElementText.h"

#include "prefs/XMLDictionary.h"

#include <QFile>
#include <QXmlStreamReader>

namespace PrefElementText {

std::optional<QString> integerText(const QString &file, const QString &key) {
    QFile in(file);
    // The size is checked before opening, and the read is capped one byte past the limit.
    if (in.size() > XMLDictionary::kMaxFileBytes || !in.open(QIODevice::ReadOnly))
        return std::nullopt;
    QXmlStreamReader reader(in.read(XMLDictionary::kMaxFileBytes + 1));
    // The pairs stand in the root (xmldict) or in the root's first dict (plist).
    int depth = 0;
    // Stays -1 until the root is seen; the pairs are the elements one level below it, e.g. a key
    // under plist, dict stands at depth 3.
    int pairsDepth = -1;
    bool keyMatched = false;
    std::optional<QString> found;
    // Reading stops once nesting reaches the limit, with whatever was found so far.
    while (!reader.atEnd() && depth < XMLDictionary::kMaxDepth) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QString name = reader.name().toString().toLower();
            if (depth == 1)
                pairsDepth = name == QLatin1String("plist") ? 2 : 1;
            if (depth != pairsDepth + 1)
                break;
            if (name == QLatin1String("key")) {
                // readElementText consumes the end tag, so its EndElement never reaches the switch
                // and depth is lowered here.
                keyMatched = reader.readElementText() == key;
                --depth;
            } else {
                // Any value element ends the match; a later non-integer under the same key clears
                // an earlier find, so the last one decides.
                if (keyMatched)
                    found = name == QLatin1String("integer") ? std::optional<QString>(reader.readElementText())
                                                             : std::nullopt;
                keyMatched = false;
                // Only the integer branch read through the end tag; any other value element is
                // still open and its own EndElement lowers depth.
                if (reader.tokenType() == QXmlStreamReader::EndElement)
                    --depth;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return found;
}

} // namespace PrefElementText
