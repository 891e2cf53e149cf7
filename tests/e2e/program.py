"""One run of the installed program, and where it was installed."""

import os
import re
import shutil
import subprocess
import tempfile

from a11y import A11y
from expected import WINDOW_TITLE
from waiting import ProgramEnded, wait_until
from xdesktop import find_windows, geometry, ibus_in_use, native_wayland, run


def windows_program():
    """Whether the program under test is the Windows one (TECLANDIA_APP names a .exe), run under
    Wine from the Wine prefix it was installed into (WINEPREFIX)."""
    return os.environ.get("TECLANDIA_APP", "").lower().endswith(".exe")


def unix_path(windows_path):
    """Where a path on drive C: of the Wine prefix lies on this machine."""
    m = re.fullmatch(r"[cC]:[\\/](.*)", windows_path)
    prefix = os.environ.get("WINEPREFIX", "")
    if not m or not prefix:
        raise RuntimeError("%r is no path on drive C: of a Wine prefix (WINEPREFIX=%r)"
                           % (windows_path, prefix))
    return os.path.join(prefix, "drive_c", *re.split(r"[\\/]", m.group(1)))


def app_path():
    path = os.environ.get("TECLANDIA_APP", "")
    if windows_program():
        if not os.path.isfile(unix_path(path)):
            raise RuntimeError("TECLANDIA_APP names %r, which is not installed in %s"
                               % (path, os.environ.get("WINEPREFIX")))
        return path
    if not path or not os.access(path, os.X_OK):
        raise RuntimeError("TECLANDIA_APP must name the installed teclandia program (got %r)" % path)
    return path


def sound_folder():
    """The cue folder of the installed program: <prefix>/share/teclandia/som/, or som\\ beside
    the Windows program."""
    if os.environ.get("TECLANDIA_SOUND_DIR"):
        return os.environ["TECLANDIA_SOUND_DIR"]
    if windows_program():
        return os.path.join(os.path.dirname(unix_path(app_path())), "som")
    return os.path.join(os.path.dirname(os.path.dirname(app_path())), "share", "teclandia", "som")


def can_mount_privately():
    """Whether a program can be given a mount namespace of its own here (mounted_over)."""
    return subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "true"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def mounted_over(source, target):
    """A Program prefix: the program sees source in target's place, in a mount namespace of its
    own; nothing changes for any other process."""
    return ["unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
            'mount --bind "$0" "$1" && exec "$2"', source, target]


class CueCopy:
    """A copy of the installed program's sound folder in the test's own temporary tree, which the
    program sees in the installed folder's place when started with prefix(): the installed folder
    is never written. The folder holding it is copied and put in place, so that the copy of the
    sound folder itself can also be taken away."""

    def __init__(self):
        self.installed = sound_folder().rstrip("/")
        self.dir = tempfile.mkdtemp(prefix="teclandia-cues-")
        self.holder = os.path.join(self.dir, "holder")
        shutil.copytree(os.path.dirname(self.installed), self.holder)
        self.folder = os.path.join(self.holder, os.path.basename(self.installed))

    def path(self, name):
        return os.path.join(self.folder, name)

    def replace(self, name, how):
        """Puts something else in the copy's place of a cue: how(path) makes it."""
        path = self.path(name)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        elif os.path.lexists(path):
            os.remove(path)
        how(path)

    def prefix(self):
        """Runs the program with the copy mounted over the installed folder, for it alone."""
        return mounted_over(self.holder, os.path.dirname(self.installed))

    def cleanup(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def locale_path():
    """The folder holding the pt_BR.UTF-8 locale the Linux program runs in, compiled into the
    build tree (cmake/TeclandiaLocale.cmake) so that no test depends on the machine's locales."""
    path = os.environ.get("TECLANDIA_LOCPATH", "")
    if not os.path.isdir(os.path.join(path, "pt_BR.UTF-8")):
        raise RuntimeError("TECLANDIA_LOCPATH must name the build tree's locale folder, holding "
                           "pt_BR.UTF-8 (got %r)" % path)
    return path


def environment(base, changes):
    """A copy of the environment base with changes made: a value of None removes the variable."""
    env = dict(base)
    for k, v in changes.items():
        if v is None:
            env.pop(k, None)
        else:
            env[k] = v
    return env


def ibus_socket():
    """The socket of the IBus daemon that scripts/with-ibus.sh started."""
    m = re.match(r"unix:path=([^,]+)", os.environ.get("IBUS_ADDRESS", ""))
    if not m:
        raise RuntimeError("IBUS_ADDRESS names no socket: run inside scripts/with-ibus.sh")
    return m.group(1)


def connected_to(pid, socket_path):
    """Whether process pid holds a connection to the listening Unix socket at socket_path."""
    peers = set()
    for line in run("ss", "-xn").stdout.splitlines():
        parts = line.split()
        # Netid State Recv-Q Send-Q local-path local-inode peer-path peer-inode: the server's
        # end of a connection names the socket's path and the client's inode.
        if len(parts) >= 8 and parts[4] == socket_path:
            peers.add(parts[7])
    mine = set()
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            m = re.fullmatch(r"socket:\[(\d+)\]", os.readlink("/proc/%d/fd/%s" % (pid, fd)))
        except OSError:
            continue
        if m:
            mine.add(m.group(1))
    return bool(peers & mine)


class Program:
    """One run of the installed program, started with accessibility on; the Windows program is
    started under Wine instead (see the end of this file)."""

    def __new__(cls, *args, **kw):
        if cls is Program and windows_program():
            cls = WineProgram
        return super().__new__(cls)

    def __init__(self, lang="pt_BR.UTF-8", env=None, prefix=()):
        self.workdir = tempfile.mkdtemp(prefix="teclandia-e2e-")
        changes = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "LANG": lang, "LC_ALL": None}
        if not windows_program():  # Wine's tests have LOCPATH from CTest already
            changes["LOCPATH"] = locale_path()
        self.env = environment(os.environ, {**changes, **(env or {})})
        self.prefix = list(prefix)
        self.proc = None
        self.wid = None
        self._a11y = None
        self.stdout_path = os.path.join(self.workdir, "stdout")
        self.stderr_path = os.path.join(self.workdir, "stderr")

    def command(self):
        return self.prefix + [app_path()]

    def start(self, timeout=30):
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.proc = subprocess.Popen(self.command(), env=self.env,
                                         cwd=self.workdir, stdout=out, stderr=err,
                                         stdin=subprocess.DEVNULL)
        if native_wayland():
            wait_until(self._main_window_in_tree, timeout, 0.1, "the TECLANDIA window")
            # Qt's Wayland platform, not X through XWayland: no X window of ours.
            if find_windows("", self.pid):
                raise AssertionError("asked for Wayland, the program opened an X window")
            self.wid = None
        else:
            self.wid = wait_until(self._main_window, timeout, 0.1, "the TECLANDIA window")
        if ibus_in_use():
            # Else Qt would quietly compose the keys itself, and IBus would not be tested.
            wait_until(lambda: connected_to(self.pid, ibus_socket()), 10, 0.1,
                       "the program's connection to IBus")
        return self

    def _main_window(self):
        if self.proc.poll() is not None:
            raise ProgramEnded("the program ended with %s before showing its window; stderr: %s"
                                 % (self.proc.returncode, self.stderr()))
        wids = find_windows("^%s$" % WINDOW_TITLE, self.proc.pid)
        return wids[0] if wids else None

    def _main_window_in_tree(self):
        """On Wayland no other client can see our window: the accessibility tree shows it."""
        if self.proc.poll() is not None:
            raise ProgramEnded("the program ended with %s before showing its window; stderr: %s"
                                 % (self.proc.returncode, self.stderr()))
        if self._a11y is None:
            self._a11y = A11y(self.pid, 0.5)
        node = self._a11y.window(WINDOW_TITLE)
        return node is not None and node.showing

    @property
    def pid(self):
        return self.proc.pid

    @property
    def a11y(self):
        if self._a11y is None:
            self._a11y = A11y(self.pid)
        return self._a11y

    @property
    def view(self):
        """What the scenarios read the program through: here its accessibility tree."""
        return self.a11y

    def geometry(self, wid):
        return geometry(wid)

    def ready(self, timeout=20):
        """Waits until the program is on the accessibility bus with its window in the tree, and a
        control has the focus: each step within timeout."""
        if self._a11y is None:
            self._a11y = A11y(self.pid, timeout)
        self._a11y.main(timeout=timeout)
        wait_until(lambda: self.a11y.focused() is not None, timeout, message="a focused control")
        return self

    def running(self):
        return self.proc.poll() is None

    def wait(self, timeout=15):
        return self.proc.wait(timeout)

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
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


class WineProgram(Program):
    """One run of the installed Windows program under Wine, in the prefix it was installed into
    (WINEPREFIX), read through its window handles by the tests' reader. Wine runs the program in
    the process it starts, so the process id, exit code and stderr are the program's own."""

    def __init__(self, lang="pt_BR.UTF-8", env=None, prefix=()):
        super().__init__(lang=lang, env=env, prefix=prefix)
        self.env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        self._view = None

    def command(self):
        return self.prefix + ["wine", app_path()]

    @property
    def view(self):
        if self._view is None:
            from win32view import Win32View
            self._view = Win32View(self.wid)
        return self._view

    @property
    def a11y(self):
        return self.view

    def ready(self, timeout=20):
        """Waits until the main window is on show and a control holds the focus."""
        wait_until(lambda: self.view.window(WINDOW_TITLE), timeout, 0.1, "the main window")
        wait_until(lambda: self.view.focused() is not None, timeout, message="a focused control")
        return self

    def geometry(self, wid):
        return self.view.geometry(wid)
