// SPDX-License-Identifier: MIT
#pragma once

#include "app/AutoPlayRequest.h"
#include "core/StartOptions.h"
#include "play/PlayReport.h"

#include <QObject>
#include <QTimer>

#include <cstdio>
#include <memory>

class AutoPlay;
class PanelCore;
struct PlayProgress;

// `marquelle --auto-play SCENARIO ...`: the panel plays without a window (and
// without any display: no GUI platform is loaded) on the serial port named or
// on the local link, for a controller's CI. It tells the seed, progress once
// a second while standard error is a terminal, and each violation on
// standard error, the report on standard output (and in the report file),
// and ends with 0 (no violation), 1 (violations) or 2 (it could not play).
// SIGTERM, SIGINT and SIGHUP end the play, and the report is still written.
class HeadlessPlay : public QObject
{
    Q_OBJECT
public:
    // Violations told one by one on standard error; the rest are counted.
    static constexpr int kToldViolations = 100;

    static int run(int &argc, char **argv, const AutoPlayRequest &request, const StartOptions &options);

private:
    HeadlessPlay(const AutoPlayRequest &request, const StartOptions &options);
    ~HeadlessPlay() override;

    // The link, then the play; false (and exit code 2) when no link opens.
    bool begin();
    bool openSerial();
    void started(quint64 seed);
    void progress(const PlayProgress &progress);
    void violation(const QString &rule, const QString &text);
    void finished(const PlayReport &report);
    void terminated(int signalNumber);
    void say(const QString &line);

    AutoPlayRequest m_request;
    std::unique_ptr<PanelCore> m_core;
    std::unique_ptr<AutoPlay> m_play;
    bool m_terminal = false;
    bool m_progressShown = false;
    qint64 m_shownSecond = -1;
    int m_told = 0;
    int m_exitCode = 2;
};
