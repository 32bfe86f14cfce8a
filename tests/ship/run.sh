#!/usr/bin/env bash
# The packages for players, end to end, from a release build: a new game (in a folder whose path
# has blanks) packed by dist.sh, its archive unpacked into a fresh folder and played headless
# through its launcher, saving in the player's own folder and nowhere else; a game with errors not
# packed; the Debian package's contents, fields and lintian's report; its programs, unpacked into
# a folder of their own, playing the demo headless, starting a new game and testing it.
# usage: run.sh BUILD
set -u
build=$(realpath -- "${1:?usage: run.sh BUILD}")
ship="$(cd "$(dirname "$0")/../../tools/ship" && pwd)"
work=$(mktemp -d "${TMPDIR:-/tmp}/vokulo-ship.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
failures=0
fail() {
    echo "test-ship: $*" >&2
    failures=$((failures + 1))
}
# The keys to the starter's cottage door, with a save (F5) inside and the state at the end.
scene() {
    printf '%s\n' "0 press enter" "50 release enter" "100 press enter" "150 release enter" "1000 press space" \
        "1050 release space" "1500 press up" "2050 release up" "2500 press f5" "2550 release f5" "3000 dump $1"
}

# ---------------------------------------------------------------- a game's archive
game="$work/My Games/lost key"
"$build/vokulo" new "$game" --title "The Lost Key!" >/dev/null || fail "vokulo new did not write the game"
sed -i 's/^version = .*/version = 2.3b/' "$game/KARVELT/game.ini"
for file in KARVELT/MAPS/map1.unsaved.map vokulo.tiled-project vokulo.tiled-session KARVELT/SCRIPTS/map1.scr~; do
    echo "the author's" >"$game/$file"
done
"$build/vokulo" test "$game" >"$work/test.out" 2>&1 || fail "the new game's tests fail: $(cat "$work/test.out")"
bash "$ship/dist.sh" "$build" "$game" "$work/dist" >"$work/dist.out" 2>&1 || fail "dist.sh failed: $(cat "$work/dist.out")"
archive="$work/dist/the-lost-key-2.3b-linux-$(uname -m).tar.gz"
[ -f "$archive" ] || fail "no archive $archive: $(ls "$work/dist" 2>&1)"
tar -tzf "$archive" | sed 's|/$||' | sort >"$work/listing"
for want in the-lost-key-2.3b/play the-lost-key-2.3b/README.txt the-lost-key-2.3b/bin/vokulo \
    the-lost-key-2.3b/the-lost-key/FONT.DAT the-lost-key-2.3b/the-lost-key/KARVELT/game.ini \
    the-lost-key-2.3b/the-lost-key/KARVELT/MAPS/map1.map the-lost-key-2.3b/the-lost-key/KARVELT/GRA/land.bmp; do
    grep -qxF "$want" "$work/listing" || fail "the archive lacks $want"
done
grep -E '(^|/)(tests|README\.md|vokulo\.tiled-project|[^/]*\.tiled-session|[^/]*\.unsaved\.map|[^/]*~)$' "$work/listing" |
    sed 's/^/  /' | grep . && fail "the archive holds the author's files above"
grep -v '^the-lost-key-2.3b\(/\|$\)' "$work/listing" | grep . && fail "the archive holds more than its one folder"

# Unpacked where the player likes, played through the launcher (by a link to it, from elsewhere).
player="$work/player home"
mkdir -p "$player/games" "$player/bin" "$player/here"
tar -xzf "$archive" -C "$player/games" || fail "the archive does not unpack"
unpacked="$player/games/the-lost-key-2.3b"
ln -s "$unpacked/play" "$player/bin/lostkey"
scene door.json >"$player/here/door.play"
before=$(cd "$unpacked" && find . | sort)
(cd "$player/here" && env -u XDG_DATA_HOME HOME="$player" "$player/bin/lostkey" --headless --input door.play) \
    >"$work/play.out" 2>&1 || fail "the launcher did not play the game: $(tail -3 "$work/play.out")"
grep -q '"mapname": "map2"' "$player/here/door.json" 2>/dev/null || fail "the launcher's run did not reach the cottage"
[ -f "$player/.local/share/vokulo/the-lost-key/save1.json" ] || fail "F5 did not save in the player's own folder"
[ "$(cd "$unpacked" && find . | sort)" = "$before" ] || fail "the run wrote into the unpacked folder"
for want in "The Lost Key! 2.3b" "sudo apt install libsdl2-2.0-0 libsdl2-mixer-2.0-0" "./play --window" \
    "~/.local/share/vokulo/the-lost-key/save1.json" "~/.local/share/vokulo/the-lost-key/screenshots/" \
    "Esc             held for 1 second: end the game"; do
    grep -qF -- "$want" "$unpacked/README.txt" || fail "the player's README does not say: $want"
done
grep -q "test battle" "$unpacked/README.txt" && fail "the README names the O key of a game that turns it off"
readelf -S "$unpacked/bin/vokulo" | grep -q '\.symtab' && fail "the archive's program is not stripped"
ldd "$unpacked/bin/vokulo" | grep 'not found' && fail "the archive's program lacks libraries"

# The archive's name from other titles and versions: the title made safe as a file name.
mkdir -p "$work/named/KARVELT"
while IFS='|' read -r settings want; do
    printf '%b' "$settings" >"$work/named/KARVELT/game.ini"
    got=$("$build/tools/ship/vokulo-distinfo" "$work/named" 2>/dev/null)
    [ "$got" = "$want" ] || fail "the archive of a game with \"$settings\" is named \"$got\", not \"$want\""
done <<'CASES'
|vokulo 1.0
title = Hollowmere\nversion = 0.9|hollowmere 0.9
title =   --Ölberg & Søns: Part 2!  |olberg-sons-part-2 1.0
title = Straße ÷ Überfall|strasse-uberfall 1.0
title = !!!|game 1.0
title = a/../../b\nversion = ../1|a-b 1.0
CASES

# A folder that holds no game, and a game with an error, give no archive.
mkdir -p "$work/nogame"
bash "$ship/dist.sh" "$build" "$work/nogame" "$work/dist2" >"$work/nogame.out" 2>&1 && fail "a folder with no game was packed"
grep -q "holds no game" "$work/nogame.out" || fail "no game: not said"
sed -i 's/^SETFLAG,2,1$/SETFLG,2,1/' "$game/KARVELT/SCRIPTS/map1.scr"
bash "$ship/dist.sh" "$build" "$game" "$work/dist2" >"$work/bad.out" 2>&1 && fail "a game with an error was packed"
grep -q 'error: "SETFLG" is no command' "$work/bad.out" || fail "the error is not shown: $(cat "$work/bad.out")"
[ -e "$work/dist2" ] && ls "$work/dist2" | grep . && fail "an archive was left for the game with an error"

# ---------------------------------------------------------------- the Debian package
deb=$(bash "$ship/deb.sh" "$build" "$work/deb" 2>"$work/deb.err") || fail "deb.sh failed: $(cat "$work/deb.err")"
version=$("$build/vokulo" --version)
[ "$deb" = "$work/deb/vokulo_${version#vokulo }_$(dpkg --print-architecture).deb" ] || fail "the package is named $deb"
dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's|^\./||; s|/$||' | sort >"$work/contents"
for want in usr/games/vokulo usr/bin/vokulo-check usr/share/man/man6/vokulo.6.gz usr/share/man/man1/vokulo-check.1.gz \
    usr/share/applications/vokulo.desktop usr/share/icons/hicolor/48x48/apps/vokulo.png \
    usr/share/icons/hicolor/128x128/apps/vokulo.png usr/share/doc/vokulo/copyright usr/share/doc/vokulo/changelog.gz \
    usr/share/games/vokulo/FONT.DAT usr/share/games/vokulo/KARVELT/MAPS/map1.map usr/share/games/vokulo/KARVELT/game.ini \
    usr/share/games/vokulo/starter/KARVELT/game.ini usr/share/games/vokulo/starter/tests/door.expected.png; do
    grep -qxF "$want" "$work/contents" || fail "the package lacks $want"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libsdl2-mixer-2.0-0 libc6; do
    [[ $depends == *"$lib "* || $depends == *"$lib," || $depends == *"$lib" ]] || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package's section is not games"
lintian --fail-on error,warning "$deb" >"$work/lintian.out" 2>&1 || fail "lintian: $(grep -v 'root privileges' "$work/lintian.out")"

# The package's programs, unpacked into a folder of their own: the demo, a new game and its tests.
root="$work/unpacked root"
mkdir -p "$root"
dpkg-deb -x "$deb" "$root" || fail "the package does not unpack"
grep -qx "Exec=vokulo --root /usr/share/games/vokulo" "$root/usr/share/applications/vokulo.desktop" ||
    fail "the desktop entry does not start the demo"
printf '%s\n' "0 press enter" "50 release enter" "100 press enter" "150 release enter" "1000 press space" \
    "1100 release space" "1500 press space" "1600 release space" "2000 press right" "2500 release right" "2600 dump demo.json" \
    >"$work/demo.play"
(cd "$work" && env HOME="$work" "$root/usr/games/vokulo" --headless --seed 1 --root "$root/usr/share/games/vokulo" \
    --input demo.play) >"$work/demo.out" 2>&1 || fail "the package's program did not play the demo: $(tail -3 "$work/demo.out")"
grep -q '"mapname": "map1"' "$work/demo.json" 2>/dev/null || fail "the demo's dump is not there"
"$root/usr/bin/vokulo-check" --root "$root/usr/share/games/vokulo" >"$work/check.out" 2>&1 ||
    fail "the package's checker finds errors in the demo: $(cat "$work/check.out")"
"$root/usr/games/vokulo" new "$work/from package" >/dev/null 2>"$work/new.err" || fail "the package's vokulo new: $(cat "$work/new.err")"
"$root/usr/games/vokulo" test "$work/from package" >"$work/pkgtest.out" 2>&1 || fail "the package's starter fails its tests: $(cat "$work/pkgtest.out")"

[ "$failures" -eq 0 ] || { echo "test-ship: $failures failures" >&2; exit 1; }
echo "test-ship: the archive and the Debian package pass"
