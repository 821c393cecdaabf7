// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The per-user folders the program uses, found in one place. Tests point them
// at temporary folders through the XDG variables (or HOME), never at the real ones.
class UserFolders
{
public:
    // The per-user application-data folder that holds the shared exchange
    // folder: $XDG_DATA_HOME (~/.local/share) on Linux, the roaming %APPDATA%
    // on Windows, ~/Library/Application Support on macOS.
    static QString applicationData();
    // The shared exchange folder "Hathergrove" inside applicationData(), or
    // inside the given application-data folder.
    static QString exchangeFolder();
    static QString exchangeFolder(const QString &applicationData);
    // The per-user preferences folder: $XDG_CONFIG_HOME (~/.config) on Linux,
    // Qt's per-user generic configuration folder elsewhere.
    static QString preferences();
};
