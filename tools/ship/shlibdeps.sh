#!/usr/bin/env bash
# The Debian packages of the shared libraries the programs link, as a control file's Depends
# field gives them ("libc6 (>= 2.34), libsdl2-2.0-0 (>= 2.0.12), ..."), found by dpkg-shlibdeps.
# usage: shlibdeps.sh PROGRAM...
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: shlibdeps.sh PROGRAM..." >&2; exit 2; }
programs=()
for p in "$@"; do programs+=("$(realpath -- "$p")"); done
# dpkg-shlibdeps reads the control file of a source package: a minimal one, in a folder of its own.
work=$(mktemp -d "${TMPDIR:-/tmp}/vokulo-shlibdeps.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
mkdir -p -- "$work/debian"
printf 'Source: vokulo\n\nPackage: vokulo\nArchitecture: any\n' >"$work/debian/control"
# (It warns that the programs are not in a package's build folder, which is of no matter here.)
depends=$(cd "$work" && dpkg-shlibdeps -O "${programs[@]}" 2> >(grep -v "should already be installed in their package" >&2))
echo "${depends#shlibs:Depends=}"
