#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Velmora needs.
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config clang-format
  clang libclang-rt-14-dev
  libfmt-dev libgtest-dev libgmock-dev libbenchmark-dev
  libimgui-dev libglfw3-dev libgtk-3-dev libpng-dev zlib1g-dev libgl-dev libx11-dev
  libfontconfig-dev libharfbuzz-dev fontconfig fonts-dejavu-core fonts-noto-cjk
  libfiu-dev fiu-utils strace util-linux
  xvfb xdotool x11-utils imagemagick xauth
  rapidjson-dev python3 time
  exfat-fuse exfatprogs fuse3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=300 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "${missing[@]}"
