#!/usr/bin/env bash
# Fetches Debian's libxlsxwriter source, the version of the host's libxlsxwriter-dev (installed,
# or the one apt would install; a binNMU, +b1, shares its source), into CACHE once, and prints
# two lines: the unpacked source folder and the source package's version.
#
# The source comes through a deb-src entry of our own: the machine's package sources stay as
# they are.
#
#   bash packaging/xlsxwriter/fetch-source.sh CACHE
set -euo pipefail
cache=$1
fail() { printf 'fetch-source: FAILED: %s\n' "$*" >&2; exit 1; }

version=$(dpkg-query -W -f='${db:Status-Status} ${Version}' libxlsxwriter-dev 2>/dev/null |
  sed -n 's/^installed //p')
[ -n "$version" ] || version=$(apt-cache policy libxlsxwriter-dev | sed -n 's/^ *Candidate: *//p')
case $version in "" | "(none)") fail "apt knows no libxlsxwriter-dev" ;; esac
source_version=$(printf '%s' "$version" | sed 's/+b[0-9]*$//')

fetched="$cache/xlsxwriter-source-$source_version"
if [ ! -f "$fetched/source.done" ]; then
  printf '== fetching libxlsxwriter %s source\n' "$source_version" >&2
  mkdir -p "$cache"
  rm -rf "$fetched"
  mkdir -p "$fetched/apt/lists/partial" "$fetched/apt/parts" "$fetched/source"
  # Source entries beside each of the machine's binary ones: the same mirrors and suites.
  for list in /etc/apt/sources.list.d/*.sources; do
    if [ -f "$list" ]; then sed 's/^Types: *deb$/Types: deb-src/' "$list" >"$fetched/apt/parts/$(basename "$list")"; fi
  done
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    if [ -f "$list" ]; then sed -n 's/^deb /deb-src /p' "$list" >"$fetched/apt/parts/$(basename "$list")"; fi
  done
  apt_options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$fetched/apt/parts"
    -o Dir::State::Lists="$fetched/apt/lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=)
  apt-get "${apt_options[@]}" update -qq >&2
  (cd "$fetched/source" && apt-get "${apt_options[@]}" source -qq "libxlsxwriter=$source_version" >/dev/null)
  touch "$fetched/source.done"
fi
src=$(find "$fetched/source" -mindepth 1 -maxdepth 1 -type d -name 'libxlsxwriter-*' | head -n 1)
[ -n "$src" ] || fail "no unpacked source in $fetched/source"
echo "$src"
echo "$source_version"
