// SPDX-License-Identifier: MIT
#include "panel/KeyRepeat.h"

#include <QGuiApplication>

#ifdef MARQUELLE_HAVE_XKB
// After Qt: Xlib's macros (KeyPress, Bool, None) would clash with Qt's names.
#include <X11/XKBlib.h>
#endif

namespace KeyRepeat {

void withoutReleases()
{
#ifdef MARQUELLE_HAVE_XKB
    if (const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        if (Display *display = x11->display())
            XkbSetDetectableAutoRepeat(display, True, nullptr);
    }
#endif
}

} // namespace KeyRepeat
