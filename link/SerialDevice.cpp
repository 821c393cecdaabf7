// SPDX-License-Identifier: MIT
#include "link/SerialDevice.h"

SerialDevice::~SerialDevice() = default;
