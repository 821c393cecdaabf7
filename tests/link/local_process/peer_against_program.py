#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Plays the controller program against the built program through the shared
# folder "Hathergrove", from a process of its own, on the X display this test
# runs on. openbox manages the window, so that Alt+F4 closes it the way a user
# does and the program's closing runs.
#
# Usage (through isolated.sh --x11-openbox): peer_against_program.py PROGRAM

import os
import shutil
import subprocess
import sys
import tempfile
import time

# Longest wait for any one event; generous, for a loaded two-core machine.
DEADLINE = 15.0
# The panel's size without a menu bar; anything above it is the menu bar.
PANEL_HEIGHT = 756
# Window coordinates of the controls the test looks at.
HOLE_8_CENTRE = (235, 199)
BALLS_COUNT = (463, 158, 37, 20)  # x, y, width, height of the balls count


class Failure(Exception):
    pass


def wait_for(what, probe, timeout=DEADLINE, interval=0.001):
    end = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > end:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def run(*args):
    return subprocess.run(args, capture_output=True, text=True)


class Exchange:
    """Our side of the shared folder: writes "toQMX" whole, reads "fromQMX"."""

    def __init__(self, folder):
        self.folder = folder
        self.incoming = os.path.join(folder, "toQMX")
        self.outgoing = os.path.join(folder, "fromQMX")
        self.offset = 0
        self.pending = b""

    def write(self, data):
        # The program may take the file up at any moment: it must never see it
        # half written, so it is written under another name and then renamed.
        wait_for('the program to take up the previous "toQMX"', lambda: not os.path.exists(self.incoming))
        fd, part = tempfile.mkstemp(prefix="peer-", dir=self.folder)
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.rename(part, self.incoming)

    def waiting(self):
        return os.path.exists(self.incoming)

    def taken_up(self, what):
        wait_for(f'the program to take up "toQMX" ({what})', lambda: not self.waiting())

    def _read(self):
        try:
            with open(self.outgoing, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except FileNotFoundError:
            return
        self.offset += len(data)
        self.pending += data

    def lines(self):
        """Complete lines written since the last call (a tick writes its lines in one go)."""
        self._read()
        complete, _, self.pending = self.pending.rpartition(b"\n")
        if not complete and not _:
            return []
        return [line.decode("utf-8", "backslashreplace") for line in complete.split(b"\n")]

    def expect(self, expected, what):
        got = wait_for(f"{expected} in fromQMX ({what})", self.lines)
        if got != expected:
            raise Failure(f"{what}: fromQMX received {got}, expected {expected}")

    def expect_nothing_yet(self, what):
        got = self.lines()
        if got:
            raise Failure(f"{what}: fromQMX received {got}, expected nothing")


class Window:
    def __init__(self, app):
        def shown():
            if app.poll() is not None:
                raise Failure(f"the program ended with status {app.returncode} before its window appeared")
            return run("xdotool", "search", "--pid", str(app.pid), "--onlyvisible", "--name", ".").stdout.split()

        found = wait_for("the main window", shown)
        self.id = found[0]
        self.measure()

    def measure(self):
        geometry = dict(
            line.split("=", 1) for line in run("xdotool", "getwindowgeometry", "--shell", self.id).stdout.split())
        self.width = int(geometry["WIDTH"])
        self.height = int(geometry["HEIGHT"])
        # The panel fills the window below the menu bar, if there is one.
        self.top = self.height - PANEL_HEIGHT

    def title(self):
        return run("xdotool", "getwindowname", self.id).stdout.rstrip("\n")

    def expect_title(self, expected):
        try:
            wait_for(f'the title "{expected}"', lambda: self.title() == expected)
        except Failure:
            raise Failure(f'title is "{self.title()}", expected "{expected}"')

    def click(self, x, y):
        self.measure()
        result = run("xdotool", "mousemove", "--window", self.id, str(x), str(y + self.top), "mousedown", "1",
                     "sleep", "0.1", "mouseup", "1")
        if result.returncode != 0:
            raise Failure(f"xdotool click failed: {result.stderr}")

    def pixels(self, x, y, width, height):
        """Raw RGB of a rectangle of the panel, from a screenshot of the window."""
        self.measure()
        shot = subprocess.run(["import", "-window", self.id, "-depth", "8", "rgb:-"], capture_output=True)
        if shot.returncode != 0 or len(shot.stdout) != self.width * self.height * 3:
            return None
        rows = [shot.stdout[((y + self.top + r) * self.width + x) * 3:((y + self.top + r) * self.width + x + width) * 3]
                for r in range(height)]
        return b"".join(rows)

    def viewable(self):
        return "IsViewable" in run("xwininfo", "-id", self.id).stdout

    def close_as_user(self):
        # openbox binds Alt+F4 to closing the active window; the key goes
        # through the X server as if typed, not to the window directly.
        run("xdotool", "windowactivate", "--sync", self.id)
        result = run("xdotool", "key", "--clearmodifiers", "alt+F4")
        if result.returncode != 0:
            raise Failure(f"xdotool key failed: {result.stderr}")


def echo_chain(exchange, messages, terminator):
    """Writes each message in a "toQMX" of its own and, as soon as the program has
    taken it up, the next one. An echo read from "fromQMX" while the next file
    still waits was written by the tick that read its message: the tick after
    would have taken that file up first. Returns how many echoes were seen so."""
    files = messages + [terminator]
    expected = [m.decode().rstrip("\n") for m in messages]
    echoes = []
    exchange.write(files[0])
    proven = 0
    for i, message in enumerate(messages):
        exchange.taken_up(repr(message))
        gone = time.monotonic()
        exchange.write(files[i + 1])
        # Only a prompt write counts: a late one could come after the next tick.
        prompt = time.monotonic() - gone < 0.010
        if len(echoes) > i:
            continue  # read earlier, together with the one before (this process was held up)
        echoes += wait_for(f"the echo of {message!r} in fromQMX", exchange.lines)
        if echoes != expected[:len(echoes)]:
            raise Failure(f"fromQMX received {echoes} for {expected[:i + 1]}")
        if prompt and exchange.waiting():
            proven += 1
    exchange.taken_up(repr(terminator))
    echoes += exchange.lines()
    if echoes != expected:
        raise Failure(f"fromQMX received {echoes} for {expected}")
    return proven


def play(program, folder, log):
    exchange = Exchange(folder)
    app = None
    try:
        app = subprocess.Popen([program], stdout=log, stderr=subprocess.STDOUT)
        window = Window(app)
        print(f"window {window.id}: {window.width}x{window.height}, panel starts at y {window.top}")

        exchange.expect(["?"], "first probe after start")
        window.expect_title("Ready for local communication")
        print("ok   first probe and title after start")

        exchange.write(b"{PalmSprings}\n")
        exchange.taken_up("identity token")
        window.expect_title("Connected to {PalmSprings} locally")
        exchange.expect_nothing_yet("identity token")
        print("ok   identity token recorded: title names the peer")

        exchange.write(b"?\n")
        exchange.expect(["{Dovrenkast}"], "probe with the peer known")
        print("ok   probe answered with the identity token only")

        messages = [b"q\n", b"l\n", b"h\n"] * 2
        proven = echo_chain(exchange, messages, b"* end of echoes *\n")
        if proven == 0:
            raise Failure("no echo was in fromQMX before the next toQMX was taken up: "
                          "echoes are not written in the tick that reads their message")
        print(f"ok   q, l, h echoed, {proven} of {len(messages)} seen written in the tick that read them")

        # "q" set the count to 0. A raw 0xB3 (invalid as UTF-8) shows 3; a raw
        # 0xB0 shows 0 again, so the byte is read as a count, not just as change.
        exchange.expect_nothing_yet("star frame")
        zero = wait_for("a screenshot", lambda: window.pixels(*BALLS_COUNT))
        exchange.write(b"\xb3\n")
        exchange.taken_up("balls byte 0xB3")
        wait_for("the balls count to change after 0xB3", lambda: window.pixels(*BALLS_COUNT) not in (None, zero))
        exchange.write(b"\xb0\n")
        exchange.taken_up("balls byte 0xB0")
        wait_for("the balls count to show 0 again after 0xB0", lambda: window.pixels(*BALLS_COUNT) == zero)
        exchange.expect_nothing_yet("balls bytes")
        print("ok   raw balls bytes 0xB3 and 0xB0 change the balls count")

        window.click(*HOLE_8_CENTRE)
        exchange.expect(["H"], "click on hole 8")
        print("ok   click on hole 8 sends H")

        window.close_as_user()
        wait_for("the window to close after Alt+F4", lambda: not window.viewable())
        # The window is hidden only after its closing has run, so the notice
        # must be there already: the transport's next tick must not be needed.
        got = exchange.lines()
        if got != ["\\"]:
            raise Failure(f'fromQMX received {got} by the time the window closed, expected ["\\"]')
        try:
            status = app.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end after its window closed")
        exchange.expect_nothing_yet("after the closing")
        with open(exchange.outgoing, "rb") as f:
            if not f.read().endswith(b"\\\n"):
                raise Failure('fromQMX does not end with the line "\\"')
        if status != 0:
            raise Failure(f"the program ended with status {status}")
        print('ok   Alt+F4 closes the program, which appends "\\" as the last line before its window goes')
    finally:
        if app is not None and app.poll() is None:
            app.kill()
            app.wait()


def main():
    if len(sys.argv) != 2:
        print("usage: peer_against_program.py PROGRAM", file=sys.stderr)
        return 2
    # Only inside the throw-away home of isolated.sh, never the user's own.
    if "MARQUELLE_TEST_HOME" not in os.environ or "DISPLAY" not in os.environ:
        print("FAIL: run through tests/isolated.sh --x11-openbox", file=sys.stderr)
        return 2
    for tool in ("xdotool", "xwininfo", "import"):
        if shutil.which(tool) is None:
            print(f"FAIL: {tool} is missing (tools/install-deps.sh installs it)", file=sys.stderr)
            return 2
    # The other program owns the shared folder: the program never creates it.
    folder = os.path.join(os.environ["XDG_DATA_HOME"], "Hathergrove")
    os.makedirs(folder)
    with tempfile.TemporaryFile() as log:
        try:
            play(sys.argv[1], folder, log)
        except Failure as failure:
            print(f"FAIL {failure}")
            log.seek(0)
            output = log.read().decode(errors="replace")
            if output:
                print("output of the program:\n" + output)
            return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
