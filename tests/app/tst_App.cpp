// SPDX-License-Identifier: MIT
#include "app/App.h"

#include <QPalette>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace {

// A handler that fails half-way, as a failing step would.
class Failing : public QObject
{
public:
    int started = 0;
    int finished = 0;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++started;
        throw std::runtime_error("step failed");
        ++finished; // never reached
        return true;
    }
};

} // namespace

class tst_App : public QObject
{
    Q_OBJECT
private slots:
    void versionData();
    void errorEscapingAHandlerIsDiscarded();
    void lightLookWhateverTheDesktop();
};

void tst_App::versionData()
{
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("2.0.b19"));
    QCOMPARE(App::Version::major, 2);
    QCOMPARE(App::Version::releaseStage, 3);
    QCOMPARE(App::Version::nonRelease, 19);
    QVERIFY(qApp->quitOnLastWindowClosed());
}

void tst_App::errorEscapingAHandlerIsDiscarded()
{
    Failing failing;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&failing, &event);
    QCOMPARE(failing.started, 1);
    QCOMPARE(failing.finished, 0);

    // The event loop goes on after a posted event's handler fails.
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    bool later = false;
    QTimer::singleShot(0, this, [&later] { later = true; });
    QTRY_VERIFY(later);
    QCOMPARE(failing.started, 2);
}

void tst_App::lightLookWhateverTheDesktop()
{
    QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    const QPalette p = QApplication::palette();
    QVERIFY(p.color(QPalette::Window).lightness() > 200);
    QVERIFY(p.color(QPalette::Base).lightness() > 200);
    QVERIFY(p.color(QPalette::WindowText).lightness() < 50);
}

int main(int argc, char *argv[])
{
    App::prepareProcess();
    App app(argc, argv);
    tst_App test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_App.moc"
