"""The Windows installer under Wine: a silent install puts the program, its cues, the Start menu
entry and the Add/Remove Programs entry in place; a new install keeps the learner's own sounds;
an uninstall removes all it installed and nothing else.

Run inside scripts/with-wine.sh --fresh (a new private prefix), with TECLANDIA_SETUP naming the
installer, TECLANDIA_EXE the program it carries and TECLANDIA_CUE_DIR the cue files it carries."""

import os
import re
import shutil
import struct
import subprocess
import time
import unittest

CUES = ["TYPE.wav", "HAND.wav", "RED_LERT.wav", "ALERT.wav", "CONGRATS.wav", "APPLAUSE.wav"]
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TECLANDIA"
VERSION = os.environ.get("TECLANDIA_VERSION", "")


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
            "UninstallString": r'"C:\teclandia\uninstall.exe"',
            "QuietUninstallString": r'"C:\teclandia\uninstall.exe" /S',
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


if __name__ == "__main__":
    unittest.main(verbosity=2)
