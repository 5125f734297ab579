#!/usr/bin/env bash
# The kernel-driver lab: Debian's kernel in QEMU with a 16550 wired to zelt-sim, a PCI 16550 on
# a socket, an emulated FTDI adapter and USB gadgets of the guest's own on dummy_hcd; the
# library's cases run inside against the real 8250, ftdi_sio, ch341, cp210x, pl2303, cdc_acm
# and generic usb-serial drivers. Run by ctest (label drivers) or alone, as root on Debian:
#   tests/drivers/run_lab.sh [--build-dir DIR] [--accel auto|kvm|tcg] [--keep]
# It installs qemu-system-x86 and busybox-static when they are missing and fetches the kernel
# once into ${ZELT_LAB_CACHE:-~/.cache/zelt-lab}. Exit status: 0 every case passed, 1 a case
# failed, 2 the lab itself could not run.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

build_dir=build
guest=
host=
sim=
accel=auto
keep=0
while (($#)); do
    case $1 in
    --build-dir) build_dir=$2; shift ;;
    --guest) guest=$2; shift ;;
    --host) host=$2; shift ;;
    --sim) sim=$2; shift ;;
    --accel) accel=$2; shift ;;
    --keep) keep=1 ;;
    -h | --help) sed -n '2,9s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "run_lab.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
    esac
    shift
done
guest=${guest:-$build_dir/tests/drivers/zelt_lab_guest}
host=${host:-$build_dir/tests/drivers/zelt-lab-host}
sim=${sim:-$build_dir/sim/zelt-sim}

fail() {
    echo "run_lab.sh: $*" >&2
    exit 2
}

for program in "$guest" "$host" "$sim"; do
    [[ -x $program ]] || fail "$program is missing; build it first:" \
        "cmake --build $build_dir --target zelt_lab_guest zelt-lab-host zelt-sim"
done

started=$SECONDS

lab_packages=(qemu-system-x86 busybox-static)
missing=()
for package in "${lab_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
if ((${#missing[@]})); then
    [[ $(id -u) -eq 0 ]] || fail "missing ${missing[*]}; run: sudo apt-get install" \
        "--no-install-recommends ${missing[*]}"
    echo "run_lab.sh: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || true
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
        fail "apt-get install ${missing[*]} failed"
fi
busybox=$(command -v busybox) || fail "no busybox after installing busybox-static"

# The kernel: Debian's generic image (the cloud one has no USB), resolved from the metapackage
# to the versioned package, extracted once with its USB modules and a modules.dep.
cache=${ZELT_LAB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zelt-lab}
mkdir -p "$cache" || fail "cannot make the kernel cache $cache"

kernel_package() {
    apt-cache depends --no-recommends --no-suggests linux-image-amd64 2>/dev/null |
        awk '$1 == "Depends:" && $2 ~ /^linux-image-[0-9]/ { print $2; exit }'
}

package=$(kernel_package)
if [[ -z $package ]]; then
    apt-get update -qq >/dev/null 2>&1
    package=$(kernel_package)
fi
if [[ -z $package ]]; then
    # Offline: the newest kernel fetched before.
    package=$(find "$cache" -mindepth 2 -maxdepth 2 -name ready -printf '%h\n' 2>/dev/null |
        xargs -r -n1 basename | sort -V | tail -n 1)
    [[ -n $package ]] || fail "cannot resolve linux-image-amd64 and no kernel is cached"
    echo "run_lab.sh: linux-image-amd64 does not resolve; using the cached $package"
fi
kernel_dir=$cache/$package

# A cache made before the gadget lab lacks configfs: fetched again.
if [[ ! -f $kernel_dir/ready ]] ||
    ! compgen -G "$kernel_dir/lib/modules/*/kernel/fs/configfs/configfs.ko" >/dev/null; then
    echo "run_lab.sh: fetching $package into $kernel_dir"
    download=$(mktemp -d "${TMPDIR:-/tmp}/zelt-lab-kernel.XXXXXX")
    (cd "$download" && apt-get download "$package" >/dev/null 2>&1) ||
        { rm -rf "$download"; fail "apt-get download $package failed"; }
    dpkg-deb -x "$download"/*.deb "$download/tree" ||
        { rm -rf "$download"; fail "cannot unpack $package"; }
    version=$(ls "$download/tree/lib/modules")
    # The package ships no modules.dep: make one over the whole tree, then keep what the
    # lab loads from (the USB drivers, and configfs for the gadgets).
    "$busybox" depmod -b "$download/tree" "$version" ||
        { rm -rf "$download"; fail "depmod on $package failed"; }
    partial=$kernel_dir.partial
    rm -rf "$partial"
    mkdir -p "$partial/lib/modules/$version/kernel/drivers"
    cp "$download/tree/boot/vmlinuz-$version" "$partial/vmlinuz"
    cp "$download/tree/lib/modules/$version/modules.dep" "$partial/lib/modules/$version/"
    cp -a "$download/tree/lib/modules/$version/kernel/drivers/usb" \
        "$partial/lib/modules/$version/kernel/drivers/"
    mkdir -p "$partial/lib/modules/$version/kernel/fs"
    cp -a "$download/tree/lib/modules/$version/kernel/fs/configfs" \
        "$partial/lib/modules/$version/kernel/fs/"
    echo "$version" >"$partial/version"
    rm -rf "$download" "$kernel_dir"
    mv "$partial" "$kernel_dir" && touch "$kernel_dir/ready"
fi
version=$(cat "$kernel_dir/version")
modules=$kernel_dir/lib/modules/$version

work=$(mktemp -d "${TMPDIR:-/tmp}/zelt-lab.XXXXXX") || fail "no temporary folder"
cleanup() {
    if ((keep)); then
        echo "run_lab.sh: logs and initramfs kept in $work"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT

# The initramfs: busybox, the modules of xHCI, ftdi_sio, the virtual USB controller with the
# gadget functions and the drivers of the lab's own gadgets, in the order modules.dep gives
# (each line lists a module's dependencies, the one loaded last first), the guest's cases.
root=$work/root
mkdir -p "$root"/{bin,dev,proc,sys,tmp,lab,lib/modules}
cp "$busybox" "$root/bin/busybox"
cp "$here/guest/init.sh" "$root/init"
cp "$guest" "$root/lab/zelt_lab_guest"
chmod 755 "$root/init" "$root/lab/zelt_lab_guest"
: >"$root/lib/modules/load-order"
for wanted in xhci-pci ftdi_sio dummy_hcd libcomposite usb_f_fs usb_f_acm usb_f_serial cdc-acm \
    ch341 cp210x pl2303; do
    line=$(grep -E "(^|/)$wanted\.ko:" "$modules/modules.dep") ||
        fail "$wanted is not in the modules of $package (clear $kernel_dir to fetch again)"
    read -r -a dependencies <<<"${line#*:}"
    order=()
    for ((i = ${#dependencies[@]} - 1; i >= 0; i--)); do
        order+=("${dependencies[i]}")
    done
    order+=("${line%%:*}")
    for file in "${order[@]}"; do
        name=$(basename "$file")
        grep -qx "$name" "$root/lib/modules/load-order" && continue
        cp "$modules/$file" "$root/lib/modules/$name" ||
            fail "$file is missing from $kernel_dir (clear it to fetch again)"
        echo "$name" >>"$root/lib/modules/load-order"
    done
done
(cd "$root" && find . | "$busybox" cpio -o -H newc 2>/dev/null) | gzip -1 >"$work/initrd.gz" ||
    fail "cannot pack the initramfs"

"$host" --kernel "$kernel_dir/vmlinuz" --initrd "$work/initrd.gz" --sim "$sim" \
    --work-dir "$work" --accel "$accel"
status=$?
((status == 0)) || keep=1
echo "run_lab.sh: $package, $((SECONDS - started)) s in all"
exit $status
