# service-lab-prepare.sh ROOT: run by the lab's initramfs (busybox sh) before systemd starts in
# ROOT: unpacks zelt-tools, makes its user as its postinst does, and sets up two simulated
# probes, the two zelt-read instances and the check (service-lab-check.sh).
root=$1
chroot "$root" /usr/bin/dpkg-deb -x /lab/zelt-tools.deb / || echo "prepare: unpacking failed"
# systemd-sysusers cannot flush files on this overlay: the postinst's other way.
chroot "$root" /usr/bin/getent passwd zelt-read >/dev/null ||
    chroot "$root" /usr/sbin/useradd --system --user-group --home-dir /var/lib/zelt-read \
        --no-create-home --shell /usr/sbin/nologin zelt-read
chroot "$root" /usr/sbin/usermod --append --groups dialout zelt-read
mkdir -p "$root/etc/zelt-read" "$root/etc/comlink/ports"
echo 'ZELT_READ_OPTIONS="--interval 1 --serve 127.0.0.1:9464 --quiet"' >"$root/etc/zelt-read/com5.conf"
echo 'ZELT_READ_OPTIONS="--interval 1 --textfile /var/lib/zelt-read/com6.prom --output /var/log/zelt-read/com6.csv --quiet"' \
    >"$root/etc/zelt-read/com6.conf"
units=$root/etc/systemd/system
cat >"$units/zelt-sim-lab@.service" <<'UNIT'
[Unit]
Description=Simulated probe on COM%i
Before=zelt-read@%i.service
[Service]
ExecStart=/usr/bin/zelt-sim --ports-dir /etc/comlink/ports --com %i --temp 21.5
# The pseudo-terminal as a serial device is: root:dialout 0660.
ExecStartPost=/bin/sh -c 'for i in $(seq 50); do [ -e /etc/comlink/ports/com%i ] && break; sleep 0.1; done; d=$(readlink -f /etc/comlink/ports/com%i); chgrp dialout $d && chmod 660 $d'
UNIT
cat >"$units/zelt-service-lab.service" <<'UNIT'
[Unit]
Description=Checks of zelt-read@.service
After=zelt-read@5.service zelt-read@6.service
[Service]
Type=oneshot
ExecStart=/bin/bash /lab/check.sh
UNIT
wants=$units/multi-user.target.wants
mkdir -p "$wants"
for n in 5 6; do
    ln -sf /etc/systemd/system/zelt-sim-lab@.service "$wants/zelt-sim-lab@$n.service"
    ln -sf /usr/lib/systemd/system/zelt-read@.service "$wants/zelt-read@$n.service"
done
ln -sf /etc/systemd/system/zelt-service-lab.service "$wants/zelt-service-lab.service"
grep zelt-read "$root/etc/passwd" "$root/etc/group"
