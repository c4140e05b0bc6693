#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test: once plainly, once under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the JSON reader's fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)

echo "== build and test"
bash scripts/build.sh build -DVELMORA_WERROR=ON
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
bash scripts/build.sh build-sanitize -DVELMORA_WERROR=ON -DVELMORA_SANITIZE=ON -DVELMORA_BENCHMARKS=OFF
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

echo "== fuzz the JSON readers"
FUZZ_SECONDS=${FUZZ_SECONDS:-60} bash scripts/fuzz.sh
