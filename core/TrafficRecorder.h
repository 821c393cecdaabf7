// SPDX-License-Identifier: MIT
#pragma once

#include "traffic/TrafficLogWriter.h"
#include "traffic/TrafficRow.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class TrafficLog;
class TrafficModel;

// The record of what crosses the links: a row in the traffic list for every
// message with the bytes it crossed its link as, notice rows for what the
// links do on their own, and the log that follows the list into a file.
class TrafficRecorder : public QObject
{
    Q_OBJECT
public:
    // How a message's bytes follow from its text: each character one byte
    // (the serial link, a local line that is not UTF-8) or UTF-8 (the local
    // link's lines, and the panel's own rows, as that link would carry them).
    enum class Encoding { Utf8, Latin1 };

    explicit TrafficRecorder(QObject *parent = nullptr);
    ~TrafficRecorder() override;

    TrafficModel *model() const { return m_model; }

    void sent(const QString &command, TrafficRow::Link link, TrafficRow::Origin origin);
    // bytes: what crossed the link when the text alone does not say (a run of
    // probes taken as one).
    void received(const QString &message, TrafficRow::Link link, Encoding encoding, const QByteArray &bytes = {});
    void notice(const QString &text);
    void clear();

    // Every row from now on goes to the file too; a log that stops says why
    // in a notice row, as does one started again or paused for room. An
    // empty path logs nothing.
    void startLog(const QString &path, const TrafficLogWriter::Options &options = {});
    QString logFile() const;
    // The closing: rows of this turn are announced now, and the log gets
    // every row before the program ends.
    void finish();

private:
    void logRows(int first, int last);

    TrafficModel *m_model = nullptr;
    std::unique_ptr<TrafficLog> m_log;
};
