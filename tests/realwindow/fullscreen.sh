#!/usr/bin/env bash
# Full screen under Xvfb, without a window manager and with one (openbox): the title picture fills
# the screen at the largest whole scale that fits, centred, black around it; Alt+Enter gives a window
# and full screen again, and a window resized by hand shows the picture framed the same way.
# usage: fullscreen.sh VOKULO GAMEDIR
set -u
vokulo=$1
game=$2
here=$(cd "$(dirname "$0")" && pwd)
SCREENW=1024
SCREENH=768
name=fullscreen
source "$here/xserver.sh"

# Shows the last check's findings and keeps the window pictures of a failed run for a look.
keepfailed() {
    [ -s "$work/check" ] && sed 's/^/  /' "$work/check" >&2
    keep=$(mktemp -d "${TMPDIR:-/tmp}/vokulo-fullscreen-failed.XXXXXX")
    cp "$work"/*.ppm "$keep"/ 2>/dev/null && echo "$name: window pictures kept in $keep" >&2
}

needtools Xvfb xdotool xwininfo xprop openbox "${CXX:-c++}"
"${CXX:-c++}" -std=c++17 -O2 -o "$work/checkshot" "$here/checkshot.cpp" || fail "cannot build the screenshot checker"

title="$game/KARVELT/GRA/Vokulo.bmp"
[ -f "$title" ] || fail "$title is missing"

# The program's window's place and size as the X server has them: X Y W H.
geometry() {
    xwininfo -id "$wid" 2>/dev/null | awk '
        /Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF}
        END {print x, y, w, h}'
}

# Waits until the window has the size W H (and, given, the place X Y), for up to ten seconds.
waitgeometry() {
    local want="$*" got
    for ((i = 0; i < 100; ++i)); do
        got=$(geometry)
        if [ $# -eq 2 ]; then
            [ "${got#* * }" = "$want" ] && return 0
        else
            [ "$got" = "$want" ] && return 0
        fi
        sleep 0.1
    done
    fail "$step: the window is $(geometry | awk '{print $3 "x" $4 " at " $1 "," $2}'), not $want"
}

# Waits until the window's area shows the title framed in it, for up to twenty seconds.
waitframed() {
    read -r x y w h <<<"$(geometry)"
    for ((i = 0; i < 200; ++i)); do
        "$work/checkshot" framed "$work/fb/Xvfb_screen0" "$title" "$x" "$y" "$w" "$h" "$work/$1.ppm" >"$work/check" 2>&1 && return 0
        kill -0 "$vpid" 2>/dev/null || fail "$step: the program ended"
        sleep 0.1
    done
    fail "$step: the window ${w}x${h} at ($x,$y) does not show the title framed at its largest whole scale"
}

# Alt+Enter in the program's window.
altenter() {
    timeout 10 xdotool windowfocus --sync "$wid" 2>/dev/null || timeout 10 xdotool windowfocus "$wid"
    timeout 10 xdotool key --window "$wid" alt+Return 2>/dev/null || timeout 10 xdotool key alt+Return || fail "cannot send Alt+Enter"
}

# An X server with its screen kept as an XWD file, on a free display.
startx() { startxserver ${SCREENW}x${SCREENH} fb; }

# The program, full screen; one byte on standard input answers the console's key wait.
startprogram() {
    printf ' ' | "$vokulo" --root "$game" "$@" >"$work/out" 2>&1 &
    vpid=$!
    wid=$(timeout 30 xdotool search --sync --name "$(windowname "$game")" 2>/dev/null | head -n 1)
    [ -n "$wid" ] || fail "$step: no window named $(gamesetting "$game" title Vokulo) appeared"
}

stopall() {
    [ -n "$vpid" ] && kill "$vpid" 2>/dev/null && wait "$vpid" 2>/dev/null
    vpid=
    [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
    wm=
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    xvfb=
}

# ---------------------------------------------------------------- without a window manager
step="no window manager, full screen"
startx
startprogram
waitgeometry 0 0 $SCREENW $SCREENH
waitframed bare-full

step="no window manager, Alt+Enter to a window"
altenter
waitgeometry 960 600
waitframed bare-window

step="no window manager, Alt+Enter to full screen again"
altenter
waitgeometry 0 0 $SCREENW $SCREENH
waitframed bare-full-again
stopall

# ---------------------------------------------------------------- the game's settings
# A game whose game.ini says fullscreen = off starts in a window; --fullscreen still gives full screen.
cp -r "$game" "$work/windowed" || fail "cannot copy the game"
printf 'fullscreen = off\n' >>"$work/windowed/KARVELT/game.ini"
step="fullscreen = off, a window at the start"
startx
game="$work/windowed" startprogram
waitgeometry 960 600
waitframed ini-window
stopall
step="fullscreen = off and --fullscreen"
startx
game="$work/windowed" startprogram --fullscreen
waitgeometry 0 0 $SCREENW $SCREENH
waitframed ini-full
stopall

# ---------------------------------------------------------------- with a window manager
step="openbox, full screen"
startx
openbox --sm-disable >"$work/openbox.out" 2>&1 &
wm=$!
for ((i = 0; i < 100; ++i)); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" || fail "openbox did not start: $(cat "$work/openbox.out")"
startprogram
waitgeometry 0 0 $SCREENW $SCREENH
waitframed wm-full

step="openbox, Alt+Enter to a window"
altenter
waitgeometry 960 600
waitframed wm-window

step="openbox, the window resized to 700x500"
timeout 10 xdotool windowsize "$wid" 700 500 || fail "cannot resize the window"
waitgeometry 700 500
waitframed wm-resized

step="openbox, Alt+Enter to full screen again"
altenter
waitgeometry 0 0 $SCREENW $SCREENH
waitframed wm-full-again
stopall

echo "fullscreen: the title fills the screen and the window framed at its largest whole scale, with and without a window manager"
