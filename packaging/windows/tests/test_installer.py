"""The Windows installer under Wine: a silent install puts the program, its cues, the Start menu
entry and the Add/Remove Programs entry in place; a new install keeps the learner's own sounds;
an uninstall removes all it installed and nothing else; neither changes anything while the
program runs.

Run inside scripts/with-desktop.sh and scripts/with-wine.sh --fresh (a display for the program and
the installer's windows, a new private prefix), with TECLANDIA_SETUP naming the installer,
TECLANDIA_EXE the program it carries and TECLANDIA_CUE_DIR the cue files it carries."""

import os
import re
import shlex
import shutil
import signal
import struct
import subprocess
import time
import unittest

CUES = ["TYPE.wav", "HAND.wav", "RED_LERT.wav", "ALERT.wav", "CONGRATS.wav", "APPLAUSE.wav"]
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TECLANDIA"
VERSION = os.environ.get("TECLANDIA_VERSION", "")
# The exit code of a setup or uninstall that found the program open.
EXIT_PROGRAM_OPEN = 2
# The titles of the installer's and the uninstaller's windows, their questions too (the
# uninstaller's wizard ends its title with a space).
SETUP_TITLE = "^Instalação do TECLANDIA *$"
UNINSTALL_TITLE = "^Desinstalação do TECLANDIA *$"


def env_path(name):
    value = os.environ.get(name, "")
    if not value or not os.path.exists(value):
        raise RuntimeError("%s must name an existing file or folder (got %r)" % (name, value))
    return value


def drive_c(*parts):
    return os.path.join(os.environ["WINEPREFIX"], "drive_c", *parts)


INSTALL_DIR = drive_c("teclandia")
START_MENU_LINK = drive_c("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs",
                          "TECLANDIA.lnk")


def wine(*args, timeout=60):
    return subprocess.run(["wine", *args], stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=timeout)


def registry_values(key):
    """The values under key as {name: text}, or None when the key does not exist."""
    done = wine("reg", "query", key)
    if done.returncode != 0:
        return None
    values = {}
    for line in done.stdout.decode("utf-8", "replace").splitlines():
        m = re.match(r"\s{4}(\S+)\s{4}(REG_\w+)\s{4}(.*)$", line)
        if m:
            values[m.group(1)] = m.group(3).strip()
    return values


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder)
                  for d, _, names in os.walk(folder) for f in names)


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("waited %d s for %s" % (timeout, what))
        time.sleep(0.1)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def visible_windows(title_regex):
    done = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title_regex],
                          capture_output=True, text=True, timeout=30)
    return [int(w) for w in done.stdout.split()]


def window_size(wid):
    """The window's width and height; (0, 0) once it is gone (the question closing as it is
    answered may go between a search and its measuring)."""
    done = subprocess.run(["xdotool", "getwindowgeometry", str(wid)], capture_output=True,
                          text=True, timeout=30)
    m = re.search(r"Geometry: (\d+)x(\d+)", done.stdout)
    return (int(m.group(1)), int(m.group(2))) if done.returncode == 0 and m else (0, 0)


def wait_for_window(title_regex, timeout=60, other_than=()):
    found = []

    def shown():
        found[:] = [w for w in visible_windows(title_regex) if w not in other_than]
        return found

    wait_until(shown, timeout, "a window titled %s" % title_regex)
    return found[0]


def press(wid, key):
    subprocess.run(["xdotool", "windowfocus", "--sync", str(wid)], check=True, timeout=30)
    subprocess.run(["xdotool", "key", key], check=True, timeout=30)


def installed_state():
    """Everything an install or an uninstall changes: the installed files with their contents,
    the Start menu entry and the Add/Remove Programs entry."""
    files = {}
    if os.path.exists(INSTALL_DIR):
        files = {f: read(os.path.join(INSTALL_DIR, f)) for f in files_under(INSTALL_DIR)}
    return files, os.path.exists(START_MENU_LINK), registry_values(UNINSTALL_KEY)


class RunningProgram:
    """The installed program, started as the Start menu entry starts it, until close()."""

    def __init__(self):
        self.process = subprocess.Popen(["wine", r"C:\teclandia\teclandia.exe"],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        wait_for_window("^TECLANDIA$")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=30)
        wait_until(lambda: not visible_windows("^TECLANDIA$"), 30, "the program's window to go")


def registered_uninstall(name):
    """The Add/Remove Programs entry's command name ("UninstallString" or
    "QuietUninstallString") as wine's arguments."""
    return shlex.split(registry_values(UNINSTALL_KEY)[name].replace("\\", "\\\\"))


def install():
    done = wine(env_path("TECLANDIA_SETUP"), "/S")
    if done.returncode != 0:
        raise AssertionError("the silent install ended with %d: %r" % (done.returncode, done.stderr))


def uninstall():
    """Uninstalls silently, as Add/Remove Programs would, and waits for it: the uninstaller
    returns at once and finishes from a copy of itself."""
    done = wine(r"C:\teclandia\uninstall.exe", "/S")
    if done.returncode != 0:
        raise AssertionError("the silent uninstall ended with %d" % done.returncode)
    wait_until(lambda: not os.path.exists(os.path.join(INSTALL_DIR, "uninstall.exe")), 30,
               "the uninstaller to remove itself")
    wait_until(lambda: registry_values(UNINSTALL_KEY) is None, 30,
               "the Add/Remove Programs entry to go")


class InstallerTest(unittest.TestCase):
    def setUp(self):
        self.assertFalse(os.path.exists(INSTALL_DIR), "a test left C:\\teclandia behind")
        install()
        self.addCleanup(self.clean_up)

    def clean_up(self):
        if os.path.exists(os.path.join(INSTALL_DIR, "uninstall.exe")):
            uninstall()
        shutil.rmtree(INSTALL_DIR, ignore_errors=True)

    def test_the_setup_is_a_64_bit_program(self):
        # Only 64-bit Windows programs start on the 64-bit Wine the tests use, and on many PCs.
        data = read(env_path("TECLANDIA_SETUP"))
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        self.assertEqual(data[pe:pe + 4], b"PE\0\0")
        self.assertEqual(struct.unpack_from("<H", data, pe + 4)[0], 0x8664)

    def test_installs_the_program_and_its_cues_in_the_fixed_folders(self):
        expected = sorted(["teclandia.exe", "uninstall.exe"] + [os.path.join("som", c) for c in CUES])
        self.assertEqual(files_under(INSTALL_DIR), expected)
        self.assertEqual(read(os.path.join(INSTALL_DIR, "teclandia.exe")),
                         read(env_path("TECLANDIA_EXE")))
        cue_dir = env_path("TECLANDIA_CUE_DIR")
        for cue in CUES:
            with self.subTest(cue=cue):
                self.assertEqual(read(os.path.join(INSTALL_DIR, "som", cue)),
                                 read(os.path.join(cue_dir, cue)))

    def test_start_menu_entry_starts_the_installed_program_with_its_icon(self):
        link = read(START_MENU_LINK)
        # The target in the link's location block, and the icon and working folder as text.
        self.assertIn(b"C:\\teclandia\\teclandia.exe\0", link)
        self.assertIn("C:\\teclandia\\teclandia.exe".encode("utf-16-le"), link)
        self.assertIn("C:\\teclandia".encode("utf-16-le"), link)

    def test_add_remove_programs_entry(self):
        values = registry_values(UNINSTALL_KEY)
        self.assertIsNotNone(values, "no Add/Remove Programs entry")
        expected = {
            "DisplayName": "TECLANDIA",
            "DisplayVersion": VERSION,
            "Publisher": "TECLANDIA",
            "DisplayIcon": r"C:\teclandia\teclandia.exe,0",
            "InstallLocation": r"C:\teclandia",
            "UninstallString": r'"C:\teclandia\uninstall.exe" _?=C:\teclandia',
            "QuietUninstallString": r'"C:\teclandia\uninstall.exe" /S _?=C:\teclandia',
        }
        for name, value in expected.items():
            with self.subTest(value=name):
                self.assertEqual(values.get(name), value)

    def test_a_new_install_keeps_the_learners_own_sounds_and_mends_the_program(self):
        own = b"RIFF own sound"
        with open(os.path.join(INSTALL_DIR, "som", "TYPE.wav"), "wb") as f:
            f.write(own)
        os.remove(os.path.join(INSTALL_DIR, "som", "HAND.wav"))
        with open(os.path.join(INSTALL_DIR, "teclandia.exe"), "wb") as f:
            f.write(b"broken")
        install()
        self.assertEqual(read(os.path.join(INSTALL_DIR, "som", "TYPE.wav")), own)
        self.assertEqual(read(os.path.join(INSTALL_DIR, "som", "HAND.wav")),
                         read(os.path.join(env_path("TECLANDIA_CUE_DIR"), "HAND.wav")))
        self.assertEqual(read(os.path.join(INSTALL_DIR, "teclandia.exe")),
                         read(env_path("TECLANDIA_EXE")))

    def test_uninstall_removes_everything_it_installed(self):
        uninstall()
        self.assertFalse(os.path.exists(INSTALL_DIR))
        self.assertFalse(os.path.exists(START_MENU_LINK))
        self.assertIsNone(registry_values(UNINSTALL_KEY))

    def test_the_registered_silent_uninstall_removes_everything_it_installed(self):
        # Started in place, it hands over to a copy of itself and returns before the copy is done.
        done = wine(*registered_uninstall("QuietUninstallString"))
        self.assertEqual(done.returncode, 0)
        wait_until(lambda: not os.path.exists(INSTALL_DIR), 30, "the folder to go")
        self.assertFalse(os.path.exists(START_MENU_LINK))
        self.assertIsNone(registry_values(UNINSTALL_KEY))

    def test_uninstall_leaves_what_it_did_not_install(self):
        theirs = {
            os.path.join(INSTALL_DIR, "notas.txt"): b"minhas notas",
            os.path.join(INSTALL_DIR, "som", "MEU.wav"): b"RIFF mine",
            drive_c("outra", "TYPE.wav"): b"RIFF elsewhere",
        }
        for path, data in theirs.items():
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        self.addCleanup(shutil.rmtree, drive_c("outra"), True)
        uninstall()
        self.assertEqual(files_under(INSTALL_DIR), ["notas.txt", os.path.join("som", "MEU.wav")])
        for path, data in theirs.items():
            with self.subTest(path=path):
                self.assertEqual(read(path), data)
        self.assertFalse(os.path.exists(START_MENU_LINK))


class WhileTheProgramRunsTest(unittest.TestCase):
    """A running program's file can be neither replaced nor removed: the installer and the
    uninstaller find the program open and change nothing until it is closed."""

    def setUp(self):
        self.assertFalse(os.path.exists(INSTALL_DIR), "a test left C:\\teclandia behind")
        install()
        self.addCleanup(shutil.rmtree, INSTALL_DIR, True)
        self.addCleanup(self.uninstall_if_installed)
        self.program = RunningProgram()
        self.addCleanup(lambda: self.program.close())
        self.before = installed_state()

    def uninstall_if_installed(self):
        if os.path.exists(os.path.join(INSTALL_DIR, "uninstall.exe")):
            uninstall()

    def assert_unchanged(self):
        files, link, registry = installed_state()
        self.assertEqual(sorted(files), sorted(self.before[0]))
        for name, data in self.before[0].items():
            self.assertEqual(files[name], data, name)
        self.assertEqual((link, registry), self.before[1:])

    def silent_commands(self):
        return [
            ("setup /S", [env_path("TECLANDIA_SETUP"), "/S"]),
            ("registered silent uninstall", registered_uninstall("QuietUninstallString")),
            ("uninstall.exe /S in place", [r"C:\teclandia\uninstall.exe", "/S",
                                           r"_?=C:\teclandia"]),
        ]

    def windowed_commands(self):
        """Each command with the title of its windows."""
        return [
            ("setup", [env_path("TECLANDIA_SETUP")], SETUP_TITLE),
            ("registered uninstall", registered_uninstall("UninstallString"), UNINSTALL_TITLE),
        ]

    def test_silent_commands_fail_and_change_nothing_then_succeed_once_it_is_closed(self):
        for name, command in self.silent_commands():
            with self.subTest(command=name):
                self.assertEqual(wine(*command).returncode, EXIT_PROGRAM_OPEN)
                self.assert_unchanged()
        # Run as NSIS makes it, the uninstaller hands over to a copy and returns 0 at once: the
        # copy must still leave everything in place. Nothing signals that it has given up, so
        # the check waits for longer than a whole uninstall takes.
        self.assertEqual(wine(r"C:\teclandia\uninstall.exe", "/S").returncode, 0)
        time.sleep(3)
        self.assert_unchanged()

        self.program.close()
        self.assertEqual(wine(env_path("TECLANDIA_SETUP"), "/S").returncode, 0)
        self.assert_unchanged()
        self.assertEqual(wine(*registered_uninstall("QuietUninstallString")).returncode, 0)
        wait_until(lambda: not os.path.exists(INSTALL_DIR), 30, "the folder to go")
        self.assertFalse(os.path.exists(START_MENU_LINK))
        self.assertIsNone(registry_values(UNINSTALL_KEY))

    def ask_and_answer(self, command, title, answers):
        """Starts command with its windows and answers its question with each key of answers
        in turn; returns the process and the last question's window."""
        process = subprocess.Popen(["wine", *command], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        question = wait_for_window(title)
        for key in answers:
            press(question, key)
            if key == "Return":
                # Retry: asked again while the program is still open.
                question = wait_for_window(title, other_than=(question,))
        return process, question

    def test_with_windows_they_ask_to_close_it_and_cancel_changes_nothing(self):
        for name, command, title in self.windowed_commands():
            with self.subTest(command=name):
                process, _ = self.ask_and_answer(command, title, ["Return", "Escape"])
                self.assertEqual(process.wait(timeout=60), EXIT_PROGRAM_OPEN)
                self.assert_unchanged()

    def test_with_windows_retry_goes_on_once_it_is_closed(self):
        for name, command, title in self.windowed_commands():
            with self.subTest(command=name):
                if self.program.process.poll() is not None:
                    self.program = RunningProgram()
                process, question = self.ask_and_answer(command, title, [])
                question_height = window_size(question)[1]
                self.assertGreater(question_height, 0, "the question is gone before its answer")
                self.program.close()
                press(question, "Return")
                # The wizard's first page, far taller than the question (the uninstaller's is
                # shown by the copy it hands over to).
                wizard = []

                def wizard_shown():
                    wizard[:] = [w for w in visible_windows(title)
                                 if window_size(w)[1] > 2 * question_height]
                    return wizard

                wait_until(wizard_shown, 60, "the wizard")
                pid = subprocess.run(["xdotool", "getwindowpid", str(wizard[0])],
                                     capture_output=True, text=True, timeout=30).stdout
                os.kill(int(pid), signal.SIGKILL)
                process.wait(timeout=30)
                self.assert_unchanged()


if __name__ == "__main__":
    unittest.main(verbosity=2)
