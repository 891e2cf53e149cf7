"""What the null sink hears: a recorder of its monitor, the cue files, and a sound server a test
can stop while the program runs."""

import array
import functools
import math
import os
import shutil
import subprocess
import tempfile
import threading
import time
import wave

from expected import CUE_FILES, SAMPLE_RATE
from program import sound_folder
from waiting import wait_until


class Recorder:
    """Records the null sink's monitor; sample i was heard at t0 + i / SAMPLE_RATE
    (time.monotonic clock)."""

    def __init__(self, device="nullsink.monitor", env=None):
        self.device = device
        self.env = env
        self.proc = None
        self.thread = None
        self.lock = threading.Lock()
        self.data = bytearray()  # what was read so far, 16-bit samples
        # Sample 0's time: the earliest that the reads allow (each read, at the time it returns,
        # holds everything up to then).
        self.t0 = None

    def start(self):
        # PipeWire keeps a stream with these where it is when the default sink changes;
        # PulseAudio does not know them (see pin).
        self.proc = subprocess.Popen(
            ["parec", "-d", self.device, "--property=node.dont-reconnect=true",
             "--property=node.dont-move=true", "--raw", "--format=s16le",
             "--rate=%d" % SAMPLE_RATE, "--channels=1", "--latency-msec=5"],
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
            read_at = time.monotonic()
            with self.lock:
                self.data += data
                est = read_at - (len(self.data) // 2) / SAMPLE_RATE
                if self.t0 is None or est < self.t0:
                    self.t0 = est

    def source_now(self):
        """The name of the source the server records this recorder from now."""
        sources = dict(line.split("\t")[:2] for line in pactl("list", "short", "sources",
                                                             env=self.env).splitlines())
        output = None
        for line in pactl("list", "source-outputs", env=self.env).splitlines():
            line = line.strip()
            if line.startswith("Source: "):
                output = line.split()[1]
            elif line == 'application.process.id = "%d"' % self.proc.pid:
                return sources.get(output)
        return None

    def pin(self):
        """PulseAudio moves even a stream that named its source when the default sink changes
        (parec cannot ask it not to): moves this recorder back to its own device."""
        def back():
            if self.source_now() == self.device:
                return True
            pactl("move-source-output", self._output_index(), self.device, env=self.env)
            return False
        wait_until(back, 10, 0.2, "the recorder back on %s" % self.device)

    def _output_index(self):
        index = None
        for line in pactl("list", "source-outputs", env=self.env).splitlines():
            line = line.strip()
            if line.startswith("Source Output #"):
                index = line[len("Source Output #"):]
            elif line == 'application.process.id = "%d"' % self.proc.pid:
                return index
        raise RuntimeError("no stream of the recorder %d" % self.proc.pid)

    def sample_count(self):
        with self.lock:
            return len(self.data) // 2

    def recorded_until(self):
        """The time (time.monotonic clock) up to which the sink has been recorded."""
        with self.lock:
            if self.t0 is None:
                return float("-inf")
            return self.t0 + (len(self.data) // 2) / SAMPLE_RATE

    def stop(self):
        if self.proc is not None:
            self.proc.terminate()
            self.proc.wait(10)
            self.thread.join(10)
            self.proc.stdout.close()
            self.proc = None
        return self

    def _snapshot(self):
        """The samples so far and sample 0's time, as of one moment."""
        with self.lock:
            raw = self.data[: len(self.data) // 2 * 2]
            t0 = self.t0
        a = array.array("h")
        a.frombytes(raw)
        return a, (t0 if t0 is not None else time.monotonic())

    def samples(self):
        return self._snapshot()[0]

    def bursts(self, threshold=150, gap=0.012, since=None):
        """Stretches of sound: [(start time, end time, peak)], split at silences longer than gap."""
        a, t0 = self._snapshot()
        first = 0 if since is None else max(0, int((since - t0) * SAMPLE_RATE))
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
        return [(t0 + s / SAMPLE_RATE, t0 + e / SAMPLE_RATE, p) for s, e, p in out]

    def segment(self, t_from, t_to=None):
        a, t0 = self._snapshot()
        i0 = max(0, int((t_from - t0) * SAMPLE_RATE))
        i1 = len(a) if t_to is None else min(len(a), int((t_to - t0) * SAMPLE_RATE))
        return a[i0:i1]


ENVELOPE_WINDOW = 0.01  # seconds


def mend_broken_clicks(bursts, blip=0.005, within=0.05, late=0.1, click=0.04):
    """Wine's sound output, short of time on a loaded machine, can break a click in two or leave
    a blip of a few samples: blips are dropped, and a burst starting within a click's length of
    the one before is taken as the rest of it. The rest can also come late, after a silence: a
    burst starting within `late` of the one before is its rest when the two together last no
    longer than one click (Wine 10 was seen bringing it 88 ms after the click began). Keys typed
    at a human pace start their clicks at least 80 ms apart, and a second whole click would make
    the two longer than one."""
    mended = []
    for start, end, peak in bursts:
        if end - start < blip:
            continue
        if mended:
            s, e, p = mended[-1]
            if start - s < within or (start - s < late and (e - s) + (end - start) <= click):
                mended[-1] = (s, max(e, end), max(p, peak))
                continue
        mended.append((start, end, peak))
    return mended


def envelope(samples, rate, window=ENVELOPE_WINDOW):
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
        ref = _cue_envelope(folder, name, seconds)
        best = -1.0
        for shift in range(0, 51):
            best = max(best, _correlation(rec[shift:shift + len(ref)], ref))
        scores[name] = round(best, 3)
    name = max(scores, key=scores.get)
    return name, scores[name], scores


@functools.lru_cache(maxsize=None)
def _cue_envelope(folder, name, seconds):
    """The loudness envelope of a cue file's first seconds from its first audible sample (read
    once per test process: the installed cues do not change while a test compares with them)."""
    a, rate = read_wav(os.path.join(folder, name))
    windows = int(seconds * round(1 / ENVELOPE_WINDOW))
    per_window = max(1, int(rate * ENVELOPE_WINDOW))
    return tuple(envelope(_trim_leading(a)[:windows * per_window], rate))


def wav_seconds(name, folder=None):
    with wave.open(os.path.join(folder or sound_folder(), name)) as w:
        return w.getnframes() / w.getframerate()


def pactl(*args, env=None, check=True):
    """pactl against the run's sound server (or the one env names); its output."""
    done = subprocess.run(["pactl", *args], env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, timeout=20)
    if check and done.returncode != 0:
        raise RuntimeError("pactl %s: %s" % (" ".join(args), done.stderr.strip()))
    return done.stdout.strip()


class SecondSink:
    """A second null sink loaded into the run's own sound server, with a stream of silence that
    keeps it rendering in small steps (as scripts/with-sound-server.sh keeps the first) and a
    recorder of its monitor. make_default() makes it the server's default sink; cleanup() makes
    the first one the default again and unloads this one."""

    def __init__(self, name="othersink"):
        self.name = name
        self.module = pactl("load-module", "module-null-sink", "sink_name=" + name, "rate=48000")
        wait_until(lambda: name in pactl("list", "short", "sinks").split(), 10, 0.1,
                   "the second null sink")
        self.keep_rendering = subprocess.Popen(
            ["pacat", "--device=" + name, "--latency-msec=10", "--raw", "--format=s16le",
             "--rate=48000", "--channels=1", "/dev/zero"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.rec = Recorder(device=name + ".monitor").start()

    def make_default(self, recorders=()):
        """Makes this sink the default and keeps the recorders, this one's too, on their own
        sources."""
        pactl("set-default-sink", self.name)
        wait_until(lambda: pactl("get-default-sink") == self.name, 10, 0.1,
                   "%s as the default sink" % self.name)
        # PipeWire's session manager moves streams a moment after the change.
        time.sleep(0.5)
        for recorder in (self.rec, *recorders):
            recorder.pin()

    def cleanup(self):
        self.rec.stop()
        pactl("set-default-sink", "nullsink", check=False)
        self.keep_rendering.terminate()
        self.keep_rendering.wait(10)
        pactl("unload-module", self.module, check=False)


# The tests' sound server settings: a null sink, and no device of the machine.
SOUND_SERVER_CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                                   os.pardir, "scripts", "sound-server")


def sound_server_kind():
    """The kind of sound server the run is against, as scripts/with-sound-server.sh chose it."""
    return os.environ.get("TECLANDIA_SOUND_SERVER") or "pulseaudio"


class SoundServer:
    """A sound server of the test's own (null sink "nullsink"), of the kind the run is against
    (PulseAudio, or PipeWire with its PulseAudio service and WirePlumber on a bus of their own), so
    that a test can stop it while the program runs and start it again at the same address. proc is
    the process that serves the PulseAudio protocol; every process is stopped by its own id."""

    def __init__(self, kind=None):
        self.kind = kind or sound_server_kind()
        if self.kind not in ("pulseaudio", "pipewire"):
            raise ValueError("unknown sound server %r" % self.kind)
        self.dir = tempfile.mkdtemp(prefix="teclandia-pulse-")
        home = os.path.join(self.dir, "home")
        os.mkdir(os.path.join(self.dir, "xdg"), 0o700)
        os.mkdir(home, 0o700)
        self.env = dict(os.environ)
        self.env.update({"XDG_RUNTIME_DIR": os.path.join(self.dir, "xdg"),
                         "HOME": home,
                         "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                         "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
                         "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                         "PULSE_SERVER": "unix:" + os.path.join(self.dir, "xdg", "pulse",
                                                                "native")})
        for name in ("PULSE_SINK", "PULSE_SOURCE", "PULSE_RUNTIME_PATH", "PIPEWIRE_RUNTIME_DIR",
                     "PIPEWIRE_REMOTE"):
            self.env.pop(name, None)
        if self.kind == "pipewire":
            shutil.copytree(SOUND_SERVER_CONFIG, self.env["XDG_CONFIG_HOME"], dirs_exist_ok=True)
        self.proc = None
        self.helpers = []  # what proc needs, in the order started

    @property
    def address(self):
        return self.env["PULSE_SERVER"]

    def _server_env(self):
        """No display to ring a bell on: nothing of the server reaches the desktop."""
        env = dict(self.env)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"):
            env.pop(name, None)
        return env

    def _spawn(self, args, log, env):
        with open(os.path.join(self.dir, log), "ab") as out:
            return subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT)

    def _pactl(self, *args):
        return subprocess.run(["pactl", *args], env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)

    def start(self):
        env = self._server_env()
        if self.kind == "pulseaudio":
            self.proc = self._spawn(
                ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--system=false", "-n",
                 "--realtime=no", "--high-priority=no", "--use-pid-file=no",
                 "-L", "module-null-sink sink_name=nullsink rate=48000",
                 "-L", "module-native-protocol-unix auth-anonymous=1",
                 "--log-target=file:" + os.path.join(self.dir, "pulse.log")], "pulse.out", env)
        else:
            read_end, write_end = os.pipe()
            bus = subprocess.Popen(
                ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                 "--address=unix:path=" + os.path.join(self.dir, "bus"),
                 "--print-address=%d" % write_end],
                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, pass_fds=(write_end,))
            self.helpers.append(bus)
            os.close(write_end)
            with os.fdopen(read_end) as lines:
                env["DBUS_SESSION_BUS_ADDRESS"] = lines.readline().strip()
            self.helpers.append(self._spawn(["pipewire"], "pipewire.log", env))
            # Its clients give up at once when it is not there yet.
            socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "pipewire-0")
            wait_until(lambda: os.path.exists(socket), 10, 0.05, "PipeWire's socket")
            self.helpers.append(self._spawn(["wireplumber"], "wireplumber.log", env))
            self.proc = self._spawn(["pipewire-pulse"], "pipewire-pulse.log", env)
        wait_until(lambda: self._pactl("info").returncode == 0, 20, 0.1,
                   "the test's own sound server")
        if self.kind == "pipewire":
            # WirePlumber makes the only sink the default once it has seen it; asked here, the
            # program's first stream cannot find another default.
            wait_until(lambda: self._pactl("set-default-sink", "nullsink").returncode == 0 and
                       self._pactl("get-default-sink").stdout.strip() == "nullsink",
                       10, 0.1, "the null sink as the default")
        return self

    def stop(self):
        for proc in [self.proc] + self.helpers[::-1]:
            if proc is not None and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait(10)
        self.proc = None
        self.helpers = []

    def cleanup(self):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)
