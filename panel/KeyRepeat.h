// SPDX-License-Identifier: MIT
#pragma once

// A key held down repeats. An X server reports each repeat as a release and a
// new press unless the program asks otherwise, and Qt tells such a pair from a
// real release only when the press has already arrived: a held button would be
// let go and pressed again many times a second. Asked once, the server sends
// the repeats as presses alone, which Qt marks as repeats. Nothing to do on
// the other platforms.
namespace KeyRepeat {

void withoutReleases();

} // namespace KeyRepeat
