#!/usr/bin/env python3
"""Measures TECLANDIA against its baselines and prints the figures as a table.

Run it inside scripts/with-desktop.sh (scripts/bench.sh does): it needs DISPLAY on a private X
server without a window manager and PULSE_SERVER on a private sound server whose only sink is
"nullsink". Standard library only; X11, XTest and the PulseAudio simple API are reached through
ctypes.

It prints figures and never fails on them: the exit code only says whether it could measure.
"""

import argparse
import array
import contextlib
import ctypes
import glob
import json
import os
import platform
import re
import select
import signal
import statistics
import subprocess
import sys
import threading
import time
import wave

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
MONITOR_RATE = 48000


def log(message):
    print(message, file=sys.stderr, flush=True)


def percentile(values, fraction):
    """Nearest-rank percentile of a non-empty list."""
    ordered = sorted(values)
    index = max(0, min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1)))))
    return ordered[index]


# ---------------------------------------------------------------------------------------------
# X11: watching windows being mapped, and sending keys with XTest.

class XConnection:
    def __init__(self):
        self.x = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_void_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        # A window may be gone before its name is read; the default handler would end us.
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self._ignore_errors = handler_type(lambda display, error: 0)
        x.XSetErrorHandler(self._ignore_errors)

        self.display = x.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("cannot open the X display %r" % os.environ.get("DISPLAY"))
        self.root = x.XDefaultRootWindow(self.display)
        x.XSelectInput(self.display, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        x.XSync(self.display, 0)
        self.fd = x.XConnectionNumber(self.display)
        self._event = (ctypes.c_long * 24)()

    def window_name(self, window):
        name = ctypes.c_void_p()
        if not self.x.XFetchName(self.display, window, ctypes.byref(name)) or not name.value:
            # Some programs leave WM_NAME empty and set only the UTF-8 _NET_WM_NAME.
            return self.utf8_window_name(window)
        text = ctypes.string_at(name.value).decode("latin-1")
        self.x.XFree(name)
        return text or self.utf8_window_name(window)

    def utf8_window_name(self, window):
        x = self.x
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        kind, form = ctypes.c_ulong(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        if x.XGetWindowProperty(self.display, window,
                                x.XInternAtom(self.display, b"_NET_WM_NAME", 0), 0, 256, 0,
                                x.XInternAtom(self.display, b"UTF8_STRING", 0),
                                ctypes.byref(kind), ctypes.byref(form), ctypes.byref(count),
                                ctypes.byref(after), ctypes.byref(data)) != 0 or not data.value:
            return ""
        text = ctypes.string_at(data.value, count.value).decode("utf-8", "replace")
        x.XFree(data)
        return text

    def drain(self):
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, self._event)

    def wait_for_map(self, caption, timeout):
        """Waits for a top-level window with this caption to be mapped.

        Returns (monotonic time the map was seen, window id), or (None, None) on timeout."""
        deadline = time.monotonic() + timeout
        while True:
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, self._event)
                seen = time.monotonic()
                event_type = self._event[0] & 0xFFFFFFFF
                window = self._event[5] & 0xFFFFFFFFFFFFFFFF
                override_redirect = self._event[6] & 0xFFFFFFFF
                if event_type == MAP_NOTIFY and not override_redirect:
                    if self.window_name(window) == caption:
                        return seen, window
            left = deadline - time.monotonic()
            if left <= 0:
                return None, None
            select.select([self.fd], [], [], left)

    def keycode(self, keysym_name):
        keysym = self.x.XStringToKeysym(keysym_name.encode())
        return self.x.XKeysymToKeycode(self.display, keysym)

    def key_tap(self, keycode, hold=0.02):
        """Presses and releases a key; returns the monotonic time just before the press."""
        sent = time.monotonic()
        self.xtst.XTestFakeKeyEvent(self.display, keycode, 1, 0)
        self.x.XFlush(self.display)
        time.sleep(hold)
        self.xtst.XTestFakeKeyEvent(self.display, keycode, 0, 0)
        self.x.XFlush(self.display)
        return sent


# ---------------------------------------------------------------------------------------------
# Processes.

def read_memory_kib(pid):
    """PSS, RSS and USS (private pages only) from smaps_rollup, in KiB."""
    fields = {}
    with open("/proc/%d/smaps_rollup" % pid) as rollup:
        for line in rollup:
            parts = line.split()
            if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
                fields[parts[0][:-1]] = int(parts[1])
    return (fields.get("Pss"), fields.get("Rss"),
            fields.get("Private_Clean", 0) + fields.get("Private_Dirty", 0))


CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """utime + stime of the whole process (all its threads), in seconds."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    # fields[0] is the state (field 3): utime and stime are fields 14 and 15.
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def cpu_on_core_ms(pid):
    """Time every thread of the process has run on a core, in ms, from the scheduler's
    nanosecond counts: fine enough to time start-up, which the clock ticks above are not. Threads
    that already ended are not counted."""
    total = 0
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            try:
                with open("/proc/%d/task/%s/schedstat" % (pid, task)) as schedstat:
                    total += int(schedstat.read().split()[0])
            except (OSError, IndexError, ValueError):
                pass
    except OSError:
        return None
    return total / 1e6


class Program:
    """How to start a program: `env` adds to the environment, and `ready(running)`, where given,
    brings the started and focused program to where keys are typed."""

    def __init__(self, label, path, caption, args=(), env=None, ready=None):
        self.label = label
        self.path = path
        self.caption = caption
        self.args = list(args)
        self.env = env
        self.ready = ready


class Running:
    """One started program with its mapped window."""

    def __init__(self, xconn, program, log_dir, map_timeout=30):
        xconn.drain()
        self.log = open(os.path.join(log_dir, os.path.basename(program.path) + ".log"), "ab")
        self.started = time.monotonic()
        env = dict(os.environ, **program.env) if program.env else None
        self.process = subprocess.Popen([program.path] + program.args, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=self.log, env=env)
        self.mapped, self.window = xconn.wait_for_map(program.caption, map_timeout)
        # What it took on the cores to get there; unlike the wall-clock time, this hardly moves
        # with other load on the machine.
        self.cpu_at_map_ms = cpu_on_core_ms(self.process.pid)
        if self.mapped is None:
            self.stop()
            raise RuntimeError("%s: no window %r within %d s (log in %s)"
                               % (program.path, program.caption, map_timeout, self.log.name))

    @property
    def pid(self):
        return self.process.pid

    def focus(self):
        # No window manager: give the window the X input focus and keep the pointer on it.
        subprocess.run(["xdotool", "mousemove", "--window", str(self.window), "300", "300"],
                       check=True)
        subprocess.run(["xdotool", "windowfocus", "--sync", str(self.window)], check=True)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


SOUND_SERVER_NAMES = ("pulseaudio", "pipewire", "pipewire-pulse", "wireplumber")


def sound_server_pids():
    """The processes of this run's private sound server (scripts/with-sound-server.sh): those of
    the server's names that share our XDG_RUNTIME_DIR."""
    wanted = ("XDG_RUNTIME_DIR=%s" % os.environ.get("XDG_RUNTIME_DIR", "")).encode()
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/comm" % entry) as comm:
                if comm.read().strip() not in SOUND_SERVER_NAMES:
                    continue
            with open("/proc/%s/environ" % entry, "rb") as environ:
                if wanted in environ.read().split(b"\0"):
                    pids.append(int(entry))
        except OSError:
            continue
    return pids


class BackgroundCpu:
    """CPU time (ms) that the sound server's processes spend beyond their own steady rate: the
    null sink is kept rendering by a stream of silence, so the server is never idle. The rate is taken over `baseline` seconds by start(), before the program being
    measured runs, so that whatever the program makes them do is counted."""

    def __init__(self, pids, baseline=2.0):
        self.pids = [pid for pid in pids if pid]
        self.baseline = baseline

    def _total(self):
        return sum(cpu_on_core_ms(pid) or 0.0 for pid in self.pids)

    def start(self):
        first, at = self._total(), time.monotonic()
        time.sleep(self.baseline)
        self.rate = (self._total() - first) / (time.monotonic() - at)
        return self

    def mark(self):
        self.marked, self.at = self._total(), time.monotonic()

    def since_mark(self):
        """The CPU time beyond the steady rate since mark(), in ms (never below 0)."""
        return max(0.0, self._total() - self.marked - self.rate * (time.monotonic() - self.at))


def settle_cpu(pid, step=0.25, limit=15.0):
    """Waits until the process stops using CPU (one clock tick's worth) and returns its CPU time."""
    deadline = time.monotonic() + limit
    last = cpu_seconds(pid)
    while time.monotonic() < deadline:
        time.sleep(step)
        now = cpu_seconds(pid)
        if now - last < 1.5 / CLOCK_TICKS:
            return now
        last = now
    return last


# ---------------------------------------------------------------------------------------------
# Sound: the null sink's monitor, recorded with timestamps, and a plain stream for the baseline.

class MonitorRecorder:
    """Records nullsink.monitor and keeps, for sample 0, the earliest time consistent with when
    each block was read: min(read time - samples so far / rate)."""

    def __init__(self):
        self.process = subprocess.Popen(
            ["parec", "-d", "nullsink.monitor", "--raw", "--format=s16le",
             "--rate=%d" % MONITOR_RATE, "--channels=1", "--latency-msec=5"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, bufsize=0)
        self.data = bytearray()
        self.sample0 = None
        self.starts = []  # (read time, sample 0 time that read implies)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def wait_for_data(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while self.sample0 is None and time.monotonic() < deadline:
            time.sleep(0.05)
        if self.sample0 is None:
            raise RuntimeError("nothing comes from nullsink.monitor")

    def _read(self):
        fd = self.process.stdout.fileno()
        while True:
            block = os.read(fd, 65536)
            read_at = time.monotonic()
            if not block:
                return
            self.data += block
            start = read_at - (len(self.data) // 2) / MONITOR_RATE
            self.starts.append((read_at, start))
            if self.sample0 is None or start < self.sample0:
                self.sample0 = start

    def stop(self):
        self.process.terminate()
        self.process.wait()
        self.thread.join(timeout=5)
        return array.array("h", bytes(self.data[: len(self.data) // 2 * 2]))

    def sample0_near(self, when, span=1.0):
        """Sample 0's time as the reads within `span` seconds of `when` imply it: the sink's
        clock and the monotonic clock drift apart by a few ms over a minute."""
        near = [start for read_at, start in self.starts if abs(read_at - when) <= span]
        return min(near) if near else self.sample0


def onset_latency(samples, sample0, sent, lead, window, threshold):
    """The delay from a send time to the first sample above the threshold, looked for from
    `lead` seconds before it to `window` seconds after it; None when nothing sounds. The monitor
    hands out what the sink renders ahead of time, so against read times a sound can seem to
    start a little before it was asked for: only differences from a baseline in the same
    recording mean anything."""
    first = max(0, int((sent - lead - sample0) * MONITOR_RATE))
    last = min(len(samples), first + int((lead + window) * MONITOR_RATE))
    # An onset is the first loud sample after at least 10 ms of silence, so that the tail of a
    # late previous sound is not taken for this one.
    quiet = int(0.01 * MONITOR_RATE)
    silent = 0
    for index in range(first, last):
        if abs(samples[index]) <= threshold:
            silent += 1
        elif silent >= quiet:
            return (sample0 + index / MONITOR_RATE - sent) * 1000.0
        else:
            silent = 0
    return None


class PlainStream:
    """A PulseAudio playback stream kept open at low latency, fed one wave file per request."""

    def __init__(self, wav_path, latency_ms=10):
        with wave.open(wav_path) as wav:
            if wav.getsampwidth() != 2:
                raise RuntimeError("%s: only 16-bit wave files are supported" % wav_path)
            rate, channels = wav.getframerate(), wav.getnchannels()
            self.pcm = wav.readframes(wav.getnframes())

        class SampleFormat(ctypes.Structure):
            _fields_ = [("format", ctypes.c_int), ("rate", ctypes.c_uint32),
                        ("channels", ctypes.c_uint8)]

        class BufferAttr(ctypes.Structure):
            _fields_ = [(name, ctypes.c_uint32)
                        for name in ("maxlength", "tlength", "prebuf", "minreq", "fragsize")]

        self.lib = ctypes.CDLL("libpulse-simple.so.0")
        self.lib.pa_simple_new.restype = ctypes.c_void_p
        self.lib.pa_simple_write.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t,
                                             ctypes.POINTER(ctypes.c_int)]
        self.lib.pa_simple_free.argtypes = [ctypes.c_void_p]
        sample_format = SampleFormat(3, rate, channels)  # PA_SAMPLE_S16LE
        frame_bytes = 2 * channels
        unset = 0xFFFFFFFF
        attr = BufferAttr(unset, rate * latency_ms // 1000 * frame_bytes, unset, unset, unset)
        error = ctypes.c_int(0)
        self.stream = self.lib.pa_simple_new(
            None, b"bench", 1, None, b"sink baseline", ctypes.byref(sample_format), None,
            ctypes.byref(attr), ctypes.byref(error))
        if not self.stream:
            raise RuntimeError("pa_simple_new failed with error %d" % error.value)

    def play(self):
        """Writes the whole file; returns the monotonic time just before the write."""
        error = ctypes.c_int(0)
        sent = time.monotonic()
        self.lib.pa_simple_write(self.stream, self.pcm, len(self.pcm), ctypes.byref(error))
        return sent

    def close(self):
        self.lib.pa_simple_free(self.stream)


# ---------------------------------------------------------------------------------------------
# The measurements.

def measure_start_and_memory(xconn, programs, runs, settle, log_dir):
    """Exec to the window mapped, and PSS `settle` seconds after exec; interleaved runs."""
    results = {program.label: {"start_ms": [], "pss_kib": [], "rss_kib": [], "uss_kib": [],
                                   "cpu_ms": [], "cpu_map_ms": []}
               for program in programs}
    for warm_up in programs:  # fills the page cache and starts the accessibility bus
        Running(xconn, warm_up, log_dir).stop()
    for run in range(runs):
        order = programs if run % 2 == 0 else list(reversed(programs))
        for program in order:
            running = Running(xconn, program, log_dir)
            time.sleep(max(0.0, running.started + settle - time.monotonic()))
            pss, rss, uss = read_memory_kib(running.pid)
            cpu_ms = cpu_seconds(running.pid) * 1000.0
            running.stop()
            figures = results[program.label]
            figures["start_ms"].append((running.mapped - running.started) * 1000.0)
            figures["pss_kib"].append(pss)
            figures["rss_kib"].append(rss)
            figures["uss_kib"].append(uss)
            figures["cpu_ms"].append(cpu_ms)
            if running.cpu_at_map_ms is not None:
                figures["cpu_map_ms"].append(running.cpu_at_map_ms)
        log("  start-up/memory run %d/%d done" % (run + 1, runs))
    return results


def opened_before_map(xconn, program, log_dir, map_timeout=30):
    """The files a program opens (successfully) before its window is mapped, under strace.

    Returns (paths in order of first opening, number of failed opens before the map). Paths that
    name the process (/proc/PID/...) are written /proc/PID/... so that two runs compare."""
    trace = os.path.join(log_dir, os.path.basename(program.path) + ".openat")
    traced = Program(program.label, "strace", program.caption,
                     ["-f", "-ttt", "-qq", "-e", "trace=openat,open", "-o", trace,
                      program.path] + program.args)
    running = Running(xconn, traced, log_dir, map_timeout)
    # The map is seen on the monotonic clock; strace stamps the wall clock.
    mapped_wall = time.time() - (time.monotonic() - running.mapped)
    # strace would detach on SIGTERM and leave the program running: end the program itself, the
    # first process in the trace, and strace follows it.
    with open(trace) as lines:
        first = lines.readline().split()
    if first and first[0].isdigit():
        try:
            os.kill(int(first[0]), signal.SIGTERM)
        except ProcessLookupError:
            pass
    running.stop()
    opened, failed = [], 0
    pattern = re.compile(r'^\d+\s+(\d+\.\d+)\s+open(?:at)?\((?:[^,]+,\s*)?"((?:[^"\\]|\\.)*)".*'
                         r'\)\s+=\s+(-?\d+)')
    with open(trace) as lines:
        for line in lines:
            match = pattern.match(line)
            if not match or float(match.group(1)) > mapped_wall:
                continue
            path = re.sub(r"^/proc/\d+/", "/proc/PID/", match.group(2))
            if int(match.group(3)) < 0:
                failed += 1
            elif path not in opened:
                opened.append(path)
    return opened, failed


def describe_extra_files(paths):
    """Groups the extra paths for the report: shared libraries by name, the rest as they are."""
    libraries = [path for path in paths if re.search(r"\.so(\.\d+)*$", path)]
    others = [path for path in paths if path not in libraries]
    return libraries, others


def thread_cpu_ms(pid, name):
    """Time the process's thread of this name has run on a core, in ms; None without one."""
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            try:
                with open("/proc/%d/task/%s/comm" % (pid, task)) as comm:
                    if comm.read().strip() != name:
                        continue
                with open("/proc/%d/task/%s/schedstat" % (pid, task)) as schedstat:
                    return int(schedstat.read().split()[0]) / 1e6
            except (OSError, IndexError, ValueError):
                pass
    except OSError:
        pass
    return None


SOUND_THREAD = "teclandia-sound"


def x_server_pid():
    """The process listening on DISPLAY's socket (the private Xvfb), or None."""
    number = os.environ.get("DISPLAY", "").rsplit(":", 1)[-1].split(".")[0]
    paths = {"/tmp/.X11-unix/X" + number, "@/tmp/.X11-unix/X" + number}
    inodes = set()
    with open("/proc/net/unix") as table:
        next(table)
        for line in table:
            fields = line.split()
            if len(fields) >= 8 and fields[7] in paths:
                inodes.add("socket:[%s]" % fields[6])
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            for fd in os.listdir("/proc/%s/fd" % pid):
                if os.readlink("/proc/%s/fd/%s" % (pid, fd)) in inodes:
                    return int(pid)
        except OSError:
            pass
    return None


def x_server_key(label):
    """The results key of the X server's CPU per key while a program takes the keys."""
    return "X server, " + label


def measure_key_cpu(xconn, programs, runs, keys, delay_ms, log_dir):
    """CPU time per key for `keys` keys (a letter and BackSpace in turn) sent by xdotool; under
    SOUND_THREAD the part of it on the program's sound thread, where it has one, under
    x_server_key(label) the X server's CPU time per key meanwhile (none where it is not found),
    and under ("server", label) what the sound server spent on each key beyond its steady rate.
    A program that cannot be brought to its typing place (`ready` raises) gets no figures."""
    results = {program.label: [] for program in programs}
    results.update({x_server_key(program.label): [] for program in programs})
    results.update({("server", program.label): [] for program in programs})
    results[SOUND_THREAD] = []
    names = ["a", "BackSpace"] * (keys // 2) + ["a"] * (keys % 2)
    x_server = x_server_pid()
    for run in range(runs):
        order = programs if run % 2 == 0 else list(reversed(programs))
        for program in order:
            sound_server = BackgroundCpu(sound_server_pids()).start()
            running = Running(xconn, program, log_dir)
            try:
                running.focus()
                if program.ready:
                    program.ready(running)
                time.sleep(1.0)
                before = settle_cpu(running.pid)
                sound_server.mark()
                sound_before = thread_cpu_ms(running.pid, SOUND_THREAD)
                x_before = cpu_on_core_ms(x_server) if x_server else None
                subprocess.run(["xdotool", "key", "--delay", str(delay_ms)] + names, check=True)
                x_after = cpu_on_core_ms(x_server) if x_server else None
                after = settle_cpu(running.pid)
                sound_server_ms = sound_server.since_mark()
                sound_after = thread_cpu_ms(running.pid, SOUND_THREAD)
            except RuntimeError as error:
                log("  %s: %s" % (program.label, error))
                continue
            finally:
                running.stop()
            results[program.label].append((after - before) * 1000.0 / keys)
            if x_before is not None and x_after is not None:
                results[x_server_key(program.label)].append((x_after - x_before) / keys)
            results[("server", program.label)].append(sound_server_ms / keys)
            if sound_before is not None and sound_after is not None:
                results[SOUND_THREAD].append((sound_after - sound_before) / keys)
        log("  keys at delay %d ms: run %d/%d done" % (delay_ms, run + 1, runs))
    return results


# ---------------------------------------------------------------------------------------------
# TIPP10 (Debian's tipp10 package), another typing tutor on Qt 6, for reference.

TIPP10 = "/usr/bin/tipp10"
TIPP10_START_BUTTON = (696, 498)  # "Start Training" in its main window at its size, 750 x 520


def tipp10_programs(xconn, log_dir, first_start_timeout=180):
    """TIPP10 with a private home in log_dir: (in its training, in its start window), or None
    where it is not installed or cannot start. Its first start makes its lesson database, which
    takes a while; the runs after it reuse that home."""
    if not os.access(TIPP10, os.X_OK):
        log("TIPP10 not installed (Debian's tipp10 package): no figures for it")
        return None
    # Debian's package does not pull in the Qt driver its database needs.
    if not glob.glob("/usr/lib/*/qt6/plugins/sqldrivers/libqsqlite.so"):
        log("TIPP10 needs Qt's SQLite driver (Debian's libqt6sql6-sqlite): no figures for it")
        return None
    home = os.path.join(log_dir, "tipp10-home")
    config = os.path.join(home, ".config", "TIPP10")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "TIPP10.conf"), "w") as conf:
        # No introduction window; its defaults otherwise (typing errors blocked, no sound).
        conf.write("[main]\ncheck_illustration=false\nlanguage_layout=us_qwerty_win\n"
                   "language_lesson=en_us_qwerty\n")
    env = {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
           "XDG_DATA_HOME": os.path.join(home, ".local", "share")}
    start_window = Program("TIPP10, start window", TIPP10, "TIPP10", env=env)
    log("TIPP10: first start, which makes its database")
    try:
        Running(xconn, start_window, log_dir, first_start_timeout).stop()
    except RuntimeError as error:
        log("TIPP10 did not start: %s" % error)
        return None

    def into_training(running):
        subprocess.run(["xdotool", "mousemove", "--window", str(running.window)]
                       + [str(v) for v in TIPP10_START_BUTTON], check=True)
        time.sleep(0.3)
        subprocess.run(["xdotool", "click", "1"], check=True)
        time.sleep(1.0)
        subprocess.run(["xdotool", "key", "space"], check=True)  # its training starts at a space
        # A training's clock ticks every second; the start window is idle.
        cpu = cpu_on_core_ms(running.pid)
        time.sleep(1.5)
        if cpu_on_core_ms(running.pid) - cpu < 0.2:
            raise RuntimeError("its training did not start")

    training = Program("TIPP10", TIPP10, "TIPP10", env=env, ready=into_training)
    return training, start_window


@contextlib.contextmanager
def program_keys(xconn, program, log_dir):
    """The program started and focused; yields request(index), which presses a letter and
    BackSpace in turn and returns the time just before the press."""
    running = Running(xconn, program, log_dir)
    try:
        running.focus()
        codes = [xconn.keycode("a"), xconn.keycode("BackSpace")]
        yield lambda index: xconn.key_tap(codes[index % 2])
    finally:
        running.stop()


class SampleCachePlayer:
    """bench/sample_cache_player.cpp: the cue uploaded to the server's sample cache, played once
    per line written to it."""

    def __init__(self, path, wav_path, timeout=10.0):
        self.process = subprocess.Popen([path, wav_path], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, bufsize=0)
        ready, _, _ = select.select([self.process.stdout], [], [], timeout)
        if not ready or self.process.stdout.readline().strip() != b"ready":
            self.close()
            raise RuntimeError("%s did not get its sample into the cache" % path)

    def play(self, _index=0):
        sent = time.monotonic()
        os.write(self.process.stdin.fileno(), b"\n")
        return sent

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


@contextlib.contextmanager
def sample_cache_requests(helper, wav_path):
    player = SampleCachePlayer(helper, wav_path)
    try:
        yield player.play
    finally:
        player.close()


def latencies_in_one_recording(requests, wav_path, threshold, lead, window, send):
    """Opens `requests` (a context manager yielding request(index), which asks for the sound and
    returns when it did) and a plain stream of the same file inside one recording of the sink's
    monitor, so that both see the same sink at the same moments, and has send(request, stream)
    use both; it returns the times of both. Gives the delays to each sound (`onset_latency`) and
    how many were silent."""
    recorder = MonitorRecorder()
    try:
        recorder.wait_for_data()
        with requests as request:
            stream = PlainStream(wav_path)
            try:
                program_sent, baseline_sent = send(request, stream)
                time.sleep(0.5)
            finally:
                stream.close()
    finally:
        samples = recorder.stop()
    results = {}
    for name, sent_times in (("program", program_sent), ("baseline", baseline_sent)):
        latencies = [onset_latency(samples, recorder.sample0_near(sent), sent, lead, window,
                                   threshold) for sent in sent_times]
        results[name + "_ms"] = [value for value in latencies if value is not None]
        results[name + "_missed"] = sum(1 for value in latencies if value is None)
    return results


def measure_key_to_sound(requests, wav_path, count, spacing, threshold):
    """Requests (keys into the program, or another player's requests) and writes to a plain
    stream in turn, `spacing` apart."""
    def send(request, stream):
        program_sent, baseline_sent = [], []
        time.sleep(1.0)
        for index in range(count):
            sent = request(index)
            program_sent.append(sent)
            time.sleep(max(0.0, sent + spacing - time.monotonic()))
            sent = stream.play()
            baseline_sent.append(sent)
            time.sleep(max(0.0, sent + spacing - time.monotonic()))
        return program_sent, baseline_sent
    # The cue lasts 50 ms: from 50 ms before a request the previous one has died away.
    return latencies_in_one_recording(requests, wav_path, threshold, min(0.05, spacing / 3),
                                      spacing * 0.6, send)


def measure_key_to_sound_beside(xconn, programs, count, spacing, threshold, log_dir, block=10):
    """Key to first sound of two or more programs running side by side, all in one recording of
    the sink's monitor: `count` keys each, `spacing` apart, in blocks of `block` keys to one
    program and then the next (raised and focused between blocks, never in a key's timing).
    Returns per label the delays of the keys heard and how many were silent."""
    recorder = MonitorRecorder()
    sent = {program.label: [] for program in programs}
    running = []
    try:
        recorder.wait_for_data()
        for program in programs:
            running.append(Running(xconn, program, log_dir))
        codes = [xconn.keycode("a"), xconn.keycode("BackSpace")]
        for first in range(0, count, block):
            for program, shown in zip(programs, running):
                subprocess.run(["xdotool", "windowraise", str(shown.window)], check=True)
                shown.focus()
                time.sleep(0.3)
                for index in range(first, min(count, first + block)):
                    at = xconn.key_tap(codes[index % 2])
                    sent[program.label].append(at)
                    time.sleep(max(0.0, at + spacing - time.monotonic()))
        time.sleep(0.5)
    finally:
        for shown in running:
            shown.stop()
        samples = recorder.stop()
    results = {}
    # The cue lasts 50 ms: from 50 ms before a key the previous one has died away.
    lead, window = min(0.05, spacing / 3), spacing * 0.6
    for label, times in sent.items():
        latencies = [onset_latency(samples, recorder.sample0_near(at), at, lead, window, threshold)
                     for at in times]
        results[label] = {"heard_ms": [value for value in latencies if value is not None],
                          "missed": sum(1 for value in latencies if value is None)}
    return results


def measure_after_silence(xconn, program, wav_path, pauses, silence, threshold, log_dir):
    """The first key after `silence` seconds without a sound, `pauses` times, each followed by a
    write to the plain stream kept open (silent as long)."""
    def send(request, stream):
        program_sent, baseline_sent = [], []
        request(1)  # the program's sound is in use from here on
        for index in range(pauses):
            time.sleep(silence)
            sent = request(index)
            program_sent.append(sent)
            time.sleep(max(0.0, sent + 0.2 - time.monotonic()))
            baseline_sent.append(stream.play())
            log("  pause %d/%d done" % (index + 1, pauses))
        return program_sent, baseline_sent
    return latencies_in_one_recording(program_keys(xconn, program, log_dir), wav_path, threshold,
                                      0.05, 0.15, send)


def context_switches(pid):
    """Voluntary and involuntary context switches of every thread of the process: how often its
    threads woke up or were put aside."""
    total = 0
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            try:
                with open("/proc/%d/task/%s/status" % (pid, task)) as status:
                    for line in status:
                        if line.startswith(("voluntary_ctxt_switches",
                                            "nonvoluntary_ctxt_switches")):
                            total += int(line.split()[1])
            except OSError:
                pass
    except OSError:
        return None
    return total


def measure_idle(xconn, programs, runs, seconds, log_dir):
    """CPU time (ms) and thread wake-ups of each program over `seconds` left alone, after one key
    and after its sound has had time to go to sleep."""
    results = {program.label: {"cpu_ms": [], "wakeups": []} for program in programs}
    for run in range(runs):
        for program in programs:
            running = Running(xconn, program, log_dir)
            try:
                running.focus()
                time.sleep(1.0)
                xconn.key_tap(xconn.keycode("a"))
                time.sleep(5.0)
                cpu, switches = cpu_on_core_ms(running.pid), context_switches(running.pid)
                time.sleep(seconds)
                results[program.label]["cpu_ms"].append(cpu_on_core_ms(running.pid) - cpu)
                results[program.label]["wakeups"].append(context_switches(running.pid) - switches)
            finally:
                running.stop()
        log("  idle run %d/%d done" % (run + 1, runs))
    return results


def measure_play_cue(bench_path):
    """Runs the sound library's benchmark of Play and returns its p50/p99/max per case."""
    completed = subprocess.run([bench_path, "--benchmark_format=json"], check=True,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    report = json.loads(completed.stdout)
    cases = {}
    for case in report["benchmarks"]:
        cases[case["name"].split("/")[0]] = {
            "p50_us": case.get("p50_us"), "p99_us": case.get("p99_us"),
            "max_us": case.get("max_us"), "iterations": case.get("iterations")}
    return cases


# ---------------------------------------------------------------------------------------------
# Report.

def machine_description(software, display):
    """The report's machine rows: CPU, memory and system, then the (name, version) rows of
    software and the display line."""
    cpu = "unknown"
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    memory = "unknown"
    with open("/proc/meminfo") as meminfo:
        for line in meminfo:
            if line.startswith("MemTotal:"):
                memory = "%.1f GiB" % (int(line.split()[1]) / 1024 / 1024)
    try:
        debian = open("/etc/debian_version").read().strip()
    except OSError:
        debian = "unknown"
    return [
        ("CPU", "%s, %d cores" % (cpu, os.cpu_count() or 0)),
        ("Memory", memory),
        ("System", "Debian %s, Linux %s" % (debian, platform.release())),
        *[(name, version or "unknown") for name, version in software],
        ("Display", "Xvfb %s, no window manager; %s"
         % (os.environ.get("TECLANDIA_BENCH_SIZE", ""), display)),
    ]


def command_output(*args):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True).stdout.strip()


def fmt(value, digits=1):
    if value is None:
        return "n/a"
    return ("%%.%df" % digits) % value


def ratio_text(program, baseline):
    if program is None or not baseline:
        return "n/a"
    return "%.2f x" % (program / baseline)


def compare_row(title, program_values, baseline_values, digits, goal):
    """A table row of two medians and their ratio."""
    p, b = statistics.median(program_values), statistics.median(baseline_values)
    return (title, fmt(p, digits), fmt(b, digits), ratio_text(p, b), goal)


def write_report(path, title, software, display, load_before, began, about, rows, extra,
                 details):
    """Writes the markdown report and prints it: the machine, the load, what the baselines are,
    the table of (figure, program, baseline, ratio, goal) rows, any extra lines, the raw
    values."""
    load_after = os.getloadavg()
    minutes = (time.monotonic() - began) / 60
    table = [("Figure", "TECLANDIA", "Baseline", "Ratio", "Goal"), ("---",) * 5] + rows
    out = ["# " + title, ""]
    out += ["- %s: %s" % (name, value) for name, value in machine_description(software, display)]
    out.append("- Load average before/after: %.2f / %.2f; measuring took %.1f min"
               % (load_before[0], load_after[0], minutes))
    out += ["", about, ""]
    out += ["| " + " | ".join(str(cell) for cell in row) + " |" for row in table]
    if extra:
        out += [""] + extra
    out += ["", "## Raw values", ""]
    out += ["- %s: %s" % (name, ", ".join(fmt(v, 3) if isinstance(v, float) else str(v)
                                          for v in values)) for name, values in details]
    text = "\n".join(out) + "\n"
    with open(path, "w") as md:
        md.write(text)
    print()
    print(text)


def add_run_arguments(parser, fast_keys, slow_keys, sound_keys, parts):
    """The options both benchmarks take: where the report goes, how many runs and keys, and
    which of `parts` to measure."""
    parser.add_argument("--out", required=True, help="markdown file for the results")
    parser.add_argument("--log-dir", default=os.environ.get("TECLANDIA_SESSION", "/tmp"))
    parser.add_argument("--start-runs", type=int, default=10)
    parser.add_argument("--settle", type=float, default=2.0,
                        help="seconds after exec at which memory is read")
    parser.add_argument("--key-runs", type=int, default=3)
    parser.add_argument("--fast-keys", type=int, default=fast_keys)
    parser.add_argument("--slow-keys", type=int, default=slow_keys)
    parser.add_argument("--sound-keys", type=int, default=sound_keys)
    parser.add_argument("--sound-spacing", type=float, default=0.15)
    parser.add_argument("--threshold", type=int, default=200,
                        help="sample level (of 32767) that counts as sound")
    parser.add_argument("--only", default=",".join(parts),
                        help="comma-separated subset of " + ",".join(parts))


def compare_row_or_missing(title, program_values, baseline_values, digits, goal):
    """compare_row, or a row saying what is missing where a side has no values."""
    if program_values and baseline_values:
        return compare_row(title, program_values, baseline_values, digits, goal)
    return (title, fmt(statistics.median(program_values), digits) if program_values else "n/a",
            "n/a", "n/a", goal)


def tipp10_key_rows(xconn, program, bare, tipp10, cpu, keys, delay, pace, args, details):
    """The rows of a pace that compare with TIPP10 in its training and the X server's share, and
    at 10 keys/s TIPP10 in its start window, which ignores the keys, for reference. Without
    TIPP10 (`tipp10` None) its rows say n/a."""
    rows = []
    label = tipp10[0].label if tipp10 else "TIPP10"
    rows.append(compare_row_or_missing(
        "CPU per key at %s against TIPP10 in its training (median), ms" % pace,
        cpu[program.label], cpu.get(label), 3, "<= 1.0 x" if delay else "<= 1.2 x"))
    x_ours = cpu[x_server_key(program.label)]
    rows.append(compare_row_or_missing(
        "X server CPU per key at %s, TECLANDIA against TIPP10 (median), ms" % pace,
        x_ours, cpu.get(x_server_key(label)), 3, "<= 1.0 x" if delay else "-"))
    rows.append(compare_row_or_missing(
        "X server CPU per key at %s, TECLANDIA against the bare QLineEdit (median), ms, for "
        "reference" % pace, x_ours, cpu[x_server_key(bare.label)], 3, "-"))
    if cpu.get(label):
        details.append(("CPU ms/key at %s, %s" % (pace, label), cpu[label]))
    for name in (program.label, bare.label, label):
        if cpu.get(x_server_key(name)):
            details.append(("X server CPU ms/key at %s, %s" % (pace, name),
                            cpu[x_server_key(name)]))
    if delay and tipp10:
        log("TIPP10 in its start window at %s: %d keys, %d runs" % (pace, keys, args.key_runs))
        start = measure_key_cpu(xconn, [tipp10[1]], args.key_runs, keys, delay, args.log_dir)
        rows.append(compare_row_or_missing(
            "CPU per key at %s against TIPP10's start window, which ignores the keys (median), "
            "ms, for reference" % pace, cpu[program.label], start[tipp10[1].label], 3, "-"))
        rows.append(compare_row_or_missing(
            "X server CPU per key at %s against TIPP10's start window (median), ms, for "
            "reference" % pace, x_ours, start[x_server_key(tipp10[1].label)], 3, "-"))
        details.append(("CPU ms/key at %s, %s" % (pace, tipp10[1].label),
                        start[tipp10[1].label]))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the installed teclandia")
    parser.add_argument("--bare-window", required=True)
    parser.add_argument("--bare-controls", required=True,
                        help="the bare window with the main window's kinds of controls")
    parser.add_argument("--bare-lineedit", required=True)
    parser.add_argument("--play-bench", help="the sound library's Play benchmark")
    parser.add_argument("--cue", required=True, help="the installed TYPE.wav")
    parser.add_argument("--sample-cache-player",
                        help="bench/sample_cache_player.cpp, for the sample cache's figures")
    add_run_arguments(parser, fast_keys=2000, slow_keys=300, sound_keys=100,
                      parts=("start", "files", "keys", "tipp10", "play", "sound", "floor",
                             "cache",
                             "pause", "idle"))
    parser.add_argument("--pauses", type=int, default=5,
                        help="keys after a silence, for the first click after a pause")
    parser.add_argument("--silence", type=float, default=10.0,
                        help="seconds of silence before each of those keys")
    parser.add_argument("--idle-seconds", type=float, default=10.0)
    args = parser.parse_args()
    only = set(args.only.split(","))

    xconn = XConnection()
    program = Program("teclandia", args.program, "TECLANDIA")
    bare_window = Program("bare window", args.bare_window, "TECLANDIA")
    # The same window with one line of text: the part of start-up that any window showing text
    # pays (the font configuration and the font database), which the empty window never loads.
    text_window = Program("bare window with text", args.bare_window, "TECLANDIA", ["--text"])
    # The same window with the same kinds of controls: what any Qt program with this window pays.
    bare_controls = Program("bare window with the same controls", args.bare_controls,
                            "TECLANDIA")
    bare_lineedit = Program("bare QLineEdit", args.bare_lineedit, "TECLANDIA")
    # The floor for a key that clicks: the same window writing the cue into a kept stream from
    # its key handler.
    floor = Program("bare QLineEdit clicking", args.bare_lineedit, "TECLANDIA",
                    ["--click", args.cue])
    load_before = os.getloadavg()
    began = time.monotonic()

    rows = []      # (figure, program, baseline, ratio, goal)
    details = []   # raw values, for the markdown file
    extra_files = []  # markdown lines: what only the program opens before its first frame

    if "start" in only:
        log("start-up and memory: %d interleaved runs each" % args.start_runs)
        start = measure_start_and_memory(xconn, [program, bare_controls, bare_window, text_window],
                                         args.start_runs, args.settle, args.log_dir)
        p, c = start[program.label], start[bare_controls.label]
        b, t = start[bare_window.label], start[text_window.label]
        settle = args.settle
        rows += [
            compare_row("Start-up, exec to window mapped (median of %d), ms" % args.start_runs,
                        p["start_ms"], c["start_ms"], 1, "<= 1.2 x"),
            compare_row("Start-up against an empty bare window, ms, for reference",
                        p["start_ms"], b["start_ms"], 1, "-"),
            compare_row("Start-up against a bare window showing one line of text, ms, "
                        "for reference", p["start_ms"], t["start_ms"], 1, "-"),
            # Less at the mercy of other load on the machine than the wall-clock time above.
            compare_row("Start-up, CPU time of all threads until the window is mapped (median), "
                        "ms", p["cpu_map_ms"], c["cpu_map_ms"], 1, "-"),
            compare_row("Start-up, CPU time (user + system) %.0f s after exec (median), ms, "
                        "for reference" % settle, p["cpu_ms"], c["cpu_ms"], 0, "-"),
            compare_row("Memory, RSS %.0f s after exec (median), KiB" % settle,
                        p["rss_kib"], c["rss_kib"], 0, "<= 1.1 x"),
            compare_row("Memory, PSS %.0f s after exec (median), KiB, for reference" % settle,
                        p["pss_kib"], c["pss_kib"], 0, "-"),
            compare_row("Memory, PSS against an empty bare window, KiB, for reference",
                        p["pss_kib"], b["pss_kib"], 0, "-"),
            # PSS shares the libraries' pages with every other process that maps them, so it
            # moves with what else runs on the machine; the private pages do not.
            compare_row("Memory, private (USS) %.0f s after exec (median), KiB, for reference"
                        % settle, p["uss_kib"], c["uss_kib"], 0, "-"),
        ]
        for label, figures in ((program.label, p), (bare_controls.label, c),
                               (bare_window.label, b), (text_window.label, t)):
            details.append(("start-up ms, %s" % label, figures["start_ms"]))
            details.append(("start-up CPU ms until mapped, %s" % label, figures["cpu_map_ms"]))
            details.append(("start-up CPU ms, %s" % label, figures["cpu_ms"]))
            details.append(("RSS KiB, %s" % label, figures["rss_kib"]))
            details.append(("PSS KiB, %s" % label, figures["pss_kib"]))

    if "files" in only:
        log("files opened before the first frame, under strace")
        for warm_up in (program, bare_controls):
            Running(xconn, warm_up, args.log_dir).stop()
        ours, our_failed = opened_before_map(xconn, program, args.log_dir)
        theirs, their_failed = opened_before_map(xconn, bare_controls, args.log_dir)
        libraries, others = describe_extra_files([path for path in ours if path not in theirs])
        extra_files += [
            "Opened before the window is mapped (strace, successful opens): TECLANDIA %d files, "
            "the bare window with the same controls %d; failed opens %d and %d. Opened only by "
            "TECLANDIA:" % (len(ours), len(theirs), our_failed, their_failed), "",
            "- libraries (%d): %s" % (len(libraries), ", ".join(
                os.path.basename(path) for path in libraries) or "none"),
            "- other files (%d): %s" % (len(others), ", ".join(others) or "none"),
        ]

    if "keys" in only:
        tipp10 = tipp10_programs(xconn, args.log_dir) if "tipp10" in only else None
        for keys, delay, pace in ((args.fast_keys, 0, "full speed"),
                                  (args.slow_keys, 100, "10 keys/s")):
            log("key handling at %s: %d keys, %d runs each" % (pace, keys, args.key_runs))
            typed = [program, bare_lineedit, floor] + ([tipp10[0]] if tipp10 else [])
            cpu = measure_key_cpu(xconn, typed, args.key_runs, keys, delay, args.log_dir)
            rows.append(compare_row("CPU per key, %d keys at %s (median of %d), ms"
                                    % (keys, pace, args.key_runs), cpu[program.label],
                                    cpu[bare_lineedit.label], 3,
                                    "<= 1.0 x" if delay else "<= 1.2 x"))
            rows.append(compare_row("the same against the floor (bare QLineEdit clicking into a "
                                    "kept stream), ms", cpu[program.label], cpu[floor.label], 3,
                                    "<= 1.1 x"))
            with_server = lambda label: [own + server for own, server in
                                         zip(cpu[label], cpu[("server", label)])]
            rows.append(compare_row("the same with the sound server's CPU beyond its steady "
                                    "rate, against the floor, ms", with_server(program.label),
                                    with_server(floor.label), 3, "-"))
            details.append(("CPU ms/key at %s, floor" % pace, cpu[floor.label]))
            for label in (program.label, floor.label):
                details.append(("sound server CPU ms/key at %s, %s" % (pace, label),
                                cpu[("server", label)]))
            rows += tipp10_key_rows(xconn, program, bare_lineedit, tipp10, cpu, keys, delay,
                                    pace, args, details)
            if cpu[SOUND_THREAD]:
                rows.append(("CPU per key at %s on the sound thread (median), ms, for reference"
                             % pace, fmt(statistics.median(cpu[SOUND_THREAD]), 3), "-", "-",
                             "-"))
            details.append(("CPU ms/key at %s, teclandia" % pace, cpu[program.label]))
            details.append(("CPU ms/key at %s, bare QLineEdit" % pace, cpu[bare_lineedit.label]))

    if "play" in only and args.play_bench:
        log("Play return time: the sound library's benchmark (10,000 requests per case)")
        cases = measure_play_cue(args.play_bench)
        for name, text in (("PlayAtTypingPace", "one request every 3 ms"),
                           ("PlayBackToBack", "back to back")):
            case = cases.get(name)
            if not case:
                continue
            rows.append(("Play on the calling thread, %s, p50, us" % text,
                         fmt(case["p50_us"], 2), "-", "-", "-"))
            rows.append(("Play on the calling thread, %s, p99, us" % text,
                         fmt(case["p99_us"], 2), "-", "-", "< 20 us"))
            details.append(("Play %s: iterations, max us" % text,
                            [case["iterations"], case["max_us"]]))

    # As scripts/with-sound-server.sh chose it.
    server = {"pipewire": "PipeWire"}.get(os.environ.get("TECLANDIA_SOUND_SERVER"), "PulseAudio")

    def key_to_sound_rows(title, sound, goal):
        """p50 and p95 of one player's delays and the plain stream's, from one recording."""
        p_ms, b_ms = sound["program_ms"], sound["baseline_ms"]
        for label, fraction, row_goal in (("p50", 0.50, "-"), ("p95", 0.95, goal)):
            p_value = percentile(p_ms, fraction) if p_ms else None
            b_value = percentile(b_ms, fraction) if b_ms else None
            difference = ("%+.2f ms" % (p_value - b_value)
                          if p_value is not None and b_value is not None else "n/a")
            rows.append(("%s, %s, %s (%d requests; %d/%d silent), ms"
                         % (title, server, label, args.sound_keys, sound["program_missed"],
                            sound["baseline_missed"]),
                         fmt(p_value, 2), fmt(b_value, 2), difference, row_goal))

    if "sound" in only:
        log("key to sound: %d keys into the program, then %d writes to a plain stream"
            % (args.sound_keys, args.sound_keys))
        sound = measure_key_to_sound(program_keys(xconn, program, args.log_dir), args.cue,
                                     args.sound_keys, args.sound_spacing, args.threshold)
        key_to_sound_rows("Key to first sound at the sink monitor", sound, "<= baseline + 1 ms")
        details.append(("key to sound ms, teclandia, %s" % server,
                        [round(v, 2) for v in sound["program_ms"]]))
        details.append(("plain stream ms, %s" % server,
                        [round(v, 2) for v in sound["baseline_ms"]]))

    if "floor" in only:
        log("key to sound beside the floor: %d keys each, in blocks, one recording"
            % args.sound_keys)
        beside = measure_key_to_sound_beside(xconn, [program, floor], args.sound_keys,
                                             args.sound_spacing, args.threshold, args.log_dir)
        p, f = beside[program.label], beside[floor.label]
        for label, fraction, goal in (("p50", 0.50, "-"), ("p95", 0.95, "<= floor + 0.5 ms")):
            p_value = percentile(p["heard_ms"], fraction) if p["heard_ms"] else None
            f_value = percentile(f["heard_ms"], fraction) if f["heard_ms"] else None
            rows.append(("Key to first sound beside the floor (bare QLineEdit clicking into a "
                         "kept stream), %s, %s (%d keys each; %d/%d silent), ms"
                         % (server, label, args.sound_keys, p["missed"], f["missed"]),
                         fmt(p_value, 2), fmt(f_value, 2),
                         "%+.2f ms" % (p_value - f_value) if None not in (p_value, f_value)
                         else "n/a", goal))
        details.append(("key to sound beside the floor ms, teclandia, %s" % server,
                        [round(v, 2) for v in p["heard_ms"]]))
        details.append(("key to sound ms, floor, %s" % server,
                        [round(v, 2) for v in f["heard_ms"]]))

    if "cache" in only and args.sample_cache_player:
        log("sample cache: %d requests to play the cached cue, then %d writes to a plain stream"
            % (args.sound_keys, args.sound_keys))
        cache = measure_key_to_sound(sample_cache_requests(args.sample_cache_player, args.cue),
                                     args.cue, args.sound_keys, args.sound_spacing,
                                     args.threshold)
        key_to_sound_rows("Sample cache (no window, no cut-off), request to first sound, "
                          "for reference", cache, "-")
        details.append(("sample cache ms, %s" % server,
                        [round(v, 2) for v in cache["program_ms"]]))
        details.append(("plain stream beside the sample cache ms, %s" % server,
                        [round(v, 2) for v in cache["baseline_ms"]]))

    if "pause" in only:
        log("first click after %.0f s of silence: %d pauses" % (args.silence, args.pauses))
        pause = measure_after_silence(xconn, program, args.cue, args.pauses, args.silence,
                                      args.threshold, args.log_dir)
        p_ms, b_ms = pause["program_ms"], pause["baseline_ms"]
        p_value = statistics.median(p_ms) if p_ms else None
        b_value = statistics.median(b_ms) if b_ms else None
        rows.append(("First key after %.0f s of silence to its sound, %s, median (%d pauses; "
                     "%d/%d silent), ms" % (args.silence, server, args.pauses,
                                            pause["program_missed"], pause["baseline_missed"]),
                     fmt(p_value, 2), fmt(b_value, 2),
                     "%+.2f ms" % (p_value - b_value) if None not in (p_value, b_value)
                     else "n/a", "<= baseline + 10 ms"))
        details.append(("after silence ms, teclandia, %s" % server, [round(v, 2) for v in p_ms]))
        details.append(("after silence ms, plain stream, %s" % server,
                        [round(v, 2) for v in b_ms]))

    if "idle" in only:
        log("idle: %.0f s without keys, %d runs each" % (args.idle_seconds, args.key_runs))
        idle = measure_idle(xconn, [program, bare_lineedit], args.key_runs, args.idle_seconds,
                            args.log_dir)
        p, b = idle[program.label], idle[bare_lineedit.label]
        rows.append(compare_row("Idle after one key, CPU time over %.0f s (median of %d), ms"
                                % (args.idle_seconds, args.key_runs), p["cpu_ms"], b["cpu_ms"],
                                2, "-"))
        rows.append(compare_row("Idle after one key, thread wake-ups over %.0f s (median of %d)"
                                % (args.idle_seconds, args.key_runs), p["wakeups"], b["wakeups"],
                                0, "-"))
        details.append(("idle CPU ms, teclandia", p["cpu_ms"]))
        details.append(("idle wake-ups, teclandia", p["wakeups"]))
        details.append(("idle wake-ups, bare QLineEdit", b["wakeups"]))

    about = ("Baselines: start-up and memory against a bare Qt Widgets window of the same "
             "size and caption with the same kinds of controls (five line edits, an editable "
             "combo box of 52 entries, labels, two buttons, a status bar), and for reference "
             "against the empty window and one showing a line of text; key handling against a "
             "bare QLineEdit window receiving the same keys (a letter and BackSpace in turn, "
             "sent by xdotool) and, where installed, TIPP10 (Debian's tipp10, on Qt 6 too) with "
             "its default settings, typed into its training (a wrong key blocked, no "
             "sound) and for reference into its start window, which ignores the keys; the X "
             "server's CPU per key is read from the private Xvfb meanwhile; key to sound "
             "against a plain PulseAudio stream kept open at 10 ms, fed the same TYPE.wav by "
             "the measuring process; the floor, for key handling and key to sound, is the bare "
             "QLineEdit writing TYPE.wav into a libpulse stream kept open at 10 ms from its own "
             "key handler (--click). Keys for the sound timing are sent with XTest "
             "through libXtst, timestamped just before the press.")
    if extra_files:
        extra_files = ["## Files opened before the first frame", ""] + extra_files
    write_report(args.out, "TECLANDIA benchmarks",
                 [("Qt", command_output("dpkg-query", "-W", "-f=${Version}", "libqt6core6"))],
                 "PulseAudio null sink at 48000 Hz", load_before, began, about, rows,
                 extra_files, details)

if __name__ == "__main__":
    main()
