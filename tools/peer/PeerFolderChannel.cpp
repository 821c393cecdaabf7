// SPDX-License-Identifier: MIT
#include "tools/peer/PeerFolderChannel.h"

#include "link/FolderWatch.h"
#include "link/clsQMXlocalControl.h"

#include <QFile>
#include <QSaveFile>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace {

const QString &kToPanel = clsQMXlocalControl::kToQMX;
const QString &kFromPanel = clsQMXlocalControl::kFromQMX;

} // namespace

QByteArrayList PeerFolderChannel::splitLines(const QByteArray &bytes)
{
    QByteArrayList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(bytes.sliced(start, i - start));
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.append(bytes.sliced(start));
    return lines;
}

PeerFolderChannel::PeerFolderChannel(const QString &folder, QObject *parent) : PeerChannel(parent), m_folder(folder)
{
    m_timer.setInterval(kPoll);
    connect(&m_timer, &QTimer::timeout, this, &PeerFolderChannel::poll);
}

bool PeerFolderChannel::open(QString *error)
{
    if (!m_folder.mkpath(QStringLiteral("."))) {
        if (error)
            *error = QStringLiteral("cannot create the shared folder %1").arg(m_folder.path());
        return false;
    }
    m_timer.start();
    if (m_prompt && !m_watch) {
        m_watch = new FolderWatch(this);
        connect(m_watch, &FolderWatch::changed, this, &PeerFolderChannel::promptPoll);
        m_watch->watch(m_folder.path());
    }
    return true;
}

void PeerFolderChannel::promptPoll()
{
    if (m_pollPending)
        return;
    m_pollPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pollPending = false;
            poll();
        },
        Qt::QueuedConnection);
}

// Messages sent in one go (a script's steps up to its next pause) share one
// file: it is written once control returns to the event loop.
void PeerFolderChannel::send(const QByteArray &message)
{
    if (m_outgoing.isEmpty())
        QMetaObject::invokeMethod(this, &PeerFolderChannel::writeOutgoing, Qt::QueuedConnection);
    m_outgoing += message;
    m_outgoing += '\n';
}

QByteArrayList PeerFolderChannel::waiting() const
{
    QByteArrayList lines = m_outgoing.split('\n');
    lines.removeLast();
    return lines;
}

void PeerFolderChannel::poll()
{
    readTaken();
    takeIncoming();
    // Prompt: what was just taken is read now if nobody writes to it.
    if (m_prompt)
        readTaken();
    writeOutgoing();
}

bool PeerFolderChannel::takenMayBeRead(QFile &taken) const
{
    // Polled only: taken at the poll before this one, a poll ago.
    if (!m_prompt || !m_takenAt.isValid() || m_takenAt.elapsed() >= kPoll.count())
        return true;
#ifdef Q_OS_LINUX
    // A read lease is granted only while nobody has the file open for writing.
    if (::fcntl(taken.handle(), F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(taken.handle(), F_SETLEASE, F_UNLCK);
        return true;
    }
#else
    Q_UNUSED(taken);
#endif
    return false;
}

void PeerFolderChannel::readTaken()
{
    QFile taken(m_folder.filePath(kTaken));
    if (!taken.exists() || !taken.open(QIODevice::ReadOnly) || !takenMayBeRead(taken))
        return;
    m_takenAt.invalidate();
    const QByteArray bytes = taken.readAll();
    taken.close();
    // Kept when it cannot be removed, rather than reported twice.
    if (!taken.remove())
        return;
    for (const QByteArray &line : splitLines(bytes))
        emit received(line);
}

void PeerFolderChannel::takeIncoming()
{
    if (QFile::exists(m_folder.filePath(kTaken)))
        return;
    if (QFile::rename(m_folder.filePath(kFromPanel), m_folder.filePath(kTaken)))
        m_takenAt.start();
}

void PeerFolderChannel::writeOutgoing()
{
    const bool fileThere = QFile::exists(m_folder.filePath(kToPanel));
    if (m_fileWaiting && !fileThere) {
        m_fileWaiting = false;
        if (m_outgoing.isEmpty())
            emit drained();
    }
    if (m_outgoing.isEmpty() || fileThere)
        return;
    // QSaveFile writes beside "toQMX" and renames the finished file into place.
    QSaveFile file(m_folder.filePath(kToPanel));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    // One write of at most kMaxFileBytes, ending with a line (a longer message
    // alone); the rest waits for the next file.
    qsizetype taken = m_outgoing.size();
    if (taken > kMaxFileBytes) {
        taken = m_outgoing.lastIndexOf('\n', kMaxFileBytes - 1) + 1;
        if (taken == 0)
            taken = m_outgoing.indexOf('\n') + 1;
    }
    if (file.write(m_outgoing.constData(), taken) == taken && file.commit()) {
        m_outgoing.remove(0, taken);
        m_fileWaiting = true;
    }
}

void PeerFolderChannel::withdraw()
{
    m_outgoing.clear();
    if (m_fileWaiting && QFile::remove(m_folder.filePath(kToPanel)))
        m_fileWaiting = false;
}
