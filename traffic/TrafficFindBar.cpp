// SPDX-License-Identifier: MIT
#include "traffic/TrafficFindBar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Makes one flat tool button on the bar. The object name lets it be found by name, and the tooltip
// doubles as the accessible name. Only the case and only-matching buttons are checkable; their
// checked state is what matchCase() and onlyMatching() read.
QToolButton *button(QWidget *parent, const char *name, const QString &text, const QString &tip, bool checkable)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    // The term keeps the keyboard; the buttons are for the mouse, their keys are F3, Enter and Escape.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace

// The children are made in the initializer list. The status label is a child of the term's line
// edit, not of the bar, so it is placed in the edit's own coordinates and moves with the edit.
TrafficFindBar::TrafficFindBar(QWidget *parent)
    : QWidget(parent), m_term(new QLineEdit(this)), m_status(new QLabel(m_term)),
      m_previous(button(this, "trafficFindPrevious", QStringLiteral("\u25B2"),
                        QStringLiteral("Previous row that holds it (Shift+F3)"), false)),
      m_next(button(this, "trafficFindNext", QStringLiteral("\u25BC"), QStringLiteral("Next row that holds it (F3)"),
                    false)),
      m_case(button(this, "trafficFindCase", QStringLiteral("Aa"), QStringLiteral("Match case"), true)),
      m_only(button(this, "trafficFindOnly", QStringLiteral("Only"), QStringLiteral("Show only the rows that hold it"),
                    true)),
      m_close(button(this, "trafficFindClose", QStringLiteral("\u2715"), QStringLiteral("Close the find bar (Escape)"),
                     false))
{
    setObjectName(QStringLiteral("trafficFindBar"));
    // The desktop's font, whatever the list is zoomed to.
    setFont(QApplication::font());
    m_term->setObjectName(QStringLiteral("trafficFindTerm"));
    m_term->setPlaceholderText(QStringLiteral("Find"));
    m_term->setAccessibleName(QStringLiteral("Find in the traffic"));
    // Through this filter the bar sees the edit's resize events, so the status label is placed
    // again whenever the edit's width changes.
    m_term->installEventFilter(this);
    m_status->setObjectName(QStringLiteral("trafficFindStatus"));
    m_status->setForegroundRole(QPalette::PlaceholderText);
    // Clicks fall through the label to the edit beneath it, so a click on the status still puts
    // the cursor in the term.
    m_status->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(1);
    // Stretch 1: the term takes all the width the five buttons leave.
    layout->addWidget(m_term, 1);
    for (QToolButton *b : {m_previous, m_next, m_case, m_only, m_close})
        layout->addWidget(b);
    // Focus given to the bar goes on to the term.
    setFocusProxy(m_term);

    connect(m_term, &QLineEdit::textChanged, this, &TrafficFindBar::termChanged);
    // A case toggle goes out as the same termChanged as an edit of the text; toggled's bool is
    // dropped, and listeners read matchCase().
    connect(m_case, &QToolButton::toggled, this, &TrafficFindBar::termChanged);
    connect(m_next, &QToolButton::clicked, this, &TrafficFindBar::nextWanted);
    connect(m_previous, &QToolButton::clicked, this, &TrafficFindBar::previousWanted);
    connect(m_only, &QToolButton::toggled, this, &TrafficFindBar::onlyMatchingToggled);
    connect(m_close, &QToolButton::clicked, this, &TrafficFindBar::close);
}

void TrafficFindBar::open()
{
    show();
    // Selecting the old term means typing replaces it, while Enter or F3 searches for it again as
    // it is.
    m_term->setFocus(Qt::ShortcutFocusReason);
    m_term->selectAll();
}

QString TrafficFindBar::text() const
{
    return m_term->text();
}

bool TrafficFindBar::matchCase() const
{
    return m_case->isChecked();
}

bool TrafficFindBar::onlyMatching() const
{
    return m_only->isChecked();
}

void TrafficFindBar::setOnlyMatching(bool only)
{
    m_only->setChecked(only);
}

void TrafficFindBar::setStatus(const QString &status)
{
    // The same text again changes nothing, so the margins and geometry are left alone.
    if (status == m_status->text())
        return;
    m_status->setText(status);
    // The term's tooltip carries the same words, so they can be read by hovering over the term.
    m_term->setToolTip(status);
    placeStatus();
}

QString TrafficFindBar::status() const
{
    return m_status->text();
}

void TrafficFindBar::placeStatus()
{
    // Inside the term's box, on its right, where the text does not reach.
    const int width = m_status->text().isEmpty() ? 0 : m_status->sizeHint().width() + 4;
    m_term->setTextMargins(0, 0, width, 0);
    m_status->setGeometry(m_term->width() - width, 0, width, m_term->height());
}

void TrafficFindBar::close()
{
    hide();
    emit closed();
}

bool TrafficFindBar::eventFilter(QObject *watched, QEvent *event)
{
    // The label's x comes from the term's width, so each resize of the term places it again. The
    // event still goes on to the edit, because the filter never returns true itself.
    if (watched == m_term && event->type() == QEvent::Resize)
        placeStatus();
    return QWidget::eventFilter(watched, event);
}

void TrafficFindBar::keyPressEvent(QKeyEvent *event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F3:
        // Return, Enter and F3 act alike, and Shift turns any of them into previous. Keys reach
        // this handler when the focused child does not take them.
        emit shift ? previousWanted() : nextWanted();
        return;
    default:
        // Other keys go to the base class, which passes them on to the parent.
        QWidget::keyPressEvent(event);
    }
}
