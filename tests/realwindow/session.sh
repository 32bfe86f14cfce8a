#!/usr/bin/env bash
# A short scripted window session under Xvfb: the demo game is walked, talked to and fought in, then
# ended with Esc; the editor paints, saves and reloads a map, then ends with Esc. Both must end with
# status 0 and the saved map must read back. `make test-tsan` runs it under ThreadSanitizer, whose
# reports end the program with status 66.
# usage: session.sh VOKULO GAMEDIR
set -u
vokulo=$1
game=$2
name=session
source "$(dirname "$0")/xserver.sh"

needtools Xvfb xdotool
cp -r "$game" "$work/game" || fail "cannot copy the game from $game"
# The session fights the O key's test battle, which the game may have turned off.
[ -f "$work/game/KARVELT/game.ini" ] && sed -i '/^[[:space:]]*testbattle[[:space:]]*=/d' "$work/game/KARVELT/game.ini"

startxserver

# Starts the program with the console's answers on standard input and waits for its window.
start() {
    local answers=$1
    shift
    printf "$answers" | "$vokulo" --window --scale 2 --root "$work/game" "$@" >"$work/out" 2>&1 &
    vpid=$!
    wid=$(timeout 60 xdotool search --sync --name "$(windowname "$work/game")" 2>/dev/null | head -n 1)
    [ -n "$wid" ] || fail "no window named $(gamesetting "$work/game" title Vokulo) appeared"
    timeout 10 xdotool windowfocus --sync "$wid" || fail "cannot focus the window"
}

# Keys, each held for a moment: "name" taps, "name:ms" holds for that long.
keys() {
    for k in "$@"; do
        local key=${k%%:*} ms=60
        [ "$k" != "$key" ] && ms=${k#*:}
        timeout 10 xdotool keydown "$key" || fail "cannot press $key"
        sleep "$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"
        timeout 10 xdotool keyup "$key" || fail "cannot release $key"
        sleep 0.03
    done
}

# Holds Esc (tapping Space now and then for messages that wait) until the program ends; its status.
finish() {
    local status
    holdescuntilend
    [ "$status" = 0 ] || fail "the $1 ended with status $status, not 0"
    if grep -q "ThreadSanitizer" "$work/out"; then fail "ThreadSanitizer reported on the $1"; fi
}

# The game: past the title, a walk, Space to talk and read, a screenshot (taken on the window's
# thread, told by the game's), the test battle fought with Space.
start ' ' --save-dir "$work/saves"
sleep 1
keys space Right:600 Down:400 space space Left:500 Up:300 space F12
keys o space space Down space space space space space space
for ((n = 0; n < 12; ++n)); do keys space; done
finish game
ls "$work/saves/screenshots/"*.png >/dev/null 2>&1 || fail "F12 wrote no screenshot"

# The editor on a new map: brush, paint, walk the cursor, save, reload, leave.
start 'session\n ' --editor
sleep 1
keys space
keys h h h space d space s space bracketleft
sleep 0.5
keys bracketright period comma
finish editor
# Tile 3 painted on cells (0, 0), (1, 0) and (1, 1): fields 4, 55 and 56 of the file, column by column.
saved=$(cut -d, -f1-3,4,55,56 "$work/game/KARVELT/MAPS/session.map" 2>/dev/null)
[ "$saved" = "TILESET,land,MAP,3,3,3" ] || fail "the editor did not save the painted map (it begins: ${saved:-nothing})"
echo "session: the game walked, talked and fought, the editor saved and reloaded a map; both ended with status 0"
