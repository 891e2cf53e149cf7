#!/usr/bin/env python3
"""Measures the installed Windows program under Wine against bare Win32 programs.

Run it inside scripts/with-desktop.sh and scripts/with-wine.sh with the program installed in
that Wine prefix (scripts/bench.sh --windows does all of it): it needs DISPLAY on a private X
server without a window manager, PULSE_SERVER on a private sound server whose only sink is
"nullsink", and WINEPREFIX with a wineserver kept alive for the whole run. Every Windows program
is started with `wine`, so the figures are Wine's, not those of a Windows machine.

It prints figures and never fails on them: the exit code only says whether it could measure.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure import (BackgroundCpu, MonitorRecorder, Program, Running,  # noqa: E402
                     XConnection, add_run_arguments, command_output, compare_row, cpu_seconds,
                     fmt, log, machine_description, onset_latency, percentile, read_memory_kib,
                     settle_cpu, sound_server_pids, write_report)

INSTALLED = r"C:\teclandia\teclandia.exe"


def wine_program(label, exe, args=()):
    return Program(label, "wine", "TECLANDIA", [exe] + list(args))


def wineserver_pid():
    """Our run's wineserver: the one that inherited this run's session variable."""
    session = os.environ.get("TECLANDIA_WINE_SESSION", "")
    wanted = ("TECLANDIA_WINE_SESSION=%s" % session).encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/comm" % entry) as comm:
                if not comm.read().startswith("wineserver"):
                    continue
            with open("/proc/%s/environ" % entry, "rb") as environ:
                if wanted in environ.read().split(b"\0"):
                    return int(entry)
        except OSError:
            continue
    return None


def probe(probe_exe, exe_name):
    """The probe's view of a running Windows program: working set and private bytes as
    GetProcessMemoryInfo reports them. Empty when it cannot read them."""
    completed = subprocess.run(["wine", probe_exe, exe_name], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
    return {key: float(value) for key, value in re.findall(r"(\w+)=([\d.]+)", completed.stdout)}


def anon_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("RssAnon:"):
                return int(line.split()[1])
    return None


# ---------------------------------------------------------------------------------------------
# The measurements.

def measure_start_and_memory(xconn, programs, runs, settle, probe_exe, log_dir):
    """Exec of `wine` to the window mapped, and memory `settle` seconds after exec."""
    keys = ("start_ms", "cpu_map_ms", "uss_kib", "rss_kib", "anon_kib", "working_set_kib",
            "private_kib")
    results = {program.label: {key: [] for key in keys} for program in programs}
    for warm_up in programs:  # fills the page cache and Wine's own caches
        Running(xconn, warm_up, log_dir).stop()
    for run in range(runs):
        order = programs if run % 2 == 0 else list(reversed(programs))
        for program in order:
            running = Running(xconn, program, log_dir)
            time.sleep(max(0.0, running.started + settle - time.monotonic()))
            _, rss, uss = read_memory_kib(running.pid)
            anon = anon_kib(running.pid)
            windows_view = probe(probe_exe, program.args[0].replace("\\", "/").split("/")[-1])
            running.stop()
            figures = results[program.label]
            figures["start_ms"].append((running.mapped - running.started) * 1000.0)
            if running.cpu_at_map_ms is not None:
                figures["cpu_map_ms"].append(running.cpu_at_map_ms)
            figures["uss_kib"].append(uss)
            figures["rss_kib"].append(rss)
            figures["anon_kib"].append(anon)
            if "working_set_kib" in windows_view:
                figures["working_set_kib"].append(windows_view["working_set_kib"])
                figures["private_kib"].append(windows_view["private_kib"])
        log("  start-up/memory run %d/%d done" % (run + 1, runs))
    return results


def measure_key_cpu(xconn, programs, runs, keys, delay_ms, log_dir):
    """CPU time per key of the program's process, of the wineserver and of the sound server
    (beyond its steady rate), for `keys` keys (a letter and BackSpace in turn) sent by xdotool
    into the focused field; "all" is the three together."""
    server = wineserver_pid()
    parts = ("process", "server", "sound_server", "all")
    results = {program.label: {part: [] for part in parts} for program in programs}
    names = ["a", "BackSpace"] * (keys // 2) + ["a"] * (keys % 2)
    for run in range(runs):
        order = programs if run % 2 == 0 else list(reversed(programs))
        for program in order:
            sound_server = BackgroundCpu(sound_server_pids()).start()
            running = Running(xconn, program, log_dir)
            try:
                running.focus()
                time.sleep(1.0)
                before = settle_cpu(running.pid)
                server_before = cpu_seconds(server) if server else None
                sound_server.mark()
                subprocess.run(["xdotool", "key", "--delay", str(delay_ms)] + names, check=True)
                after = settle_cpu(running.pid)
                server_after = cpu_seconds(server) if server else None
                sound_server_ms = sound_server.since_mark()
            finally:
                running.stop()
            figures = results[program.label]
            figures["process"].append((after - before) * 1000.0 / keys)
            figures["server"].append((server_after - server_before) * 1000.0 / keys
                                     if server else 0.0)
            figures["sound_server"].append(sound_server_ms / keys)
            figures["all"].append(figures["process"][-1] + figures["server"][-1] +
                                  figures["sound_server"][-1])
        log("  keys at delay %d ms: run %d/%d done" % (delay_ms, run + 1, runs))
    return results


def measure_play_return(bench_exe, cue, processes, calls, gap_ms):
    """Runs the player's benchmark in `processes` fresh processes; returns the return time of
    every request in ms, and those of each process's first ten."""
    every, first_ten = [], []
    for _ in range(processes):
        args = ["wine", bench_exe, cue, str(calls), str(gap_ms), "--prepare"]
        completed = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                   text=True, check=True)
        values = [float(line.split()[3]) for line in completed.stdout.splitlines()
                  if line.startswith("call ")]
        every += values
        first_ten += values[:10]
    return every, first_ten


def measure_key_to_sound(xconn, programs, runs, keys, spacing, threshold, log_dir):
    """Per program and run: a fresh process, its first key as soon as its window is mapped and
    focused, then from one second after that key `keys` keys `spacing` apart; all in one
    recording of the sink's monitor. Returns per program the first keys' delays to sound, the
    later keys' delays, and how many of the later keys were never heard."""
    recorder = MonitorRecorder()
    sent = {program.label: [] for program in programs}  # per run: (first key, [later keys])
    try:
        recorder.wait_for_data()
        for run in range(runs):
            order = programs if run % 2 == 0 else list(reversed(programs))
            for program in order:
                running = Running(xconn, program, log_dir)
                try:
                    running.focus()
                    codes = [xconn.keycode("a"), xconn.keycode("BackSpace")]
                    first = xconn.key_tap(codes[0])
                    time.sleep(max(0.0, first + 1.0 - time.monotonic()))
                    later = []
                    for index in range(keys):
                        at = xconn.key_tap(codes[(index + 1) % 2])
                        later.append(at)
                        time.sleep(max(0.0, at + spacing - time.monotonic()))
                    time.sleep(0.5)
                finally:
                    running.stop()
                sent[program.label].append((first, later))
            log("  key to sound run %d/%d done" % (run + 1, runs))
    finally:
        samples = recorder.stop()
    results = {}
    # An onset needs 10 ms of quiet before it inside the window, and a kept stream can sound a
    # little before the key's time stamp (the sink renders ahead): 30 ms before the key. Only a
    # previous key's sound that came over 130 ms late could be taken for this one's.
    lead = 0.03
    for label, per_run in sent.items():
        first_ms, later_ms, lost = [], [], 0
        for first, later in per_run:
            # The first request of a process opens the sound device: give it up to a second.
            value = onset_latency(samples, recorder.sample0_near(first), first, lead, 0.95,
                                  threshold)
            first_ms.append(value)
            for at in later:
                value = onset_latency(samples, recorder.sample0_near(at), at, lead,
                                      spacing * 0.9, threshold)
                if value is None:
                    lost += 1
                else:
                    later_ms.append(value)
        results[label] = {"first_ms": first_ms, "later_ms": later_ms, "lost": lost,
                          "later_keys": keys * len(per_run)}
    return results


def thread_wakeups(pid):
    """Context switches of all the process's threads so far: each is a wake-up or a pre-emption."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, task)) as status:
                for line in status:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            continue
    return total


def streams_of(pid):
    """How many playback streams the sound server holds for the process."""
    out = command_output("pactl", "list", "sink-inputs")
    return len(re.findall(r'application\.process\.id = "%d"' % pid, out))


def measure_idle(xconn, programs, runs, silence, threshold, log_dir):
    """Per program and run: a fresh process, five keys 150 ms apart, then `silence` seconds of
    nothing, over the last five of which the process's wake-ups are counted and the server's
    streams looked at; then one key, whose delay to sound is taken. All in one recording."""
    recorder = MonitorRecorder()
    results = {program.label: {"wakeups_per_s": [], "streams": [], "after_ms": []}
               for program in programs}
    sent = {program.label: [] for program in programs}
    try:
        recorder.wait_for_data()
        for run in range(runs):
            order = programs if run % 2 == 0 else list(reversed(programs))
            for program in order:
                running = Running(xconn, program, log_dir)
                try:
                    running.focus()
                    codes = [xconn.keycode("a"), xconn.keycode("BackSpace")]
                    for index in range(5):
                        xconn.key_tap(codes[index % 2])
                        time.sleep(0.15)
                    time.sleep(max(0.0, silence - 5.0))
                    before = thread_wakeups(running.pid)
                    time.sleep(5.0)
                    figures = results[program.label]
                    figures["wakeups_per_s"].append((thread_wakeups(running.pid) - before) / 5.0)
                    figures["streams"].append(streams_of(running.pid))
                    sent[program.label].append(xconn.key_tap(codes[0]))
                    time.sleep(1.0)
                finally:
                    running.stop()
            log("  after silence run %d/%d done" % (run + 1, runs))
    finally:
        samples = recorder.stop()
    for label, times in sent.items():
        results[label]["after_ms"] = [
            onset_latency(samples, recorder.sample0_near(at), at, 0.03, 0.95, threshold)
            for at in times]
    return results


def measure_after_silence(xconn, programs, pauses, silence, threshold, log_dir):
    """The first key after `silence` seconds without a sound, `pauses` times per program, each
    program started fresh and its sound opened by a first key; all in one recording. Returns per
    label the delays heard and how many were silent."""
    recorder = MonitorRecorder()
    sent = {program.label: [] for program in programs}
    try:
        recorder.wait_for_data()
        for program in programs:
            running = Running(xconn, program, log_dir)
            try:
                running.focus()
                xconn.key_tap(xconn.keycode("a"))
                for index in range(pauses):
                    time.sleep(silence)
                    sent[program.label].append(
                        xconn.key_tap(xconn.keycode("BackSpace" if index % 2 == 0 else "a")))
                    log("  %s: pause %d/%d done" % (program.label, index + 1, pauses))
                time.sleep(0.5)
            finally:
                running.stop()
    finally:
        samples = recorder.stop()
    results = {}
    for label, times in sent.items():
        values = [onset_latency(samples, recorder.sample0_near(at), at, 0.03, 0.5, threshold)
                  for at in times]
        results[label] = {"heard_ms": [value for value in values if value is not None],
                          "missed": sum(1 for value in values if value is None)}
    return results


def measure_memory_after_key(xconn, programs, runs, settle, log_dir):
    """The process's private (anonymous) pages `settle` seconds after its first key, once its
    sound is open; interleaved runs."""
    results = {program.label: [] for program in programs}
    for run in range(runs):
        order = programs if run % 2 == 0 else list(reversed(programs))
        for program in order:
            running = Running(xconn, program, log_dir)
            try:
                running.focus()
                xconn.key_tap(xconn.keycode("a"))
                time.sleep(settle)
                results[program.label].append(anon_kib(running.pid))
            finally:
                running.stop()
        log("  memory after the first key: run %d/%d done" % (run + 1, runs))
    return results


# ---------------------------------------------------------------------------------------------
# Report.

def median_or_none(values):
    values = [value for value in values if value is not None]
    return statistics.median(values) if values else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bare-controls", required=True,
                        help="the bare window with the main window's controls (Windows path)")
    parser.add_argument("--bare-edit", required=True,
                        help="the bare subclassed EDIT (Windows path)")
    parser.add_argument("--probe", required=True, help="teclandia_bench_probe.exe")
    parser.add_argument("--play-bench", required=True, help="teclandia_play_bench.exe")
    parser.add_argument("--cue", default=r"C:\teclandia\som\TYPE.wav",
                        help="the installed TYPE.wav (Windows path)")
    parser.add_argument("--play-processes", type=int, default=5)
    parser.add_argument("--play-calls", type=int, default=100)
    parser.add_argument("--play-gap", type=int, default=100, help="ms between requests")
    parser.add_argument("--sound-runs", type=int, default=4)
    parser.add_argument("--variant", action="append", default=[], metavar="LABEL=EXE",
                        help="another build of the program (Windows path), measured beside it")
    parser.add_argument("--pauses", type=int, default=3,
                        help="keys after a silence, per program, for the first click after one")
    parser.add_argument("--silence", type=float, default=10.0,
                        help="seconds of silence before each of those keys, and before the idle "
                        "figures")
    add_run_arguments(parser, fast_keys=1000, slow_keys=200, sound_keys=40,
                      parts=("start", "keys", "play", "sound", "pause", "idle", "memory"))
    args = parser.parse_args()
    only = set(args.only.split(","))

    xconn = XConnection()
    program = wine_program("teclandia", INSTALLED)
    bare_controls = wine_program("bare window with the same controls", args.bare_controls)
    bare_edit = wine_program("bare subclassed EDIT", args.bare_edit)
    bare_sound = wine_program("bare EDIT calling PlaySound", args.bare_edit,
                              ["--sound", args.cue])
    variants = [wine_program(label, exe) for label, _, exe in
                (variant.partition("=") for variant in args.variant)]
    # The floor for a click: the bare EDIT writing the cue into a WASAPI stream kept open.
    floor = wine_program("bare EDIT with a kept WASAPI stream", args.bare_edit,
                         ["--wasapi", args.cue])
    load_before = os.getloadavg()
    began = time.monotonic()
    rows, details = [], []

    if "start" in only:
        log("start-up and memory: %d interleaved runs each" % args.start_runs)
        start = measure_start_and_memory(xconn, [program, bare_controls] + variants,
                                         args.start_runs, args.settle, args.probe, args.log_dir)
        p, c = start[program.label], start[bare_controls.label]
        settle = args.settle
        rows += [
            compare_row("Start-up, exec of wine to window mapped (median of %d), ms"
                        % args.start_runs, p["start_ms"], c["start_ms"], 1, "<= 1.2 x"),
            compare_row("Start-up, CPU time of the process's threads until mapped, ms",
                        p["cpu_map_ms"], c["cpu_map_ms"], 1, "-"),
            # Wine 8 reports PrivateUsage as 0; the process's own anonymous pages are what
            # Windows counts as private bytes, and unlike USS they do not move with whatever
            # else maps the same DLL files.
            compare_row("Memory, private (anonymous) pages of the Wine process, RssAnon, "
                        "%.0f s after exec, KiB" % settle, p["anon_kib"], c["anon_kib"], 0,
                        "<= 1.2 x"),
            compare_row("Memory, USS (private pages, file-backed too), KiB, for reference",
                        p["uss_kib"], c["uss_kib"], 0, "-"),
            compare_row("Memory, working set as GetProcessMemoryInfo reports it, KiB, "
                        "for reference", p["working_set_kib"] or [0], c["working_set_kib"] or [0],
                        0, "-"),
        ]
        for variant in variants:
            v = start[variant.label]
            rows += [
                compare_row("the same start-up, %s, ms" % variant.label, v["start_ms"],
                            c["start_ms"], 1, "<= 1.2 x"),
                compare_row("the same private pages, %s, KiB" % variant.label, v["anon_kib"],
                            c["anon_kib"], 0, "<= 1.2 x"),
            ]
        for label, figures in start.items():
            for key in ("start_ms", "cpu_map_ms", "anon_kib", "uss_kib", "private_kib"):
                details.append(("%s, %s" % (key, label), figures[key]))

    if "keys" in only:
        for keys, delay, pace in ((args.fast_keys, 0, "full speed"),
                                  (args.slow_keys, 100, "10 keys/s")):
            log("key handling at %s: %d keys, %d runs each" % (pace, keys, args.key_runs))
            cpu = measure_key_cpu(xconn, [program, bare_edit, bare_sound, floor] + variants,
                                  args.key_runs, keys, delay, args.log_dir)
            p, e, s = cpu[program.label], cpu[bare_edit.label], cpu[bare_sound.label]
            f = cpu[floor.label]
            rows.append(compare_row("CPU per key of the process, %d keys at %s (median of %d), "
                                    "ms" % (keys, pace, args.key_runs), p["process"],
                                    e["process"], 3, "-"))
            rows.append(compare_row("the same against the bare EDIT calling PlaySound on each "
                                    "key, ms", p["process"], s["process"], 3, "-"))
            if p["server"] and e["server"]:
                rows.append(compare_row("CPU per key of the wineserver, %s, ms" % pace,
                                        p["server"], e["server"], 3, "-"))
            rows.append(compare_row("CPU per key at %s of the process, the wineserver and the "
                                    "sound server, against the floor (bare EDIT, kept WASAPI "
                                    "stream), ms" % pace, p["all"], f["all"], 3, "<= 1.2 x"))
            rows.append(compare_row("the same against the bare EDIT calling PlaySound, ms",
                                    p["all"], s["all"], 3, "<= 0.33 x"))
            for variant in variants:
                v = cpu[variant.label]
                rows.append(compare_row("the same three processes, %s, %s, ms"
                                        % (variant.label, pace), v["all"], e["all"], 3, "-"))
            for label, figures in cpu.items():
                details.append(("CPU ms/key at %s, %s" % (pace, label), figures["process"]))
                details.append(("wineserver CPU ms/key at %s, %s" % (pace, label),
                                figures["server"]))
                details.append(("all three processes' CPU ms/key at %s, %s" % (pace, label),
                                figures["all"]))
                details.append(("sound server CPU ms/key at %s, %s" % (pace, label),
                                figures["sound_server"]))

    if "play" in only:
        log("sound request return time: %d processes x %d requests, %d ms apart"
            % (args.play_processes, args.play_calls, args.play_gap))
        every, first_ten = measure_play_return(args.play_bench, args.cue, args.play_processes,
                                               args.play_calls, args.play_gap)
        us = lambda values, fraction: percentile(values, fraction) * 1000.0
        rows += [
            ("Sound request's return time on the calling thread, p50 / p99, us (%d requests in "
             "%d processes)" % (len(every), args.play_processes),
             "%s / %s" % (fmt(us(every, 0.5)), fmt(us(every, 0.99))), "-", "-", "p99 < 100"),
            ("the same, each process's first ten requests, p50 / p99 / max, us",
             "%s / %s / %s" % (fmt(us(first_ten, 0.5)), fmt(us(first_ten, 0.99)),
                               fmt(max(first_ten) * 1000.0)), "-", "-", "p99 < 100"),
        ]
        details.append(("return ms, all requests", [round(v, 4) for v in every]))

    if "sound" in only:
        log("key to sound: %d runs per program, %d keys each after the first second"
            % (args.sound_runs, args.sound_keys))
        sound = measure_key_to_sound(xconn, [program, bare_sound, floor] + variants,
                                     args.sound_runs, args.sound_keys, args.sound_spacing,
                                     args.threshold, args.log_dir)
        p, b, f = sound[program.label], sound[bare_sound.label], sound[floor.label]
        heard = lambda values: [value for value in values if value is not None]
        rows.append(compare_row("First key of a process to its sound at the sink, ms (median of "
                                "%d; heard %d and %d)" % (args.sound_runs,
                                                          len(heard(p["first_ms"])),
                                                          len(heard(b["first_ms"]))),
                                heard(p["first_ms"]) or [0], heard(b["first_ms"]) or [0], 1,
                                "-"))
        for label, fraction in (("p50", 0.5), ("p95", 0.95)):
            p_value = percentile(p["later_ms"], fraction) if p["later_ms"] else None
            b_value = percentile(b["later_ms"], fraction) if b["later_ms"] else None
            difference = ("%+.2f ms" % (p_value - b_value)
                          if p_value is not None and b_value is not None else "n/a")
            rows.append(("Key to sound at the sink after the first second, %s, ms" % label,
                         fmt(p_value, 2), fmt(b_value, 2), difference, "-"))
        rows.append(("Clicks lost after the first second (keys never heard)",
                     "%d of %d" % (p["lost"], p["later_keys"]),
                     "%d of %d" % (b["lost"], b["later_keys"]), "-", "none"))
        for variant in variants:
            v = sound[variant.label]
            rows.append(compare_row("the same first key, %s, ms" % variant.label,
                                    heard(v["first_ms"]) or [0], heard(b["first_ms"]) or [0], 1,
                                    "-"))
            rows.append(("the same after the first second, p50 / p95, %s, ms; lost"
                         % variant.label,
                         "%s / %s; %d of %d" % (
                             fmt(percentile(v["later_ms"], 0.5) if v["later_ms"] else None, 2),
                             fmt(percentile(v["later_ms"], 0.95) if v["later_ms"] else None, 2),
                             v["lost"], v["later_keys"]), "-", "-", "-"))
        heard_f = heard(f["first_ms"])
        rows.append(("First key of a process to its sound, against the floor (bare EDIT, kept "
                     "WASAPI stream), ms (median of %d; heard %d and %d)"
                     % (args.sound_runs, len(heard(p["first_ms"])), len(heard_f)),
                     fmt(median_or_none(p["first_ms"])), fmt(median_or_none(heard_f)), "-",
                     "<= 30 ms"))
        for label, fraction, goal in (("p50", 0.5, "<= floor + 1 ms"),
                                      ("p95", 0.95, "<= floor + 2 ms")):
            p_value = percentile(p["later_ms"], fraction) if p["later_ms"] else None
            f_value = percentile(f["later_ms"], fraction) if f["later_ms"] else None
            rows.append(("Key to sound at the sink after the first second, against the floor, "
                         "%s, ms" % label, fmt(p_value, 2), fmt(f_value, 2),
                         "%+.2f ms" % (p_value - f_value) if None not in (p_value, f_value)
                         else "n/a", goal))
        rows.append(("Clicks lost after the first second, against the floor",
                     "%d of %d" % (p["lost"], p["later_keys"]),
                     "%d of %d" % (f["lost"], f["later_keys"]), "-", "none"))
        for label, figures in sound.items():
            details.append(("first key to sound ms, %s" % label, figures["first_ms"]))
            details.append(("key to sound ms, %s" % label,
                            [round(v, 2) for v in figures["later_ms"]]))

    if "idle" in only:
        log("after %.0f s of silence: %d runs per program" % (args.silence, args.sound_runs))
        idle = measure_idle(xconn, [program] + variants, args.sound_runs, args.silence,
                                     args.threshold, args.log_dir)
        for label, figures in idle.items():
            heard = [value for value in figures["after_ms"] if value is not None]
            rows.append(("After %.0f s of silence, %s: wake-ups a second / streams held at the "
                         "server / next key to sound, ms (median of %d)"
                         % (args.silence, label, args.sound_runs),
                         "%s / %s / %s" % (fmt(median_or_none(figures["wakeups_per_s"]), 1),
                                           fmt(median_or_none(figures["streams"]), 0),
                                           fmt(median_or_none(heard), 1)), "-", "-",
                         "0 / 0 / -"))
            for key, values in figures.items():
                details.append(("%s after silence, %s" % (key, label), values))

    if "pause" in only:
        log("first key after %.0f s of silence: %d pauses per program"
            % (args.silence, args.pauses))
        pause = measure_after_silence(xconn, [program, floor], args.pauses, args.silence,
                                      args.threshold, args.log_dir)
        p, f = pause[program.label], pause[floor.label]
        p_value, f_value = median_or_none(p["heard_ms"]), median_or_none(f["heard_ms"])
        rows.append(("First key after %.0f s of silence to its sound, against the floor, median "
                     "(%d pauses each; %d/%d silent), ms" % (args.silence, args.pauses,
                                                             p["missed"], f["missed"]),
                     fmt(p_value, 2), fmt(f_value, 2),
                     "%+.2f ms" % (p_value - f_value) if None not in (p_value, f_value)
                     else "n/a", "<= floor + 10 ms"))
        for label, figures in ((program.label, p), (floor.label, f)):
            details.append(("after silence ms, %s" % label,
                            [round(v, 2) for v in figures["heard_ms"]]))

    if "memory" in only:
        log("memory after the first key: %d interleaved runs each" % args.start_runs)
        memory = measure_memory_after_key(xconn, [program, floor], args.start_runs, args.settle,
                                          args.log_dir)
        rows.append(compare_row("Memory, private (anonymous) pages %.0f s after the first key, "
                                "against the floor, KiB" % args.settle, memory[program.label],
                                memory[floor.label], 0, "<= 1.2 x"))
        for label, values in memory.items():
            details.append(("RssAnon KiB after the first key, %s" % label, values))

    about = ("The program installed in C:\\teclandia\\ of a private Wine prefix, started with "
             "`wine` on a wineserver kept running. Baselines, built by the project (bench/win32/): "
             "a bare Win32 window of the same size and caption with the same kinds and numbers "
             "of controls (five EDITs, an editable combo box of 52 entries, the labels, two "
             "buttons, a status bar) for start-up and memory; a bare subclassed EDIT for key "
             "handling; the same EDIT calling PlaySound on the same file on every key for key to "
             "sound; the floor, the same EDIT writing the file into a WASAPI shared-mode stream "
             "kept open from the start, event-driven and stopped before it runs dry, from its "
             "own key handler (--wasapi). CPU per key counts the process, the wineserver and "
             "the sound server beyond its steady rate. CPU from /proc (all threads of the Wine process); keys by xdotool, and for "
             "the sound timing by XTest, timestamped just before the press.")
    write_report(args.out, "TECLANDIA benchmarks on Windows under Wine",
                 [("Wine", command_output("wine", "--version"))],
                 "PulseAudio null sink at 48000 Hz through Wine's pulse driver", load_before,
                 began, about, rows, [], details)

if __name__ == "__main__":
    main()
