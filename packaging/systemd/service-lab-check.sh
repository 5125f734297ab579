#!/bin/bash
# service-lab-check.sh: run in the lab's guest by systemd once both zelt-read instances started;
# writes what it finds to /lab/out/result.txt, its last line "check: passed" or "check: FAILED"
# (service-lab.sh stops the guest when it reads that line).
exec >/lab/out/result.txt 2>&1
failures=0
check() { # check DESCRIPTION COMMAND...
    if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
scrape() {
    (exec 3<>/dev/tcp/127.0.0.1/9464 && printf 'GET /metrics HTTP/1.0\r\n\r\n' >&3 && cat <&3) 2>/dev/null
}

metrics=
for _ in $(seq 60); do
    metrics=$(scrape)
    [[ $metrics == *'zelt_temperature_celsius{port="COM5"} 21.5'* ]] && break
    sleep 1
done
grep -E '^zelt_(temperature|probe_up|readings_total)' <<<"$metrics"
check "COM5 scraped on 127.0.0.1:9464: 21.5 °C" grep -q '^zelt_temperature_celsius{port="COM5"} 21.5$' <<<"$metrics"
for _ in $(seq 30); do
    grep -qs '^zelt_temperature_celsius{port="COM6"} 21.5$' /var/lib/zelt-read/com6.prom && break
    sleep 1
done
ls -l /var/lib/zelt-read /var/log/zelt-read
check "COM6 in /var/lib/zelt-read/com6.prom" grep -q '^zelt_temperature_celsius{port="COM6"} 21.5$' /var/lib/zelt-read/com6.prom
check "COM6 logged in /var/log/zelt-read/com6.csv" grep -q ',COM6,21.5,70.7,' /var/log/zelt-read/com6.csv

pid=$(systemctl show -p MainPID --value zelt-read@5.service)
ps -o user,group,supgrp,args -p "$pid"
check "runs as zelt-read" test "$(stat -c %U "/proc/$pid")" = zelt-read
check "in the group dialout" grep -qw dialout <<<"$(ps -o supgrp= -p "$pid")"
check "no capabilities" grep -q '^CapEff:[[:space:]]*0000000000000000$' "/proc/$pid/status"
check "no new privileges" grep -q '^NoNewPrivs:[[:space:]]*1$' "/proc/$pid/status"
check "a seccomp filter" grep -q '^Seccomp:[[:space:]]*2$' "/proc/$pid/status"
systemd-analyze security zelt-read@5.service | tail -n 1

kill -KILL "$pid"
for _ in $(seq 40); do
    [[ $(systemctl show -p NRestarts --value zelt-read@5.service) -ge 1 ]] && break
    sleep 1
done
check "started again after SIGKILL" test "$(systemctl show -p NRestarts --value zelt-read@5.service)" -ge 1
journalctl -u zelt-read@5.service -u zelt-read@6.service --no-pager | tail -n 12
if ((failures)); then echo "check: FAILED"; else echo "check: passed"; fi
