#!/usr/bin/env bash
# The window benchmark refuses options it cannot use (status 2 and the usage), before it looks for
# a display: a typo must not be measured as the default. usage: options.sh WINDOWBENCH GAMEDIR
set -u
bench=$1
game=$2
failed=0
while IFS='|' read -r args; do
    # shellcheck disable=SC2086
    out=$(env -u DISPLAY "$bench" "$game" $args 2>&1)
    status=$?
    if [ "$status" != 2 ] || ! grep -q '^usage: vokulo-windowbench' <<<"$out"; then
        echo "windowbench $args: status $status, not 2 with the usage:" >&2
        echo "$out" >&2
        failed=1
    fi
done <<'CASES'
--renderer bogus
--renderer GPU
--only walks
--seconds x
--seconds 0
--seconds
--frame 1
--renderer software --only everything
--only startup
--program /nonexistent/vokulo --screen /tmp/screen
--screen /tmp/screen
CASES
exit $failed
