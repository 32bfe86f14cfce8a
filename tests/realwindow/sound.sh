#!/usr/bin/env bash
# Sound in a real window: under Xvfb, SDL's disk audio driver writes what the game plays to a
# file. The demo's music is heard once the game has begun; with --mute every sample is silent;
# where no sound device can be had the game plays on silent, saying so in one line.
# usage: sound.sh VOKULO GAMEDIR
set -u
vokulo=$1
game=$2
here=$(cd "$(dirname "$0")" && pwd)
name=realwindow-sound
source "$here/xserver.sh"

needtools Xvfb xdotool "${CXX:-c++}"
"${CXX:-c++}" -std=c++17 -O2 -o "$work/checkaudio" "$here/checkaudio.cpp" || fail "cannot build the audio checker"
[ -f "$game/KARVELT/MUSIC/village.ogg" ] || fail "the game has no music (KARVELT/MUSIC/village.ogg)"

startxserver 1024x768

# Plays the demo for a few seconds with the given options and audio driver: the console's key,
# the title's, the arrival (its music starts with the village), then Esc held, with Space tapped
# until the game loop sees it. The program's output is in $work/out.
play() {
    local driver=$1 file=$2
    shift 2
    printf ' ' | SDL_AUDIODRIVER=$driver SDL_DISKAUDIOFILE=$file "$vokulo" --window --scale 1 --root "$game" "$@" >"$work/out" 2>&1 &
    vpid=$!
    local wid
    wid=$(timeout 30 xdotool search --sync --name "$(windowname "$game")" 2>/dev/null | head -n 1)
    [ -n "$wid" ] || fail "no window named $(gamesetting "$game" title Vokulo) appeared"
    timeout 10 xdotool windowfocus --sync "$wid" || fail "cannot focus the window"
    sleep 0.5
    timeout 10 xdotool key space || fail "cannot send a key"
    sleep 3
    local status
    holdescuntilend
    [ "$status" = 0 ] || fail "the program ended with status $status, not 0 ($*)"
    if grep -q "ThreadSanitizer" "$work/out"; then fail "ThreadSanitizer reported on the program ($*)"; fi
}

play disk "$work/music.raw"
[ -s "$work/music.raw" ] || fail "nothing was played: no $work/music.raw"
"$work/checkaudio" sound "$work/music.raw" >"$work/check" || fail "the music is not heard: $(cat "$work/check")"
heard=$(cat "$work/check")

play disk "$work/muted.raw" --mute
"$work/checkaudio" silent "$work/muted.raw" >"$work/check" 2>&1 || fail "sound is heard with --mute: $(cat "$work/check")"

# A driver that is not there: the game goes on without sound and says so once.
play nosuchdriver "$work/none.raw"
[ "$(grep -c 'no sound device' "$work/out")" = 1 ] || fail "not one line about the missing sound device"

echo "$name: music heard ($heard), silence with --mute, no sound device said once"
