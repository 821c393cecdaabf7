// SPDX-License-Identifier: MIT
#pragma once

#include "traffic/TrafficRow.h"

#include <QString>
#include <QStringView>

#include <vector>

// What each message of the link means, in the protocol's own words, for both
// directions: what the panel sends, and what a controller sends (or the
// panel's own buttons feed in as if a controller had). The traffic list's
// tooltips and the code pictures read the same table, so they cannot drift
// apart.
namespace ProtocolMeanings {

// Who sends a word of the vocabulary.
enum class Sender {
    Panel,      // the panel to the controller
    Controller, // the controller to the panel
    Both,       // either way, meaning the same
};

struct Word {
    QString message;
    Sender sender;
    // A short name ("reset"), and what it does where that says more
    // ("holes released, lamps dark, balls 0"); empty when it does not.
    QString what;
    QString effect;
};

// The whole vocabulary of single messages, in the order the code sheet lists
// them. Identity tokens, balls bytes and star frames are patterns, not words:
// meaning() knows them.
const std::vector<Word> &vocabulary();

// The word the panel sends as `message`, or the one it takes as `message`
// (ignoring the case of A to Z, as the panel does); nullptr when there is none.
const Word *find(QStringView message, TrafficRow::Direction direction);

// "H: hole 8 down", "q: reset: holes released, lamps dark, balls 0",
// "{PalmSprings}: controller identified, game PalmSprings", "\xB3: 3 balls in
// the playfield", or "unknown message". A received message is read by the rules
// the panel acts on it by, in the same order. Notice rows have no meaning: empty.
QString meaning(QStringView message, TrafficRow::Direction direction);

// The message as it is typed to marquelle-peer: printable ASCII as it is, a
// backslash doubled, \n \r \t, and every other character below 256 as \xHH
// (a balls byte is "\xB3"). Characters above 255 stay as they are.
QString typed(QStringView message);

} // namespace ProtocolMeanings
