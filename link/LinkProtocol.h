// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringView>

// The words of the link between the panel (the playfield side) and the
// controller (the backglass side). Every comparison of received text with them
// ignores the letter case of A to Z only: other letters are compared as they are.
namespace LinkProtocol {

inline const QString kProbe = QStringLiteral("?");
inline const QString kDisconnect = QStringLiteral("\\");
inline const QString kOwnToken = QStringLiteral("{Dovrenkast}");
inline const QString kPlayfieldToken = QStringLiteral("{Sellamoor}");
inline const QString kRelease = QStringLiteral("^");

// Brace frames carry identity tokens; star frames carry nothing we act on.
inline constexpr char16_t kBraceOpen = u'{';
inline constexpr char16_t kBraceClose = u'}';
inline const QString kStarOpen = QStringLiteral("* ");
inline const QString kStarClose = QStringLiteral(" *");

// Test commands: requests a controller makes of the playfield.
inline const QString kLiftBall = QStringLiteral("l");
inline const QString kRedLightOff = QStringLiteral("4");
inline const QString kRedLightOn = QStringLiteral("5");
inline const QString kYellowLightOn = QStringLiteral("7");
inline const QString kYellowLightOff = QStringLiteral("6");
inline const QString kCloseBallboard = QStringLiteral("i");
inline const QString kOpenBallboard = QStringLiteral("h");
inline const QString kReset = QStringLiteral("q");

// Partial ballboard openings and the bump, fed to the panel by its own buttons.
inline const QString kOpenKeepOdd = QStringLiteral("[");
inline const QString kOpenKeepEven = QStringLiteral("]");
inline const QString kBump = QStringLiteral("m");

// Game names looked for inside a controller's token.
inline const QString kGameHiFi = QStringLiteral("HiFi");
inline const QString kGamePalmSprings = QStringLiteral("PalmSprings");
inline const QString kGameSurfClub = QStringLiteral("SurfClub");
inline const QString kGameIceFrolics = QStringLiteral("IceFrolics");

// Equality and containment ignoring the case of A-Z only.
bool sameText(QStringView a, QStringView b);
bool containsText(QStringView haystack, QStringView needle);

// A peer that is a playfield, real ("{Sellamoor}") or another panel ("{Dovrenkast}").
bool isPlayfieldPeer(QStringView token);

// A line that starts with "{" and has a "}" at the second position or later.
bool isIdentityToken(QStringView message);

// A message whose first character has a code above 128; the count is the
// character with the low seven bits of that code.
bool isBallsCount(QStringView message);
QChar ballsCountCharacter(QStringView message);

// Messages that are written back on the local link when they reach the panel.
bool isEchoed(QStringView message);

// The command of hole 1 to 25: "A" to "Y".
QString holeCommand(int index);

// Two upper-case hexadecimal digits of the low byte of each character's code,
// each followed by a space: "l" gives "6C ", "AB" gives "41 42 ".
QString toHex(QStringView text);

} // namespace LinkProtocol
