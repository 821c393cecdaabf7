// SPDX-License-Identifier: MIT
#pragma once

#include "traffic/TrafficLogWriter.h"

#include <QStringList>

#include <optional>

class XMLPreferences;

// The traffic list's and the log's preferences, read and checked where the
// program starts them: a value found unusable is replaced by its default in
// the preferences and named in a notice row (TrafficSettings).
namespace TrafficPreferences {

// The list's text size in percent ("trafficZoom", TrafficView::zoom).
inline const QString kZoom = QStringLiteral("trafficZoom");

// The rows the list keeps: the command line's bound for this run, else
// "trafficMaxRows". Notices for the user are added to *notices.
qint64 maxRows(XMLPreferences &prefs, std::optional<qint64> commandLine, QStringList *notices);

// The log's bound (the command line's for this run, else
// "trafficLogMaxBytes"), the older files it keeps ("trafficLogKeepFiles") and
// the files it may not go to (the preferences file, the shared folder).
TrafficLogWriter::Options logOptions(XMLPreferences &prefs, std::optional<qint64> commandLineMaxBytes,
                                     const QStringList &forbidden, QStringList *notices);

// The list's zoom, within TrafficView's range.
int zoom(XMLPreferences &prefs);

} // namespace TrafficPreferences
