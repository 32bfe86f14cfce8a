#!/usr/bin/env bash
# A game folder as it goes to players: FROM copied to TO (made afresh), links followed, without the
# author's files that the list "authorfiles" beside this script names.
# usage: gamecopy.sh FROM TO
set -euo pipefail
usage="usage: gamecopy.sh FROM TO"
from=${1:?$usage}
to=${2:?$usage}
# find's tests for the list's patterns, joined by -o.
tests=()
while IFS= read -r pattern; do
    case "$pattern" in '' | '#'*) continue ;; esac
    name=${pattern%/}
    if [[ $pattern == /* ]]; then test=(-path ".$name"); else test=(-name "$name"); fi
    [[ $pattern == */ ]] && test+=(-type d)
    [ ${#tests[@]} -gt 0 ] && tests+=(-o)
    tests+=("${test[@]}")
done <"$(dirname "$0")/authorfiles"
rm -rf -- "$to"
mkdir -p -- "$to"
(cd -- "$from" && find -L . \( "${tests[@]}" \) -prune -o -print0 | tar --null --no-recursion --dereference -T - -cf -) |
    tar -C "$to" -xf -
