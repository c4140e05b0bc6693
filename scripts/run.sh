#!/usr/bin/env bash
# Sets up the machine, builds Velmora and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
VELMORA_BUILD_TARGET=velmora bash scripts/build.sh build
exec build/src/main/velmora
