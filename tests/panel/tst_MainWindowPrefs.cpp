// SPDX-License-Identifier: MIT
#include "app/App.h"
#include "base/UserFolders.h"
#include "panel/winMain.h"
#include "prefs/PrefDictionary.h"
#include "prefs/XMLDictionary.h"
#include "prefs/XMLPreferences.h"
#include "tests/support/SerialFakeDevice.h"
#include "tests/support/SerialFakeDeviceList.h"
#include "traffic/TrafficLogReader.h"
#include "traffic/TrafficModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>

// The main window's settings across a closing and a new start, in the test
// run's own preferences folder.
class tst_MainWindowPrefs : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void settingsSurviveARestart();
    void savedPlaceOffTheScreenComesBackInside();
    void closingWithoutAPortKeepsTheSavedOne();
    void closingWritesTheKeysInOrder();
    void savedSettingsReachThePopupsAtOpening();
    void trafficListSettings();
    void loggingFollowsTheCommandLineAndThePreference();
    void hugeSavedSizeFitsTheScreen();
    void aFileThatCannotBeWrittenIsSaid();

private:
    static QString prefFile() { return QDir(UserFolders::preferences()).filePath(XMLPreferences::defaultFileName()); }
    static PrefDictionaryPtr stored()
    {
        auto d = PrefDictionary::create();
        if (!XMLDictionary::LoadXML(d, QFileInfo(prefFile())))
            return nullptr;
        return d;
    }
    // The messages of a traffic log, in order.
    static QStringList logged(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("no file")};
        TrafficLogReader reader(file);
        QStringList messages;
        TrafficRow row;
        for (auto status = reader.next(&row); status != TrafficLogReader::Status::End; status = reader.next(&row))
            messages << (status == TrafficLogReader::Status::Row ? row.text : QStringLiteral("bad line"));
        return messages;
    }
    static QComboBox *popup(winMain &w, const char *name) { return w.findChild<QComboBox *>(QLatin1String(name)); }
    // A window whose port list will offer the rows of this device list.
    static std::unique_ptr<winMain> windowWithPorts(SerialFakeDeviceList **list)
    {
        auto devices = std::make_unique<SerialFakeDeviceList>();
        *list = devices.get();
        return std::make_unique<winMain>(std::make_unique<SerialFakeDevice>(), std::move(devices));
    }
    // The rows come into the port list, and the user chooses one.
    static void choosePort(winMain &w, SerialFakeDeviceList *list, const QStringList &rows, int selected)
    {
        for (const QString &row : rows)
            list->plugIn(row);
        w.timWatchdog_Action();
        popup(w, "pumPoort")->setCurrentIndex(selected);
    }
};

void tst_MainWindowPrefs::init()
{
    QFile::remove(prefFile());
}

void tst_MainWindowPrefs::settingsSurviveARestart()
{
    QRect placed;
    {
        SerialFakeDeviceList *list = nullptr;
        const auto window = windowWithPorts(&list);
        winMain &first = *window;
        first.opening();
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        // A place that lies inside the offscreen platform's 800 x 600 screen.
        first.move(40, 50);
        first.resize(first.width(), 500);
        placed = QRect(first.pos(), first.size());
        popup(first, "pumBaud")->setCurrentIndex(14);
        popup(first, "pumParity")->setCurrentIndex(2);
        popup(first, "pumStopbits")->setCurrentIndex(2);
        choosePort(first, list, {"ttyS0", "ttyUSB0"}, 1);
        QVERIFY(first.close());
    }
    QVERIFY(QFile::exists(prefFile()));

    winMain second;
    second.opening();
    QCOMPARE(QRect(second.pos(), second.size()), placed);
    QCOMPARE(popup(second, "pumBaud")->currentIndex(), 14);
    QCOMPARE(popup(second, "pumParity")->currentIndex(), 2);
    QCOMPARE(popup(second, "pumStopbits")->currentIndex(), 2);
    QCOMPARE(second.preferences().GetPrefString(QStringLiteral("serialConnectionName"), QStringLiteral("?")),
             QStringLiteral("ttyUSB0"));
}

void tst_MainWindowPrefs::savedPlaceOffTheScreenComesBackInside()
{
    // Saved on a bigger screen, low down: on the 800 x 600 screen it would leave
    // the window's lower part, or its title bar, off the screen.
    {
        winMain first;
        first.opening();
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        first.move(150, 400);
        first.resize(first.width(), 1100);
        QVERIFY(first.close());
    }
    winMain second;
    second.opening();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(screen.height() < 1100, "the test needs a screen shorter than the window");
    QCOMPARE(second.pos().x(), 150);
    QVERIFY2(second.pos().y() >= screen.top(), qPrintable(QString::number(second.pos().y())));
    // With room for a title bar above the content.
    QVERIFY2(second.pos().y() + second.height() < screen.bottom(), qPrintable(QString::number(second.height())));
    QVERIFY(second.height() >= second.minimumHeight());
}

void tst_MainWindowPrefs::closingWithoutAPortKeepsTheSavedOne()
{
    {
        SerialFakeDeviceList *list = nullptr;
        const auto first = windowWithPorts(&list);
        first->opening();
        choosePort(*first, list, {"ttyUSB0", "ttyUSB1"}, 1);
        first->close();
    }
    {
        // A run with no adapter: nothing selected in the port list.
        winMain second;
        second.opening();
        popup(second, "pumBaud")->setCurrentIndex(3);
        second.close();
    }
    const PrefDictionaryPtr d = stored();
    QVERIFY(d);
    QCOMPARE(d->value(QStringLiteral("serialConnectionName")).toString(), QStringLiteral("ttyUSB1"));
    QCOMPARE(d->value(QStringLiteral("pumPoort")).toInt64(), 1);
    QCOMPARE(d->value(QStringLiteral("pumBaud")).toInt64(), 3);
}

void tst_MainWindowPrefs::closingWritesTheKeysInOrder()
{
    SerialFakeDeviceList *list = nullptr;
    const auto made = windowWithPorts(&list);
    winMain &window = *made;
    window.opening();
    window.preferences().SetPrefBoolean(QStringLiteral("isCreator"), true);
    choosePort(window, list, {" ttyACM0 "}, 0);
    window.close();

    const PrefDictionaryPtr d = stored();
    QVERIFY(d);
    QStringList keys;
    for (int i = 0; i < d->count(); ++i)
        keys << d->keyAt(i).toString();
    QCOMPARE(keys, (QStringList{"isCreator", "pumPoort", "serialConnectionName", "pumBaud", "pumParity",
                                "pumStopbits", "winMain"}));
    // The row text is kept untrimmed, and the flag always ends up false.
    QCOMPARE(d->value(QStringLiteral("serialConnectionName")).toString(), QStringLiteral(" ttyACM0 "));
    QCOMPARE(d->value(QStringLiteral("isCreator")).toBool(), false);
    const PrefDictionaryPtr geometry = d->value(QStringLiteral("winMain")).toDictionary();
    QVERIFY(geometry);
    QCOMPARE(geometry->count(), 4);
    QCOMPARE(geometry->keyAt(0).toString(), QStringLiteral("winMain_WindowTop"));
    QCOMPARE(geometry->value(QStringLiteral("winMain_WindowWidth")).toInt64(), window.width());
}

void tst_MainWindowPrefs::savedSettingsReachThePopupsAtOpening()
{
    // Rows that do not exist leave the layout's selection.
    QDir().mkpath(UserFolders::preferences());
    QFile file(prefFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xmldict version=\"1.0\">\n"
               "<key>pumBaud</key><integer>15</integer>\n<key>pumParity</key><integer>7</integer>\n"
               "<key>pumStopbits</key><string>2</string>\n</xmldict>\n");
    file.close();

    winMain window;
    window.opening();
    QCOMPARE(popup(window, "pumBaud")->currentIndex(), 15);
    QCOMPARE(popup(window, "pumParity")->currentIndex(), 0);
    QCOMPARE(popup(window, "pumStopbits")->currentIndex(), 0);
}

void tst_MainWindowPrefs::trafficListSettings()
{
    {
        winMain first;
        first.opening();
        // No time column and 50 million rows by default.
        QCOMPARE(first.trafficModel()->columnCount(), 2);
        QCOMPARE(first.trafficModel()->rows().maxRows(), 50'000'000);
        first.setTrafficTimeColumn(true);
        QCOMPARE(first.trafficModel()->columnCount(), 3);
        // As a user would write it into the file.
        first.preferences().SetPrefInteger(QStringLiteral("trafficMaxRows"), 1000);
        first.close();
    }
    {
        winMain second;
        second.opening();
        QCOMPARE(second.trafficModel()->columnCount(), 3);
        QCOMPARE(second.trafficModel()->rows().maxRows(), 1000);
        second.setTrafficTimeColumn(false);
        second.close();
    }
    // The command line's bound wins for its run, and is not saved.
    winMain third;
    StartOptions options;
    options.trafficMaxRows = 0;
    third.setStartOptions(options);
    third.opening();
    QCOMPARE(third.trafficModel()->columnCount(), 2);
    QCOMPARE(third.trafficModel()->rows().maxRows(), 0);
    third.close();
    QCOMPARE(stored()->value(QStringLiteral("trafficMaxRows")).toInt64(), 1000);
    QCOMPARE(stored()->value(QStringLiteral("trafficTimeColumn")).toBool(), false);
}

void tst_MainWindowPrefs::loggingFollowsTheCommandLineAndThePreference()
{
    const QDir folder(UserFolders::preferences());
    const QString saved = folder.filePath(QStringLiteral("saved.log"));
    const QString given = folder.filePath(QStringLiteral("given.log"));
    QFile::remove(saved);
    QFile::remove(given);
    const auto click = [](winMain &w, const char *name) {
        w.findChild<QAbstractButton *>(QLatin1String(name))->click();
    };
    {
        winMain first;
        first.opening();
        QCOMPARE(first.trafficLogFile(), QString());
        first.preferences().SetPrefString(QStringLiteral("trafficLogFile"), saved);
        first.close();
    }
    {
        winMain second;
        second.opening();
        QCOMPARE(second.trafficLogFile(), saved);
        // Shown, the window's local link takes the probe and the clicks.
        second.show();
        click(second, "btnCoinIn");
        click(second, "btnCoinIn10");
        // The rows of the closing's own turn reach the file too.
        second.close();
    }
    QCOMPARE(logged(saved), (QStringList{"?", "0", ")", "\\"}));

    // The command line's file is this run's only; the preference stays.
    winMain third;
    StartOptions options;
    options.logFile = given;
    third.setStartOptions(options);
    third.opening();
    QCOMPARE(third.trafficLogFile(), given);
    third.show();
    click(third, "btnCoinIn");
    third.close();
    QCOMPARE(logged(given), (QStringList{"?", "0", "\\"}));
    QCOMPARE(logged(saved).size(), 4);
    QCOMPARE(stored()->value(QStringLiteral("trafficLogFile")).toString(), saved);

    // A file that cannot be written ends logging with a notice row saying why.
    winMain fourth;
    options.logFile = folder.filePath(QStringLiteral("no such folder/traffic.log"));
    fourth.setStartOptions(options);
    fourth.opening();
    QTRY_VERIFY_WITH_TIMEOUT(fourth.trafficLogFile().isEmpty(), 5000);
    const TrafficRows &rows = fourth.trafficModel()->rows();
    QVERIFY(rows.rowTotal() > 0);
    const TrafficRow notice = rows.rowAt(rows.rowTotal() - 1);
    QCOMPARE(notice.direction, TrafficRow::Direction::Notice);
    QVERIFY2(notice.text.startsWith(QStringLiteral("Logging stopped: ")) &&
                 notice.text.endsWith(QStringLiteral("(%1)").arg(options.logFile)),
             qPrintable(notice.text));
    fourth.close();
}

// A damaged or hostile entry cannot make a window larger than the screen,
// with its title bar out of reach, nor wider than the panel.
void tst_MainWindowPrefs::hugeSavedSizeFitsTheScreen()
{
    QVERIFY(QDir().mkpath(UserFolders::preferences()));
    QFile file(prefFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<xmldict version=\"1.0\"><key>winMain</key><dict>"
               "<key>winMain_WindowTop</key><integer>0</integer><key>winMain_WindowLeft</key><integer>0</integer>"
               "<key>winMain_WindowWidth</key><integer>1000000</integer>"
               "<key>winMain_WindowHeight</key><integer>1000000</integer></dict></xmldict>");
    file.close();
    winMain window;
    window.opening();
    const int screenHeight = QGuiApplication::primaryScreen()->availableGeometry().height();
    QCOMPARE(window.width(), 500);
    // With room above it for the title bar that a window manager would add.
    const int titleBar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    QCOMPARE(window.height(), qMin(screenHeight - titleBar, window.maximumHeight()));
    QCOMPARE(window.pos(), QGuiApplication::primaryScreen()->availableGeometry().topLeft());
    QVERIFY(window.maximumHeight() < 1300);
}

// Settings that cannot be kept must not be lost without a word: the closing
// says so in a box of the program's own.
void tst_MainWindowPrefs::aFileThatCannotBeWrittenIsSaid()
{
    {
        winMain window;
        window.opening();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A folder where the file goes: no write can replace it, even as root.
        QFile::remove(prefFile());
        QVERIFY(QDir().mkpath(prefFile()));
        QString said;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&said] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                said = box->text();
                box->accept();
            }
        });
        answer.start(20);
        window.close();
        QVERIFY2(said.startsWith(QStringLiteral("Error Creating Preferences File")), qPrintable(said));
    }
    QVERIFY(QDir(prefFile()).removeRecursively());
}

int main(int argc, char *argv[])
{
    App::prepareProcess();
    App app(argc, argv);
    tst_MainWindowPrefs test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_MainWindowPrefs.moc"
