// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>

// What the command line asks of this run. Each option, when given, wins over
// the preference of the same meaning for this run only.
struct StartOptions
{
    // --log FILE: every traffic row is written to FILE as it is listed.
    QString logFile;
    // --traffic-max-rows N: the traffic list keeps the newest N rows (0: no bound).
    std::optional<qint64> trafficMaxRows;
    // --log-max-bytes N: the log starts a new file past N bytes (0: no bound).
    std::optional<qint64> logMaxBytes;
    // --serial PORT and its settings (auto-play): this run's port and the
    // rows of the rate, parity and stop-bit popups, instead of the saved ones.
    QString serialPort;
    std::optional<int> baudRow;
    std::optional<int> parityRow;
    std::optional<int> stopBitsRow;
    // A run without a window (auto-play for a controller's CI) reads the
    // preferences but leaves the file as it was.
    bool writePreferences = true;
};
