// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Whether another program has a file open for writing, as far as the system
// tells. On Linux a read lease is granted only while nobody has the file
// open for writing; the system lends it only on a file of the user's own,
// and only where leases are switched on and the file system keeps them.
// Where it cannot be had, "no lease" is not "no writer".
class FileWriters
{
public:
    enum class Answer {
        Holds,   // someone has it open for writing
        Free,    // nobody has it open for writing
        Unknown, // this system never tells
        Unseen,  // this system tells, but not for this file: see why
    };
    struct Seen
    {
        Answer answer = Answer::Unknown;
        // For Unseen: why, in words for a notice.
        QString why;
    };

    // Once per file before asking: a writer that opens the file while the
    // lease is held for a moment makes the system signal us, with a signal
    // whose default is to be ignored.
    static void prepare(int descriptor);
    static Seen of(int descriptor);
    // Why a lease refused with this error cannot tell, for a file open under
    // the descriptor.
    static QString whyUnseen(int descriptor, int error);
};
