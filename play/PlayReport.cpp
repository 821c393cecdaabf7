// SPDX-License-Identifier: MIT
#include "play/PlayReport.h"

#include "play/PlayDuration.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <numeric>

namespace {

// An invalid time gives an empty text, so a caller can tell "no time" from a real one. A valid
// time is always written in UTC with milliseconds, whatever the local zone.
QString isoTime(const QDateTime &time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

// An invalid time becomes JSON null rather than an empty string, so a rule that never fired shows
// "first": null and "last": null.
QJsonValue timeValue(const QDateTime &time)
{
    return time.isValid() ? QJsonValue(isoTime(time)) : QJsonValue(QJsonValue::Null);
}

// The text report's form of a time. "-" stands for an invalid one, such as the first violation of
// a rule that has none.
QString shownTime(const QDateTime &time)
{
    return time.isValid() ? time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz 'UTC'"))
                          : QStringLiteral("-");
}

QString ms(double value)
{
    // Below 10 ms two decimals are kept, from 10 ms on one: 3.456 gives "3.46 ms", 42.31 gives
    // "42.3 ms".
    return QStringLiteral("%1 ms").arg(value, 0, 'f', value < 10 ? 2 : 1);
}

QJsonObject ruleJson(const PlayReport::Rule &rule)
{
    QJsonObject o{{"id", rule.id},
                  {"checks", rule.checks},
                  {"on", rule.on},
                  {"violations", rule.count},
                  {"first", timeValue(rule.first)},
                  {"last", timeValue(rule.last)},
                  {"firstRow", rule.firstRow},
                  {"lastRow", rule.lastRow},
                  {"firstText", rule.firstText},
                  {"lastText", rule.lastText}};
    // Only rules that wait for an answer get the answerTimes object. The others leave it out
    // rather than show zeros that were never measured.
    if (rule.timed)
        o.insert(QStringLiteral("answerTimes"), QJsonObject{{"answers", rule.answers},
                                                            {"medianMs", rule.medianMs},
                                                            {"p99Ms", rule.p99Ms},
                                                            {"longestMs", rule.longestMs}});
    return o;
}

} // namespace

qint64 PlayReport::violations() const
{
    // Sums the counts of every rule, switched-off ones included, so whatever the play recorded
    // against them counts here too.
    return std::accumulate(rules.cbegin(), rules.cend(), qint64(0),
                           [](qint64 sum, const Rule &rule) { return sum + rule.count; });
}

int PlayReport::exitCode() const
{
    // Could-not-play comes before any violation count: a play that lost its link after two
    // violations still gives 2.
    if (outcome == Outcome::CouldNotPlay)
        return 2;
    return violations() > 0 ? 1 : 0;
}

QString PlayReport::outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Playing:
        return QStringLiteral("playing");
    case Outcome::Finished:
        return QStringLiteral("finished");
    case Outcome::Stopped:
        return QStringLiteral("stopped");
    case Outcome::StoppedByUser:
        return QStringLiteral("stopped-by-user");
    case Outcome::StoppedOnViolation:
        return QStringLiteral("stopped-on-violation");
    case Outcome::Terminated:
        return QStringLiteral("terminated");
    case Outcome::CouldNotPlay:
        return QStringLiteral("could-not-play");
    }
    // Reached only for a value outside the enum, which then has an empty name.
    return QString();
}

QString PlayReport::speedText(double timeScale)
{
    // Exact comparisons: only 0 and 1 are named in words. Any other scale is printed as a number,
    // so 10 gives "10 times faster".
    if (timeScale == 0)
        return QStringLiteral("as fast as the controller answers");
    if (timeScale == 1)
        return QStringLiteral("real time");
    return QStringLiteral("%1 times faster").arg(timeScale);
}

QJsonObject PlayReport::toJson() const
{
    QJsonArray ruleList;
    for (const Rule &rule : rules)
        ruleList.append(ruleJson(rule));
    QJsonArray holeList;
    // Each hole's odds are its share of the weight sum, scaled by the chance that the ball does
    // not go out. With all 25 weights 1 and outOdds 0.2, a hole gets 0.8 × 1 / 25 = 0.032. A zero
    // sum gives 0 rather than a division by zero.
    const double weightSum = std::accumulate(weights.cbegin(), weights.cend(), 0.0);
    for (std::size_t i = 0; i < holes.size(); ++i) {
        const double odds = weightSum > 0 ? (1 - outOdds) * weights[i] / weightSum : 0;
        holeList.append(QJsonObject{{"hole", int(i + 1)}, {"balls", holes[i]}, {"weight", weights[i]}, {"odds", odds}});
    }
    QJsonObject summary{
        {"scenario", scenario},
        // A text: a JSON number does not hold every 64-bit seed.
        {"seed", QString::number(seed)},
        {"timeScale", timeScale},
        {"gamesAsked", gamesAsked ? QJsonValue(*gamesAsked) : QJsonValue(QJsonValue::Null)},
        {"durationAskedMs", durationAskedMs ? QJsonValue(*durationAskedMs) : QJsonValue(QJsonValue::Null)},
        {"started", timeValue(started)},
        {"ended", timeValue(ended)},
        {"elapsedMs", elapsedMs},
        {"outcome", outcomeName(outcome)},
        {"why", why},
        {"games", games},
        {"ballsPlayed", ballsPlayed},
        {"extraBalls", extraBalls},
        {"playerTilts", playerTilts},
        {"faultTilts", faultTilts},
        {"lostBalls", lostBalls},
        {"stuckBalls", stuckBalls},
        {"bounces", bounces},
        {"coins", coins},
        {"gamesGivenUp", gamesGivenUp},
        {"violations", violations()},
        {"exitCode", exitCode()}};
    QJsonObject lateness{
        {"steps", steps}, {"medianMs", latenessMedianMs}, {"p99Ms", latenessP99Ms}, {"longestMs", latenessLongestMs}};
    // Five parts: the summary, the rules, the 25 holes, the ball return and the lateness.
    return QJsonObject{{"summary", summary},
                       {"rules", ruleList},
                       {"holes", holeList},
                       {"out", QJsonObject{{"balls", out}, {"odds", outOdds}}},
                       {"lateness", lateness}};
}

namespace {

// Builds the label-and-value lines of the text report. "Asked" joins a game count and a duration
// with " or " when both were given, and is left out when neither was.
QString summaryText(const PlayReport &r)
{
    QString asked;
    if (r.gamesAsked)
        asked = QStringLiteral("%1 games").arg(*r.gamesAsked);
    if (r.durationAskedMs)
        asked += (asked.isEmpty() ? QString() : QStringLiteral(" or ")) + PlayDuration::clock(*r.durationAskedMs);
    QString text;
    // Each label is padded to 12 characters so that the values line up in one column.
    const auto line = [&text](const char *label, const QString &value) {
        text += QString::fromLatin1(label).leftJustified(12) + value + u'\n';
    };
    line("Scenario:", r.scenario);
    // The seed is printed twice, so that the line also shows the option that plays the same play
    // again.
    line("Seed:", QStringLiteral("%1 (the same play again: --seed %1)").arg(r.seed));
    line("Speed:", PlayReport::speedText(r.timeScale));
    if (!asked.isEmpty())
        line("Asked:", asked);
    line("Started:", shownTime(r.started));
    line("Ended:", shownTime(r.ended));
    line("Outcome:", QStringLiteral("%1: %2").arg(PlayReport::outcomeName(r.outcome), r.why));
    line("Played:", QStringLiteral("%1 games, %2 balls (%3 extra), in %4")
                        .arg(r.games)
                        .arg(r.ballsPlayed)
                        .arg(r.extraBalls)
                        .arg(PlayDuration::clock(r.elapsedMs)));
    line("Events:", QStringLiteral("%1 coins, %2 tilts by the player, %3 by fault, %4 balls lost, %5 stuck, "
                                   "%6 bounces, %7 games given up")
                        .arg(r.coins)
                        .arg(r.playerTilts)
                        .arg(r.faultTilts)
                        .arg(r.lostBalls)
                        .arg(r.stuckBalls)
                        .arg(r.bounces)
                        .arg(r.gamesGivenUp));
    // At speed 0 there is no scenario time to be late against, and with no steps there is nothing
    // to show, so the line is left out.
    if (r.timeScale > 0 && r.steps > 0)
        line("Lateness:", QStringLiteral("median %1, 99th percentile %2, longest %3 over %4 steps")
                              .arg(ms(r.latenessMedianMs), ms(r.latenessP99Ms), ms(r.latenessLongestMs))
                              .arg(r.steps));
    line("Violations:", QString::number(r.violations()));
    return text;
}

QString rulesText(const PlayReport &r)
{
    // The header's widths match the rows below: the id takes 25 characters plus a space (26), "on
    // "/"off" takes 3, then the columns are 8, 9, 10 and 10 wide.
    QString text = u'\n' + QStringLiteral("Rule").leftJustified(26) + QStringLiteral("On ") +
                   QStringLiteral("Count").rightJustified(8) + QStringLiteral("Answers").rightJustified(9) +
                   QStringLiteral("Median").rightJustified(10) + QStringLiteral("99%").rightJustified(10) + u'\n';
    for (const PlayReport::Rule &rule : r.rules) {
        text += rule.id.leftJustified(25) + u' ' + (rule.on ? QStringLiteral("on ") : QStringLiteral("off")) +
                QString::number(rule.count).rightJustified(8);
        // The three timing columns appear only for a timed rule that had at least one answer.
        // Otherwise the row ends after the count.
        if (rule.timed && rule.answers > 0)
            text += QString::number(rule.answers).rightJustified(9) + ms(rule.medianMs).rightJustified(10) +
                    ms(rule.p99Ms).rightJustified(10);
        text += u'\n';
    }
    // A second pass gives details only for rules with violations. The "last" line is added only
    // when there were more than one, since with a single violation first and last are the same.
    for (const PlayReport::Rule &rule : r.rules) {
        if (rule.count == 0)
            continue;
        text += QStringLiteral("\n%1: %2\n  first %3 (row %4): %5\n")
                    .arg(rule.id, rule.checks, shownTime(rule.first))
                    .arg(rule.firstRow)
                    .arg(rule.firstText);
        if (rule.count > 1)
            text += QStringLiteral("  last  %1 (row %2): %3\n")
                        .arg(shownTime(rule.last))
                        .arg(rule.lastRow)
                        .arg(rule.lastText);
    }
    return text;
}

QString holesText(const PlayReport &r)
{
    // The total starts from r.out, so each share is taken over all settled balls, those through
    // the ball return included.
    const qint64 total = std::accumulate(r.holes.cbegin(), r.holes.cend(), r.out);
    const double weightSum = std::accumulate(r.weights.cbegin(), r.weights.cend(), 0.0);
    const auto share = [total](qint64 n) { return total > 0 ? 100.0 * double(n) / double(total) : 0.0; };
    QString text = QStringLiteral("\nWhere the balls fell: balls, share, and the scenario's odds\n");
    // The 25 holes are laid out five to a row, hole 1 at the top left. Row 2, column 3 is index
    // 13, shown as hole 14.
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 5; ++column) {
            const std::size_t i = std::size_t(row * 5 + column);
            // The same odds as in toJson, as a percentage.
            const double odds = weightSum > 0 ? 100.0 * (1 - r.outOdds) * r.weights[i] / weightSum : 0;
            text += QStringLiteral("%1:%2 %3% (%4%)")
                        .arg(i + 1, 2)
                        .arg(r.holes[i], 6)
                        .arg(share(r.holes[i]), 5, 'f', 1)
                        .arg(odds, 4, 'f', 1);
            // Two spaces between columns, and a line break after the fifth.
            text += column < 4 ? QStringLiteral("  ") : QStringLiteral("\n");
        }
    }
    // The ball return's odds are outOdds itself, not a share of the hole weights.
    text += QStringLiteral("out:%1 %2% (%3%)\n")
                .arg(r.out, 6)
                .arg(share(r.out), 5, 'f', 1)
                .arg(100.0 * r.outOdds, 4, 'f', 1);
    return text;
}

} // namespace

QString PlayReport::toText() const
{
    return QStringLiteral("Auto-play report\n\n") + summaryText(*this) + rulesText(*this) + holesText(*this);
}

PlayReport::Format PlayReport::formatFor(const QString &path)
{
    // The match ignores case, so "run.JSON" gives JSON. Any other name, one with no extension
    // included, gives text.
    return path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive) ? Format::Json : Format::Text;
}

bool PlayReport::save(const QString &path, QString *error) const
{
    return save(path, formatFor(path), error);
}

bool PlayReport::save(const QString &path, Format format, QString *error) const
{
    // The bytes are built before the file is opened, so the path is touched only to write them.
    const QByteArray bytes =
        format == Format::Json ? QJsonDocument(toJson()).toJson(QJsonDocument::Indented) : toText().toUtf8();
    QSaveFile file(path);
    // A full disk can leave a short file behind a commit that says yes:
    // the write and the flush are checked first.
    const bool ok =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() && file.commit();
    // The message names the path and the file's own error text.
    if (!ok && error)
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    // QSaveFile writes to a temporary file, so dropping the write leaves whatever was at the path
    // as it was.
    if (!ok)
        file.cancelWriting();
    return ok;
}
