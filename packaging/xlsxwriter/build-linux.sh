#!/usr/bin/env bash
# Builds libxlsxwriter as a static library for this Linux machine from Debian's own source
# (packaging/fetch-debian-source.sh), with the patches beside this script, and prints its folder: lib/ the
# library, include/ the headers, share/licenses/ what ships with it, debian-source-version the
# source package's version. The Windows build (packaging/windows/build-xlsxwriter.sh) applies
# the same patches to the same source, so a delivery's workbook has the same bytes on both.
#
# Built into the cache, /var/cache/tallivo where it may write, else ~/.cache/tallivo (or
# $TALLIVO_CACHE), under a name keyed by the version and the hash of this script and the
# patches, and reused when present. The configure step of the project runs it.
#
#   bash packaging/xlsxwriter/build-linux.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
say() { printf '== %s\n' "$*" >&2; }
fail() { printf 'build-xlsxwriter: FAILED: %s\n' "$*" >&2; exit 1; }

cache=${TALLIVO_CACHE:-/var/cache/tallivo}
if ! mkdir -p "$cache" 2>/dev/null || [ ! -w "$cache" ]; then
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/tallivo
  mkdir -p "$cache"
fi
{ read -r src; read -r source_version; } < <(bash "$here/../fetch-debian-source.sh" "$cache" libxlsxwriter-dev)
[ -n "${src:-}" ] || fail "no source"
upstream=${source_version#*:}
upstream=${upstream%-*}
key=$(cat "$0" "$here"/*.patch | sha256sum | cut -c1-12)
prefix="$cache/xlsxwriter-linux-$upstream-$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

started=$(date +%s)
# From scratch in a folder of its own, moved into place whole: a build beside this one or an
# interrupted one leaves no half library.
work=$(mktemp -d "$cache/xlsxwriter-linux-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$src" "$work/source"
for patch in "$here"/*.patch; do
  patch -s -p1 -d "$work/source" <"$patch" || fail "$(basename "$patch") does not apply"
done
say "building libxlsxwriter $source_version in $work"
# Position-independent, so the programs stay PIE; Debian's minizip, as Debian builds it and as for
# Windows (packaging/windows/build-libraries.sh), so the zip of a workbook has the same bytes.
cmake -S "$work/source" -B "$work/build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DBUILD_SHARED_LIBS=OFF -DUSE_SYSTEM_MINIZIP=ON \
  -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DCMAKE_C_FLAGS="-O2 -g0 -D_FORTIFY_SOURCE=2 -fstack-protector-strong" \
  >"$work/configure.log" 2>&1 || { tail -60 "$work/configure.log" >&2; fail "configure"; }
cmake --build "$work/build" --parallel "$(nproc 2>/dev/null || echo 2)" >"$work/build.log" 2>&1 ||
  { tail -60 "$work/build.log" >&2; fail "build"; }
cmake --install "$work/build" --prefix "$work/install" >"$work/install.log" 2>&1 ||
  { tail -40 "$work/install.log" >&2; fail "install"; }
[ -f "$work/install/lib/libxlsxwriter.a" ] || fail "the build lacks lib/libxlsxwriter.a"
[ -f "$work/install/include/xlsxwriter.h" ] || fail "the build lacks include/xlsxwriter.h"

licenses="$work/install/share/licenses/libxlsxwriter"
mkdir -p "$licenses"
cp "$work/source/License.txt" "$licenses/License.txt"
cp "$work/source/debian/copyright" "$licenses/copyright.txt"
echo "$source_version" >"$work/install/debian-source-version"
touch "$work/install/.complete"
if [ ! -f "$prefix/.complete" ]; then
  rm -rf "$prefix"
  mv -T "$work/install" "$prefix"
fi
say "libxlsxwriter built in $(($(date +%s) - started)) s"
echo "$prefix"
