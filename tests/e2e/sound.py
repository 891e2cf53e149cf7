"""What the null sink hears: a recorder of its monitor, the cue files, and a sound server a test
can stop while the program runs."""

import array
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
