#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need (Debian 12).
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache git clang-format
    juce-modules-source
    libgtk-3-dev libwebkit2gtk-4.0-dev libx11-dev
    libflac-dev libvorbis-dev libogg-dev
    libgtest-dev libbenchmark-dev
    liblilv-dev lv2-dev lilv-utils sordi
    libboost-dev nlohmann-json3-dev
    clang-14 libclang-rt-14-dev
    chromium firefox-esr xvfb imagemagick xdotool x11-utils curl procps
    tzdata
    libgtk2.0-0
    libjack-jackd2-dev jackd2 lintian xz-utils
)
# The page build (Vite, TypeScript) and the browser tests need Node.js with npm; any Node.js
# from 18 on will do.
command -v npm > /dev/null || packages+=(nodejs npm)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
        || missing+=("$package")
done

if ((${#missing[@]})); then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
