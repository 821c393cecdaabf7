// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// While it exists, the folder is read-only for this thread: nothing in it can
// be created or deleted. Root writes past missing permissions, so the thread
// also sets aside the capability that lets it (the folder stays root's own,
// so its files can still be read); the capability comes back at the end.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path) : m_path(QFile::encodeName(path))
    {
        struct stat info {};
        if (stat(m_path.constData(), &info) != 0)
            return;
        m_mode = info.st_mode & 07777;
        m_chmodded = chmod(m_path.constData(), 0555) == 0;
        m_header = {_LINUX_CAPABILITY_VERSION_3, 0};
        if (syscall(SYS_capget, &m_header, m_saved) == 0) {
            __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
            lowered[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
            m_lowered = syscall(SYS_capset, &m_header, lowered) == 0;
        }
        // Set only when a file really cannot be made in the folder.
        const QString probe = QDir(path).filePath(QStringLiteral(".read-only-probe"));
        QFile file(probe);
        m_set = m_chmodded && !file.open(QIODevice::WriteOnly);
        if (!m_set)
            QFile::remove(probe);
    }
    ~ReadOnlyFolder()
    {
        if (m_lowered)
            syscall(SYS_capset, &m_header, m_saved);
        if (m_chmodded)
            chmod(m_path.constData(), m_mode);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    // False when the folder could not be made read-only.
    bool isSet() const { return m_set; }

private:
    QByteArray m_path;
    mode_t m_mode = 0;
    bool m_chmodded = false;
    bool m_lowered = false;
    bool m_set = false;
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
};
#endif
