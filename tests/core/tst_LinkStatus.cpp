// SPDX-License-Identifier: MIT
#include "core/LinkStatus.h"

#include <QTest>

// The title shows names that came from outside (a port's path, a peer's
// token): nothing in them may turn the title's text around, hide part of it
// or break it into lines.
class tst_LinkStatus : public QObject
{
    Q_OBJECT
private slots:
    void namesFromOutsideAreEscaped_data();
    void namesFromOutsideAreEscaped();
    void longNamesAreCut();
};

void tst_LinkStatus::namesFromOutsideAreEscaped_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain path") << "/dev/ttyUSB0" << "/dev/ttyUSB0";
    // Line feed and tab become the two-character escapes \n and \t.
    QTest::newRow("line feed and tab") << "/tmp/a\nb\tc" << "/tmp/a\\nb\\tc";
    // The backslash is doubled so that a backslash in the name cannot pass for an escape.
    QTest::newRow("backslash") << "C:\\COM3" << "C:\\\\COM3";
    // A right-to-left override would show "/tmp/ttyPanel" as "lenaPytt/pmt/".
    QTest::newRow("right-to-left override") << QStringLiteral("/tmp/\u202ElenaPytt") << "/tmp/\\u202ElenaPytt";
    QTest::newRow("embeddings and overrides") << QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De")
                                              << "a\\u202Ab\\u202Bc\\u202Cd\\u202De";
    QTest::newRow("isolates and marks") << QStringLiteral("f\u2066g\u2067h\u2068i\u2069j\u200Ek\u200Fl\u061Cm")
                                        << "f\\u2066g\\u2067h\\u2068i\\u2069j\\u200Ek\\u200Fl\\u061Cm";
    QTest::newRow("invisible characters") << QStringLiteral("tty\u200BUSB\u200D0\u2060\uFEFF\u00AD")
                                          << "tty\\u200BUSB\\u200D0\\u2060\\uFEFF\\u00AD";
    QTest::newRow("line and paragraph separators") << QStringLiteral("a\u2028b\u2029c") << "a\\u2028b\\u2029c";
    // A code point beyond the first plane is two UTF-16 units in QString but is escaped as one, \U
    // with eight hex digits, and the "0" after it stays as it is.
    QTest::newRow("tag character beyond the first plane")
        << QStringLiteral("tty") + QString::fromUcs4(U"\U000E0041", 1) + u'0' << "tty\\U000E00410";
    // Letters of other scripts and an emoji pass unchanged, so only the kinds of character above
    // are escaped.
    QTest::newRow("letters of other scripts stay") << QStringLiteral("/dev/ttyÄ\u05D0\u0627\U0001F600")
                                                   << QStringLiteral("/dev/ttyÄ\u05D0\u0627\U0001F600");
}

void tst_LinkStatus::namesFromOutsideAreEscaped()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    // The same escaped name appears inside the titles of both kinds of status.
    QCOMPARE(LinkStatus::shown(name), shown);
    QCOMPARE(LinkStatus(LinkStatus::Kind::SerialOpened, name).title(),
             QStringLiteral("Serial port ") + shown + QStringLiteral(" opened"));
    QCOMPARE(LinkStatus(LinkStatus::Kind::PeerConnected, name, LinkStatus::Via::Serial).title(),
             QStringLiteral("Connected to ") + shown + QStringLiteral(" via serialUSB"));
}

void tst_LinkStatus::longNamesAreCut()
{
    // Escapes count towards the cut, and none is cut in two.
    const QString overrides = QString(40, QChar(0x202E));
    // Forty overrides become 240 escaped characters, far over kShownName.
    const QString cut = LinkStatus::shown(overrides);
    QVERIFY(cut.endsWith(QChar(0x2026)));
    QVERIFY(cut.size() <= LinkStatus::kShownName + 1);
    // Only whole six-character escapes are kept, kShownName / 6 of them; a limit of 64 would keep
    // 10 escapes (60 characters) and then the ellipsis.
    QCOMPARE(cut.chopped(1), QStringLiteral("\\u202E").repeated(LinkStatus::kShownName / 6));
    // A name of exactly kShownName characters is not cut; one more character cuts it to kShownName
    // and adds U+2026.
    QCOMPARE(LinkStatus::shown(QString(LinkStatus::kShownName, u'x')), QString(LinkStatus::kShownName, u'x'));
    QCOMPARE(LinkStatus::shown(QString(LinkStatus::kShownName + 1, u'x')),
             QString(LinkStatus::kShownName, u'x') + QChar(0x2026));
}

QTEST_GUILESS_MAIN(tst_LinkStatus)
#include "tst_LinkStatus.moc"
