#!/usr/bin/env bash
# A built-in icon that is not a PNG stops the program before any window opens: the
# decoder's report on standard error and status 101.
source "$(dirname "$0")/common.sh"

cd "$work"
start_xvfb
status=0
timeout 60 "$VELMORA_BROKEN_ICON" >"$work/stdout.log" 2>"$work/stderr.log" || status=$?
[ "$status" -eq 101 ] || fail "exit status $status, not 101"
grep -q '^embedded icon is a valid PNG: .' "$work/stderr.log" ||
  fail "the report does not start with \"embedded icon is a valid PNG: \""
# No client ever connected to this display, so no window can have existed.
if xdotool search --classname '^velmora$' >/dev/null 2>&1; then
  fail "a window appeared"
fi
