// SPDX-License-Identifier: MIT
#include "link/clsQMXlocalControl.h"

#include "app/UserFolders.h"
#include "link/LinkHost.h"
#include "link/LinkProtocol.h"
#include "link/Pelvoran.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>

#include <array>

namespace {

// A line is UTF-8 when it is valid UTF-8 and otherwise one character per byte,
// so that a balls byte written raw arrives as the character with that code.
QString decodeLine(QStringDecoder &utf8, QByteArrayView line)
{
    // Nearly every message is one ASCII character: share one string for each
    // instead of making 100,000 copies of "q".
    static const std::array<QString, 128> single = [] {
        std::array<QString, 128> texts;
        for (char16_t c = 0; c < 128; ++c)
            texts[c] = QString(QChar(c));
        return texts;
    }();
    if (line.size() == 1 && uchar(line.front()) < 128)
        return single[uchar(line.front())];

    utf8.resetState();
    QString text = utf8(line);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(line);
}

// Lines end at CR, LF or CR LF; a last line without a line end is still a
// line, and a line end at the very end of the file adds no empty line.
void splitLines(QByteArrayView bytes, QStringList &into)
{
    static const QByteArrayView bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom))
        bytes = bytes.sliced(bom.size());
    // Keep a U+FEFF inside a line: only the file's own mark is dropped.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const char *const data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        into.append(decodeLine(utf8, bytes.sliced(start, i - start)));
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        into.append(decodeLine(utf8, bytes.sliced(start)));
}

} // namespace

clsQMXlocalControl::clsQMXlocalControl(Pelvoran &link, LinkHost &host, const QString &applicationDataFolder,
                                       QObject *parent)
    : QObject(parent), m_link(link), m_host(host)
{
    timSyncLocalCommands.setInterval(kTick);
    connect(&timSyncLocalCommands, &QTimer::timeout, this, &clsQMXlocalControl::timWatchdog);

    m_link.HGVfolder = UserFolders::exchangeFolder(applicationDataFolder);
    m_folder.setPath(m_link.HGVfolder);

    // Messages left from an earlier run are not delivered.
    QFile::remove(m_folder.filePath(kFromQMX));
}

void clsQMXlocalControl::update()
{
    if (m_link.serialDeviceInitialized) {
        timSyncLocalCommands.stop();
        isActive = false;
        return;
    }
    if (isActive)
        return;

    timSyncLocalCommands.start();
    isActive = true;
    m_host.setLinkTitle(kTitleReady);
    if (commandsToSend.isEmpty() || m_probeMemory != LinkProtocol::kProbe) {
        m_host.send(LinkProtocol::kProbe);
        m_probeMemory = LinkProtocol::kProbe;
    }
}

clsQMXlocalControl::TickResult clsQMXlocalControl::timWatchdog()
{
    QElapsedTimer tick;
    tick.start();
    TickResult result = TickResult::Completed;
    if (!takeUpIncoming()) {
        result = TickResult::IncomingFailed;
    } else {
        handOverSlice(tick);
        if (!commandsToSend.isEmpty()) {
            if (appendLines(commandsToSend))
                commandsToSend.clear();
            else
                result = TickResult::OutgoingFailed;
        }
    }

    // A backlog is worked off at the pace of the event loop rather than every
    // 50 ms; a failing file step falls back to the normal pace.
    const auto interval =
        (result == TickResult::Completed && !commandsReceived.isEmpty()) ? std::chrono::milliseconds(0) : kTick;
    if (timSyncLocalCommands.intervalAsDuration() != interval)
        timSyncLocalCommands.setInterval(interval);
    return result;
}

void clsQMXlocalControl::connectLocal()
{
    m_host.send(LinkProtocol::kProbe);
}

void clsQMXlocalControl::closeByUser()
{
    m_host.send(LinkProtocol::kDisconnect);
    isActive = false;
}

bool clsQMXlocalControl::writeClosingNotice()
{
    QStringList lines = commandsToSend;
    if (lines.isEmpty() || lines.constLast() != LinkProtocol::kDisconnect)
        lines.append(LinkProtocol::kDisconnect);
    const bool written = appendLines(lines);
    if (written)
        commandsToSend.clear();

    // Nothing may keep talking once the window has gone, even when another
    // window keeps the program running.
    timSyncLocalCommands.stop();
    isActive = false;
    return written;
}

// A left-over "tmpToQMX" (the program ended while reading it) is taken up
// first, so that the rename of the next "toQMX" cannot fail on it for good.
bool clsQMXlocalControl::takeUpIncoming()
{
    const QString reading = m_folder.filePath(kTmpToQMX);
    const QString incoming = m_folder.filePath(kToQMX);
    bool takenUp = false;

    if (QFile::exists(reading)) {
        if (!readAndDelete(reading))
            return false;
        takenUp = true;
    }
    bool ok = true;
    if (QFile::exists(incoming)) {
        // Renamed first so that the other program can start a new "toQMX"
        // while we read this one.
        ok = QFile::rename(incoming, reading) && readAndDelete(reading);
        takenUp = takenUp || ok;
    }
    if (takenUp)
        m_host.setLinkTitle(kTitleActive);
    return ok;
}

// The lines join the received ones only once the file is gone, so that a
// failing delete cannot make the next tick hand them over a second time.
bool clsQMXlocalControl::readAndDelete(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    file.close();
    if (!file.remove())
        return false;
    splitLines(bytes, commandsReceived);
    return true;
}

// The slice ends when the tick, file reading included, has used its budget.
void clsQMXlocalControl::handOverSlice(const QElapsedTimer &tick)
{
    // At least one message per tick, so that a slow panel still makes progress.
    while (!commandsReceived.isEmpty()) {
        // Taken off before it is handed over: a message is never handed twice.
        m_host.handleReceived(commandsReceived.takeFirst());
        if (std::chrono::nanoseconds(tick.nsecsElapsed()) >= m_sliceBudget)
            break;
    }
}

// One write for all lines: the other program never sees half of the queue.
// Text mode gives the platform's line end.
bool clsQMXlocalControl::appendLines(const QStringList &lines)
{
    const QByteArray bytes = (lines.join(u'\n') + u'\n').toUtf8();
    QFile file(m_folder.filePath(kFromQMX));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}
