#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Velmora needs.
# Safe to run again: it only calls apt-get when something is missing, and fetches the
# toolkit's sources only when they are not there yet.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config clang-format
  clang libclang-rt-14-dev
  libfmt-dev libgtest-dev libgmock-dev libbenchmark-dev
  dpkg-dev xz-utils libstb-dev libfreetype-dev libfribidi-dev fonts-noto-color-emoji
  libglfw3-dev libgtk-3-dev libpng-dev zlib1g-dev libgl-dev libx11-dev
  libfontconfig-dev libharfbuzz-dev fontconfig fonts-dejavu-core fonts-noto-cjk
  libfiu-dev fiu-utils strace util-linux
  xvfb xdotool x11-utils imagemagick xauth
  rapidjson-dev libsimdjson-dev python3 time
  exfat-fuse exfatprogs fuse3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -ne 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get -o DPkg::Lock::Timeout=300 update -qq
  $SUDO apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "${missing[@]}"
fi

# Dear ImGui is compiled into the program from Debian's source package.
bash "$(dirname "$0")/fetch_imgui_source.sh"
