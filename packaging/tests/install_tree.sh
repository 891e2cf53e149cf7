#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and checks the tree under the prefix: exactly the
# expected files, each of the right kind, and the desktop entry, icons, metainfo and manual page
# pointing at one another and at the sound folder.
#
#   install_tree.sh BUILD_DIR PREFIX APP_ID
set -uo pipefail

build="$1"
prefix="$2"
app_id="$3"

destdir=$(mktemp -d "${TMPDIR:-/tmp}/teclandia-install.XXXXXX")
trap 'rm -rf "$destdir"' EXIT
if ! DESTDIR="$destdir" cmake --install "$build" > "$destdir.log" 2>&1; then
    echo "FAIL: cmake --install failed (is the project built?):"
    cat "$destdir.log"
    rm -f "$destdir.log"
    exit 1
fi
rm -f "$destdir.log"
root="$destdir$prefix"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

icon_sizes=(16 22 24 32 48 64 128 256)
cues=(TYPE HAND RED_LERT ALERT CONGRATS APPLAUSE)
expected=(
    "bin/teclandia"
    "share/applications/$app_id.desktop"
    "share/metainfo/$app_id.metainfo.xml"
    "share/icons/hicolor/scalable/apps/$app_id.svg"
    "share/man/man1/teclandia.1.gz"
    "share/doc/teclandia/copyright"
)
for size in "${icon_sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for cue in "${cues[@]}"; do
    expected+=("share/teclandia/som/$cue.wav")
done

# Exactly these files: nothing missing, nothing else (no test programs, no static libraries).
actual=$(cd "$destdir" && find . -type f -o -type l | sed 's|^\./||' | sort)
wanted=$(for file in "${expected[@]}"; do echo "${prefix#/}/$file"; done | sort)
while read -r file; do
    [ -n "$file" ] && fail "missing: /$file"
done < <(comm -13 <(echo "$actual") <(echo "$wanted"))
while read -r file; do
    [ -n "$file" ] && fail "not expected in the tree: /$file"
done < <(comm -23 <(echo "$actual") <(echo "$wanted"))

[ -x "$root/bin/teclandia" ] || fail "bin/teclandia is not executable"
file -b "$root/bin/teclandia" | grep -q '^ELF' || fail "bin/teclandia is not an ELF program"
# The sound folder is compiled in: it must be the one this tree installs the cues to.
grep -qaF "$prefix/share/teclandia/som/" "$root/bin/teclandia" ||
    fail "bin/teclandia does not look for its cues in $prefix/share/teclandia/som/"

# The program tells Qt its desktop entry's name (Wayland finds its icon through it): the id is in
# the program, as 8-bit or as UTF-16 text.
grep -qaF "$app_id" "$root/bin/teclandia" || strings -el "$root/bin/teclandia" | grep -qxF "$app_id" ||
    fail "bin/teclandia never names $app_id (QGuiApplication::setDesktopFileName)"

for cue in "${cues[@]}"; do
    wav="$root/share/teclandia/som/$cue.wav"
    [ -f "$wav" ] || continue
    [[ "$(head -c 4 "$wav")" == RIFF && "$(tail -c +9 "$wav" | head -c 4)" == WAVE ]] ||
        fail "$cue.wav is not a RIFF WAVE file"
done

for size in "${icon_sizes[@]}"; do
    png="$root/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    [ -f "$png" ] || continue
    kind=$(file -b "$png")
    [[ "$kind" == "PNG image data, $size x $size,"* ]] ||
        fail "${size}x${size} icon is not a $size x $size PNG: $kind"
done
svg="$root/share/icons/hicolor/scalable/apps/$app_id.svg"
[ -f "$svg" ] && ! grep -q '<svg' "$svg" && fail "the scalable icon is not an SVG"

desktop="$root/share/applications/$app_id.desktop"
if [ -f "$desktop" ]; then
    desktop-file-validate "$desktop" || fail "the installed desktop entry does not validate"
    key() { sed -n "s/^$1=//p" "$desktop"; }
    [ "$(key Icon)" = "$app_id" ] || fail "desktop entry Icon=$(key Icon), expected $app_id"
    exec_name=$(key Exec | cut -d' ' -f1)
    [ -x "$root/bin/$exec_name" ] || fail "desktop entry Exec=$exec_name names no installed program"
    [ "$(key Categories)" = "Education;Qt;" ] || fail "desktop entry Categories=$(key Categories)"
    [ -n "$(key 'Name\[pt_BR\]')" ] || fail "desktop entry has no Portuguese name"
    [ -n "$(key 'Comment\[pt_BR\]')" ] || fail "desktop entry has no Portuguese comment"
fi

metainfo="$root/share/metainfo/$app_id.metainfo.xml"
if [ -f "$metainfo" ]; then
    grep -q "<id>$app_id</id>" "$metainfo" || fail "metainfo id is not $app_id"
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
        fail "metainfo does not launch $app_id.desktop"
    grep -q "<binary>teclandia</binary>" "$metainfo" || fail "metainfo does not provide teclandia"
    appstreamcli validate-tree --no-net "$root" > /dev/null || fail "appstreamcli validate-tree"
fi

man_page="$root/share/man/man1/teclandia.1.gz"
if [ -f "$man_page" ]; then
    if ! gzip -t "$man_page"; then
        fail "the manual page is not gzip data"
    else
        # It states the sound folder of this very install.
        zcat "$man_page" | grep -qF "$prefix/share/teclandia/som/" ||
            fail "the manual page does not name $prefix/share/teclandia/som/"
        ! zcat "$man_page" | grep -q '@[A-Z_]*@' || fail "the manual page has unfilled fields"
    fi
fi

if ((failures)); then
    echo "$failures problem(s) in the installed tree"
    exit 1
fi
echo "install tree under $prefix: ${#expected[@]} files, all as expected"
