// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <optional>

// While it lives, no launcher or browser can be found: the search path is an
// empty folder and the browser variables are unset, unless the test puts a
// stand-in program there. The environment comes back when it goes, also when
// a check failed on the way.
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
    // A shell script of that name on the search path: the body of `#!/bin/sh`.
    bool standIn(const QString &name, const QByteArray &body)
    {
        QFile script(m_empty.filePath(name));
        if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\n" + body + '\n') < 0)
            return false;
        script.close();
        return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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
