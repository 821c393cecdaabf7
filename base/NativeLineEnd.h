// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The platform's own line end, for text the user or another program reads:
// CR LF on Windows, LF elsewhere.
inline const QString &nativeLineEnd()
{
#ifdef Q_OS_WIN
    static const QString end = QStringLiteral("\r\n");
#else
    static const QString end = QStringLiteral("\n");
#endif
    return end;
}
