#!/usr/bin/env bash
# The Wine prefix the Windows tests run in: made once, kept outside the work tree in
# $ZELT_WINEPREFIX (default $XDG_CACHE_HOME/zelt-wine, that is ~/.cache/zelt-wine), with one
# wineserver kept running for the whole test run. No display is needed.
#   tools/wine-prefix.sh start   makes the prefix when it is missing, starts the server
#   tools/wine-prefix.sh stop    ends the server
#   tools/wine-prefix.sh path    prints the prefix
set -euo pipefail

prefix=${ZELT_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/zelt-wine}
export WINEPREFIX=$prefix WINEDEBUG=-all
# No Mono or Gecko: nothing is downloaded and no dialog asks for them.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

find_wine_program() {
    local name
    for name in "$@"; do
        command -v "$name" 2>/dev/null && return 0
        [[ -x /usr/lib/wine/$name ]] && { echo "/usr/lib/wine/$name"; return 0; }
    done
    echo "wine-prefix: no $1 (sudo apt-get install wine64)" >&2
    return 1
}

case ${1:-} in
start)
    wine64=$(find_wine_program wine64)
    wineserver=$(find_wine_program wineserver)
    if [[ ! -f $prefix/system.reg ]]; then
        echo "wine-prefix: making $prefix (once; some seconds)"
        rm -rf "$prefix"
        mkdir -p "$prefix"
        # Wine's output goes to a log: the server it starts must not hold the caller's output open.
        timeout 300 "$wine64" wineboot --init </dev/null >"$prefix/wineboot.log" 2>&1
        timeout 120 "$wineserver" --wait </dev/null >/dev/null 2>&1
    fi
    # Kept for two minutes after its last program ends, so that the tests share it. Status 2:
    # a server of the prefix runs already.
    status=0
    "$wineserver" --persistent=120 </dev/null >/dev/null 2>&1 || status=$?
    if ((status != 0 && status != 2)); then
        echo "wine-prefix: wineserver does not start (status $status)" >&2
        exit 1
    fi
    echo "wine-prefix: $prefix ready"
    ;;
stop)
    wineserver=$(find_wine_program wineserver)
    "$wineserver" --kill || true
    ;;
path) echo "$prefix" ;;
*)
    echo "usage: tools/wine-prefix.sh start|stop|path" >&2
    exit 2
    ;;
esac
