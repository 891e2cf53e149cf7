#!/usr/bin/env bash
# Builds TECLANDIA and its baseline programs (Release), installs them to a staging folder and
# measures, side by side inside a private desktop (scripts/with-desktop.sh):
#   - start-up (exec to the main window mapped) and memory two seconds later, against a bare
#     window with the same kinds of controls (and, for reference, an empty one);
#   - the files and libraries opened before the first frame beyond that bare window's (strace);
#   - CPU time per key, at full speed and at 10 keys a second, against a bare QLineEdit window
#     and against the floor, that window writing the click into a kept libpulse stream from its
#     own key handler, and, where Debian's tipp10 package is installed, against TIPP10 in its
#     training (its start window for reference), with the X server's CPU time per key beside each;
#   - how long Play keeps the calling thread (the sound library's own benchmark);
#   - key to first sound at the null sink's monitor, against a plain stream of the same file, at
#     a private PulseAudio and again at a private PipeWire (where it is installed), and the same
#     for the first key after 10 s of silence, once the sound has gone to sleep; for reference,
#     the same cue played from the server's sample cache by a stand-in player; and key to sound
#     beside the floor program, both in one recording;
#   - CPU time and thread wake-ups over 10 s of idling after a key, against the bare QLineEdit.
# Prints a table of medians and ratios, also written to <build>/bench-results.md. It reports
# figures and never fails because of them. Takes about 20 minutes (both servers; 3 more with
# TIPP10).
#
# With --windows it measures the Windows program under Wine instead (bench/measure_windows.py):
# it cross-builds it and its installer (scripts/build-windows.sh), installs it silently into a new
# private Wine prefix (build/wine-bench-prefix), and measures it there against bare Win32
# programs (bench/win32/): start-up and memory, CPU per key, the sound request's return time and
# key to sound at the null sink; and against the floor for a click (the bare EDIT writing it
# into a kept WASAPI stream): key to sound, the first key of a process and after 10 s of
# silence, CPU per key with the wineserver and the sound server, memory after the first key.
# Results also go to build/windows/bench-results-windows.md.
# Takes about 11 minutes.
#
#   scripts/bench.sh [--windows] [--quick] [--fuzz[=SECONDS]] [-- MEASURE-OPTIONS...]
#
#   --windows   the Windows program under Wine, as above
#   --quick     fewer runs and keys, for a check of the script itself (about 1.5 minutes)
#   --fuzz      afterwards run scripts/fuzz.sh (120 s per target unless SECONDS is given; not
#               with --windows)
#   MEASURE-OPTIONS go to bench/measure.py or bench/measure_windows.py (see their --help),
#               e.g. --start-runs 20
#
# The build folder is build-bench unless TECLANDIA_BENCH_BUILD names another.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${TECLANDIA_BENCH_BUILD:-$root/build-bench}
stage=$build/stage

# The Debian interpreter: a pyenv or venv python3 earlier in PATH would do as well, but this one
# is always there.
python=/usr/bin/python3
[[ -x $python ]] || python=python3

# Inside the private desktop and a new Wine prefix: installs the program with its installer and
# copies the baselines, then measures. Arguments: the Windows build folder, the installer, then
# the measuring options.
windows_inside() {
  local win_build=$1 setup=$2
  shift 2
  local drive_c=$WINEPREFIX/drive_c
  echo "== Installing $(basename "$setup") silently into a new Wine prefix"
  wine "$setup" /S
  [[ -f $drive_c/teclandia/teclandia.exe && -f $drive_c/teclandia/som/TYPE.wav ]] ||
    { echo "bench.sh: the installer did not install the program in $drive_c/teclandia" >&2; return 1; }
  mkdir -p "$drive_c/teclandia-bench"
  cp "$win_build"/bench/win32/*.exe "$win_build/sound/win32/teclandia_play_bench.exe" \
    "$drive_c/teclandia-bench/"
  local bin='C:\teclandia-bench\'
  # Other builds of the program, measured beside it: TECLANDIA_BENCH_VARIANTS="LABEL=EXE ...".
  local variant variants=()
  for variant in ${TECLANDIA_BENCH_VARIANTS:-}; do
    cp "${variant#*=}" "$drive_c/teclandia-bench/teclandia-${variant%%=*}.exe"
    variants+=(--variant "${variant%%=*}=${bin}teclandia-${variant%%=*}.exe")
  done
  echo "== Measuring under $(wine --version) (figures only; progress on stderr)"
  "$python" "$root/bench/measure_windows.py" \
    --bare-controls "${bin}teclandia_bare_controls.exe" \
    --bare-edit "${bin}teclandia_bare_edit.exe" \
    --probe "${bin}teclandia_bench_probe.exe" \
    --play-bench "${bin}teclandia_play_bench.exe" \
    --out "$win_build/bench-results-windows.md" "${variants[@]}" "$@"
}

quick=
fuzz_seconds=
windows=
measure_options=()
while (($# > 0)); do
  case "$1" in
  --windows) windows=1; shift ;;
  --windows-inside) shift; windows_inside "$@"; exit ;;
  --quick) quick=1; shift ;;
  --fuzz) fuzz_seconds=120; shift ;;
  --fuzz=*) fuzz_seconds=${1#--fuzz=}; shift ;;
  --) shift; measure_options+=("$@"); break ;;
  -h | --help) sed -n '2,41p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "bench.sh: unknown option '$1' (see --help)" >&2; exit 2 ;;
  esac
done

if [[ -n $windows ]]; then
  for tool in Xvfb xdotool parec pulseaudio dbus-daemon wine; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "bench.sh: '$tool' not found; run scripts/install-deps.sh --test --windows" >&2
      exit 127
    fi
  done
  echo "== Cross-building the Windows program and its installer (Release)"
  setup=$(JOBS=${JOBS:-2} scripts/build-windows.sh | tee /dev/stderr | tail -n 1)
  if [[ -n $quick ]]; then
    measure_options=(--start-runs 3 --key-runs 1 --fast-keys 200 --slow-keys 20
      --play-processes 2 --play-calls 30 --sound-runs 1 --sound-keys 10 --pauses 1 --silence 4
      "${measure_options[@]}")
  fi
  size=1024x768
  export TECLANDIA_WINE_PREFIX=${TECLANDIA_BENCH_WINE_PREFIX:-$root/build/wine-bench-prefix}
  # The new prefix is made in a run of its own: made inside the desktop, Wine's desktop process
  # started while making it (without a display) could stay and leave the program no display.
  scripts/with-wine.sh --fresh true
  TECLANDIA_SOUND_SERVER=pulseaudio TECLANDIA_BENCH_SIZE=$size \
    scripts/with-desktop.sh --size "$size" scripts/with-wine.sh \
    "$0" --windows-inside "$root/build/windows" "$setup" "${measure_options[@]}"
  exit
fi

for tool in cmake Xvfb xdotool parec pacat dbus-daemon strace; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "bench.sh: '$tool' not found; run scripts/install-deps.sh --test" >&2
    exit 127
  fi
done

echo "== Building (Release) in $build"
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" \
  -DBUILD_TESTING=ON -DTECLANDIA_QT_FRONTEND=ON >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" -j2 --target teclandia teclandia_cues teclandia_bare_window \
  teclandia_bare_controls teclandia_bare_lineedit teclandia_play_cue_bench \
  teclandia_sample_cache_player
# Only the program and its cue files: the desktop integration files play no part here.
for part in windows/qt sound; do
  cmake --install "$build/$part" >/dev/null
done

if [[ -n $quick ]]; then
  measure_options=(--start-runs 3 --key-runs 1 --fast-keys 400 --slow-keys 40 --sound-keys 20
    --pauses 1 --silence 4 --idle-seconds 3 --only start,files,keys,tipp10,sound,floor,cache,pause,idle
    "${measure_options[@]}")
fi

# TIPP10 is a figure, not a dependency.
command -v tipp10 >/dev/null 2>&1 ||
  echo "bench.sh: TIPP10 not installed (Debian's tipp10, libqt6sql6-sqlite): no figures for it" >&2

# The whole set at PulseAudio where it is installed (else at PipeWire), then the key to sound
# and CPU per key figures again at PipeWire.
servers=()
command -v pulseaudio >/dev/null 2>&1 && servers+=(pulseaudio)
if command -v pipewire-pulse >/dev/null 2>&1 && command -v wireplumber >/dev/null 2>&1; then
  servers+=(pipewire)
else
  echo "bench.sh: PipeWire not installed; key to sound measured at PulseAudio only" >&2
fi
((${#servers[@]} > 0)) || { echo "bench.sh: no sound server installed" >&2; exit 127; }

size=1024x768
for server in "${servers[@]}"; do
  out=$build/bench-results.md
  options=("${measure_options[@]}")
  if [[ $server != "${servers[0]}" ]]; then
    out=$build/bench-results-$server.md
    options+=(--only keys,sound,floor,cache,pause)
  fi
  echo "== Measuring at $server (figures only; progress on stderr)"
  TECLANDIA_SOUND_SERVER=$server TECLANDIA_BENCH_SIZE=$size \
    scripts/with-desktop.sh --size "$size" \
    "$python" "$root/bench/measure.py" \
    --program "$stage/bin/teclandia" \
    --bare-window "$build/bench/teclandia_bare_window" \
    --bare-controls "$build/bench/teclandia_bare_controls" \
    --bare-lineedit "$build/bench/teclandia_bare_lineedit" \
    --play-bench "$build/sound/linux/bench/teclandia_play_cue_bench" \
    --cue "$stage/share/teclandia/som/TYPE.wav" \
    --sample-cache-player "$build/bench/teclandia_sample_cache_player" \
    --out "$out" \
    "${options[@]}"
  echo "Written to $out"
done

if [[ -n $fuzz_seconds ]]; then
  echo "== Fuzzing, $fuzz_seconds s per target"
  scripts/fuzz.sh "$fuzz_seconds"
fi
