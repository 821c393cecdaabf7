// SPDX-License-Identifier: MIT
#include "layout/KeyboardLayout.h"
#include "panel/PanelAccessible.h"
#include "layout/PanelKeys.h"
#include "layout/PanelLayout.h"
#include "windows/MenuBar1.h"

#include <QAction>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextDocumentFragment>

using PanelLayout::Input;

// The key map against the layout table, the menus and the help page.
class tst_PanelKeys : public QObject
{
    Q_OBJECT
private slots:
    void everyControlThatSendsHasItsKeys();
    void noKeyIsAMenuShortcut();
    void helpPageListsTheMap();
};

void tst_PanelKeys::everyControlThatSendsHasItsKeys()
{
    QSet<int> keys;
    QSet<quint32> places;
    for (const PanelKeys::Key &k : PanelKeys::keys()) {
        QVERIFY2(!keys.contains(k.key), qPrintable(PanelKeys::legend(k.key)));
        keys.insert(k.key);
        // One place per key; an XKB keycode is the Linux input code plus 8.
        QVERIFY2(k.position > 8 && !places.contains(k.position), qPrintable(PanelKeys::legend(k.key)));
        places.insert(k.position);
        QVERIFY2(PanelLayout::find(k.control), k.control);
    }
    // The places of a US keyboard: what it prints there is the table's key.
    const KeyboardLayout us = KeyboardLayout::fromNames(QStringLiteral("us"));
    QVERIFY(us.isKnown());
    for (const PanelKeys::Key &k : PanelKeys::keys())
        QCOMPARE(us.legend(k), PanelKeys::legend(k.key));
    for (const PanelLayout::Control &c : PanelLayout::controls()) {
        const auto own = PanelKeys::keysOf(c.name);
        QCOMPARE(int(own.size()), !PanelLayout::sendsCommand(c) ? 0 : c.input == Input::Knob ? 2 : 1);
        if (c.input == Input::Knob) {
            QCOMPARE(own[0].half, ControlPress::Half::Left);
            QCOMPARE(own[1].half, ControlPress::Half::Right);
        }
    }
}

void tst_PanelKeys::noKeyIsAMenuShortcut()
{
    // The panel's keys are plain keys; the menus' access keys need Alt.
    MenuBar1 menus;
    for (const QAction *action : menus.findChildren<QAction *>()) {
        for (const QKeySequence &shortcut : action->shortcuts()) {
            const QKeyCombination combination = shortcut[0];
            const bool taken = std::any_of(PanelKeys::keys().begin(), PanelKeys::keys().end(),
                                           [&](const PanelKeys::Key &k) { return k.key == combination.key(); });
            QVERIFY2(combination.keyboardModifiers() != Qt::NoModifier || !taken, qPrintable(action->objectName()));
        }
    }
}

void tst_PanelKeys::helpPageListsTheMap()
{
    QFile page(QStringLiteral(MARQUELLE_SOURCE_DIR "/resources/help/index.html"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    // Each key of the page stands in a cell of its own that names its control,
    // with what it works: "<td data-key="btnHole(6)"><kbd>Q</kbd> Hole 6</td>".
    // The program writes the user's layout into the cells; as installed they
    // show the US keyboard's.
    static const QRegularExpression cell(
        QStringLiteral("<td data-key=\"([^\"]+)\"><kbd>([^<]+)</kbd> ([^<]+)</td>"));
    QStringList listed;
    for (auto match = cell.globalMatch(html); match.hasNext();) {
        const auto m = match.next();
        listed << m.captured(1) + QLatin1Char(' ') + QTextDocumentFragment::fromHtml(m.captured(2)).toPlainText() +
                      QLatin1Char(' ') + m.captured(3);
    }
    QStringList expected;
    for (const PanelKeys::Key &k : PanelKeys::keys()) {
        const QString half = k.half == ControlPress::Half::Left    ? QStringLiteral(", left")
                             : k.half == ControlPress::Half::Right ? QStringLiteral(", right")
                                                                   : QString();
        const QString place = k.half == ControlPress::Half::Left    ? QStringLiteral(":left")
                              : k.half == ControlPress::Half::Right ? QStringLiteral(":right")
                                                                    : QString();
        expected << QString::fromLatin1(k.control) + place + QLatin1Char(' ') + PanelKeys::legend(k.key) +
                        QLatin1Char(' ') + PanelAccessible::spokenName(*PanelLayout::find(k.control)) + half;
    }
    listed.sort();
    expected.sort();
    QCOMPARE(listed, expected);
}

QTEST_MAIN(tst_PanelKeys)
#include "tst_PanelKeys.moc"
