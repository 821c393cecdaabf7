// SPDX-License-Identifier: MIT
#include "windows/WebPages.h"

#include "layout/KeyboardLayout.h"
#include "windows/GuideWindow.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

WebPages::Shown WebPages::openHelpPage(const QString &resourceFolder)
{
    // The keys as the layout the user types with now prints them.
    KeyboardLayout::refresh();
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("help"));
    // False when no launcher or browser is installed; a launcher without a
    // browser cannot be told from one that works.
    if (QDesktopServices::openUrl(pageWithKeys(helpPage(resourceFolder), KeyboardLayout::current(), folder)))
        return Shown::ByDesktop;
    GuideWindow::showGuide(pageWithKeys(installedGuide(resourceFolder), KeyboardLayout::current(), folder));
    return Shown::InOwnWindow;
}

void WebPages::openWebsite(const QUrl &address)
{
    QDesktopServices::openUrl(address);
}
