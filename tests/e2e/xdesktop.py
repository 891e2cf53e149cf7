"""The display: windows, their geometry, and input through xdotool and X client messages; in a
Wayland session the keys go through the compositor with wtype instead."""

import ctypes
import ctypes.util
import os
import re
import subprocess

from waiting import wait_until


def run(*cmd, check=True, timeout=60, **kw):
    return subprocess.run(cmd, check=check, timeout=timeout, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, **kw)


def xdotool(*args, timeout=120):
    return run("xdotool", *[str(a) for a in args], timeout=timeout).stdout


def wayland_session():
    """Whether the tests run in a Wayland session (scripts/with-wayland.sh), where only the
    compositor can send keys to a window and no program can point or click."""
    return os.environ.get("XDG_SESSION_TYPE") == "wayland"


def native_wayland():
    """Whether the program is asked for Qt's Wayland platform rather than X (through XWayland)."""
    return os.environ.get("QT_QPA_PLATFORM", "").split(";")[0] == "wayland"


_WTYPE_MODIFIERS = {"shift": "shift", "ctrl": "ctrl", "alt": "alt", "super": "logo"}


def _wtype_args(keysym):
    *mods, name = keysym.split("+")
    mods = [_WTYPE_MODIFIERS[m.lower()] for m in mods]
    args = []
    for m in mods:
        args += ["-M", m]
    args += ["-k", name]
    for m in reversed(mods):
        args += ["-m", m]
    return args


def wtype(*args, timeout=120):
    # Each run is a new virtual keyboard with a keymap of its own, and the first key sent right
    # after the keymap was lost here, by XWayland and by Qt alike: a Shift, which the program
    # ignores, goes first and the keys follow once the keymap is in place.
    return run("wtype", "-k", "Shift_L", "-s", "300", *[str(a) for a in args],
               timeout=timeout).stdout


def key(*keysyms, delay=30):
    """Presses and releases each key in turn (X keysym names, with + for chords)."""
    if not keysyms:
        return
    if wayland_session():
        args = ["-d", delay]
        for k in keysyms:
            args += _wtype_args(k)
        wtype(*args)
    else:
        xdotool("key", "--clearmodifiers", "--delay", delay, *keysyms)


def type_text(text, delay=30):
    if wayland_session():
        wtype("-d", delay, "--", text)
    else:
        xdotool("type", "--clearmodifiers", "--delay", delay, "--", text)


def click(wid, x, y, button=1):
    """A click at client coordinates (x, y) of the window."""
    xdotool("mousemove", "--window", wid, x, y, "click", button)


def focus_window(wid):
    # In a Wayland session the compositor gives a new window the focus; nobody else can.
    if not wayland_session():
        xdotool("windowfocus", "--sync", wid)


def has_window_manager():
    out = run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False).stdout
    return "window id" in out


def find_windows(title_regex, pid=None):
    args = ["search", "--all", "--onlyvisible", "--name", title_regex]
    if pid is not None:
        args[2:2] = ["--pid", str(pid)]
    out = run("xdotool", *args, check=False).stdout
    return [int(w) for w in out.split()]


def screen_size():
    out = run("xdpyinfo").stdout
    m = re.search(r"dimensions:\s+(\d+)x(\d+) pixels", out)
    return int(m.group(1)), int(m.group(2))


def geometry(wid):
    """Client area position on the screen and size, plus the frame extents a window manager put
    around it (all 0 without one): dict x, y, width, height, left, right, top, bottom."""
    out = run("xwininfo", "-id", str(wid)).stdout
    g = {
        "x": int(re.search(r"Absolute upper-left X:\s+(-?\d+)", out).group(1)),
        "y": int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", out).group(1)),
        "width": int(re.search(r"Width:\s+(\d+)", out).group(1)),
        "height": int(re.search(r"Height:\s+(\d+)", out).group(1)),
        "left": 0, "right": 0, "top": 0, "bottom": 0,
    }
    ext = run("xprop", "-id", str(wid), "_NET_FRAME_EXTENTS", check=False).stdout
    m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", ext)
    if m:
        g["left"], g["right"], g["top"], g["bottom"] = map(int, m.groups())
    return g


def outer_top_left(g):
    return g["x"] - g["left"], g["y"] - g["top"]


def outer_size(g):
    return g["width"] + g["left"] + g["right"], g["height"] + g["top"] + g["bottom"]


# The IBus engine a desktop sets for each keyboard layout it offers.
IBUS_ENGINES = {("br", ""): "xkb:br::por", ("pt", ""): "xkb:pt::por",
                ("us", "intl"): "xkb:us:intl:eng", ("us", ""): "xkb:us::eng"}


def ibus_in_use():
    return os.environ.get("QT_IM_MODULE") == "ibus"


def set_layout(layout, variant=""):
    """Switches the display's keyboard layout, and with IBus its engine to the layout's, as a
    desktop's layout switcher does; True when the server took the layout. (Some Xvfb builds
    ignore keymap uploads: the dead keys are then sent by keysym, which xdotool maps to a spare
    key code, and reach the input method all the same.) In a Wayland session the keys come from
    wtype, which brings its own keymap: nothing to switch there."""
    if wayland_session():
        return False
    if ibus_in_use():
        engine = IBUS_ENGINES[(layout, variant)]
        run("ibus", "engine", engine)
        wait_until(lambda: run("ibus", "engine", check=False).stdout.strip() == engine, 10,
                   message="the IBus engine %s" % engine)
    run("setxkbmap", layout, *(["-variant", variant] if variant else []), check=False)
    query = run("setxkbmap", "-query").stdout
    return bool(re.search(r"layout:\s+%s\b" % layout, query)) and (
        not variant or bool(re.search(r"variant:\s+%s\b" % variant, query)))


def keycode_of(keysym):
    """The key code the display's keyboard map gives a keysym (at any level), or None: a keysym
    without one is typed by xdotool through a spare key code it maps for the moment."""
    out = run("xmodmap", "-pke").stdout
    for line in out.splitlines():
        m = re.match(r"keycode\s+(\d+)\s*=(.*)", line)
        if m and keysym in m.group(2).split():
            return int(m.group(1))
    return None


class _XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessage), ("pad", ctypes.c_long * 24)]


def request_close(wid):
    """Sends WM_DELETE_WINDOW, the request a title bar's close button makes."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(None)
    if not dpy:
        raise RuntimeError("cannot open the display")
    try:
        ev = _XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = wid
        ev.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        ev.xclient.data[1] = 0  # CurrentTime
        x11.XSendEvent(dpy, wid, 0, 0, ctypes.byref(ev))
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


def click_title_close(wid):
    """Clicks the close button of the frame a window manager drew (openbox: rightmost button)."""
    g = geometry(wid)
    if g["top"] == 0:
        raise RuntimeError("the window has no title bar")
    x = g["x"] + g["width"] + g["right"] - 12
    y = g["y"] - g["top"] // 2 - 1
    xdotool("mousemove", x, y, "click", 1)


class Clipboard:
    """Owns the CLIPBOARD selection through xclip (stopped by its own process id)."""

    def __init__(self):
        self.proc = None

    def set(self, text):
        self.clear()
        self.proc = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-in"],
                                     stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.proc.stdin.write(text.encode("utf-8"))
        self.proc.stdin.close()
        wait_until(lambda: run("xclip", "-selection", "clipboard", "-o", check=False,
                               timeout=10).returncode == 0, 5, message="clipboard owner")

    def clear(self):
        if self.proc is not None:
            self.proc.kill()
            self.proc.wait()
            self.proc = None
