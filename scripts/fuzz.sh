#!/usr/bin/env bash
# Fuzzes the JSON readers of allsong.lst and PL.TXT with clang's libFuzzer (with
# AddressSanitizer and UndefinedBehaviorSanitizer) for $FUZZ_SECONDS seconds, 60 by default,
# starting from the seeds in fuzz/corpus. Builds its own tree, build-fuzz (CMake with
# VELMORA_FUZZ: the library and the fuzzer only). Exits non-zero when the fuzzer finds a
# crash, a hang or a broken promise; the input that did it is left in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
out=build-fuzz
mkdir -p "$out/artifacts"

# Debug adds only -g: the fuzz build keeps assertions, and its flags come from VELMORA_FUZZ.
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELMORA_FUZZ=ON >/dev/null
cmake --build "$out" --target device_json_fuzz
fuzzer="$out/fuzz/device_json_fuzz"

# The fuzzer adds what it finds to its corpus folder; keep that out of the repository.
work="$out/corpus"
rm -rf "$work"
mkdir -p "$work"
cp fuzz/corpus/* "$work/"

"$fuzzer" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -dict=fuzz/json.dict -artifact_prefix="$out/artifacts/" -print_final_stats=1 \
  "$work"
