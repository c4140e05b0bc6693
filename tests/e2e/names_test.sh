#!/usr/bin/env bash
# Names are drawn as they are written: a device whose folders are named with emoji, an
# ideograph past U+FFFF and Hebrew and Arabic words looks different from the same device with
# each of those characters replaced by U+FFFD; and a Hebrew name looks exactly like its
# letters stored in visual order behind a left-to-right override.
source "$(dirname "$0")/common.sh"

# make_device <root> <folder>...: one song per folder and an index that matches.
make_device() {
  local root=$1
  shift
  mkdir -p "$root/SYSTEM"
  local list="" n=0
  for folder in "$@"; do
    mkdir -p "$root/MUSIC/$folder"
    printf 'x' >"$root/MUSIC/$folder/a.mp3"
    [ "$n" -gt 0 ] && list+=","
    list+="{\"index\":\"$n\",\"key\":\"k$n\"}"
    n=$((n + 1))
  done
  printf '{"musicNum":"%x","musicList":[%s]}' "$n" "$list" >"$root/SYSTEM/allsong.lst"
}

look() {
  cd "$work/$1"
  start_velmora
  screenshot_settled "$window" "$work/$1.png"
  cp "$work/$1.png" "$ARTIFACTS/names-$1.png"
  close_velmora
}

r=$'\xEF\xBF\xBD'
start_xvfb
mkdir -p "$ARTIFACTS"
make_device "$work/written/H:\\" $'\xF0\x9F\x8E\xB5 Mix \xF0\x9F\x94\xA5' $'\xF0\xA0\x80\x8B Old'
make_device "$work/replaced/H:\\" "$r Mix $r" "$r Old"
look written
look replaced
cmp -s "$work/written.png" "$work/replaced.png" &&
  fail "emoji and characters past U+FFFF are drawn as U+FFFD"

# שלום, and its letters in visual order between U+202D and U+202C.
make_device "$work/hebrew/H:\\" $'\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D'
make_device "$work/visual/H:\\" $'\xE2\x80\xAD\xD7\x9D\xD7\x95\xD7\x9C\xD7\xA9\xE2\x80\xAC'
look hebrew
look visual
compare -metric AE "$work/hebrew.png" "$work/visual.png" null: 2>"$work/difference.txt" ||
  fail "the Hebrew name is not drawn in visual order ($(cat "$work/difference.txt") pixels differ)"
echo "screenshots in $ARTIFACTS"
