#!/usr/bin/env bash
# Debian ships neither libpng nor FreeType built for MinGW, so the Windows builds compile Debian's
# own sources of both (the versions of the installed libpng-dev and libfreetype-dev, with Debian's
# patches) into the modules, as the Linux build links them. Usage: scripts/win-sources.sh DEST
# Leaves the unpacked sources in DEST/libpng (pnglibconf.h prepared) and DEST/freetype; a source
# already there is kept. They come from Debian's archive through apt-get, with a private list
# folder under DEST, so the system's apt configuration is left as it is.
set -euo pipefail
dest=$(realpath -m "$1")
need=()
[ -f "$dest/libpng/pnglibconf.h" ] && [ -f "$dest/libpng/png.c" ] || need+=("libpng1.6 libpng-dev libpng")
[ -f "$dest/freetype/src/base/ftbase.c" ] || need+=("freetype libfreetype-dev freetype")
[ ${#need[@]} -eq 0 ] && exit 0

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

# fetch SOURCE_PACKAGE INSTALLED_BINARY FOLDER: the installed binary's version first, so that both
# builds run the same code; else the newest version the archive serves (the security suite's
# sources are not always reachable).
fetch() {
  local source=$1 binary=$2 folder=$3 version fetched="" work="$dest/download-$3"
  version=$(dpkg-query -W -f='${Version}' "$binary" 2>/dev/null || true)
  rm -rf "$work" "${dest:?}/$folder"
  mkdir -p "$work"
  (
    cd "$work"
    if [ -n "$version" ] && apt-get "${apt_opts[@]}" source "$source=$version" >/dev/null 2>&1; then
      echo "$version" > .fetched
    else
      for v in $(apt-cache "${apt_opts[@]}" showsrc "$source" | sed -n 's/^Version: //p' | sort -r -V -u); do
        find . -mindepth 1 -delete
        if apt-get "${apt_opts[@]}" source "$source=$v" >/dev/null 2>&1; then echo "$v" > .fetched; break; fi
      done
    fi
  )
  [ -f "$work/.fetched" ] || { echo "no $source source could be fetched from Debian's archive" >&2; exit 1; }
  fetched=$(cat "$work/.fetched")
  local src
  src=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -n "$src" ] || { echo "$source source did not unpack" >&2; exit 1; }
  mv "$src" "$dest/$folder"
  rm -rf "$work"
  echo "$source source $fetched: $dest/$folder" >&2
}

for entry in "${need[@]}"; do
  # shellcheck disable=SC2086
  fetch $entry
done
if [ -f "$dest/libpng/scripts/pnglibconf.h.prebuilt" ] && [ ! -f "$dest/libpng/pnglibconf.h" ]; then
  cp "$dest/libpng/scripts/pnglibconf.h.prebuilt" "$dest/libpng/pnglibconf.h"
fi
