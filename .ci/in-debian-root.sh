#!/usr/bin/env bash
# Runs a command on a copy of this project inside a Debian root of another release, made here from
# Debian's own packages (mmdebstrap, minbase) and kept for the next run on this machine.
#
#   .ci/in-debian-root.sh [--dry-run] RELEASE COMMAND...     e.g.  trixie scripts/test.sh
#
# The roots live in TECLANDIA_CI_ROOTS (/var/cache/teclandia-ci by default), one folder a
# release, never in the project's clone. A root counts as made only once its stamp is written
# last; a root without its stamp (a run cut short), with another recipe's stamp or older than
# TECLANDIA_CI_ROOT_DAYS days (14) is made again. The mirror is the one apt uses here. The project
# is cloned afresh into the root's /root/teclandia; the command runs there as root, with the
# caller's CI and TECLANDIA_* variables. /proc, /sys and /dev are bound into the root for the run
# and always unbound afterwards, however the run ends. --dry-run prints the steps, changes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

dry_run=
if [[ ${1:-} == --dry-run ]]; then dry_run=1; shift; fi
if (($# < 2)); then
  echo "usage: .ci/in-debian-root.sh [--dry-run] RELEASE COMMAND..." >&2
  exit 2
fi
release=$1; shift
[[ $release =~ ^[a-z]+$ ]] || { echo "in-debian-root.sh: bad release '$release'" >&2; exit 2; }

ROOTS=${TECLANDIA_CI_ROOTS:-/var/cache/teclandia-ci}
MAX_DAYS=${TECLANDIA_CI_ROOT_DAYS:-14}
root=$ROOTS/$release
stamp=$root/.teclandia-root
BINDS=(proc sys dev dev/pts dev/shm)
# What a root holds before the project's own scripts install the rest; a new recipe remakes it.
RECIPE="minbase;git,ca-certificates,sudo"

step() {
  echo "+ $*"
  [[ -n $dry_run ]] || "$@"
}

# The Debian mirror of this machine's apt sources (deb822 or one-line), else Debian's own.
mirror() {
  local uri
  uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '
    /^URIs:/ { uri = $2 } /^Suites:/ && uri ~ /debian\/?$/ { print uri; exit }')
  if [[ -z $uri ]]; then
    uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      awk '$1 == "deb" && $2 ~ /debian\/?$/ { print $2; exit }')
  fi
  echo "${uri:-http://deb.debian.org/debian}"
}

# The mounts under the root, deepest first.
mounts_under() {
  awk -v r="$root/" 'index($2 "/", r) == 1 { print $2 }' /proc/self/mounts | sort -r
}

unbind() {
  local m
  for m in $(mounts_under); do step umount "$m" || step umount -l "$m"; done
}

# A usable root: its stamp names this recipe and mirror, and is younger than MAX_DAYS.
ready() {
  [[ -f $stamp && $(cat "$stamp") == "$release;$RECIPE;$MIRROR" ]] &&
    [[ -z $(find "$stamp" -mtime "+$MAX_DAYS") ]]
}

MIRROR=$(mirror)
step mkdir -p "$ROOTS"
# One run at a time per root; a second waits.
if [[ -z $dry_run ]]; then
  exec {lock}>"$ROOTS/$release.lock"
  flock "$lock"
fi
# Mounts a killed run left behind are undone before anything else.
unbind
if ! ready; then
  [[ -n $(mounts_under) ]] && { echo "in-debian-root.sh: $root still has mounts" >&2; exit 1; }
  step rm -rf --one-file-system "$root"
  step mmdebstrap --variant=minbase --include=git,ca-certificates,sudo "$release" "$root" "$MIRROR"
  [[ -n $dry_run ]] || echo "$release;$RECIPE;$MIRROR" >"$stamp"
fi

trap unbind EXIT
trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM
for d in "${BINDS[@]}"; do step mount --bind "/$d" "$root/$d"; done
step cp /etc/resolv.conf "$root/etc/resolv.conf"
step rm -rf "$root/root/teclandia"
step git clone -q "$PWD" "$root/root/teclandia"

# The caller's CI and TECLANDIA_* settings, in an environment of the root's own.
run_env=(HOME=/root LANG=C.UTF-8 PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
while IFS= read -r name; do
  [[ $name == CI || $name == TECLANDIA_* || $name == SANITIZE || $name == WINDOWS ||
    $name == TEST_JOBS || $name == FUZZ_SECONDS ]] && run_env+=("$name=${!name}")
done < <(compgen -e)
# Not exec: the trap must run afterwards.
status=0
step chroot "$root" env -i "${run_env[@]}" bash -c 'cd /root/teclandia && "$@"' bash "$@" ||
  status=$?
exit "$status"
