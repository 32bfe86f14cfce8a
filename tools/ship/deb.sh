#!/usr/bin/env bash
# The engine as a Debian package, built with dpkg-deb from a release build's installation:
# OUT/vokulo_VERSION_ARCH.deb, its dependencies those of the shared libraries the programs link
# (dpkg-shlibdeps), its binaries stripped, its manual pages and changelog compressed.
# usage: deb.sh BUILD OUT
set -euo pipefail
usage="usage: deb.sh BUILD OUT"
build=$(realpath -- "${1:?$usage}")
out=${2:?$usage}
here=$(cd "$(dirname "$0")" && pwd)
version=$("$build/vokulo" --version)
version=${version#vokulo }
arch=$(dpkg --print-architecture)
work="$build/deb"
stage="$work/root"
rm -rf -- "$work"
mkdir -p -- "$stage/DEBIAN" "$out"

DESTDIR="$stage" cmake --install "$build" >/dev/null
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage/usr/games/vokulo" "$stage/usr/bin/vokulo-check"
gzip -9n "$stage"/usr/share/man/man*/*
doc="$stage/usr/share/doc/vokulo"
mkdir -p -- "$doc"
# The copyright file, its years those of the sources' history where there is one.
years=$(git -C "$here" log --format=%cd --date=format:%Y 2>/dev/null | sort -u | sed -n '1p;$p' | uniq | paste -sd- || true)
sed "s|@YEARS@|${years:-$(date +%Y)}|" "$here/copyright" >"$doc/copyright"
mkdir -p -- "$stage/usr/share/lintian/overrides"
cp -- "$here/lintian-overrides" "$stage/usr/share/lintian/overrides/vokulo"
# The changelog of a package without a Debian revision, dated by the last commit where there is one.
when=$(git -C "$here" log -1 --format=%ct 2>/dev/null || date +%s)
{
    printf 'vokulo (%s) unstable; urgency=medium\n\n' "$version"
    printf '  * Built from the Vokulo sources by "make deb".\n\n'
    printf ' -- Vokulo developers <vokulo@example.org>  %s\n' "$(LC_ALL=C date -R -u -d "@$when")"
} | gzip -9n >"$doc/changelog.gz"
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage/usr/games/vokulo" "$stage/usr/bin/vokulo-check"

depends=$(bash "$here/shlibdeps.sh" "$stage/usr/games/vokulo" "$stage/usr/bin/vokulo-check")
size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
sed -e "s|@VERSION@|$version|" -e "s|@ARCH@|$arch|" -e "s|@SIZE@|$size|" -e "s|@DEPENDS@|$depends|" \
    "$here/control.in" >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

deb="$out/vokulo_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
