// SPDX-License-Identifier: MIT
#include "traffic/TrafficSettings.h"

#include "traffic/TrafficLogPath.h"
#include "traffic/TrafficLogWriter.h"
#include "traffic/TrafficStore.h"

#include <QRegularExpression>

namespace TrafficSettings {

// Any value from 0 to the largest qint64 is accepted.
const Setting kMaxRows{"trafficMaxRows", TrafficStore::kDefaultMaxRows, 0, std::numeric_limits<qint64>::max(),
                       "a whole number of 0 or more"};
const Setting kLogMaxBytes{"trafficLogMaxBytes", TrafficLogWriter::kDefaultMaxBytes, 0,
                           std::numeric_limits<qint64>::max(), "a whole number of 0 or more"};
// The least value is 1, so 0 older files is reported and replaced by the default.
const Setting kLogKeepFiles{"trafficLogKeepFiles", TrafficLogWriter::kDefaultKeepFiles, 1,
                            TrafficLogPath::kMostRotated,
                            "a whole number from 1 to 1000"};

namespace {

// How the file holds the value, for the notice.
QString described(const PrefValue &stored, const std::optional<QString> &integerText)
{
    // For an integer element the text is quoted as written, since what it loaded as can differ,
    // for example "12abc" or a number with too many digits.
    if (integerText && stored.isInteger())
        return QStringLiteral("the integer \"%1\"").arg(*integerText);
    switch (stored.type()) {
    case PrefValue::Type::String:
        return QStringLiteral("the text \"%1\"").arg(stored.toString());
    case PrefValue::Type::Int32:
    case PrefValue::Type::Int64:
        return QString::number(stored.toInt64());
    case PrefValue::Type::Single:
    case PrefValue::Type::Double:
        return QStringLiteral("the real number %1").arg(stored.toDouble());
    case PrefValue::Type::Boolean:
        return stored.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QStringLiteral("a value of another kind");
    }
}

} // namespace

// A missing key gives the default with no write and no notice. Otherwise the value is usable only
// if it is an integer, its element text (when known) is digits with an optional sign, and that
// text fits in a qint64. A usable value must also lie in the setting's range; any other value
// gives the default, a write-back and a notice.
Checked check(const Setting &setting, const std::optional<PrefValue> &stored, const std::optional<QString> &integerText)
{
    if (!stored)
        return {setting.defaultValue, false, {}};
    // Digits only, as written by the program; "abc", "12abc", "1e3" and
    // "2.5" in an integer element are not whole numbers, however they load.
    static const QRegularExpression whole(QStringLiteral("^\\s*[-+]?[0-9]+\\s*$"));
    // " +42 " matches the pattern; "1e3" and "2.5" do not.
    bool usable = stored->isInteger() && (!integerText || whole.match(*integerText).hasMatch());
    if (usable && integerText) {
        // Too many digits load as the largest number: not what was written.
        bool fits = false;
        // toLongLong reports failure on overflow, so "99999999999999999999" makes the value
        // unusable.
        integerText->trimmed().toLongLong(&fits);
        usable = fits;
    }
    const qint64 value = usable ? stored->toInt64() : 0;
    // For example, trafficLogKeepFiles holding 0 is below least 1, so the default is used, written
    // back and named in a notice.
    if (usable && value >= setting.least && value <= setting.most)
        return {value, false, {}};
    return {setting.defaultValue, true,
            QStringLiteral("The preference \"%1\" held %2, not %3: %4 is used and kept instead.")
                .arg(QString::fromLatin1(setting.key), described(*stored, integerText),
                     QString::fromLatin1(setting.range), QString::number(setting.defaultValue))};
}

} // namespace TrafficSettings
