#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# A screen reader's view of the running program, over the accessibility bus:
# every control the table names is there with its role, name and states; a
# hole and a player button are pressed through their actions; then, once
# READY is written, the lamp's and the balls count's changes must be told.
#
# Usage: screen_reader.py TABLE READY   (TABLE from access_table)

import sys
import time

import pyatspi
from gi.repository import GLib

DEADLINE = 15.0
ROLES = {"Button": "push button", "StaticText": "label"}
failures = 0


def check(ok, what):
    global failures
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    failures += 0 if ok else 1


def wait_for(probe):
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        result = probe()
        if result:
            return result
        time.sleep(0.1)
    return probe()


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "Marquelle":
            return app
    return None


def everything(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from everything(child)


def states(node):
    return {pyatspi.stateToString(s) for s in node.getState().getStates()}


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def press(node, name="Press"):
    action = node.queryAction()
    action.doAction(actions(node).index(name))


table = [line.split("\t") for line in open(sys.argv[1], encoding="utf-8").read().splitlines()]
app = wait_for(application)
if app is None:
    print("FAIL the program is not on the accessibility bus")
    sys.exit(1)
by_name = {}
for node in everything(app):
    by_name.setdefault(node.name, []).append(node)

for control, role, name, checkable, shown, own_actions in table:
    found = [n for n in by_name.get(name, []) if n.getRoleName() == ROLES[role]]
    check(len(found) == 1, f"{control}: one {ROLES[role]} named {name!r} (found {len(found)})")
    if len(found) != 1:
        continue
    node = found[0]
    st = states(node)
    if checkable == "1":
        # The bus tells the down state only: "checked" (Qt 6.4 passes no "checkable" on).
        check("checked" not in st, f"{control}: up, not checked")
    if role == "Button":
        # Every control that sends has its actions, shown or not (the knob
        # turns left and right); the controller has identified itself, so the
        # cabinet front takes input; the game buttons stay hidden for a
        # controller without a game.
        expected = own_actions.split(",")
        check(actions(node)[:len(expected)] == expected, f"{control}: actions {actions(node)}, expected {expected}")
        if shown == "1":
            check("enabled" in st, f"{control}: enabled")
        else:
            check("visible" not in st, f"{control}: hidden")

# The serial popups are named by the labels under them.
for popup, label in (("9600", "Baudrate"), ("Even", "Parity"), ("1", "Stopbits")):
    combos = [n for n in by_name.get(popup, []) if n.getRoleName() == "combo box"]
    labelled = []
    for combo in combos:
        for relation in combo.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                labelled += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    check(labelled == [label], f"the {popup!r} combo box is labelled by {labelled}, expected [{label!r}]")

# The window is the program, its status the description.
frames = [n for n in everything(app) if n.getRoleName() == "frame"]
check([f.name for f in frames] == ["Marquelle"], f"the window is named {[f.name for f in frames]}")
if frames:
    check(frames[0].description == "Connected to {Controller} locally",
          f"the window's description is {frames[0].description!r}")

# The panel is read as it is laid out: section by section, each a group,
# row by row and left to right.
def group(name):
    found = [n for n in by_name.get(name, []) if n.childCount > 0 and n.getRoleName() == "panel"]
    check(len(found) == 1, f"one group named {name!r} (found {len(found)})")
    return [found[0].getChildAtIndex(i).name for i in range(found[0].childCount)] if found else []


check(group("Player buttons") == ["White player button", "Blue player button", "Green player button",
                                  "Red player button", "Yellow player button (extra balls)", "Turning knob",
                                  "Lift ball button"], "the player buttons, left to right")
check(group("Backglass") == ["Backglass", "Reset", "Yellow RO light On", "Bump", "Lift Ball", "Yellow RO light Off",
                             "Open Ballboard keep Odd", "Open Ballboard", "Red RO light On", "Open Ballboard keep Even",
                             "Close Ballboard", "Red RO light Off"], "the backglass, row by row")
holes = [name for name in group("Cabinet Front") if name.startswith("Hole ")]
check(holes == [f"Hole {i}, up" for i in range(1, 26)], f"the holes in their order: {holes}")

# The code sheet, opened through its menu item, is a table of the codes; the
# About window is named and its close symbol is a button that closes it.
def find(role, name):
    return [n for n in everything(app) if n.getRoleName() == role and n.name == name]


def menu_item(name):
    found = [n for n in everything(app) if n.name == name and "menu item" in n.getRoleName()]
    check(len(found) == 1, f"one menu item {name!r} (found {len(found)})")
    return found[0] if found else None


def doAll(node):
    action = node.queryAction()
    action.doAction(0)


item = menu_item("Show codesheet")
if item is not None:
    doAll(item)
    sheets = wait_for(lambda: find("table", "Marquelle command codes"))
    check(len(sheets or []) == 1, "the code sheet is a table named 'Marquelle command codes'")
    if sheets:
        table = sheets[0].queryTable()
        headings = [table.getColumnDescription(c) for c in range(table.nColumns)]
        check(headings == ["Code", "Hex", "Key", "Meaning"], f"the code sheet's columns: {headings}")
        rows = [[table.getAccessibleAt(r, c).name for c in range(table.nColumns)] for r in range(table.nRows)]
        check(["H", "48"] == (next((row[:2] for row in rows if row[3] == "hole 8 down"), None)),
              "the code sheet reads hole 8's line: H, 48")
        check(len(rows) > 40 and all(row[0] and row[3] for row in rows),
              f"{len(rows)} lines, each with its code and meaning")
        frames = find("frame", "Codesheet") or find("window", "Codesheet")
        check(len(frames) == 1, "the code sheet's window is named 'Codesheet'")
    doAll(item)
    check(wait_for(lambda: not find("table", "Marquelle command codes")), "picked again, the code sheet closes")
item = menu_item("About Marquelle...")
if item is not None:
    doAll(item)
    dialogs = wait_for(lambda: find("dialog", "About Marquelle"))
    check(len(dialogs or []) == 1, "About is a dialog named 'About Marquelle'")
    closes = [n for n in everything(dialogs[0]) if n.name == "Close" and n.getRoleName() == "push button"] \
        if dialogs else []
    check(len(closes) == 1 and actions(closes[0])[:1] == ["Press"], "About's close symbol is a 'Close' button")
    if closes:
        press(closes[0])
        check(wait_for(lambda: not find("dialog", "About Marquelle")), "its press closes About")

hole = by_name["Hole 8, up"][0]
press(hole)
check(wait_for(lambda: "checked" in states(hole)), "Hole 8 pressed through its action is checked")
check(wait_for(lambda: hole.name == "Hole 8, down"), f"Hole 8 says it is down: {hole.name!r}")
press(by_name["Blue player button"][0])

# The changes the controller makes next must be told.
told = set()


WANTED = {"Yellow roll-over lamp, lit", "Balls in Playfield: 3", "description: Connected to {Other} locally",
          "Hole 8, up"}


def on_name_change(event):
    told.add(event.source.name)
    if WANTED <= told:
        pyatspi.Registry.stop()


def on_description_change(event):
    told.add("description: " + event.source.description)
    if WANTED <= told:
        pyatspi.Registry.stop()


pyatspi.Registry.registerEventListener(on_name_change, "object:property-change:accessible-name")
pyatspi.Registry.registerEventListener(on_description_change, "object:property-change:accessible-description")
GLib.timeout_add(500, lambda: open(sys.argv[2], "w").close() or False)
# Pressed again, the hole comes up: no command, and its new name is told.
GLib.timeout_add(600, lambda: press(hole) or False)
GLib.timeout_add(int(DEADLINE * 1000), lambda: pyatspi.Registry.stop() or False)
pyatspi.Registry.start()
check("Yellow roll-over lamp, lit" in told, "the lamp's change was told")
check("Balls in Playfield: 3" in told, "the balls count's change was told")
check("description: Connected to {Other} locally" in told, "the new status was told as the window's description")
check("Hole 8, up" in told, "the hole's coming up was told")
sys.exit(1 if failures else 0)
