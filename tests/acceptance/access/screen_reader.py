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
