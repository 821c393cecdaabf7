// SPDX-License-Identifier: MIT
#pragma once

#include "windows/WebPages.h"

#include <QDialog>
#include <QUrl>

class CloseSymbol;
class Pictures;
class QPushButton;

// The About window: the name and version on a black band, a credit line, a
// close symbol that closes the window as soon as the mouse button goes down,
// and two buttons. While it is open, "About Marquelle..." carries a check mark.
class winAbout : public QDialog
{
    Q_OBJECT
public:
    // The web-site button offers the site at `website` when that is a real
    // address, else the user guide installed with the program.
    explicit winAbout(Pictures &pictures, QWidget *parent = nullptr, const QUrl &website = WebPages::website());

    static QString appNameText();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void btnCheckForUpdates_Pressed();
    void btnGotoWebsite_Pressed();
    static void setAboutMark(bool on);
    // "Visit website " and the host, or "Open the user guide".
    static QString websiteCaption(const QUrl &website);

    CloseSymbol *cnvCloseWindow = nullptr;
    QUrl m_website;
    QString m_resourceFolder;
};
