// SPDX-License-Identifier: MIT
#pragma once

#include "traffic/TrafficModel.h"

#include <QStringList>

// The messages listed in one column of the traffic list, from row `from` of
// its rows on (rows listed this event-loop turn included), as they were
// tagged (not as shown).
inline QStringList listedMessages(const TrafficModel &model, TrafficModel::Column column, qint64 from = 0)
{
    const TrafficRow::Direction direction =
        column == TrafficModel::SentColumn ? TrafficRow::Direction::Sent : TrafficRow::Direction::Received;
    QStringList messages;
    for (qint64 row = from; row < model.rows().rowTotal(); ++row) {
        const TrafficRow listed = model.rows().rowAt(row);
        if (listed.direction == direction)
            messages << listed.text;
    }
    return messages;
}

// How many rows the traffic list holds, those listed this turn included.
inline qint64 listedRows(const TrafficModel &model)
{
    return model.rows().rowTotal();
}
