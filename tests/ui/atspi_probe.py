#!/usr/bin/python3
"""Reads the running window through AT-SPI, as a screen reader or an outside test driver does:
every panel-button and link is found by its caption in both languages, the language switch and
clear-log are pressed through their actions, and the captions follow the switch."""
import sys
import time
from collections import Counter

import pyatspi
from gi.repository import GLib

TITLE = "Corvane 2.1"
# role, Russian caption, English caption
CONTROLS = [
    ("push button", "Прервать", "Abort"),
    ("push button", "Switch to English", "Switch to Russian"),
    ("push button", "Очистить лог", "Clear log"),
    ("push button", "Прочти это", "Read this"),
    ("push button", "Обработать", "Process"),
    ("link", "https://corvane.example.org/", "https://corvane.example.org/"),
    ("link", "corvane@example.org", "corvane@example.org"),
    ("check box", "рекурсивно", "recurcive"),
    ("page tab", "Настройки", "Setup"),
]
LOG_LINES = ["one", "two"]  # written beside the program before it starts


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def wait_for(what, probe, seconds=20, detail=lambda: ""):
    """Polls until `probe` gives something. A control that goes away while it is read (the
    window is still filling its lists) only means another round."""
    end = time.monotonic() + seconds
    last_error = ""
    while time.monotonic() < end:
        try:
            found = probe()
            if found:
                return found
        except GLib.Error as error:
            last_error = f" (last: {error.message})"
        time.sleep(0.1)
    fail("timed out waiting for " + what + last_error + detail())


def window():
    for app in pyatspi.Registry.getDesktop(0):
        for node in app or []:
            if node is not None and node.name == TITLE:
                return node
    return None


def nodes(node):
    yield node
    for child in node:
        if child is not None:
            yield from nodes(child)


def find(frame, role, name):
    return [n for n in nodes(frame) if n.getRoleName() == role and n.name == name]


def press(frame, role, name):
    found = find(frame, role, name)
    if len(found) != 1:
        fail(f"{len(found)} controls {role} '{name}'")
    action = found[0].queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        fail(f"{role} '{name}' has no press action: {names}")
    action.doAction(names.index("Press"))
    return True


def check_captions(frame, column, language):
    wanted = [(row[0], row[column]) for row in CONTROLS]
    report = []

    def all_found():
        seen = Counter((n.getRoleName(), n.name) for n in nodes(frame))  # one walk: each step is a call
        report[:] = [f"{seen[w]} controls {w[0]} named '{w[1]}'" for w in wanted if seen[w] != 1]
        return not report

    wait_for(language + " captions", all_found, 5, lambda: ": " + "; ".join(report))
    for role, name in wanted:
        print(f"{language}: {role} '{name}'")


def log_list(frame):
    for node in nodes(frame):
        if node.getRoleName() == "list" and [c.name for c in node] == LOG_LINES:
            return node
    return None


def main():
    frame = wait_for("the window", window)
    check_captions(frame, 1, "Russian")

    log = wait_for("the log list", lambda: log_list(frame))
    wait_for("Clear log pressed", lambda: press(frame, "push button", "Очистить лог"))
    wait_for("the log to clear", lambda: log.childCount == 0)
    print("clear log pressed: the log is empty")

    press(frame, "push button", "Switch to English")  # once: a second press would switch back
    wait_for("English", lambda: find(frame, "push button", "Switch to Russian"))
    check_captions(frame, 2, "English")
    press(frame, "push button", "Switch to Russian")
    wait_for("Russian", lambda: find(frame, "push button", "Switch to English"))
    check_captions(frame, 1, "Russian again")
    print("all controls found and pressed through AT-SPI")


main()
