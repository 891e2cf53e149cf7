#!/usr/bin/env python3
"""Call-to-sink latency of the Windows player under Wine.

Records the default sink's monitor with parec while teclandia_play_bench.exe requests the
key cue every GAP ms, then matches each request's wall-clock time with the first loud sample
after it. Times at the sink come from the arrival of parec's chunks, so they include parec's own
latency of a few ms: the figures are upper bounds. Run inside the private desktop and Wine prefix:

  scripts/with-desktop.sh scripts/with-wine.sh python3 sound/win32/bench/play_latency.py \\
      BENCH.exe CUE.wav [COUNT [GAP_MS]] [--prepare]
"""
import statistics
import subprocess
import sys
import threading
import time

RATE = 48000
THRESHOLD = 300          # |sample| that counts as sound
SILENCE = 0.020          # s of quiet before an onset


def record(proc, chunks, stop):
    while not stop.is_set():
        data = proc.stdout.read(512)
        if not data:
            break
        chunks.append((time.time(), data))


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    bench, args = sys.argv[1], sys.argv[2:]
    parec = subprocess.Popen(
        ["parec", "-d", "@DEFAULT_MONITOR@", "--raw", "--format=s16le", f"--rate={RATE}",
         "--channels=1", "--latency-msec=2", "--process-time-msec=1"],
        stdout=subprocess.PIPE)
    chunks, stop = [], threading.Event()
    reader = threading.Thread(target=record, args=(parec, chunks, stop), daemon=True)
    reader.start()
    time.sleep(0.5)  # let samples flow before the first request
    run = subprocess.run(["wine", bench] + args, capture_output=True, text=True)
    time.sleep(1.0)
    stop.set()
    parec.terminate()
    parec.wait()
    reader.join(1)

    calls = [float(line.split()[2]) for line in run.stdout.splitlines() if line.startswith("call ")]
    for line in run.stdout.splitlines():
        if line.startswith("return"):
            print(line)

    # Sample times from chunk arrival: the last sample of a chunk arrived at its timestamp.
    onsets, quiet, last_loud = [], 0, -1.0
    for arrived, data in chunks:
        n = len(data) // 2
        for i in range(n):
            v = int.from_bytes(data[2 * i:2 * i + 2], "little", signed=True)
            t = arrived - (n - 1 - i) / RATE
            if abs(v) > THRESHOLD:
                if t - last_loud > SILENCE:
                    onsets.append(t)
                last_loud = t

    latencies, missed = [], 0
    for i, call in enumerate(calls):
        following = calls[i + 1] if i + 1 < len(calls) else float("inf")
        heard = [o for o in onsets if call <= o < following]
        if heard:
            latencies.append((heard[0] - call) * 1e3)
        else:
            missed += 1
    if not latencies:
        print(f"no sound reached the sink ({len(calls)} requests, {len(onsets)} onsets)")
        return 1
    ordered = sorted(latencies)
    pick = lambda f: ordered[int(f * (len(ordered) - 1))]
    print(f"call to sink: {len(calls)} requests, {missed} not heard, first {latencies[0]:.1f} ms, "
          f"p50 {pick(0.5):.1f} ms, p90 {pick(0.9):.1f} ms, p99 {pick(0.99):.1f} ms, "
          f"max {ordered[-1]:.1f} ms (after the first: p50 {statistics.median(latencies[1:] or latencies):.1f} ms)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
