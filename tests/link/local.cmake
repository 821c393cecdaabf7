# SPDX-License-Identifier: MIT
marquelle_add_test(tst_clsQMXlocalControl tst_clsQMXlocalControl.cpp)
