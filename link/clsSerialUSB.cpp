// SPDX-License-Identifier: MIT
#include "link/clsSerialUSB.h"

#include "link/LinkProtocol.h"
#include "link/Pelvoran.h"
#include "link/SerialQtDevice.h"

#include <QElapsedTimer>
#include <algorithm>

clsSerialUSB::clsSerialUSB(Pelvoran &link, std::unique_ptr<SerialDevice> device, QObject *parent)
    : QObject(parent), m_link(link), m_device(std::move(device))
{
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    m_clock = [started] { return started->elapsed(); };

    m_frameWait.setSingleShot(true);
    m_frameWait.setTimerType(Qt::PreciseTimer);
    connect(&m_frameWait, &QTimer::timeout, this, &clsSerialUSB::rsuTimedOut);
    m_dropReport.setSingleShot(true);
    connect(&m_dropReport, &QTimer::timeout, this, &clsSerialUSB::reportDrops);
    connect(m_device.get(), &SerialDevice::readyRead, this, &clsSerialUSB::handleReceived);
    connect(m_device.get(), &SerialDevice::bytesWritten, this, &clsSerialUSB::sendWaiting);
    connect(m_device.get(), &SerialDevice::lost, this, &clsSerialUSB::deviceLost);
}

clsSerialUSB::clsSerialUSB(Pelvoran &link, QObject *parent)
    : clsSerialUSB(link, std::make_unique<SerialQtDevice>(), parent)
{
}

clsSerialUSB::~clsSerialUSB()
{
    // The device's signals must not reach a half-destroyed receiver.
    m_device->disconnect(this);
    m_device->close();
}

bool clsSerialUSB::open(const QString &name, const SerialSettings &settings)
{
    discardWaiting();
    dropInput();
    m_settings = settings;
    const bool opened = m_device->open(name, settings);
    dropInput();
    return opened;
}

bool clsSerialUSB::reopen()
{
    return open(m_device->name(), m_settings);
}

void clsSerialUSB::close()
{
    m_device->close();
    dropInput();
    discardWaiting();
}

bool clsSerialUSB::isOpen() const
{
    return m_device->isOpen();
}

QString clsSerialUSB::portName() const
{
    return m_device->name();
}

SerialSettings clsSerialUSB::settings() const
{
    return m_settings;
}

QString clsSerialUSB::errorString() const
{
    return m_device->errorString();
}

SerialOpenFailure clsSerialUSB::openFailure() const
{
    return m_device->openFailure();
}

bool clsSerialUSB::write(const QString &text)
{
    if (!m_device->isOpen())
        return false;
    m_outbox.push(text.toLatin1());
    sendWaiting();
    return true;
}

void clsSerialUSB::sendWaiting()
{
    // Writing may make the port report bytes written before it returns.
    if (m_sending)
        return;
    m_sending = true;
    // A message leaves the outbox only once the port took it: one that a
    // lost port refused is dropped with the rest, and counted.
    while (!m_outbox.isEmpty() && m_device->isOpen() && m_device->bytesPending() < kPortShare) {
        if (!m_device->write(m_outbox.first()))
            break;
        if (!m_outbox.isEmpty())
            m_outbox.takeFirst();
    }
    m_sending = false;
    if (m_outbox.isEmpty())
        reportDrops();
    else if (m_outbox.dropped() > 0 && !m_dropReport.isActive())
        m_dropReport.start(kDropReportDelay);
}

// What waits when the port closes never goes out: counted as dropped.
void clsSerialUSB::discardWaiting()
{
    m_outbox.clear();
    reportDrops();
}

void clsSerialUSB::reportDrops()
{
    m_dropReport.stop();
    if (const int dropped = m_outbox.takeDropped(); dropped > 0)
        emit MessagesDropped(dropped);
}

QString clsSerialUSB::rsuTerminator() const
{
    return m_rsuTerminator;
}

bool clsSerialUSB::hasBacklog() const
{
    return m_slicePosted;
}

void clsSerialUSB::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void clsSerialUSB::handleReceived()
{
    const QByteArray bytes = m_device->readAll();
    if (!m_link.serialDeviceInitialized) {
        dropInput();
        return;
    }
    if (bytes.isEmpty())
        return;
    m_buffer.append(bytes);
    m_arrivals.append({m_base + m_buffer.size(), m_clock()});
    cut();
}

void clsSerialUSB::rsuTimedOut()
{
    if (m_rsuTerminator.isEmpty())
        return;
    m_frameWait.stop();
    m_rsuTerminator.clear();
    m_frameExpired = true;
    cut();
}

void clsSerialUSB::readStringUntil(const QString &terminator, std::chrono::milliseconds timeout)
{
    m_rsuTerminator = terminator;
    m_terminatorBytes = terminator.toLatin1();
    m_frameWait.start(timeout);
}

// True when the frame is awaited or already taken; false when its wait is
// over and its end not here, so that its opening is a single character.
bool clsSerialUSB::beginFrame(const QString &terminator)
{
    // The frame's opening may have waited behind other bytes: its wait counts
    // from its own arrival.
    const qint64 waited = m_clock() - arrivalOfFront();
    const qint64 remaining = kFrameWait.count() - waited;
    m_rsuTerminator = terminator;
    m_terminatorBytes = terminator.toLatin1();
    m_searchFrom = std::max(frontOffset() + 1, clearUntil(m_terminatorBytes));
    if (remaining > 0) {
        readStringUntil(terminator, std::chrono::milliseconds(remaining));
        return true;
    }
    // No timer for a wait that is over: a run of such openings would stop the
    // cutting for a turn of the event loop at each of them.
    if (takeAwaitedFrame())
        return true;
    m_rsuTerminator.clear();
    return false;
}

qint64 &clsSerialUSB::clearUntil(const QByteArray &terminator)
{
    return terminator.size() == 1 ? m_noBraceCloseBefore : m_noStarCloseBefore;
}

void clsSerialUSB::cut()
{
    // A handler that writes may let the port deliver more bytes before it
    // returns; they are appended, and the loop below goes on with them.
    if (m_cutting)
        return;
    m_cutting = true;
    QElapsedTimer slice;
    slice.start();
    int cutCount = 0;
    while (m_pos < m_buffer.size()) {
        if (!m_link.serialDeviceInitialized) {
            dropInput();
            break;
        }
        if (cutCount >= kSliceMessages || ((cutCount & 63) == 63 && slice.elapsed() >= kSliceTime.count())) {
            if (!m_slicePosted) {
                m_slicePosted = true;
                QMetaObject::invokeMethod(this, &clsSerialUSB::continueCutting, Qt::QueuedConnection);
            }
            break;
        }
        if (!m_rsuTerminator.isEmpty()) {
            if (!takeAwaitedFrame())
                break;
            ++cutCount;
            continue;
        }
        const char front = m_buffer.at(m_pos);
        const qint64 frontBefore = frontOffset();
        if (!m_frameExpired && front == char(LinkProtocol::kBraceOpen)) {
            if (beginFrame(QString(LinkProtocol::kBraceClose))) {
                cutCount += frontOffset() != frontBefore;
                continue;
            }
        } else if (!m_frameExpired && front == LinkProtocol::kStarOpen.at(0).toLatin1()) {
            // A "*" last in the buffer may still become "* ": wait for the next byte.
            const bool last = m_pos + 1 == m_buffer.size();
            if ((last || m_buffer.at(m_pos + 1) == LinkProtocol::kStarOpen.at(1).toLatin1()) &&
                beginFrame(LinkProtocol::kStarClose)) {
                cutCount += frontOffset() != frontBefore;
                continue;
            }
        }
        m_frameExpired = false;
        takeSingle();
        ++cutCount;
    }
    compact();
    m_cutting = false;
}

void clsSerialUSB::continueCutting()
{
    m_slicePosted = false;
    cut();
}

bool clsSerialUSB::takeAwaitedFrame()
{
    const bool star = m_rsuTerminator == LinkProtocol::kStarClose;
    if (star && m_pos + 1 < m_buffer.size() && m_buffer.at(m_pos + 1) != LinkProtocol::kStarOpen.at(1).toLatin1()) {
        // The "*" was not followed by a space: it was a single character.
        m_frameWait.stop();
        m_rsuTerminator.clear();
        takeSingle();
        return true;
    }
    const qsizetype found = m_buffer.indexOf(m_terminatorBytes, m_searchFrom - m_base);
    if (found < 0) {
        m_searchFrom = std::max(frontOffset() + 1, m_base + m_buffer.size() - m_terminatorBytes.size() + 1);
        clearUntil(m_terminatorBytes) = m_searchFrom;
        return false;
    }
    const qsizetype end = found + m_terminatorBytes.size();
    const QString frame = QString::fromLatin1(m_buffer.constData() + m_pos, end - m_pos);
    m_pos = end;
    m_frameWait.stop();
    m_rsuTerminator.clear();
    if (star)
        emit MultibyteStringReceived(frame);
    else
        emit Connected(frame);
    return true;
}

void clsSerialUSB::takeSingle()
{
    const qsizetype start = m_pos;
    const char character = m_buffer.at(m_pos++);
    if (QLatin1Char(character) == LinkProtocol::kProbe.at(0)) {
        while (m_pos < m_buffer.size() && m_buffer.at(m_pos) == character)
            ++m_pos;
    }
    // Nearly always one byte, which the message itself says.
    emit MessageReceived(QString(QLatin1Char(character)),
                         m_pos - start > 1 ? m_buffer.sliced(start, m_pos - start) : QByteArray());
}

void clsSerialUSB::dropInput()
{
    m_frameWait.stop();
    m_rsuTerminator.clear();
    m_frameExpired = false;
    m_base += m_buffer.size();
    m_buffer.clear();
    m_pos = 0;
    m_arrivals.clear();
}

void clsSerialUSB::compact()
{
    while (!m_arrivals.isEmpty() && m_arrivals.constFirst().end <= frontOffset())
        m_arrivals.removeFirst();
    if (m_pos == 0)
        return;
    if (m_pos == m_buffer.size() || m_pos >= 65536) {
        m_buffer.remove(0, m_pos);
        m_base += m_pos;
        m_pos = 0;
    }
}

qint64 clsSerialUSB::arrivalOfFront() const
{
    const qint64 front = frontOffset();
    for (const Arrival &arrival : m_arrivals) {
        if (arrival.end > front)
            return arrival.time;
    }
    return m_clock();
}

void clsSerialUSB::deviceLost(const QString &reason)
{
    dropInput();
    discardWaiting();
    m_link.serialDeviceInitialized = false;
    emit PortLost(m_device->name(), reason);
}
