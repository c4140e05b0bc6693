#!/usr/bin/env bash
# Configures and builds one tree: scripts/build.sh <build dir> [extra cmake options...]
# With VELMORA_BUILD_TARGET set, builds only that target (and what it needs).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" ${VELMORA_BUILD_TARGET:+--target "$VELMORA_BUILD_TARGET"}
