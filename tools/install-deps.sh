#!/usr/bin/env bash
# Installs the Debian packages a build needs, when any is missing.
# usage: install-deps.sh [web] [browser] [clang] [tiled] [deb]
#   (none)   the native build, the game and its tests
#   web      the web build: Emscripten, and Node.js where no `node` is on PATH
#   browser  the browser tests: Chromium, and npm where no `npm` is on PATH
#   clang    the fuzz targets and the ThreadSanitizer build: clang with libFuzzer and the sanitizer runtimes
#   tiled    the Tiled extension's tests: the Tiled map editor with tmxrasterizer
#   deb      the packages for players (make dist, make deb): Debian's package tools and lintian
set -euo pipefail
packages=(cmake g++ make pkg-config libsdl2-dev libsdl2-mixer-dev vorbis-tools libgtest-dev libbenchmark-dev libpng-dev libstb-dev nlohmann-json3-dev xvfb xdotool)
# Installed without the packages they only recommend: ImageMagick's would bring Ghostscript and more,
# openbox's (the window manager of the full-screen test) a settings tool; Tiled runs headless
# without any.
lean=(imagemagick x11-utils openbox)
for group in "$@"; do
  case "$group" in
    web)
      packages+=(emscripten libstb-dev nlohmann-json3-dev)
      command -v node >/dev/null 2>&1 || packages+=(nodejs)
      ;;
    browser)
      packages+=(chromium)
      command -v node >/dev/null 2>&1 || packages+=(nodejs)
      command -v npm >/dev/null 2>&1 || packages+=(npm)
      ;;
    clang)
      packages+=(clang libclang-rt-dev)
      ;;
    tiled)
      lean+=(tiled)
      ;;
    deb)
      packages+=(dpkg-dev lintian)
      ;;
    *) echo "install-deps.sh: unknown group $group (web, browser, clang, tiled, deb)" >&2; exit 2 ;;
  esac
done
# The packages of a list that are not installed yet.
missingof() {
  local p out=()
  for p in "$@"; do
    [[ " ${out[*]} " == *" $p "* ]] && continue
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || out+=("$p")
  done
  echo "${out[*]}"
}
read -r -a missing <<<"$(missingof "${packages[@]}")"
read -r -a missinglean <<<"$(missingof "${lean[@]}")"
[ ${#missing[@]} -eq 0 ] && [ ${#missinglean[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]} ${missinglean[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo=(sudo)
else
  echo "Missing packages. Install them with:"
  [ ${#missing[@]} -gt 0 ] && echo "  sudo apt-get install -y ${missing[*]}"
  [ ${#missinglean[@]} -gt 0 ] && echo "  sudo apt-get install -y --no-install-recommends ${missinglean[*]}"
  exit 1
fi
"${sudo[@]}" apt-get update -qq
[ ${#missing[@]} -eq 0 ] || "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
[ ${#missinglean[@]} -eq 0 ] || "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missinglean[@]}"
