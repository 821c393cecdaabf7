// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

class KeyboardLayout;
class QPainter;

// Draws the program's pictures from the panel's layout table, the key table
// and the link's vocabulary, so that they always match the panel: the two
// overlays (codes as characters or in hexadecimal), the code sheet and the
// close symbol. The program draws the overlays and the code sheet when they
// are first shown, for the screen's pixel ratio (sharp at 1.5 and 2 as at 1)
// and with each key as the user's layout prints it.
class CodePictures
{
public:
    enum class Form { Characters, Hex };

    // The overlay covers the backglass area; its canvas lies at x = -4.
    static constexpr QSize kOverlaySize{504, 484};
    static constexpr QPoint kCanvasOrigin{-4, 0};
    static constexpr QSize kSheetSize{517, 498};
    static constexpr QSize kCloseSize{25, 25};

    struct Label {
        QString control; // the control's name in the layout table
        QString text;    // its codes in the chosen form
        QRect rect;      // in picture coordinates
    };

    // One label per control that sends a code, placed next to the control.
    static std::vector<Label> overlayLabels(Form form);

    struct KeyCap {
        QString control; // the control's name in the layout table
        QString legend;  // its key, as the key's cap shows it
        QRect rect;      // in picture coordinates
    };

    // One cap per key of the key map: inside its control (just left of one
    // too small to hold it), or beside the control's code where the control
    // lies above the overlay.
    static std::vector<KeyCap> overlayKeys(Form form, const KeyboardLayout &layout);

    // A line of the code sheet: a code, its bytes in hexadecimal, its key as
    // the layout prints it (empty for a code no key sends) and what it means;
    // and where the line stands on the sheet.
    struct SheetLine {
        QString code;
        QString hex;
        QString key;
        QString meaning;
        QRect rect; // in picture coordinates
    };

    // The sheet's title, its lines in reading order (the first column, then
    // the second), the headings of a line's cells, where a cell (0 to 3)
    // stands within a line's rect, and the notes under the lines.
    static QString sheetTitle();
    static std::vector<SheetLine> sheetLines(const KeyboardLayout &layout);
    static QStringList sheetHeadings();
    static QRect sheetCell(const QRect &line, int column);
    static QStringList sheetNotes(const KeyboardLayout &layout);

    // At `ratio` device pixels per pixel; the image's size is in pixels.
    static QImage overlay(Form form, qreal ratio, const KeyboardLayout &layout);
    static QImage codesheet(qreal ratio, const KeyboardLayout &layout);
    static QImage closeSymbol();

    // One code label as the overlay draws it, filling the rectangle.
    static void paintLabel(QPainter &painter, const QRect &rect, const QString &text);
    // One key cap as the pictures draw it, filling the rectangle.
    static void paintKeyCap(QPainter &painter, const QRect &rect, const QString &legend);
};
