#!/usr/bin/env bash
# Runs the kernel fault program (its path is $1) inside a private mount namespace, so that its
# tmpfs and bind mounts never show on the machine. Exits 77 (skipped) where that is not allowed.
set -u
program=$1
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the kernel fault cases need root"
  exit 77
fi
if ! command -v unshare >/dev/null || ! unshare -m --propagation private true 2>/dev/null; then
  echo "skipped: unshare -m is refused here"
  exit 77
fi
exec unshare -m --propagation private "$program"
