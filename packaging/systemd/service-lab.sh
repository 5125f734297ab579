#!/usr/bin/env bash
# Runs zelt-read@.service under a real systemd: Debian's kernel in QEMU (TCG) boots this
# machine's own root file system, read-only over 9p under a tmpfs overlay, with the zelt-tools
# package of BUILD_DIR unpacked into it and two simulated probes (root:dialout 0660, as a serial
# device is) on COM5 and COM6. It checks, in the guest: COM5 served on 127.0.0.1:9464 and
# scraped, COM6 written with --textfile to /var/lib/zelt-read and --output to /var/log/zelt-read,
# the service's user, groups, capabilities, no_new_privs and seccomp, the exposure score, and a
# restart 10 s after SIGKILL. About a minute under TCG; as root (9p reads the whole root file
# system).
#   packaging/systemd/service-lab.sh [BUILD_DIR]    (tools/test-packages.sh BUILD_DIR first)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd) || exit 2
fail() { echo "service-lab: $*" >&2; exit 1; }

[[ $(id -u) -eq 0 ]] || fail "needs root"
deb=$(find "$build/packages" -maxdepth 1 -name 'zelt-tools_*.deb' 2>/dev/null | head -n 1)
[[ -n $deb ]] || fail "no zelt-tools package in $build/packages: run tools/test-packages.sh $build"
busybox=$(command -v busybox) || fail "needs busybox-static"
command -v qemu-system-x86_64 >/dev/null || fail "needs qemu-system-x86"

# The kernel with the modules of 9p and overlayfs, fetched once.
cache=${XDG_CACHE_HOME:-$HOME/.cache}/zelt-service-lab
package=$(apt-cache depends --no-recommends --no-suggests linux-image-amd64 2>/dev/null |
    awk '$1 == "Depends:" && $2 ~ /^linux-image-[0-9]/ { print $2; exit }')
[[ -n $package ]] || fail "cannot resolve linux-image-amd64"
kernel=$cache/$package
if [[ ! -f $kernel/ready ]]; then
    rm -rf "$kernel"
    mkdir -p "$kernel/download" || fail "cannot make $kernel"
    (cd "$kernel/download" && apt-get download "$package" >/dev/null 2>&1) ||
        fail "apt-get download $package failed"
    dpkg-deb -x "$kernel"/download/*.deb "$kernel/tree" || fail "cannot unpack $package"
    rm -rf "$kernel/download"
    touch "$kernel/ready"
fi
version=$(ls "$kernel/tree/lib/modules")
modules=$kernel/tree/lib/modules/$version/kernel

work=$(mktemp -d "${TMPDIR:-/tmp}/zelt-service-lab.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
initrd=$work/initrd
mkdir -p "$initrd"/{bin,dev,proc,sys,mods,lower,upper,newroot} "$work/lab/out"
cp "$busybox" "$initrd/bin/busybox"
# In the order of their dependencies (modules.dep).
load=(drivers/virtio/virtio_ring drivers/virtio/virtio drivers/virtio/virtio_pci_legacy_dev
      drivers/virtio/virtio_pci_modern_dev drivers/virtio/virtio_pci net/9p/9pnet
      net/9p/9pnet_virtio fs/netfs/netfs fs/fscache/fscache fs/9p/9p fs/overlayfs/overlay)
for module in "${load[@]}"; do
    cp "$modules/$module.ko" "$initrd/mods/" || fail "no $module.ko in $package"
done
cp "$deb" "$work/lab/zelt-tools.deb"
cp "$here/service-lab-prepare.sh" "$work/lab/prepare.sh"
cp "$here/service-lab-check.sh" "$work/lab/check.sh"

cat >"$initrd/init" <<EOF
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for m in ${load[*]##*/}; do insmod /mods/\$m.ko || echo "service-lab: insmod \$m failed"; done
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=262144 hostroot /lower
mount -t tmpfs tmpfs /upper
mkdir -p /upper/u /upper/w
mount -t overlay overlay -o lowerdir=/lower,upperdir=/upper/u,workdir=/upper/w /newroot
mkdir -p /newroot/lab
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 lab /newroot/lab
sh /newroot/lab/prepare.sh /newroot >/newroot/lab/out/prepare.log 2>&1
umount /proc /sys
mount --move /dev /newroot/dev
exec switch_root /newroot /lib/systemd/systemd
EOF
chmod 755 "$initrd/init"
(cd "$initrd" && find . | "$busybox" cpio -o -H newc 2>/dev/null | gzip -1) >"$work/initrd.gz"

echo "service-lab: booting $package with this root file system (TCG, a few minutes)"
qemu-system-x86_64 -accel tcg,thread=multi -m 1024 -smp 2 -nographic -nodefaults -no-reboot \
    -chardev "file,id=console,path=$work/console.log" -serial chardev:console \
    -kernel "$kernel/tree/boot/vmlinuz-$version" -initrd "$work/initrd.gz" \
    -append "console=ttyS0 panic=-1 systemd.unit=multi-user.target" \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
    -virtfs "local,path=$work/lab,mount_tag=lab,security_model=none" </dev/null &
qemu=$!
# The guest's last line says the check is over; the guest is not waited for to power off.
for _ in $(seq 900); do
    grep -qs '^check: ' "$work/lab/out/result.txt" && break
    kill -0 "$qemu" 2>/dev/null || break
    sleep 1
done
kill "$qemu" 2>/dev/null
wait "$qemu" 2>/dev/null
result=$work/lab/out/result.txt
[[ -f $result ]] || { tail -n 40 "$work/console.log"; cat "$work/lab/out/prepare.log"; fail "the guest wrote no result"; }
cat "$result"
grep -q '^check: passed$' "$result" || fail "the service failed its checks in the guest"
echo "service-lab: zelt-read@.service ran under systemd as designed"
