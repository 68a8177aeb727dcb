#!/usr/bin/env bash
# Packs the Debian package with scripts/package from the build in BUILD (the
# program the other tests ran) and checks it as a user's system would see it:
# lintian, the desktop entry, the AppStream metainfo, and what it installs where.
set -euo pipefail
source=${1:?usage: package_test.sh SOURCE BUILD}
build=${2:?usage: package_test.sh SOURCE BUILD}
fail() { echo "FAIL: $*" >&2; exit 1; }

deb=$("$source/scripts/package" --from "$build" | tail -n 1)
[ -f "$deb" ] || fail "scripts/package made no package"
case "$(basename "$deb")" in
  framelift_*_"$(dpkg --print-architecture)".deb) ;;
  *) fail "unexpected package name $(basename "$deb")" ;;
esac

# lintian: no errors (warnings and notes are printed for the record).
lint=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' || true)
echo "$lint"
if grep -q '^E:' <<<"$lint"; then fail "lintian reports errors"; fi

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
for f in usr/bin/framelift usr/share/framelift/Lang/English.ini usr/share/framelift/English.html \
         usr/share/framelift/Skin.skf usr/share/applications/example.framelift.Framelift.desktop \
         usr/share/metainfo/example.framelift.Framelift.metainfo.xml usr/share/man/man1/framelift.1.gz \
         usr/share/icons/hicolor/scalable/apps/framelift.svg usr/share/doc/framelift/copyright; do
  [ -f "$root/$f" ] || fail "the package lacks /$f"
done
# Every language pack of the source tree, and its help page, as shipped.
for pack in "$source"/Lang/*.ini; do
  name=$(basename "$pack")
  cmp -s "$pack" "$root/usr/share/framelift/Lang/$name" || fail "the package lacks or changed Lang/$name"
  cmp -s "$source/help/${name%.ini}.html" "$root/usr/share/framelift/${name%.ini}.html" ||
    fail "the package lacks or changed ${name%.ini}.html"
done
for size in 48 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/framelift.png
  [ -f "$png" ] || fail "no ${size} px icon"
  # The PNG header's width and height fields (bytes 17-24).
  dims=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ')
  want=" 0 0 $((size >> 8)) $((size & 255)) 0 0 $((size >> 8)) $((size & 255))"
  [ "$dims" = "$want" ] || fail "the ${size} px icon is$dims"
done

desktop-file-validate "$root/usr/share/applications/example.framelift.Framelift.desktop" ||
  fail "desktop entry does not validate"
desktop=$root/usr/share/applications/example.framelift.Framelift.desktop
grep -qx 'MimeType=x-content/video-dvd;application/x-iso9660-image;inode/directory;' "$desktop" ||
  fail "desktop entry MimeType"
grep -qx 'Categories=AudioVideo;Video;Player;' "$desktop" || fail "desktop entry Categories"
appstreamcli validate --no-net "$root/usr/share/metainfo/example.framelift.Framelift.metainfo.xml" ||
  fail "metainfo does not validate"
version=$(dpkg-deb -f "$deb" Version)
grep -q "<release version=\"${version%.*}\"" "$root/usr/share/metainfo/example.framelift.Framelift.metainfo.xml" ||
  fail "metainfo release is not $version"

depends=$(dpkg-deb -f "$deb" Depends)
for p in libvlc5 vlc-plugin-base libqt6widgets6 libqt6dbus6; do
  grep -q "$p" <<<"$depends" || fail "Depends lacks $p: $depends"
done
# Every shared library the program needs comes from a package Depends names:
# libdvdread8 and the libav* libraries as soon as the program calls them
# (the linker keeps only the libraries whose functions it uses).
needed=$(readelf -d "$root/usr/bin/framelift" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')
[ -n "$needed" ] || fail "readelf lists no libraries the program needs"
named=$(sed 's/ *([^)]*)//g; s/ *[,|] */\n/g' <<<"$depends")
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for so in $needed; do
  pkg=$( (dpkg-query -S "*/$multiarch/$so" || dpkg-query -S "*/$so") 2>/dev/null | head -n 1 | cut -d: -f1)
  [ -n "$pkg" ] || fail "no package holds $so"
  grep -qxF "$pkg" <<<"$named" || fail "Depends lacks $pkg (for $so): $depends"
  case "$so" in libdvdread*|libav*|libswscale*) echo "the program links $so: Depends names $pkg" ;; esac
done
man -l "$root/usr/share/man/man1/framelift.1.gz" >/dev/null 2>&1 || fail "man page does not render"

# The extracted program, run as a user who cannot write where it is
# installed: everything it writes lands in that user's XDG folders.
"$(dirname "$0")/installed_run.sh" "$root" || fail "the installed program does not run as a user"
echo "package ok: $deb"
