#!/usr/bin/env bash
# Builds the libraries the programs take from Debian on Linux as DLLs for x86_64-w64-mingw32,
# each from Debian's own source of the host's -dev package: minizip (libminizip-dev: reads and,
# inside libxlsxwriter, writes the workbooks' zip), expat (libexpat1-dev: reads their XML) and
# libcsv (libcsv-dev: reads text lists; LGPL, so a DLL the user may replace). Against Debian's
# zlib for mingw-w64. Prints the folder: bin/ the DLLs, lib/ their import libraries, include/
# the headers, share/licenses/<library>/ what ships with each, debian-source-versions one line
# "<library> <version>" each.
#
# The folder lands in $TALLIVO_CACHE (default /var/cache/tallivo) under a name keyed by the
# hash of this script and the source versions, and is reused when present.
#
#   bash packaging/windows/build-libraries.sh   (root, or sudo, the first time)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
cache=${TALLIVO_CACHE:-/var/cache/tallivo}
triple=x86_64-w64-mingw32

say() { printf '== %s\n' "$*" >&2; }
fail() { printf 'build-libraries: FAILED: %s\n' "$*" >&2; exit 1; }

bash "$repo/.ci/install-missing.sh" --no-install-recommends cmake make gcc-mingw-w64-x86-64-posix \
  binutils-mingw-w64-x86-64 libz-mingw-w64-dev libz-mingw-w64 dpkg-dev >&2

declare -A src version
for library in minizip:libminizip-dev expat:libexpat1-dev libcsv:libcsv-dev; do
  { read -r "src[${library%%:*}]"; read -r "version[${library%%:*}]"; } < \
    <(bash "$repo/packaging/fetch-debian-source.sh" "$cache" "${library#*:}")
  [ -n "${src[${library%%:*}]:-}" ] || fail "no source of ${library%%:*}"
done
key=$(cat "$0" <(printf '%s\n' "${version[@]}") | sha256sum | cut -c1-12)
prefix="$cache/libraries-mingw-$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
started=$(date +%s)

# From scratch in a folder of its own, moved into place whole: a build beside this one or an
# interrupted one leaves no half kit.
work=$(mktemp -d "$cache/libraries-mingw-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
install=$work/install
mkdir -p "$install/bin" "$install/lib" "$install/include/minizip"
cc=$triple-gcc-posix
zlib=/usr/$triple
cflags=(-O2 -g0 -Wall)

# minizip and libcsv are a few C files each: compiled directly, as their Makefile.am lists them,
# into DLLs named as libtool would name them (-version-info 1:0:0 and 3:2:0).
say "minizip ${version[minizip]}"
(cd "${src[minizip]}" && $cc "${cflags[@]}" -shared -I"$zlib/include" -o "$install/bin/libminizip-1.dll" \
  ioapi.c mztools.c unzip.c zip.c iowin32.c -L"$zlib/lib" -lz -Wl,--out-implib,"$install/lib/libminizip.dll.a") ||
  fail "minizip"
cp "${src[minizip]}"/{crypt.h,ioapi.h,mztools.h,unzip.h,zip.h,iowin32.h} "$install/include/minizip/"

say "libcsv ${version[libcsv]}"
(cd "${src[libcsv]}" && $cc "${cflags[@]}" -shared -o "$install/bin/libcsv-3.dll" libcsv.c \
  -Wl,--out-implib,"$install/lib/libcsv.dll.a") || fail "libcsv"
cp "${src[libcsv]}/csv.h" "$install/include/"

say "expat ${version[expat]}"
cmake -S "${src[expat]}/expat" -B "$work/expat" -G "Unix Makefiles" \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="${cflags[*]}" -DEXPAT_SHARED_LIBS=ON -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
  -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF \
  >"$work/expat-configure.log" 2>&1 || { tail -60 "$work/expat-configure.log" >&2; fail "expat configure"; }
# Debian's later fixes test "XML_DTD == 1", as the configure script defines it; CMake's header
# defines the switches empty.
sed -i 's/^#define \(XML_[A-Z_]*\)$/#define \1 1/' "$work/expat/expat_config.h"
cmake --build "$work/expat" --parallel "$(nproc 2>/dev/null || echo 2)" >"$work/expat-build.log" 2>&1 ||
  { grep -m5 -B2 -A5 "error" "$work/expat-build.log" >&2; fail "expat build"; }
cmake --install "$work/expat" --prefix "$work/expat-install" >"$work/expat-install.log" 2>&1 ||
  { tail -40 "$work/expat-install.log" >&2; fail "expat install"; }
cp "$work/expat-install/bin/libexpat-1.dll" "$install/bin/"
cp "$work/expat-install/lib/libexpat.dll.a" "$install/lib/"
cp "$work/expat-install/include/"{expat.h,expat_external.h} "$install/include/"

for dll in libminizip-1.dll libcsv-3.dll libexpat-1.dll; do
  imports=$($triple-objdump -p "$install/bin/$dll" | sed -n 's/^\s*DLL Name: //p')
  # Nothing but Windows' own DLLs, the C runtime and zlib: no MinGW runtime DLL to ship with them.
  stray=$(grep -viE '^(kernel32|msvcrt|user32|advapi32|zlib1)\.dll$' <<<"$imports" || true)
  [ -z "$stray" ] || fail "$dll imports $(echo "$stray" | tr '\n' ' ')"
done
imports=$($triple-objdump -p "$install/bin/libminizip-1.dll")
grep -q 'DLL Name: zlib1.dll' <<<"$imports" || fail "libminizip-1.dll does not import zlib1.dll"

# Shipped with each DLL: its licence and Debian's record of its authors (the copyright file).
for library in minizip expat libcsv; do
  mkdir -p "$install/share/licenses/$library"
  cp "${src[$library]}/debian/copyright" "$install/share/licenses/$library/copyright.txt"
  echo "$library ${version[$library]}" >>"$install/debian-source-versions"
done
cp "${src[expat]}/COPYING" "$install/share/licenses/expat/COPYING.txt"
# LGPL-2.1 or later: its text, which the copyright file names without carrying.
cp "${src[libcsv]}/COPYING.LESSER" "$install/share/licenses/libcsv/LGPL-2.1.txt"

touch "$install/.complete"
if [ ! -f "$prefix/.complete" ]; then
  rm -rf "$prefix"
  mv -T "$install" "$prefix"
fi
say "the libraries for Windows built in $(($(date +%s) - started)) s"
echo "$prefix"
