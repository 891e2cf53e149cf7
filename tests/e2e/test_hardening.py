"""Hardening: floods of keys, a huge paste, many lesson switches, broken cue files, no display.
Figures are printed for the record; the bounds are generous "no hang, no growth" limits."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import unittest.mock

import desktop as d
from e2ecase import ProgramCase, linux_only

MIB = 1024  # kiB

# A program built with AddressSanitizer keeps freed memory in quarantine on purpose, so its
# resident size grows with any churn: the "no growth" bounds hold for normal builds only.
SANITIZED = os.environ.get("TECLANDIA_SANITIZED") == "1"
# Laying out a megabyte-long line takes about a second in a normal build; under AddressSanitizer,
# which takes over every allocation of Qt's text layout and copies on each realloc, up to a minute.
PASTE_SECONDS = 180 if SANITIZED else 10


def report(what, **figures):
    sys.stderr.write("\n[figures] %s: %s\n" % (
        what, ", ".join("%s=%s" % (k, ("%.3f" % v) if isinstance(v, float) else v)
                        for k, v in figures.items())))


class FloodTest(ProgramCase):
    record = False

    def assert_memory_flat(self, grown_kib, limit_kib, message):
        if SANITIZED:
            report("memory bound not applied to a sanitized build", grown_kib=grown_kib)
            return
        self.assertLess(grown_kib, limit_kib, message)

    def test_20000_keys_at_full_speed(self):
        base = "0123456789"
        d.type_text(base, delay=5)
        self.wait_text(1, base)
        # Each pair adds a letter and takes it away again: a lost key leaves a trace in the text.
        pairs = 10000
        batch = ["x", "BackSpace"] * 500
        field = self.a.field(1)
        # IBus answers each key over its own connection, about 350 keys a second here, and a key
        # left waiting past the 25 s reply timeout of that call is lost inside IBus, whoever the
        # program. With IBus the flood goes in bursts of 1,000 keys at full speed, each one
        # handled (its closing mark seen) before the next is sent. So it does under Wine, which
        # takes each key through its server and handles fewer keys a second than xdotool sends.
        paced = d.ibus_in_use() or d.windows_program()
        marks = ""
        warm = self.program.rss_kib()
        t0 = time.monotonic()
        for i in range(pairs // 500):
            d.key(*batch, delay=0)
            if paced:
                d.key("y", delay=0)
                marks += "y"
                d.wait_until(lambda: field.text == base + marks, 30, 0.02,
                             lambda: "burst %d to be handled (field holds %r)" % (i, field.text))
            if i == 1:
                warm = self.program.rss_kib()
        sent = time.monotonic()
        d.key("Z", delay=0)
        last_key = time.monotonic()
        d.wait_until(lambda: field.text.endswith("Z"), 10, 0.01, "the last key to be handled")
        lag = time.monotonic() - last_key
        self.assertEqual(field.text, base + marks + "Z", "keys lost or doubled")
        self.assertTrue(field.enabled)
        end_rss = self.program.rss_kib()
        report("20000 keys" + (" in awaited bursts" if paced else ""),
               send_seconds=sent - t0, lag_after_last_key=lag,
               rss_after_2000_kib=warm, rss_end_kib=end_rss)
        self.assertLess(lag, 1.0, "the program lagged behind the keys")
        self.assert_memory_flat(end_rss - warm, 8 * MIB, "memory grew with the keys")
        self.assert_no_stderr()

    def test_one_megabyte_paste(self):
        clip = d.Clipboard()
        self.addCleanup(clip.clear)
        big = ("abcdefghij" * 100000)
        clip.set(big)
        rss = []
        for round_ in range(3):
            self.pick_lesson_by_mouse(1 if round_ % 2 == 0 else 2)
            t = time.monotonic()
            d.key("ctrl+v")
            field = self.a.field(1)
            d.wait_until(lambda: field.char_count == len(big), PASTE_SECONDS, 0.1,
                         "the pasted megabyte in field 1")
            pasted = time.monotonic() - t
            d.key("z")
            self.a.wait_focus("text", "Linha 2", timeout=PASTE_SECONDS)
            self.assertEqual(field.char_count, len(big) + 1)
            self.assertFalse(field.enabled)
            rss.append(self.program.rss_kib())
            report("1 MB paste, round %d" % (round_ + 1), paste_seconds=pasted, rss_kib=rss[-1])
        self.assert_memory_flat(rss[2] - rss[1], 16 * MIB, "memory grew from one paste to the next")
        self.assert_no_stderr()

    def test_1000_lesson_switches(self):
        # The selector's text takes a click, then Down or Up picks the next or previous entry.
        d.click(self.wid, *d.COMBO_TEXT_AT)
        d.key("Down")
        self.wait_lesson(1)
        rss = []
        t = time.monotonic()
        # The two clicks of a pair fall 10 pixels apart: at one spot, the second would be the
        # second half of a double click, which a Windows text part takes without the focus.
        x, y = d.COMBO_TEXT_AT
        for block in range(10):
            chain = []
            for _ in range(50):
                chain += ["mousemove", "--window", self.wid, x, y, "mousedown", 1, "mouseup", 1,
                          "key", "--delay", 0, "Down",
                          "mousemove", "--window", self.wid, x + 10, y, "mousedown", 1,
                          "mouseup", 1, "key", "--delay", 0, "Up"]
            d.xdotool(*chain)
            if block in (0, 9):
                self.wait_lesson_settled(1)
                rss.append(self.program.rss_kib())
        seconds = time.monotonic() - t
        # Each pair ended on entry "1": one more Down must land on "2", not further.
        d.click(self.wid, *d.COMBO_TEXT_AT)
        d.key("Down")
        self.wait_lesson_settled(2)
        # Still a working window: one line typed and locked.
        d.type_text(d.LESSONS[2][0], delay=5)
        self.a.wait_focus("text", "Linha 2", timeout=10)
        report("1000 lesson switches", seconds=seconds, rss_after_100_kib=rss[0],
               rss_after_1000_kib=rss[1])
        self.assert_memory_flat(rss[1] - rss[0], 8 * MIB, "memory grew with the switches")
        self.assert_no_stderr()


    def wait_lesson_settled(self, number):
        # The window works through the switches after the last one is sent, and each pair passes
        # through lesson 2 and back to 1: only a state that holds for a second is the settled one.
        line, hint = d.LESSONS[number]
        d.wait_until(lambda: self.a.model_line() == line and self.a.status_message() == hint and
                     self.a.focused_name() == ("text", "Linha 1"), 20, hold=1.0,
                     message=lambda: "the last switch (line %r, hint %r, focus %r)"
                     % (self.a.model_line(), self.a.status_message(), self.a.focused_name()))


def inside_tree(folder, tree):
    """Whether folder, every link resolved, lies strictly inside tree."""
    folder = os.path.realpath(folder)
    tree = os.path.realpath(tree)
    return folder != tree and os.path.commonpath([folder, tree]) == tree


def own_sound_folder():
    """The cue folder of the program under test, provided it lies in the build tree that
    installed it there (build/test/stage): the program reads its cues from a folder fixed at
    build time, so breaking them means breaking that folder. Any other folder (an installed
    TECLANDIA's, a user's) is refused."""
    folder = d.sound_folder().rstrip("/")
    tree = os.environ.get("TECLANDIA_BUILD_DIR", "")
    if not tree or not inside_tree(folder, tree):
        raise AssertionError("refusing to break the cue folder %s: it is not inside the build "
                             "tree TECLANDIA_BUILD_DIR=%r" % (folder, tree))
    return folder


class OwnSoundFolderTest(unittest.TestCase):
    def test_only_a_folder_inside_the_build_tree(self):
        root = self.enterContext(tempfile.TemporaryDirectory(prefix="teclandia-guard-"))
        tree = os.path.join(root, "build", "test")
        stage_cues = os.path.join(tree, "stage", "share", "teclandia", "som")
        os.makedirs(stage_cues)
        os.makedirs(os.path.join(root, "build", "test-other", "som"))
        os.makedirs(os.path.join(root, "usr", "local", "share", "teclandia", "som"))
        os.symlink(os.path.join(root, "usr", "local"), os.path.join(tree, "linked"))
        cases = [
            (stage_cues, True),
            (tree, False),
            (os.path.join(root, "build", "test-other", "som"), False),  # shares the prefix
            (os.path.join(root, "usr", "local", "share", "teclandia", "som"), False),
            (os.path.join(tree, "stage", "..", "..", "..", "usr", "local"), False),
            (os.path.join(tree, "linked", "share", "teclandia", "som"), False),
        ]
        for folder, allowed in cases:
            with self.subTest(folder=os.path.relpath(folder, root)):
                self.assertEqual(inside_tree(folder, tree), allowed)
                env = {"TECLANDIA_SOUND_DIR": folder, "TECLANDIA_BUILD_DIR": tree}
                with unittest.mock.patch.dict(os.environ, env):
                    if allowed:
                        self.assertEqual(own_sound_folder(), folder)
                    else:
                        self.assertRaisesRegex(AssertionError, "refusing", own_sound_folder)
        with unittest.mock.patch.dict(os.environ, {"TECLANDIA_SOUND_DIR": stage_cues}):
            os.environ.pop("TECLANDIA_BUILD_DIR", None)
            self.assertRaisesRegex(AssertionError, "refusing", own_sound_folder)


class BrokenCuesTest(ProgramCase):
    """The program's cue folder broken in several ways. The Linux program sees a broken copy in
    its installed folder's place (d.CueCopy); the Windows program's own folder, in the private
    Wine prefix it was installed into, is broken in turn and restored. No other folder is ever
    written (own_sound_folder)."""

    def setUp(self):
        if d.windows_program():
            self.folder = own_sound_folder()
            self.backup = self.folder + ".e2e-backup"
            restore_cues(self.folder, self.backup)  # left over by a run that was killed
            shutil.copytree(self.folder, self.backup)
            self.addCleanup(restore_cues, self.folder, self.backup)
        elif not d.can_mount_privately():
            self.skipTest("no private mount namespace here (unshare --user --mount)")

    def broken_cues(self, how):
        """Breaks the cues; returns the prefix the program is to be started with."""
        if d.windows_program():
            restore_cues(self.folder, self.backup, keep_backup=True)
            break_cues(self.folder, how)
            return ()
        cues = d.CueCopy()
        self.addCleanup(cues.cleanup)
        break_cues(cues.folder, how)
        return cues.prefix()

    def test_broken_or_missing_cues_are_silent(self):
        for how in ("folder missing", "empty", "header cut", "not a wave"):
            with self.subTest(how=how):
                prefix = self.broken_cues(how)
                rec = d.Recorder().start()
                program = d.Program(lang="C.UTF-8", prefix=prefix).start().ready()
                try:
                    self._attach(program)
                    started = time.monotonic()
                    self.pick_lesson_by_mouse(2)
                    time.sleep(1.1)
                    line = d.LESSONS[2][0]
                    for n in range(1, 6):
                        d.type_text(line, delay=8)
                        self.wait_text(n, line)
                    elapsed, rate, shown = self.wait_result(10)
                    self.assertEqual(self.a.status_message(),
                                     d.band_for(270, d.elapsed_seconds(elapsed))[2])
                    self.assertLess(time.monotonic() - started, 60)
                    self.settle(1.0)
                    self.assertEqual(rec.bursts(since=started), [], "something was heard")
                    self.assertEqual(program.stderr(), "")
                finally:
                    program.stop()
                    rec.stop()


def break_cues(folder, how):
    if how == "folder missing":
        shutil.rmtree(folder)
        return
    for name in d.CUE_FILES:
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            if how == "empty":
                pass
            elif how == "header cut":
                f.write(data[:30])
            elif how == "not a wave":
                f.write(b"Isto nao e um arquivo de som.\n" * 10)


def restore_cues(folder, backup, keep_backup=False):
    if not os.path.isdir(backup):
        return
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    shutil.copytree(backup, folder)
    if not keep_backup:
        shutil.rmtree(backup)


@linux_only("without a display Wine itself, not the program, fails to start it")
class NoDisplayTest(unittest.TestCase):
    def free_display(self):
        for n in range(300, 400):
            if not os.path.exists("/tmp/.X11-unix/X%d" % n) and \
                    not os.path.exists("/tmp/.X%d-lock" % n):
                return ":%d" % n
        self.skipTest("no free display number")

    def test_clear_message_and_non_zero_exit(self):
        unset = {"DISPLAY": None, "WAYLAND_DISPLAY": None, "QT_QPA_PLATFORM": None}
        cases = [("no DISPLAY", {}), ("empty DISPLAY", {"DISPLAY": ""}),
                 ("DISPLAY nobody serves", {"DISPLAY": self.free_display()}),
                 ("Wayland socket nobody serves", {"WAYLAND_DISPLAY": "wayland-teclandia-none"})]
        for label, extra in cases:
            with self.subTest(case=label):
                env = d.environment(os.environ, {**unset, **extra})
                work = self.enterContext(
                    tempfile.TemporaryDirectory(prefix="teclandia-nodisplay-",
                                                ignore_cleanup_errors=True))
                r = subprocess.run([d.app_path()], env=env, cwd=work, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20)
                err = r.stderr.decode("utf-8", "replace")
                self.assertGreater(r.returncode, 0,
                                   "exit status %d (negative: killed by a signal); stderr: %s"
                                   % (r.returncode, err))
                self.assertRegex(err.lower(), "display", err)
                self.assertEqual(os.listdir(work), [], "files left behind (a core dump?)")


if __name__ == "__main__":
    unittest.main()
