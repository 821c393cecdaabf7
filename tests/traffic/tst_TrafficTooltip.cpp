// SPDX-License-Identifier: MIT
#include "traffic/TrafficTooltip.h"

#include <QDateTime>
#include <QTest>
#include <QTextDocument>

namespace {

using Row = TrafficRow;

// 18:04:05.123 local time, whatever the zone the test runs in.
const qint64 kTime = QDateTime(QDate(2026, 12, 13), QTime(18, 4, 5, 123)).toMSecsSinceEpoch();

// Builds a row whose bytes are the UTF-8 of its text, at kTime and by the user unless told
// otherwise.
Row row(Row::Direction direction, Row::Link link, const QString &text, qint64 time = kTime,
        Row::Origin origin = Row::Origin::User)
{
    return Row{time, direction, link, origin, text.toUtf8(), text};
}

} // namespace

// Lets TrafficRow be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(TrafficRow)

class tst_TrafficTooltip : public QObject
{
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void longMessageShownCut();
    void hexAsTheListShowsIt();
    void markupShownAsItIs();
};

void tst_TrafficTooltip::lines_data()
{
    // `text` is the whole tooltip text, one line per part: the time, then how the row came, then
    // the message, then its meaning.
    QTest::addColumn<Row>("row");
    QTest::addColumn<bool>("hasPrevious");
    QTest::addColumn<QString>("text");
    // The previous row is 12 ms older, which gives ", 12 ms after the row before" after the time.
    QTest::newRow("hole sent by a control")
        << row(Row::Direction::Sent, Row::Link::Local, "H") << true
        << "18:04:05.123, 12 ms after the row before\nsent over the local link, by a control\nH\nH: hole 8 down";
    QTest::newRow("first row, no time before")
        << row(Row::Direction::Received, Row::Link::Serial, "q") << false
        << "18:04:05.123\nreceived over the serial link\nq\nq: reset: holes released, lamps dark, balls 0";
    QTest::newRow("answer sent automatically")
        << row(Row::Direction::Sent, Row::Link::Serial, "{Dovrenkast}", kTime, Row::Origin::Auto) << false
        << "18:04:05.123\nsent over the serial link, automatically\n{Dovrenkast}\n{Dovrenkast}: the panel's identity";
    QTest::newRow("test button with no peer")
        << row(Row::Direction::Received, Row::Link::Panel, "7") << false
        << "18:04:05.123\nfrom the panel's own buttons\n7\n7: yellow roll-over light on";
    QTest::newRow("sent with no link open")
        << row(Row::Direction::Sent, Row::Link::Panel, "t") << false
        << "18:04:05.123\nsent, no link open, by a control\nt\nt: tilt";
    // The message line shows the character itself, while the meaning line names it as the escaped
    // byte \xB3.
    QTest::newRow("balls byte") << row(Row::Direction::Received, Row::Link::Serial, QString(QChar(0xB3))) << false
                                << QStringLiteral("18:04:05.123\nreceived over the serial link\n\u00B3\n"
                                                  "\\xB3: 3 balls in the playfield");
    // A tab and a backslash are written as the two-character escapes \t and \\, so the message
    // stays on one line.
    QTest::newRow("control characters escaped")
        << row(Row::Direction::Received, Row::Link::Local, "a\tb\\") << false
        << "18:04:05.123\nreceived over the local link\na\\tb\\\\\nunknown message";
    // Notice rows have no meaning line, so the text ends after the message.
    QTest::newRow("notice without a meaning")
        << row(Row::Direction::Notice, Row::Link::Local, "12 messages dropped") << true
        << "18:04:05.123, 12 ms after the row before\nnotice, the local link\n12 messages dropped";
}

void tst_TrafficTooltip::lines()
{
    QFETCH(Row, row);
    QFETCH(bool, hasPrevious);
    QFETCH(QString, text);
    // Passed only when `hasPrevious` is set; otherwise the time line has no distance to a row
    // before.
    const Row previous{kTime - 12, Row::Direction::Received, Row::Link::Local, Row::Origin::Auto, "q", "q"};
    QCOMPARE(TrafficTooltip::text(row, hasPrevious ? &previous : nullptr), text);
}

void tst_TrafficTooltip::longMessageShownCut()
{
    const QString message = QString(300, u'x');
    const QStringList lines = TrafficTooltip::text(row(Row::Direction::Received, Row::Link::Local, message),
                                                   nullptr)
                                  .split(u'\n');
    // 300 characters are shown as the first 256, an ellipsis and the full count.
    QCOMPARE(lines.at(2), QString(256, u'x') + QStringLiteral("\u2026 (300 characters)"));
    QCOMPARE(lines.at(3), QStringLiteral("unknown message"));
    // Exactly 256 is shown whole.
    const QString whole = QString(256, u'y');
    // The cut only starts past 256, so exactly 256 characters come back unchanged.
    QCOMPARE(TrafficTooltip::text(row(Row::Direction::Received, Row::Link::Local, whole), nullptr).split(u'\n').at(2),
             whole);
}

void tst_TrafficTooltip::hexAsTheListShowsIt()
{
    // The third argument asks for hexadecimal, so "H" shows as 48 while the meaning line keeps the
    // character.
    const QStringList lines =
        TrafficTooltip::text(row(Row::Direction::Sent, Row::Link::Local, "H"), nullptr, true).split(u'\n');
    QCOMPARE(lines.at(2), QStringLiteral("48"));
    QCOMPARE(lines.at(3), QStringLiteral("H: hole 8 down"));
}

void tst_TrafficTooltip::markupShownAsItIs()
{
    // The tags and the double space check that toolTip's HTML renders back to exactly the plain
    // text, with no markup taking effect and no spaces merged.
    const Row markup = row(Row::Direction::Received, Row::Link::Local, "<b>x</b>  y");
    QTextDocument document;
    document.setHtml(TrafficTooltip::toolTip(markup, nullptr));
    QCOMPARE(document.toPlainText(), TrafficTooltip::text(markup, nullptr));
}

QTEST_MAIN(tst_TrafficTooltip)
#include "tst_TrafficTooltip.moc"
