#!/usr/bin/env bash
# Real-window check: under Xvfb the program opens its window, named as the game asks, shows the title
# scaled 2x (again after another window covered it), takes a key, ends on Esc held (not on a tap
# where the game asks for a hold).
# usage: run.sh VOKULO GAMEDIR
set -u
vokulo=$1
game=$2
here=$(cd "$(dirname "$0")" && pwd)
name=realwindow
source "$here/xserver.sh"

# Keeps the window pictures of a failed run for a look.
keepfailed() {
    keep=$(mktemp -d "${TMPDIR:-/tmp}/vokulo-realwindow-failed.XXXXXX")
    cp "$work"/*.ppm "$keep"/ 2>/dev/null && echo "$name: window pictures kept in $keep" >&2
}

# Runs the checker until it succeeds or `tries` tenths of a second have passed.
pollshot() {
    local mode=$1 picture=$2 shot=$3 tries=$4
    for ((i = 0; i < tries; ++i)); do
        "$work/checkshot" "$mode" "$work/fb/Xvfb_screen0" "$picture" "$X" "$Y" 2 "$work/$shot" >"$work/check" 2>&1 && return 0
        kill -0 "$vpid" 2>/dev/null || return 1
        sleep 0.1
    done
    cat "$work/check" >&2
    return 1
}

needtools Xvfb xdotool "${CXX:-c++}"
"${CXX:-c++}" -std=c++17 -O2 -o "$work/checkshot" "$here/checkshot.cpp" || fail "cannot build the screenshot checker"

# The title as the program shows it; without the bitmap, page 0 stays cleared (black).
title="$game/KARVELT/GRA/Vokulo.bmp"
if [ ! -f "$title" ]; then
    echo "realwindow: $title is missing: expecting a black title screen" >&2
    title="$work/black.bmp"
    "$work/checkshot" blackbmp "$title" || fail "cannot write $title"
fi

startxserver 1024x768 fb

# The program; one byte on standard input answers the console's key wait.
printf ' ' | "$vokulo" --window --scale 2 --root "$game" >"$work/out" 2>&1 &
vpid=$!

wid=$(timeout 30 xdotool search --sync --name "$(windowname "$game")" 2>/dev/null | head -n 1)
[ -n "$wid" ] || fail "no window named $(gamesetting "$game" title Vokulo) appeared"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" = 640 ] && [ "$HEIGHT" = 400 ] || fail "window is ${WIDTH}x${HEIGHT}, not 640x400 (--scale 2)"
grep -q "Ready... Press Space" "$work/out" || fail "the console prompt was not shown"

pollshot same "$title" title.ppm 300 || fail "the window does not show the title picture scaled 2x"

# A second window over the middle of the first, then gone: the first draws its picture again where
# it was covered (a black title would not tell).
if [ "$title" != "$work/black.bmp" ]; then
    printf ' ' | "$vokulo" --window --scale 1 --root "$game" >"$work/over.out" 2>&1 &
    overpid=$!
    pollshot differs "$title" covered.ppm 300 || fail "no second window came over the first"
    kill "$overpid" 2>/dev/null
    wait "$overpid" 2>/dev/null
    if grep -q "ThreadSanitizer" "$work/over.out"; then fail "ThreadSanitizer reported on the second program"; fi
    pollshot same "$title" uncovered.ppm 300 || fail "the window does not show the title again where another window covered it"
fi

# A key ends the title; the game runs and draws something else.
timeout 10 xdotool windowfocus --sync "$wid" || fail "cannot focus the window"
timeout 10 xdotool key space || fail "cannot send a key"
if [ "$title" != "$work/black.bmp" ]; then
    pollshot differs "$title" game.ppm 300 || fail "the title is still shown after a key"
fi

# Where the game asks Esc to be held to quit (game.ini's quithold), a shorter press ends nothing;
# Space is tapped first for the messages the story may open with.
quithold=$(gamesetting "$game" quithold 0)
if [ "$quithold" -gt 300 ]; then
    for ((i = 0; i < 6; ++i)); do timeout 10 xdotool key space; sleep 0.5; done
    timeout 10 xdotool keydown Escape && sleep 0.2 && timeout 10 xdotool keyup Escape || fail "cannot press Esc"
    sleep "$(((quithold + 999) / 1000 + 1))"
    kill -0 "$vpid" 2>/dev/null || fail "a press of Esc shorter than the game's quithold ($quithold ms) ended the game"
fi

# Esc held ends the game with status 0. The story may open with messages that wait for Space:
# Space is tapped now and then until the game loop has seen Esc held long enough.
holdescuntilend
[ "$status" = 0 ] || fail "the program ended with status $status, not 0"
if grep -q "ThreadSanitizer" "$work/out"; then fail "ThreadSanitizer reported on the program"; fi

# Either way of presenting shows the same picture: the accelerated renderer (here Mesa's, in
# software) and SDL's own software path, which --renderer auto takes where there is no GPU.
for renderer in gpu software; do
    printf ' ' | "$vokulo" --window --scale 2 --renderer "$renderer" --root "$game" >"$work/out" 2>&1 &
    vpid=$!
    wid=$(timeout 30 xdotool search --sync --name "$(windowname "$game")" 2>/dev/null | head -n 1)
    [ -n "$wid" ] || fail "no window appeared with --renderer $renderer"
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    pollshot same "$title" "title-$renderer.ppm" 300 || fail "--renderer $renderer does not show the title scaled 2x"
    kill "$vpid" 2>/dev/null
    wait "$vpid" 2>/dev/null
    vpid=
    if grep -q "ThreadSanitizer" "$work/out"; then fail "ThreadSanitizer reported with --renderer $renderer"; fi
done
echo "realwindow: window opened, title shown scaled 2x and again once uncovered, key taken, Esc ended the program with status 0; both renderers show the title"
