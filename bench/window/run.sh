#!/usr/bin/env bash
# The real-window figures: starts an X server of its own (Xvfb, no GPU) and runs the window
# benchmark in it. usage: run.sh WINDOWBENCH GAMEDIR [--renderer auto|gpu|software] [--seconds S] [--only RUN]
set -u
bench=$1
game=$2
shift 2
name=windowbench
source "$(dirname "$0")/../../tests/realwindow/xserver.sh"
needtools Xvfb
startxserver
"$bench" "$game" "$@" | grep -v -e "Vokulo v1.1 Startup" -e "Ready... Press Space"
exit "${PIPESTATUS[0]}"
