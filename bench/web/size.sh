#!/usr/bin/env bash
# The web page's download: each file of the page as it is and as gzip -9 makes it (what a server
# that compresses sends), then the whole. usage: size.sh PAGEDIR
set -u
page=$1
kib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1024 }'; }
total=0
gzipped=0
printf '%-20s %10s %10s\n' "web page" "KiB" "gzip KiB"
for f in index.html page.js page.css vokulo.js vokulo.wasm vokulo.data; do
    if [ ! -f "$page/$f" ]; then
        echo "FAILED: $page/$f is missing (make web builds the page)" >&2
        exit 1
    fi
    raw=$(stat -c %s "$page/$f")
    packed=$(gzip -9 -c "$page/$f" | wc -c)
    total=$((total + raw))
    gzipped=$((gzipped + packed))
    printf '%-20s %10s %10s\n' "$f" "$(kib "$raw")" "$(kib "$packed")"
done
printf '%-20s %10s %10s\n' "the whole page" "$(kib "$total")" "$(kib "$gzipped")"
