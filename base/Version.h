// SPDX-License-Identifier: MIT
#pragma once

// The program's version; all of it comes from the build's one version
// (CMakeLists.txt).
struct Version
{
    static constexpr int major = MARQUELLE_VERSION_MAJOR;
    static constexpr int minor = MARQUELLE_VERSION_MINOR;
    static constexpr int patch = MARQUELLE_VERSION_PATCH;
    static constexpr int releaseStage = MARQUELLE_RELEASE_STAGE; // 0 development, 1 alpha, 2 beta, 3 final
    static constexpr int nonRelease = MARQUELLE_VERSION_NONRELEASE;
    static constexpr const char *shortText = MARQUELLE_VERSION_TEXT;
    static constexpr const char *longText =
        "Marquelle " MARQUELLE_VERSION_TEXT ", a cabinet panel for testing bingo machine controllers";
};
