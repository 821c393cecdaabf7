// SPDX-License-Identifier: MIT
#include "play/PlayPlayer.h"

#include "play/PlayRandom.h"

#include <algorithm>

namespace {

// The commands whose buttons are held down; press() follows each of them with a release.
const QStringList kFeatureButtons{"a", "b", "c", "d", "e", "f", "r"};
const QStringList kPlayerButtons{"v", "x", "n", "u", "w"};

} // namespace

PlayPlayer::PlayPlayer(const PlayScenario &scenario) : m_pressMs(scenario.timing.pressMs)
{}

bool PlayPlayer::held(const QString &command)
{
    return kFeatureButtons.contains(command) || kPlayerButtons.contains(command);
}

QList<PlayPlayer::Press> PlayPlayer::press(const QString &command, qint64 atMs, PlayRandom &timing) const
{
    if (command == QLatin1String("<"))
        return {{Press::Kind::KnobLeft, QString(), atMs}};
    if (command == QLatin1String(">"))
        return {{Press::Kind::KnobRight, QString(), atMs}};
    QList<Press> presses{{Press::Kind::Control, command, atMs}};
    // A held button's release comes pressMs.min to pressMs.max after the press, drawn from the
    // timing stream, and may fall after the moment's span.
    if (held(command))
        presses.append({Press::Kind::Release, QString(), atMs + timing.between(m_pressMs.min, m_pressMs.max)});
    return presses;
}

QList<PlayPlayer::Press> PlayPlayer::habits(const PlayScenario::Habits &habits, qint64 spanMs, PlayRandom &player,
                                            PlayRandom &timing) const
{
    QList<Press> presses;
    // Each press time is drawn from the timing stream, 0 to spanMs inclusive, while what is
    // pressed comes from the player stream, so the two never share a draw.
    const auto at = [&timing, spanMs] { return timing.between(0, spanMs); };
    const qint64 coins = player.between(habits.coins.min, habits.coins.max);
    for (qint64 i = 0; i < coins; ++i) {
        // Each coin is the ten-credit command with the chance habits.tenCredits, else the plain
        // coin command.
        const bool ten = player.chance(habits.tenCredits);
        presses << press(ten ? QStringLiteral(")") : QStringLiteral("0"), at(), timing);
    }
    // The feature, player button, knob and golden presses are each decided once per moment, in
    // this fixed order, so the same seed gives the same choices.
    if (player.chance(habits.feature))
        presses << press(kFeatureButtons.at(qsizetype(player.below(quint64(kFeatureButtons.size())))), at(), timing);
    if (player.chance(habits.playerButton))
        presses << press(kPlayerButtons.at(qsizetype(player.below(quint64(kPlayerButtons.size())))), at(), timing);
    if (player.chance(habits.knob))
        presses << press(player.below(2) == 0 ? QStringLiteral("<") : QStringLiteral(">"), at(), timing);
    if (player.chance(habits.golden))
        presses << press(QStringLiteral("g"), at(), timing);
    // In time order; presses at the same time keep the order they were drawn in.
    std::stable_sort(presses.begin(), presses.end(), [](const Press &a, const Press &b) { return a.atMs < b.atMs; });
    return presses;
}
