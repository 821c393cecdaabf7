// SPDX-License-Identifier: MIT
#include "windows/GuideWindow.h"

#include "windows/CloseKeys.h"
#include "windows/ScreenFit.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>

namespace {

// The one open guide; it turns null once the window, deleted on close, is destroyed, so the next
// showGuide makes a new one.
QPointer<GuideWindow> g_open;

} // namespace

GuideWindow::GuideWindow(const QUrl &page) : QMainWindow(nullptr), m_text(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("GuideWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setContextMenuPolicy(Qt::NoContextMenu);
    m_text->setObjectName(QStringLiteral("guideText"));
    m_text->setOpenExternalLinks(true);
    setCentralWidget(m_text);
    // Only an existing local file is loaded; otherwise the text names the place where the guide
    // was looked for.
    if (page.isLocalFile() && QFileInfo(page.toLocalFile()).isFile())
        m_text->setSource(page);
    else
        m_text->setPlainText(QStringLiteral("The user guide was not found: ") + page.toDisplayString());
    // The HTML's own title names the window, with a fixed title when the page has none.
    setWindowTitle(m_text->documentTitle().isEmpty() ? QStringLiteral("Marquelle user guide")
                                                     : m_text->documentTitle());
    m_text->setAccessibleName(windowTitle());
    CloseKeys::attach(this);
    // At most nine tenths of the screen's room, frame included.
    QSize size = kDefaultSize;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QMargins frame = ScreenFit::frameOf(this);
        // With 1366×768 available this is 1229×691; less a frame of 30 at the top it is 1229×661,
        // so the window opens at 760×661.
        const QSize room = ScreenFit::availableArea(screen).size() * 9 / 10;
        size = size.boundedTo(room.shrunkBy(frame));
    }
    resize(size);
}

GuideWindow *GuideWindow::showGuide(const QUrl &page)
{
    // Made on the first request or after the last one closed; an open window loads a page only
    // when the URL differs, so asking again for the same page does not reload it.
    if (!g_open)
        g_open = new GuideWindow(page);
    else if (g_open->source() != page)
        g_open->setSource(page);
    g_open->show();
    g_open->raise();
    // Raising and activating bring a window that is already open to the front, with the keyboard.
    g_open->activateWindow();
    return g_open;
}

GuideWindow *GuideWindow::current()
{
    return g_open;
}

QUrl GuideWindow::source() const
{
    return m_text->source();
}

void GuideWindow::setSource(const QUrl &page)
{
    m_text->setSource(page);
}

QString GuideWindow::toPlainText() const
{
    return m_text->toPlainText();
}
