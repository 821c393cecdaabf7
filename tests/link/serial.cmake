# SPDX-License-Identifier: MIT
marquelle_add_test(tst_SerialSettings tst_SerialSettings.cpp)
marquelle_add_test(tst_clsSerialUSB tst_clsSerialUSB.cpp)
