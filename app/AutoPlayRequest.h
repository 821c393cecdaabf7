// SPDX-License-Identifier: MIT
#pragma once

#include "link/SerialSettings.h"

#include <QString>

#include <optional>

// What `marquelle --auto-play SCENARIO ...` asks: the panel plays without a
// window, on the serial port named or on the local link.
struct AutoPlayRequest
{
    QString scenario;
    std::optional<qint64> games;
    std::optional<qint64> durationMs;
    std::optional<quint64> seed;
    std::optional<double> speed;
    // The report's file: JSON for a name ending in ".json", text otherwise.
    QString report;
    // The serial port, or empty for the local link.
    QString serialPort;
    SerialSettings serialSettings{SerialSettings::kDefaultRateCode, QSerialPort::NoParity, QSerialPort::OneStop};
};
