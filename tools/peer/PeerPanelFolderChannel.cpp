// SPDX-License-Identifier: MIT
#include "tools/peer/PeerPanelFolderChannel.h"

#include "link/clsQMXlocalControl.h"
#include "tools/peer/PeerFolderChannel.h"

#include <QFile>

PeerPanelFolderChannel::PeerPanelFolderChannel(const QString &folder, QObject *parent)
    : PeerChannel(parent), m_folder(folder)
{
    m_timer.setInterval(kPoll);
    connect(&m_timer, &QTimer::timeout, this, &PeerPanelFolderChannel::poll);
}

bool PeerPanelFolderChannel::open(QString *)
{
    m_timer.start();
    return true;
}

void PeerPanelFolderChannel::send(const QByteArray &message)
{
    m_outgoing.append(message);
}

void PeerPanelFolderChannel::poll()
{
    // A "tmpToQMX" left from an earlier reader is taken up first, as the panel does.
    const QString reading = m_folder.filePath(clsQMXlocalControl::kTmpToQMX);
    const QString incoming = m_folder.filePath(clsQMXlocalControl::kToQMX);
    if (QFile::exists(reading) && !takeUp(reading))
        return;
    if (QFile::exists(incoming) && QFile::rename(incoming, reading) && !takeUp(reading))
        return;

    if (m_outgoing.isEmpty() || !m_folder.exists())
        return;
    QFile file(m_folder.filePath(clsQMXlocalControl::kFromQMX));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QByteArray bytes = m_outgoing.join('\n') + '\n';
    if (file.write(bytes) != bytes.size()) {
        // Part of it may be in the file: written again, it would be there twice.
        emit failed(QStringLiteral("%1 could not be written: %2").arg(file.fileName(), file.errorString()));
        m_timer.stop();
        return;
    }
    file.close();
    m_outgoing.clear();
    emit drained();
}

// The lines count once the file is gone, so that none is taken twice.
bool PeerPanelFolderChannel::takeUp(const QString &path)
{
    QFile file(path);
    if (file.size() > kLargestFile) {
        emit failed(QStringLiteral("%1 is larger than %2 MiB").arg(path).arg(kLargestFile / (1024 * 1024)));
        m_timer.stop();
        return false;
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    if (!file.remove())
        return false;
    for (const QByteArray &line : PeerFolderChannel::splitLines(bytes))
        emit received(line);
    return true;
}
