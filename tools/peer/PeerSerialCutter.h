// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayList>

// Cuts the bytes of a serial line into messages: a brace frame "{...}" (an
// identity token) and a star frame "* ... *" (a controller's, when the tool
// plays the panel) are one message each, every other byte is a message of its
// own.
class PeerSerialCutter
{
public:
    // A "{" without its "}" (or "* " without " *") within this many bytes is
    // taken as a byte of its own, so that a stray brace cannot hold up
    // everything behind it.
    static constexpr qsizetype kLongestFrame = 64;

    // The messages complete after these bytes; an unfinished frame is kept.
    QByteArrayList feed(const QByteArray &bytes);

private:
    QByteArray m_pending;
};
