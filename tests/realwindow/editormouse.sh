#!/usr/bin/env bash
# Real-window check of the editor's mouse: under Xvfb, clicks and a drag paint the cells under the
# pointer, at scale 2 and again in a wider window with black bars, where a click on a bar paints nothing.
# usage: editormouse.sh VOKULO GAMEDIR
set -u
vokulo=$1
game=$2
name=editormouse
source "$(dirname "$0")/xserver.sh"

# The tile of map cell (x, y) in the saved map file.
cell() {
    tr ',' '\n' <"$work/game/KARVELT/MAPS/mt.map" | awk -v n=$(($1 * 51 + $2 + 4)) 'NR == n { print; exit }'
}

needtools Xvfb xdotool

# The demo's pictures with a map of tile 5 everywhere: the view opens at its top-left corner.
cp -r "$game" "$work/game" || fail "cannot copy $game"
{
    printf 'TILESET,land,MAP,'
    for ((i = 0; i < 2601; ++i)); do printf '5,'; done
    printf 'END\n'
} >"$work/game/KARVELT/MAPS/mt.map"

startxserver 1024x768 fb

printf ' ' | "$vokulo" --window --scale 2 --editor mt --root "$work/game" >"$work/out" 2>&1 &
vpid=$!
wid=$(timeout 30 xdotool search --sync --name "$(windowname "$work/game")" 2>/dev/null | head -n 1)
[ -n "$wid" ] || fail "no window named $(gamesetting "$work/game" title Vokulo) appeared"
timeout 10 xdotool windowfocus --sync "$wid" || fail "cannot focus the window"
sleep 0.5
timeout 10 xdotool key space || fail "cannot send a key"   # the title's key
sleep 0.5
timeout 10 xdotool type hhh || fail "cannot type"            # brush 3

# Scale 2, no bars: picture pixel (x, y) is window pixel (2x, 2y).
timeout 10 xdotool mousemove --window "$wid" 105 75 click 1       # cell (3, 2)
timeout 10 xdotool mousemove --window "$wid" 45 165 mousedown 1   # a drag along row 5 from column 1
timeout 10 xdotool mousemove --window "$wid" 90 165 mousemove --window "$wid" 135 165 mouseup 1

# 800 by 400: still scale 2, the picture centred between bars of 80 pixels.
timeout 10 xdotool windowsize "$wid" 800 400 || fail "cannot resize the window"
sleep 0.5
timeout 10 xdotool mousemove --window "$wid" 275 15 click 1       # cell (6, 0)
timeout 10 xdotool mousemove --window "$wid" 79 15 click 1        # the left bar, next to cell (0, 0)

timeout 10 xdotool key bracketleft || fail "cannot send ["
for ((i = 0; i < 50; ++i)); do
    [ "$(cell 6 0)" = 3 ] && break
    sleep 0.1
done
timeout 10 xdotool key Escape
for ((i = 0; i < 100; ++i)); do
    kill -0 "$vpid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$vpid" 2>/dev/null && fail "the editor did not end on Esc"
wait "$vpid"
status=$?
vpid=
[ "$status" = 0 ] || fail "the program ended with status $status"

for c in "3 2" "1 5" "2 5" "3 5" "4 5" "6 0"; do
    [ "$(cell $c)" = 3 ] || fail "cell ($c) holds $(cell $c), not the brush 3"
done
for c in "0 0" "0 5" "5 5" "3 3"; do
    [ "$(cell $c)" = 5 ] || fail "cell ($c) holds $(cell $c): painted by a click that missed it"
done
painted=$(tr ',' '\n' <"$work/game/KARVELT/MAPS/mt.map" | tail -n +4 | grep -c '^3$')
[ "$painted" = 6 ] || fail "$painted cells painted, not 6"
[ -e "$work/game/KARVELT/MAPS/mt.unsaved.map" ] && fail "work was kept although it was saved"
echo "editormouse: clicks and a drag painted the cells under the pointer at scale 2 and between black bars"
