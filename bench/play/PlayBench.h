// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// The programs of an auto-play benchmark, each a process of its own in a
// throw-away home (so that the user's folders are never touched) and with
// no display: the reference controller on the shared folder, the panel's
// auto-play, and programs that load the machine.
namespace PlayBench {

inline QString built(const char *relative)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(relative));
}

class Home
{
public:
    Home()
    {
        QDir dir(m_dir.path());
        for (const char *sub : {".local/share/Hathergrove", ".config", ".cache", "runtime"})
            dir.mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("HOME"), m_dir.path());
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral(".local/share")));
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral(".config")));
        m_env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral(".cache")));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        m_env.remove(QStringLiteral("DISPLAY"));
        m_env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    }
    ~Home()
    {
        for (const auto &process : m_processes) {
            process->kill();
            process->waitForFinished();
        }
    }

    QString file(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    // A program in the background, its output in the home's NAME.out and .err.
    QProcess &start(const QString &name, const QString &program, const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(m_env);
        process->setStandardOutputFile(file(name + QStringLiteral(".out")));
        process->setStandardErrorFile(file(name + QStringLiteral(".err")));
        process->start(program, arguments);
        process->waitForStarted();
        m_processes.push_back(std::move(process));
        return *m_processes.back();
    }

private:
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

inline QJsonObject readReport(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.read(16 * 1024 * 1024)).object();
}

inline QJsonObject ruleOf(const QJsonObject &report, const QString &id)
{
    for (const QJsonValue &rule : report.value(QStringLiteral("rules")).toArray()) {
        if (rule.toObject().value(QStringLiteral("id")).toString() == id)
            return rule.toObject();
    }
    return {};
}

} // namespace PlayBench
