// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// Prepares the system's fonts on another core while the program starts.
// Where Qt finds its fonts through fontconfig, reading the font configuration
// and listing the fonts are the largest single cost before the panel's first
// paint, and none of the steps before the first control that shows text needs
// them. Elsewhere this does nothing.
//
// Use: create it first thing, call applicationReady() right after the
// application object, build the window, then wait().
class FontWarmUp
{
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp &) = delete;
    FontWarmUp &operator=(const FontWarmUp &) = delete;

    // Waits until the font configuration is read, then lets Qt's font list be
    // filled on the other core while the caller builds the window (a control
    // that needs a font meanwhile waits for the list in Qt). Waiting first
    // matters: Qt asking for the configuration while it is still being read
    // would have it read a second time alongside.
    void applicationReady();

    // Returns once the other core is done. Call it before the application
    // object goes away; the destructor calls it too.
    void wait();

private:
    enum class Next { Undecided, FillFontList, Stop };

    void run();

    std::thread m_worker;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_configurationRead = false;
    Next m_next = Next::Undecided;
};
