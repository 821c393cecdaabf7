#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Reads the traffic list of a running program over the accessibility bus, as
# Orca does: the table named "Traffic", its size, its column headers, the
# cells of a row and the selected row. Prints what it read, one item a line.
#
# Usage: traffic_screen_reader.py APPLICATION-NAME ROW

import sys
import time

import pyatspi

name, row = sys.argv[1], int(sys.argv[2])


def find_table(node):
    if node is None:
        return None
    if node.getRoleName() == "table" and node.name == "Traffic":
        return node
    for i in range(node.childCount):
        found = find_table(node.getChildAtIndex(i))
        if found is not None:
            return found
    return None


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


table = None
end = time.monotonic() + 15
while table is None and time.monotonic() < end:
    table = find_table(application())
    if table is None:
        time.sleep(0.1)
if table is None:
    print("no table named Traffic")
    sys.exit(1)
cells = table.queryTable()
print(f"rows {cells.nRows}")
print(f"columns {cells.nColumns}")
for column in range(cells.nColumns):
    print(f"header {column} {cells.getColumnHeader(column).name}")
for column in range(cells.nColumns):
    print(f"cell {row} {column} {cells.getAccessibleAt(row, column).name}")
print(f"selected {' '.join(str(r) for r in cells.getSelectedRows())}")
print(f"children {table.childCount}")
