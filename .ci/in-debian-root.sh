#!/usr/bin/env bash
# Runs a command on a copy of this project inside a Debian root of another release, made here from
# Debian's own packages (mmdebstrap, minbase) and kept for the next run on this machine.
#
#   .ci/in-debian-root.sh [--dry-run] RELEASE COMMAND...     e.g.  trixie scripts/test.sh
#
# The roots live in TECLANDIA_CI_ROOTS (/var/cache/teclandia-ci by default), one folder a
# release, never in the project's clone. A root counts as made once its stamp (release, recipe,
# mirror) is written, last; one without it (cut short), with another, older than
# TECLANDIA_CI_ROOT_DAYS days (14), or with a package installation cut short is made again. The
# mirror is the one apt uses here. The project's HEAD is cloned afresh into the root's
# /root/teclandia; the command runs there as root, with the caller's CI and test settings, in a
# mount namespace of its own (below). --dry-run prints the steps and changes nothing.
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

MIRROR=$(mirror)
WANTED="$release;$RECIPE;$MIRROR"

# A usable root: its stamp names this recipe and mirror, it is younger than MAX_DAYS, and no
# package installation in it was cut short.
ready() {
  [[ -f $stamp && $(cat "$stamp") == "$WANTED" ]] &&
    [[ -z $(find "$stamp" -mtime "+$MAX_DAYS") ]] &&
    [[ -z $(dpkg --root="$root" --audit 2>&1) ]]
}

stamp() {
  echo "$1" >"$stamp"
}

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
  step stamp "$WANTED"
fi

# The root's own mounts are made in a mount namespace of the run's own, whose root the root then
# becomes (pivot_root, not chroot: inside a chroot the kernel refuses the user namespaces some
# tests make). The host never sees them, and they end with the run's last process, however it
# ends; the trap only undoes what an older way of running left behind.
trap unbind EXIT
trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM
step rm -rf "$root/root/teclandia"
step git clone -q "$PWD" "$root/root/teclandia"
step cp /etc/resolv.conf "$root/etc/resolv.conf"

# The caller's CI and test settings, in an environment of the root's own.
run_env=(HOME=/root LANG=C.UTF-8 PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
while IFS= read -r name; do
  [[ $name == CI || $name == TECLANDIA_* || $name == SANITIZE || $name == WINDOWS ||
    $name == TEST_JOBS || $name == FUZZ_SECONDS ]] && run_env+=("$name=${!name}")
done < <(compgen -e)
# Lock files that runs in the root and beside it share, at the same path on both sides.
LOCKS=/run/lock/teclandia
step mkdir -p "$LOCKS" "$root$LOCKS"
# In the new mount namespace: the root on itself, the host's /proc, /sys, /dev and LOCKS in it, the
# root made the namespace's root, the host's tree let go of; then the command, in a clean
# environment.
inside=$(printf '%s; ' 'set -e' 'root=$1; shift' 'mount --bind "$root" "$root"' \
  'mount -t proc proc "$root/proc"' 'mount --rbind /sys "$root/sys"' 'mount --rbind /dev "$root/dev"' \
  "mount --bind $LOCKS \"\$root$LOCKS\"" \
  'cd "$root"' 'mkdir -p .old-root' 'pivot_root . .old-root' 'umount -l /.old-root' \
  'cd /root/teclandia' 'exec /usr/bin/env -i "$@"')
status=0
step unshare --mount --propagation private --fork --kill-child -- bash -c "$inside" bash "$root" \
  "${run_env[@]}" bash -c 'cd /root/teclandia && exec "$@"' bash "$@" || status=$?
exit "$status"
