#!/usr/bin/env bash
# Debian ships no libpng built for MinGW, so the Windows builds compile Debian's own libpng source
# (the version of the installed libpng-dev, with Debian's patches) into the modules, exactly as the
# Linux build links it. Usage: scripts/libpng-source.sh DEST
# Leaves the unpacked source in DEST/libpng (pnglibconf.h prepared); does nothing when it is there.
# The source comes from Debian's archive through apt-get with a private list folder under DEST, so the
# system's apt configuration is left as it is.
set -euo pipefail
dest=$(realpath -m "$1")
[ -f "$dest/libpng/pnglibconf.h" ] && [ -f "$dest/libpng/png.c" ] && exit 0

mkdir -p "$dest/apt/parts" "$dest/apt/lists/partial" "$dest/apt/archives/partial"
cat > "$dest/apt/parts/debian-src.sources" <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$dest/apt/parts"
          -o Dir::State::Lists="$dest/apt/lists" -o Dir::Cache::Archives="$dest/apt/archives"
          -o APT::Sandbox::User=root -q)
apt-get "${apt_opts[@]}" update >/dev/null

version=$(dpkg-query -W -f='${Version}' libpng-dev 2>/dev/null || true)
work="$dest/download"
rm -rf "$work" "$dest/libpng"
mkdir -p "$work"
cd "$work"
# The installed version first, so that both builds decode with the same code; else the newest one
# the archive serves (the security suite's sources are not always reachable).
fetched=""
if [ -n "$version" ] && apt-get "${apt_opts[@]}" source "libpng1.6=$version" >/dev/null 2>&1; then
  fetched=$version
else
  for v in $(apt-cache "${apt_opts[@]}" showsrc libpng1.6 | sed -n 's/^Version: //p' | sort -r -V); do
    rm -rf "$work"/*
    if apt-get "${apt_opts[@]}" source "libpng1.6=$v" >/dev/null 2>&1; then fetched=$v; break; fi
  done
fi
[ -n "$fetched" ] || { echo "no libpng1.6 source could be fetched from Debian's archive" >&2; exit 1; }
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
[ -n "$src" ] || { echo "libpng source did not unpack" >&2; exit 1; }
cp "$src/scripts/pnglibconf.h.prebuilt" "$src/pnglibconf.h"
mv "$src" "$dest/libpng"
rm -rf "$work"
echo "libpng source $fetched: $dest/libpng" >&2
