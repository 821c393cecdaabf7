// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <chrono>

// Two connected pseudo-terminals made by socat, for tests and benchmarks: what
// is written to one end is read at the other. Their paths are stable links in
// a temporary folder, since /dev/pts/N changes with every run. A pseudo-
// terminal takes 8 data bits and no parity only.
class SerialPtyPair
{
public:
    SerialPtyPair();
    ~SerialPtyPair();
    SerialPtyPair(const SerialPtyPair &) = delete;
    SerialPtyPair &operator=(const SerialPtyPair &) = delete;

    // Starts socat and waits until both ends exist; false, with
    // errorString(), when socat is missing or does not come up in time.
    bool start(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // Ends socat as a vanishing peer would: both ends go away.
    void stop();

    QString pathA() const;
    QString pathB() const;
    QString errorString() const;

private:
    QTemporaryDir m_folder;
    QProcess m_socat;
    QString m_error;
};
