// SPDX-License-Identifier: MIT
#include "windows/CloseSymbol.h"

#include <QAccessibleWidget>
#include <QMouseEvent>

namespace {

// The screen-reader side of a CloseSymbol: a button named Close whose one action emits the
// symbol's pressed signal, as a mouse press does.
class CloseSymbolAccessible : public QAccessibleWidget
{
public:
    explicit CloseSymbolAccessible(CloseSymbol *symbol) : QAccessibleWidget(symbol, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? QStringLiteral("Close") : QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            emit static_cast<CloseSymbol *>(widget())->pressed();
    }
    QStringList keyBindingsForAction(const QString &action) const override
    {
        // Escape is only reported as the press action's key; no shortcut is made here.
        return action == pressAction() ? QStringList{QStringLiteral("Escape")} : QStringList();
    }
};

// Qt asks each installed factory in turn; any object that is not a CloseSymbol gets null and goes
// to the next factory.
QAccessibleInterface *factory(const QString &, QObject *object)
{
    if (auto *symbol = qobject_cast<CloseSymbol *>(object))
        return new CloseSymbolAccessible(symbol);
    return nullptr;
}

} // namespace

CloseSymbol::CloseSymbol(QWidget *parent) : QLabel(parent)
{
    // The function-local static runs the lambda once, so the factory is installed only when the
    // first CloseSymbol is made.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void CloseSymbol::mousePressEvent(QMouseEvent *event)
{
    // Accepted so the press goes no further to the parent; the signal goes out on the press, with
    // no wait for the release.
    event->accept();
    emit pressed();
}
