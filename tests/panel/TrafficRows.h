// SPDX-License-Identifier: MIT
#pragma once

#include "traffic/TrafficModel.h"

#include <QStringList>

// The messages listed in one column of the traffic list, from row `from` on,
// as they were tagged (not as shown).
inline QStringList listedMessages(const TrafficModel &model, TrafficModel::Column column, int from = 0)
{
    QStringList messages;
    for (int row = from; row < model.rowCount(); ++row) {
        const QVariant tag = model.data(model.index(row, column), Qt::UserRole);
        if (tag.isValid())
            messages << tag.toString();
    }
    return messages;
}
