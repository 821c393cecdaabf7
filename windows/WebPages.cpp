// SPDX-License-Identifier: MIT
#include "windows/WebPages.h"

#include "windows/GuideWindow.h"

#include <QDesktopServices>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

// Empty while the product has no web site: the About window then offers the
// user guide instead of an address that leads nowhere.
#ifndef MARQUELLE_WEBSITE
#define MARQUELLE_WEBSITE ""
#endif
#ifndef MARQUELLE_HELP_PAGE
#define MARQUELLE_HELP_PAGE "help/index.html"
#endif

QUrl WebPages::helpPage(const QString &resourceFolder)
{
    const QString page = QStringLiteral(MARQUELLE_HELP_PAGE);
    const QUrl address(page);
    if (address.isValid() && !address.scheme().isEmpty() && !QDir::isAbsolutePath(page))
        return address;
    return QUrl::fromLocalFile(QDir(resourceFolder).absoluteFilePath(page));
}

QUrl WebPages::installedGuide(const QString &resourceFolder)
{
    const QUrl page = helpPage(resourceFolder);
    if (page.isLocalFile())
        return page;
    return QUrl::fromLocalFile(QDir(resourceFolder).absoluteFilePath(QStringLiteral("help/index.html")));
}

QUrl WebPages::website()
{
    return QUrl(QStringLiteral(MARQUELLE_WEBSITE));
}

bool WebPages::isRealAddress(const QUrl &address)
{
    if (!address.isValid() || (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http")))
        return false;
    const QString host = address.host().toLower();
    if (host.isEmpty() || host == QLatin1String("localhost"))
        return false;
    for (const char *reserved : {"example.com", "example.net", "example.org"}) {
        const QLatin1String name(reserved);
        if (host == name || host.endsWith(QLatin1Char('.') + name))
            return false;
    }
    for (const char *reserved : {".example", ".test", ".invalid", ".localhost"}) {
        if (host.endsWith(QLatin1String(reserved)))
            return false;
    }
    return true;
}

namespace {

int g_openersAtWork = 0;

// The opener's run has ended; `shown` tells whether it showed the page.
void openerEnded(QProcess *opener, bool shown, const std::function<void()> &ownWindow)
{
    --g_openersAtWork;
    opener->deleteLater();
    if (!shown)
        ownWindow();
}

// Runs the desktop's opener on the page without waiting for it. Its exit code
// is the only word of a failure: with no browser to hand the page to,
// xdg-open says "no method available" on standard error and exits with 3.
void startOpener(const QString &program, const QUrl &page, const std::function<void()> &ownWindow)
{
    // No parent: the opener may run as long as the browser it started (a
    // browser started by xdg-open's fallback runs in its foreground), and
    // destroying the object would kill it when the program ends.
    auto *opener = new QProcess;
    opener->setProgram(program);
    opener->setArguments({page.isLocalFile() ? page.toLocalFile() : page.toString(QUrl::FullyEncoded)});
    // The browser may outlive the program: it inherits the program's own
    // output rather than pipes that close when the program ends.
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(opener, &QProcess::finished, opener, [opener, ownWindow](int code, QProcess::ExitStatus status) {
        openerEnded(opener, status == QProcess::NormalExit && code == 0, ownWindow);
    });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, ownWindow](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            openerEnded(opener, false, ownWindow);
    });
    ++g_openersAtWork;
    opener->start();
}

} // namespace

WebPages::Shown WebPages::openHelpPage(const QString &resourceFolder, QObject *context,
                                       std::function<void()> beforeOwnWindow)
{
    const QUrl page = helpPage(resourceFolder);
    const QUrl guide = installedGuide(resourceFolder);
    const QPointer<QObject> guard(context);
    const bool guarded = context != nullptr;
    const std::function<void()> ownWindow = [guide, guard, guarded, beforeOwnWindow] {
        if (beforeOwnWindow && (!guarded || guard))
            beforeOwnWindow();
        GuideWindow::showGuide(guide);
    };

    const QString opener = desktopOpener();
    if (!opener.isEmpty() && g_openersAtWork < kOpenersAtOnce) {
        startOpener(opener, page, ownWindow);
        return Shown::ToOpener;
    }
    // Qt's desktop services return false when they know no launcher at all;
    // one that starts and then fails cannot be told from one that works.
    if (opener.isEmpty() && QDesktopServices::openUrl(page))
        return Shown::ByDesktop;
    ownWindow();
    return Shown::InOwnWindow;
}

QString WebPages::desktopOpener()
{
#ifdef Q_OS_LINUX
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
#else
    return {};
#endif
}

int WebPages::openersAtWork()
{
    return g_openersAtWork;
}

void WebPages::openWebsite(const QUrl &address)
{
    QDesktopServices::openUrl(address);
}
