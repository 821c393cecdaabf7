// SPDX-License-Identifier: MIT
#include "app/App.h"
#include "app/FontWarmUp.h"
#include "panel/winMain.h"

#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QMenuBar>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyle>
#include <QFile>
#include <QRegularExpression>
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
    void lightLookWhateverTheDesktop();
    void menuBarReadsNoImageFile();
    void fontWarmUpEndsWhateverTheOrder_data();
    void fontWarmUpEndsWhateverTheOrder();
};

// The version data is the build's one version, read here from where it is
// kept: MAJOR.MINOR[.PATCH].bNONRELEASE.
void tst_App::versionData()
{
    QFile source(QStringLiteral(MARQUELLE_SOURCE_DIR "/CMakeLists.txt"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch kept =
        QRegularExpression(QStringLiteral(R"re(set\(MARQUELLE_VERSION "((\d+)\.(\d+)(?:\.(\d+))?\.b(\d+))"\))re"))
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

void tst_App::lightLookWhateverTheDesktop()
{
    const auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
    QVERIFY(proxy);
    QCOMPARE(proxy->baseStyle()->name().toLower(), QStringLiteral("fusion"));
    const QPalette p = QApplication::palette();
    QVERIFY(p.color(QPalette::Window).lightness() > 200);
    QVERIFY(p.color(QPalette::Base).lightness() > 200);
    QVERIFY(p.color(QPalette::WindowText).lightness() < 50);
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
