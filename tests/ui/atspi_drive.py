#!/usr/bin/python3
"""Drives the real velmora-local through AT-SPI, as a screen reader user would, on a private X
server. Every control is found by its accessible name; the keyboard is the X server's own (XTest),
since Qt Quick offers no editable-text interface to type through.

  atspi_drive.py MODE <velmora-local> <ui-tiny-chat-model> <ui-models-hub> <ui-account-server> <ui-fake-pam>
  chat: a tiny model is already installed. Two copies start at once on the fresh home: one hands
      over and exits 0, the other runs. Open the private thread, run the reply check, type and send
      a message, read Tolva's reply, switch the runtime preset (the chip in force reports it is
      checked), arm a reply lens (checked too), start a new chat (no earlier bubble still reported
      showing), open the Models page; with no tray on this desktop, closing the window quits. Start
      again with the app lock on (PAM stood in for by ui-fake-pam) and a tray (tray_host.py): the
      login password opens the workspace and the saved conversation's row, laid out and named;
      the tray's menu names the lane. Closed, the window leaves the program running and locked
      (the tray says so); a second start exits 0 within seconds and brings the window back with
      its lock gate; the password opens it; closed again, "Open Velmora Local" from the tray brings
      the gate, the password the workspace; a click on the icon brings it back, and "Open Tolva
      Pet" the pet, which asked the window manager for every workspace; quit through the menu
      (whose names carry no "&"). No run prints a QML warning.
  first-run: a fresh home with the hub at a local HTTPS server (HF_ENDPOINT, its certificate
      trusted through SSL_CERT_FILE): Models tab, download the recommended model, quick reply
      check, back to the chat, type and send, a private reply.
  sign-in: a fresh home with the account server at a local HTTPS server (VELMORA_BASE_URL, its
      certificate trusted through SSL_CERT_FILE): Connect Velmora, the phone number, the code
      texted, consent, signed in; signed out again from the story page; the server saw the code typed.
  signed-in-import: signed in as above, a small chat export in Downloads is imported through the
      finder's file chooser (which opens there; its name typed into the dialog's file name field);
      the imported conversation is in the vault browser, and once the contacts folder is
      connected the friend it names is on the People screen; the Wallet and Models pages open.

Run inside a private D-Bus session with a keyring (scripts/with_keyring.sh). Prints one line per
step; exits 0 when all pass, 1 on the first that fails, 77 when Xvfb or AT-SPI is missing.
"""
import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
MODE, PROGRAM, MODEL_WRITER, HUB, ACCOUNT_SERVER, FAKE_PAM = sys.argv[1:7]
TRAY_HOST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tray_host.py")
MODEL_ID, MODEL_FILE = "gemma-3-270m", "gemma-3-270m-it-Q8_0.gguf"
REGISTRY = ("/usr/libexec/at-spi2-registryd", "/usr/lib/at-spi2-core/at-spi2-registryd")

try:
    import pyatspi
except ImportError:
    print("SKIP python3-pyatspi is not installed", flush=True)
    raise SystemExit(SKIPPED)
if shutil.which("Xvfb") is None:
    print("SKIP Xvfb is not installed", flush=True)
    raise SystemExit(SKIPPED)
if not any(os.path.exists(path) for path in REGISTRY):
    print("SKIP the AT-SPI registry (at-spi2-core) is not installed", flush=True)
    raise SystemExit(SKIPPED)

passed = 0
current_app = None
started = time.monotonic()


def step(name, ok, detail=""):
    global passed
    if not ok:
        print(f"FAIL {name} {detail}", flush=True)
        if current_app is not None:
            print(f"     dialogs: {dialogs(current_app)}", flush=True)
        print(f"{passed} passed, 1 failed", flush=True)
        raise SystemExit(1)
    passed += 1
    print(f"ok   {name} ({time.monotonic() - started:.1f} s)", flush=True)


def wait_for(condition, seconds, interval=0.1):
    deadline = time.monotonic() + seconds
    while True:
        try:
            value = condition()
        except Exception:  # nodes vanish while the views change, or the program is busy
            value = None
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


def nodes(root, depth=0, hidden=False):
    """The tree under root; without hidden, what is on screen only (a hidden item's children are
    hidden too, and skipping them keeps each look at the tree short)."""
    if root is None or depth > 60:
        return
    yield root
    if not hidden and depth > 0 and not showing(root):
        return
    for i in range(root.childCount):
        try:
            child = root.getChildAtIndex(i)
        except Exception:
            continue
        yield from nodes(child, depth + 1, hidden)


def showing(node):
    try:
        states = node.getState()
    except Exception:  # gone meanwhile
        return False
    return states.contains(pyatspi.STATE_VISIBLE) and states.contains(pyatspi.STATE_SHOWING)


def find(app, name=None, description=None, role=None, enabled=False, hidden=False):
    """The first matching node, preferring one Qt reports showing (its visibility is not reliable
    for items inside flickables, so a match that is not reported showing still counts)."""
    fallback = None
    for node in nodes(app, hidden=hidden):
        try:
            if name is not None and node.name != name:
                continue
            if description is not None and node.description != description:
                continue
            if role is not None and node.getRole() != role:
                continue
            if enabled and not node.getState().contains(pyatspi.STATE_ENABLED):
                continue
            if showing(node):
                return node
            fallback = fallback or node
        except Exception:
            continue
    return fallback


def names(app):
    found = set()
    for node in nodes(app, hidden=True):
        try:
            if node.name:
                found.add(f"{node.name}[{node.getRoleName()}{'' if showing(node) else ',hidden'}]")
        except Exception:
            continue
    return sorted(found)


def dialogs(app):
    """What the open dialogs say (an error the program shows explains a failed step)."""
    said = []
    for node in nodes(app):
        try:
            if node.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT) and showing(node):
                said += [f"{inner.name!r} {inner.description!r}" for inner in nodes(node) if inner.name]
        except Exception:
            continue
    return said


def press(node):
    """Presses through the node's action. A busy program (the sanitizers, a loaded machine) may
    answer after the bus's timeout, though the press arrived: the steps after it tell."""
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    index = next((i for i, name in enumerate(names) if name in ("press", "Press", "click")), 0)
    try:
        action.doAction(index)
    except Exception as error:
        if "Did not receive a reply" not in str(error):
            raise
        print("     (the press was not acknowledged in time)", flush=True)


class Keyboard:
    """The X server's test input: the pointer and the keys, as a user's would arrive."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XKeycodeToKeysym.restype = ctypes.c_ulong
        self.x11.XKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
        self.x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError(f"cannot open display {display}")

    def close(self):
        self.x11.XCloseDisplay(self.display)

    def click(self, node, button=1):
        """Moves the pointer to the middle of the node, gives its window the keyboard (no window
        manager does here) and clicks (button 3: the right one)."""
        x, y, width, height = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.xtst.XTestFakeMotionEvent(self.display, -1, x + width // 2, y + height // 2, 0)
        self.x11.XSync(self.display, 0)
        root, child = ctypes.c_ulong(), ctypes.c_ulong()
        scratch = [ctypes.c_int() for _ in range(4)]
        mask = ctypes.c_uint()
        self.x11.XQueryPointer(self.display, self.x11.XDefaultRootWindow(self.display), ctypes.byref(root),
                               ctypes.byref(child), *[ctypes.byref(value) for value in scratch], ctypes.byref(mask))
        if child.value:
            self.x11.XSetInputFocus(self.display, child.value, 2, 0)  # RevertToParent, CurrentTime
        self.xtst.XTestFakeButtonEvent(self.display, button, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.display, button, 0, 0)
        self.x11.XSync(self.display, 0)

    def key(self, keysym, shifted=False):
        code = self.x11.XKeysymToKeycode(self.display, keysym)
        if code == 0:
            raise RuntimeError(f"no key for keysym {keysym:#x}")
        shift = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(b"Shift_L"))
        shifted = shifted or self.x11.XKeycodeToKeysym(self.display, code, 0) != keysym
        if shifted:
            self.xtst.XTestFakeKeyEvent(self.display, shift, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        if shifted:
            self.xtst.XTestFakeKeyEvent(self.display, shift, 0, 0)
        self.x11.XSync(self.display, 0)

    def control(self, letter):
        """Control and a letter, as a shortcut is pressed."""
        control = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(b"Control_L"))
        self.xtst.XTestFakeKeyEvent(self.display, control, 1, 0)
        self.key(ord(letter))
        self.xtst.XTestFakeKeyEvent(self.display, control, 0, 0)
        self.x11.XSync(self.display, 0)

    def window_property(self, title, name):
        """The 32-bit values of a property on the top-level window of that title (WM_NAME), as a
        window manager reads them; None when no such window or property."""
        x11 = self.x11
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 4
        x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                           ctypes.c_long, ctypes.c_int, ctypes.c_ulong] + [ctypes.c_void_p] * 5
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        x11.XQueryTree(self.display, x11.XDefaultRootWindow(self.display), ctypes.byref(root), ctypes.byref(parent),
                       ctypes.byref(children), ctypes.byref(count))
        windows = [children[i] for i in range(count.value)]
        if children:
            x11.XFree(children)
        for window in windows:
            fetched = ctypes.c_char_p()
            if not x11.XFetchName(self.display, window, ctypes.byref(fetched)) or not fetched.value:
                continue
            named = fetched.value.decode(errors="replace")
            x11.XFree(fetched)
            if named != title:
                continue
            kind, form = ctypes.c_ulong(), ctypes.c_int()
            items, after = ctypes.c_ulong(), ctypes.c_ulong()
            data = ctypes.POINTER(ctypes.c_ulong)()  # format-32 items come as C longs
            atom = x11.XInternAtom(self.display, name.encode(), 0)
            if x11.XGetWindowProperty(self.display, window, atom, 0, 64, 0, 0, ctypes.byref(kind), ctypes.byref(form),
                                      ctypes.byref(items), ctypes.byref(after), ctypes.byref(data)) != 0 or not data:
                continue
            # Xlib hands format-32 items over as C longs, a CARDINAL of all ones sign-extended.
            values = [data[i] & 0xFFFFFFFF for i in range(items.value)] if form.value == 32 else []
            x11.XFree(data)
            return values
        return None

    def atom(self, name):
        self.x11.XInternAtom.restype = ctypes.c_ulong
        self.x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        return self.x11.XInternAtom(self.display, name.encode(), 0)

    def type(self, text):
        for character in text:
            if not " " <= character <= "~":
                raise ValueError(f"only printable ASCII is typed, not {character!r}")
            self.key(ord(character))  # Latin-1 keysyms are the characters' own codes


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
    if not display.strip():
        server.wait(10)
        step("the X server starts", False, f"Xvfb exited with {server.returncode}")
    return server, ":" + display.decode().strip()


def start_hub(folder):
    """The local HTTPS hub: its address, the certificate to trust and the served model's name."""
    hub = subprocess.Popen([HUB, folder], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    base, certificate, model = (hub.stdout.readline().strip() for _ in range(3))
    step("the local hub serves the recommended model", base.startswith("https://") and os.path.isfile(certificate),
         f"{base!r} {certificate!r}")
    return hub, base, certificate, model


def start_account_server():
    """The local HTTPS account server: its address and the certificate to trust."""
    server = subprocess.Popen([ACCOUNT_SERVER], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    base, certificate = (server.stdout.readline().strip() for _ in range(2))
    step("the local account server answers", base.startswith("https://") and os.path.isfile(certificate),
         f"{base!r} {certificate!r}")
    return server, base, certificate


class Tray:
    """The program's tray icon as the desktop's tray (tray_host.py) has it: its menu over
    com.canonical.dbusmenu and its click over org.kde.StatusNotifierItem, on the session bus."""

    def __init__(self):
        from gi.repository import Gio, GLib
        self.Gio, self.GLib = Gio, GLib
        self.host = subprocess.Popen(["/usr/bin/python3", TRAY_HOST], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True)
        step("the desktop's tray is up", self.host.stdout.readline().strip() == "ready")
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.service = None

    def close(self):
        self.host.stdin.close()
        self.host.wait(10)

    def _call(self, path, interface, method, parameters, reply):
        GLib = self.GLib
        return self.bus.call_sync(self.service, path, interface, method, parameters,
                                  GLib.VariantType(reply) if reply else None, self.Gio.DBusCallFlags.NONE, 20000,
                                  None).unpack()

    def wait_for_icon(self, seconds):
        """The program registered its icon with the tray."""
        line = wait_for(lambda: self.host.stdout.readline().strip(), seconds)
        self.service = line.split(" ", 1)[1] if line and line.startswith("item ") else None
        step("the program's icon is in the tray", self.service is not None, repr(line))

    def _menu(self):
        return self._call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                          self.GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")), "(v)")[0]

    def rows(self):
        """The menu's rows a user sees, in order: (id, label, enabled); a divider reads "—". As a
        tray does before it shows the menu, it says it is about to."""
        self._call(self._menu(), "com.canonical.dbusmenu", "AboutToShow", self.GLib.Variant("(i)", (0,)), "(b)")
        _, (_, _, children) = self._call(self._menu(), "com.canonical.dbusmenu", "GetLayout",
                                         self.GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
        shown = []
        for identifier, properties, _ in children:
            if not properties.get("visible", True):
                continue
            label = "—" if properties.get("type") == "separator" else properties.get("label", "")
            shown.append((identifier, label, properties.get("enabled", True)))
        return shown

    def labels(self):
        return [label for _, label, _ in self.rows()]

    def choose(self, label):
        """Clicks the menu's row of that label."""
        found = [identifier for identifier, shown, enabled in self.rows() if shown == label and enabled]
        step(f'the tray\'s menu offers "{label}"', found, self.labels())
        self._call(self._menu(), "com.canonical.dbusmenu", "Event",
                   self.GLib.Variant("(isvu)", (found[0], "clicked", self.GLib.Variant("i", 0), 0)), None)

    def click_icon(self):
        self._call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                   self.GLib.Variant("(ii)", (0, 0)), None)


def requests_seen(server):
    """Ends the account server and returns the requests it had, one "METHOD path" each."""
    server.stdin.close()
    seen = server.stdout.read().splitlines()
    server.wait(30)
    return seen


# The download is refused unless the disk has room for the recommended model's full catalog size
# (3.1 GB and a margin), though the hub serves a tiny file. A small disk borrows a RAM-backed folder.
ROOM_NEEDED = int(6.5 * 2**30)


def free_bytes(path):
    volume = os.statvfs(path)
    return volume.f_bavail * volume.f_frsize


def make_room(environment):
    """Points the program's data, cache and Documents folders at a volume with room; returns it to remove."""
    home = os.environ["HOME"]
    if free_bytes(home) >= ROOM_NEEDED:
        return None
    for candidate in ("/dev/shm", os.environ.get("XDG_RUNTIME_DIR", "")):
        if candidate and os.path.isdir(candidate) and os.access(candidate, os.W_OK) and \
                free_bytes(candidate) >= ROOM_NEEDED:
            folder = tempfile.mkdtemp(prefix="velmora-atspi-", dir=candidate)
            environment["XDG_DATA_HOME"] = os.path.join(folder, "data")
            environment["XDG_CACHE_HOME"] = os.path.join(folder, "cache")  # downloads land here first
            os.makedirs(os.path.join(folder, "Documents"))
            documents = os.path.join(home, "Documents")
            if os.path.isdir(documents) and not os.path.islink(documents):
                os.rmdir(documents)
            os.symlink(os.path.join(folder, "Documents"), documents)
            print(f"     the home's disk has {free_bytes(home) / 2**30:.1f} GB free; the program's data goes to {folder}",
                  flush=True)
            return folder
    print(f"SKIP the recommended model's download needs {ROOM_NEEDED / 2**30:.1f} GB free; the disk has "
          f"{free_bytes(home) / 2**30:.1f} GB and no RAM-backed folder has room", flush=True)
    raise SystemExit(SKIPPED)


def main():
    if MODE not in ("chat", "first-run", "sign-in", "signed-in-import"):
        raise SystemExit(f"unknown mode {MODE}")
    environment = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                       NO_AT_BRIDGE="0")
    # Under the sanitizers the program's leaks are the desktop program test's business; here the
    # accessibility libraries' own allocations at exit would only blur the result.
    if "ASAN_OPTIONS" in environment:
        environment["ASAN_OPTIONS"] += ":detect_leaks=0"
    work = tempfile.mkdtemp(prefix="atspi-")  # in the wrapper's private home
    hub = None
    account = None
    roomy = None
    if MODE in ("sign-in", "signed-in-import"):
        account, base, certificate = start_account_server()
        environment.update(VELMORA_BASE_URL=base, SSL_CERT_FILE=certificate)
    elif MODE == "chat":
        model = os.path.join(os.environ["XDG_DATA_HOME"], "TolvaGemmaLocal", "Models", MODEL_ID, MODEL_FILE)
        os.makedirs(os.path.dirname(model), mode=0o700)
        subprocess.run([MODEL_WRITER, model], check=True)
    else:
        roomy = make_room(environment)
        hub, base, certificate, model_name = start_hub(work)
        environment.update(HF_ENDPOINT=base, SSL_CERT_FILE=certificate)

    export = write_export() if MODE == "signed-in-import" else None
    server, display = start_display()
    environment["DISPLAY"] = os.environ["DISPLAY"] = display
    keyboard = Keyboard(display)
    log_path = os.path.join(work, "program.log")
    log = open(log_path, "w")
    tray = None
    ok = False
    app_process = None
    try:
        if MODE == "chat":
            app_process = start_twice_at_once(environment, log, log_path)
        else:
            app_process = subprocess.Popen([PROGRAM], env=environment, stdout=log, stderr=subprocess.STDOUT)
        app = open_application(app_process.pid)
        if MODE == "chat":
            drive_chat(app, app_process, keyboard)
            no_qml_warnings(log_path, "while starting, replying and quitting")
            # Started again, locked, on a desktop with a tray: the program shows the conversation it
            # saved once the password is given, and the tray always leads back to it.
            tray = Tray()
            locked = with_app_lock(environment)
            app_process = subprocess.Popen([PROGRAM], env=locked, stdout=log, stderr=subprocess.STDOUT)
            app = open_application(app_process.pid)
            drive_locked_restart(app, app_process, keyboard, tray, locked, log, "Hello little Tolva")
        elif MODE == "sign-in":
            sign_in(app, keyboard)
            sign_out(app)
            quit_program(app, app_process, keyboard)
            code_reached_server(account)
            account = None
        elif MODE == "signed-in-import":
            sign_in(app, keyboard)
            drive_import(app, keyboard, export)
            quit_program(app, app_process, keyboard)
            code_reached_server(account)
            account = None
        else:
            drive_first_run(app, app_process, keyboard, model_name)
        no_qml_warnings(log_path, "in the whole run")
        ok = True
    finally:
        if tray is not None:
            tray.close()
        if app_process is not None and app_process.poll() is None:
            app_process.send_signal(signal.SIGTERM)
            try:
                app_process.wait(30)
            except subprocess.TimeoutExpired:
                app_process.kill()
                app_process.wait()
        log.close()
        if not ok:
            with open(log_path, errors="replace") as output:
                print("--- the program's output (last 80 lines):\n" + "".join(output.readlines()[-80:]), flush=True)
        keyboard.close()
        server.terminate()
        server.wait(10)
        if hub is not None:
            hub.stdin.close()
            hub.wait(30)
        if account is not None:
            requests_seen(account)
        if roomy is not None:
            shutil.rmtree(roomy, ignore_errors=True)
        shutil.rmtree(work, ignore_errors=True)
    print(f"{passed} passed, 0 failed", flush=True)


def open_application(pid):
    """The program of that process on the accessibility bus."""
    desktop = pyatspi.Registry.getDesktop(0)

    def application():
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            if child is not None and child.name in ("Velmora Local", "velmora-local") and \
                    child.get_process_id() == pid:
                return child
        return None

    global current_app
    app = current_app = wait_for(application, 120)
    step("the program is on the accessibility bus", app is not None,
         [desktop.getChildAtIndex(i).name for i in range(desktop.childCount)])
    return app


def pressed(app, name, seconds, role=pyatspi.ROLE_PUSH_BUTTON):
    """Waits for an enabled control of that name and presses it."""
    node = wait_for(lambda: find(app, name=name, role=role, enabled=True), seconds)
    step(f'"{name}" is found', node is not None, names(app))
    press(node)
    return node


def error_alert(app):
    """The error alert."""
    return find_showing(app, name="Something went wrong", role=pyatspi.ROLE_DIALOG)


def find_showing(app, **match):
    node = find(app, **match)
    return node if node is not None and showing(node) else None


def check_reply(app, button, stop, busy=(), passed=None, seconds=60):
    """Runs the quick reply check and waits for its outcome: an alert saying why it failed, or the
    page's sign of a pass (a named control, or the check's button gone with nothing busy in its
    place). A tiny random-weight model seldom gives the expected answer, so a check that ran and
    said so counts as well as one that passed."""
    pressed(app, button, seconds)

    def finished():
        if error_alert(app) is not None:
            return "failed"
        if passed is not None:
            return "passed" if find_showing(app, name=passed) is not None else None
        if any(find_showing(app, name=name) is not None for name in (button, stop) + busy):
            return None
        return "passed"

    outcome = wait_for(finished, 240)
    # Under load the button can vanish before the busy state shows; a failure's alert still comes.
    if outcome == "passed" and wait_for(lambda: error_alert(app) is not None, 8):
        outcome = "failed"
    step("the reply check ran", outcome is not None, names(app))
    print(f"     the check {outcome}", flush=True)
    if outcome == "failed":
        said = [node.name for node in nodes(error_alert(app))
                if node.name and node.getRole() not in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_PUSH_BUTTON)]
        step("the check's alert says why", said, names(app))
        print(f"     the check says: {said[-1]}", flush=True)
        pressed(app, "OK", 10)
        step("the check's alert closes", wait_for(lambda: error_alert(app) is None, 10), dialogs(app))


def typed_into(app, keyboard, name, what, seconds):
    """Finds the enabled text entry of that name on screen and gives it the keyboard."""
    def editable():
        for node in nodes(app):
            states = node.getState()
            if node.name == name and states.contains(pyatspi.STATE_EDITABLE) and \
                    states.contains(pyatspi.STATE_ENABLED) and showing(node):
                return node
        return None

    entry = wait_for(editable, seconds)
    step(f"{what} is found", entry is not None, names(app))
    keyboard.click(entry)
    step(f"{what} has the keyboard", wait_for(lambda: entry.getState().contains(pyatspi.STATE_FOCUSED), 20),
         names(app))
    return entry


def send_and_read_reply(app, keyboard, message):
    # The private thread's composer, named after its placeholder.
    composer = typed_into(app, keyboard, "Ask privately on this computer\u2026", "the composer", 120)
    keyboard.type(message)
    step("the message is typed", wait_for(lambda: composer.queryText().getText(0, -1) == message, 30),
         repr(composer.queryText().getText(0, -1)))
    pressed(app, "Send", 30)
    # While the reply streams (slowly under the sanitizers) the program has little time for the
    # accessibility bus, and calls to it time out: the waits are long and look seldom.
    timeline = wait_for(lambda: find_showing(app, name="Conversation", role=pyatspi.ROLE_LIST), 400, interval=1)
    step("the conversation is found", timeline is not None, names(app))
    # Its rows scroll, so they are looked for in its whole subtree, shown or not.
    step("the sent message shows in the conversation",
         wait_for(lambda: find(timeline, name=message, description="Your message", hidden=True), 400, interval=1),
         names(timeline))
    step("the reply is finished",
         wait_for(lambda: find(app, name="Stop local reply", role=pyatspi.ROLE_PUSH_BUTTON) is not None and
                  find_showing(app, name="Stop local reply") is None, 400, interval=1), names(app))
    reply = wait_for(lambda: [node for node in nodes(timeline, hidden=True)
                              if node.description == "Tolva's reply" and node.name.strip()], 60)
    step("Tolva's reply is read", reply, names(timeline))
    print(f"     reply: {reply[-1].name[:80]!r}", flush=True)


def copy_message(app, keyboard, message):
    """The message's context menu copies it: pasted into the composer, it reads the same."""
    bubble = find_showing(app, name=message, description="Your message")
    step("the sent message is on screen", bubble is not None, names(app))
    keyboard.click(bubble, button=3)
    keyboard.click(menu_entry(app, "Copy", 10))
    composer = typed_into(app, keyboard, "Ask privately on this computer\u2026", "the composer", 30)
    keyboard.control("v")
    step("the copied message pastes into the composer",
         wait_for(lambda: composer.queryText().getText(0, -1) == message, 10), repr(composer.queryText().getText(0, -1)))
    keyboard.control("a")
    keyboard.key(0xFF08)  # BackSpace: the composer is left empty
    step("the composer is empty again", wait_for(lambda: composer.queryText().getText(0, -1) == "", 10))


MENU_ROLES = (pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM)


def menu_entry(app, label, seconds):
    """A menu title or item by the name a screen reader reads: its label, without the mnemonic's "&"."""
    def entry():
        for node in nodes(app):
            if node.name == label and showing(node) and node.getRole() in MENU_ROLES:
                return node
        return None

    node = wait_for(entry, seconds)
    step(f'the menu entry "{label}" is found', node is not None, names(app))
    ampersands = [node.name for node in nodes(app) if "&" in node.name and node.getRole() in MENU_ROLES]
    step("no menu name carries a mnemonic's \"&\"", not ampersands, ampersands)
    return node


def quit_program(app, app_process, keyboard):
    # Qt Quick's menu bar titles offer no accessible action: the pointer opens the menu.
    keyboard.click(menu_entry(app, "Velmora Local", 10))
    keyboard.click(menu_entry(app, "Quit", 10))
    try:
        code = app_process.wait(60)
    except subprocess.TimeoutExpired:
        code = None
    step("the program quits", code == 0, f"exit {code}")


def drive_chat(app, app_process, keyboard):
    pressed(app, "Open the Private Tolva thread", 90)
    check_reply(app, "Check private chat", "Stop", busy=("Checking private chat\u2026",
                                                         "Starting your on-device model\u2026", "Tolva is writing\u2026"))
    send_and_read_reply(app, keyboard, "Hello little Tolva")
    copy_message(app, keyboard, "Hello little Tolva")

    # The runtime pill is named after the preset in force and opens the preset chips, which tell
    # the chosen one by their checked state.
    pressed(app, "Show chat tools", 10)
    presets = ("Depth", "Balanced", "Fast", "Safe", "Custom")

    def shown_buttons(name=None):
        return [node for node in nodes(app) if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and showing(node) and
                (node.name == name if name else node.name in presets)]

    def checked(node):
        return node.getState().contains(pyatspi.STATE_CHECKED)

    runtime = wait_for(lambda: shown_buttons()[0] if len(shown_buttons()) == 1 else None, 10)
    step("the runtime pill is found", runtime is not None, names(app))
    print(f"     preset in force: {runtime.name}", flush=True)
    step("the preset in force is not Fast yet", runtime.name != "Fast")
    press(runtime)
    # The chip of the preset in force (named as the pill is) is heard as checked before any is pressed.
    step(f'the "{runtime.name}" chip reports it is checked',
         wait_for(lambda: len(shown_buttons(runtime.name)) == 2 and any(checked(node) for node in shown_buttons(runtime.name)), 10),
         [(node.name, checked(node)) for node in shown_buttons()])
    in_force = runtime.name
    fast = wait_for(lambda: shown_buttons("Fast")[0] if shown_buttons("Fast") else None, 10)
    step('the "Fast" preset chip is found', fast is not None, names(app))
    press(fast)
    # Both the chip (checked) and the pill now say Fast.
    step("the Fast preset is in force",
         wait_for(lambda: len(shown_buttons("Fast")) == 2 and fast.getState().contains(pyatspi.STATE_CHECKED), 10),
         [(node.name, node.getState().contains(pyatspi.STATE_CHECKED)) for node in shown_buttons()])
    step(f'the "{in_force}" chip no longer reports checked',
         wait_for(lambda: not any(checked(node) for node in shown_buttons(in_force)), 10))

    # A reply lens, armed, reports it is checked.
    pressed(app, "Reply tools", 10)
    lens = pressed(app, "Tender", 10)
    step('the armed "Tender" lens reports it is checked', wait_for(lambda: checked(lens), 10), names(app))

    # A new chat: no bubble of the conversation before is reported showing any more.
    def earlier_bubbles():
        return [node.name for node in nodes(app)
                if node.description in ("Your message", "Tolva's reply") and showing(node)]

    step("the conversation's bubbles are reported showing", earlier_bubbles(), names(app))
    pressed(app, "New private chat", 10)
    step("after a new chat no earlier bubble is reported showing", wait_for(lambda: not earlier_bubbles(), 10),
         earlier_bubbles())

    # Every page of the guest workspace opens (the run prints no QML warning, checked at its end).
    pressed(app, "Models", 10)
    step("the Models page opens", wait_for(lambda: find_showing(app, name="Models that stay here") is not None, 30),
         names(app))
    pressed(app, "Tolva", 10)
    # No tray on this desktop: nothing would lead back to a closed window, so closing it quits.
    close_main_window(app, keyboard)
    try:
        code = app_process.wait(60)
    except subprocess.TimeoutExpired:
        code = None
    step("without a tray, closing the window quits the program", code == 0, f"exit {code}")


# What Qt prints for a fault of a view: a file's own warning, a polish or binding loop.
QML_WARNING = re.compile(r"\.qml:\d+|Polish loop|[Bb]inding loop|QML \w+:")


def no_qml_warnings(log_path, when):
    with open(log_path, errors="replace") as output:
        warnings = [line.rstrip() for line in output if QML_WARNING.search(line)]
    step(f"no QML warning {when}", not warnings, warnings[:5])


def saved_row_check(app, message):
    """The saved conversation's row is on screen under its name (the first message), at the
    sidebar's width, not drawn collapsed."""
    def saved_row():
        for node in nodes(app):
            if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name.startswith(message[:12]) and \
                    node.description == "Saved Private Tolva conversation" and showing(node):
                return node
        return None

    row = wait_for(saved_row, 120)
    step("the saved conversation's row is on screen with its name", row is not None, names(app))
    x, y, width, height = row.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    lane = find_showing(app, name="Open the Private Tolva thread", role=pyatspi.ROLE_PUSH_BUTTON)
    step("the lanes are on screen", lane is not None, names(app))
    _, lane_y, lane_width, lane_height = lane.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    step("the row is laid out under the lanes at their width",
         width >= lane_width - 2 and y >= lane_y + lane_height, f"row {x},{y} {width}x{height}; lane y {lane_y}")


def start_twice_at_once(environment, log, log_path):
    """Two copies started at once on the fresh home: one hands over to the other and exits 0;
    the other is returned, running."""
    first = subprocess.Popen([PROGRAM], env=environment, stdout=log, stderr=subprocess.STDOUT)
    second = subprocess.Popen([PROGRAM], env=environment, stdout=log, stderr=subprocess.STDOUT)
    ended = wait_for(lambda: first.poll() is not None or second.poll() is not None, 60)
    step("of two copies started at once, one ends", ended)
    gone, running = (first, second) if first.poll() is not None else (second, first)
    step("it handed over and exited 0", gone.returncode == 0 and running.poll() is None, f"exit {gone.returncode}")
    with open(log_path, errors="replace") as output:
        said = output.read()
    step("it says it handed over", "handed over to the copy already running" in said, said[-400:])
    return running


PASSWORD = "correct horse"
LOCK_KEY = "app.velmora.VelmoraLocal.app-lock-settings.v1"
LOCK_GATE = "Tolva is keeping this private"


def with_app_lock(environment):
    """Switches the app lock on in the preferences (as the profile page saves it) and returns the
    environment in which PAM is the fake one that knows PASSWORD."""
    path = os.path.join(os.environ["XDG_CONFIG_HOME"], "app.velmora.VelmoraLocal", "defaults.json")
    with open(path) as saved:
        preferences = json.load(saved)
    preferences[LOCK_KEY] = json.dumps({"requiresDeviceAuthentication": True})
    with open(path, "w") as saved:
        json.dump(preferences, saved)
    locked = dict(environment, LD_PRELOAD=FAKE_PAM, FAKE_PAM_PASSWORD=PASSWORD)
    if "ASAN_OPTIONS" in locked:
        locked["ASAN_OPTIONS"] += ":verify_asan_link_order=0"
    return locked


def unlock(app, keyboard, when):
    """The lock gate is on screen; the login password typed into it opens the workspace."""
    step(f"{when}, the lock gate shows", wait_for(lambda: find_showing(app, name=LOCK_GATE) is not None, 60),
         names(app))

    def field():
        for node in nodes(app):
            if node.getRole() == pyatspi.ROLE_PASSWORD_TEXT and showing(node) and \
                    node.getState().contains(pyatspi.STATE_ENABLED):
                return node
        return None

    entry = wait_for(field, 30)
    step("the gate's password field is found", entry is not None, names(app))
    keyboard.click(entry)
    keyboard.type(PASSWORD)
    keyboard.key(RETURN)
    step("the password opens the workspace",
         wait_for(lambda: find_showing(app, name=LOCK_GATE) is None and
                  find_showing(app, name="Open the Private Tolva thread", role=pyatspi.ROLE_PUSH_BUTTON), 60),
         names(app))


def close_main_window(app, keyboard, from_menu=True):
    """The main window's "Close Window", from its menu or with its shortcut, Ctrl+W."""
    if from_menu:
        keyboard.click(menu_entry(app, "Velmora Local", 10))
        keyboard.click(menu_entry(app, "Close Window", 10))
    else:
        keyboard.control("w")


def closed_and_locked(app, app_process, keyboard, tray):
    """The window closed while a tray exists: the program keeps running, locked."""
    close_main_window(app, keyboard, from_menu=False)
    step("with a tray, the program runs on after its window closed",
         wait_for(lambda: find_showing(app, name=LOCK_GATE) is None and
                  find_showing(app, name="Open the Private Tolva thread") is None, 30) and app_process.poll() is None,
         f"exit {app_process.poll()}")
    locked_rows = ["Open Tolva Pet", "Open Velmora Local", "—", "Tolva is locked"]
    step("the tray leads back to both windows and hides the lane while locked",
         wait_for(lambda: tray.labels() == locked_rows, 30), tray.labels())


def drive_locked_restart(app, app_process, keyboard, tray, environment, log, message):
    tray.wait_for_icon(120)
    unlock(app, keyboard, "started with the lock on")
    saved_row_check(app, message)
    # Unlocked, the tray's rows under the divider are the active lane's title and subtitle.
    rows = wait_for(lambda: tray.labels() if len(tray.labels()) == 5 else None, 30)
    step("the tray names the active lane", rows and rows[:4] == ["Open Tolva Pet", "Open Velmora Local", "—",
                                                                "Private Tolva"] and rows[4], tray.labels())
    print(f"     the lane: {rows[3]!r} {rows[4]!r}", flush=True)

    # A second start brings the running copy's window back, with its gate, and ends at once.
    closed_and_locked(app, app_process, keyboard, tray)
    started = time.monotonic()
    second = subprocess.Popen([PROGRAM], env=environment, stdout=log, stderr=subprocess.STDOUT)
    try:
        code = second.wait(60)
    except subprocess.TimeoutExpired:
        code = None
    took = time.monotonic() - started
    step("a second start on the same home exits 0 within seconds", code == 0 and took < 15,
         f"exit {code} after {took:.1f} s")
    print(f"     the second start took {took:.1f} s", flush=True)
    unlock(app, keyboard, "after the second start")

    # The tray's "Open Velmora Local" brings the gate, and the password the workspace.
    closed_and_locked(app, app_process, keyboard, tray)
    tray.choose("Open Velmora Local")
    unlock(app, keyboard, 'after "Open Velmora Local" in the tray')

    # A click on the icon opens the window too; "Open Tolva Pet" the pet, on every workspace.
    closed_and_locked(app, app_process, keyboard, tray)
    tray.click_icon()
    step("a click on the tray icon brings the window back",
         wait_for(lambda: find_showing(app, name=LOCK_GATE) is not None, 60), names(app))
    tray.choose("Open Tolva Pet")
    sticky = keyboard.atom("_NET_WM_STATE_STICKY")
    states = wait_for(lambda: keyboard.window_property("Tolva Pet", "_NET_WM_STATE"), 30)
    step("the pet window asks to be on every workspace (sticky)", states and sticky in states, states)
    desktops = keyboard.window_property("Tolva Pet", "_NET_WM_DESKTOP")
    step("the pet window asks for every desktop", desktops == [0xFFFFFFFF], desktops)
    quit_program(app, app_process, keyboard)


def drive_first_run(app, app_process, keyboard, model_name):
    pressed(app, "Models", 90)
    pressed(app, f"Download or set up {model_name}", 30)
    # The check is offered once the download is in place and the model active.
    check_reply(app, "Check first reply", "Stop check", passed="Check again", seconds=180)
    back = wait_for(lambda: find_showing(app, name="Start chatting", role=pyatspi.ROLE_PUSH_BUTTON, enabled=True) or
                    find_showing(app, name="Open private chat", role=pyatspi.ROLE_PUSH_BUTTON, enabled=True), 30)
    step("the way back to the chat is found", back is not None, names(app))
    press(back)
    send_and_read_reply(app, keyboard, "Hello there, how are you?")
    quit_program(app, app_process, keyboard)


def sign_in(app, keyboard):
    pressed(app, "Connect Velmora", 90)
    # The form names the server the code goes to: the one VELMORA_BASE_URL gave.
    step("the sign-in form names the local account server",
         wait_for(lambda: find_showing(app, name="127.0.0.1"), 30), names(app))
    phone = typed_into(app, keyboard, "Phone number", "the phone number field", 30)
    keyboard.type("5551234567")
    step("the phone number is typed", wait_for(lambda: phone.queryText().getText(0, -1) == "5551234567", 30),
         repr(phone.queryText().getText(0, -1)))
    pressed(app, "Send code", 30)
    code = typed_into(app, keyboard, "Verification code", "the code field", 60)
    keyboard.type("654321")
    step("the code is typed", wait_for(lambda: code.queryText().getText(0, -1) == "654321", 30),
         repr(code.queryText().getText(0, -1)))
    consent = wait_for(lambda: find_showing(app, name="I accept the privacy policy and the AI data policy.",
                                            role=pyatspi.ROLE_CHECK_BOX), 10)
    step("the consent box is found", consent is not None, names(app))
    keyboard.click(consent)
    step("the consent is given", wait_for(lambda: consent.getState().contains(pyatspi.STATE_CHECKED), 10),
         names(app))
    pressed(app, "Verify and enter", 30)
    # Signed in, the sidebar offers the account's pages and no longer the way to connect.
    step("the account is signed in",
         wait_for(lambda: find_showing(app, name="Your story") is not None and
                  find_showing(app, name="Connect Velmora") is None, 120), names(app))


def sign_out(app):
    """Signing out from the story page opens the guest workspace again."""
    pressed(app, "Your story", 30)
    signing_out = wait_for(lambda: find(app, name="Sign out", role=pyatspi.ROLE_PUSH_BUTTON, enabled=True, hidden=True), 30)
    step('"Sign out" is found', signing_out is not None, names(app))
    press(signing_out)
    step("the account is signed out", wait_for(lambda: find_showing(app, name="Connect Velmora") is not None, 60),
         names(app))


def code_reached_server(account):
    seen = requests_seen(account)
    print("     the server had: " + ", ".join(seen), flush=True)
    step("the code went to the account server", "POST /user/signup" in seen and "POST /user/verify code=654321" in seen,
         seen)


# The export's one conversation, and the friend it names, whom the contacts folder also knows.
EXPORT_TITLE = "Lisbon weekend with Maya"
FRIEND = "Maya Lindqvist"


def write_export():
    """A one-conversation conversations.json in Downloads, where a browser saves it, and a
    contact card for the friend it names in the contacts folder the program reads."""
    folder = os.path.join(os.environ["HOME"], "Downloads")
    os.makedirs(folder, exist_ok=True)
    def message(node_id, parent, role, text, time):
        return {"id": node_id, "parent": parent, "children": [],
                "message": {"id": node_id, "author": {"role": role}, "create_time": time,
                            "content": {"content_type": "text", "parts": [text]}}}
    mapping = {
        "m1": message("m1", None, "user", f"My friend {FRIEND} and I want a quiet weekend in Lisbon.", 1714557700),
        "m2": message("m2", "m1", "assistant", "Try Alfama early in the morning.", 1714557710),
    }
    mapping["m1"]["children"] = ["m2"]
    conversation = {"title": EXPORT_TITLE, "create_time": 1714557600.0, "update_time": 1714557710.0,
                    "mapping": mapping, "current_node": "m2", "id": "conv-lisbon"}
    path = os.path.join(folder, "conversations.json")
    with open(path, "w") as output:
        json.dump([conversation], output)
    contacts = os.path.join(os.environ["XDG_DATA_HOME"], "contacts")
    os.makedirs(contacts, exist_ok=True)
    with open(os.path.join(contacts, "friends.vcf"), "w") as output:
        output.write(f"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:{FRIEND}\r\nN:Lindqvist;Maya;;;\r\nEND:VCARD\r\n")
    return path


def file_dialog(app, title):
    """The open file dialog of that title: Qt's own (a widget window of the program) or the
    desktop's, reached the same way through its file name field."""
    def dialog():
        for node in nodes(app):
            if node.name == title and node.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FILE_CHOOSER,
                                                          pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW) and showing(node):
                return node
        return None

    found = wait_for(dialog, 30)
    step(f'the file dialog "{title}" opens', found is not None, names(app))
    return found


RETURN = 0xff0d  # XK_Return


def choose_in_file_dialog(app, keyboard, title, path):
    """Checks the dialog opened in the file's folder, then types the file's name into the
    dialog's file name field and Return, as a user does. (A whole path typed at once races the
    completion of Qt's dialog, which selects each folder as its name is typed while it reads
    them, and without a window manager may keep that selection.)"""
    dialog = file_dialog(app, title)
    folder, name = os.path.split(path)
    # Qt's dialog names its folder field after the folder it shows.
    step(f"the dialog starts in {folder}",
         wait_for(lambda: find(dialog, name=folder, role=pyatspi.ROLE_COMBO_BOX) is not None, 10), names(dialog))

    def name_field():
        for node in nodes(dialog):
            states = node.getState()
            if node.getRole() == pyatspi.ROLE_TEXT and states.contains(pyatspi.STATE_EDITABLE) and \
                    states.contains(pyatspi.STATE_FOCUSABLE) and showing(node):
                return node
        return None

    field = wait_for(name_field, 20)
    step("the dialog has a file name field", field is not None, names(dialog))
    keyboard.click(field)
    step("the file name field has the keyboard", wait_for(lambda: field.getState().contains(pyatspi.STATE_FOCUSED), 20),
         names(dialog))
    keyboard.type(name)
    step("the file name is typed", wait_for(lambda: field.queryText().getText(0, -1) == name, 30),
         repr(field.queryText().getText(0, -1)))
    keyboard.key(RETURN)

    def closed():
        dialog.clear_cache()  # a window's states may be cached from before it closed
        return not showing(dialog)

    ok = wait_for(closed, 30)
    step("the file dialog closes", ok, "" if ok else f"field {field.queryText().getText(0, -1)!r}; {names(dialog)}")


def drive_import(app, keyboard, export):
    pressed(app, "Your story", 30)
    pressed(app, "Sources, imports & privacy controls", 30)
    pressed(app, "Find my ChatGPT export", 30)
    pressed(app, "Choose manually", 30)
    # Exports are looked for where browsers save them, and the dialog opens there.
    choose_in_file_dialog(app, keyboard, "Find your ChatGPT export", export)
    # The finder says what it imported and its card offers a newer export instead.
    step("the export is imported",
         wait_for(lambda: find(app, name="Find a newer ChatGPT export", role=pyatspi.ROLE_PUSH_BUTTON, hidden=True)
                  is not None, 120), dialogs(app))
    pressed(app, "Done", 10)
    # The vault browser lists the imported conversation: a document card's title, then its
    # source, when, and a preview of the words the user wrote.
    def vault_document():
        for node in nodes(app, hidden=True):
            if node.name == EXPORT_TITLE and node.getRole() == pyatspi.ROLE_LABEL:
                at = node.getIndexInParent()
                card = [node.parent.getChildAtIndex(i).name
                        for i in range(at, min(at + 4, node.parent.childCount))]
                if any("quiet weekend in Lisbon" in text for text in card):
                    return card
        return None

    document = wait_for(vault_document, 60)
    step("the vault browser lists the imported conversation", document is not None, names(app))
    print(f"     the document: {document}", flush=True)
    # The contacts folder, connected, names the friend the conversation speaks of.
    connect = wait_for(lambda: find(app, name="Connect People", role=pyatspi.ROLE_PUSH_BUTTON, enabled=True, hidden=True),
                       30)
    step('"Connect People" is found', connect is not None, names(app))
    press(connect)
    step("the contacts source is connected",
         wait_for(lambda: find(app, name="Refresh People", role=pyatspi.ROLE_PUSH_BUTTON, hidden=True) is not None, 60),
         names(app))
    pressed(app, "People", 10)

    def friend_row():
        for node in nodes(app, hidden=True):
            if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name.startswith(FRIEND):
                return node
        return None

    row = wait_for(friend_row, 60)
    step("the friend is on the People screen", row is not None, names(app))
    print(f"     the row: {row.name!r}", flush=True)
    # Away to the chat and back: the screen is hidden, then shows the friend again.
    pressed(app, "Tolva", 10)
    step("the People screen is hidden behind the chat", wait_for(lambda: not showing(friend_row()), 10), names(app))
    pressed(app, "People", 10)
    step("back on People, the friend shows again", wait_for(lambda: showing(friend_row()), 10), names(app))
    # The signed-in pages not seen yet open too (the run prints no QML warning, checked at its end).
    pressed(app, "Wallet", 10)
    step("the Wallet page opens", wait_for(lambda: find_showing(app, name="Wallet", role=pyatspi.ROLE_PANEL) is not None or
                                          find_showing(app, name="Wallet", role=pyatspi.ROLE_FILLER) is not None, 30),
         names(app))
    pressed(app, "Models", 10)
    step("the Models page opens", wait_for(lambda: find_showing(app, name="Models that stay here") is not None, 30),
         names(app))


if __name__ == "__main__":
    main()
