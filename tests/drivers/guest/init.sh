#!/bin/busybox sh
# The driver lab's guest: mounts the kernel's file systems, loads the USB serial drivers in
# dependency order, runs the lab's cases and powers off.
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp
while read -r module; do
    insmod "/lib/modules/$module" || echo "lab: insmod $module failed"
done </lib/modules/load-order
echo "@@lab up"
/lab/zelt_lab_guest --gtest_color=no
echo "@@lab done $?"
poweroff -f
