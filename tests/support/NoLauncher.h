// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

#include <optional>

// While it lives, no launcher or browser can be found: the search path is an
// empty folder and the browser variables are unset. The environment comes
// back when it goes, also when a check failed on the way.
class NoLauncher
{
public:
    NoLauncher()
    {
        for (Saved &saved : m_saved) {
            if (qEnvironmentVariableIsSet(saved.name))
                saved.value = qgetenv(saved.name);
            qunsetenv(saved.name);
        }
        qputenv("PATH", m_empty.path().toLocal8Bit());
    }
    ~NoLauncher()
    {
        for (const Saved &saved : m_saved) {
            if (saved.value)
                qputenv(saved.name, *saved.value);
            else
                qunsetenv(saved.name);
        }
    }
    NoLauncher(const NoLauncher &) = delete;
    NoLauncher &operator=(const NoLauncher &) = delete;

private:
    struct Saved {
        const char *name;
        std::optional<QByteArray> value;
    };
    Saved m_saved[3] = {{"PATH", {}}, {"BROWSER", {}}, {"DEFAULT_BROWSER", {}}};
    QTemporaryDir m_empty;
};
