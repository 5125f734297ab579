#!/usr/bin/env bash
# desktop_module_program_test.sh <zelt-gui> [<zelt-gui-desktop.so>]
# zelt-gui itself links no desktop library. With the module beside it, the program loads it when
# the desktop is asked for (the module's symbols all resolve against the program) and says that
# no display can be reached; without the module, it says the desktop is not installed. Without a
# module argument (a terminal-only build), asking for the desktop says it is not in the build.
set -uo pipefail
gui=$1
module=${2:-}
fail() { echo "desktop_module_program_test: $*" >&2; exit 1; }

needed=$(readelf -d "$gui" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "zelt-gui needs: $(echo $needed)"
if grep -Eiq 'qt|X11|xcb|EGL|GL|wayland' <<<"$needed"; then
    fail "zelt-gui links a desktop library"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zelt-module.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Runs a copy of the program in the folder with no display and the desktop forced; checks the
# exit code 1 and the reason.
expect_reason() {
    local folder=$1 reason=$2
    cp "$gui" "$folder/zelt-gui"
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM COMLINK_UI=desktop \
        "$folder/zelt-gui" </dev/null >"$work/out" 2>&1
    local code=$?
    [[ $code -eq 1 ]] || { cat "$work/out"; fail "exit code $code, not 1 ($folder)"; }
    grep -q "$reason" "$work/out" || { cat "$work/out"; fail "no '$reason'"; }
}

mkdir -p "$work/alone" "$work/with-module"
if [[ -z $module ]]; then
    expect_reason "$work/alone" "not part of this build"
    exit 0
fi
readelf -d "$module" | grep -q 'NEEDED.*libQt6Widgets' || fail "the module does not link Qt 6 Widgets"
expect_reason "$work/alone" "desktop front end is not installed"
cp "$module" "$work/with-module/"
expect_reason "$work/with-module" "no display can be reached"
echo "desktop_module_program_test: passed"
