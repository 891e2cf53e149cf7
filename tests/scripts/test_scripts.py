"""The scripts that start the tests' servers and install and run the program: they start only
what is theirs, stop each process by its id, and leave the machine and the user as they were."""

import os
import pwd
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                                    os.pardir))
SCRIPTS = os.path.join(ROOT, "scripts")


def installed(*tools):
    return all(shutil.which(tool) for tool in tools)


def sound_server_kinds():
    kinds = []
    if installed("pulseaudio", "pactl"):
        kinds.append("pulseaudio")
    if installed("pipewire", "pipewire-pulse", "wireplumber", "pactl"):
        kinds.append("pipewire")
    return kinds


def alive(pid):
    """True while the process runs: a zombie waiting for a parent that is not ours counts as
    ended."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def wait_gone(pids, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        left = [pid for pid in pids if alive(pid)]
        if not left:
            return []
        time.sleep(0.05)
    return [pid for pid in pids if alive(pid)]


def run_script(script, command, env=None, timeout=120):
    """Runs a shell command inside the script; returns the completed process."""
    full_env = dict(os.environ)
    full_env.update(env or {})
    return subprocess.run([os.path.join(SCRIPTS, script), "bash", "-c", command], env=full_env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          timeout=timeout)


def report(output):
    """KEY=VALUE lines printed by a command inside a script."""
    values = {}
    for line in output.splitlines():
        key, sep, value = line.partition("=")
        if sep:
            values[key] = value
    return values


# A shell function that prints the given processes and everything they started, in turn.
DESCENDANTS = textwrap.dedent("""\
    descendants() {
        for p in "$@"; do
            echo "$p"
            descendants $(cat /proc/$p/task/*/children 2> /dev/null)
        done
    }
    """)

# Lists the processes the script started (the command's siblings, and what they started in
# turn) and a few facts, as KEY=VALUE.
SOUND_PROBE = DESCENDANTS + textwrap.dedent("""\
    echo "started=$(descendants $(cat /proc/$PPID/task/*/children | tr ' ' '\\n' | grep -vx $$) | xargs)"
    echo "runtime=$XDG_RUNTIME_DIR"
    echo "home=$HOME"
    echo "bus=$DBUS_SESSION_BUS_ADDRESS"
    echo "kind=$TECLANDIA_SOUND_SERVER"
    echo "server=$(pactl info | sed -n 's/^Server Name: //p')"
    echo "default=$(pactl get-default-sink)"
    echo "sinks=$(pactl list short sinks | cut -f2 | xargs)"
    """)


class SoundServerScriptTest(unittest.TestCase):
    def test_each_kind_of_server(self):
        kinds = sound_server_kinds()
        if not kinds:
            self.skipTest("neither PulseAudio nor PipeWire is installed")
        names = {"pulseaudio": "pulseaudio", "pipewire": "PulseAudio (on PipeWire"}
        for kind in kinds:
            with self.subTest(kind=kind):
                # A tone played inside is heard at the null sink's monitor.
                command = SOUND_PROBE + textwrap.dedent("""\
                    parec -d nullsink.monitor --raw --format=s16le --rate=48000 --channels=1 \\
                        --latency-msec=20 \\
                        > "$XDG_RUNTIME_DIR/heard.raw" & recorder=$!
                    size() { stat -c %%s "$XDG_RUNTIME_DIR/heard.raw"; }
                    # until($1 bytes recorded), for up to 5 s
                    until_recorded() {
                        for _ in $(seq 100); do [ $(size) -ge $1 ] && return; sleep 0.05; done
                    }
                    until_recorded 1
                    %s -c 'import math, struct, sys; sys.stdout.buffer.write(b"".join(
                        struct.pack("<h", int(8000 * math.sin(i / 10))) for i in range(9600)))' |
                        pacat --raw --format=s16le --rate=48000 --channels=1
                    until_recorded $(($(size) + 28800))  # 0.3 s more
                    kill $recorder; wait $recorder
                    echo "peak=$(%s -c 'import array, sys; a = array.array("h");
                    a.frombytes(open(sys.argv[1], "rb").read())
                    print(max(map(abs, a), default=0))' \\
                        "$XDG_RUNTIME_DIR/heard.raw")"
                    exit 7
                    """) % (sys.executable, sys.executable)
                result = run_script("with-sound-server.sh", command,
                                    {"TECLANDIA_SOUND_SERVER": kind})
                self.assertEqual(result.returncode, 7, "the command's exit code, passed on\n"
                                 + result.stderr)
                facts = report(result.stdout)
                self.assertEqual(facts["kind"], kind)
                self.assertTrue(facts["server"].startswith(names[kind]), facts["server"])
                self.assertEqual(facts["default"], "nullsink")
                self.assertEqual(facts["sinks"], "nullsink", "only the null sink, no device")
                self.assertGreater(int(facts["peak"]), 4000, "the tone was not heard")
                # Private runtime folder and home, gone afterwards with every process.
                self.assertNotEqual(facts["home"], os.environ.get("HOME"))
                self.assertIn(os.path.dirname(facts["runtime"]), facts["bus"],
                              "the desktop's session bus reaches the command")
                self.assertTrue(facts["home"].startswith(os.path.dirname(facts["runtime"])))
                started = [int(pid) for pid in facts["started"].split()]
                self.assertGreaterEqual(len(started), 2 if kind == "pulseaudio" else 5, started)
                self.assertEqual(wait_gone(started), [], "left running")
                self.assertFalse(os.path.exists(facts["runtime"]))

    def test_unknown_kind_is_refused(self):
        result = run_script("with-sound-server.sh", "echo ran",
                            {"TECLANDIA_SOUND_SERVER": "jack"})
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, "")
        self.assertIn("'jack'", result.stderr)


# The accessibility bus, started through the run's session bus, and its registry: the ids of
# their processes, as a11y=LAUNCHER REGISTRY.
A11Y_PROBE = textwrap.dedent("""\
    a11y=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \\
        org.a11y.Bus.GetAddress | tr -d ' ')
    dbus-send --bus="$a11y" --print-reply --dest=org.a11y.atspi.Registry \\
        /org/a11y/atspi/accessible/root org.freedesktop.DBus.Peer.Ping > /dev/null
    owner() {
        dbus-send --bus="$1" --print-reply=literal --dest=org.freedesktop.DBus \\
            /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID "string:$2" |
            awk '{ print $2 }'
    }
    echo "a11y=$(owner "$DBUS_SESSION_BUS_ADDRESS" org.a11y.Bus)" \
        "$(owner "$a11y" org.a11y.atspi.Registry)"
    """)

DESKTOP_PROBE = textwrap.dedent("""\
    echo "display=$DISPLAY"
    echo "desktop=$(cat /proc/$PPID/task/*/children | tr ' ' '\\n' | grep -vx $$ | xargs)"
    echo "sound=$(cat /proc/$(ps -o ppid= -p $PPID | tr -d ' ')/task/*/children | xargs)"
    # Which process listens on the display's socket (Xvfb writes no lock file when it chooses).
    inode=$(awk -v path=/tmp/.X11-unix/X${DISPLAY#:} '$8 == path { print $7 }' /proc/net/unix)
    for pid in $(cat /proc/$PPID/task/*/children); do
        ls -l /proc/$pid/fd 2> /dev/null | grep -q "socket:\[$inode\]" && echo "xserver=$pid"
    done
    echo "session=$TECLANDIA_SESSION"
    xdpyinfo > /dev/null && echo answers=yes
    """) + A11Y_PROBE + textwrap.dedent("""\
    sleep 2  # holds the display while the other run starts
    """)


@unittest.skipUnless(installed("Xvfb", "xdpyinfo", "dbus-daemon", "dbus-send") and
                     sound_server_kinds(), "the private desktop's tools are not installed")
class DesktopScriptTest(unittest.TestCase):
    def test_runs_side_by_side_each_on_its_own_display_and_stop_all_they_started(self):
        procs = [subprocess.Popen([os.path.join(SCRIPTS, "with-desktop.sh"), "bash", "-c",
                                   DESKTOP_PROBE], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True) for _ in range(2)]
        runs = []
        for proc in procs:
            out, err = proc.communicate(timeout=120)
            self.assertEqual(proc.returncode, 0, err)
            runs.append(report(out))
        self.assertNotEqual(runs[0]["display"], runs[1]["display"])
        for facts in runs:
            with self.subTest(display=facts["display"]):
                self.assertEqual(facts["answers"], "yes")
                desktop = [int(pid) for pid in facts["desktop"].split()]
                # The X server answering on the display is the one this run started.
                self.assertIn(int(facts["xserver"]), desktop)
                started = (desktop + [int(pid) for pid in facts["sound"].split()] +
                           [int(pid) for pid in facts["a11y"].split()])
                self.assertGreaterEqual(len(started), 6, facts)
                self.assertEqual(wait_gone(started), [], "left running")
                self.assertFalse(os.path.exists(facts["session"]))

    def test_passes_on_the_exit_code(self):
        result = run_script("with-desktop.sh", "exit 5")
        self.assertEqual(result.returncode, 5, result.stderr)


# The Wayland session's processes: sway, the keyboard and the session bus are the command's
# siblings; the sound server's are its parent's siblings.
WAYLAND_PROBE = DESCENDANTS + textwrap.dedent("""\
    echo "session=$TECLANDIA_SESSION"
    echo "type=$XDG_SESSION_TYPE"
    echo "desktop=$(descendants $(cat /proc/$PPID/task/*/children | tr ' ' '\\n' | grep -vx $$) |
        xargs)"
    echo "sound=$(cat /proc/$(ps -o ppid= -p $PPID | tr -d ' ')/task/*/children | xargs)"
    xdpyinfo > /dev/null && echo xwayland=yes
    # XWayland is no child of sway's: the process that listens on the display's socket.
    inode=$(awk -v path=/tmp/.X11-unix/X${DISPLAY#:} '$8 == path { print $7 }' /proc/net/unix)
    for fd in /proc/[0-9]*/fd/*; do
        [ "$(readlink "$fd" 2> /dev/null)" = "socket:[$inode]" ] && echo "xserver=${fd%%/fd/*}"
    done | sed 's|/proc/||' | sort -u
    """) + A11Y_PROBE


@unittest.skipUnless(installed("sway", "Xwayland", "wtype", "xdpyinfo", "dbus-daemon",
                               "dbus-send") and sound_server_kinds(),
                     "the Wayland session's tools are not installed")
class WaylandScriptTest(unittest.TestCase):
    def test_stops_all_it_started_and_passes_on_the_exit_code(self):
        result = run_script("with-wayland.sh", WAYLAND_PROBE + "exit 6")
        self.assertEqual(result.returncode, 6, result.stderr)
        facts = report(result.stdout)
        self.assertEqual(facts["type"], "wayland")
        self.assertEqual(facts["xwayland"], "yes")
        desktop = [int(pid) for pid in facts["desktop"].split()]
        a11y = [int(pid) for pid in facts["a11y"].split()]
        self.assertEqual(len(a11y), 2, "the accessibility bus launcher and registry: %r" % facts)
        self.assertGreaterEqual(len(desktop), 3,
                                "sway, the keyboard and the session bus: %r" % facts)
        started = (desktop + a11y + [int(facts["xserver"])] +
                   [int(pid) for pid in facts["sound"].split()])
        self.assertEqual(wait_gone(started, timeout=2), [], "left running")
        self.assertFalse(os.path.exists(facts["session"]))


# Inside with-wine.sh: starts a Wine program that waits for input that never comes, and a
# process that is not Wine's, both in the background, and waits until the program runs. Prints
# program= (the id of `wine`), other= and wine= (the run's wineserver and every Wine process of
# the prefix: they carry its WINEPREFIX and run a Windows program). Then it makes the file
# PROBE_READY, if named, waits for the file PROBE_WAIT_FOR and tells whether the program still
# runs (alive=).
WINE_PROBE = textwrap.dedent("""\
    wine_processes() {
        for p in $(cat /proc/$PPID/task/*/children | tr ' ' '\\n' | grep -vx $$); do
            grep -qa wineserver /proc/$p/cmdline && echo "$p"
        done
        for f in /proc/[0-9]*/environ; do
            grep -qzx "WINEPREFIX=$WINEPREFIX" "$f" 2> /dev/null || continue
            p=${f#/proc/}
            p=${p%/environ}
            [ "$p" != $$ ] && tr '\\0' ' ' < /proc/$p/cmdline 2> /dev/null |
                grep -qi '\\.exe' && echo "$p"
        done
    }
    mkfifo "$TECLANDIA_WINE_SESSION/in" && exec 7<> "$TECLANDIA_WINE_SESSION/in"
    wine cmd /c pause <&7 > /dev/null 2>&1 &
    program=$!
    sleep 600 < /dev/null > /dev/null 2>&1 &
    echo "program=$program other=$!" | tr ' ' '\\n'
    for _ in $(seq 300); do
        wine_processes | xargs -r ps -o args= -p | grep -q 'cmd.exe /c pause' && break
        sleep 0.1
    done
    echo "wine=$(wine_processes | xargs)"
    [ -n "${PROBE_READY:-}" ] && touch "$PROBE_READY"
    for _ in $(seq 1200); do [ -e "$PROBE_WAIT_FOR" ] && break; sleep 0.1; done
    kill -0 "$program" 2> /dev/null && echo alive=yes || echo alive=no
    exit 4
    """)


@unittest.skipUnless(installed("wine", "wineserver"), "Wine is not installed")
class WineScriptTest(unittest.TestCase):
    def test_ends_every_wine_process_of_its_run_and_nothing_else(self):
        # Two runs side by side, each with a prefix of its own: the first ends once the second's
        # program runs, and must leave that running, and any process that is not Wine's.
        scratch = self.enterContext(tempfile.TemporaryDirectory(prefix="teclandia-wine-"))
        ready, go = os.path.join(scratch, "ready"), os.path.join(scratch, "go")
        runs = []
        for name, probe_env in (("first", {"PROBE_WAIT_FOR": ready}),
                                ("second", {"PROBE_READY": ready, "PROBE_WAIT_FOR": go})):
            env = dict(os.environ, TECLANDIA_WINE_PREFIX=os.path.join(scratch, name), **probe_env)
            runs.append(subprocess.Popen([os.path.join(SCRIPTS, "with-wine.sh"), "bash", "-c",
                                          WINE_PROBE], env=env, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE, text=True))
            self.addCleanup(runs[-1].kill)
        self.addCleanup(lambda: open(go, "w").close())
        facts = []
        for proc in runs:
            out, err = proc.communicate(timeout=180)
            if not facts:
                open(go, "w").close()
            self.assertEqual(proc.returncode, 4, "the command's exit code, passed on\n" + err)
            facts.append(report(out))
        for n, run in enumerate(facts):
            with self.subTest(run=n):
                self.assertEqual(run["alive"], "yes", "the program ended before its run did")
                wine = [int(pid) for pid in run["wine"].split()]
                # The server, Wine's services and explorer, start.exe and cmd.exe at least.
                self.assertGreaterEqual(len(wine), 5, run)
                self.assertIn(int(run["program"]), wine)
                self.assertEqual(wait_gone(wine), [], "Wine processes left running")
                other = int(run["other"])
                self.assertTrue(alive(other), "a process that is not Wine's was ended")
                os.kill(other, signal.SIGTERM)

    def test_fresh_never_removes_a_folder_it_did_not_make(self):
        with tempfile.TemporaryDirectory() as scratch:
            folder = os.path.join(scratch, "not-a-prefix")
            os.mkdir(folder)
            mine = os.path.join(folder, "keep.txt")
            with open(mine, "w") as f:
                f.write("mine")
            result = subprocess.run([os.path.join(SCRIPTS, "with-wine.sh"), "--fresh", "true"],
                                    env=dict(os.environ, TECLANDIA_WINE_PREFIX=folder),
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                    timeout=60)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn("not a prefix made by this script", result.stderr)
            with open(mine) as f:
                self.assertEqual(f.read(), "mine")

    @unittest.skipUnless(installed("Xvfb", "xdotool"), "no Xvfb or xdotool")
    def test_the_windows_of_a_run_that_made_the_prefix_reach_the_display(self):
        # The prefix is made without a display; the run's own windows must still be shown.
        script = ("wine notepad < /dev/null > /dev/null 2>&1 & "
                  "timeout 60 xdotool search --sync --onlyvisible --class notepad > /dev/null; "
                  "rc=$?; kill $!; exit $rc")
        with tempfile.TemporaryDirectory() as scratch:
            result = subprocess.run(
                [os.path.join(SCRIPTS, "with-desktop.sh"), os.path.join(SCRIPTS, "with-wine.sh"),
                 "sh", "-c", script],
                env=dict(os.environ, TECLANDIA_WINE_PREFIX=os.path.join(scratch, "prefix")),
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=240)
            self.assertIn("making the Wine prefix", result.stderr)
            self.assertEqual(result.returncode, 0, "no window on the display; " + result.stderr)


class InstallDepsTest(unittest.TestCase):
    """Which packages scripts/install-deps.sh would install, with the machine's package database
    replaced by a list of installed packages."""

    def dry_run(self, installed_packages, *args, servers=None, offered=None):
        """offered: (the packages apt offers, the clang-N the clang package depends on) in place
        of the machine's package lists; None leaves them to the machine's apt-cache."""
        with tempfile.TemporaryDirectory() as fake:
            query = os.path.join(fake, "dpkg-query")
            with open(query, "w") as f:
                f.write("#!/bin/sh\n# dpkg-query -W -f=... PACKAGE\n"
                        'for p in $FAKE_INSTALLED; do\n'
                        '  [ "$p" = "$3" ] && { echo "install ok installed"; exit 0; }\n'
                        "done\nexit 1\n")
            os.chmod(query, 0o755)
            env = dict(os.environ, PATH=fake + os.pathsep + os.environ["PATH"],
                       FAKE_INSTALLED=" ".join(installed_packages))
            if offered is not None:
                with open(os.path.join(fake, "apt-cache"), "w") as f:
                    f.write(FAKE_APT_CACHE)
                os.chmod(os.path.join(fake, "apt-cache"), 0o755)
                env.update(FAKE_OFFERED=" ".join(offered[0]), FAKE_CLANG_DEPENDS=offered[1])
            env.pop("TECLANDIA_SOUND_SERVERS", None)
            if servers is not None:
                env["TECLANDIA_SOUND_SERVERS"] = servers
            result = subprocess.run(["bash", os.path.join(SCRIPTS, "install-deps.sh"),
                                     "--dry-run", *args], env=env, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, text=True, timeout=30)
        return result

    def test_sound_server_packages(self):
        pulse = {"pulseaudio"}
        pipewire = {"pipewire", "pipewire-pulse", "wireplumber"}
        cases = [
            # (machine, what it has, TECLANDIA_SOUND_SERVERS, expected, a note expected)
            ("bare", set(), None, pulse, False),
            ("PipeWire desktop", {"pipewire-pulse"}, None, {"pipewire", "wireplumber"}, False),
            ("PulseAudio desktop", pulse, None, set(), False),
            ("bare, both asked for", set(), "pulseaudio pipewire", pulse | pipewire, False),
            ("PulseAudio desktop, both asked for", pulse, "pulseaudio pipewire", set(), True),
            ("PipeWire desktop, both asked for", pipewire, "pulseaudio pipewire", set(), True),
            ("both there", pulse | pipewire, "pulseaudio pipewire", set(), False),
        ]
        for name, has, servers, expected, note in cases:
            with self.subTest(name):
                result = self.dry_run(has, "--test", servers=servers)
                self.assertEqual(result.returncode, 0, result.stderr)
                wanted = set(result.stdout.split())
                self.assertEqual(wanted & (pulse | pipewire), expected)
                self.assertFalse(wanted & has, "already installed")
                self.assertIn("pulseaudio-utils", wanted, "the clients the tests use")
                self.assertEqual("beside" in result.stderr, note, result.stderr)

    def test_the_clang_runtime_is_the_one_the_release_names(self):
        cases = [
            # (release, apt offers, clang depends on, expected runtime)
            ("Debian 13", {"clang", "clang-19", "libclang-rt-dev", "libclang-rt-19-dev"}, "clang-19",
             "libclang-rt-dev"),
            ("Debian 12 before libclang-rt-dev", {"clang", "clang-14", "libclang-rt-14-dev"},
             "clang-14", "libclang-rt-14-dev"),
        ]
        for release, offered, depends, expected in cases:
            with self.subTest(release):
                result = self.dry_run(set(), "--test", offered=(offered, depends))
                self.assertEqual(result.returncode, 0, result.stderr)
                runtimes = [p for p in result.stdout.split() if p.startswith("libclang-rt")]
                self.assertEqual(runtimes, [expected])
        with self.subTest("no clang offered"):
            result = self.dry_run(set(), "--test", offered=(set(), ""))
            self.assertEqual(result.returncode, 1)
            self.assertIn("no clang runtime", result.stderr)
            self.assertEqual(result.stdout, "")
        with self.subTest("without the tests none is asked for"):
            result = self.dry_run(set(), offered=(set(), ""))
            self.assertEqual(result.returncode, 0, result.stderr)

    def test_no_sound_server_without_the_tests(self):
        wanted = set(self.dry_run(set()).stdout.split())
        self.assertIn("qt6-base-dev", wanted)
        self.assertFalse(wanted & {"pulseaudio", "pipewire", "pipewire-pulse", "xvfb"})

    def test_unknown_server_or_option_is_refused(self):
        for args, servers in ((["--test"], "jack"), (["--tests"], None)):
            with self.subTest(args=args, servers=servers):
                result = self.dry_run(set(), *args, servers=servers)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, "")


@unittest.skipUnless(installed("dpkg"), "no dpkg to read a root's package database")
class DebianRootTest(unittest.TestCase):
    """.ci/in-debian-root.sh --dry-run: when CI's root of another release is made again, and that
    the command runs in it."""
    script = os.path.join(ROOT, ".ci", "in-debian-root.sh")

    def setUp(self):
        self.roots = self.enterContext(tempfile.TemporaryDirectory(prefix="teclandia-roots-"))
        self.root = os.path.join(self.roots, "trixie")

    def dry_run(self, *args):
        return subprocess.run([self.script, "--dry-run", *args],
                              env=dict(os.environ, TECLANDIA_CI_ROOTS=self.roots),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=30)

    def made_root(self, status=""):
        """A root as a finished run leaves it, with the stamp the dry run would write."""
        stamp = [line.split(" ", 2)[2] for line in self.dry_run("trixie", "true").stdout.splitlines()
                 if line.startswith("+ stamp ")]
        self.assertEqual(len(stamp), 1)
        os.makedirs(os.path.join(self.root, "var", "lib", "dpkg", "info"))
        os.makedirs(os.path.join(self.root, "var", "lib", "dpkg", "updates"))
        with open(os.path.join(self.root, "var", "lib", "dpkg", "status"), "w") as f:
            f.write(status)
        with open(os.path.join(self.root, ".teclandia-root"), "w") as f:
            f.write(stamp[0] + "\n")
        return os.path.join(self.root, ".teclandia-root")

    def test_a_root_is_made_only_when_missing_half_made_or_stale(self):
        def old(stamp):
            os.utime(stamp, (time.time() - 20 * 86400,) * 2)

        def other_recipe(stamp):
            with open(stamp, "w") as f:
                f.write("trixie;another recipe;http://deb.debian.org/debian\n")

        half_configured = ("Package: libc-bin\nStatus: install ok half-configured\nVersion: 1\n"
                           "Architecture: amd64\nMaintainer: x\nDescription: x\n")
        cases = [
            # (root, status of its packages, change to its stamp, made again)
            ("none", None, None, True),
            ("made", "", None, False),
            ("without its stamp", "", os.remove, True),
            ("another recipe", "", other_recipe, True),
            ("older than 14 days", "", old, True),
            ("an installation cut short", half_configured, None, True),
        ]
        for name, status, change, remade in cases:
            with self.subTest(name):
                shutil.rmtree(self.root, ignore_errors=True)
                if status is not None:
                    stamp = self.made_root(status)
                    if change:
                        change(stamp)
                result = self.dry_run("trixie", "scripts/test.sh", "--x")
                self.assertEqual(result.returncode, 0, result.stderr)
                steps = result.stdout.splitlines()
                self.assertEqual(any(s.startswith("+ mmdebstrap --variant=minbase") and
                                     s.split()[-2:][0] == self.root for s in steps), remade, steps)
                self.assertTrue(os.path.isdir(self.root) == (status is not None), "dry run changed")
                run = [s for s in steps if s.startswith("+ unshare --mount")]
                self.assertEqual(len(run), 1, steps)
                self.assertTrue(run[0].endswith(" scripts/test.sh --x"), run[0])
                self.assertIn("git clone -q %s %s/root/teclandia" % (ROOT, self.root), result.stdout)

    def test_a_bad_call_is_refused(self):
        for args in (["trixie"], ["../etc", "true"], []):
            with self.subTest(args=args):
                result = self.dry_run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, "")
                self.assertFalse(os.listdir(self.roots))


# Stands in for apt-cache: FAKE_OFFERED are the packages of the release, FAKE_CLANG_DEPENDS the
# clang-N its clang package depends on.
FAKE_APT_CACHE = textwrap.dedent("""\
    #!/bin/sh
    case "$1" in
    show) for p in $FAKE_OFFERED; do [ "$p" = "$3" ] && echo "Package: $p"; done ;;
    depends) [ "$2" = clang ] && [ -n "$FAKE_CLANG_DEPENDS" ] &&
        printf 'clang\\n  Depends: %s\\n  Breaks: <clang-3.2>\\n' "$FAKE_CLANG_DEPENDS" ;;
    esac
    exit 0
    """)


# Stand-ins for an installation by a user who is not root: sudo resets the environment as the
# real one does and runs only the stand-ins, which record how they were called.
FAKE_SUDO = textwrap.dedent("""\
    #!/bin/sh
    echo "sudo $*" >> "$FAKE_LOG"
    exec /usr/bin/env -i PATH="$FAKE_DIR" FAKE_LOG="$FAKE_LOG" "$@"
    """)
FAKE_APT_GET = textwrap.dedent("""\
    #!/bin/sh
    echo "apt-get DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} $*" >> "$FAKE_LOG"
    """)


@unittest.skipUnless(installed("setpriv") or os.geteuid() != 0, "no setpriv to leave root")
class InstallDepsAsUserTest(unittest.TestCase):
    def test_only_apt_get_runs_as_root_and_it_asks_no_questions(self):
        fake = self.enterContext(tempfile.TemporaryDirectory(prefix="teclandia-deps-"))
        os.chmod(fake, 0o777)
        for name, text in (("sudo", FAKE_SUDO), ("apt-get", FAKE_APT_GET),
                           ("dpkg-query", "#!/bin/sh\nexit 1\n")):  # nothing installed
            with open(os.path.join(fake, name), "w") as f:
                f.write(text)
            os.chmod(os.path.join(fake, name), 0o755)
        os.symlink("/usr/bin/env", os.path.join(fake, "env"))
        # A copy the user can read: the project may lie in a folder only root enters (/root).
        script = os.path.join(fake, "install-deps.sh")
        shutil.copy(os.path.join(SCRIPTS, "install-deps.sh"), script)
        os.chmod(script, 0o644)
        log = os.path.join(fake, "log")
        env = dict(os.environ, PATH=fake + os.pathsep + os.environ["PATH"], FAKE_DIR=fake,
                   FAKE_LOG=log)
        env.pop("DEBIAN_FRONTEND", None)
        as_user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]
        result = subprocess.run((as_user if os.geteuid() == 0 else []) +
                                ["bash", script, "--test", "--windows"], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(log) as f:
            calls = f.read().splitlines()
        # Run as root: apt-get, perhaps through env, and nothing else (no locale of the machine's).
        as_root = [[word for word in call.split()[1:] if word != "env" and "=" not in word][0]
                   for call in calls if call.startswith("sudo ")]
        self.assertEqual(set(as_root), {"apt-get"}, calls)
        installs = [call for call in calls if call.startswith("apt-get") and " install " in call]
        self.assertEqual(len(installs), 1, calls)
        self.assertIn("DEBIAN_FRONTEND=noninteractive ", installs[0])
        self.assertIn(" locales", installs[0], "localedef's sources for the tests under Wine")


# Stands in for cmake in a copy of run.sh: records who built, writes into the build tree as a
# build does, and installs a program that records who started it and in which session.
FAKE_CMAKE = textwrap.dedent("""\
    #!/bin/sh
    case "$1" in
    -S) mkdir -p build/release && echo "$(id -u)" > build/release/configured-by ;;
    --build) echo "$(id -u)" > "$2/built-by" ;;
    --install)
        prefix=$(cat "$FAKE_PREFIX_FILE")
        mkdir -p "$prefix/bin" && chmod 777 "$prefix"
        printf '#!/bin/sh\\nenv > "%s/started.env"; echo "UID=$(id -u)" >> "%s/started.env"\\n' \\
            "$prefix" "$prefix" > "$prefix/bin/teclandia"
        chmod 755 "$prefix/bin/teclandia"
        echo "$prefix/bin/teclandia" > "$2/install_manifest.txt" ;;
    esac
    """)


@unittest.skipUnless(os.geteuid() == 0, "needs root, as sudo gives it")
class RunUnderSudoTest(unittest.TestCase):
    """scripts/run.sh as `sudo scripts/run.sh` runs it, in a copy of the project owned by a user
    who is not root, with cmake and the package installation stood in for."""
    user = "nobody"

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="teclandia-run-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        os.chmod(self.dir, 0o755)
        self.pw = pwd.getpwnam(self.user)
        self.project = os.path.join(self.dir, "project")
        os.makedirs(os.path.join(self.project, "scripts"))
        shutil.copy(os.path.join(SCRIPTS, "run.sh"), os.path.join(self.project, "scripts"))
        with open(os.path.join(self.project, "scripts", "install-deps.sh"), "w") as f:
            f.write("echo \"deps as $(id -u)\" > \"$FAKE_DEPS_FILE\"\n")
        for folder, _, files in os.walk(self.project):
            for name in [folder] + [os.path.join(folder, f) for f in files]:
                os.chown(name, self.pw.pw_uid, self.pw.pw_gid)
        tools = os.path.join(self.dir, "tools")
        os.mkdir(tools)
        with open(os.path.join(tools, "cmake"), "w") as f:
            f.write(FAKE_CMAKE)
        os.chmod(os.path.join(tools, "cmake"), 0o755)
        self.prefix = os.path.join(self.dir, "prefix")
        self.env = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"],
                        PREFIX=self.prefix, FAKE_PREFIX_FILE=os.path.join(self.dir, "prefix.txt"),
                        FAKE_DEPS_FILE=os.path.join(self.dir, "deps.txt"),
                        DISPLAY=":77", HOME="/root")
        with open(self.env["FAKE_PREFIX_FILE"], "w") as f:
            f.write(self.prefix)

    def run_script(self, **env):
        full = dict(self.env, **env)
        return subprocess.run(["bash", os.path.join(self.project, "scripts", "run.sh")], env=full,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              timeout=60)

    def not_the_users(self):
        out = []
        for folder, dirs, files in os.walk(os.path.join(self.project, "build")):
            for name in [folder] + [os.path.join(folder, f) for f in files]:
                if os.lstat(name).st_uid != self.pw.pw_uid:
                    out.append(name)
        return out

    def started(self):
        with open(os.path.join(self.prefix, "started.env")) as f:
            return report(f.read())

    def test_builds_and_starts_as_the_user_who_called_sudo(self):
        result = self.run_script(SUDO_USER=self.user)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.not_the_users(), [], "left to root in the build tree")
        with open(os.path.join(self.project, "build", "release", "built-by")) as f:
            self.assertEqual(int(f.read()), self.pw.pw_uid)
        with open(self.env["FAKE_DEPS_FILE"]) as f:
            self.assertEqual(f.read().strip(), "deps as 0", "the packages need root")
        started = self.started()
        self.assertEqual(int(started["UID"]), self.pw.pw_uid)
        self.assertEqual(started["HOME"], self.pw.pw_dir, "root's home handed to the user")
        self.assertEqual(started["DISPLAY"], ":77")

    def test_a_build_tree_left_to_root_is_handed_back(self):
        os.makedirs(os.path.join(self.project, "build", "release", "old"))
        with open(os.path.join(self.project, "build", "release", "old", "object.o"), "w"):
            pass
        self.assertNotEqual(self.not_the_users(), [])
        result = self.run_script(SUDO_USER=self.user)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.not_the_users(), [])

    def test_root_itself_is_not_given_the_program(self):
        env = dict(self.env)
        env.pop("SUDO_USER", None)
        self.env = env
        result = self.run_script()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.prefix, "started.env")))
        self.assertIn("Not started as root", result.stdout)


if __name__ == "__main__":
    unittest.main()
