// SPDX-License-Identifier: MIT
#include "tools/peer/PeerReplay.h"

#include "link/LinkProtocol.h"
#include "tools/peer/PeerChannel.h"
#include "tools/peer/PeerText.h"
#include "traffic/TrafficLogPath.h"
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

// The rows of the log that one side plays or expects, read as they are needed
// from one file after the other, with a few read ahead for the context of a
// difference.
class PeerReplay::Cursor
{
public:
    using Bad = std::function<void(int file, qint64 line, const QString &problem, bool cut)>;
    // A file's first row older than the last row of the files before it.
    using Backwards = std::function<void(int file, qint64 line, int previousFile, qint64 previousLine)>;

    Cursor(const QStringList &paths, std::function<bool(const Row &)> wanted, Bad bad, Backwards backwards)
        : m_paths(paths), m_wanted(std::move(wanted)), m_bad(std::move(bad)), m_backwards(std::move(backwards))
    {
    }

    // The n-th row ahead (0: the next), or nullptr past the end.
    const Entry *peek(size_t n)
    {
        while (m_ahead.size() <= n && openNext()) {
            Row row;
            const TrafficLogReader::Status status = m_reader->next(&row);
            if (status == TrafficLogReader::Status::Row) {
                ++m_rows;
                follows(row);
                if (m_wanted(row))
                    m_ahead.push_back({std::move(row), m_fileIndex, m_reader->lineNumber()});
            } else if (status == TrafficLogReader::Status::Bad || status == TrafficLogReader::Status::Truncated) {
                m_bad(m_fileIndex, m_reader->lineNumber(), m_reader->error(),
                      status == TrafficLogReader::Status::Truncated);
            }
            if (status == TrafficLogReader::Status::End || status == TrafficLogReader::Status::Truncated)
                m_reader.reset();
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

    // Rows read that were well formed, wanted or not.
    qint64 rows() const { return m_rows; }

private:
    // Every row read, wanted or not, against the last one of the files before.
    void follows(const Row &row)
    {
        const qint64 line = m_reader->lineNumber();
        if (m_lastFile >= 0 && m_lastFile != m_fileIndex && row.time < m_lastTime)
            m_backwards(m_fileIndex, line, m_lastFile, m_lastLine);
        m_lastTime = row.time;
        m_lastFile = m_fileIndex;
        m_lastLine = line;
    }

    // A reader on the file being read, the next file once one ends; false after the last.
    bool openNext()
    {
        while (!m_reader) {
            if (m_fileIndex + 1 >= m_paths.size())
                return false;
            ++m_fileIndex;
            m_file.close();
            m_file.setFileName(m_paths[m_fileIndex]);
            if (!m_file.open(QIODevice::ReadOnly)) {
                m_bad(m_fileIndex, 0, QStringLiteral("cannot be read: %1").arg(m_file.errorString()), false);
                continue;
            }
            m_reader = std::make_unique<TrafficLogReader>(m_file);
        }
        return true;
    }

    QStringList m_paths;
    std::function<bool(const Row &)> m_wanted;
    Bad m_bad;
    Backwards m_backwards;
    QFile m_file;
    int m_fileIndex = -1;
    std::unique_ptr<TrafficLogReader> m_reader;
    std::deque<Entry> m_ahead;
    qint64 m_rows = 0;
    qint64 m_lastTime = 0;
    int m_lastFile = -1;
    qint64 m_lastLine = 0;
};

PeerReplay::PeerReplay(PeerChannel &channel, QIODevice &out, QObject *parent)
    : QObject(parent), m_channel(channel), m_out(out)
{
    m_sendTimer.setSingleShot(true);
    // The recorded gaps are kept to the millisecond.
    m_sendTimer.setTimerType(Qt::PreciseTimer);
    m_silence.setSingleShot(true);
    m_quietTimer.setSingleShot(true);
    m_probeTimer.setInterval(kProbePeriod);
    connect(&m_sendTimer, &QTimer::timeout, this, &PeerReplay::sendDue);
    connect(&m_probeTimer, &QTimer::timeout, this, &PeerReplay::probe);
    connect(&m_silence, &QTimer::timeout, this, &PeerReplay::controllerSilent);
    connect(&m_quietTimer, &QTimer::timeout, this, &PeerReplay::quietEnough);
    connect(&m_channel, &PeerChannel::received, this, &PeerReplay::receive);
    connect(&m_channel, &PeerChannel::failed, this, &PeerReplay::linkFailed);
    connect(&m_channel, &PeerChannel::drained, this, &PeerReplay::drained);
}

PeerReplay::~PeerReplay() = default;

bool PeerReplay::load(const QStringList &paths, QString *error)
{
    if (paths.isEmpty()) {
        *error = QStringLiteral("no log to replay");
        return false;
    }
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
            return false;
        }
    }
    // The files of a rotated log, oldest first, whatever order the shell gave.
    m_paths = TrafficLogPath::writtenOrder(paths);
    if (m_paths != paths)
        emit notice(QStringLiteral("the files are played in the order they were written: %1").arg(m_paths.join(u' ')));
    return true;
}

void PeerReplay::badLine(int file, qint64 line, const QString &problem, bool cut)
{
    auto &told = m_badTold[file];
    if (line != 0 && line <= told)
        return;
    told = line;
    ++m_badLines;
    // The reader's words begin with the line: "line 7: the link is not ...".
    emit notice(QStringLiteral("%1: %2; it is %3")
                    .arg(m_paths.value(file), problem, cut ? QStringLiteral("left out") : QStringLiteral("skipped")));
}

void PeerReplay::timeBackwards(int file, qint64 line, int previousFile, qint64 previousLine)
{
    if (!m_backwardsTold.insert(file).second)
        return;
    emit notice(QStringLiteral("%1 line %2: the time runs backwards from %3 line %4; are the files in the order they "
                               "were written?")
                    .arg(m_paths.value(file))
                    .arg(line)
                    .arg(m_paths.value(previousFile))
                    .arg(previousLine));
}

void PeerReplay::start()
{
    m_started = true;
    m_clock.start();
    const auto bad = [this](int file, qint64 line, const QString &problem, bool cut) {
        badLine(file, line, problem, cut);
    };
    const auto backwards = [this](int file, qint64 line, int previousFile, qint64 previousLine) {
        timeBackwards(file, line, previousFile, previousLine);
    };
    if (m_side == Side::Controller) {
        m_toSend = std::make_unique<Cursor>(m_paths, fromController, bad, backwards);
    } else {
        m_toSend = std::make_unique<Cursor>(m_paths, fromUser, bad, backwards);
        m_expected = std::make_unique<Cursor>(m_paths, fromController, bad, backwards);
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
    // Everything that is due goes at once: at speed 0, as much as the link
    // takes in one go (one file of the shared folder), then the link is
    // waited for.
    const qint64 limit = m_channel.handOverBytes();
    bool full = false;
    for (;;) {
        const Entry *next = m_toSend->peek(0);
        if (!next)
            break;
        if (m_speed > 0 && std::llround(double(next->row.time - m_firstTime) / m_speed) > m_clock.elapsed())
            break;
        if (m_handedOver > 0 && m_handedOver + next->row.bytes.size() + 1 > limit) {
            full = true;
            break;
        }
        m_handedOver += next->row.bytes.size() + 1;
        m_channel.send(m_toSend->take()->row.bytes);
        ++m_sent;
    }
    // As fast as possible, but no faster than the link takes the messages.
    if ((m_speed == 0 || full) && m_channel.hasPending() && m_toSend->peek(0)) {
        m_waitingForDrain = true;
        // A panel that never takes them up ends the replay, as at its end.
        m_silence.start(m_waitLimit);
        return;
    }
    if (!m_channel.hasPending())
        m_handedOver = 0;
    scheduleNext();
}

void PeerReplay::drained()
{
    m_handedOver = 0;
    if (m_waitingForDrain) {
        m_waitingForDrain = false;
        m_silence.stop();
        scheduleNext();
    } else if (m_sendingDone) {
        checkComplete();
    }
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
        if (m_channel.hasPending())
            return;
    } else if (m_expected->peek(0)) {
        return;
    }
    // All played: the other end's answers to the last messages come in
    // until it has been quiet for a moment.
    if (!m_sinceDone.isValid()) {
        m_sinceDone.start();
        m_silence.stop();
        m_quietTimer.start(std::min(m_quiet, m_waitLimit));
    }
}

void PeerReplay::quietEnough()
{
    if (m_finished)
        return;
    const qint64 toSend = m_toSend->rows();
    if (m_side == Side::Controller) {
        if (m_sent == 0 && toSend == 0 && m_badLines > 0) {
            emit notice(QStringLiteral("nothing could be played: no line of the log was a row"));
            finish(Failed);
            return;
        }
        print(QStringLiteral("replayed %1 messages of the controller").arg(m_sent));
        finish(Same);
        return;
    }
    if (toSend == 0 && m_expected->rows() == 0 && m_badLines > 0) {
        emit notice(QStringLiteral("nothing could be played: no line of the log was a row"));
        finish(Failed);
        return;
    }
    summarize();
}

void PeerReplay::summarize()
{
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
    // Answers after the end move the end on, up to the wait limit.
    if (m_quietTimer.isActive())
        m_quietTimer.start(std::clamp(m_waitLimit - std::chrono::milliseconds(m_sinceDone.elapsed()),
                                      std::chrono::milliseconds(0), m_quiet));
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
    if (m_sendingDone && !m_quietTimer.isActive())
        m_silence.start(m_waitLimit);
    checkComplete();
}

QString PeerReplay::where(const Entry &entry) const
{
    // One file: its lines; several: which file.
    const QString line = QStringLiteral("line %1").arg(entry.line);
    return m_paths.size() > 1 ? m_paths.value(entry.file) + u' ' + line : line;
}

// Printed as a unified diff of the log's received rows (-) and the
// controller's messages (+), with the matching rows before it and the log's
// rows after it.
void PeerReplay::difference(const Entry *expected, const QByteArray *received)
{
    if (m_finished)
        return;
    ++m_differences;
    const auto row = [this](const Entry &entry) { return where(entry) + QStringLiteral("  ") + shown(entry.row.bytes); };
    // A message that never came is the one after the last that did.
    const qint64 message = received ? m_compared : m_compared + 1;
    QStringList lines{QStringLiteral("difference at the controller's message %1:").arg(message)};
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
            summarize();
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
    m_quietTimer.stop();
    // A replay that gives up leaves no file behind for the panel's next start.
    if (exitCode == Failed)
        m_channel.withdraw();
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
