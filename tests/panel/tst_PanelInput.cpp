// SPDX-License-Identifier: MIT
#include "app/App.h"
#include "traffic/TrafficModel.h"
#include "panel/winMain.h"
#include "tests/panel/TrafficRows.h"

#include <QAbstractButton>
#include <QTest>

// Every control of the panel worked through real mouse events, and the
// commands that reach the traffic list (over the local link, active since the
// window was shown).
class tst_PanelInput : public QObject
{
    Q_OBJECT
public:
    // How commands() works a control: a click at its centre; a press and a release there; a press,
    // then the release over btnClear; a press and release at column x of its vertical middle; or
    // two clicks, after which the control must be up.
    enum Action { Click, PressRelease, DragOffRelease, PressAt, ClickTwice };
    // Registered so Action can be a test-data column and print by name in a failure.
    Q_ENUM(Action)

private slots:
    void init();
    void cleanup();
    void commands_data();
    void commands();
    void partialOpeningKeepsHalfTheHoles();
    void trafficButtonsSwitchAndClearTheList();

private:
    // Finds a control by object name anywhere below the window; gives null if there is none.
    QWidget *control(const QString &name) const { return m_window->findChild<QWidget *>(name); }
    // The QTest mouse calls below go to the window handle, so a control's point has to be mapped
    // into window coordinates.
    QPoint inWindow(QWidget *w, QPoint local) const { return w->mapTo(m_window, local); }
    // Messages listed since row `from`: sent ones and received ones, each as one string.
    QPair<QStringList, QStringList> listedSince(qint64 from) const;

    winMain *m_window = nullptr;
};

// A new window per test function, so held holes and a listed traffic history never carry over.
void tst_PanelInput::init()
{
    m_window = new winMain;
    // Opened, the window's local link takes the commands: they are listed as sent.
    m_window->opening();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void tst_PanelInput::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

// Both columns are read from row from on, so rows listed before the action are left out of the
// comparison.
QPair<QStringList, QStringList> tst_PanelInput::listedSince(qint64 from) const
{
    const TrafficModel &model = *m_window->trafficModel();
    return {listedMessages(model, TrafficModel::SentColumn, from),
            listedMessages(model, TrafficModel::ReceivedColumn, from)};
}

// Columns: the control, how it is worked, the column for PressAt (-1 otherwise), a peer token
// handed to the window beforehand (empty for none), and the texts expected in the sent and
// received columns.
void tst_PanelInput::commands_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("x");
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("received");

    const QStringList none;
    const struct {
        const char *name;
        const char *command;
    } held[] = {{"ovBtnWhite", "w"},  {"ovBtnBlue", "v"},   {"ovBtnGreen", "u"},  {"ovBtnRed", "n"},
                {"ovBtnYellow", "x"}, {"btnFeatureA", "a"}, {"btnFeatureB", "b"}, {"btnFeatureC", "c"},
                {"btnFeatureD", "d"}, {"btnFeatureE", "e"}, {"btnFeatureF", "f"}, {"btnR", "r"}};
    // A held button sends its command on press and "^" on release, also when the release lands
    // elsewhere.
    for (const auto &h : held) {
        QTest::addRow("%s press and release", h.name)
            << h.name << PressRelease << -1 << "" << QStringList{h.command, "^"} << none;
        QTest::addRow("%s released off the button", h.name)
            << h.name << DragOffRelease << -1 << "" << QStringList{h.command, "^"} << none;
    }
    QTest::newRow("golden button has no release") << "btnGold" << PressRelease << -1 << "" << QStringList{"g"} << none;
    QTest::newRow("lift-ball button") << "Oval1" << PressRelease << -1 << "" << QStringList{"."} << none;
    // The knob splits at column 20: columns 0 and 19 turn it left, 20 and 39 right, pinning both
    // edges and the split.
    QTest::newRow("knob left edge") << "ovTurningKnop" << PressAt << 0 << "" << QStringList{"<"} << none;
    QTest::newRow("knob left of the middle") << "ovTurningKnop" << PressAt << 19 << "" << QStringList{"<"} << none;
    QTest::newRow("knob on the middle") << "ovTurningKnop" << PressAt << 20 << "" << QStringList{">"} << none;
    QTest::newRow("knob right edge") << "ovTurningKnop" << PressAt << 39 << "" << QStringList{">"} << none;

    // Hole 1, 8 and 25 send A, H and Y.
    QTest::newRow("hole 1") << "btnHole(1)" << Click << -1 << "" << QStringList{"A"} << none;
    QTest::newRow("hole 8") << "btnHole(8)" << Click << -1 << "" << QStringList{"H"} << none;
    QTest::newRow("hole 25") << "btnHole(25)" << Click << -1 << "" << QStringList{"Y"} << none;
    // The second click raises the hole and lists nothing more, so only the one "H" is expected.
    QTest::newRow("hole clicked twice goes up silently") << "btnHole(8)" << ClickTwice << -1 << ""
                                                         << QStringList{"H"} << none;

    const struct {
        const char *name;
        const char *command;
    } single[] = {{"btnBallReturn", "Z"}, {"btnThroughGate", "z"}, {"btnYellowRO", "8"}, {"btnRedRO", "9"},
                  {"PushButton1", "t"},   {"btnCoinIn", "0"},      {"btnCoinIn10", ")"}};
    for (const auto &s : single)
        QTest::addRow("%s", s.name) << s.name << Click << -1 << "" << QStringList{s.command} << none;

    const struct {
        const char *name;
        const char *command;
    } tests[] = {{"btnLiftBall", "l"},   {"btnRedROoff", "4"},       {"btnRedROon", "5"},
                 {"btnYellowROon", "7"}, {"btnYellowROoff", "6"},    {"btnBallboardClose", "i"},
                 {"btnBallboardOpen", "h"}, {"btnReset", "q"}};
    // Fed to the panel, a test command goes back to the local link as the
    // panel's echo: a sent row of the panel's own.
    for (const auto &t : tests) {
        // Without a peer and to a controller the command is also listed as received; to a
        // playfield it is not.
        QTest::addRow("%s without a peer", t.name)
            << t.name << Click << -1 << "" << QStringList{t.command} << QStringList{t.command};
        QTest::addRow("%s to a playfield", t.name)
            << t.name << Click << -1 << "{Sellamoor}" << QStringList{t.command} << none;
        QTest::addRow("%s to a controller", t.name)
            << t.name << Click << -1 << "{HiFi}" << QStringList{t.command} << QStringList{t.command};
    }
    // Opening the odd half without a peer lists "[" then "h" as received; the even half to a
    // playfield lists "]". Either way "h" is sent.
    QTest::newRow("keep odd without a peer") << "btnBallboardOpenOdd" << Click << -1 << "" << QStringList{"h"}
                                             << QStringList{"[", "h"};
    QTest::newRow("keep even to a playfield") << "btnBallboardOpenEven" << Click << -1 << "{sellamoor}"
                                              << QStringList{"h"} << QStringList{"]"};
    // Bump sends nothing of its own; "m" is only received.
    QTest::newRow("bump") << "btnBump" << Click << -1 << "{Sellamoor}" << none << QStringList{"m"};
}

void tst_PanelInput::commands()
{
    QFETCH(QString, name);
    QFETCH(Action, action);
    QFETCH(int, x);
    QFETCH(QString, peer);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, received);

    // The peer's token is handed over as if received, before the control is worked.
    if (!peer.isEmpty())
        m_window->handleReceived(peer);
    // The cabinet front takes input only while enabled; a controller's token enables it.
    control(QStringLiteral("rectPF"))->setEnabled(true);
    // The game buttons are hidden until a game asks for them; make them clickable.
    for (const char *hidden : {"btnBump", "btnBallboardOpenOdd", "btnBallboardOpenEven"})
        control(QString::fromLatin1(hidden))->show();

    QWidget *w = control(name);
    QVERIFY(w);
    // The row count before the action, so only rows the action adds are checked.
    const qint64 from = listedRows(*m_window->trafficModel());
    QWindow *window = m_window->windowHandle();
    const QPoint centre = w->rect().center();
    switch (action) {
    case Click:
        QTest::mouseClick(window, Qt::LeftButton, {}, inWindow(w, centre));
        break;
    case ClickTwice:
        QTest::mouseClick(window, Qt::LeftButton, {}, inWindow(w, centre));
        QTest::mouseClick(window, Qt::LeftButton, {}, inWindow(w, centre));
        // Only hole rows use ClickTwice, so the cast finds a checkable button.
        QVERIFY(!qobject_cast<QAbstractButton *>(w)->isChecked());
        break;
    case PressRelease:
        QTest::mousePress(window, Qt::LeftButton, {}, inWindow(w, centre));
        QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(w, centre));
        break;
    case DragOffRelease: {
        // The release lands on another control entirely.
        const QPoint elsewhere = inWindow(control(QStringLiteral("btnClear")), QPoint(5, 5));
        QTest::mousePress(window, Qt::LeftButton, {}, inWindow(w, centre));
        // A small move inside the control first, then a jump to btnClear, so the release comes
        // after the pointer has left.
        QTest::mouseMove(window, inWindow(w, centre) + QPoint(3, 3));
        QTest::mouseMove(window, elsewhere);
        QTest::mouseRelease(window, Qt::LeftButton, {}, elsewhere);
        break;
    }
    case PressAt:
        // Half the height puts the point on the knob's middle row; only x varies between the data
        // rows.
        QTest::mousePress(window, Qt::LeftButton, {}, inWindow(w, QPoint(x, w->height() / 2)));
        QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(w, QPoint(x, w->height() / 2)));
        break;
    }

    const auto [actuallySent, actuallyReceived] = listedSince(from);
    QCOMPARE(actuallySent, sent);
    QCOMPARE(actuallyReceived, received);
    // Sent by the user's hand, or echoed by the panel; received from the panel's own buttons.
    const TrafficRows &rows = m_window->trafficModel()->rows();
    // Each added row is checked: a sent row whose text is also among the expected received texts
    // must be automatic, other sent rows the user's, and every received row must come over the
    // panel's link.
    for (qint64 row = from; row < rows.rowTotal(); ++row) {
        const TrafficRow listed = rows.rowAt(row);
        if (listed.direction == TrafficRow::Direction::Sent)
            QCOMPARE(listed.origin, received.contains(listed.text) ? TrafficRow::Origin::Auto : TrafficRow::Origin::User);
        else
            QCOMPARE(listed.link, TrafficRow::Link::Panel);
    }
}

// All 25 holes go down first, then opening the odd half raises the even ones.
void tst_PanelInput::partialOpeningKeepsHalfTheHoles()
{
    control(QStringLiteral("rectPF"))->setEnabled(true);
    for (int i = 1; i <= 25; ++i)
        QTest::mouseClick(control(QStringLiteral("btnHole(%1)").arg(i)), Qt::LeftButton);
    auto *odd = qobject_cast<QAbstractButton *>(control(QStringLiteral("btnBallboardOpenOdd")));
    odd->show();
    QTest::mouseClick(odd, Qt::LeftButton);
    for (int i = 1; i <= 25; ++i) {
        auto *hole = qobject_cast<QAbstractButton *>(control(QStringLiteral("btnHole(%1)").arg(i)));
        // Holes 1, 3, ... 25 stay down, thirteen of them; holes 2 to 24 come up.
        QCOMPARE(hole->isChecked(), i % 2 == 1);
    }

    // With the cabinet front disabled, holes take no clicks.
    control(QStringLiteral("rectPF"))->setEnabled(false);
    // Rows listed from here on are the disabled hole's, and there must be none.
    const qint64 from = listedRows(*m_window->trafficModel());
    QTest::mouseClick(control(QStringLiteral("btnHole(2)")), Qt::LeftButton);
    QCOMPARE(listedSince(from).first, QStringList());
}

void tst_PanelInput::trafficButtonsSwitchAndClearTheList()
{
    auto *asciiHex = qobject_cast<QAbstractButton *>(control(QStringLiteral("btnAsciiHex")));
    QVERIFY(asciiHex);
    // btnR is a held button, so one click lists "r" and then "^": the last row is "^", the one
    // before it "r".
    QTest::mouseClick(control(QStringLiteral("btnR")), Qt::LeftButton);
    QCoreApplication::processEvents();
    const TrafficModel *model = m_window->trafficModel();
    // The last row's index, the "^" row.
    const int row = model->rowCount() - 1;
    // Pressed and released: "r", then "^".
    QCOMPARE(model->data(model->index(row - 1, 1)).toString(), QStringLiteral("r"));

    QTest::mouseClick(asciiHex, Qt::LeftButton);
    QCOMPARE(asciiHex->text(), QStringLiteral("Hex"));
    // Hex shows each byte as two hex digits and a space: "^" is 0x5E.
    QCOMPARE(model->data(model->index(row, 1)).toString(), QStringLiteral("5E "));
    QTest::mouseClick(asciiHex, Qt::LeftButton);
    QCOMPARE(asciiHex->text(), QStringLiteral("ASCII"));
    QCOMPARE(model->data(model->index(row, 1)).toString(), QStringLiteral("^"));

    // Clear empties the model, not just the view.
    QTest::mouseClick(control(QStringLiteral("btnClear")), Qt::LeftButton);
    QCOMPARE(model->rowCount(), 0);
}

// prepareProcess runs before the application object is built; qExec then runs every slot, each
// framed by init and cleanup.
int main(int argc, char *argv[])
{
    App::prepareProcess();
    App app(argc, argv);
    tst_PanelInput test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_PanelInput.moc"
