#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing, and nothing else.
# Usage: install-deps.sh app|demo|package|test|fuzz
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qtbase5-dev qtwebengine5-dev libqt5svg5-dev libqt5webengine5 libqt5svg5
    libcurl4-openssl-dev libpsl-dev ca-certificates rapidjson-dev
    fonts-arphic-uming
    # Qt's own texts (standard buttons, edit menus) in Chinese
    qttranslations5-l10n
)
case "${1:-app}" in
# start.sh --demo: the fake store, its certificates and the demo's NSS database
demo) packages+=(python3 openssl libnss3-tools) ;;
package) packages+=(dpkg-dev file) ;;
test)
    packages+=(xvfb xauth libnss3-tools openssl python3 libbenchmark-dev libsimdjson-dev)
    packages+=(dpkg-dev file lintian desktop-file-utils appstream xdotool x11-utils procps)
    # The launcher's test: a loopback in its own network namespace, a session bus
    packages+=(iproute2 dbus-daemon)
    # HTTP/2 servers for the HTTP client's tests: nghttpd, and python3-h2 for
    # tests/support/h2store.py (GOAWAY, answers held back)
    packages+=(nghttp2-server python3-h2)
    # The slow-link benchmark's baseline: one curl --parallel of the same answers
    packages+=(curl)
    ;;
# clang with its sanitizer and libFuzzer runtimes (libclang_rt.fuzzer)
fuzz) packages+=(clang-14 libclang-rt-14-dev python3) ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
