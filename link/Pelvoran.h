// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <memory>

class clsQMXlocalControl;

// The state the two transports and the main window share. The main window
// owns the one instance for the run; tests make their own.
class Pelvoran
{
public:
    Pelvoran();
    ~Pelvoran();
    Pelvoran(const Pelvoran &) = delete;
    Pelvoran &operator=(const Pelvoran &) = delete;

    // True while a serial port is open and commands are to be written to it.
    bool serialDeviceInitialized = false;
    // The one local transport, created when the main window opens.
    std::unique_ptr<clsQMXlocalControl> QMXlocalControl;
    // The shared exchange folder, set by the local transport's constructor.
    QString HGVfolder;
};
