#!/usr/bin/env bash
# Fetches the Debian source of a library, the version of the host's -dev package (installed,
# or the one apt would install; a binNMU, +b1, shares its source), into CACHE once, and prints
# two lines: the unpacked source folder and the source package's version.
#
# The source comes through a deb-src entry of our own: the machine's package sources stay as
# they are.
#
#   bash packaging/fetch-debian-source.sh CACHE DEV-PACKAGE     (libxlsxwriter-dev, libexpat1-dev, ...)
set -euo pipefail
cache=$1
package=$2
fail() { printf 'fetch-debian-source: FAILED: %s\n' "$*" >&2; exit 1; }

version=$(dpkg-query -W -f='${db:Status-Status} ${Version}' "$package" 2>/dev/null | sed -n 's/^installed //p')
[ -n "$version" ] || version=$(apt-cache policy "$package" | sed -n 's/^ *Candidate: *//p')
case $version in "" | "(none)") fail "apt knows no $package" ;; esac
# "Source: name" or, for a binNMU, "Source: name (version)"; none where the names agree.
source_field=$(apt-cache show "$package=$version" 2>/dev/null | sed -n '1,/^$/s/^Source: *//p')
source_name=${source_field%% *}
source_name=${source_name:-$package}
source_version=$(printf '%s' "$source_field" | sed -n 's/^[^ ]* (\(.*\))$/\1/p')
[ -n "$source_version" ] || source_version=$(printf '%s' "$version" | sed 's/+b[0-9]*$//')

fetched="$cache/${source_name#lib}-source-$source_version"
if [ ! -f "$fetched/source.done" ]; then
  printf '== fetching %s %s source\n' "$source_name" "$source_version" >&2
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
  # A mirror may lack the newest revision's source (a security update): then the newest one it
  # has of the same upstream version, said aloud, and its version is the one printed.
  upstream=${source_version%-*}
  for candidate in "$source_version" $(apt-cache "${apt_options[@]}" showsrc "$source_name" |
    sed -n 's/^Version: *//p' | grep -F "$upstream-" | sort -rVu); do
    if (cd "$fetched/source" && apt-get "${apt_options[@]}" source -qq "$source_name=$candidate" >/dev/null 2>&1); then
      [ "$candidate" = "$source_version" ] ||
        printf '== WARNING: no source of %s %s on the mirror; %s taken instead\n' "$source_name" "$source_version" \
          "$candidate" >&2
      echo "$candidate" >"$fetched/source-version"
      touch "$fetched/source.done"
      break
    fi
    rm -rf "${fetched:?}/source" && mkdir -p "$fetched/source"
  done
  [ -f "$fetched/source.done" ] || fail "no source of $source_name $source_version on the mirror"
fi
[ ! -f "$fetched/source-version" ] || source_version=$(cat "$fetched/source-version")
src=$(find "$fetched/source" -mindepth 1 -maxdepth 1 -type d -name "$source_name-*" | head -n 1)
[ -n "$src" ] || fail "no unpacked source in $fetched/source"
echo "$src"
echo "$source_version"
