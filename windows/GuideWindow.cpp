// SPDX-License-Identifier: MIT
#include "windows/GuideWindow.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace {

QPointer<GuideWindow> g_open;

} // namespace

GuideWindow::GuideWindow(const QUrl &page) : QTextBrowser(nullptr)
{
    setObjectName(QStringLiteral("GuideWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setOpenExternalLinks(true);
    if (page.isLocalFile() && QFileInfo(page.toLocalFile()).isFile())
        setSource(page);
    else
        setPlainText(QStringLiteral("The user guide was not found: ") + page.toDisplayString());
    setWindowTitle(documentTitle().isEmpty() ? QStringLiteral("Marquelle user guide") : documentTitle());
    QSize size = kDefaultSize;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

GuideWindow *GuideWindow::showGuide(const QUrl &page)
{
    if (!g_open)
        g_open = new GuideWindow(page);
    else if (g_open->source() != page)
        g_open->setSource(page);
    g_open->show();
    g_open->raise();
    g_open->activateWindow();
    return g_open;
}

GuideWindow *GuideWindow::current()
{
    return g_open;
}
