#!/usr/bin/env bash
# Headphones whose files hold a megabyte where a short text belongs: the program opens them
# at start, shows the plan error (which quotes that text) cut with an ellipsis, stays up and
# closes normally.
source "$(dirname "$0")/common.sh"

# A megabyte of words, with no digit a song count could be read from.
long_text() {
  python3 -c 'import sys; sys.stdout.write(("word " * 209716)[:1048576])'
}

start_xvfb
for case in song-count playlist-table; do
  mkdir "$work/$case"
  drive="$work/$case/H:\\"
  bash "$SAMPLE_DEVICE" "$drive" >/dev/null
  if [ "$case" = song-count ]; then
    # The index's count is the long text; the invalid-count message repeats it.
    index=$(cat "$drive/SYSTEM/allsong.lst")
    printf '{"musicNum":"%s",%s' "$(long_text)" "${index#*,}" >"$drive/SYSTEM/allsong.lst"
  else
    # A string where an entry belongs; the JSON message quotes it.
    printf '["%s"]' "$(long_text)" >"$drive/SYSTEM/PL.TXT"
  fi
  cd "$work/$case"
  start_velmora
  screenshot_settled "$window" "$ARTIFACTS/long-text-$case.png"
  kill -0 "$program_pid" || fail "the program ended with the $case text"
  close_velmora
done
echo "screenshots in $ARTIFACTS"
