// SPDX-License-Identifier: MIT
#include "traffic/TrafficPreferences.h"

#include "prefs/PrefElementText.h"
#include "prefs/XMLPreferences.h"
#include "traffic/TrafficSettings.h"
#include "traffic/TrafficView.h"

namespace TrafficPreferences {

namespace {

// Reads the stored value and the text of its integer element, checks them with
// TrafficSettings::check, and writes the default back when the check asks for it. A notice is
// added only when the caller passed a list, so a null `notices` silently drops it. Returns the
// checked value, which lies within the setting's least and most.
qint64 checked(XMLPreferences &prefs, const TrafficSettings::Setting &setting, QStringList *notices)
{
    const QString key = QString::fromLatin1(setting.key);
    const TrafficSettings::Checked result = TrafficSettings::check(
        setting, prefs.StoredPrefValue(key), PrefElementText::integerText(prefs.prefFilePath(), key));
    // Only an unusable stored value is rewritten; a missing key gives the default without writing
    // anything.
    if (result.writeDefault)
        prefs.ReplacePrefInteger(key, result.value);
    if (!result.notice.isEmpty() && notices)
        *notices << result.notice;
    return result.value;
}

} // namespace

qint64 maxRows(XMLPreferences &prefs, std::optional<qint64> commandLine, QStringList *notices)
{
    // The stored value is checked even when the command line overrides it, so a bad value in the
    // file is still repaired and reported.
    const qint64 saved = checked(prefs, TrafficSettings::kMaxRows, notices);
    return commandLine.value_or(saved);
}

TrafficLogWriter::Options logOptions(XMLPreferences &prefs, std::optional<qint64> commandLineMaxBytes,
                                     const QStringList &forbidden, QStringList *notices)
{
    TrafficLogWriter::Options options;
    const qint64 saved = checked(prefs, TrafficSettings::kLogMaxBytes, notices);
    options.maxBytes = commandLineMaxBytes.value_or(saved);
    options.keepFiles = int(checked(prefs, TrafficSettings::kLogKeepFiles, notices));
    options.forbidden = forbidden;
    return options;
}

int zoom(XMLPreferences &prefs)
{
    // The zoom does not go through TrafficSettings: an out-of-range value is clamped to
    // TrafficView's range for this run, is not rewritten and gives no notice.
    return int(std::clamp<qint64>(prefs.GetPrefInteger(kZoom, TrafficView::kZoomDefault), TrafficView::kZoomLeast,
                                  TrafficView::kZoomMost));
}

} // namespace TrafficPreferences
