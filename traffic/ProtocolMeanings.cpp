// SPDX-License-Identifier: MIT
#include "traffic/ProtocolMeanings.h"

#include "link/LinkProtocol.h"

namespace ProtocolMeanings {

namespace Proto = LinkProtocol;

namespace {

// A token shown in a meaning is cut here: the tooltip shows the whole message.
constexpr qsizetype kTokenShown = 40;

// Builds the table that vocabulary() caches. find() returns the first word that matches, so where
// two entries share both a message and a matching sender, the earlier one is the one shown; kProbe
// and kDisconnect appear twice but with different senders, so each direction gets its own wording.
std::vector<Word> buildVocabulary()
{
    // The effect defaults to empty, which described() takes as nothing to add after the name.
    const auto word = [](const QString &message, Sender sender, const char *what, const char *effect = "") {
        return Word{message, sender, QString::fromUtf8(what), QString::fromUtf8(effect)};
    };
    const Sender P = Sender::Panel, C = Sender::Controller, B = Sender::Both;
    std::vector<Word> words;
    // The panel's controls, in the order of the protocol's list of what the panel sends.
    for (int hole = 1; hole <= 25; ++hole)
        words.push_back({Proto::holeCommand(hole), P, QStringLiteral("hole %1 down").arg(hole), QString()});
    // The 25 hole words come first, so they lead the vocabulary and the code sheet's order.
    words.insert(words.end(), {
        word(QStringLiteral("Z"), P, "ball return"),
        word(QStringLiteral("z"), P, "ball through the gate"),
        word(QStringLiteral("8"), P, "yellow roll-over hit"),
        word(QStringLiteral("9"), P, "red roll-over hit"),
        word(QStringLiteral("t"), P, "tilt"),
        word(QStringLiteral("a"), P, "feature button A pressed"),
        word(QStringLiteral("b"), P, "feature button B pressed"),
        word(QStringLiteral("c"), P, "feature button C pressed"),
        word(QStringLiteral("d"), P, "feature button D pressed"),
        word(QStringLiteral("e"), P, "feature button E pressed"),
        word(QStringLiteral("f"), P, "feature button F pressed"),
        word(QStringLiteral("r"), P, "button R pressed"),
        word(Proto::kRelease, P, "button released"),
        word(QStringLiteral("g"), P, "golden button"),
        word(QStringLiteral("v"), P, "blue player button pressed"),
        word(QStringLiteral("x"), P, "yellow player button pressed"),
        word(QStringLiteral("n"), P, "red player button pressed"),
        word(QStringLiteral("u"), P, "green player button pressed"),
        word(QStringLiteral("w"), P, "white player button pressed"),
        word(QStringLiteral("<"), P, "turning knob turned left"),
        word(QStringLiteral(">"), P, "turning knob turned right"),
        word(QStringLiteral("."), P, "lift-ball button"),
        word(QStringLiteral("0"), P, "coin in"),
        word(QStringLiteral(")"), P, "ten credits"),
        // The test commands: a controller's requests of the playfield, sent by
        // the panel to a playfield peer and echoed on the local link.
        word(Proto::kLiftBall, B, "lift ball"),
        word(Proto::kRedLightOff, B, "red roll-over light off"),
        word(Proto::kRedLightOn, B, "red roll-over light on"),
        word(Proto::kYellowLightOn, B, "yellow roll-over light on"),
        word(Proto::kYellowLightOff, B, "yellow roll-over light off"),
        word(Proto::kCloseBallboard, B, "close ballboard"),
        word(Proto::kOpenBallboard, B, "open ballboard", "holes released, unless just after [ or ]"),
        word(Proto::kReset, B, "reset", "holes released, lamps dark, balls 0"),
        // Fed to the panel by its own partial-opening and bump buttons.
        word(Proto::kOpenKeepOdd, C, "open ballboard, keep odd", "even holes released, next h ignored"),
        word(Proto::kOpenKeepEven, C, "open ballboard, keep even", "odd holes released, next h ignored"),
        word(Proto::kBump, C, "bump"),
        // The handshake.
        word(Proto::kProbe, P, "probe", "who is there?"),
        word(Proto::kProbe, C, "probe", "the panel answers with its identity"),
        word(Proto::kOwnToken, P, "the panel's identity"),
        word(Proto::kDisconnect, P, "disconnect", "the panel ends the connection"),
        word(Proto::kDisconnect, C, "disconnect", "the controller ends the connection"),
    });
    return words;
}

// A Both word matches every direction; otherwise a Panel word matches only Sent rows and a
// Controller word matches any direction other than Sent.
bool sentBy(const Word &word, TrafficRow::Direction direction)
{
    if (word.sender == Sender::Both)
        return true;
    return (word.sender == Sender::Panel) == (direction == TrafficRow::Direction::Sent);
}

// Joins name and effect, e.g. "reset" and "holes released, lamps dark, balls 0" give "reset: holes
// released, lamps dark, balls 0"; a word with no effect gives its name alone.
QString described(const Word &word)
{
    return word.effect.isEmpty() ? word.what : word.what + QStringLiteral(": ") + word.effect;
}

// The cut counts characters of the raw message before escaping, so a 50-character token keeps its
// first 40 characters, typed, followed by an ellipsis; escapes such as \xB3 can make the shown
// part longer than 40.
QString withMessage(QStringView message, const QString &text)
{
    QString shown = typed(message.first(qMin(message.size(), kTokenShown)));
    if (message.size() > kTokenShown)
        shown += u'\u2026';
    return shown + QStringLiteral(": ") + text;
}

// The identity token's meaning, by the panel's rules for a peer's token.
QString identified(QStringView token)
{
    // The playfield token is tried before the panel's own; a token holding several game names is
    // reported with the first one in this list.
    if (Proto::sameText(token, Proto::kPlayfieldToken))
        return QStringLiteral("playfield identified");
    if (Proto::sameText(token, Proto::kOwnToken))
        return QStringLiteral("another panel identified");
    // The first game the panel looks for decides which buttons it shows.
    for (const QString &game : {Proto::kGameHiFi, Proto::kGamePalmSprings, Proto::kGameSurfClub, Proto::kGameIceFrolics}) {
        if (Proto::containsText(token, game))
            return QStringLiteral("controller identified, game ") + game;
    }
    return QStringLiteral("controller identified");
}

// Example: a count character '3' gives "3 balls in the playfield"; '1' takes the singular, and a
// character that is not a digit is shown typed inside quotes.
QString ballsCount(QStringView message)
{
    const QChar shown = Proto::ballsCountCharacter(message);
    if (shown == u'1')
        return QStringLiteral("1 ball in the playfield");
    if (shown.isDigit())
        return QStringLiteral("%1 balls in the playfield").arg(shown);
    return QStringLiteral("balls count shows \"%1\"").arg(typed(QStringView(&shown, 1)));
}

// Needs at least three characters and the star markers at both ends before the message counts as a
// frame.
bool isStarFrame(QStringView message)
{
    return message.size() >= 3 && message.startsWith(Proto::kStarOpen) && message.endsWith(Proto::kStarClose);
}

} // namespace

// The function-local static is built on the first call, once even under concurrent calls, and
// lives to the end of the program, so the pointers find() returns stay valid.
const std::vector<Word> &vocabulary()
{
    static const std::vector<Word> words = buildVocabulary();
    return words;
}

// Walks the vocabulary in order and returns the first word whose sender fits the direction and
// whose text matches.
const Word *find(QStringView message, TrafficRow::Direction direction)
{
    const bool received = direction == TrafficRow::Direction::Received;
    for (const Word &word : vocabulary()) {
        if (!sentBy(word, direction))
            continue;
        // The panel sends exactly its words; it takes any case of A to Z.
        if (received ? Proto::sameText(message, word.message) : message == word.message)
            return &word;
    }
    return nullptr;
}

// A Sent message goes straight to the vocabulary lookup; a received one is first tried as an
// identity token, then a balls count, then a star frame. "unknown message" does not repeat the
// message itself.
QString meaning(QStringView message, TrafficRow::Direction direction)
{
    if (direction == TrafficRow::Direction::Notice)
        return QString();
    if (direction == TrafficRow::Direction::Received) {
        // The order in which the panel tries its rules on a received message.
        if (Proto::isIdentityToken(message))
            return withMessage(message, identified(message));
        if (Proto::isBallsCount(message))
            return withMessage(message, ballsCount(message));
        if (isStarFrame(message))
            return withMessage(message, QStringLiteral("star frame: no meaning assigned"));
    }
    if (const Word *word = find(message, direction))
        return withMessage(message, described(*word));
    return QStringLiteral("unknown message");
}

// Example: a balls byte 0xB3 becomes "\xB3" and 0x05 becomes "\x05", since the hex digits are
// upper-cased and padded to two; 0x7F and the rest of 0x80 to 0xFF are escaped too, while anything
// above 0xFF is kept.
QString typed(QStringView message)
{
    QString text;
    text.reserve(message.size());
    for (const QChar c : message) {
        const char16_t u = c.unicode();
        if (u == u'\\')
            text += QStringLiteral("\\\\");
        else if (u == u'\n')
            text += QStringLiteral("\\n");
        else if (u == u'\r')
            text += QStringLiteral("\\r");
        else if (u == u'\t')
            text += QStringLiteral("\\t");
        else if ((u >= 0x20 && u < 0x7F) || u > 0xFF)
            text += c;
        else
            text += QStringLiteral("\\x") + QString::number(u, 16).rightJustified(2, u'0').toUpper();
    }
    return text;
}

} // namespace ProtocolMeanings
