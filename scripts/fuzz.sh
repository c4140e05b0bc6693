#!/usr/bin/env bash
# Fuzzes the JSON readers of allsong.lst and PL.TXT with clang's libFuzzer (with
# AddressSanitizer and UndefinedBehaviorSanitizer) for $FUZZ_SECONDS seconds, 60 by default,
# starting from the seeds in fuzz/corpus. Needs no other build. Exits non-zero when the fuzzer
# finds a crash, a hang or a broken promise; the input that did it is left in
# build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
out=build-fuzz
mkdir -p "$out/artifacts"

clang++ -std=c++20 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -Isrc fuzz/device_json_fuzz.cpp src/playlists/device_json.cpp src/playlists/json_*.cpp \
  src/playlists/utf8.cpp \
  -lfmt -o "$out/device_json_fuzz"

# The fuzzer adds what it finds to its corpus folder; keep that out of the repository.
work="$out/corpus"
rm -rf "$work"
mkdir -p "$work"
cp fuzz/corpus/* "$work/"

"$out/device_json_fuzz" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -dict=fuzz/json.dict -artifact_prefix="$out/artifacts/" -print_final_stats=1 \
  "$work"
