#!/usr/bin/python3
"""Drives the real velmora-local through AT-SPI, as a screen reader user would, on a private X
server: opens the private thread, runs the reply check on a tiny model, types and sends a message,
reads Tolva's reply, switches the runtime preset and quits.

Run inside a private D-Bus session with a keyring (scripts/with_keyring.sh):
  atspi_drive.py <velmora-local> <ui-tiny-chat-model>
Prints "N passed, N failed" at the end; exits non-zero on the first step that fails.
"""
import os
import signal
import subprocess
import sys
import time

import pyatspi

PROGRAM, MODEL_WRITER = sys.argv[1], sys.argv[2]
MODEL_ID, MODEL_FILE = "gemma-3-270m", "gemma3-270m-it-q8.litertlm"
passed = 0


def step(name, ok, detail=""):
    global passed
    if not ok:
        print(f"FAIL {name} {detail}", flush=True)
        print(f"{passed} passed, 1 failed", flush=True)
        raise SystemExit(1)
    passed += 1
    print(f"ok   {name}", flush=True)


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            value = condition()
        except Exception:  # nodes vanish while the views change
            value = None
        if value:
            return value
        time.sleep(0.2)
    return None


def nodes(root, depth=0):
    if root is None or depth > 60:
        return
    yield root
    for i in range(root.childCount):
        try:
            child = root.getChildAtIndex(i)
        except Exception:
            continue
        yield from nodes(child, depth + 1)


def find(app, name=None, description=None, role=None):
    """The first matching node, preferring one Qt reports visible (its visibility is not reliable
    for items inside flickables, so a match that is not reported visible still counts)."""
    fallback = None
    for node in nodes(app):
        try:
            if name is not None and node.name != name:
                continue
            if description is not None and node.description != description:
                continue
            if role is not None and node.getRole() != role:
                continue
            if node.getState().contains(pyatspi.STATE_VISIBLE):
                return node
            fallback = fallback or node
        except Exception:
            continue
    return fallback


def names(app):
    return sorted({f"{n.name}[{n.getRoleName()}{'' if n.getState().contains(pyatspi.STATE_VISIBLE) else ',hidden'}]"
                   for n in nodes(app) if n.name})


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "Press", "click"):
            return action.doAction(i)
    return action.doAction(0)


def start_display():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                              pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    display = b""
    while not display.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            break
        display += chunk
    os.close(read)
    return server, ":" + display.decode().strip()


def main():
    data = os.environ["XDG_DATA_HOME"]
    model = os.path.join(data, "TolvaGemmaLocal", "Models", MODEL_ID, MODEL_FILE)
    os.makedirs(os.path.dirname(model), mode=0o700)
    subprocess.run([MODEL_WRITER, model], check=True)

    server, display = start_display()
    environment = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       QT_ACCESSIBILITY="1", NO_AT_BRIDGE="0")
    os.environ["DISPLAY"] = display
    # Under the sanitizers the program's leaks are the desktop program test's business; here the
    # accessibility libraries' own allocations at exit would only blur the result.
    if "ASAN_OPTIONS" in environment:
        environment["ASAN_OPTIONS"] = environment["ASAN_OPTIONS"] + ":detect_leaks=0"
    app_process = subprocess.Popen([PROGRAM], env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   text=True)
    try:
        drive(app_process)
    finally:
        if app_process.poll() is None:
            app_process.send_signal(signal.SIGTERM)
            try:
                app_process.wait(20)
            except subprocess.TimeoutExpired:
                app_process.kill()
        server.terminate()
        server.wait(10)
    print(f"{passed} passed, 0 failed", flush=True)


def drive(app_process):
    desktop = pyatspi.Registry.getDesktop(0)

    def application():
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            if child is not None and child.name in ("Velmora Local", "velmora-local"):
                return child
        return None

    app = wait_for(application, 90)
    step("the program is on the accessibility bus", app is not None,
         [desktop.getChildAtIndex(i).name for i in range(desktop.childCount)])
    lane = wait_for(lambda: find(app, name="Private Tolva", role=pyatspi.ROLE_PUSH_BUTTON), 90)
    step("the private thread's lane is found by name", lane is not None, names(app) if app else "")
    press(lane)

    check = wait_for(lambda: find(app, name="Check private chat", role=pyatspi.ROLE_PUSH_BUTTON), 30)
    step("the reply check is offered for the tiny model", check is not None, names(app))
    press(check)
    def editable():
        for node in nodes(app):
            if node.getState().contains(pyatspi.STATE_EDITABLE) and node.getState().contains(pyatspi.STATE_ENABLED):
                return node
        return None

    composer = wait_for(editable, 120)
    step("the composer is found", composer is not None, names(app))
    send = wait_for(lambda: find(app, name="Send", role=pyatspi.ROLE_PUSH_BUTTON), 10)
    step("Send is found", send is not None)

    message = "Hello little Tolva"
    typed = False
    try:
        typed = composer.queryEditableText().setTextContents(message)
    except NotImplementedError:
        typed = False
    if not typed:
        try:
            composer.queryComponent().grabFocus()
        except NotImplementedError:
            pass
        time.sleep(0.3)
        pyatspi.Registry.generateKeyboardEvent(0, message, pyatspi.KEY_STRING)
    wait_for(lambda: send.getState().contains(pyatspi.STATE_ENABLED) and
             composer.queryText().getText(0, -1) == message, 120)
    step("the message is typed", composer.queryText().getText(0, -1) == message, composer.queryText().getText(0, -1))
    press(send)

    mine = wait_for(lambda: find(app, name=message, description="Your message"), 30)
    step("the sent message shows in the timeline", mine is not None)
    reply = wait_for(lambda: find(app, description="Tolva's reply"), 180)
    step("Tolva's reply is read", reply is not None and len(reply.name.strip()) > 0,
         reply.name if reply is not None else names(app))
    print(f"     reply: {reply.name[:80]!r}", flush=True)

    tools = find(app, name="Show chat tools", role=pyatspi.ROLE_PUSH_BUTTON)
    step("the chat tools open", tools is not None)
    press(tools)
    runtime = wait_for(lambda: find(app, name="Runtime", role=pyatspi.ROLE_PUSH_BUTTON), 10)
    if runtime is not None:
        press(runtime)
    fast = wait_for(lambda: find(app, name="Fast", role=pyatspi.ROLE_PUSH_BUTTON), 10)
    step("the Fast preset is found", fast is not None, names(app))
    press(fast)
    headline = wait_for(lambda: find(app, name="Fast active"), 10)
    step("the Fast preset is in force", headline is not None, names(app))

    quit_item = find(app, name="Quit")
    if quit_item is not None:
        press(quit_item)
    else:
        app_process.send_signal(signal.SIGTERM)
    try:
        code = app_process.wait(30)
    except subprocess.TimeoutExpired:
        code = None
    step("the program quits", code == 0, app_process.stdout.read() if code is None else f"exit {code}")


if __name__ == "__main__":
    main()
