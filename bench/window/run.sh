#!/usr/bin/env bash
# The real-window figures: starts an X server of its own (Xvfb, no GPU, its screen kept in a file
# the start-up is watched on) and runs the window benchmark in it.
# usage: run.sh WINDOWBENCH VOKULO GAMEDIR [--renderer auto|gpu|software] [--seconds S] [--only RUN]
set -u
bench=$1
program=$2
game=$3
shift 3
name=windowbench
source "$(dirname "$0")/../../tests/realwindow/xserver.sh"
needtools Xvfb
startxserver 1024x768 fb
# The game's music (in the places and the walk with music) plays as on a player's machine: SDL_mixer
# decodes and mixes it, and SDL's driver for files paces the mixing as a sound card would, writing
# nowhere (unless the caller named a driver of its own). The walk without music opens no device.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-disk} SDL_DISKAUDIOFILE=${SDL_DISKAUDIOFILE:-/dev/null}
"$bench" "$game" --program "$program" --screen "$work/fb/Xvfb_screen0" "$@" | grep -v -e "Vokulo v1.1 Startup" -e "Ready... Press Space"
exit "${PIPESTATUS[0]}"
