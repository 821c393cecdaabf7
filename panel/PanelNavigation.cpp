// SPDX-License-Identifier: MIT
#include "panel/PanelNavigation.h"

#include "layout/PanelLayout.h"

#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

using PanelLayout::Control;
using PanelLayout::Kind;
using PanelLayout::Parent;

namespace PanelNavigation {

namespace {

// `tabOrder` sorts by these enumerators, so their order is the order of the sections in the Tab
// walk. `None` marks controls that Tab never reaches.
enum class Section { Backglass, Cabinet, Rail, PlayerButtons, SerialSettings, Traffic, None };

// Controls whose tops lie this close are read as one row.
constexpr int kRowTolerance = 10;

// Popups, list boxes and the three button kinds always take Tab. An oval takes it only when the
// layout says it sends a command, and every other kind is skipped.
bool reachable(const Control &c)
{
    switch (c.kind) {
    case Kind::Popup:
    case Kind::ListBox:
    case Kind::BevelButton:
    case Kind::ToggleButton:
    case Kind::PushButton:
        return true;
    case Kind::Oval:
        return PanelLayout::sendsCommand(c);
    default:
        return false;
    }
}

// Inside a rectangle, the parent picks the section. On the window, popups are the serial settings,
// and the rest go to the backglass when their top lies above rectPF's top and to the traffic
// otherwise. The `find` result is used unchecked, so the table must hold rectPF.
Section sectionOf(const Control &c)
{
    if (!reachable(c))
        return Section::None;
    switch (c.parent) {
    case Parent::rectPF:
        return Section::Cabinet;
    case Parent::Rectangle2:
        return Section::Rail;
    case Parent::Rectangle1:
        return Section::PlayerButtons;
    case Parent::Window:
        break;
    }
    if (c.kind == Kind::Popup)
        return Section::SerialSettings;
    return c.geometry.top() < PanelLayout::find("rectPF")->geometry.top() ? Section::Backglass : Section::Traffic;
}

// The labels under the serial popups, each naming the popup above it.
const std::pair<const char *, const char *> kBuddies[] = {
    {"stConnected1", "pumPoort"},
    {"stConnected11", "pumBaud"},
    {"stConnected111", "pumParity"},
    {"stConnected1111", "pumStopbits"},
};

// Tab and Shift+Tab step through the Tab order one control at a time. Qt
// takes the holes, checkable buttons of one group, as a single stop (the one
// with the focus keeps the group's Tab focus), so the walk is the panel's own.
class TabWalker : public QObject
{
public:
    using QObject::QObject;

    void append(QWidget *widget)
    {
        m_order.append(widget);
        widget->installEventFilter(this);
    }

protected:
    // Ctrl and Alt combinations pass through to the menus.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        const bool back =
            key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && key->modifiers() & Qt::ShiftModifier);
        if (!back && key->key() != Qt::Key_Tab)
            return false;
        const qsizetype from = m_order.indexOf(static_cast<QWidget *>(watched));
        if (from < 0)
            return false;
        for (qsizetype step = 1; step < m_order.size(); ++step) {
            // Backward steps add size minus step, so that the modulo wraps around. For example,
            // with 10 widgets, Shift+Tab from index 0 first tries (0 + 10 − 1) % 10 = 9.
            QWidget *to = m_order.at((from + (back ? m_order.size() - step : step)) % m_order.size());
            // Destroyed, disabled and hidden widgets are skipped. If none qualifies, the key is
            // left to Qt.
            if (to && to->isEnabled() && to->isVisibleTo(to->window())) {
                to->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                scrollTo(to);
                // Consuming the key stops Qt from moving the focus a second time by its own chain,
                // which treats a button group as one stop.
                return true;
            }
        }
        return false;
    }

private:
    // On a short screen the panel scrolls to the control.
    static void scrollTo(QWidget *control)
    {
        // Walks up to the nearest enclosing scroll area; without one, nothing scrolls.
        for (QWidget *w = control->parentWidget(); w; w = w->parentWidget()) {
            if (auto *scroller = qobject_cast<QScrollArea *>(w)) {
                scroller->ensureWidgetVisible(control);
                return;
            }
        }
    }

    QList<QPointer<QWidget>> m_order;
};

// Row by row, top to bottom, and each row left to right.
void sortIntoRows(std::vector<const Control *>::iterator begin, std::vector<const Control *>::iterator end)
{
    // Tops are sorted first. Each run whose tops lie within `kRowTolerance` of the run's first
    // control becomes a row sorted by left. For example, tops 100, 105 and 112 give a row of 100
    // and 105, because 112 > 110 starts a new row. Stable sorts keep table order for equal keys.
    std::stable_sort(begin, end,
                     [](const Control *a, const Control *b) { return a->geometry.top() < b->geometry.top(); });
    for (auto row = begin; row != end;) {
        const auto rowEnd = std::find_if(row, end, [&](const Control *c) {
            return c->geometry.top() > (*row)->geometry.top() + kRowTolerance;
        });
        std::stable_sort(row, rowEnd,
                         [](const Control *a, const Control *b) { return a->geometry.left() < b->geometry.left(); });
        row = rowEnd;
    }
}

QStringList namesOf(const std::vector<const Control *> &controls)
{
    QStringList names;
    for (const Control *c : controls)
        names << QString::fromLatin1(c->name);
    return names;
}

} // namespace

QStringList tabOrder()
{
    std::vector<const Control *> reached;
    for (const Control &c : PanelLayout::controls()) {
        if (sectionOf(c) != Section::None)
            reached.push_back(&c);
    }
    // Section by section, top to bottom; then each row left to right.
    std::stable_sort(reached.begin(), reached.end(),
                     [](const Control *a, const Control *b) { return sectionOf(*a) < sectionOf(*b); });
    // After the section sort, equal sections lie together, so each run is sorted into rows on its
    // own.
    for (auto section = reached.begin(); section != reached.end();) {
        const auto end = std::find_if(section, reached.end(),
                                      [&](const Control *c) { return sectionOf(*c) != sectionOf(**section); });
        sortIntoRows(section, end);
        section = end;
    }
    return namesOf(reached);
}

namespace {

enum class ReadingPlace { Backglass, Cabinet, Rail, PlayerButtons, Window, Overlay, Carrier };

// Rectangles are the carriers, never members. Inside Rectangle1, only ovals count as player
// buttons and the rest as backglass. On the window, canvases form the overlay; other controls are
// split at rectPF's top.
ReadingPlace readingPlaceOf(const Control &c)
{
    if (c.kind == Kind::Rectangle)
        return ReadingPlace::Carrier;
    switch (c.parent) {
    case Parent::rectPF:
        return ReadingPlace::Cabinet;
    case Parent::Rectangle2:
        return ReadingPlace::Rail;
    case Parent::Rectangle1:
        return c.kind == Kind::Oval ? ReadingPlace::PlayerButtons : ReadingPlace::Backglass;
    case Parent::Window:
        break;
    }
    if (c.kind == Kind::Canvas)
        return ReadingPlace::Overlay;
    return c.geometry.top() < PanelLayout::find("rectPF")->geometry.top() ? ReadingPlace::Backglass
                                                                           : ReadingPlace::Window;
}

QStringList readingOf(ReadingPlace place)
{
    std::vector<const Control *> members;
    for (const Control &c : PanelLayout::controls()) {
        if (readingPlaceOf(c) == place)
            members.push_back(&c);
    }
    sortIntoRows(members.begin(), members.end());
    return namesOf(members);
}

} // namespace

std::vector<ReadingGroup> readingGroups()
{
    // Three groups are carried by named rectangles. The player buttons have no carrier, only a
    // name.
    return {{QStringLiteral("Rectangle1"), QString(), readingOf(ReadingPlace::Backglass)},
            {QStringLiteral("rectPF"), QString(), readingOf(ReadingPlace::Cabinet)},
            {QStringLiteral("Rectangle2"), QString(), readingOf(ReadingPlace::Rail)},
            {QString(), QStringLiteral("Player buttons"), readingOf(ReadingPlace::PlayerButtons)}};
}

QStringList readingRest()
{
    // The overlay is appended after the window's controls, so it is read last.
    return readingOf(ReadingPlace::Window) + readingOf(ReadingPlace::Overlay);
}

void attach(QWidget *window)
{
    // Object names are the lookup key. `insert` replaces an earlier entry, so of widgets with the
    // same name only the last found is kept.
    QHash<QString, QWidget *> byName;
    for (QWidget *widget : window->findChildren<QWidget *>())
        byName.insert(widget->objectName(), widget);

    // Parented to the window, so the walker lives as long as the window does.
    auto *walker = new TabWalker(window);
    QWidget *previous = nullptr;
    for (const QString &name : tabOrder()) {
        QWidget *widget = byName.value(name);
        // A table name with no widget is skipped, and the chain links the widgets on either side
        // of it.
        if (!widget)
            continue;
        // The traffic list keeps the focus a click gives it: its rows are selected and copied there.
        if (PanelLayout::find(name.toLatin1().constData())->kind != Kind::ListBox)
            widget->setFocusPolicy(Qt::TabFocus);
        // Chaining each widget after the previous one makes Qt's own focus chain follow the same
        // order.
        if (previous)
            QWidget::setTabOrder(previous, widget);
        walker->append(widget);
        previous = widget;
    }
    // A missing label is skipped. A missing popup hands `setBuddy` a null widget.
    for (const auto &[label, popup] : kBuddies) {
        if (auto *l = qobject_cast<QLabel *>(byName.value(QString::fromLatin1(label))))
            l->setBuddy(byName.value(QString::fromLatin1(popup)));
    }
}

} // namespace PanelNavigation
