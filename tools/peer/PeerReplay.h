// SPDX-License-Identifier: MIT
#pragma once

#include "traffic/TrafficRow.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>

class PeerChannel;
class QIODevice;

// Plays one side of a saved or logged session (the traffic log format) over a
// channel, keeping the recorded gaps divided by the speed (0: as fast as the
// link takes them). The log is read as it is played, never held whole; a log
// that went on in further files (FILE.2, FILE.1, FILE) is played from all of
// them, oldest first whatever the order given. A malformed line, and a file
// whose times run backwards from the one before, are named on standard error;
// a malformed line is passed over.
//
// Side controller: sends what the panel received from its controller, so that
// the session can be played to the panel without the controller. It prints
// what the panel sends, as the tool always does, and waits for the panel's
// answers to the last messages until the panel has been quiet for kQuiet.
//
// Side panel: sends what the user caused on the panel (sent rows of origin
// user) to a controller, answers its probes as the panel does (and echoes on
// the local link), and compares the controller's messages with the received
// rows of the log, in order, ignoring timing. The first differences are
// printed with the rows around them; messages the controller sends after the
// last one the log holds (within kQuiet) are differences too.
class PeerReplay : public QObject
{
    Q_OBJECT
public:
    enum class Side { Controller, Panel };
    // Differences: the controller's messages were not the log's.
    enum ExitCode { Same = 0, Differences = 1, Failed = 2 };

    static constexpr int kContextRows = 3;
    static constexpr int kFollowingRows = 2;
    static constexpr int kMaxDifferences = 3;
    // The panel probes a serial line this often while no controller has
    // identified itself.
    static constexpr std::chrono::milliseconds kProbePeriod{3000};
    // How long the other end must have been quiet, once everything was
    // played, before the replay ends (at most the wait limit).
    static constexpr std::chrono::milliseconds kQuiet{500};

    PeerReplay(PeerChannel &channel, QIODevice &out, QObject *parent = nullptr);
    ~PeerReplay() override;

    void setSide(Side side) { m_side = side; }
    void setSpeed(double speed) { m_speed = speed; }
    // A serial line: the panel side probes again every kProbePeriod; on the
    // local link it echoes the echo set instead.
    void setSerial(bool serial) { m_serial = serial; }
    void setHex(bool hex) { m_hex = hex; }
    // How long the last rows may take to be taken up, and how long the
    // controller may stay silent while rows of it are still expected.
    void setWaitLimit(std::chrono::milliseconds limit) { m_waitLimit = limit; }
    void setQuiet(std::chrono::milliseconds quiet) { m_quiet = quiet; }

    // Checks that every file can be read, before anything is sent; false with
    // the reason in *error.
    bool load(const QStringList &paths, QString *error);
    bool load(const QString &path, QString *error) { return load(QStringList{path}, error); }
    void start();

signals:
    void finished(int exitCode);
    // Something for the user that is not a message: on standard error.
    void notice(const QString &text);

private:
    struct Entry {
        TrafficRow row;
        // The file (its index) and line the row stands on.
        int file = 0;
        qint64 line = 0;
    };
    class Cursor;

    void scheduleNext();
    void sendDue();
    void drained();
    void sendingDone();
    void receive(const QByteArray &message);
    void answerAsPanel(const QByteArray &message);
    void compare(const QByteArray &message);
    void difference(const Entry *expected, const QByteArray *received);
    void controllerSilent();
    void checkComplete();
    void quietEnough();
    // The closing line: the messages compared, or the count of differences.
    void summarize();
    void probe();
    void linkFailed(const QString &reason);
    void finish(int exitCode);
    // A malformed or cut line, told once whichever cursor meets it first.
    void badLine(int file, qint64 line, const QString &problem, bool cut);
    // A file whose first row is older than the last row before it, told once a file.
    void timeBackwards(int file, qint64 line, int previousFile, qint64 previousLine);
    QString where(const Entry &entry) const;
    QString shown(const QByteArray &message) const;
    void print(const QString &line);

    PeerChannel &m_channel;
    QIODevice &m_out;
    Side m_side = Side::Controller;
    double m_speed = 1.0;
    bool m_serial = false;
    bool m_hex = false;
    std::chrono::milliseconds m_waitLimit{10000};
    std::chrono::milliseconds m_quiet = kQuiet;

    QStringList m_paths;
    std::unique_ptr<Cursor> m_toSend;
    std::unique_ptr<Cursor> m_expected;
    // The last line of each file told about.
    std::map<int, qint64> m_badTold;
    std::set<int> m_backwardsTold;
    qint64 m_badLines = 0;
    QElapsedTimer m_clock;
    qint64 m_firstTime = 0;
    bool m_started = false;
    bool m_sendingDone = false;
    bool m_waitingForDrain = false;
    bool m_finished = false;
    qint64 m_sent = 0;
    // Bytes handed to the channel since it last drained (speed 0).
    qint64 m_handedOver = 0;
    qint64 m_compared = 0;
    int m_differences = 0;
    QByteArray m_peer;
    std::deque<Entry> m_matched;
    QTimer m_sendTimer;
    QTimer m_probeTimer;
    QTimer m_silence;
    // Everything played: the other end's last answers, until it is quiet.
    QTimer m_quietTimer;
    QElapsedTimer m_sinceDone;
};
