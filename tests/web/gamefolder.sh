#!/usr/bin/env bash
# `make web GAME=DIR` on other folders: one that holds no game is refused with its message, and a
# game in a folder whose path has blanks (as "My Game" often has) is packed into a page of its own,
# without the author's files.
# usage: gamefolder.sh DEMOGAME
set -u
demo=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/vokulo-gamefolder.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "gamefolder: $*" >&2
    [ -s "$work/out" ] && sed 's/^/  make: /' "$work/out" >&2
    exit 1
}
cd "$(dirname "$0")/../.."

mkdir "$work/empty"
make --no-print-directory web GAME="$work/empty" WEBOUT="$work/empty page" >"$work/out" 2>&1 && fail "a folder with no game was built"
grep -q "make web: $work/empty holds no game: FONT.DAT and the folder KARVELT must be in it" "$work/out" ||
    fail "no game: not said"
[ -e "$work/empty page" ] && fail "no game: a page folder was made"

# The demo with a file of its own, so that the packed data shows which game it holds.
game="$work/My Game"
cp -r "$demo" "$game"
marker="a file only this game holds: $RANDOM$RANDOM"
echo "$marker" >"$game/KARVELT/SCRIPTS/marker.txt"
# The author's files, each with a marker of its own, which the page must not hold.
authormarker="an author's file: $RANDOM$RANDOM"
mkdir -p "$game/tests"
for file in tests/scene.play README.md vokulo.tiled-project vokulo.tiled-session KARVELT/MAPS/map1.unsaved.map; do
    echo "$authormarker $file" >"$game/$file"
done
make --no-print-directory web GAME="$game" WEBOUT="$work/my page" >"$work/out" 2>&1 || fail "the game in \"$game\" was not built"
for file in index.html page.js page.css vokulo.js vokulo.wasm vokulo.data; do
    [ -s "$work/my page/$file" ] || fail "$file is not in the page's folder"
done
grep -q -a "$marker" "$work/my page/vokulo.data" || fail "the page does not hold the game of \"$game\""
grep -a -o "$authormarker [^ ]*" "$work/my page/vokulo.data" | sed 's/^/  /' | grep . &&
    fail "the page holds the author's files above"
grep -qF "python3 -m http.server -d '$work/my page'" "$work/out" ||
    fail "the serve line does not name the page's folder as one word for the shell"
exit 0
