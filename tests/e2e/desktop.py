"""Drive the installed teclandia on a private X display, the way a user at a Linux desktop does.

The tests run inside scripts/with-desktop.sh, which provides DISPLAY, DBUS_SESSION_BUS_ADDRESS,
XDG_RUNTIME_DIR, PULSE_SERVER and a null sink called "nullsink". They reach the program only
through what a user or an assistive tool can reach:

- input: xdotool (keys, text, mouse) and, where no window manager runs, a WM_DELETE_WINDOW
  message (what a title bar's close button sends);
- output: the accessibility tree (AT-SPI), the window geometry (xwininfo, xprop) and the sound
  recorded from the null sink's monitor; the exit code and stderr of the process.

Needs Debian's /usr/bin/python3 (python3-pyatspi), xdotool, x11-utils, xclip, pulseaudio-utils.
The program under test is named by TECLANDIA_APP (the installed binary).
"""

import array
import ctypes
import ctypes.util
import decimal
import math
import os
import re
import shutil
import struct
import subprocess
import tempfile
import threading
import time
import wave

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
import pyatspi  # noqa: E402

Atspi.set_timeout(5000, 15000)

WINDOW_TITLE = "TECLANDIA"
INFO_TITLE = "Informações sobre o programa"
ERROR_BOX_TITLE = "teclandia"
CLIENT_SIZE = (649, 374)
INFO_TOP_LEFT = (303, 204)
SAMPLE_RATE = 48000
CUE_FILES = ("TYPE.wav", "HAND.wav", "RED_LERT.wav", "ALERT.wav", "CONGRATS.wav", "APPLAUSE.wav")

# Client coordinates of the controls, as the window is designed.
COMBO_TEXT_AT = (30, 34)
FIELD_AT = {n: (300, 77 + 32 * (n - 1)) for n in range(1, 6)}
SAIR_AT = (448, 300)
INFO_AT = (584, 300)
ELAPSED_LABEL_AT = (72, 280)
RATE_LABEL_AT = (184, 280)
MODEL_LABEL_AT = (96, 24)
INFO_CLOSE_AT = (325, 228)

# The five feedback bands: lower bound of the rate, cue file, status message.
BANDS = (
    (0, "HAND.wav", "Calma, calma. Não corte suas mãos, continue praticando :) "),
    (1, "RED_LERT.wav", "Não desanime.Continue praticando e terá bons resultados"),
    (2, "ALERT.wav", "Bom. Mas pode ser melhor,continue praticando"),
    (3, "CONGRATS.wav", "Muito bom, parabens"),
    (4, "APPLAUSE.wav", "Ótimo,Parabens"),
)

# The lessons the scenarios type (the program's own table is the authority; these are the lines
# and hints as a user reads them on screen).
LESSONS = {
    1: ("pulo pulo pulo pulo pulo pulo pulo pulo pulo pulo pulos",
        "Nesta lição você deve usar somente a mão direita"),
    2: ("casa casa casa casa casa casa casa casa casa casa casas",
        "Nesta lição você deve usar somente a mão esquerda"),
    7: ("querer quito quoque reto trote topo potes reiteiro tito",
        "Nesta lição você deve usar as duas mãos."),
    14: ("quem quer quarenta e quatro quem quer quarenta e quatro", "Treinando a letra Q "),
    21: ("idéia só mocó fúria totó café método próximo formulário",
         "Acento agudo. Digite primeiro o acento, depois a letra."),
    22: ("avô ânsia câmbio lâmpada câmara você antônio instâncias",
         "Acento circunflexo. Digite primeiro o acento depois a letra."),
    24: ("cão pão avião sutiã rã são mão campeões rojão joão tião",
         "Til. Digite primeiro o acento depois a letra."),
    44: ("tecelão oposição opilação atenção instrução ação canção", "Til e Ç."),
    52: ("xarope xadrez latex pirex extremo extase expressão xaxa", "Letra X"),
}


def app_path():
    path = os.environ.get("TECLANDIA_APP", "")
    if not path or not os.access(path, os.X_OK):
        raise RuntimeError("TECLANDIA_APP must name the installed teclandia program (got %r)" % path)
    return path


def sound_folder():
    """The cue folder of the installed program: <prefix>/share/teclandia/som/."""
    return os.environ.get("TECLANDIA_SOUND_DIR") or os.path.join(
        os.path.dirname(os.path.dirname(app_path())), "share", "teclandia", "som")


class ProgramEnded(AssertionError):
    """Raised by a wait that can never succeed: the program is gone."""


def wait_until(predicate, timeout=10.0, interval=0.05, message="condition"):
    """Polls predicate until it returns a true value, which is returned; fails after timeout."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        try:
            last = predicate()
        except ProgramEnded:
            raise
        except Exception as exc:  # the tree may be changing under us: try again
            last = exc
        else:
            if last:
                return last
        if time.monotonic() >= deadline:
            raise AssertionError("timed out after %.1f s waiting for %s (last: %r)"
                                 % (timeout, message, last))
        time.sleep(interval)


# --- X: windows, geometry, input --------------------------------------------------------------

def run(*cmd, check=True, timeout=60, **kw):
    return subprocess.run(cmd, check=check, timeout=timeout, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, **kw)


def xdotool(*args, timeout=120):
    return run("xdotool", *[str(a) for a in args], timeout=timeout).stdout


def key(*keysyms, delay=30):
    """Presses and releases each key in turn (X keysym names, with + for chords)."""
    if keysyms:
        xdotool("key", "--clearmodifiers", "--delay", delay, *keysyms)


def type_text(text, delay=30):
    xdotool("type", "--clearmodifiers", "--delay", delay, "--", text)


def click(wid, x, y, button=1):
    """A click at client coordinates (x, y) of the window."""
    xdotool("mousemove", "--window", wid, x, y, "click", button)


def focus_window(wid):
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


def set_layout(layout):
    """Switches the display's keyboard layout; True when the server took it. (Some Xvfb builds
    ignore keymap uploads: the dead keys are then sent by keysym, which xdotool maps to a spare
    key code, and reach Qt's compose input method all the same.)"""
    run("setxkbmap", layout, check=False)
    return bool(re.search(r"layout:\s+%s\b" % layout, run("setxkbmap", "-query").stdout))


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


# --- accessibility tree -----------------------------------------------------------------------

def _state_names(acc):
    names = set()
    ss = acc.getState()
    for st in ss.getStates():
        names.add(pyatspi.stateToString(st).replace(" ", "-"))
    return names


class Node:
    """One accessible object; every property is read afresh from the program."""

    def __init__(self, acc):
        self.acc = acc

    def _fresh(self):
        try:
            self.acc.clear_cache()
        except Exception:
            pass
        return self.acc

    @property
    def role(self):
        return self._fresh().getRoleName()

    @property
    def name(self):
        return self._fresh().name or ""

    @property
    def states(self):
        return _state_names(self._fresh())

    @property
    def text(self):
        t = self._fresh().queryText()
        return t.getText(0, -1)

    @property
    def char_count(self):
        return self._fresh().queryText().characterCount

    @property
    def caret(self):
        return self._fresh().queryText().caretOffset

    def extents(self):
        e = self._fresh().queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height

    @property
    def showing(self):
        return "showing" in self.states

    @property
    def focused(self):
        return "focused" in self.states

    @property
    def enabled(self):
        return "enabled" in self.states

    def children(self):
        acc = self._fresh()
        return [Node(acc.getChildAtIndex(i)) for i in range(acc.childCount)]

    def walk(self, skip_roles=("list",)):
        stack = [self]
        while stack:
            node = stack.pop(0)
            yield node
            try:
                if node.role in skip_roles:
                    continue
                stack[0:0] = node.children()
            except Exception:
                continue

    def find(self, role, name=None, showing_only=False):
        for node in self.walk():
            if node.role == role and (name is None or node.name == name):
                if not showing_only or node.showing:
                    return node
        return None

    def __repr__(self):
        try:
            return "<%s %r>" % (self.role, self.name)
        except Exception:
            return "<gone>"


class A11y:
    """The accessibility view of one process."""

    def __init__(self, pid, timeout=20):
        self.pid = pid
        self.app = wait_until(self._find_app, timeout, 0.2, "the program on the accessibility bus")
        self._fields = {}

    def _find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == self.pid:
                return Node(app)
        return None

    def windows(self):
        return [w for w in self.app.children() if w.showing]

    def window(self, title):
        for w in self.app.children():
            if w.name == title and w.showing:
                return w
        return None

    def main(self):
        return wait_until(lambda: self.window(WINDOW_TITLE), 10, message="main window in the tree")

    def field(self, n):
        if n not in self._fields:
            self._fields[n] = self.main().find("text", "Linha %d" % n)
        return self._fields[n]

    def field_texts(self):
        return [self.field(n).text for n in range(1, 6)]

    def button(self, name):
        return self.main().find("push button", name)

    def combo(self):
        return self.main().find("combo box")

    def label_at(self, x, y, tolerance=3):
        """The label whose top-left corner lies at client point (x, y) of the main window."""
        main = self.main()
        ox, oy, _, _ = main.extents()
        for node in main.children():
            if node.role != "label":
                continue
            lx, ly, _, _ = node.extents()
            if abs(lx - ox - x) <= tolerance and abs(ly - oy - y) <= tolerance:
                return node
        return None

    def status_panels(self):
        bar = self.main().find("status bar")
        return [p.name for p in bar.children()]

    def status_message(self):
        return self.status_panels()[1]

    def model_line(self):
        return self.label_at(*MODEL_LABEL_AT).name

    def result(self):
        """(elapsed text, rate text, shown) of the result row; (None, None, False) while hidden
        (a hidden label has no place on the screen)."""
        elapsed = self.label_at(*ELAPSED_LABEL_AT)
        rate = self.label_at(*RATE_LABEL_AT)
        if elapsed is None or rate is None:
            return None, None, False
        return elapsed.name, rate.name, elapsed.showing and rate.showing

    def result_captions_showing(self):
        main = self.main()
        caps = [main.find("label", "TEMPO:"), main.find("label", "TOQUES POR SEGUNDO")]
        return [c.showing for c in caps]

    def focused(self):
        """The focused object of the program, searched in its showing windows, or None."""
        for w in self.windows():
            for node in w.walk():
                try:
                    if node.focused:
                        return node
                except Exception:
                    continue
        return None

    def focused_name(self):
        node = self.focused()
        return None if node is None else (node.role, node.name)

    def wait_focus(self, role, name, timeout=5):
        return wait_until(lambda: self.focused_name() == (role, name), timeout,
                          message="focus on %s %r (now %r)" % (role, name, self.focused_name()))

    def dialog_text(self, window):
        """The labels of a message box or dialog, joined by newlines."""
        return "\n".join(n.name for n in window.walk() if n.role == "label" and n.name)


# --- the program ------------------------------------------------------------------------------

class Program:
    """One run of the installed program, started with accessibility on."""

    def __init__(self, lang="pt_BR.UTF-8", env=None, prefix=(), clean_env=False):
        self.workdir = tempfile.mkdtemp(prefix="teclandia-e2e-")
        base = {} if clean_env else dict(os.environ)
        base.update({"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "LANG": lang, "LC_ALL": ""})
        base.pop("LC_ALL")
        if env:
            for k, v in env.items():
                if v is None:
                    base.pop(k, None)
                else:
                    base[k] = v
        self.env = base
        self.prefix = list(prefix)
        self.proc = None
        self.wid = None
        self._a11y = None
        self.stdout_path = os.path.join(self.workdir, "stdout")
        self.stderr_path = os.path.join(self.workdir, "stderr")

    def start(self, wait_window=True, timeout=30):
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.proc = subprocess.Popen(self.prefix + [app_path()], env=self.env,
                                         cwd=self.workdir, stdout=out, stderr=err,
                                         stdin=subprocess.DEVNULL)
        if wait_window:
            self.wid = wait_until(self._main_window, timeout, 0.1, "the TECLANDIA window")
        return self

    def _main_window(self):
        if self.proc.poll() is not None:
            raise ProgramEnded("the program ended with %s before showing its window; stderr: %s"
                                 % (self.proc.returncode, self.stderr()))
        wids = find_windows("^%s$" % WINDOW_TITLE, self.proc.pid)
        return wids[0] if wids else None

    @property
    def pid(self):
        return self.proc.pid

    @property
    def a11y(self):
        if self._a11y is None:
            self._a11y = A11y(self.pid)
        return self._a11y

    def ready(self, timeout=20):
        """Waits until the window is mapped, in the tree and has the focus in a field."""
        self.a11y.main()
        wait_until(lambda: self.a11y.focused() is not None, timeout, message="a focused control")
        return self

    def running(self):
        return self.proc.poll() is None

    def wait(self, timeout=15):
        return self.proc.wait(timeout)

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stdout(self):
        with open(self.stdout_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def rss_kib(self):
        with open("/proc/%d/status" % self.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(10)
        shutil.rmtree(self.workdir, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


# --- sound ------------------------------------------------------------------------------------

class Recorder:
    """Records the null sink's monitor; sample i was heard at t0 + i / SAMPLE_RATE
    (time.monotonic clock)."""

    def __init__(self, device="nullsink.monitor", env=None):
        self.device = device
        self.env = env
        self.proc = None
        self.chunks = []
        self.thread = None
        self.t0 = None

    def start(self):
        self.proc = subprocess.Popen(
            ["parec", "-d", self.device, "--raw", "--format=s16le", "--rate=%d" % SAMPLE_RATE,
             "--channels=1", "--latency-msec=5"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        # Wait for the stream to run, so nothing played from now on is missed.
        wait_until(lambda: self.sample_count() > SAMPLE_RATE // 20, 10, 0.01, "the recorder")
        return self

    def _read(self):
        fd = self.proc.stdout.fileno()
        while True:
            data = os.read(fd, 4096)
            if not data:
                break
            self.chunks.append((time.monotonic(), data))

    def sample_count(self):
        return sum(len(d) for _, d in list(self.chunks)) // 2

    def stop(self):
        if self.proc is not None:
            self.proc.terminate()
            self.proc.wait(10)
            self.thread.join(10)
            self.proc.stdout.close()
            self.proc = None
        return self

    def samples(self):
        raw = b"".join(d for _, d in list(self.chunks))
        raw = raw[: len(raw) // 2 * 2]
        a = array.array("h")
        a.frombytes(raw)
        # Sample 0's time: the earliest that the reads allow.
        total = 0
        t0 = None
        for t, d in list(self.chunks):
            total += len(d) // 2
            est = t - total / SAMPLE_RATE
            t0 = est if t0 is None else min(t0, est)
        self.t0 = t0 if t0 is not None else time.monotonic()
        return a

    def now_index(self):
        return self.sample_count()

    def bursts(self, threshold=150, gap=0.012, since=None):
        """Stretches of sound: [(start time, end time, peak)], split at silences longer than gap."""
        a = self.samples()
        first = 0 if since is None else max(0, int((since - self.t0) * SAMPLE_RATE))
        gap_n = int(gap * SAMPLE_RATE)
        out = []
        start = last = None
        peak = 0
        for i in range(first, len(a)):
            v = abs(a[i])
            if v > threshold:
                if start is None:
                    start = i
                    peak = 0
                elif i - last > gap_n:
                    out.append((start, last, peak))
                    start = i
                    peak = 0
                last = i
                peak = max(peak, v)
        if start is not None:
            out.append((start, last, peak))
        return [(self.t0 + s / SAMPLE_RATE, self.t0 + e / SAMPLE_RATE, p) for s, e, p in out]

    def loud_between(self, t_from, t_to, threshold=150):
        a = self.samples()
        i0 = max(0, int((t_from - self.t0) * SAMPLE_RATE))
        i1 = min(len(a), int((t_to - self.t0) * SAMPLE_RATE))
        return any(abs(a[i]) > threshold for i in range(i0, i1))

    def segment(self, t_from, t_to=None):
        a = self.samples()
        i0 = max(0, int((t_from - self.t0) * SAMPLE_RATE))
        i1 = len(a) if t_to is None else min(len(a), int((t_to - self.t0) * SAMPLE_RATE))
        return a[i0:i1]


def envelope(samples, rate, window=0.01):
    n = max(1, int(rate * window))
    out = []
    for i in range(0, len(samples) - n + 1, n):
        chunk = samples[i:i + n]
        out.append(math.sqrt(sum(x * x for x in chunk) / n))
    return out


def read_wav(path):
    with wave.open(path) as w:
        if w.getsampwidth() != 2:
            raise ValueError("16-bit cues expected")
        frames = w.readframes(w.getnframes())
        a = array.array("h")
        a.frombytes(frames)
        ch = w.getnchannels()
        if ch > 1:
            a = array.array("h", a[::ch])
        return a, w.getframerate()


def _correlation(x, y):
    n = min(len(x), len(y))
    if n < 10:
        return 0.0
    x, y = x[:n], y[:n]
    mx, my = sum(x) / n, sum(y) / n
    sxy = sum((a - mx) * (b - my) for a, b in zip(x, y))
    sxx = sum((a - mx) ** 2 for a in x)
    syy = sum((b - my) ** 2 for b in y)
    if sxx <= 0 or syy <= 0:
        return 0.0
    return sxy / math.sqrt(sxx * syy)


def _trim_leading(samples, threshold=150):
    for i, v in enumerate(samples):
        if abs(v) > threshold:
            return samples[i:]
    return samples[:0]


def identify_cue(recorded, names=CUE_FILES[1:], folder=None, seconds=1.0):
    """Which cue file a recorded sound is: both are aligned at their first audible sample and
    their 10 ms loudness envelopes over the first second are compared, allowing for up to 0.5 s
    of a key click before the cue. Returns (name, score, scores)."""
    folder = folder or sound_folder()
    rec = envelope(_trim_leading(recorded), SAMPLE_RATE)
    scores = {}
    for name in names:
        a, rate = read_wav(os.path.join(folder, name))
        ref = envelope(_trim_leading(a), rate)[:int(seconds * 100)]
        best = -1.0
        for shift in range(0, 51):
            best = max(best, _correlation(rec[shift:shift + len(ref)], ref))
        scores[name] = round(best, 3)
    name = max(scores, key=scores.get)
    return name, scores[name], scores


def wav_seconds(name, folder=None):
    with wave.open(os.path.join(folder or sound_folder(), name)) as w:
        return w.getnframes() / w.getframerate()


# --- what the program should show -------------------------------------------------------------

def rate_text(keys, seconds, decimal_sep="."):
    """Keystrokes per second as the result row shows it: the single-precision quotient written
    with 15 significant digits, cut (not rounded) to four characters."""
    rate = struct.unpack("f", struct.pack("f", keys / seconds))[0]
    if rate == 0:
        return "0"
    d = decimal.Decimal(rate)
    exp = d.adjusted()  # position of the first digit
    q = d.scaleb(-exp).quantize(decimal.Decimal("1.00000000000000"), decimal.ROUND_HALF_UP)
    if q >= 10:
        q = q / 10
        exp += 1
    digits = str(q).replace(".", "").rstrip("0") or "0"
    e = exp + 1
    if e >= 1:
        head = digits[:e].ljust(e, "0")
        rest = digits[e:]
        text = head + (decimal_sep + rest if rest else "")
    else:
        text = "0" + decimal_sep + "0" * (-e) + digits
    return text[:4]


def band_for(keys, seconds):
    rate = struct.unpack("f", struct.pack("f", keys / seconds))[0]
    chosen = BANDS[0]
    for band in BANDS:
        if rate >= band[0]:
            chosen = band
    return chosen


def elapsed_seconds(text):
    m = re.fullmatch(r"(\d\d)\D(\d\d)", text)
    if not m:
        raise AssertionError("elapsed text %r is not mm:ss" % text)
    return int(m.group(1)) * 60 + int(m.group(2))


# Keys for typing a character under the Brazilian layout: accents as dead key + letter.
_DEAD = {"á": ("dead_acute", "a"), "é": ("dead_acute", "e"), "í": ("dead_acute", "i"),
         "ó": ("dead_acute", "o"), "ú": ("dead_acute", "u"),
         "â": ("dead_circumflex", "a"), "ê": ("dead_circumflex", "e"),
         "ô": ("dead_circumflex", "o"), "ã": ("dead_tilde", "a"), "õ": ("dead_tilde", "o")}
_PLAIN = {" ": "space", ",": "comma", ".": "period", "?": "question", "+": "plus",
          "-": "minus", ":": "colon", "ç": "ccedilla", "Ç": "Ccedilla"}


def keys_for(text):
    """X keysyms that type text on a Brazilian layout, accents composed from dead keys."""
    out = []
    for ch in text:
        if ch in _DEAD:
            out.extend(_DEAD[ch])
        elif ch in _PLAIN:
            out.append(_PLAIN[ch])
        elif ch.isascii() and ch.isalnum():
            out.append(ch)
        else:
            raise ValueError("no key for %r" % ch)
    return out


class SoundServer:
    """A PulseAudio server of the test's own (null sink "nullsink"), so that a test can stop it
    while the program runs. Stopped by its own process id."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="teclandia-pulse-")
        os.mkdir(os.path.join(self.dir, "xdg"), 0o700)
        os.mkdir(os.path.join(self.dir, "home"), 0o700)
        self.env = dict(os.environ)
        self.env.update({"XDG_RUNTIME_DIR": os.path.join(self.dir, "xdg"),
                         "HOME": os.path.join(self.dir, "home"),
                         "PULSE_SERVER": "unix:" + os.path.join(self.dir, "xdg", "pulse",
                                                                "native")})
        self.proc = None

    @property
    def address(self):
        return self.env["PULSE_SERVER"]

    def start(self):
        self.proc = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--system=false", "-n",
             "--realtime=no", "--high-priority=no", "--use-pid-file=no",
             "-L", "module-null-sink sink_name=nullsink rate=48000",
             "-L", "module-native-protocol-unix auth-anonymous=1",
             "--log-target=file:" + os.path.join(self.dir, "pulse.log")],
            env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        wait_until(lambda: subprocess.run(["pactl", "info"], env=self.env,
                                          stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL).returncode == 0,
                   10, 0.1, "the test's own sound server")
        return self

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(10)
        self.proc = None

    def cleanup(self):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)
