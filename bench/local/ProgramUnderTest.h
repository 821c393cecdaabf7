// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

// The built program run by a benchmark that plays the other program of the
// local link: on the offscreen platform (where it activates itself), in a
// throw-away home whose shared folder exists, so that the real per-user
// folders are never touched. The program is MARQUELLE_PROGRAM when set,
// otherwise the one at its place in the build tree relative to the benchmark.
class ProgramUnderTest
{
public:
    explicit ProgramUnderTest(const QString &home) : m_home(home) {}
    ~ProgramUnderTest()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    static QString path()
    {
        const QString fromEnvironment = qEnvironmentVariable("MARQUELLE_PROGRAM");
        if (!fromEnvironment.isEmpty())
            return fromEnvironment;
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(MARQUELLE_PROGRAM_FROM_BENCH));
    }

    bool start()
    {
        QDir dir(m_home);
        for (const char *sub : {".local/share/Hathergrove", ".config", ".cache", "runtime"})
            dir.mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProgram(path());
        m_process.setProcessEnvironment(env);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
        return m_process.waitForStarted();
    }

    QDir sharedFolder() const { return QDir(QDir(m_home).filePath(QStringLiteral(".local/share/Hathergrove"))); }

private:
    QString m_home;
    QProcess m_process;
};

// Reads what the program appends to "fromQMX", which it never truncates
// while running.
class Outgoing
{
public:
    explicit Outgoing(const QString &path) : m_file(path) {}

    // What has come since the last call, whole lines only.
    QByteArray lines()
    {
        if (!m_file.isOpen())
            m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        if (m_file.isOpen())
            m_pending += m_file.readAll();
        const qsizetype end = m_pending.lastIndexOf('\n') + 1;
        const QByteArray whole = m_pending.first(end);
        m_pending.remove(0, end);
        return whole;
    }

    // Waits until the bytes received since the last call end with a line end.
    QByteArray nextLines(const QElapsedTimer &clock, qint64 deadlineMs, unsigned long pollMicroseconds)
    {
        while (clock.elapsed() < deadlineMs) {
            if (!m_file.isOpen())
                m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
            if (m_file.isOpen())
                m_pending += m_file.readAll();
            if (m_pending.endsWith('\n')) {
                QByteArray lines;
                lines.swap(m_pending);
                return lines;
            }
            QThread::usleep(pollMicroseconds);
        }
        return {};
    }

private:
    QFile m_file;
    QByteArray m_pending;
};
