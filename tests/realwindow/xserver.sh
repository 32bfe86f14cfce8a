# The common part of the real-window scripts, sourced after `name` is set: a work folder removed at
# the end, an X server of their own, the check for the tools they need, and one way to fail.
# A script may define `keepfailed` to keep what helps to see a failure (called by fail).
work=$(mktemp -d "${TMPDIR:-/tmp}/vokulo-$name.XXXXXX")
xvfb=
wm=
vpid=

cleanup() {
    [ -n "$vpid" ] && kill "$vpid" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    [ -n "$work" ] && rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" TERM INT

# Reports a failure with the program's output, keeps what the script wants kept, and ends.
fail() {
    echo "$name: $*" >&2
    [ -s "$work/out" ] && sed 's/^/  vokulo: /' "$work/out" >&2
    if declare -F keepfailed >/dev/null; then keepfailed; fi
    exit 1
}

# Fails unless every tool named is on PATH.
needtools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is missing (tools/install-deps.sh installs it)"
    done
}

# Starts an X server on a free display with a screen of WxH (default 1024x768) and points DISPLAY
# at it; with "fb" it keeps its screen as an XWD file in $work/fb/Xvfb_screen0.
startxserver() {
    local size=${1:-1024x768} fb=()
    if [ "${2:-}" = fb ]; then
        rm -rf "$work/fb" && mkdir "$work/fb"
        fb=(-fbdir "$work/fb")
    fi
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" "${fb[@]}" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
    xvfb=$!
    local i
    for ((i = 0; i < 100; ++i)); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
    export DISPLAY=":$(head -n 1 "$work/display")"
    unset SDL_VIDEODRIVER WAYLAND_DISPLAY
}

# A setting of the game in folder $1 as its KARVELT/game.ini gives it (the last line for key $2),
# or the default $3; `windowname DIR` is the pattern of its window's title for xdotool search.
gamesetting() {
    local value
    value=$(sed -n "s/^[[:space:]]*$2[[:space:]]*=[[:space:]]*\(.*[^[:space:]]\)[[:space:]]*\$/\1/p" "$1/KARVELT/game.ini" 2>/dev/null | tail -n 1)
    echo "${value:-$3}"
}
windowname() { echo "^$(gamesetting "$1" title Vokulo)\$"; }

# Holds Esc until the program ($vpid) ends, tapping Space now and then for messages that wait, and
# lets go; fails if it has not ended after 30 seconds. Its exit status is left in `status`.
holdescuntilend() {
    timeout 10 xdotool keydown Escape || fail "cannot hold Esc"
    local i
    for ((i = 0; i < 300; ++i)); do
        kill -0 "$vpid" 2>/dev/null || break
        ((i % 5 == 4)) && timeout 10 xdotool key space
        sleep 0.1
    done
    timeout 10 xdotool keyup Escape
    kill -0 "$vpid" 2>/dev/null && fail "the program did not end while Esc was held"
    wait "$vpid"
    status=$?
    vpid=
}
