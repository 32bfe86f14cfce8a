#!/usr/bin/env bash
# Recorded window session: under Xvfb, keys sent with xdotool are recorded with --record; the
# recording replays headless, with no other option, to the dump the recorded run wrote itself.
# usage: record.sh VOKULO GAMEDIR
set -u
vokulo=$1
game=$2
name=recordwindow
source "$(dirname "$0")/xserver.sh"

# Keeps the recording of a failed run for a look.
keepfailed() {
    keep=$(mktemp -d "${TMPDIR:-/tmp}/vokulo-record-failed.XXXXXX")
    cp -r "$work"/rec.play* "$work"/replay "$keep"/ 2>/dev/null && echo "$name: the recording is kept in $keep" >&2
}

needtools Xvfb xdotool

startxserver 1024x768 fb

# The recorded run, started in the work folder: the recording is named as given, its dump beside it.
# The console's key comes from standard input, the rest from the window.
cd "$work" || fail "cannot enter $work"
printf ' ' | "$vokulo" --window --scale 2 --root "$game" --record rec.play >"$work/out" 2>&1 &
vpid=$!
wid=$(timeout 30 xdotool search --sync --name "$(windowname "$game")" 2>/dev/null | head -n 1)
[ -n "$wid" ] || fail "no window named $(gamesetting "$game" title Vokulo) appeared"
timeout 10 xdotool windowfocus --sync "$wid" || fail "cannot focus the window"

# The title, the demo's arrival messages, a walk north and east, held keys and quick ones; then
# Esc, whose press ends the recording (held as long as the game's quithold asks, if it asks).
key() { timeout 10 xdotool key "$1" || fail "cannot send $1"; }
hold() { timeout 10 xdotool keydown "$1" && sleep "$2" && timeout 10 xdotool keyup "$1" || fail "cannot hold $1"; }
sleep 0.5
key space
sleep 1.5
for ((i = 0; i < 4; ++i)); do key space; sleep 0.6; done
hold Up 0.8
sleep 0.2
hold Right 0.5
sleep 0.2
key Left
sleep 0.3
timeout 10 xdotool mousemove --window "$wid" 300 200 click 1 || fail "cannot click"
sleep 0.3
timeout 10 xdotool keydown Escape || fail "cannot hold Esc"
for ((i = 0; i < 100; ++i)); do
    kill -0 "$vpid" 2>/dev/null || break
    sleep 0.1
done
timeout 10 xdotool keyup Escape
kill -0 "$vpid" 2>/dev/null && fail "the recorded run did not end at Esc"
wait "$vpid"
status=$?
vpid=
[ "$status" = 0 ] || fail "the recorded run ended with status $status, not 0"

[ -s rec.play ] || fail "no recording rec.play"
[ -s rec.play.json ] || fail "no dump rec.play.json"
head -n 1 rec.play | grep -Eq '^0 seed -?[0-9]+$' || fail "the recording does not start with its seed: $(head -n 1 rec.play)"
tail -n 1 rec.play | grep -Eq '^[0-9]+ dump rec\.play\.json$' || fail "the recording does not end with its dump: $(tail -n 1 rec.play)"
grep -Eq '^[0-9]+ press esc$' rec.play || fail "the Esc press is not in the recording"
grep -Eq '^[0-9]+ press up$' rec.play && grep -Eq '^[0-9]+ release up$' rec.play || fail "the held Up is not in the recording"
grep -Eq '^1 press space$' rec.play || fail "the console's key is not in the recording"
grep -Eq '^[0-9]+ mouse 150 100$' rec.play && grep -Eq '^[0-9]+ mousedown left$' rec.play || fail "the click is not in the recording"
last=$(tail -n 1 rec.play | cut -d' ' -f1)
[ "$(grep -c '"time_ms": '"$last"',' rec.play.json)" = 1 ] || fail "the dump is not of the recording's end, $last ms"
pressed=$(grep -E '^[0-9]+ press esc$' rec.play | tail -n 1 | cut -d' ' -f1)
quithold=$(gamesetting "$game" quithold 0)
[ "$last" = $((pressed + quithold)) ] || fail "the recording ends at $last ms, not $quithold ms after Esc went down at $pressed ms"

# The replay: another folder, no option but the recording.
mkdir replay && cd replay || fail "cannot make the replay folder"
"$vokulo" --headless --input ../rec.play >"$work/replay.out" 2>&1 || fail "the replay failed: $(cat "$work/replay.out")"
cmp -s rec.play.json ../rec.play.json || fail "the replay's dump differs: $(diff ../rec.play.json rec.play.json | head -n 20)"
cd "$work" || fail "cannot enter $work"

# A second session, ended by a kill: the recording ends at its next millisecond, with its dump.
printf ' ' | "$vokulo" --window --scale 2 --root "$game" --record kill.play >"$work/out" 2>&1 &
vpid=$!
wid=$(timeout 30 xdotool search --sync --name "$(windowname "$game")" 2>/dev/null | head -n 1)
[ -n "$wid" ] || fail "no window named $(gamesetting "$game" title Vokulo) appeared for the second session"
timeout 10 xdotool windowfocus --sync "$wid" || fail "cannot focus the window"
sleep 0.5
key space
sleep 1
kill -TERM "$vpid"
for ((i = 0; i < 100; ++i)); do
    kill -0 "$vpid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$vpid" 2>/dev/null && fail "the recorded run did not end at a kill"
wait "$vpid"
status=$?
vpid=
[ "$status" = 0 ] || fail "the killed recorded run ended with status $status, not 0"
tail -n 1 kill.play | grep -Eq '^[0-9]+ dump kill\.play\.json$' || fail "the killed recording does not end with its dump"
(cd replay && "$vokulo" --headless --input ../kill.play >"$work/replay.out" 2>&1) || fail "the replay of the killed session failed"
cmp -s replay/kill.play.json kill.play.json || fail "the killed session's replay dump differs"
echo "recordwindow: $(grep -c . rec.play) lines recorded in the window, replayed headless to an identical dump; a killed session too"
