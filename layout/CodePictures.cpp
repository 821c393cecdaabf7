// SPDX-License-Identifier: MIT
#include "layout/CodePictures.h"

#include "link/LinkProtocol.h"
#include "layout/KeyboardLayout.h"
#include "layout/PanelKeys.h"
#include "layout/PanelLayout.h"
#include "traffic/ProtocolMeanings.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace PanelLayout;

namespace {

const QColor kLabelFill(0xFF, 0xF2, 0x5A);
const QColor kButtonFace(0xE4, 0xE4, 0xE4);
const QColor kButtonEdge(0x70, 0x70, 0x70);

// Sizes are set in pixels rather than points, so every measurement in the pictures stays the same
// on any screen; sharpness at higher ratios comes from the image's device pixel ratio, not from
// the font.
QFont pixelFont(int pixels, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// overlayLabels measures each label with this font and paintLabel draws with it, so both must get
// the same font for the text to fit its box.
QFont labelFont()
{
    return pixelFont(10, true);
}

// The table holds colours as 0xRRGGBB; QColor::fromRgb ignores the top byte of a QRgb, so the
// colour comes out opaque.
QColor rgb(long long value)
{
    return QColor::fromRgb(QRgb(value));
}

// The codes a control sends when the user works it.
QStringList codesOf(const Control &c)
{
    // The knob's codes are in the order left half, right half; keyOfCode takes index 1 for a
    // right-half key, so this order matters. A control with an empty command gives an empty list,
    // which every caller skips.
    switch (c.input) {
    case Input::Knob:
        return {QStringLiteral("<"), QStringLiteral(">")};
    case Input::Hole:
        return {LinkProtocol::holeCommand(c.hole)};
    default:
        break;
    }
    const QString command = QString::fromUtf8(c.command);
    return command.isEmpty() ? QStringList() : QStringList{command};
}

QString formOf(const QStringList &codes, CodePictures::Form form)
{
    // Each code is converted on its own and trimmed, then joined with one space, so the two forms
    // have the same number of words; for the knob the Characters form is "< >".
    if (form == CodePictures::Form::Characters)
        return codes.join(QLatin1Char(' '));
    QStringList hex;
    for (const QString &code : codes)
        hex << LinkProtocol::toHex(code).trimmed();
    return hex.join(QLatin1Char(' '));
}

// What the code sheet says a code does: its name in the protocol's meanings,
// the table the traffic list's tooltips read too.
QString describe(const QString &code)
{
    // Sent meanings are tried before received ones, so a code found in both is described as sent.
    // A code found in neither gives an empty meaning.
    for (const auto direction : {TrafficRow::Direction::Sent, TrafficRow::Direction::Received}) {
        if (const ProtocolMeanings::Word *word = ProtocolMeanings::find(code, direction))
            return word->what;
    }
    return QString();
}

// Controls created after the canvas are drawn above the overlay.
bool aboveOverlay(const Control &c)
{
    // This relies on controls() being one array in creation order, so comparing addresses compares
    // creation order; the canvas itself is not above.
    const auto &all = controls();
    const auto canvas = std::find_if(all.begin(), all.end(),
                                     [](const Control &x) { return std::strcmp(x.name, "cnvCodepict") == 0; });
    return &c > &*canvas;
}

QFont keyFont()
{
    return pixelFont(10, true);
}

QSize keyCapSize(const QString &legend)
{
    // At least 13 px wide with 3 px either side of the legend: a 5 px legend gets max(13, 11) =
    // 13, a 20 px legend gets 26.
    const QFontMetrics metrics(keyFont());
    return {std::max(13, metrics.horizontalAdvance(legend) + 6), 13};
}

// Where a control's key caps stand, in panel coordinates: on a hole below its
// number, on a round control in its middle (one per half on the knob), on any
// other button at its left end; just left of a control too small to hold one.
std::vector<std::pair<QString, QRect>> keyCapsOnPanel(const Control &c, const KeyboardLayout &layout)
{
    std::vector<std::pair<QString, QRect>> caps;
    const QRect r = c.geometry;
    for (const PanelKeys::Key &key : PanelKeys::keysOf(c.name)) {
        const QString legend = layout.legend(key);
        QRect cap(QPoint(0, 0), keyCapSize(legend));
        // A control needs the cap plus 1 px on each side; otherwise the cap sits vertically
        // centred with its right edge 2 px left of the control.
        if (r.width() < cap.width() + 2 || r.height() < cap.height() + 2) {
            cap.moveCenter(QPoint(0, r.center().y()));
            cap.moveRight(r.left() - 2);
        } else if (c.input == Input::Hole) {
            // On a hole the cap is centred 1 px right of the middle, its bottom 1 px above the
            // hole's bottom, leaving the number above it.
            cap.moveCenter(QPoint(r.center().x() + 1, 0));
            cap.moveBottom(r.bottom() - 1);
        } else if (c.kind == Kind::Oval) {
            // A left-half key sits a quarter of the width in from the left, a right-half key a
            // quarter in from the right, and any other key in the middle.
            const int x = key.half == ControlPress::Half::Left    ? r.left() + r.width() / 4
                          : key.half == ControlPress::Half::Right ? r.right() - r.width() / 4
                                                                  : r.center().x();
            cap.moveCenter(QPoint(x, r.center().y()));
        } else {
            cap.moveCenter(QPoint(0, r.center().y()));
            cap.moveLeft(r.left() + 3);
        }
        caps.emplace_back(legend, cap);
    }
    return caps;
}

// A caption in the room its key caps leave, shrunk until it fits.
void drawCaption(QPainter &p, const Control &c, int pixels, const KeyboardLayout &layout)
{
    const QString text = QString::fromUtf8(c.text);
    // A control above the overlay has its caps beside its label instead (overlayKeys), so its
    // caption keeps the whole control.
    const auto caps = aboveOverlay(c) ? decltype(keyCapsOnPanel(c, layout))() : keyCapsOnPanel(c, layout);
    QRect room = c.geometry;
    // Only the first cap counts. A cap outside the control, as on one too small to hold it, leaves
    // the room whole.
    if (!caps.empty() && c.input == Input::Hole)
        room.setBottom(caps.front().second.top() - 1);
    else if (!caps.empty() && room.contains(caps.front().second))
        room.setLeft(caps.front().second.right() + 2);
    QFont font = pixelFont(pixels, c.bold);
    // The font shrinks by one pixel while the text is wider than the room less 2 px; at 8 px it
    // stops and draws even if the text is still too wide.
    while (font.pixelSize() > 8 && QFontMetrics(font).horizontalAdvance(text) > room.width() - 2)
        font.setPixelSize(font.pixelSize() - 1);
    p.setFont(font);
    p.drawText(room, Qt::AlignCenter, text);
}

void paintControl(QPainter &p, const Control &c, const KeyboardLayout &layout)
{
    const QRect r = c.geometry;
    switch (c.kind) {
    case Kind::Rectangle:
        // A border width of 0 means no outline at all, not a hairline.
        p.setPen(c.borderWidth > 0 ? QPen(rgb(c.border), c.borderWidth) : QPen(Qt::NoPen));
        p.setBrush(rgb(c.fill));
        // QPainter's drawRect covers one pixel more than the rect in each direction, so shrinking
        // by one keeps the shape inside its geometry.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        break;
    case Kind::Oval:
        p.setPen(QPen(rgb(c.border), c.borderWidth));
        p.setBrush(rgb(c.fill));
        // The half-pixel inset puts an antialiased pen's line on whole pixels inside the geometry.
        p.drawEllipse(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
        break;
    case Kind::Label:
        p.setPen(rgb(c.colour));
        // A size of 0 or less in the table means the default of 12 px.
        p.setFont(pixelFont(c.fontPixels > 0 ? c.fontPixels : 12, c.bold));
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(c.text));
        break;
    case Kind::BevelButton:
    case Kind::ToggleButton:
    case Kind::PushButton:
        p.setPen(kButtonEdge);
        p.setBrush(kButtonFace);
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        p.setPen(Qt::black);
        drawCaption(p, c, c.fontPixels > 0 ? c.fontPixels : 12, layout);
        break;
    // These kinds are left blank, so the overlay shows only shapes, labels and buttons.
    case Kind::Popup:
    case Kind::ListBox:
    case Kind::Canvas:
        break;
    }
}

// The key of the control that sends `code`, for the code sheet.
QString keyOfCode(const QString &code, const KeyboardLayout &layout)
{
    // The first key in the key table whose control sends `code` from that key's half wins; a code
    // no key sends gives an empty string.
    for (const PanelKeys::Key &key : PanelKeys::keys()) {
        const QStringList codes = codesOf(*find(key.control));
        const int index = key.half == ControlPress::Half::Right ? 1 : 0;
        if (codes.value(index) == code)
            return layout.legend(key);
    }
    return {};
}

} // namespace

std::vector<CodePictures::Label> CodePictures::overlayLabels(Form form)
{
    const QFontMetrics metrics(labelFont());
    const QRect picture(QPoint(0, 0), kOverlaySize);
    // The top of the rail; controls on it have their labels set just above this line.
    const int railTop = find("Rectangle2")->geometry.top();
    std::vector<Label> labels;
    for (const Control &c : controls()) {
        const QStringList codes = codesOf(c);
        if (codes.isEmpty())
            continue;
        const QString text = formOf(codes, form);
        // The box is the text's width plus 6 px and the font's height plus 1 px.
        const QSize size(metrics.horizontalAdvance(text) + 6, metrics.height() + 1);
        // Subtracting kCanvasOrigin (-4, 0) moves panel coordinates 4 px right: a control at x 100
        // lands at x 104 in the picture.
        const QRect control = c.geometry.translated(-kCanvasOrigin);
        QRect rect(QPoint(0, 0), size);
        if (aboveOverlay(c) && c.parent == Parent::Rectangle2) {
            // The rail covers the overlay: its codes stand just above it.
            rect.moveCenter(QPoint(control.center().x(), 0));
            rect.moveBottom(railTop - 2);
        } else if (aboveOverlay(c)) {
            // Any other control above the overlay gets its label 4 px to its right, vertically
            // centred.
            rect.moveCenter(QPoint(0, control.center().y()));
            rect.moveLeft(control.right() + 4);
        } else {
            // Straddling the control's top-right corner.
            rect.moveCenter(QPoint(control.right(), control.top()));
        }
        // Clamping keeps the label inside the picture: a 40 px label whose left edge would fall at
        // 480 moves to 464 (504 − 40).
        rect.moveLeft(std::clamp(rect.left(), 0, picture.width() - rect.width()));
        rect.moveTop(std::clamp(rect.top(), 0, picture.height() - rect.height()));
        labels.push_back({QString::fromLatin1(c.name), text, rect});
    }
    return labels;
}

void CodePictures::paintLabel(QPainter &painter, const QRect &rect, const QString &text)
{
    // save and restore leave the painter's font, pen and hints as the caller set them.
    // Antialiasing is off so the 1 px frame stays sharp.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::black);
    painter.setBrush(kLabelFill);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.setFont(labelFont());
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
}

std::vector<CodePictures::KeyCap> CodePictures::overlayKeys(Form form, const KeyboardLayout &layout)
{
    std::vector<KeyCap> caps;
    const auto labels = overlayLabels(form);
    for (const Control &c : controls()) {
        const QString name = QString::fromLatin1(c.name);
        // Caps on the panel are placed in panel coordinates, so they are shifted into picture
        // coordinates the same way the labels are.
        if (!aboveOverlay(c)) {
            for (const auto &[legend, rect] : keyCapsOnPanel(c, layout))
                caps.push_back({name, legend, rect.translated(-kCanvasOrigin)});
            continue;
        }
        // The control covers the overlay: its key stands beside its code.
        const auto label =
            std::find_if(labels.begin(), labels.end(), [&](const Label &l) { return l.control == name; });
        // Each such cap stands 2 px right of the control's label, top edges aligned; this relies
        // on overlayLabels giving every such control a label.
        for (const PanelKeys::Key &key : PanelKeys::keysOf(c.name)) {
            const QString legend = layout.legend(key);
            caps.push_back(
                {name, legend, QRect(QPoint(label->rect.right() + 2, label->rect.top()), keyCapSize(legend))});
        }
    }
    return caps;
}

void CodePictures::paintKeyCap(QPainter &painter, const QRect &rect, const QString &legend)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QColor(0x30, 0x30, 0x30));
    painter.setBrush(Qt::white);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    // Placed by its ink, not by the font's line: a glyph below the line (the
    // underscore) or above it (a capital's accent) would fall on the frame
    // and leave an empty box. A glyph too tall for the cap is made smaller.
    const QRectF inside = QRectF(rect).adjusted(1.5, 1.5, -1.5, -1.5);
    const auto inkOf = [&legend](const QFont &font) { return QFontMetricsF(font).tightBoundingRect(legend); };
    QFont font = keyFont();
    QRectF ink = inkOf(font);
    // The font shrinks one pixel at a time until the glyph's ink fits inside the frame, but not
    // below 6 px.
    while (font.pixelSize() > 6 && (ink.height() > inside.height() || ink.width() > inside.width())) {
        font.setPixelSize(font.pixelSize() - 1);
        ink = inkOf(font);
    }
    // Where centring the font's line puts the baseline, moved only as far as
    // the ink needs, in whole pixels so that the glyph stays sharp.
    const QFontMetricsF metrics(font);
    // The highest baseline keeps the ink's top at or below the inside's top. The lowest keeps its
    // bottom at or above the inside's bottom. When the ink is taller than the inside, max() lets
    // the top win.
    const qreal highest = std::ceil(inside.top() - ink.top());
    const qreal lowest = std::max(highest, std::floor(inside.bottom() - ink.bottom()));
    // Example: rect top 0, height 13, font height 12, ascent 9 gives round(0.5 + 9) = 10, which
    // the clamp below then moves only if the ink needs it.
    const qreal centred = std::round(rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent());
    // Shifts the drawing so the ink's centre lands on the cap's centre, whatever the glyph's side
    // bearings.
    const qreal left = QRectF(rect).center().x() - ink.center().x();
    painter.setFont(font);
    painter.drawText(QPointF(left, std::clamp(centred, highest, lowest)), legend);
    painter.restore();
}

namespace {

// A white picture of `size` pixels drawn at `ratio` device pixels per pixel.
QImage blank(const QSize &size, qreal ratio)
{
    // The buffer is in device pixels, for example 756 × 726 for 504 × 484 at ratio 1.5. The device
    // pixel ratio lets painters keep using pixel coordinates. The format has no alpha, and the
    // picture is filled white.
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    return image;
}

// A line of the code sheet: a code, its hexadecimal bytes and its meaning.
struct SheetEntry
{
    QString code, hex, what;
};

// The sheet's lines: every control's code (both of the knob's), the holes
// by number, then the words of the link itself.
std::vector<SheetEntry> sheetEntries()
{
    using Form = CodePictures::Form;
    std::vector<SheetEntry> entries;
    for (const Control &c : controls()) {
        const QStringList codes = codesOf(c);
        // The knob gets one line per code, so each direction has its own meaning and key; codesOf
        // always gives it two codes.
        if (c.input == Input::Knob) {
            entries.push_back({codes[0], formOf({codes[0]}, Form::Hex), describe(codes[0])});
            entries.push_back({codes[1], formOf({codes[1]}, Form::Hex), describe(codes[1])});
        } else if (!codes.isEmpty()) {
            // Other controls send at most one code, so their first code stands for the line.
            entries.push_back({codes[0], formOf(codes, Form::Hex), describe(codes[0])});
        }
    }
    // The table creates the fourth row of holes from right to left; the sheet lists them by number.
    const auto isHole = [](const SheetEntry &e) { return e.what.startsWith(QLatin1String("hole ")); };
    const auto firstHole = std::find_if(entries.begin(), entries.end(), isHole);
    const auto endHoles = std::find_if_not(firstHole, entries.end(), isHole);
    std::sort(firstHole, endHoles, [](const SheetEntry &x, const SheetEntry &y) { return x.code < y.code; });
    const auto word = [](const QString &code) { return SheetEntry{code, formOf({code}, Form::Hex), describe(code)}; };
    // The link's own words come after every control's code, in this order.
    entries.push_back(word(LinkProtocol::kRelease));
    entries.push_back(word(LinkProtocol::kProbe));
    entries.push_back(word(LinkProtocol::kDisconnect));
    return entries;
}

} // namespace

QImage CodePictures::overlay(Form form, qreal ratio, const KeyboardLayout &layout)
{
    QImage image = blank(kOverlaySize, ratio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Controls are in panel coordinates. The painter is shifted back afterwards because labels and
    // caps are already in picture coordinates. Drawing order puts caps over labels over controls.
    p.translate(-kCanvasOrigin);
    for (const Control &c : controls())
        paintControl(p, c, layout);
    p.translate(kCanvasOrigin);
    for (const Label &label : overlayLabels(form))
        paintLabel(p, label.rect, label.text);
    for (const KeyCap &cap : overlayKeys(form, layout))
        paintKeyCap(p, cap.rect, cap.legend);
    return image;
}

namespace {

// Lines start 48 px down, 13 px apart. The second column starts at 8 + 246 + 8 = 262. Headings
// stand 18 px above the first line.
constexpr int kSheetTop = 48, kSheetRow = 13, kSheetColumnWidth = 246, kSheetMargin = 8;
// The widths of the code, hex and key cells; the meaning takes the rest.
constexpr int kSheetCells[] = {30, 30, 30};
constexpr int kSheetGap = 4;

} // namespace

QStringList CodePictures::sheetHeadings()
{
    return {QStringLiteral("Code"), QStringLiteral("Hex"), QStringLiteral("Key"), QStringLiteral("Meaning")};
}

QRect CodePictures::sheetCell(const QRect &line, int column)
{
    // Example, line left 8 and right 253: code 8–37, hex 38–67, key 68–97, meaning from 102 (after
    // the 4 px gap) for 152 px.
    int left = line.left();
    for (int i = 0; i < column && i < int(std::size(kSheetCells)); ++i)
        left += kSheetCells[i];
    if (column < int(std::size(kSheetCells)))
        return QRect(left, line.top(), kSheetCells[column], line.height());
    left += kSheetGap;
    return QRect(left, line.top(), line.right() + 1 - left, line.height());
}

std::vector<CodePictures::SheetLine> CodePictures::sheetLines(const KeyboardLayout &layout)
{
    const std::vector<SheetEntry> entries = sheetEntries();
    // Rounding up gives the first column the extra line when the count is odd: 41 entries give 21
    // and 20.
    const int perColumn = int((entries.size() + 1) / 2);
    std::vector<SheetLine> lines;
    for (int index = 0; index < int(entries.size()); ++index) {
        const SheetEntry &e = entries[size_t(index)];
        const int column = index / perColumn;
        const int left = kSheetMargin + column * (kSheetColumnWidth + kSheetMargin);
        const QRect rect(left, kSheetTop + (index % perColumn) * kSheetRow, kSheetColumnWidth, kSheetRow);
        lines.push_back({e.code, e.hex, keyOfCode(e.code, layout), e.what, rect});
    }
    return lines;
}

QStringList CodePictures::sheetNotes(const KeyboardLayout &layout)
{
    QStringList notes;
    // The keys of the buttons that only some games show work only while shown.
    QStringList hiddenKeys;
    // A key is listed once for each table entry whose control the table marks hidden.
    for (const PanelKeys::Key &key : PanelKeys::keys()) {
        if (find(key.control)->hidden)
            hiddenKeys << layout.legend(key);
    }
    if (!hiddenKeys.isEmpty())
        notes << QStringLiteral("%1: only while a game (or the code overlay) shows their buttons.")
                     .arg(hiddenKeys.join(QStringLiteral(", ")));
    notes << QStringLiteral("Buttons held down send their code on press and \"^\" on release; so do their keys.");
    return notes;
}

QImage CodePictures::codesheet(qreal ratio, const KeyboardLayout &layout)
{
    const std::vector<SheetLine> lines = sheetLines(layout);
    QImage image = blank(kSheetSize, ratio);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::black);
    p.setFont(pixelFont(16, true));
    // The title is centred across the whole sheet in a 22 px band 6 px from the top.
    p.drawText(QRect(0, 6, kSheetSize.width(), 22), Qt::AlignCenter, sheetTitle());

    const QFont heading = pixelFont(11, true);
    const QFont body = pixelFont(10, false);
    const QFont code = pixelFont(10, true);
    const QStringList headings = sheetHeadings();
    // Each column gets its own headings. The last heading is left-aligned like the meanings under
    // it; the others are centred like their cells.
    for (int column = 0; column < 2; ++column) {
        const QRect top(kSheetMargin + column * (kSheetColumnWidth + kSheetMargin), kSheetTop - 18, kSheetColumnWidth,
                        kSheetRow);
        p.setFont(heading);
        for (int cell = 0; cell < int(headings.size()); ++cell)
            p.drawText(sheetCell(top, cell), cell + 1 < int(headings.size()) ? Qt::AlignCenter : Qt::AlignLeft,
                       headings[cell]);
        // A rule runs 3 px above the first line, across the column's full width.
        p.drawLine(top.left(), kSheetTop - 3, top.right() + 1, kSheetTop - 3);
    }
    for (size_t index = 0; index < lines.size(); ++index) {
        const SheetLine &line = lines[index];
        // The row index within its column is recomputed from the rect, so shading alternates per
        // column, starting unshaded.
        if ((line.rect.top() - kSheetTop) / kSheetRow % 2 == 1)
            p.fillRect(line.rect, QColor(0xF0, 0xF0, 0xF0));
        p.setFont(code);
        p.drawText(sheetCell(line.rect, 0), Qt::AlignCenter, line.code);
        p.setFont(body);
        p.drawText(sheetCell(line.rect, 1), Qt::AlignCenter, line.hex);
        if (!line.key.isEmpty()) {
            const QRect keyCell = sheetCell(line.rect, 2);
            const QSize cap = keyCapSize(line.key);
            // The key cap is centred across the key cell and aligned to its top; a line with no
            // key leaves the cell empty.
            paintKeyCap(p, QRect(QPoint(keyCell.left() + (keyCell.width() - cap.width()) / 2, keyCell.top()), cap),
                        line.key);
        }
        const QRect meaning = sheetCell(line.rect, 3);
        const QFontMetrics metrics(body);
        // A meaning too long for its cell is cut with an ellipsis, keeping 2 px spare.
        p.drawText(meaning, Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(line.meaning, Qt::ElideRight, meaning.width() - 2));
    }
    p.setFont(body);
    const QStringList notes = sheetNotes(layout);
    for (int i = 0; i < int(notes.size()); ++i) {
        // Notes are stacked up from the bottom in 16 px rows, the last one 22 px above the edge:
        // with two notes, the first is 38 px up and the second 22 px up.
        const int fromBottom = (int(notes.size()) - i) * 16 + 6;
        p.drawText(QRect(kSheetMargin, kSheetSize.height() - fromBottom, kSheetSize.width() - 2 * kSheetMargin, 16),
                   Qt::AlignLeft | Qt::AlignVCenter, notes[i]);
    }
    return image;
}

QString CodePictures::sheetTitle()
{
    return QStringLiteral("Marquelle command codes");
}

QImage CodePictures::closeSymbol()
{
    // This picture has a fixed pixel size and no device pixel ratio, unlike the overlays and the
    // sheet. Its background is transparent.
    QImage image(kCloseSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8C, 0x8C, 0x8C));
    // A grey disc with a 2 px margin in the 25 px square, and a white round-capped cross inside
    // it.
    p.drawEllipse(QRectF(2, 2, 21, 21));
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8.5, 8.5), QPointF(16.5, 16.5));
    p.drawLine(QPointF(16.5, 8.5), QPointF(8.5, 16.5));
    return image;
}
