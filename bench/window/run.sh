#!/usr/bin/env bash
# The real-window figures: starts an X server of its own (Xvfb, no GPU) and runs the window
# benchmark in it. usage: run.sh WINDOWBENCH GAMEDIR [--renderer auto|gpu|software] [--seconds S] [--only RUN]
set -u
bench=$1
game=$2
shift 2
work=$(mktemp -d "${TMPDIR:-/tmp}/vokulo-windowbench.XXXXXX")
xvfb=

cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" TERM INT

command -v Xvfb >/dev/null || { echo "windowbench: Xvfb is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
xvfb=$!
for ((i = 0; i < 100; ++i)); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "windowbench: Xvfb did not start: $(cat "$work/xvfb.err")" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
unset SDL_VIDEODRIVER WAYLAND_DISPLAY
"$bench" "$game" "$@" | grep -v -e "Vokulo v1.1 Startup" -e "Ready... Press Space"
exit "${PIPESTATUS[0]}"
