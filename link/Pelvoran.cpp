// SPDX-License-Identifier: MIT
#include "link/Pelvoran.h"

#include "link/clsQMXlocalControl.h"

// Defined here, where clsQMXlocalControl is complete, so unique_ptr can destroy it.
Pelvoran::Pelvoran() = default;
Pelvoran::~Pelvoran() = default;
