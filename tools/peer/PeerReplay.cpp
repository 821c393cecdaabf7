// SPDX-License-Identifier: MIT
#include "tools/peer/PeerReplay.h"

#include "link/LinkProtocol.h"
#include "tools/peer/PeerChannel.h"
#include "tools/peer/PeerText.h"
#include "traffic/TrafficLogReader.h"

#include <QFile>
#include <QTime>

#include <cmath>

namespace Proto = LinkProtocol;
using Row = TrafficRow;

namespace {

// What the controller sent in the recorded session: the received rows that
// came over a link (the panel's own buttons feed it rows too).
bool fromController(const Row &row)
{
    return row.direction == Row::Direction::Received && row.link != Row::Link::Panel;
}

// What the user caused on the panel and the controller saw.
bool fromUser(const Row &row)
{
    return row.direction == Row::Direction::Sent && row.origin == Row::Origin::User && row.link != Row::Link::Panel;
}

} // namespace

// The rows of the log that one side plays or expects, read as they are needed,
// with a few read ahead for the context of a difference.
class PeerReplay::Cursor
{
public:
    Cursor(const QString &path, std::function<bool(const Row &)> wanted)
        : m_file(path), m_reader(m_file), m_wanted(std::move(wanted))
    {
        m_file.open(QIODevice::ReadOnly);
    }

    // The n-th row ahead (0: the next), or nullptr past the end.
    const Entry *peek(size_t n)
    {
        while (m_ahead.size() <= n && !m_ended) {
            Row row;
            const TrafficLogReader::Status status = m_reader.next(&row);
            if (status == TrafficLogReader::Status::Row) {
                if (m_wanted(row))
                    m_ahead.push_back({std::move(row), m_reader.lineNumber()});
            } else if (status != TrafficLogReader::Status::Bad) {
                m_ended = true;
            }
        }
        return n < m_ahead.size() ? &m_ahead[n] : nullptr;
    }

    std::optional<Entry> take()
    {
        if (!peek(0))
            return std::nullopt;
        Entry entry = std::move(m_ahead.front());
        m_ahead.pop_front();
        return entry;
    }

private:
    QFile m_file;
    TrafficLogReader m_reader;
    std::function<bool(const Row &)> m_wanted;
    std::deque<Entry> m_ahead;
    bool m_ended = false;
};

PeerReplay::PeerReplay(PeerChannel &channel, QIODevice &out, QObject *parent)
    : QObject(parent), m_channel(channel), m_out(out)
{
    m_sendTimer.setSingleShot(true);
    // The recorded gaps are kept to the millisecond.
    m_sendTimer.setTimerType(Qt::PreciseTimer);
    m_silence.setSingleShot(true);
    m_probeTimer.setInterval(kProbePeriod);
    connect(&m_sendTimer, &QTimer::timeout, this, &PeerReplay::sendDue);
    connect(&m_probeTimer, &QTimer::timeout, this, &PeerReplay::probe);
    connect(&m_silence, &QTimer::timeout, this, &PeerReplay::controllerSilent);
    connect(&m_channel, &PeerChannel::received, this, &PeerReplay::receive);
    connect(&m_channel, &PeerChannel::failed, this, &PeerReplay::linkFailed);
    connect(&m_channel, &PeerChannel::drained, this, [this] {
        if (m_waitingForDrain) {
            m_waitingForDrain = false;
            m_silence.stop();
            scheduleNext();
        } else if (m_sendingDone) {
            checkComplete();
        }
    });
}

PeerReplay::~PeerReplay() = default;

bool PeerReplay::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    TrafficLogReader reader(file);
    Row row;
    for (;;) {
        const TrafficLogReader::Status status = reader.next(&row);
        if (status == TrafficLogReader::Status::Row)
            continue;
        if (status == TrafficLogReader::Status::Bad) {
            *error = QStringLiteral("%1: %2").arg(path, reader.error());
            return false;
        }
        if (status == TrafficLogReader::Status::Truncated)
            emit notice(QStringLiteral("%1: %2; it is left out").arg(path, reader.error()));
        break;
    }
    m_path = path;
    return true;
}

void PeerReplay::start()
{
    m_started = true;
    m_clock.start();
    if (m_side == Side::Controller) {
        m_toSend = std::make_unique<Cursor>(m_path, fromController);
    } else {
        m_toSend = std::make_unique<Cursor>(m_path, fromUser);
        m_expected = std::make_unique<Cursor>(m_path, fromController);
        // The panel probes when its link comes up, and on a serial line again
        // until a controller has identified itself.
        probe();
        if (m_serial)
            m_probeTimer.start();
    }
    if (const Entry *first = m_toSend->peek(0))
        m_firstTime = first->row.time;
    scheduleNext();
}

void PeerReplay::scheduleNext()
{
    if (m_finished)
        return;
    const Entry *next = m_toSend->peek(0);
    if (!next) {
        sendingDone();
        return;
    }
    qint64 wait = 0;
    if (m_speed > 0) {
        const qint64 due = qint64(std::llround(double(next->row.time - m_firstTime) / m_speed));
        wait = qMax<qint64>(0, due - m_clock.elapsed());
    }
    m_sendTimer.start(std::chrono::milliseconds(wait));
}

void PeerReplay::sendDue()
{
    for (int i = 0; i < kBatch; ++i) {
        const Entry *next = m_toSend->peek(0);
        if (!next)
            break;
        if (m_speed > 0 && std::llround(double(next->row.time - m_firstTime) / m_speed) > m_clock.elapsed())
            break;
        m_channel.send(m_toSend->take()->row.bytes);
        ++m_sent;
    }
    // As fast as possible, but no faster than the link takes the messages.
    if (m_speed == 0 && m_channel.hasPending() && m_toSend->peek(0)) {
        m_waitingForDrain = true;
        // A panel that never takes them up ends the replay, as at its end.
        m_silence.start(m_waitLimit);
        return;
    }
    scheduleNext();
}

void PeerReplay::sendingDone()
{
    if (m_sendingDone)
        return;
    m_sendingDone = true;
    m_silence.start(m_waitLimit);
    checkComplete();
}

void PeerReplay::checkComplete()
{
    if (m_finished || !m_sendingDone)
        return;
    if (m_side == Side::Controller) {
        if (!m_channel.hasPending()) {
            print(QStringLiteral("replayed %1 messages of the controller").arg(m_sent));
            finish(Same);
        }
        return;
    }
    if (m_expected->peek(0))
        return;
    print(m_differences == 0
              ? QStringLiteral("the controller sent the %1 messages of the log").arg(m_compared)
              : QStringLiteral("the controller's messages differ from the log's: %1 %2")
                    .arg(m_differences)
                    .arg(m_differences == 1 ? QStringLiteral("difference") : QStringLiteral("differences")));
    finish(m_differences == 0 ? Same : Differences);
}

void PeerReplay::receive(const QByteArray &message)
{
    if (m_finished || !m_started)
        return;
    if (m_side == Side::Controller) {
        m_out.write((QTime::currentTime().toString(u"HH:mm:ss.zzz") + u' ' + shown(message) + u'\n').toUtf8());
        return;
    }
    answerAsPanel(message);
    compare(message);
}

void PeerReplay::answerAsPanel(const QByteArray &message)
{
    const QString text = QString::fromLatin1(message);
    if (Proto::isIdentityToken(text)) {
        m_peer = message;
        m_probeTimer.stop();
    } else if (Proto::sameText(text, Proto::kProbe)) {
        m_channel.send(Proto::kOwnToken.toLatin1());
        if (m_peer.isEmpty())
            m_channel.send(Proto::kProbe.toLatin1());
    } else if (Proto::sameText(text, Proto::kDisconnect)) {
        m_peer.clear();
        if (m_serial)
            m_probeTimer.start();
    }
    if (!m_serial && Proto::isEchoed(text))
        m_channel.send(message);
}

void PeerReplay::compare(const QByteArray &message)
{
    ++m_compared;
    std::optional<Entry> expected = m_expected->take();
    if (!expected) {
        difference(nullptr, &message);
    } else if (expected->row.bytes != message) {
        difference(&*expected, &message);
    } else {
        m_matched.push_back(std::move(*expected));
        if (m_matched.size() > size_t(kContextRows))
            m_matched.pop_front();
    }
    if (m_sendingDone)
        m_silence.start(m_waitLimit);
    checkComplete();
}

// Printed as a unified diff of the log's received rows (-) and the
// controller's messages (+), with the matching rows before it and the log's
// rows after it.
void PeerReplay::difference(const Entry *expected, const QByteArray *received)
{
    if (m_finished)
        return;
    ++m_differences;
    const auto row = [this](const Entry &entry) {
        return QStringLiteral("line %1  %2").arg(entry.line).arg(shown(entry.row.bytes));
    };
    QStringList lines{QStringLiteral("difference at the controller's message %1:").arg(m_compared)};
    for (const Entry &entry : m_matched)
        lines << QStringLiteral("  ") + row(entry);
    lines << (expected ? QStringLiteral("- ") + row(*expected) : QStringLiteral("- (the log has no more)"));
    lines << (received ? QStringLiteral("+ received  ") + shown(*received)
                       : QStringLiteral("+ (nothing within %1 ms)").arg(m_waitLimit.count()));
    for (size_t i = 0; i < size_t(kFollowingRows); ++i) {
        if (const Entry *following = m_expected->peek(i))
            lines << QStringLiteral("  ") + row(*following);
    }
    m_matched.clear();
    print(lines.join(u'\n'));
    if (m_differences >= kMaxDifferences) {
        print(QStringLiteral("stopped after %1 differences").arg(m_differences));
        finish(Differences);
    }
}

void PeerReplay::controllerSilent()
{
    if (m_finished)
        return;
    if (m_side == Side::Controller || m_waitingForDrain) {
        emit notice(QStringLiteral("messages not taken up by the panel within %1 ms").arg(m_waitLimit.count()));
        finish(Failed);
        return;
    }
    // The rows the controller still owes are missing.
    if (std::optional<Entry> expected = m_expected->take()) {
        difference(&*expected, nullptr);
        if (!m_finished)
            finish(Differences);
    }
}

void PeerReplay::probe()
{
    if (m_peer.isEmpty())
        m_channel.send(Proto::kProbe.toLatin1());
}

void PeerReplay::linkFailed(const QString &reason)
{
    emit notice(QStringLiteral("link lost: %1").arg(reason));
    finish(Failed);
}

void PeerReplay::finish(int exitCode)
{
    if (m_finished)
        return;
    m_finished = true;
    m_sendTimer.stop();
    m_probeTimer.stop();
    m_silence.stop();
    emit finished(exitCode);
}

QString PeerReplay::shown(const QByteArray &message) const
{
    return m_hex ? PeerText::hex(message) : PeerText::printable(message);
}

void PeerReplay::print(const QString &line)
{
    m_out.write((line + u'\n').toUtf8());
}
