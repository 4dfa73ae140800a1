#!/usr/bin/env python3
"""Walks what a screen reader sees of one set of the program's windows.

Run on its own session bus (dbus-run-session) and display (xvfb-run): the
accessibility bus is started for it, marked enabled as a screen reader
marks it, and the windows program is started and walked with pyatspi.
Fails when an interactive control has no name, when the main window is
announced as a dialog, or when a window's expected text is missing.
"""
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_TREE, pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_MENU, pyatspi.ROLE_PAGE_TAB,
}

# What each set must show: window titles, and texts somewhere in the tree.
EXPECTED = {
    "main": {"windows": ["Nuvella Connect"], "texts": ["You are online"]},
    "finder": {"windows": ["Wi-Fi Finder", "Hotspot Details"], "texts": ["Location Type", "Cafe Central"]},
    "wizard": {"windows": ["EQA Wizard"] * 4,
               "texts": ["Click Finish to complete the EQA setup.", "User name", "Password"]},
}


def enable_accessibility_bus():
    # What a screen reader does when it starts: the program reads this flag.
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                    "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                    "variant:boolean:true"], check=True, stdout=subprocess.DEVNULL)


def find_application(name, deadline):
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        time.sleep(0.5)
    return None


def walk(node, depth=0, path=""):
    if node is None or depth > 60:
        return
    yield node, path
    try:
        count = node.childCount
    except Exception:
        return
    # Large tables: their cells are many and alike.
    if node.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE):
        count = min(count, 20)
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1, f"{path}/{node.getRoleName()}[{i}]")


def texts_of(node):
    found = [node.name or "", node.description or ""]
    try:
        text = node.queryText()
        found.append(text.getText(0, -1))
    except NotImplementedError:
        pass
    except Exception:
        pass
    return found


def in_web_document(node):
    while node is not None:
        if node.getRole() == pyatspi.ROLE_DOCUMENT_WEB:
            return True
        node = node.parent
    return False


# The status line's changes as a screen reader hears them: (role, new name).
announced = []


def on_name_changed(event):
    try:
        announced.append((event.source.getRole(), event.source.name))
    except Exception:
        pass


def check(app, windows_set):
    problems = []
    seen_texts = set()
    frames = [app.getChildAtIndex(i) for i in range(app.childCount)]
    titles = sorted(f.name for f in frames if f is not None)
    for title in EXPECTED[windows_set]["windows"]:
        if titles.count(title) < EXPECTED[windows_set]["windows"].count(title):
            problems.append(f"window {title!r} missing; windows: {titles}")
    for frame in frames:
        if frame is None:
            continue
        if frame.name == "Nuvella Connect" and frame.getRole() == pyatspi.ROLE_DIALOG:
            problems.append("the main window is announced as a dialog")
        for node, path in walk(frame):
            role = node.getRole()
            for text in texts_of(node):
                seen_texts.add(text.strip())
            # Table cells and the page's own elements are named by their content.
            if role in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_COLUMN_HEADER) or in_web_document(node):
                continue
            if role in INTERACTIVE and not (node.name or "").strip():
                states = node.getState()
                if states.contains(pyatspi.STATE_SHOWING) or role != pyatspi.ROLE_MENU_ITEM:
                    problems.append(f"unnamed {node.getRoleName()} at {frame.name}{path}")
        if frame.name == "Nuvella Connect":
            status = [n for n, _ in walk(frame) if n.getRole() == pyatspi.ROLE_STATUS_BAR]
            if not status:
                problems.append("the status line is not a status bar")
    if windows_set == "main" and (pyatspi.ROLE_STATUS_BAR, "Online") not in announced:
        problems.append("the status line's change to \"Online\" was not announced")
    for expected in EXPECTED[windows_set]["texts"]:
        if not any(expected in text for text in seen_texts):
            problems.append(f"text {expected!r} not in the tree")
    return problems


def main():
    program, windows_set = sys.argv[1], sys.argv[2]
    enable_accessibility_bus()
    pyatspi.Registry.registerEventListener(on_name_changed, "object:property-change:accessible-name")
    shown = subprocess.Popen([program, windows_set])
    try:
        deadline = time.time() + 90
        app = find_application("nuvella-connect", deadline)
        if app is None:
            print("the program never reached the accessibility bus")
            return 1
        # The windows, and the page's document, arrive one after another.
        problems = ["nothing walked yet"]
        while time.time() < deadline:
            problems = check(app, windows_set)
            if not problems:
                break
            # Events arrive while the main context runs.
            until = time.time() + 1
            while time.time() < until:
                GLib.MainContext.default().iteration(False)
                time.sleep(0.02)
        for problem in problems:
            print(problem)
        print(f"{windows_set}: {'ok' if not problems else 'FAILED'}")
        return 0 if not problems else 1
    finally:
        shown.terminate()
        try:
            shown.wait(10)
        except subprocess.TimeoutExpired:
            shown.kill()


if __name__ == "__main__":
    sys.exit(main())
