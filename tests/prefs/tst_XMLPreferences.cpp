// SPDX-License-Identifier: MIT
#include "base/NativeLineEnd.h"
#include "base/UserFolders.h"
#include "prefs/XMLDictionary.h"
#include "prefs/XMLPreferences.h"
#include "windows/WindowPrefs.h"
#include "tests/prefs/FileSizeLimit.h"
#include "tests/prefs/PrefDump.h"
#include "tests/prefs/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <optional>

namespace {

// Expected text when the store is used before it is ready. It differs from kWriteFailed only in
// the "()" after InitPrefFile, so the two must stay separate for exact comparisons.
const QString kNotReady = QStringLiteral("Error Creating Preferences File!!!") + nativeLineEnd() +
                          nativeLineEnd() +
                          QStringLiteral("You must call InitPrefFile() to initialize the preferences first!");
// Expected text when writing the file fails. The tests below expect it at most once per store,
// whatever the release stage.
const QString kWriteFailed = QStringLiteral("Error Creating Preferences File!!!") + nativeLineEnd() +
                             nativeLineEnd() +
                             QStringLiteral("You must call InitPrefFile to initialize the preferences first!");
// Expected text when a key exists but holds a value of a different type from the one asked for or
// set. The key name is appended last, after its own line break.
QString wrongKind(const QString &key) {
    return QStringLiteral("Preferences Error!") + nativeLineEnd() + nativeLineEnd() +
           QStringLiteral("This Key does not match the assigned Type!") + nativeLineEnd() +
           QStringLiteral("Key: ") + key;
}

// Built on every call rather than cached, so it follows XDG_CONFIG_HOME when
// preferencesFolderCreatedOrUnusable points it somewhere else.
QString prefPath() { return QDir(UserFolders::preferences()).filePath(XMLPreferences::defaultFileName()); }

// A failing QVERIFY or QCOMPARE here returns from this helper only. The calling test keeps
// running, but it is already marked as failed.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    // An unreadable or absent file gives "<missing>" rather than an empty array, so it never
    // compares equal to a real file that happens to be empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The store as the tests drive it: messages recorded, the question answered
// and the Shift key set without a real keyboard or dialog.
struct Store {
    // The store under test. Its callbacks are wired to the fields below in the constructor.
    XMLPreferences prefs;
    // Every text passed to the message callback, in order. Tests compare it whole to check both
    // the count and the wording.
    QStringList messages;
    // Every question asked through the question callback. Each one is answered with answerYes.
    QStringList questions;
    // Value reported as the state of the Shift key at the time the store asks for it.
    bool shift = false;
    bool answerYes = false;

    // The stage defaults to Final, the stage in which the tests below expect no parsing or
    // wrong-type messages. The lambdas capture this, so the Store must stay where it was built for
    // as long as prefs can call back.
    explicit Store(int stage = XMLPreferences::Final) {
        prefs.setReleaseStage(stage);
        prefs.setMessageFunction([this](const QString &text) { messages << text; });
        prefs.setQuestionFunction([this](const QString &text) {
            questions << text;
            return answerYes;
        });
        prefs.setShiftFunction([this] { return shift; });
    }
};

// The dictionary that the file on disk holds.
QString fileDump(const QString &path = prefPath()) {
    // Loads into a fresh dictionary so the dump shows only what is on disk, not what any store
    // holds in memory.
    const PrefDictionaryPtr read = PrefDictionary::create();
    // The sentinel "<not loadable>" can never equal a real dump, so a broken file fails every
    // comparison.
    if (!XMLDictionary::LoadXML(read, QFileInfo(path)))
        return QStringLiteral("<not loadable>");
    return dumpPrefValue(read);
}

} // namespace

class tst_XMLPreferences : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void firstRunWithoutFile();
    void valuesSurviveARestart();
    void fileThatDoesNotLoad_data();
    void fileThatDoesNotLoad();
    void shiftAtStart_data();
    void shiftAtStart();
    void keyOfTheWrongKindIsNeverRepaired_data();
    void keyOfTheWrongKindIsNeverRepaired();
    void storeUsedBeforeItIsReady_data();
    void storeUsedBeforeItIsReady();
    void windowGeometryRoundTrip();
    void windowEntryWithMissingValues_data();
    void windowEntryWithMissingValues();
    void windowOffEveryScreen();
    void windowLargerThanTheScreen();
    void windowOperationsOnOtherKinds();
    void failedWriteKeepsTheOldFile();
    void targetThatIsAFolder();
    void preferencesFolderCreatedOrUnusable();

private:
    // XDG_CONFIG_HOME as the run started. init() puts it back before each test because
    // preferencesFolderCreatedOrUnusable points it elsewhere.
    QByteArray m_configHome;
};

void tst_XMLPreferences::initTestCase() {
    // Each test empties the preferences folder: it must be the throw-away one
    // that isolated.sh makes, never the user's own.
    m_configHome = qgetenv("XDG_CONFIG_HOME");
    const QByteArray testHome = qgetenv("MARQUELLE_TEST_HOME");
    // The trailing '/' makes this a check for a folder inside the test home, not merely one whose
    // name starts with the same characters.
    QVERIFY2(!testHome.isEmpty() && m_configHome.startsWith(testHome + '/'), "run through tests/isolated.sh");
    QVERIFY(!XMLPreferences::defaultFileName().isEmpty());
    // prefPath() and the folder listing in failedWriteKeepsTheOldFile both depend on this default
    // name.
    QVERIFY(XMLPreferences::defaultFileName().endsWith(".pref"));
}

void tst_XMLPreferences::init() {
    // Restored before the folder is looked up, so each test starts from the isolated folder
    // whatever the previous test set.
    qputenv("XDG_CONFIG_HOME", m_configHome);
    QDir config(UserFolders::preferences());
    // Wiping and recreating the folder gives every test an empty but existing preferences folder.
    QVERIFY(config.removeRecursively());
    QVERIFY(QDir().mkpath(config.path()));
}

void tst_XMLPreferences::firstRunWithoutFile() {
    // Development is the earliest stage, yet a missing file must still produce no message and no
    // question.
    Store store(XMLPreferences::Development);
    store.prefs.initialize();
    QCOMPARE(store.prefs.prefFilePath(), prefPath());
    QVERIFY(!store.prefs.NotInitialized());
    QCOMPARE(store.prefs.GetPrefInteger("pumBaud", 8), 8);
    QCOMPARE(store.prefs.GetPrefString("serialConnectionName", "?"), QString("?"));
    QWidget window;
    window.move(30, 40);
    window.resize(300, 200);
    // A window key that is absent leaves the widget's position and size exactly as they were.
    WindowPrefs::GetPrefWindow(store.prefs, "winMain", &window);
    QCOMPARE(window.pos(), QPoint(30, 40));
    QCOMPARE(window.size(), QSize(300, 200));
    QVERIFY(!QFileInfo::exists(prefPath())); // reading never stores or writes
    store.prefs.WritePrefFile();
    // Writing an empty store still creates a loadable file, holding an empty dictionary.
    QCOMPARE(fileDump(), QString("{}"));
    QCOMPARE(store.messages, QStringList());
    QCOMPARE(store.questions, QStringList());
}

void tst_XMLPreferences::valuesSurviveARestart() {
    {
        Store store;
        store.prefs.initialize();
        // The closing's order of keys is the file's order.
        store.prefs.SetPrefInteger("pumPoort", 2);
        // The leading and trailing spaces must survive the write and the reload unchanged.
        store.prefs.SetPrefString("serialConnectionName", " /dev/ttyUSB0 ");
        store.prefs.SetPrefInteger("pumBaud", 5);
        store.prefs.SetPrefInteger("pumParity", 0);
        store.prefs.SetPrefInteger("pumStopbits", 1);
        QWidget window;
        window.move(10, 20);
        window.resize(640, 480);
        // A window is stored as a nested dictionary under its key, with four integers named
        // key_WindowTop, key_WindowLeft, key_WindowWidth and key_WindowHeight.
        WindowPrefs::SetPrefWindow(store.prefs, "winMain", &window);
        store.prefs.SetPrefBoolean("isCreator", true);
        // Overwriting a boolean keeps the key's first place in the order, as the dump below shows.
        store.prefs.SetPrefBoolean("isCreator", false);
        store.prefs.SetPrefInteger("pumBaud", 6); // a key set again keeps its place
        store.prefs.WritePrefFile();
        QCOMPARE(store.messages, QStringList());
    }
    // In the dump, integers show as int:, strings as str:'…', booleans bare, and nested
    // dictionaries in braces. The key order matches the order in which keys were first set.
    QCOMPARE(fileDump(), QString("{pumPoort=int:2, serialConnectionName=str:' /dev/ttyUSB0 ', pumBaud=int:6, "
                                 "pumParity=int:0, pumStopbits=int:1, winMain={winMain_WindowTop=int:20, "
                                 "winMain_WindowLeft=int:10, winMain_WindowWidth=int:640, "
                                 "winMain_WindowHeight=int:480}, isCreator=false}"));
    // The file must start with an XML declaration in UTF-8 followed by the xmldict doctype.
    QVERIFY(readFile(prefPath()).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE xmldict"));

    // A fresh store on the same file stands in for the next run of the program.
    Store again;
    again.prefs.initialize();
    QCOMPARE(again.prefs.GetPrefInteger("pumBaud", 8), 6);
    QCOMPARE(again.prefs.GetPrefString("serialConnectionName", "?"), QString(" /dev/ttyUSB0 "));
    QWidget window;
    WindowPrefs::GetPrefWindow(again.prefs, "winMain", &window);
    QCOMPARE(window.pos(), QPoint(10, 20));
    QCOMPARE(window.size(), QSize(640, 480));
    QCOMPARE(again.messages, QStringList());
}

void tst_XMLPreferences::fileThatDoesNotLoad_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("stage");
    // True when the failed load is expected to show exactly one message. The rows expect this only
    // for stages before Final.
    QTest::addColumn<bool>("messageShown");
    // Version 1.1 must be refused even though the content is otherwise well formed.
    const QByteArray newer = "<xmldict version=\"1.1\"><key>pumBaud</key><integer>3</integer></xmldict>";
    QTest::newRow("not xml, final") << QByteArray("pumBaud=3\n") << int(XMLPreferences::Final) << false;
    QTest::newRow("not xml, beta") << QByteArray("pumBaud=3\n") << int(XMLPreferences::Beta) << true;
    QTest::newRow("newer version, final") << newer << int(XMLPreferences::Final) << false;
    QTest::newRow("newer version, alpha") << newer << int(XMLPreferences::Alpha) << true;
    QTest::newRow("plist without dict, development")
        << QByteArray("<plist><array><integer>3</integer></array></plist>") << int(XMLPreferences::Development) << true;
    // An empty file is treated like any other file that does not load, and is silent in Final.
    QTest::newRow("empty file, final") << QByteArray() << int(XMLPreferences::Final) << false;
    // Well formed, but larger than any preferences file: refused before it is
    // parsed, since parsing such a file can take minutes.
    const QByteArray good = "<xmldict version=\"1.0\"><key>pumBaud</key><integer>3</integer></xmldict>";
    // The padding makes the file exactly 64 * 1024 + 1 bytes, one byte over 64 KiB, whatever the
    // size of good.
    QTest::newRow("larger than 64 KiB, final")
        << good + QByteArray(64 * 1024 + 1 - good.size(), '\n') << int(XMLPreferences::Final) << false;
    QTest::newRow("larger than 64 KiB, beta")
        << good + QByteArray(64 * 1024 + 1 - good.size(), '\n') << int(XMLPreferences::Beta) << true;
}

// Each row writes the file first, then starts a store on it, so the refusal happens inside
// initialize().
void tst_XMLPreferences::fileThatDoesNotLoad() {
    QFETCH(QByteArray, contents);
    QFETCH(int, stage);
    QFETCH(bool, messageShown);
    writeFile(prefPath(), contents);
    Store store(stage);
    store.prefs.initialize();
    // Exactly one message, never one per failed step.
    QCOMPARE(store.messages.size(), messageShown ? 1 : 0);
    if (messageShown)
        QVERIFY(store.messages.first().startsWith(QStringLiteral("Error Parsing the Preference File!!") +
                                                  nativeLineEnd() + nativeLineEnd()));
    // Ready and empty: defaults now, a good file at the next write.
    QVERIFY(!store.prefs.NotInitialized());
    QCOMPARE(store.prefs.GetPrefInteger("pumBaud", 8), 8);
    store.prefs.SetPrefInteger("pumParity", 1);
    store.prefs.WritePrefFile();
    // The unloadable file is overwritten: only the newly set key remains, and the old pumBaud is
    // gone.
    QCOMPARE(fileDump(), QString("{pumParity=int:1}"));
    // The successful write adds no second message.
    QCOMPARE(store.messages.size(), messageShown ? 1 : 0);
}

void tst_XMLPreferences::shiftAtStart_data() {
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("answerYes");
    // Whether the single question about default preferences is expected.
    QTest::addColumn<bool>("asked");
    // Expected pumBaud after start-up: 3 if the file was kept, and the default 8 if the store
    // started empty.
    QTest::addColumn<qint64>("pumBaud");
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("shift, yes: defaults") << true << true << true << true << qint64(8) << false;
    QTest::newRow("shift, no: file kept") << true << true << false << true << qint64(3) << false;
    QTest::newRow("no shift: not asked") << true << false << true << false << qint64(3) << false;
    // With no file there is nothing to discard, so Shift alone asks nothing.
    QTest::newRow("shift without a file: not asked") << false << true << true << false << qint64(8) << false;
    // The file cannot be deleted: the Yes holds all the same.
    QTest::newRow("shift, yes, read-only folder: defaults") << true << true << true << true << qint64(8) << true;
    QTest::newRow("shift, no, read-only folder: file kept") << true << true << false << true << qint64(3) << true;
}

void tst_XMLPreferences::shiftAtStart() {
    QFETCH(bool, fileExists);
    QFETCH(bool, shift);
    QFETCH(bool, answerYes);
    QFETCH(bool, asked);
    QFETCH(qint64, pumBaud);
    QFETCH(bool, readOnlyFolder);
    if (fileExists)
        writeFile(prefPath(), "<xmldict version=\"1.0\"><key>pumBaud</key><integer>3</integer></xmldict>");
    Store store;
    store.shift = shift;
    store.answerYes = answerYes;
    {
#ifdef Q_OS_LINUX
        // The optional ends at the closing brace below, before the write at the end of this test,
        // which even the read-only rows expect to succeed.
        std::optional<ReadOnlyFolder> readOnly;
        if (readOnlyFolder) {
            readOnly.emplace(UserFolders::preferences());
            QVERIFY(readOnly->isSet());
        }
#else
        if (readOnlyFolder)
            QSKIP("needs a read-only folder");
#endif
        // The Shift check and the question both happen inside initialize().
        store.prefs.initialize();
    }
    QCOMPARE(store.questions, asked ? QStringList{"OK to start with new, default Preferences?"} : QStringList());
    QCOMPARE(store.prefs.GetPrefInteger("pumBaud", 8), pumBaud);
    // The file is gone only when it existed, the question was answered Yes and the folder was
    // writable. For example, Yes with a read-only folder leaves the file in place, yet pumBaud
    // still reads 8.
    QCOMPARE(QFileInfo::exists(prefPath()), fileExists && !(asked && answerYes && !readOnlyFolder));
    QCOMPARE(store.messages, QStringList());
    // The file that could not be deleted is replaced at the next write.
    store.prefs.SetPrefInteger("pumParity", 1);
    store.prefs.WritePrefFile();
    // A kept file keeps pumBaud=int:3 beside the new key. After a Yes, even the undeleted file is
    // overwritten with only pumParity.
    QCOMPARE(fileDump(), pumBaud == 3 ? QString("{pumBaud=int:3, pumParity=int:1}") : QString("{pumParity=int:1}"));
}

void tst_XMLPreferences::keyOfTheWrongKindIsNeverRepaired_data() {
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QString>("stored");
    // The stored value must be written back exactly as it was loaded, in the form shown in this
    // column.
    QTest::newRow("string") << QByteArray("<string>9600</string>") << "str:'9600'";
    QTest::newRow("real") << QByteArray("<real>8.0</real>") << "real:8";
    QTest::newRow("dictionary") << QByteArray("<dict><key>x</key><integer>8</integer></dict>") << "{x=int:8}";
}

void tst_XMLPreferences::keyOfTheWrongKindIsNeverRepaired() {
    QFETCH(QByteArray, element);
    QFETCH(QString, stored);
    writeFile(prefPath(), "<xmldict version=\"1.0\"><key>pumBaud</key>" + element + "</xmldict>");
    // Both stages run on the same file. This works only because the value on disk is left
    // untouched by the first pass.
    for (const int stage : {int(XMLPreferences::Final), int(XMLPreferences::Beta)}) {
        Store store(stage);
        store.prefs.initialize();
        // A value of another type reads as the caller's default.
        QCOMPARE(store.prefs.GetPrefInteger("pumBaud", 8), 8);
        store.prefs.SetPrefInteger("pumBaud", 4);
        // Neither setter replaces the value, whatever the new type.
        store.prefs.SetPrefBoolean("pumBaud", true);
        store.prefs.WritePrefFile();
        QCOMPARE(fileDump(), "{pumBaud=" + stored + "}");
        // Shown each time, only before the final stage.
        const int shown = stage == XMLPreferences::Final ? 0 : 3;
        // QList(shown, text) holds shown copies of the same text.
        QCOMPARE(store.messages, QStringList(QList<QString>(shown, wrongKind("pumBaud"))));
    }
}

void tst_XMLPreferences::storeUsedBeforeItIsReady_data() {
    QTest::addColumn<int>("stage");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("final") << int(XMLPreferences::Final) << QStringList();
    // Beta shows kNotReady once per store, however many calls below use it before it is ready.
    QTest::newRow("beta: once per run") << int(XMLPreferences::Beta) << QStringList{kNotReady};
}

void tst_XMLPreferences::storeUsedBeforeItIsReady() {
    QFETCH(int, stage);
    QFETCH(QStringList, messages);
    writeFile(prefPath(), "<xmldict version=\"1.0\"><key>pumBaud</key><integer>3</integer></xmldict>");
    const QByteArray before = readFile(prefPath());
    Store store(stage);
    store.prefs.InitPrefFile(QString()); // an empty name changes nothing
    // Still not ready after the empty name, so every call that follows takes the not-ready path.
    QVERIFY(store.prefs.NotInitialized());
    QCOMPARE(store.prefs.GetPrefInteger("pumBaud", 8), 8);
    QCOMPARE(store.prefs.GetPrefString("pumBaud", "x"), QString("x"));
    // Setters on a store that is not ready change nothing, as the later reads and the unchanged
    // file show.
    store.prefs.SetPrefInteger("pumBaud", 5);
    store.prefs.SetPrefBoolean("isCreator", true);
    QWidget window;
    window.move(1, 2);
    WindowPrefs::SetPrefWindow(store.prefs, "winMain", &window);
    WindowPrefs::GetPrefWindow(store.prefs, "winMain", &window);
    // Neither window call moves the widget while the store is not ready.
    QCOMPARE(window.pos(), QPoint(1, 2));
    store.prefs.WritePrefFile();
    // Byte for byte the same file: the write did nothing at all.
    QCOMPARE(readFile(prefPath()), before);
    QCOMPARE(store.messages, messages);
}

void tst_XMLPreferences::windowGeometryRoundTrip() {
    Store store;
    store.prefs.initialize();
    QWidget first;
    first.move(50, 60);
    first.resize(320, 240);
    WindowPrefs::SetPrefWindow(store.prefs, "winCodesheet", &first);
    first.move(70, 80); // a second store replaces the entry
    first.resize(330, 250);
    WindowPrefs::SetPrefWindow(store.prefs, "winCodesheet", &first);
    store.prefs.WritePrefFile();
    // The second store replaces all four values. Inside the entry the order is top, left, width,
    // height.
    QCOMPARE(fileDump(), QString("{winCodesheet={winCodesheet_WindowTop=int:80, winCodesheet_WindowLeft=int:70, "
                                 "winCodesheet_WindowWidth=int:330, winCodesheet_WindowHeight=int:250}}"));

    // A shown window under the platform's window handling comes back where
    // it was: position and size are stored and restored in matching pairs.
    QWidget shown;
    shown.resize(200, 150);
    shown.move(120, 90);
    shown.show();
    // Waiting until the window is exposed makes pos() and size() report the geometry the platform
    // actually gave it.
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    WindowPrefs::SetPrefWindow(store.prefs, "winMain", &shown);
    // Captured after the store, so the check compares with whatever the platform placed, not with
    // the values requested.
    const QPoint pos = shown.pos();
    const QSize size = shown.size();
    // Moved and resized away first, so passing requires the Get to actually restore both position
    // and size.
    shown.move(0, 0);
    shown.resize(100, 100);
    WindowPrefs::GetPrefWindow(store.prefs, "winMain", &shown);
    QCOMPARE(shown.pos(), pos);
    QCOMPARE(shown.size(), size);
    QCOMPARE(store.messages, QStringList());
}

void tst_XMLPreferences::windowEntryWithMissingValues_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QSize>("size");
    const QByteArray top = "<key>w_WindowTop</key><integer>33</integer>";
    const QByteArray left = "<key>w_WindowLeft</key><integer>44</integer>";
    const QByteArray width = "<key>w_WindowWidth</key><integer>255</integer>";
    const QByteArray height = "<key>w_WindowHeight</key><integer>166</integer>";
    // The window starts at (5, 6) with size 300 x 200.
    QTest::newRow("all four") << "<dict>" + top + left + width + height + "</dict>" << QPoint(44, 33)
                              << QSize(255, 166);
    // Without the left value, x keeps its starting 5 while the other three values apply: (5, 33),
    // 255 x 166.
    QTest::newRow("no left") << "<dict>" + top + width + height + "</dict>" << QPoint(5, 33) << QSize(255, 166);
    // Without top, y stays 6, and without height the height stays 200. Left and width apply: (44,
    // 6), 255 x 200.
    QTest::newRow("no top, no height") << "<dict>" + left + width + "</dict>" << QPoint(44, 6) << QSize(255, 200);
    QTest::newRow("only height") << "<dict>" + height + "</dict>" << QPoint(5, 6) << QSize(300, 166);
    QTest::newRow("empty") << QByteArray("<dict/>") << QPoint(5, 6) << QSize(300, 200);
    // Only the integer values are used. The string top is skipped, leaving y at 6, while the width
    // of 255 still applies.
    QTest::newRow("a value of another kind is skipped")
        << "<dict><key>w_WindowTop</key><string>33</string>" + width + "</dict>" << QPoint(5, 6) << QSize(255, 200);
    // A list where an entry dictionary should be leaves the widget untouched, and the test expects
    // no message in Development.
    QTest::newRow("a list instead of a dictionary")
        << QByteArray("<array><integer>1</integer></array>") << QPoint(5, 6) << QSize(300, 200);
}

void tst_XMLPreferences::windowEntryWithMissingValues() {
    QFETCH(QByteArray, entry);
    QFETCH(QPoint, pos);
    QFETCH(QSize, size);
    writeFile(prefPath(), "<xmldict version=\"1.0\"><key>w</key>" + entry + "</xmldict>");
    Store store(XMLPreferences::Development);
    store.prefs.initialize();
    QWidget window;
    window.move(5, 6);
    window.resize(300, 200);
    WindowPrefs::GetPrefWindow(store.prefs, "w", &window);
    QCOMPARE(window.pos(), pos);
    QCOMPARE(window.size(), size);
    QCOMPARE(store.messages, QStringList());
}

void tst_XMLPreferences::windowOffEveryScreen() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Entry w lies far outside the available screen area. Entry partly holds only top and left
    // values, each just off the top-left corner.
    writeFile(prefPath(),
              "<xmldict version=\"1.0\"><key>w</key><dict>"
              "<key>w_WindowTop</key><integer>-5000</integer><key>w_WindowLeft</key><integer>9000</integer>"
              "<key>w_WindowWidth</key><integer>250</integer><key>w_WindowHeight</key><integer>120</integer>"
              "</dict><key>partly</key><dict>"
              "<key>partly_WindowTop</key><integer>-50</integer><key>partly_WindowLeft</key><integer>-60</integer>"
              "</dict></xmldict>");
    Store store;
    store.prefs.initialize();
    QWidget window;
    WindowPrefs::GetPrefWindow(store.prefs, "w", &window);
    QCOMPARE(window.size(), QSize(250, 120));
    // The whole restored rectangle, not just its corner, must lie within the primary screen's
    // available area. The message prints the position if it does not.
    QVERIFY2(screen.contains(QRect(window.pos(), window.size())),
             qPrintable(QString("%1,%2").arg(window.x()).arg(window.y())));

    // Partly on a screen is left as it is.
    QWidget partly;
    partly.resize(200, 100);
    WindowPrefs::GetPrefWindow(store.prefs, "partly", &partly);
    // Partly visible is not corrected, and with no stored size the widget keeps its own 200 x 100.
    QCOMPARE(partly.pos(), QPoint(-60, -50));
}

void tst_XMLPreferences::windowLargerThanTheScreen() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    writeFile(prefPath(),
              "<xmldict version=\"1.0\"><key>w</key><dict>"
              "<key>w_WindowTop</key><integer>0</integer><key>w_WindowLeft</key><integer>0</integer>"
              "<key>w_WindowWidth</key><integer>1000000</integer>"
              "<key>w_WindowHeight</key><integer>1000000</integer></dict></xmldict>");
    Store store;
    store.prefs.initialize();
    // At most the screen's available size...
    QWidget window;
    WindowPrefs::GetPrefWindow(store.prefs, "w", &window);
    // An oversized stored size is cut to the available screen size.
    QCOMPARE(window.size(), screen.size());
    // ... and within the window's own limits, whichever is smaller.
    QWidget limited;
    limited.setMinimumSize(20, 30);
    limited.setMaximumSize(screen.width() - 100, 100000);
    WindowPrefs::GetPrefWindow(store.prefs, "w", &limited);
    // A maximum width below the screen width wins on width. The height is still cut to the screen.
    QCOMPARE(limited.size(), QSize(screen.width() - 100, screen.height()));
    QWidget tall;
    tall.setMinimumSize(10, screen.height() + 50);
    WindowPrefs::GetPrefWindow(store.prefs, "w", &tall);
    // A minimum height above the screen height is kept, 50 pixels taller than the screen, while
    // the width is still cut to the screen.
    QCOMPARE(tall.size(), QSize(screen.width(), screen.height() + 50));
}

void tst_XMLPreferences::windowOperationsOnOtherKinds() {
    writeFile(prefPath(), "<xmldict version=\"1.0\"><key>s</key><string>x</string>"
                          "<key>l</key><array/></xmldict>");
    // Beta stage, so the problems below produce messages.
    Store store(XMLPreferences::Beta);
    store.prefs.initialize();
    QWidget window;
    window.move(5, 6);
    WindowPrefs::GetPrefWindow(store.prefs, "s", &window);
    QCOMPARE(window.pos(), QPoint(5, 6));
    WindowPrefs::SetPrefWindow(store.prefs, "s", &window);
    WindowPrefs::SetPrefWindow(store.prefs, "l", &window);
    // A null widget must be refused without creating key n.
    WindowPrefs::SetPrefWindow(store.prefs, "n", nullptr);
    store.prefs.WritePrefFile();
    // The file keeps the string and the empty list exactly as loaded, and no key n appears.
    QCOMPARE(fileDump(), QString("{s=str:'x', l=[]}"));
    const QString twoEnds = nativeLineEnd() + nativeLineEnd();
    // Four messages in total, one each for the first read and the three stores. The two
    // not-a-window texts differ only in the number after "VarType:".
    QCOMPARE(store.messages, QStringList({wrongKind("s"), "Error!" + twoEnds + "This Key is not a Window!VarType: 8",
                                          "Error!" + twoEnds + "This Key is not a Window!VarType: 9",
                                          "Error!" + twoEnds + "A NIL Window was passed to the Preferences!"}));
}

void tst_XMLPreferences::failedWriteKeepsTheOldFile() {
#ifdef Q_OS_UNIX
    writeFile(prefPath(), "<xmldict version=\"1.0\"><key>pumBaud</key><integer>3</integer></xmldict>");
    const QByteArray before = readFile(prefPath());
    Store store;
    store.prefs.initialize();
    // 4096 characters push the written file well past the 1024-byte limit set below.
    store.prefs.SetPrefString("serialConnectionName", QString(4096, 'x'));

    {
        FileSizeLimit limit(1024);
        QVERIFY(limit.isSet());
        store.prefs.WritePrefFile();
        // The second failed write adds no second message.
        store.prefs.WritePrefFile();
    }

    // The previous file survives both failed writes byte for byte.
    QCOMPARE(readFile(prefPath()), before);
    // Hidden is included so that a leftover temporary file, even a dot-file, would show up in the
    // listing.
    QCOMPARE(QDir(UserFolders::preferences()).entryList(QDir::Files | QDir::Hidden),
             QStringList{XMLPreferences::defaultFileName()});
    QCOMPARE(store.messages, QStringList{kWriteFailed}); // once per run, in every build
    // The values stay in memory: a later write that works saves them.
    store.prefs.WritePrefFile();
    QCOMPARE(fileDump(), "{pumBaud=int:3, serialConnectionName=str:'" + QString(4096, 'x') + "'}");
#else
    QSKIP("needs a file-size limit");
#endif
}

void tst_XMLPreferences::targetThatIsAFolder() {
    // A folder sits where the preferences file should be.
    QVERIFY(QDir().mkpath(prefPath()));
    Store store(XMLPreferences::Beta);
    store.prefs.initialize();
    // initialize() reports the folder in Beta and still leaves the store usable.
    QCOMPARE(store.messages, QStringList{"Error in XMLPreferences.InitPrefFile"});
    store.prefs.SetPrefInteger("pumBaud", 1);
    store.prefs.WritePrefFile();
    // Two failing writes add kWriteFailed only once.
    store.prefs.WritePrefFile();
    // The folder is neither removed nor replaced.
    QVERIFY(QFileInfo(prefPath()).isDir());
    QCOMPARE(store.messages, QStringList({"Error in XMLPreferences.InitPrefFile", kWriteFailed}));
}

void tst_XMLPreferences::preferencesFolderCreatedOrUnusable() {
    // The temporary folder is deleted when this test ends. init() then restores XDG_CONFIG_HOME
    // for the next test.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A fresh account without the folder: the write creates it.
    qputenv("XDG_CONFIG_HOME", dir.filePath("not/yet").toUtf8());
    {
        Store store;
        store.prefs.initialize();
        store.prefs.SetPrefInteger("pumBaud", 2);
        store.prefs.WritePrefFile();
        QCOMPARE(fileDump(), QString("{pumBaud=int:2}"));
        QCOMPARE(store.messages, QStringList());
    }
    // A folder path that runs through a regular file cannot be created.
    writeFile(dir.filePath("plain"), "x");
    qputenv("XDG_CONFIG_HOME", dir.filePath("plain/config").toUtf8());
    Store store;
    store.prefs.initialize();
    store.prefs.SetPrefInteger("pumBaud", 2);
    store.prefs.WritePrefFile();
    // The only message is the write failure. Start-up on the missing folder is silent.
    QCOMPARE(store.messages, QStringList{kWriteFailed});
    // The blocking file is left exactly as it was, not replaced by a folder.
    QCOMPARE(readFile(dir.filePath("plain")), QByteArray("x"));
}

// QTEST_MAIN provides the application object that the QWidget and QScreen calls above need.
QTEST_MAIN(tst_XMLPreferences)
#include "tst_XMLPreferences.moc"
