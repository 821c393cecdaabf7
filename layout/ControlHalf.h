// SPDX-License-Identifier: MIT
#pragma once

namespace ControlPress {

// Where a round control is pressed; only the knob tells its halves apart.
enum class Half { Whole, Left, Right };

} // namespace ControlPress
