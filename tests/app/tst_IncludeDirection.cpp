// SPDX-License-Identifier: MIT
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>

#include <map>
#include <set>

namespace {

// Which product folders each folder may include, as README's folder table
// gives them: every dependency runs down, towards base/.
const std::map<QString, std::set<QString>> kAllowed = {
    {"base", {}},
    {"prefs", {"base"}},
    {"link", {"base"}},
    {"traffic", {"base", "link", "prefs"}},
    {"core", {"base", "link", "prefs", "traffic"}},
    {"widgets", {"base"}},
    {"layout", {"base", "link", "prefs", "traffic"}},
    {"windows", {"base", "prefs", "widgets", "layout"}},
    {"play", {"base", "link", "prefs", "traffic", "core"}},
    {"panel", {"base", "link", "prefs", "traffic", "core", "widgets", "layout", "windows", "play"}},
    {"app", {"base", "link", "prefs", "traffic", "core", "widgets", "layout", "windows", "play", "panel"}},
};

// The folder-qualified includes of a source file, with their lines.
QList<std::pair<int, QString>> includedFolders(const QString &path)
{
    // The pattern only counts quoted includes whose path begins with a folder name of letters and
    // underscores and a slash, so angle-bracket includes and a bare "file.h" are never reported;
    // spaces before and after the # are allowed.
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([A-Za-z_]+)/"));
    QFile file(path);
    // A file that cannot be opened yields no includes, so it passes the check instead of failing
    // it.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<std::pair<int, QString>> found;
    // Numbers start at 1 and go up once per readLine call, so they are the file's line numbers in
    // the messages of includesRunDown.
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        const QRegularExpressionMatch match = include.match(QString::fromUtf8(file.readLine()));
        if (match.hasMatch())
            found.append({number, match.captured(1)});
    }
    return found;
}

} // namespace

// Checks that each product folder includes only its own folder and those kAllowed lists for it,
// and that the scanner itself catches a wrong-way include.
class tst_IncludeDirection : public QObject
{
    Q_OBJECT
private slots:
    void includesRunDown_data();
    void includesRunDown();
    void aWrongWayIncludeIsCaught();
};

void tst_IncludeDirection::includesRunDown_data()
{
    QTest::addColumn<QString>("folder");
    // One row per key of kAllowed, named after the folder, so a failure names the folder it came
    // from.
    for (const auto &[folder, allowed] : kAllowed)
        QTest::newRow(qPrintable(folder)) << folder;
}

void tst_IncludeDirection::includesRunDown()
{
    QFETCH(QString, folder);
    const QString root = QStringLiteral(MARQUELLE_SOURCE_DIR "/") + folder;
    // A folder listed in kAllowed that is missing under the source root fails here instead of
    // passing with nothing to check.
    QVERIFY2(QFileInfo(root).isDir(), qPrintable(root));
    const std::set<QString> &allowed = kAllowed.at(folder);
    QStringList wrong;
    int files = 0;
    // Without the Subdirectories flag only files directly in the folder are read, not those in its
    // subfolders.
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        ++files;
        for (const auto &[line, included] : includedFolders(path)) {
            if (included != folder && !allowed.count(included))
                wrong << QStringLiteral("%1:%2 includes %3/").arg(QFileInfo(path).fileName()).arg(line).arg(included);
        }
    }
    // A folder with no .h or .cpp file would otherwise pass with nothing checked.
    QVERIFY(files > 0);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

// The check itself: a file of link/ that includes the window is refused.
void tst_IncludeDirection::aWrongWayIncludeIsCaught()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    // The first line has no include, and the third is indented, to show that leading spaces still
    // match.
    file.write("// a link file\n#include \"link/LinkHost.h\"\n  #include \"panel/winMain.h\"\n");
    file.close();
    const QList<std::pair<int, QString>> found = includedFolders(file.fileName());
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.at(1), (std::pair<int, QString>{3, QStringLiteral("panel")}));
    QVERIFY(!kAllowed.at(QStringLiteral("link")).count(found.at(1).second));
}

QTEST_GUILESS_MAIN(tst_IncludeDirection)
#include "tst_IncludeDirection.moc"
