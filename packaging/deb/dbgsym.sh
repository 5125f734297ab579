#!/bin/sh
# dbgsym.sh PACKAGE.ddeb...: rebuilds each -dbgsym package in place with md5sums that list its
# own paths, debug files of mode 0644, and usr/share/doc/<package>-dbgsym a link to the folder of
# the package it depends on, for the copyright and changelog (as Debian's own -dbgsym packages).
set -eu
for ddeb in "$@"; do
    work=$(mktemp -d "${TMPDIR:-/tmp}/zelt-dbgsym.XXXXXX")
    dpkg-deb -R "$ddeb" "$work/root"
    package=$(dpkg-deb -f "$ddeb" Package)
    find "$work/root/usr/lib/debug" -type f -exec chmod 0644 {} +
    mkdir -p "$work/root/usr/share/doc"
    ln -s "${package%-dbgsym}" "$work/root/usr/share/doc/$package"
    (cd "$work/root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$work/root/DEBIAN/md5sums"
    size=$(du -k -s --exclude=DEBIAN "$work/root" | cut -f1)
    sed -i "s/^Installed-Size: .*/Installed-Size: $size/" "$work/root/DEBIAN/control"
    dpkg-deb --root-owner-group -Zxz --build "$work/root" "$ddeb" >/dev/null
    rm -rf "$work"
done
