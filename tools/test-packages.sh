#!/usr/bin/env bash
# Builds the Debian packages of a build folder and checks them as a user of Debian would.
#   tools/test-packages.sh [BUILD_DIR]      (default build; configure it with -DCMAKE_INSTALL_PREFIX=/usr)
# 1. cpack -G DEB into BUILD_DIR/packages;
# 2. zelt-gui needs no desktop library, and only recommends zelt-gui-desktop; the programs and the
#    library are stripped, their debug symbols in the -dbgsym packages (.ddeb) by build ID;
# 3. as root: apt-get install ./*.deb into this machine, comlink-ports --help, zelt-sim --version,
#    zelt-gui loading its desktop module, the user and unit of zelt-read@.service (systemd-analyze
#    verify), the alert rules (promtool test rules), the bash completions, comlink.pc's prefix,
#    the talk_to_probe example built with pkg-config against the installed libcomlink-dev and run
#    against the installed zelt-sim, then the packages removed again (skipped, and said so, when
#    not root);
# 4. lintian: no error, for the packages and the -dbgsym packages (warnings are printed; the
#    README lists them).
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd) || exit 2
out=$build/packages
packages=(zelt-gui zelt-gui-desktop zelt-tools libcomlink1 libcomlink-dev)

fail() { echo "test-packages: $*" >&2; exit 1; }
step() { echo "== packages: $*"; }

step "cpack -G DEB"
rm -rf "$out"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out") >"$build/cpack.log" 2>&1 ||
    { tail -n 30 "$build/cpack.log"; fail "cpack failed (log: $build/cpack.log)"; }
debs=("$out"/*.deb)
((${#debs[@]} >= 4)) || fail "cpack made ${#debs[@]} packages"
ls -1 "$out"/*.deb

step "zelt-gui needs no desktop library"
gui_deb=$(ls "$out"/zelt-gui_*.deb)
depends=$(dpkg-deb -f "$gui_deb" Depends)
echo "zelt-gui Depends: $depends"
if grep -Eiq 'qt|x11|xcb|egl|wayland|fonts' <<<"$depends"; then
    fail "zelt-gui depends on a desktop package"
fi
[[ $(dpkg-deb -f "$gui_deb" Recommends) == *zelt-gui-desktop* ]] ||
    fail "zelt-gui does not recommend zelt-gui-desktop"
for deb in "${debs[@]}"; do
    [[ $(dpkg-deb -f "$deb" Description) == *dialout* ]] ||
        fail "$(basename "$deb"): the description does not name the dialout group"
done

step "stripped, with the debug symbols in -dbgsym"
ddebs=("$out"/*.ddeb)
[[ -e ${ddebs[0]} ]] || fail "cpack made no -dbgsym package"
ls -1 "${ddebs[@]}"
unpacked=$out/unpacked
rm -rf "$unpacked"
mkdir -p "$unpacked"
for deb in "${debs[@]}" "${ddebs[@]}"; do
    dpkg-deb -x "$deb" "$unpacked" || fail "$(basename "$deb") cannot be unpacked"
done
for package in libcomlink1 zelt-tools zelt-gui; do
    compgen -G "$out/$package-dbgsym_*.ddeb" >/dev/null || fail "no $package-dbgsym package"
done
while IFS= read -r -d '' elf; do
    [[ $(file -b "$elf") == ELF* ]] || continue
    name=${elf#"$unpacked"}
    readelf -S "$elf" | grep -q '\.debug_info' && fail "$name carries its debug symbols"
    readelf -S "$elf" | grep -q '\.gnu_debuglink' || fail "$name has no debug link"
    id=$(readelf -n "$elf" 2>/dev/null | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
    debug=$unpacked/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    [[ -n $id && -f $debug ]] || fail "$name: no debug file for build ID '$id'"
    readelf -S "$debug" | grep -q '\.debug_info' || fail "$name: ${debug#"$unpacked"} has no debug_info"
    echo "$name: stripped; symbols in ${debug#"$unpacked"}"
done < <(find "$unpacked/usr/bin" "$unpacked/usr/lib" -path "$unpacked/usr/lib/debug" -prune -o \
    -type f -print0)

remove_packages() {
    local installed=() p
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" &&
            installed+=("$p")
    done
    ((${#installed[@]} == 0)) ||
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 remove -y -qq --purge "${installed[@]}" >/dev/null
}

if [[ $(id -u) -ne 0 ]]; then
    echo "test-packages: install test skipped: apt-get install needs root"
else
    step "apt-get install"
    work=$(mktemp -d "${TMPDIR:-/tmp}/zelt-packages.XXXXXX")
    sim_pid=
    cleanup() {
        if [[ -n $sim_pid ]]; then
            kill "$sim_pid" 2>/dev/null
            wait "$sim_pid" 2>/dev/null
        fi
        remove_packages
        rm -rf "$work"
    }
    trap cleanup EXIT
    remove_packages
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq "${debs[@]}" >"$work/apt.log" 2>&1 ||
        { cat "$work/apt.log"; fail "apt-get install failed"; }

    step "installed programs"
    [[ $(command -v comlink-ports) == /usr/bin/comlink-ports ]] || fail "comlink-ports is not in /usr/bin"
    /usr/bin/comlink-ports --help >"$work/help" || fail "comlink-ports --help failed"
    grep -q '^Usage: comlink-ports' "$work/help" || fail "comlink-ports --help printed no usage"
    version=$(/usr/bin/zelt-sim --version) || fail "zelt-sim --version failed"
    echo "zelt-sim --version: $version"
    # The installed program finds the installed desktop module: asked for the desktop with no
    # display, it loads the module and says that no display can be reached.
    if compgen -G "$out/zelt-gui-desktop_*.deb" >/dev/null; then
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM COMLINK_UI=desktop /usr/bin/zelt-gui \
            </dev/null >"$work/gui.log" 2>&1
        grep -q "no display can be reached" "$work/gui.log" ||
            { cat "$work/gui.log"; fail "the installed zelt-gui did not load its desktop module"; }
    fi
    for page in zelt-gui comlink-ports zelt-sim zelt-read; do
        [[ -f /usr/share/man/man1/$page.1.gz ]] || fail "no manual page $page(1)"
    done

    step "zelt-read as a service"
    id -nG zelt-read 2>/dev/null | grep -qw dialout || fail "postinst made no user zelt-read in dialout"
    echo "user: $(id zelt-read)"
    [[ $(getent passwd zelt-read | cut -d: -f7) == */nologin ]] || fail "the user zelt-read can log in"
    # The installed unit, found on systemd's own search path, its manual page installed too.
    if ! systemd-analyze verify zelt-read@5.service >"$work/verify.log" 2>&1 || [[ -s $work/verify.log ]]; then
        cat "$work/verify.log"
        fail "systemd-analyze verify zelt-read@5.service failed or warned"
    fi
    rules=/usr/share/zelt-tools/prometheus
    (cd "$rules" && promtool test rules zelt-read.rules.test.yml) >"$work/rules.log" 2>&1 ||
        { cat "$work/rules.log"; fail "the installed alert rules fail their tests"; }
    echo "systemd-analyze verify: no warning; promtool test rules: passed"

    step "bash completions, comlink.pc"
    for tool in comlink-ports zelt-read zelt-sim; do
        completion=/usr/share/bash-completion/completions/$tool
        bash -c "source '$completion' && complete -p $tool" >/dev/null ||
            fail "no bash completion for $tool"
    done
    [[ $(pkg-config --variable=prefix comlink) == /usr ]] ||
        fail "comlink.pc: prefix is $(pkg-config --variable=prefix comlink), not /usr"

    step "an example against the installed library and zelt-sim"
    examples=/usr/share/doc/libcomlink-dev/examples
    # shellcheck disable=SC2046
    c++ -std=c++17 -Wall -Wextra -Werror "$examples/talk_to_probe.cpp" -o "$work/talk_to_probe" \
        $(pkg-config --cflags --libs comlink) || fail "the example does not build with pkg-config"
    mkdir -p "$work/ports"
    /usr/bin/zelt-sim --ports-dir "$work/ports" --com 5 --temp 25 </dev/null >"$work/sim.log" 2>&1 &
    sim_pid=$!
    for _ in $(seq 200); do
        [[ -L $work/ports/com5 ]] && break
        kill -0 "$sim_pid" 2>/dev/null || { cat "$work/sim.log"; fail "zelt-sim did not start"; }
        sleep 0.05
    done
    COMLINK_PORTS=$work/ports "$work/talk_to_probe" 5 >"$work/probe.log" 2>&1 ||
        { cat "$work/probe.log"; fail "the example did not talk to zelt-sim"; }
    cat "$work/probe.log"
    grep -q '^binary: 77.0 F' "$work/probe.log" || fail "the example did not read 25 C as 77.0 F"

    step "apt-get remove"
    kill "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
    sim_pid=
    remove_packages || fail "apt-get remove failed"
    [[ ! -e /usr/bin/comlink-ports && ! -e /usr/include/comlink/COMLINK.h &&
       ! -e /usr/lib/systemd/system/zelt-read@.service ]] ||
        fail "files left behind after removal"
fi

step "lintian"
command -v lintian >/dev/null || fail "lintian is missing: sudo apt-get install lintian"
lintian --fail-on error "${debs[@]}" "${ddebs[@]}" 2>&1 | grep -v 'running with root privileges' | tee "$out/lintian.log"
((PIPESTATUS[0] == 0)) || fail "lintian reports errors (log: $out/lintian.log)"
echo "test-packages: packages built, installed, used, removed; lintian: no error"
