// SPDX-License-Identifier: MIT
#include "play/PlayScenario.h"

#include "play/PlayDuration.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace {

// The upper bound of every millisecond field: one hour, 3,600,000 ms.
constexpr qint64 kHourMs = 3600 * 1000;
// 2^53: the largest whole number a JSON number holds exactly.
constexpr double kLargestExactNumber = 9007199254740992.0;
// A nonzero hole weight must lie between these two bounds. 0 is accepted apart from them, and
// leaves the hole out.
constexpr double kLeastWeight = 1e-6;
constexpr double kGreatestWeight = 1e6;

// The fields a scenario's top object may hold. Any other name is refused, with this list in the
// message.
const QStringList kTopFields{"name",      "description",     "seed",     "games", "duration",
                             "timeScale", "stopOnViolation", "giveUpMs", "game",  "timing",
                             "playfield", "player",          "faults",   "rules", "expectations"};

// The commands a player gives with the controls beside the cabinet front,
// which a game's start may name.
const QStringList kStartCommands{"0", ")", ".", "a", "b", "c", "d", "e", "f",
                                 "r", "g", "v", "x", "n", "u", "w", "<", ">"};

// Read and named by position: fromJson casts a name's index to PlayScenario::Phase, and phaseName
// looks the name up by that same index.
const QStringList kPhaseNames{"ball-waiting",  "ball-rolling", "ball-in-play", "between-balls",
                              "between-games", "tilted",       "game"};

// Reads the JSON tree field by field; the first problem is kept with the
// path of its field ("game.balls", "playfield.holeWeights[3]").
class Reader
{
public:
    // Only the first problem is kept. Later calls to fail leave it as it is.
    QString error;

    // Always returns false, so a check can end with `return fail(...)`. An empty path gives the
    // text alone, as for a parse error of the whole document.
    bool fail(const QString &path, const QString &text)
    {
        if (error.isEmpty())
            error = path.isEmpty() ? text : path + QStringLiteral(": ") + text;
        return false;
    }

    // An object with only the fields named; an absent one is empty.
    bool object(const QJsonValue &value, const QString &path, const QStringList &known, QJsonObject &out)
    {
        // An absent value leaves `out` untouched. Callers pass an empty object, so every lookup in
        // it is undefined and each field keeps its default.
        if (value.isUndefined())
            return true;
        if (!value.isObject())
            return fail(path, QStringLiteral("must be an object"));
        out = value.toObject();
        for (auto it = out.constBegin(); it != out.constEnd(); ++it) {
            if (!known.contains(it.key()))
                return fail(join(path, it.key()), QStringLiteral("unknown field (known: %1)").arg(known.join(u", ")));
        }
        return true;
    }

    // "game" and "balls" give "game.balls". At the top level the path is empty, so the key stands
    // alone.
    static QString join(const QString &path, const QString &key) { return path.isEmpty() ? key : path + u'.' + key; }

    // An absent field leaves `out` unchanged, so the scenario's default stands. Non-finite values
    // are refused before the range test, because a comparison with NaN is false and NaN would pass
    // it.
    bool number(const QJsonObject &o, const QString &path, const QString &key, double min, double max, double &out)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return true;
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            return fail(join(path, key), QStringLiteral("must be a number"));
        if (v.toDouble() < min || v.toDouble() > max)
            return fail(join(path, key),
                        QStringLiteral("must be from %1 to %2, not %3").arg(min).arg(max).arg(v.toDouble()));
        out = v.toDouble();
        return true;
    }

    // Infinity is caught by isfinite, since floor(inf) equals inf and the floor test misses it.
    // 2.5 fails, 3.0 passes. The bounds are compared as doubles.
    bool whole(const QJsonValue &v, const QString &path, qint64 min, qint64 max, qint64 &out)
    {
        if (!v.isDouble() || v.toDouble() != std::floor(v.toDouble()) || !std::isfinite(v.toDouble()))
            return fail(path, QStringLiteral("must be a whole number"));
        if (v.toDouble() < double(min) || v.toDouble() > double(max))
            return fail(path, QStringLiteral("must be from %1 to %2, not %3").arg(min).arg(max).arg(v.toDouble()));
        // The cast comes after the range test, so the value surely fits.
        out = qint64(v.toDouble());
        return true;
    }

    // The narrowing to T comes after the range test, so a field such as game.balls, held to 1..25,
    // cannot overflow its type.
    template <typename T>
    bool whole(const QJsonObject &o, const QString &path, const QString &key, qint64 min, qint64 max, T &out)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return true;
        qint64 n = 0;
        if (!whole(v, join(path, key), min, max, n))
            return false;
        out = T(n);
        return true;
    }

    // Odds are chances from 0 to 1, both ends included.
    bool odds(const QJsonObject &o, const QString &path, const QString &key, double &out)
    {
        return number(o, path, key, 0.0, 1.0, out);
    }

    bool boolean(const QJsonObject &o, const QString &path, const QString &key, bool &out)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return true;
        if (!v.isBool())
            return fail(join(path, key), QStringLiteral("must be true or false"));
        out = v.toBool();
        return true;
    }

    // `longest` is counted in UTF-16 code units, as QString::size counts them.
    bool text(const QJsonObject &o, const QString &path, const QString &key, int longest, QString &out)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return true;
        if (!v.isString())
            return fail(join(path, key), QStringLiteral("must be a text"));
        if (v.toString().size() > longest)
            return fail(join(path, key), QStringLiteral("must be at most %1 characters").arg(longest));
        out = v.toString();
        return true;
    }

    // [min, max] in milliseconds, up to an hour.
    bool range(const QJsonObject &o, const QString &path, const QString &key, PlayScenario::Range &out)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return true;
        const QString at = join(path, key);
        // Exactly two elements, each from 0 to an hour, with the least not above the most. [500,
        // 200] is refused, while [300, 300] is a fixed time.
        if (!v.isArray() || v.toArray().size() != 2)
            return fail(at, QStringLiteral("must be [least, most] in milliseconds"));
        PlayScenario::Range r;
        if (!whole(v.toArray().at(0), at + QStringLiteral("[0]"), 0, kHourMs, r.min) ||
            !whole(v.toArray().at(1), at + QStringLiteral("[1]"), 0, kHourMs, r.max))
            return false;
        if (r.min > r.max)
            return fail(at, QStringLiteral("the least (%1) is more than the most (%2)").arg(r.min).arg(r.max));
        // `out` is set only after both ends pass, so a bad range leaves the earlier value whole.
        out = r;
        return true;
    }

    // A message as it crosses the link, or a class of them.
    bool message(const QJsonObject &o, const QString &path, const QString &key, QString &out)
    {
        // `text` leaves m empty when the key is absent, so the next test catches both an absent
        // field and "". Unlike the other fields, a message is required.
        QString m;
        if (!text(o, path, key, PlayScenario::kMaxMessage, m))
            return false;
        if (o.value(key).isUndefined() || m.isEmpty())
            return fail(join(path, key), QStringLiteral("must name a message"));
        // A text that starts with '<' and is longer than one character is a class, and it must be
        // one of the three. A lone "<" is taken as a message.
        if (m.startsWith(u'<') && m.size() > 1 && !QStringList{"<hole>", "<roll-over>", "<balls-byte>"}.contains(m))
            return fail(join(path, key),
                        QStringLiteral("unknown class %1 (known: <hole>, <roll-over>, <balls-byte>)").arg(m));
        out = m;
        return true;
    }
};

} // namespace

namespace {

// balls is held to 1..kHoles and extraBalls to 0..kHoles. start is an optional list of at most 16
// of the player's controls.
bool readGame(Reader &r, const QJsonValue &value, PlayScenario::Game &game)
{
    QJsonObject o;
    if (!r.object(value, QStringLiteral("game"), {"balls", "extraBalls", "start"}, o) ||
        !r.whole(o, QStringLiteral("game"), QStringLiteral("balls"), 1, PlayScenario::kHoles, game.balls) ||
        !r.whole(o, QStringLiteral("game"), QStringLiteral("extraBalls"), 0, PlayScenario::kHoles, game.extraBalls))
        return false;
    const QJsonValue start = o.value(QStringLiteral("start"));
    if (start.isUndefined())
        return true;
    if (!start.isArray() || start.toArray().size() > 16)
        return r.fail(QStringLiteral("game.start"), QStringLiteral("must be a list of at most 16 commands"));
    // A given list replaces the default rather than adding to it, so [] means no start commands.
    game.start.clear();
    const QJsonArray commands = start.toArray();
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const QString command = commands.at(i).toString();
        if (!commands.at(i).isString() || !kStartCommands.contains(command))
            return r.fail(QStringLiteral("game.start[%1]").arg(i),
                          QStringLiteral("must be one of the player's controls: %1").arg(kStartCommands.join(u' ')));
        game.start << command;
    }
    return true;
}

bool readTiming(Reader &r, const QJsonValue &value, PlayScenario::Timing &t)
{
    QJsonObject o;
    const QString at = QStringLiteral("timing");
    return r.object(value, at, {"liftMs", "shootMs", "rollMs", "pressMs", "betweenGamesMs"}, o) &&
           r.range(o, at, QStringLiteral("liftMs"), t.liftMs) && r.range(o, at, QStringLiteral("shootMs"), t.shootMs) &&
           r.range(o, at, QStringLiteral("rollMs"), t.rollMs) && r.range(o, at, QStringLiteral("pressMs"), t.pressMs) &&
           r.range(o, at, QStringLiteral("betweenGamesMs"), t.betweenGamesMs);
}

bool readPlayfield(Reader &r, const QJsonValue &value, PlayScenario::Playfield &p)
{
    QJsonObject o;
    const QString at = QStringLiteral("playfield");
    if (!r.object(value, at, {"holeWeights", "outOdds", "yellowRollOverOdds", "redRollOverOdds"}, o) ||
        !r.odds(o, at, QStringLiteral("outOdds"), p.outOdds) ||
        !r.odds(o, at, QStringLiteral("yellowRollOverOdds"), p.yellowRollOverOdds) ||
        !r.odds(o, at, QStringLiteral("redRollOverOdds"), p.redRollOverOdds))
        return false;
    const QJsonValue weights = o.value(QStringLiteral("holeWeights"));
    if (weights.isUndefined())
        return true;
    // All 25 weights must be given; a shorter list is not padded.
    if (!weights.isArray() || weights.toArray().size() != PlayScenario::kHoles)
        return r.fail(QStringLiteral("playfield.holeWeights"),
                      QStringLiteral("must be a list of 25 numbers, hole 1 first"));
    double sum = 0;
    for (int i = 0; i < PlayScenario::kHoles; ++i) {
        const QJsonValue w = weights.toArray().at(i);
        const QString path = QStringLiteral("playfield.holeWeights[%1]").arg(i);
        if (!w.isDouble() || !std::isfinite(w.toDouble()))
            return r.fail(path, QStringLiteral("must be a number"));
        const double weight = w.toDouble();
        // 0 passes as a weight, but 1e-7 is refused for being neither 0 nor within the bounds.
        if (weight != 0 && (weight < kLeastWeight || weight > kGreatestWeight))
            return r.fail(path, QStringLiteral("must be 0 or from %1 to %2, not %3")
                                    .arg(kLeastWeight)
                                    .arg(kGreatestWeight)
                                    .arg(weight));
        // Weights are written as they are read. A later failure drops the whole scenario, since
        // fromJson then returns nothing.
        p.holeWeights[std::size_t(i)] = weight;
        sum += weight;
    }
    // All-zero weights are refused, as no hole could then be chosen.
    if (sum <= 0)
        return r.fail(QStringLiteral("playfield.holeWeights"), QStringLiteral("at least one hole must have a weight"));
    return true;
}

// The coin count is held to 100 on top of the range's hour bound. The test follows the read, so it
// checks either the value read or the default.
bool readHabits(Reader &r, const QJsonValue &value, const QString &at, PlayScenario::Habits &h)
{
    QJsonObject o;
    return r.object(value, at, {"coins", "tenCredits", "feature", "playerButton", "knob", "golden"}, o) &&
           r.range(o, at, QStringLiteral("coins"), h.coins) &&
           (h.coins.max <= 100 ||
            r.fail(Reader::join(at, QStringLiteral("coins")), QStringLiteral("at most 100 coins at a time"))) &&
           r.odds(o, at, QStringLiteral("tenCredits"), h.tenCredits) &&
           r.odds(o, at, QStringLiteral("feature"), h.feature) &&
           r.odds(o, at, QStringLiteral("playerButton"), h.playerButton) &&
           r.odds(o, at, QStringLiteral("knob"), h.knob) && r.odds(o, at, QStringLiteral("golden"), h.golden);
}

// Both habit sets go through the same reader with their own paths, so an error names, for example,
// "player.betweenBalls.coins".
bool readPlayer(Reader &r, const QJsonValue &value, PlayScenario::Player &p)
{
    QJsonObject o;
    const QString at = QStringLiteral("player");
    return r.object(value, at, {"beforeGame", "betweenBalls", "liftButtonWhenLate", "lateAfterMs", "tilt"}, o) &&
           readHabits(r, o.value(QStringLiteral("beforeGame")), QStringLiteral("player.beforeGame"), p.beforeGame) &&
           readHabits(r, o.value(QStringLiteral("betweenBalls")), QStringLiteral("player.betweenBalls"),
                      p.betweenBalls) &&
           r.odds(o, at, QStringLiteral("liftButtonWhenLate"), p.liftButtonWhenLate) &&
           r.whole(o, at, QStringLiteral("lateAfterMs"), 0, kHourMs, p.lateAfterMs) &&
           r.odds(o, at, QStringLiteral("tilt"), p.tilt);
}

bool readFaults(Reader &r, const QJsonValue &value, PlayScenario::Faults &f)
{
    QJsonObject o;
    const QString at = QStringLiteral("faults");
    return r.object(value, at, {"ballLost", "ballStuck", "stuckMs", "bounce", "bounceMs", "tilt"}, o) &&
           r.odds(o, at, QStringLiteral("ballLost"), f.ballLost) &&
           r.odds(o, at, QStringLiteral("ballStuck"), f.ballStuck) &&
           r.range(o, at, QStringLiteral("stuckMs"), f.stuckMs) && r.odds(o, at, QStringLiteral("bounce"), f.bounce) &&
           r.range(o, at, QStringLiteral("bounceMs"), f.bounceMs) && r.odds(o, at, QStringLiteral("tilt"), f.tilt);
}

// `limit` names the field that holds the time; each caller shown passes "withinMs". The time runs
// from 1 ms to an hour, so 0 is refused.
bool readTimed(Reader &r, const QJsonObject &rules, const QString &id, const QString &limit,
               PlayScenario::Rules::Timed &rule)
{
    QJsonObject o;
    const QString at = QStringLiteral("rules.") + id;
    return r.object(rules.value(id), at, {"on", limit}, o) && r.boolean(o, at, QStringLiteral("on"), rule.on) &&
           r.whole(o, at, limit, 1, kHourMs, rule.withinMs);
}

bool readSwitch(Reader &r, const QJsonObject &rules, const QString &id, bool &on)
{
    QJsonObject o;
    const QString at = QStringLiteral("rules.") + id;
    return r.object(rules.value(id), at, {"on"}, o) && r.boolean(o, at, QStringLiteral("on"), on);
}

// The "rules" object may name only built-in rule ids; expectations come from the top-level
// "expectations" list.
bool readRules(Reader &r, const QJsonValue &value, PlayScenario::Rules &rules)
{
    QJsonObject o;
    if (!r.object(value, QStringLiteral("rules"), PlayScenario::ruleIds(), o))
        return false;
    QJsonObject balls;
    QJsonObject end;
    // counts starts as the name of the current setting, so an absent field passes the name test
    // below and keeps it.
    QString counts = PlayScenario::ballsCountName(rules.ballsByte.counts);
    const QString ballsAt = QStringLiteral("rules.balls-byte");
    const QString endAt = QStringLiteral("rules.game-end");
    if (!readTimed(r, o, QStringLiteral("probe"), QStringLiteral("withinMs"), rules.probe) ||
        !readTimed(r, o, QStringLiteral("lift"), QStringLiteral("withinMs"), rules.lift) ||
        !readSwitch(r, o, QStringLiteral("lift-while-ball-in-play"), rules.liftWhileBallInPlay) ||
        !readSwitch(r, o, QStringLiteral("lifts-per-game"), rules.liftsPerGame) ||
        !readTimed(r, o, QStringLiteral("silence"), QStringLiteral("withinMs"), rules.silence) ||
        !r.object(o.value(QStringLiteral("balls-byte")), ballsAt, {"on", "counts", "windowMs"}, balls) ||
        !r.boolean(balls, ballsAt, QStringLiteral("on"), rules.ballsByte.on) ||
        !r.whole(balls, ballsAt, QStringLiteral("windowMs"), 1, kHourMs, rules.ballsByte.windowMs) ||
        !r.text(balls, ballsAt, QStringLiteral("counts"), 20, counts) ||
        !r.object(o.value(QStringLiteral("game-end")), endAt, {"on", "withinMs", "open"}, end) ||
        !r.boolean(end, endAt, QStringLiteral("on"), rules.gameEnd.on) ||
        !r.whole(end, endAt, QStringLiteral("withinMs"), 1, kHourMs, rules.gameEnd.withinMs) ||
        !r.boolean(end, endAt, QStringLiteral("open"), rules.gameEnd.open))
        return false;
    // The text is mapped back to the enum: "played" gives Played, "in-holes" gives InHoles, and
    // anything else fails.
    if (counts == PlayScenario::ballsCountName(PlayScenario::BallsCount::Played))
        rules.ballsByte.counts = PlayScenario::BallsCount::Played;
    else if (counts == PlayScenario::ballsCountName(PlayScenario::BallsCount::InHoles))
        rules.ballsByte.counts = PlayScenario::BallsCount::InHoles;
    else
        return r.fail(ballsAt + QStringLiteral(".counts"), QStringLiteral("must be \"played\" or \"in-holes\""));
    return true;
}

bool readExpectation(Reader &r, const QJsonValue &value, const QString &at, PlayScenario::Expectation &e)
{
    QJsonObject o;
    if (!r.object(value, at, {"id", "after", "expect", "withinMs", "never", "while"}, o))
        return false;
    if (!value.isObject())
        return r.fail(at, QStringLiteral("must be an object"));
    // Starts with a small letter or a digit, with at most 40 characters in all: "late-lift"
    // passes, while "-x" and "Lift" fail.
    static const QRegularExpression idForm(QStringLiteral("^[a-z0-9][a-z0-9-]{0,39}$"));
    // An absent id leaves e.id empty, which the pattern refuses, so an id is required.
    if (!r.text(o, at, QStringLiteral("id"), 40, e.id))
        return false;
    if (!idForm.match(e.id).hasMatch())
        return r.fail(at + QStringLiteral(".id"), QStringLiteral("must be 1 to 40 small letters, digits and dashes"));
    // Expectations follow the built-in rules in one list of rules, so an id must not repeat a
    // built-in one.
    if (PlayScenario::ruleIds().contains(e.id))
        return r.fail(at + QStringLiteral(".id"), QStringLiteral("\"%1\" is a built-in rule's id").arg(e.id));
    // A "never" expectation keeps its forbidden message in e.expect. An absent "while" leaves the
    // phase empty, which is not a known name, so "while" is required.
    if (o.contains(QStringLiteral("never"))) {
        if (o.contains(QStringLiteral("after")) || o.contains(QStringLiteral("expect")) ||
            o.contains(QStringLiteral("withinMs")))
            return r.fail(at, QStringLiteral("\"never\" goes with \"while\" only"));
        e.kind = PlayScenario::Expectation::Kind::Never;
        QString phase;
        if (!r.message(o, at, QStringLiteral("never"), e.expect) || !r.text(o, at, QStringLiteral("while"), 20, phase))
            return false;
        if (!kPhaseNames.contains(phase))
            return r.fail(at + QStringLiteral(".while"),
                          QStringLiteral("must be one of %1").arg(kPhaseNames.join(u", ")));
        e.phase = PlayScenario::Phase(kPhaseNames.indexOf(phase));
        return true;
    }
    if (o.contains(QStringLiteral("while")))
        return r.fail(at, QStringLiteral("\"while\" goes with \"never\""));
    // "after" and "expect" are required, while an absent withinMs keeps the expectation's default.
    e.kind = PlayScenario::Expectation::Kind::After;
    return r.message(o, at, QStringLiteral("after"), e.after) && r.message(o, at, QStringLiteral("expect"), e.expect) &&
           r.whole(o, at, QStringLiteral("withinMs"), 1, kHourMs, e.withinMs);
}

// Each id is compared with the ids already read, so the second use of an id is the one reported.
bool readExpectations(Reader &r, const QJsonValue &value, QList<PlayScenario::Expectation> &out)
{
    if (value.isUndefined())
        return true;
    if (!value.isArray() || value.toArray().size() > PlayScenario::kMaxExpectations)
        return r.fail(QStringLiteral("expectations"),
                      QStringLiteral("must be a list of at most %1 expectations").arg(PlayScenario::kMaxExpectations));
    const QJsonArray list = value.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        PlayScenario::Expectation e;
        const QString at = QStringLiteral("expectations[%1]").arg(i);
        if (!readExpectation(r, list.at(i), at, e))
            return false;
        for (const PlayScenario::Expectation &other : std::as_const(out)) {
            if (other.id == e.id)
                return r.fail(at + QStringLiteral(".id"), QStringLiteral("\"%1\" is used twice").arg(e.id));
        }
        out << e;
    }
    return true;
}

// An absent or null seed leaves it unset. A number must be a whole one up to 2^53, and beyond that
// a text of up to 20 digits. toULongLong's `ok` then refuses values past 2^64−1, such as the
// 20-digit "18446744073709551616".
bool readSeed(Reader &r, const QJsonValue &v, std::optional<quint64> &seed)
{
    if (v.isUndefined() || v.isNull())
        return true;
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Past 2^53 a double skips whole numbers (2^53+1 reads as 2^53), so larger seeds must come
        // as text.
        if (d != std::floor(d) || d < 0 || d > kLargestExactNumber)
            return r.fail(
                QStringLiteral("seed"),
                QStringLiteral("must be a whole number from 0 to 2^53, or a text of digits for a larger one"));
        seed = quint64(d);
        return true;
    }
    bool ok = false;
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,20}$"));
    const quint64 s = v.toString().toULongLong(&ok);
    if (!v.isString() || !digits.match(v.toString()).hasMatch() || !ok)
        return r.fail(QStringLiteral("seed"), QStringLiteral("must be a whole number from 0 to 18446744073709551615"));
    seed = s;
    return true;
}

// The duration is read as text and parsed only when present. games runs from 1 to a billion and is
// set only when given.
bool readRun(Reader &r, const QJsonObject &o, PlayScenario &s)
{
    QString description;
    QString duration;
    if (!readSeed(r, o.value(QStringLiteral("seed")), s.seed) ||
        !r.text(o, QString(), QStringLiteral("name"), 200, s.name) ||
        !r.text(o, QString(), QStringLiteral("description"), 4000, description) ||
        !r.text(o, QString(), QStringLiteral("duration"), 40, duration) ||
        !r.number(o, QString(), QStringLiteral("timeScale"), 0.0, 1000.0, s.timeScale) ||
        !r.boolean(o, QString(), QStringLiteral("stopOnViolation"), s.stopOnViolation) ||
        !r.whole(o, QString(), QStringLiteral("giveUpMs"), 100, kHourMs, s.giveUpMs))
        return false;
    if (o.contains(QStringLiteral("games"))) {
        qint64 games = 0;
        if (!r.whole(o.value(QStringLiteral("games")), QStringLiteral("games"), 1, 1000000000, games))
            return false;
        s.games = games;
    }
    if (o.contains(QStringLiteral("duration"))) {
        QString problem;
        // parseMs gives no value for a text it cannot take, and `problem` then becomes the message
        // for "duration".
        s.durationMs = PlayDuration::parseMs(duration, &problem);
        if (!s.durationMs)
            return r.fail(QStringLiteral("duration"), problem);
    }
    return true;
}

QString positionOf(const QByteArray &json, int offset)
{
    const QByteArray before = json.left(offset);
    const qsizetype line = before.count('\n') + 1;
    const qsizetype column = offset - (before.lastIndexOf('\n') + 1) + 1;
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

} // namespace

// Also the keys allowed in "rules". PlayReferee's Rule enum follows this order.
const QStringList &PlayScenario::ruleIds()
{
    static const QStringList ids{"probe",   "lift",    "lift-while-ball-in-play", "lifts-per-game", "balls-byte",
                                 "silence", "game-end"};
    return ids;
}

QString PlayScenario::phaseName(Phase phase)
{
    // An index outside the list gives an empty name.
    return kPhaseNames.value(int(phase));
}

QString PlayScenario::ballsCountName(BallsCount counts)
{
    return counts == BallsCount::Played ? QStringLiteral("played") : QStringLiteral("in-holes");
}

// The readers run in a fixed order and stop at the first failure, so only one problem is reported.
// A parse error, a non-object and a failing reader all end in the same error output. An empty name
// takes fallbackName.
std::optional<PlayScenario> PlayScenario::fromJson(const QByteArray &json, const QString &fallbackName, QString *error)
{
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    Reader r;
    QJsonObject top;
    PlayScenario s;
    // fail's return value is not needed here; only the error it keeps matters.
    if (parse.error != QJsonParseError::NoError)
        r.fail(QString(), QStringLiteral("%1: %2").arg(positionOf(json, parse.offset), parse.errorString()));
    else if (!document.isObject())
        r.fail(QString(), QStringLiteral("a scenario is a JSON object { ... }"));
    else if (r.object(document.object(), QString(), kTopFields, top) && readRun(r, top, s) &&
             readGame(r, top.value(QStringLiteral("game")), s.game) &&
             readTiming(r, top.value(QStringLiteral("timing")), s.timing) &&
             readPlayfield(r, top.value(QStringLiteral("playfield")), s.playfield) &&
             readPlayer(r, top.value(QStringLiteral("player")), s.player) &&
             readFaults(r, top.value(QStringLiteral("faults")), s.faults) &&
             readRules(r, top.value(QStringLiteral("rules")), s.rules) &&
             readExpectations(r, top.value(QStringLiteral("expectations")), s.expectations)) {
        if (s.name.isEmpty())
            s.name = fallbackName;
        return s;
    }
    if (error)
        *error = r.error;
    return std::nullopt;
}

std::optional<PlayScenario> PlayScenario::load(const QString &path, QString *error)
{
    QFile file(path);
    const auto refuse = [&](const QString &why) -> std::optional<PlayScenario> {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, why);
        return std::nullopt;
    };
    // A pipe or a device would hold the caller up as it is opened or read.
    const QFileInfo info(path);
    // These checks come before the open, so a folder, pipe or device is refused without being
    // opened.
    if (info.isDir())
        return refuse(QStringLiteral("is a folder"));
    // A missing path passes here, and the open below then fails with its own reason.
    if (info.exists() && !info.isFile())
        return refuse(QStringLiteral("is not a regular file"));
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    // A file that grows meanwhile has no size worth trusting: one byte past the bound is read.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        return refuse(QStringLiteral("larger than %1 bytes: not a scenario").arg(kMaxFileBytes));
    QString problem;
    // The fallback name drops every extension: "night.v2.json" gives "night.v2".
    std::optional<PlayScenario> scenario = fromJson(bytes, QFileInfo(path).completeBaseName(), &problem);
    if (!scenario)
        return refuse(problem);
    return scenario;
}
