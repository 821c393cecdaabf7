// SPDX-License-Identifier: MIT
#include "windows/winAbout.h"

#include "base/Version.h"
#include "windows/CloseKeys.h"
#include "windows/CloseSymbol.h"
#include "windows/MenuAccess.h"
#include "widgets/PanelRectangle.h"
#include "windows/Pictures.h"
#include "windows/WebPages.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace {

QFont systemFont(int pixels, bool bold = false)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QLabel *whiteLabel(const QString &text, const QFont &font, const QRect &geometry, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setGeometry(geometry);
    return label;
}

} // namespace

winAbout::winAbout(Pictures &pictures, QWidget *parent, const QUrl &website)
    : QDialog(parent), m_website(website), m_resourceFolder(pictures.folder())
{
    setObjectName(QStringLiteral("winAbout"));
    setWindowTitle(QString());
    // The window has no title: a screen reader needs a name all the same.
    setAccessibleName(QStringLiteral("About Marquelle"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(420, 219);

    auto *band = new PanelRectangle(Qt::black, Qt::black, 0, this);
    band->setObjectName(QStringLiteral("Rectangle1"));
    band->setGeometry(0, 0, 420, 111);

    whiteLabel(appNameText(), systemFont(18, true), {11, 14, 397, 20}, band)
        ->setObjectName(QStringLiteral("txtAppName"));

    cnvCloseWindow = new CloseSymbol(band);
    cnvCloseWindow->setObjectName(QStringLiteral("cnvCloseWindow"));
    cnvCloseWindow->setGeometry(388, 7, 25, 25);
    cnvCloseWindow->setPixmap(pictures.picture(Pictures::closeWindow));
    // Closes on the press itself, not on the release.
    connect(cnvCloseWindow, &CloseSymbol::pressed, this, &QDialog::close);
    CloseKeys::attach(this);

    whiteLabel(QStringLiteral("A cabinet panel for testing bingo machine controllers"), systemFont(14),
               {0, 53, 420, 20}, band)
        ->setObjectName(QStringLiteral("StaticText1"));

    auto *updates = new QPushButton(QStringLiteral("Do I have the latest version?"), this);
    updates->setObjectName(QStringLiteral("btnCheckForUpdates"));
    updates->setGeometry(20, 138, 382, 20);
    updates->setFont(systemFont(11));
    updates->setAutoDefault(false);
    connect(updates, &QPushButton::clicked, this, &winAbout::btnCheckForUpdates_Pressed);

    auto *site = new QPushButton(websiteCaption(m_website), this);
    site->setObjectName(QStringLiteral("btnGotoWebsite"));
    site->setGeometry(20, 175, 382, 20);
    site->setFont(systemFont(11));
    site->setAutoDefault(false);
    connect(site, &QPushButton::clicked, this, &winAbout::btnGotoWebsite_Pressed);
}

QString winAbout::websiteCaption(const QUrl &website)
{
    // While the product has no web site the button never shows a placeholder.
    return WebPages::isRealAddress(website) ? QStringLiteral("Visit website ") + website.host()
                                            : QStringLiteral("Open the user guide");
}

QString winAbout::appNameText()
{
    return QStringLiteral("Marquelle ") + QString::fromLatin1(Version::shortText);
}

void winAbout::setAboutMark(bool on)
{
    if (QAction *item = MenuAccess::HelpAbout())
        item->setChecked(on);
}

void winAbout::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    setAboutMark(true);
}

// Every way out of the dialog hides it: the close symbol, the frame's close
// button and the Escape key.
void winAbout::hideEvent(QHideEvent *event)
{
    setAboutMark(false);
    QDialog::hideEvent(event);
}

void winAbout::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
}

void winAbout::btnCheckForUpdates_Pressed()
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void winAbout::btnGotoWebsite_Pressed()
{
    if (WebPages::isRealAddress(m_website)) {
        WebPages::openWebsite(m_website);
        return;
    }
    // The guide in the program's own window would be blocked while this
    // modal window is open: it has done its job and closes, also when the
    // desktop's opener fails only later.
    WebPages::openHelpPage(m_resourceFolder, this, [this] { close(); });
}
