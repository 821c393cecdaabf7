// SPDX-License-Identifier: MIT
// Prints what the program's own accessibility interfaces say of every control
// of the layout table that a screen reader is to find, one line each:
// object name, role, name, checkable (0/1), shown at start (0/1), its own
// actions (comma-separated). The screen-reader scenario checks that the
// accessibility bus says the same.
#include "panel/PanelAccessible.h"
#include "layout/PanelLayout.h"
#include "panel/winMain.h"

#include <QAccessible>
#include <QApplication>
#include <QMetaEnum>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    winMain window;
    QTextStream out(stdout);
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    for (const PanelLayout::Control &control : PanelLayout::controls()) {
        if (PanelAccessible::spokenName(control).isEmpty())
            continue;
        QWidget *widget = window.findChild<QWidget *>(QString::fromLatin1(control.name));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
        const QStringList actions = iface->actionInterface() ? iface->actionInterface()->actionNames() : QStringList();
        QStringList own;
        for (const QString &action : actions) {
            if (action == QAccessibleActionInterface::pressAction() || action.startsWith(QLatin1String("Turn ")))
                own << action;
        }
        out << control.name << '\t' << roles.valueToKey(iface->role()) << '\t' << iface->text(QAccessible::Name)
            << '\t' << int(iface->state().checkable) << '\t' << int(widget->isVisibleTo(&window)) << '\t'
            << own.join(QLatin1Char(',')) << '\n';
    }
    return 0;
}
