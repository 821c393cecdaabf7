// SPDX-License-Identifier: MIT
#include "app/App.h"
#include "app/AppIcon.h"
#include "app/FontWarmUp.h"
#include "panel/winMain.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QFontDatabase>
#include <QImage>
#include <QMenuBar>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyle>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace {

// A handler that fails half-way, as a failing step would.
class Failing : public QObject
{
public:
    int started = 0;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++started;
        throw std::runtime_error("step failed");
    }
};

} // namespace

class tst_App : public QObject
{
    Q_OBJECT
private slots:
    void versionData();
    void startOptionsReachTheMainWindow();
    void errorEscapingAHandlerIsDiscarded();
    void desktopPaletteKeptFusionStyle();
    void menuBarReadsNoImageFile();
    // After the test above: reading the theme's icon file loads the image readers.
    void windowIconFromTheThemeOrBuiltIn();
    void fontWarmUpEndsWhateverTheOrder_data();
    void fontWarmUpEndsWhateverTheOrder();
};

// The version data is the build's one version, read here from where it is
// kept, the newest entry of the release history: MAJOR.MINOR[.PATCH].bNONRELEASE.
void tst_App::versionData()
{
    QFile source(QStringLiteral(MARQUELLE_SOURCE_DIR "/packaging/history"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch kept =
        QRegularExpression(QStringLiteral("^((\\d+)\\.(\\d+)(?:\\.(\\d+))?\\.b(\\d+)) \\d{4}-\\d\\d-\\d\\d$"),
                           QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(source.readAll()));
    QVERIFY(kept.hasMatch());
    QCOMPARE(QCoreApplication::applicationVersion(), kept.captured(1));
    QCOMPARE(App::Version::major, kept.captured(2).toInt());
    QCOMPARE(App::Version::minor, kept.captured(3).toInt());
    QCOMPARE(App::Version::patch, kept.captured(4).toInt());
    QCOMPARE(App::Version::nonRelease, kept.captured(5).toInt());
    QCOMPARE(App::Version::releaseStage, MARQUELLE_RELEASE_STAGE);
    QVERIFY(QString::fromLatin1(App::Version::longText).startsWith(QStringLiteral("Marquelle %1,").arg(kept.captured(1))));
    QVERIFY(qApp->quitOnLastWindowClosed());
}

void tst_App::startOptionsReachTheMainWindow()
{
    StartOptions options;
    options.logFile = QStringLiteral("traffic.log");
    options.trafficMaxRows = 7;
    const std::unique_ptr<winMain> window = App::openMainWindow(options);
    QCOMPARE(window->startOptions().logFile, options.logFile);
    QCOMPARE(window->startOptions().trafficMaxRows, options.trafficMaxRows);
}

void tst_App::errorEscapingAHandlerIsDiscarded()
{
    Failing failing;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&failing, &event);
    QCOMPARE(failing.started, 1);

    // The event loop goes on after a posted event's handler fails.
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    bool later = false;
    QTimer::singleShot(0, this, [&later] { later = true; });
    QTRY_VERIFY(later);
    QCOMPARE(failing.started, 2);
}

void tst_App::desktopPaletteKeptFusionStyle()
{
    const auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
    QVERIFY(proxy);
    QCOMPARE(proxy->baseStyle()->name().toLower(), QStringLiteral("fusion"));
    // No palette of the program's own for the whole application: what the
    // desktop's theme gives reaches the menus and windows (the panel's
    // machine keeps its own colours, PanelLook).
    QVERIFY(QGuiApplication::desktopSettingsAware());
    QVERIFY(!QCoreApplication::testAttribute(Qt::AA_SetPalette));
}

void tst_App::windowIconFromTheThemeOrBuiltIn()
{
    const auto colourAtCentre = [](const QIcon &icon) {
        const QImage image = icon.pixmap(64, 64).toImage();
        return image.isNull() ? QColor() : image.pixelColor(32, 32);
    };
    // No theme here knows the program: the drawing built into it, the cabinet's dark front.
    QVERIFY(!QApplication::windowIcon().isNull());
    const QImage builtIn = QApplication::windowIcon().pixmap(64, 64).toImage();
    QCOMPARE(builtIn.size(), QSize(64, 64));
    QCOMPARE(builtIn.pixelColor(4, 32).alpha(), 255);
    QCOMPARE(builtIn.pixelColor(0, 0).alpha(), 0);

    // An installed theme's icon wins.
    QTemporaryDir themes;
    const QString folder = themes.filePath(QStringLiteral("hicolor/64x64/apps"));
    QVERIFY(QDir().mkpath(folder));
    QFile index(themes.filePath(QStringLiteral("hicolor/index.theme")));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Hicolor\nDirectories=64x64/apps\n\n[64x64/apps]\nSize=64\nType=Fixed\n");
    index.close();
    QImage installed(64, 64, QImage::Format_ARGB32);
    installed.fill(QColor(0x12, 0x34, 0x56));
    QVERIFY(installed.save(folder + QStringLiteral("/org.test.icon.png")));
    const QStringList paths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    QCOMPARE(colourAtCentre(AppIcon::icon(QStringLiteral("org.test.icon"))), QColor(0x12, 0x34, 0x56));
    QCOMPARE(colourAtCentre(AppIcon::icon(QStringLiteral("org.test.missing"))), colourAtCentre(AppIcon::builtIn()));
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(theme);
}

void tst_App::menuBarReadsNoImageFile()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        QSKIP("no /proc/self/maps here");
    // Building a menu bar once asked the style for an icon read from an image
    // file, and the first image read loads every image-format plugin.
    QMenuBar bar;
    bar.addMenu(QStringLiteral("&File"));
    QVERIFY(!maps.readAll().contains("/imageformats/"));

    // The overflow arrow is still there, drawn.
    const QImage arrow = bar.style()
                             ->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, &bar)
                             .pixmap(16, 16)
                             .toImage();
    QCOMPARE(arrow.size(), QSize(16, 16));
    int inked = 0;
    for (int y = 0; y < arrow.height(); ++y)
        for (int x = 0; x < arrow.width(); ++x)
            inked += qAlpha(arrow.pixel(x, y)) > 128 ? 1 : 0;
    QVERIFY(inked > 8);
    QVERIFY(inked < 16 * 16 / 2);
}

// Each step list is a way the program can go: opening normally, failing
// before the application object is ready, or calling a step twice. None may
// hang or end the program.
void tst_App::fontWarmUpEndsWhateverTheOrder_data()
{
    QTest::addColumn<QString>("steps");
    QTest::newRow("ready, wait") << "rw";
    QTest::newRow("destroyed before ready") << "";
    QTest::newRow("wait without ready") << "w";
    QTest::newRow("ready only, then destroyed") << "r";
    QTest::newRow("wait twice") << "rww";
    QTest::newRow("ready after wait") << "wr";
}

void tst_App::fontWarmUpEndsWhateverTheOrder()
{
    QFETCH(QString, steps);
    {
        FontWarmUp fonts;
        for (const QChar step : steps) {
            if (step == u'r')
                fonts.applicationReady();
            else
                fonts.wait();
        }
    }
    QVERIFY(!QFontDatabase::families().isEmpty());
}

int main(int argc, char *argv[])
{
    App::prepareProcess();
    FontWarmUp fonts;
    App app(argc, argv);
    fonts.applicationReady();
    fonts.wait();
    tst_App test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_App.moc"
