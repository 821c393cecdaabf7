// SPDX-License-Identifier: MIT
#include "tools/peer/PeerStep.h"

#include "tools/peer/PeerText.h"

namespace {

const QString kSleep = QStringLiteral("sleep ");
const QString kWaitFor = QStringLiteral("wait-for ");
const QString kExit = QStringLiteral("exit");

} // namespace

std::optional<PeerStep> PeerStep::parse(QStringView line, QString *error)
{
    PeerStep step;
    // Only a '#' in the first column starts a comment. "  # x" is not blank, so it falls through
    // and is sent as the message "  # x".
    if (line.trimmed().isEmpty() || line.startsWith(u'#'))
        return step;
    // The match is exact: "exit " with a trailing space is decoded and sent as a message.
    if (line == kExit) {
        step.kind = Kind::Exit;
        return step;
    }
    // "sleep" or "wait-for" with no argument is refused rather than sent as a message of that
    // text.
    if (line == kSleep.trimmed() || line == kWaitFor.trimmed()) {
        if (error)
            *error = QStringLiteral("%1 needs an argument").arg(line);
        return std::nullopt;
    }
    if (line.startsWith(kSleep)) {
        bool ok = false;
        // "sleep 2.5" and "sleep x" fail toInt, and "sleep -1" is refused by the check below.
        const int pause = line.sliced(kSleep.size()).trimmed().toInt(&ok);
        if (!ok || pause < 0) {
            if (error)
                *error = QStringLiteral("sleep needs a number of milliseconds");
            return std::nullopt;
        }
        step.kind = Kind::Sleep;
        step.pause = std::chrono::milliseconds(pause);
        return step;
    }

    // Only the "wait-for " prefix is stripped; the rest is decoded as it stands, so "wait-for  X"
    // waits for " X".
    const bool waits = line.startsWith(kWaitFor);
    const QStringView typed = waits ? line.sliced(kWaitFor.size()) : line;
    const std::optional<QByteArray> message = PeerText::decode(typed, error);
    if (!message)
        return std::nullopt;
    step.kind = waits ? Kind::WaitFor : Kind::Send;
    step.message = *message;
    return step;
}
