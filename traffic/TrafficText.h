// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// How the traffic list shows a row's parts; its tooltips show them the same way.
namespace TrafficText {

// A message longer than this is shown cut, so that one huge message costs a
// paint no more than a short one; it stays whole in the list's rows.
constexpr int kShownCharacters = 256;

// The message as plain text or in hexadecimal: whole up to kShownCharacters,
// beyond that its first kShownCharacters followed by an ellipsis and its length.
QString shown(const QString &message, bool hex);
// The part of a message that is shown: at most kShownCharacters, never half
// of a character that takes two units.
QStringView head(const QString &message);
// What follows a cut message's head: an ellipsis and the whole length.
QString cutMark(qsizetype length);

// The local time of day with milliseconds, hh:mm:ss.zzz.
QString clockTime(qint64 msecsSinceEpoch);

} // namespace TrafficText
