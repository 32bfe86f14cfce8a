#!/usr/bin/env bash
# A game for players, from a release build: OUT/NAME-VERSION-linux-ARCH.tar.gz with one folder,
# NAME-VERSION, holding the program (bin/vokulo), the game (NAME/, without the author's files),
# the launcher "play" and a README for players. NAME is the title of the game's KARVELT/game.ini
# made safe as a file name, VERSION its version. A game in which vokulo-check finds an error is
# not packed.
# usage: dist.sh BUILD GAME OUT
set -euo pipefail
usage="usage: dist.sh BUILD GAME OUT"
build=$(realpath -- "${1:?$usage}")
game=${2:?$usage}
out=${3:?$usage}
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -f "$game/FONT.DAT" ] || [ ! -d "$game/KARVELT" ]; then
    echo "make dist: $game holds no game: FONT.DAT and the folder KARVELT must be in it" >&2
    exit 1
fi
if ! "$build/tools/check/vokulo-check" --root "$game" >&2; then
    echo "make dist: vokulo-check finds errors in $game: mend them first" >&2
    exit 1
fi
read -r name version < <("$build/tools/ship/vokulo-distinfo" "$game")
base="$name-$version"
work=$(mktemp -d "${TMPDIR:-/tmp}/vokulo-dist.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
top="$work/$base"
mkdir -p -- "$top/bin"
strip --strip-unneeded --remove-section=.comment --remove-section=.note -o "$top/bin/vokulo" "$build/vokulo"
bash "$here/gamecopy.sh" "$game" "$top/$name"
sed "s|@NAME@|$name|g" "$here/play.in" >"$top/play"
chmod 0755 "$top/play" "$top/bin/vokulo"
# The runtime libraries a player installs: the program's, but for the C and C++ runtime that every
# Debian system has (apt itself needs it).
packages=$(bash "$here/shlibdeps.sh" "$build/vokulo" | tr ',' '\n' | sed 's/ *(.*//; s/^ *//' |
    grep -vxE 'libc6|libgcc-s1|libstdc\+\+6' | paste -sd' ')
"$build/tools/ship/vokulo-distinfo" "$game" "$here/player-readme.txt" "$packages" >"$top/README.txt"
mkdir -p -- "$out"
archive="$out/$base-linux-$(uname -m).tar.gz"
tar -C "$work" --owner=0 --group=0 --numeric-owner --sort=name -czf "$archive.part" "$base"
mv -- "$archive.part" "$archive"
echo "Wrote $archive: unpack it anywhere and run $base/play"
