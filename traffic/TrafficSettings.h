// SPDX-License-Identifier: MIT
#pragma once

#include "prefs/PrefValue.h"

#include <QString>

#include <optional>

// The traffic list's whole-number preferences, checked before they are used:
// a bound mistyped in the file must not turn into no bound. A value that is
// not a whole number in the setting's range is replaced by the default,
// written back as the default, and named once in a notice row.
namespace TrafficSettings {

struct Checked
{
    // The value to use.
    qint64 value = 0;
    // The file holds something else than a usable value: store the default.
    bool writeDefault = false;
    // For a notice row; empty when all is well.
    QString notice;
};

struct Setting
{
    const char *key;
    qint64 defaultValue;
    qint64 least;
    qint64 most;
    // The range in words, for the notice: "a whole number of 0 or more".
    const char *range;
};

// "trafficMaxRows": the rows the list keeps, 0 for no bound.
extern const Setting kMaxRows;
// "trafficLogMaxBytes": a log's size before it starts a new file, 0 for no bound.
extern const Setting kLogMaxBytes;
// "trafficLogKeepFiles": the older files a log keeps.
extern const Setting kLogKeepFiles;

// `stored` is the value under the key (nothing when the key is missing);
// `integerText` the text of its "integer" element in the file, when it is one
// (PrefElementText), which tells "abc" from 0.
Checked check(const Setting &setting, const std::optional<PrefValue> &stored,
              const std::optional<QString> &integerText = std::nullopt);

} // namespace TrafficSettings
