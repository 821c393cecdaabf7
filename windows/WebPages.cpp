// SPDX-License-Identifier: MIT
#include "windows/WebPages.h"

#include "layout/KeyboardLayout.h"
#include "windows/GuideWindow.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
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

QUrl WebPages::pageWithKeys(const QUrl &page, const KeyboardLayout &layout, const QString &folder)
{
    if (!page.isLocalFile() || !layout.isKnown())
        return page;
    QFile file(page.toLocalFile());
    // The guide is a few dozen kilobytes; anything far larger is not ours.
    constexpr qint64 kMostBytes = 1024 * 1024;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMostBytes)
        return page;
    const QString html = QString::fromUtf8(file.read(kMostBytes));
    // Each key of the page stands in a cell that names its control:
    // <td data-key="btnHole(6)"><kbd>Q</kbd> Hole 6</td>.
    static const QRegularExpression cell(QStringLiteral("<td data-key=\"([^\":]+)(?::(left|right))?\"><kbd>([^<]*)</kbd>"));
    QString written;
    qsizetype from = 0;
    for (auto match = cell.globalMatch(html); match.hasNext();) {
        const auto m = match.next();
        const QByteArray control = m.captured(1).toLatin1();
        const ControlPress::Half half = m.captured(2) == QLatin1String("left")    ? ControlPress::Half::Left
                                        : m.captured(2) == QLatin1String("right") ? ControlPress::Half::Right
                                                                                  : ControlPress::Half::Whole;
        QString legend = m.captured(3);
        for (const PanelKeys::Key &key : PanelKeys::keysOf(control.constData())) {
            if (key.half == half)
                legend = layout.legend(key).toHtmlEscaped();
        }
        written += QStringView(html).mid(from, m.capturedStart(3) - from);
        written += legend;
        from = m.capturedEnd(3);
    }
    written += QStringView(html).mid(from);
    if (written == html)
        return page;
    QSaveFile copy(QDir(folder).filePath(QFileInfo(page.toLocalFile()).fileName()));
    const QByteArray bytes = written.toUtf8();
    if (!QDir().mkpath(folder) || !copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() ||
        !copy.flush() || !copy.commit())
        return page;
    return QUrl::fromLocalFile(copy.fileName());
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
    // The keys as the layout the user types with now prints them.
    KeyboardLayout::refresh();
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("help"));
    const QUrl page = pageWithKeys(helpPage(resourceFolder), KeyboardLayout::current(), folder);
    const QUrl guide = pageWithKeys(installedGuide(resourceFolder), KeyboardLayout::current(), folder);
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
