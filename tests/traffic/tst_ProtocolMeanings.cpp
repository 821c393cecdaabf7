// SPDX-License-Identifier: MIT
#include "link/LinkProtocol.h"
#include "layout/PanelLayout.h"
#include "traffic/ProtocolMeanings.h"

#include <QTest>

using Direction = TrafficRow::Direction;
// Needed so the enum can be used as a QTest data column.
Q_DECLARE_METATYPE(TrafficRow::Direction)

class tst_ProtocolMeanings : public QObject
{
    Q_OBJECT
private slots:
    void meanings_data();
    void meanings();
    void everyWordOfTheTableIsFoundByItsMessage();
    void everyCodeOfThePanelHasAMeaning();
    void typedAsThePeerTakesIt_data();
    void typedAsThePeerTakesIt();
};

void tst_ProtocolMeanings::meanings_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<QString>("meaning");
    // S marks what the panel sends and R what it receives; the same message can mean different
    // things in each direction.
    const Direction S = Direction::Sent, R = Direction::Received;
    // Adds one data row; the expected meaning is read as UTF-8.
    const auto row = [](const char *name, const QString &message, Direction direction, const char *meaning) {
        QTest::newRow(name) << message << direction << QString::fromUtf8(meaning);
    };

    // What the panel sends.
    for (int hole = 1; hole <= 25; ++hole) {
        // holeCommand gives the code for each hole from 1 to 25, and the meaning names both the
        // code and the hole number.
        const QString letter = LinkProtocol::holeCommand(hole);
        QTest::addRow("sent hole %d", hole) << letter << S << QStringLiteral("%1: hole %2 down").arg(letter).arg(hole);
    }
    row("sent ball return", "Z", S, "Z: ball return");
    row("sent through the gate", "z", S, "z: ball through the gate");
    row("sent yellow roll-over", "8", S, "8: yellow roll-over hit");
    row("sent red roll-over", "9", S, "9: red roll-over hit");
    row("sent tilt", "t", S, "t: tilt");
    const char *features = "abcdef";
    // Feature codes a to f map to buttons A to F by offset; for example, i = 2 gives code 'c' and
    // button C.
    for (int i = 0; i < 6; ++i) {
        QTest::addRow("sent feature %c", features[i])
            << QString(QLatin1Char(features[i])) << S
            << QStringLiteral("%1: feature button %2 pressed").arg(QLatin1Char(features[i])).arg(QChar(u'A' + i));
    }
    row("sent R", "r", S, "r: button R pressed");
    row("sent release", "^", S, "^: button released");
    row("sent golden", "g", S, "g: golden button");
    row("sent blue", "v", S, "v: blue player button pressed");
    row("sent yellow", "x", S, "x: yellow player button pressed");
    row("sent red", "n", S, "n: red player button pressed");
    row("sent green", "u", S, "u: green player button pressed");
    row("sent white", "w", S, "w: white player button pressed");
    row("sent knob left", "<", S, "<: turning knob turned left");
    row("sent knob right", ">", S, ">: turning knob turned right");
    row("sent lift-ball button", ".", S, ".: lift-ball button");
    row("sent coin", "0", S, "0: coin in");
    row("sent ten credits", ")", S, "): ten credits");
    row("sent probe", "?", S, "?: probe: who is there?");
    row("sent identity", "{Dovrenkast}", S, "{Dovrenkast}: the panel's identity");
    // In the meaning the backslash message appears in printed form, doubled.
    row("sent disconnect", "\\", S, "\\\\: disconnect: the panel ends the connection");

    // The test commands mean the same both ways: sent to a playfield, echoed,
    // or received from a controller.
    for (const Direction d : {S, R}) {
        const char *way = d == S ? "sent" : "received";
        QTest::addRow("%s lift ball", way) << "l" << d << "l: lift ball";
        QTest::addRow("%s red light off", way) << "4" << d << "4: red roll-over light off";
        QTest::addRow("%s red light on", way) << "5" << d << "5: red roll-over light on";
        QTest::addRow("%s yellow light on", way) << "7" << d << "7: yellow roll-over light on";
        QTest::addRow("%s yellow light off", way) << "6" << d << "6: yellow roll-over light off";
        QTest::addRow("%s close ballboard", way) << "i" << d << "i: close ballboard";
        QTest::addRow("%s open ballboard", way) << "h" << d
                                                << "h: open ballboard: holes released, unless just after [ or ]";
        QTest::addRow("%s reset", way) << "q" << d << "q: reset: holes released, lamps dark, balls 0";
    }

    // What a controller sends, or the panel's own buttons feed in.
    row("received keep odd", "[", R, "[: open ballboard, keep odd: even holes released, next h ignored");
    row("received keep even", "]", R, "]: open ballboard, keep even: odd holes released, next h ignored");
    row("received bump", "m", R, "m: bump");
    row("received probe", "?", R, "?: probe: the panel answers with its identity");
    row("received disconnect", "\\", R, "\\\\: disconnect: the controller ends the connection");
    // Upper-case Q and H received act as reset and open ballboard, while upper-case letters sent
    // by the panel are hole codes.
    row("received upper-case reset acts as reset", "Q", R, "Q: reset: holes released, lamps dark, balls 0");
    row("received upper-case H opens the ballboard", "H", R,
        "H: open ballboard: holes released, unless just after [ or ]");
    row("game token", "{PalmSprings}", R, "{PalmSprings}: controller identified, game PalmSprings");
    // Game names are matched regardless of case, so "surfclub" inside the token finds SurfClub.
    row("game found ignoring case", "{my surfclub 2}", R, "{my surfclub 2}: controller identified, game SurfClub");
    // When a token names both SurfClub and HiFi, HiFi is the game chosen.
    row("HiFi wins as in the panel", "{SurfClub HiFi}", R, "{SurfClub HiFi}: controller identified, game HiFi");
    row("token without a game", "{Backglass}", R, "{Backglass}: controller identified");
    row("playfield token", "{sellamoor}", R, "{sellamoor}: playfield identified");
    row("another panel", "{Dovrenkast}", R, "{Dovrenkast}: another panel identified");
    // Text after the closing brace does not prevent the match, and the meaning still shows the
    // whole line.
    row("whole line is the token", "{IceFrolics}x", R, "{IceFrolics}x: controller identified, game IceFrolics");
    // A token of 102 characters is shown cut to its first 40 characters followed by an ellipsis.
    const QString longToken = QStringLiteral("{") + QString(100, u'a') + QStringLiteral("}");
    QTest::newRow("long token shown cut") << longToken << R
                                          << QStringLiteral("{") + QString(39, u'a') +
                                                 QStringLiteral("\u2026: controller identified");
    // Messages are QStrings, so a byte is given as a character of the same value; the meaning
    // shows it in escaped form with its count.
    QTest::newRow("balls byte") << QString(QChar(0xB3)) << R << "\\xB3: 3 balls in the playfield";
    QTest::newRow("one ball") << QString(QChar(0xB1)) << R << "\\xB1: 1 ball in the playfield";
    // For a byte in this range that is not a digit, the meaning quotes what the count shows
    // instead of giving a number.
    QTest::newRow("balls byte that is no digit") << QString(QChar(0xC1)) << R << "\\xC1: balls count shows \"A\"";
    row("star frame", "* abc *", R, "* abc *: star frame: no meaning assigned");

    // Anything else.
    row("hole letter received", "A", R, "unknown message");
    row("feature received", "a", R, "unknown message");
    // A receive-only command sent by the panel means nothing.
    row("test of the receive side only sent", "[", S, "unknown message");
    // The same "Q" sent by the panel is the code for hole 17.
    row("upper-case reset sent is hole 17", "Q", S, "Q: hole 17 down");
    // Frames are recognised only at the start of a message.
    row("frame not at the start", "x{HiFi}", R, "unknown message");
    row("byte 80 is no balls byte", QString(QChar(0x80)), R, "unknown message");
    row("empty", "", R, "unknown message");
    row("two characters", "qq", R, "unknown message");
    // Notices get an empty meaning, not "unknown message".
    row("notice", "3 messages dropped", Direction::Notice, "");
}

void tst_ProtocolMeanings::meanings()
{
    QFETCH(QString, message);
    QFETCH(Direction, direction);
    QFETCH(QString, meaning);
    QCOMPARE(ProtocolMeanings::meaning(message, direction), meaning);
}

void tst_ProtocolMeanings::everyWordOfTheTableIsFoundByItsMessage()
{
    for (const ProtocolMeanings::Word &word : ProtocolMeanings::vocabulary()) {
        for (const Direction d : {Direction::Sent, Direction::Received}) {
            // A word applies in direction d if it is sent both ways, if it is a panel word and d
            // is Sent, or if it is a non-panel word and d is Received.
            const bool sends = word.sender == ProtocolMeanings::Sender::Both ||
                               (word.sender == ProtocolMeanings::Sender::Panel) == (d == Direction::Sent);
            if (sends)
                QCOMPARE(ProtocolMeanings::find(word.message, d), &word);
        }
    }
}

// The code pictures name each control's code by this table: every code the
// panel's controls send or feed in has a word.
void tst_ProtocolMeanings::everyCodeOfThePanelHasAMeaning()
{
    int coded = 0;
    // Walks every control in the panel layout to check that each code it produces has a meaning.
    for (const PanelLayout::Control &c : PanelLayout::controls()) {
        QStringList codes{QString::fromUtf8(c.command)};
        // Holes take their code from holeCommand and the knob produces two codes; all other
        // controls use their command text.
        if (c.input == PanelLayout::Input::Hole)
            codes = {LinkProtocol::holeCommand(c.hole)};
        else if (c.input == PanelLayout::Input::Knob)
            codes = {QStringLiteral("<"), QStringLiteral(">")};
        for (const QString &code : codes) {
            // Controls with no code are skipped and not counted.
            if (code.isEmpty())
                continue;
            ++coded;
            // Test, partial-opening and bump controls feed codes into the panel's receive side, so
            // they are looked up as received; all others are looked up as sent.
            const bool fedIn = c.input == PanelLayout::Input::Test || c.input == PanelLayout::Input::PartialOpening ||
                               c.input == PanelLayout::Input::Bump;
            const Direction d = fedIn ? Direction::Received : Direction::Sent;
            // The control's name is shown when a lookup fails.
            QVERIFY2(ProtocolMeanings::find(code, d), qPrintable(QString::fromLatin1(c.name)));
        }
    }
    // Requiring at least 50 codes stops the check from passing trivially on an empty or mostly
    // skipped layout.
    QVERIFY(coded >= 50);
}

void tst_ProtocolMeanings::typedAsThePeerTakesIt_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("typed");
    QTest::newRow("plain") << "{PalmSprings}" << "{PalmSprings}";
    QTest::newRow("backslash") << "\\" << "\\\\";
    // typed gives the text a user would type for the peer tool: backslash doubled and line ends
    // and tab as their escapes.
    QTest::newRow("line ends and tab") << "a\r\n\tb" << "a\\r\\n\\tb";
    QTest::newRow("control and delete") << QString(QChar(1)) + QChar(0x7F) << "\\x01\\x7F";
    QTest::newRow("balls byte") << QString(QChar(0xB3)) << "\\xB3";
    // Characters up to 255 that need escaping become \x with two digits; characters above 255 are
    // left as they are.
    QTest::newRow("above 255 as it is") << QStringLiteral("\u20AC") << QStringLiteral("\u20AC");
}

void tst_ProtocolMeanings::typedAsThePeerTakesIt()
{
    QFETCH(QString, message);
    QFETCH(QString, typed);
    QCOMPARE(ProtocolMeanings::typed(message), typed);
}

QTEST_GUILESS_MAIN(tst_ProtocolMeanings)
#include "tst_ProtocolMeanings.moc"
