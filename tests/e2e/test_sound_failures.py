"""When sound cannot be played: a sound server that stops answering,
a cue file that is a FIFO or broken, no sound library at all. The program closes at once with
status 0, keeps no file open for good, and every request that can sound still sounds. Also the
first key right after start-up, while the sound library is still being loaded.

The tests that change cue files work on a copy of the installed sound folder in their own
temporary tree, put in the folder's place for the program alone (a private mount namespace):
the installed folder is never written. The library is hidden the same way."""

import os
import signal
import statistics
import subprocess
import time
import unittest

import desktop as d
from e2ecase import ProgramCase, linux_only

CLOSE_GOAL = 0.5   # seconds from the close request to the process gone, printed
CLOSE_LIMIT = 3.0  # a hang fails here rather than at the goal, which a loaded machine may miss


def report(what, **figures):
    print("\n[figure] %s: %s" % (what, ", ".join("%s=%s" % kv for kv in figures.items())),
          flush=True)


def sound_library():
    """The file that the sound library's name resolves to, or None."""
    out = subprocess.run(["/sbin/ldconfig", "-p"], capture_output=True, text=True).stdout
    for line in out.splitlines():
        name, _, rest = line.strip().partition(" ")
        if name == "libpulse.so.0" and "=>" in rest:
            return os.path.realpath(rest.split("=>")[-1].strip())
    return None


def open_descriptors(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


def write_bytes(data):
    def make(path):
        with open(path, "wb") as f:
            f.write(data)
    return make


def wave_bytes(channels=1, rate=48000, bits=16, riff_size=None, data_size=None, format_size=16,
               format_tag=1, data=b"\0" * 9600):
    fmt = (format_tag.to_bytes(2, "little") + channels.to_bytes(2, "little")
           + rate.to_bytes(4, "little") + (rate * channels * bits // 8).to_bytes(4, "little")
           + (channels * bits // 8).to_bytes(2, "little") + bits.to_bytes(2, "little"))
    fmt += b"\0" * (format_size - 16)
    body = (b"WAVEfmt " + format_size.to_bytes(4, "little") + fmt + b"data"
            + (len(data) if data_size is None else data_size).to_bytes(4, "little") + data)
    return b"RIFF" + (len(body) if riff_size is None else riff_size).to_bytes(4, "little") + body


BROKEN_CUES = (
    ("0 bytes", write_bytes(b"")),
    ("random bytes", write_bytes(bytes((i * 7919 + 13) % 251 for i in range(4096)))),
    ("a cut header", write_bytes(wave_bytes()[:30])),
    ("a header claiming 4 GB", write_bytes(wave_bytes(riff_size=0xFFFFFFF0,
                                                      data_size=0xFFFFFF00))),
    ("8 channels at 192 kHz", write_bytes(wave_bytes(channels=8, rate=192000, format_size=40,
                                                     format_tag=0xFFFE))),
    ("a directory", os.mkdir),
)


def close_and_time(case):
    """Asks the main window to close, as its title bar's button does; the seconds to exit."""
    asked = time.monotonic()
    d.request_close(case.wid)
    try:
        code = case.program.wait(CLOSE_LIMIT)
    except subprocess.TimeoutExpired:
        case.fail("the program was still running %.1f s after its window closed" % CLOSE_LIMIT)
    took = time.monotonic() - asked
    case.assertEqual(code, 0)
    return took


def heard_within(rec, since, seconds):
    try:
        return d.wait_until(lambda: rec.bursts(since=since), seconds, 0.02)
    except AssertionError:
        return []


class StoppedServerTest(ProgramCase):
    """The sound server is stopped (SIGSTOP) before the program starts."""
    record = False

    def setUp(self):
        self.server = d.SoundServer().start()
        self.addCleanup(self.server.cleanup)
        os.kill(self.server.proc.pid, signal.SIGSTOP)
        self.addCleanup(os.kill, self.server.proc.pid, signal.SIGCONT)
        self.env = {"PULSE_SERVER": self.server.address}
        super().setUp()

    def test_typing_goes_on_and_closing_is_prompt(self):
        d.type_text("sem som", delay=120)
        self.wait_text(1, "sem som")
        took = close_and_time(self)
        report("close with the sound server stopped", seconds="%.3f" % took,
               goal="%.1f" % CLOSE_GOAL)
        self.assert_no_stderr()


@linux_only("FIFOs and open descriptors are the Linux file system's; broken cue files of the "
            "Windows program are test_hardening.BrokenCuesTest's")
class CopiedCuesCase(ProgramCase):
    """The program with its sound folder replaced by the test's own copy."""

    def break_cues(self):
        """Changes the copy before the program starts."""

    def setUp(self):
        if not d.can_mount_privately():
            self.skipTest("no private mount namespace here (unshare --user --mount)")
        self.cues = d.CueCopy()
        self.addCleanup(self.cues.cleanup)
        self.break_cues()
        # As ProgramCase.setUp, with the program started inside its own mount namespace.
        self.rec = d.Recorder().start()
        self.program = d.Program(lang=self.lang, env=self.env,
                                 prefix=self.cues.prefix()).start()
        self.addCleanup(self._finish)
        self._attach(self.program.ready())

    def band_cue_heard(self):
        """Ends an exercise; the cue of the band shown sounds."""
        self.pick_lesson_by_mouse(1)
        self.click_field(5)
        time.sleep(1.3)  # at least a whole second: none would be the division error
        tab = time.monotonic()
        d.key("Tab")
        self.wait_result(5)
        bursts = heard_within(self.rec, tab, 5)
        self.assertTrue(bursts, "the band cue was not heard")
        d.wait_until(lambda: self.rec.bursts(since=tab, gap=0.25)[0][1] > bursts[0][0] + 0.5,
                     5, 0.02, "half a second of the band cue")
        cue = [c for _, c, message in d.BANDS if message == self.a.status_message()][0]
        name, _, scores = d.identify_cue(self.rec.segment(bursts[0][0] - 0.05), seconds=0.5)
        self.assertEqual(name, cue, scores)


class FifoCueTest(CopiedCuesCase):
    """TYPE.wav is a FIFO that no one writes: opening it to read would wait for ever."""

    def break_cues(self):
        self.cues.replace("TYPE.wav", os.mkfifo)

    def test_keys_are_silent_band_cue_sounds_and_closing_is_prompt(self):
        t = time.monotonic()
        d.type_text("fifo", delay=120)
        self.wait_text(1, "fifo")
        self.assert_silent_since(t, "a key with TYPE.wav a FIFO")
        self.band_cue_heard()
        took = close_and_time(self)
        report("close with TYPE.wav a FIFO", seconds="%.3f" % took, goal="%.1f" % CLOSE_GOAL)
        self.assert_no_stderr()


class BrokenCueDescriptorsTest(CopiedCuesCase):
    """Each broken TYPE.wav in turn, 300 keys each: the open descriptors stay as they were."""

    def test_300_keys_with_each_broken_cue_leave_no_descriptor_open(self):
        pid = self.program.pid
        t = time.monotonic()
        d.type_text("abc", delay=100)  # the sound library loaded and connected
        self.wait_text(1, "abc")
        d.wait_until(lambda: self.rec.bursts(since=t), 5, message="the first clicks")
        baseline = open_descriptors(pid)
        for label, make in BROKEN_CUES:
            with self.subTest(cue=label):
                self.cues.replace("TYPE.wav", make)
                for _ in range(6):  # a field holds at most 54 characters
                    d.key("ctrl+a", "BackSpace")
                    d.type_text("x" * 50, delay=3)
                    self.wait_text(1, "x" * 50)
                try:
                    d.wait_until(lambda: open_descriptors(pid) <= baseline, 3, 0.05)
                except AssertionError:
                    pass
                # The baseline may hold a click still playing from its file.
                self.assertLessEqual(open_descriptors(pid), baseline,
                                     "descriptors left open after 300 keys")
        self.band_cue_heard()
        self.assert_no_stderr()


@linux_only("the Linux program's sound library, libpulse, is hidden")
class MissingLibraryTest(ProgramCase):
    """The sound library cannot be loaded: the program runs silent and says nothing about it."""

    def setUp(self):
        library = sound_library()
        if library is None or not d.can_mount_privately():
            self.skipTest("no sound library found, or no private mount namespace here")
        # An empty file in the library's place, for this program alone.
        self.rec = d.Recorder().start()
        self.program = d.Program(lang=self.lang,
                                 prefix=d.mounted_over("/dev/null", library)).start()
        self.addCleanup(self._finish)
        self._attach(self.program.ready())

    def test_silent_typing_and_a_clean_exit(self):
        t = time.monotonic()
        d.type_text("mudo", delay=120)
        self.wait_text(1, "mudo")
        self.assert_silent_since(t, "a key without the sound library")
        close_and_time(self)
        self.assert_no_stderr()


def start_watching_closely(program):
    """Program.start, polling for the window every 10 ms; the time the window was seen."""
    with open(program.stdout_path, "wb") as out, open(program.stderr_path, "wb") as err:
        program.proc = subprocess.Popen(program.command(), env=program.env,
                                        cwd=program.workdir, stdout=out, stderr=err,
                                        stdin=subprocess.DEVNULL)
    program.wid = d.wait_until(program._main_window, 30, 0.01, "the TECLANDIA window")
    return time.monotonic()


class FirstClickTest(ProgramCase):
    """A key typed 150 ms after the window shows clicks, while the sound library is still being
    loaded off the start path. Prints key-to-sound figures of several starts."""
    record = True
    runs = 5

    def setUp(self):
        self.rec = d.Recorder().start()
        self.program = None
        self.addCleanup(lambda: self.program and self.program.stop())
        self.addCleanup(self.rec.stop)

    def test_a_key_150_ms_after_the_window_shows_clicks(self):
        latencies = []
        for run in range(self.runs):
            with self.subTest(run=run):
                if self.program is not None:
                    self.program.stop()
                self.program = d.Program(lang=self.lang)
                shown = start_watching_closely(self.program)
                d.focus_window(self.program.wid)
                time.sleep(max(0.0, shown + 0.15 - time.monotonic()))
                sent = time.monotonic()
                d.key("a")
                bursts = d.wait_until(lambda: self.rec.bursts(since=sent), 3, 0.01,
                                      "the first key's click")
                latencies.append(bursts[0][0] - sent)
        report("first click, key sent 150 ms after the window showed, to sound at the sink",
               median_ms="%.0f" % (1000 * statistics.median(latencies)),
               all_ms=[round(1000 * x) for x in latencies])


if __name__ == "__main__":
    unittest.main()
