#!/usr/bin/env bash
# Checks zelt-read@.service without a running systemd:
#   packaging/systemd/check-unit.sh ZELT_READ ZELT_SIM [MAX_EXPOSURE]
# 1. systemd-analyze verify of the instance COM5, with ExecStart pointed at the ZELT_READ given
#    (the unit names /usr/bin/zelt-read): no warning, no error;
# 2. systemd-analyze security: the exposure score, at most MAX_EXPOSURE (default 2.0);
# 3. ZELT_READ under strace, reading ZELT_SIM's pseudo-terminal with --serve (one scrape),
#    --textfile and --output: every system call it makes is one the unit's SystemCallFilter=
#    allows, and every socket of a family RestrictAddressFamilies= allows.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zelt_read=${1:?usage: check-unit.sh ZELT_READ ZELT_SIM [MAX_EXPOSURE]}
zelt_sim=${2:?usage: check-unit.sh ZELT_READ ZELT_SIM [MAX_EXPOSURE]}
max_exposure=${3:-2.0}

fail() { echo "check-unit: $*" >&2; exit 1; }
command -v systemd-analyze >/dev/null || fail "systemd-analyze is missing: sudo apt-get install systemd"
command -v strace >/dev/null || fail "strace is missing: sudo apt-get install strace"
[[ -x $zelt_read && -x $zelt_sim ]] || fail "$zelt_read or $zelt_sim is not a program"

work=$(mktemp -d "${TMPDIR:-/tmp}/zelt-unit.XXXXXX") || exit 1
sim_pid=
cleanup() {
    [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
sed "s#/usr/bin/zelt-read #$zelt_read #" "$here/zelt-read@.service" >"$work/zelt-read@.service"
grep -q "^ExecStart=$zelt_read " "$work/zelt-read@.service" || fail "no ExecStart=/usr/bin/zelt-read in the unit"

# --man=no: the manual page is checked once the package is installed (tools/test-packages.sh).
systemd-analyze verify --man=no "$work/zelt-read@5.service" >"$work/verify.log" 2>&1
status=$?
cat "$work/verify.log"
((status == 0)) || fail "systemd-analyze verify failed"
[[ ! -s $work/verify.log ]] || fail "systemd-analyze verify warns"

systemd-analyze security --offline=yes "$work/zelt-read@5.service" >"$work/security.log" 2>&1 ||
    { cat "$work/security.log"; fail "systemd-analyze security failed"; }
grep '^✗' "$work/security.log"
score=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' "$work/security.log")
[[ -n $score ]] || { cat "$work/security.log"; fail "no exposure level in systemd-analyze security"; }
echo "check-unit: systemd-analyze verify: no warning; security: exposure $score (at most $max_exposure)"
awk -v score="$score" -v max="$max_exposure" 'BEGIN { exit !(score <= max) }' ||
    fail "exposure $score is above $max_exposure"

# The system calls of a SystemCallFilter= group, its nested groups expanded.
expand_calls() {
    local group name
    for group in "$@"; do
        for name in $(systemd-analyze syscall-filter "$group" </dev/null |
            sed -n 's/^ \+\([@a-z0-9_-]\+\)$/\1/p'); do
            if [[ $name == @* ]]; then expand_calls "$name"; else echo "$name"; fi
        done
    done
}
unit=$here/zelt-read@.service
read -ra allowed_groups <<<"$(sed -n 's/^SystemCallFilter=\([^~].*\)/\1/p' "$unit")"
read -ra denied_groups <<<"$(sed -n 's/^SystemCallFilter=~\(.*\)/\1/p' "$unit")"
read -ra families <<<"$(sed -n 's/^RestrictAddressFamilies=\(.*\)/\1/p' "$unit")"
expand_calls "${allowed_groups[@]}" | sort -u >"$work/allowed"
expand_calls "${denied_groups[@]}" | sort -u >"$work/denied"
[[ -s $work/allowed && -s $work/denied ]] || fail "no SystemCallFilter= in the unit"

mkdir -p "$work/ports"
"$zelt_sim" --ports-dir "$work/ports" --com 5 --temp 21.5 </dev/null >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 200); do
    [[ -L $work/ports/com5 ]] && break
    kill -0 "$sim_pid" 2>/dev/null || { cat "$work/sim.log"; fail "zelt-sim did not start"; }
    sleep 0.05
done
COMLINK_PORTS=$work/ports strace -f -qq -o "$work/trace" "$zelt_read" --com 5 --interval 1 \
    --count 3 --serve 127.0.0.1:0 --textfile "$work/metrics.prom" --output "$work/log.csv" \
    --quiet 2>"$work/read.err" &
read_pid=$!
address=
for _ in $(seq 200); do
    address=$(sed -n 's|.*http://\([0-9.]*\):\([0-9]*\)/metrics.*|\1 \2|p' "$work/read.err")
    [[ -n $address ]] && break
    kill -0 "$read_pid" 2>/dev/null || break
    sleep 0.05
done
[[ -n $address ]] || { cat "$work/read.err"; fail "zelt-read did not serve"; }
read -r host port <<<"$address"
exec 3<>"/dev/tcp/$host/$port" || fail "cannot connect to $host:$port"
printf 'GET /metrics HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n' "$host" >&3
scrape=$(cat <&3)
exec 3<&-
wait "$read_pid"
status=$?
((status == 0)) || { cat "$work/read.err"; fail "zelt-read exited with $status"; }
[[ $scrape == *"HTTP/1.1 200"* && $scrape == *zelt_probe_up* ]] || fail "the scrape got: $scrape"
grep -q '^zelt_temperature_celsius{port="COM5"} 21.5$' "$work/metrics.prom" ||
    fail "no temperature in the text file"

sed -E 's/^[0-9]+ +//; s/^([a-z0-9_]+)\(.*/\1/' "$work/trace" | grep -E '^[a-z0-9_]+$' | sort -u \
    >"$work/calls"
outside=$(comm -23 "$work/calls" "$work/allowed" | xargs)
denied=$(comm -12 "$work/calls" "$work/denied" | xargs)
[[ -z $outside ]] || fail "zelt-read calls what @system-service does not allow: $outside"
[[ -z $denied ]] || fail "zelt-read calls what the unit denies: $denied"
used_families=$(grep -o 'socket(AF_[A-Z0-9]*' "$work/trace" | sed 's/socket(//' | sort -u | xargs)
for family in $used_families; do
    [[ " ${families[*]} " == *" $family "* ]] || fail "zelt-read opens an $family socket"
done
echo "check-unit: zelt-read with --serve, --textfile and --output: $(wc -l <"$work/calls") system" \
    "calls, all allowed; socket families: $used_families"
