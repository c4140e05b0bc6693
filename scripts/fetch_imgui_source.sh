#!/usr/bin/env bash
# Fetches Dear ImGui 1.86 from Debian's imgui source package into third_party/imgui-1.86,
# which the build compiles with the program's own configuration. Does nothing when the
# sources are already there. The deb-src entries are derived from the machine's own Debian
# sources and given to apt for this one call only: the system's apt configuration and
# package lists stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."

version=1.86+ds-1
orig=imgui_1.86+ds.orig.tar.xz
# Checksums-Sha256 of the package's .dsc.
orig_sha256=0dace0e8e57d298eb6e93af12dc19420cb96330832f6495c733b90aeeef11f64
debian=imgui_1.86+ds-1.debian.tar.xz
debian_sha256=dbf447bb7ab177eda7f1ea70f6f4b85c1e4f9447d473e55e804e4e052ce21d15
target=third_party/imgui-1.86
stamp=$target/.debian-source

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version $orig_sha256 $debian_sha256" ]; then
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/download"

# One-line entries: "deb ..." becomes "deb-src ...".
: >"$work/sources.list"
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >>"$work/sources.list"
fi
# deb822 files: the same stanzas with "Types: deb-src".
mkdir -p "$work/sources.list.d"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  awk 'BEGIN { IGNORECASE = 1 }
       /^Types:/ { if ($0 ~ /[[:space:]]deb([[:space:]]|$)/) print "Types: deb-src"; else print "Types: none"; next }
       { print }' "$f" |
    awk 'BEGIN { RS = ""; ORS = "\n\n" } !/Types: none/' >"$work/sources.list.d/$(basename "$f")"
done
for f in /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$work/sources.list"
done

apt_options=(
  -o Dir::Etc::SourceList="$work/sources.list"
  -o Dir::Etc::SourceParts="$work/sources.list.d"
  -o Dir::State::Lists="$work/lists"
  -o Dir::Cache="$work/cache"
  -o Debug::NoLocking=1
  -o APT::Sandbox::User=root
)
echo "fetching Dear ImGui $version from Debian's source packages" >&2
apt-get "${apt_options[@]}" -qq update
(cd "$work/download" && apt-get "${apt_options[@]}" -qq source --download-only "imgui=$version")

dsc=$work/download/imgui_$version.dsc
for pair in "$orig $orig_sha256" "$debian $debian_sha256"; do
  file=${pair% *}
  sum=${pair#* }
  if ! grep -q "^ $sum [0-9]* $file\$" "$dsc"; then
    echo "imgui_$version.dsc does not list the expected checksum of $file" >&2
    exit 1
  fi
  if [ "$(sha256sum "$work/download/$file" | cut -d' ' -f1)" != "$sum" ]; then
    echo "$file does not match its checksum" >&2
    exit 1
  fi
done

mkdir -p third_party "$work/unpacked"
tar -xJf "$work/download/$orig" -C "$work/unpacked"
# The package's copyright file, for the notices.
tar -xJf "$work/download/$debian" -C "$work/unpacked/imgui-1.86" debian/copyright
echo "$version $orig_sha256 $debian_sha256" >"$work/unpacked/imgui-1.86/.debian-source"
rm -rf "$target"
mv "$work/unpacked/imgui-1.86" "$target"
