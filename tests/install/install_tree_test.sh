#!/usr/bin/env bash
# install_tree_test.sh <build-dir> <zelt-sim>: installs the build into a temporary prefix and uses
# the library from there as a user would.
set -euo pipefail
build=$(cd "$1" && pwd)
sim=$2
examples_source=$(cd "$(dirname "$0")/../../examples" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/comlink-install.XXXXXX")
sim_pid=
cleanup() {
    if [[ -n $sim_pid ]]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "install_tree_test: $*" >&2; exit 1; }
step() { echo "== $*"; }

prefix=$work/prefix
step "install into $prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install failed"; }

pc_file=$(find "$prefix" -name comlink.pc -print -quit)
config=$(find "$prefix" -name COMLINKConfig.cmake -print -quit)
[[ -n $pc_file ]] || fail "no comlink.pc installed"
[[ -n $config ]] || fail "no COMLINKConfig.cmake installed"
libdir=$(dirname "$(dirname "$pc_file")")
for file in "$libdir/libcomlink.so" "$libdir/libcomlink.a" "$prefix/include/comlink/COMLINK.h" \
    "$prefix/share/doc/libcomlink-dev/examples/CMakeLists.txt"; do
    [[ -e $file ]] || fail "not installed: ${file#"$prefix"/}"
done
# Programs written when these headers sat elsewhere still find them there.
for header in platform/windows.h platform/clock.h platform/comm/com_map.h \
    platform/comm/open_report.h platform/comm/system_roots.h; do
    [[ -e $prefix/include/comlink/$header ]] || fail "not at its earlier place: $header"
done
soname=$(readelf -d "$libdir/libcomlink.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ $soname == libcomlink.so.1 ]] || fail "SONAME is '$soname', not libcomlink.so.1"
[[ -e $libdir/libcomlink.so.1 ]] || fail "no libcomlink.so.1 beside the library"

export PKG_CONFIG_PATH=$(dirname "$pc_file")
cxx_flags=(-std=c++17 -Wall -Wextra -Wpedantic -Werror)
step "every installed header compiles alone"
while IFS= read -r header; do
    name=${header#"$prefix/include/"}
    echo "#include <$name>" >"$work/header.cpp"
    # shellcheck disable=SC2046
    c++ "${cxx_flags[@]}" $(pkg-config --cflags comlink) -fsyntax-only "$work/header.cpp" ||
        fail "$name does not compile on its own"
done < <(find "$prefix/include/comlink" -name '*.h' | sort)

examples=$prefix/share/doc/libcomlink-dev/examples
step "examples with find_package(COMLINK)"
cmake -S "$examples" -B "$work/with-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Werror" >"$work/cmake.log" ||
    { cat "$work/cmake.log"; fail "configuring the examples failed"; }
cmake --build "$work/with-cmake" || fail "building the examples with find_package failed"

step "examples with pkg-config"
mkdir -p "$work/with-pkg-config"
for source in "$examples"/*.cpp; do
    name=$(basename "$source" .cpp)
    # shellcheck disable=SC2046
    c++ "${cxx_flags[@]}" "$source" -o "$work/with-pkg-config/$name" \
        $(pkg-config --cflags --libs comlink) || fail "building $name with pkg-config failed"
done
cmp -s "$examples_source/talk_to_probe.cpp" "$examples/talk_to_probe.cpp" ||
    fail "the installed examples differ from examples/"

step "the virtual-device example, both builds"
"$work/with-cmake/test_on_virtual_device" >"$work/virtual.log" || { cat "$work/virtual.log"; fail "test_on_virtual_device (find_package) failed"; }
LD_LIBRARY_PATH=$libdir "$work/with-pkg-config/test_on_virtual_device" >"$work/virtual.log" ||
    { cat "$work/virtual.log"; fail "test_on_virtual_device (pkg-config) failed"; }
LD_LIBRARY_PATH=$libdir ldd "$work/with-pkg-config/test_on_virtual_device" | grep -q "$libdir/libcomlink.so.1" ||
    fail "the pkg-config build does not use the installed libcomlink.so.1"

step "talk_to_probe against zelt-sim"
ports=$work/ports
mkdir -p "$ports"
"$sim" --ports-dir "$ports" --com 5 --temp 30 </dev/null >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 200); do
    [[ -L $ports/com5 ]] && break
    kill -0 "$sim_pid" 2>/dev/null || { cat "$work/sim.log"; fail "zelt-sim did not start"; }
    sleep 0.05
done
[[ -L $ports/com5 ]] || fail "zelt-sim did not map COM5 within 10 s"
COMLINK_PORTS=$ports "$work/with-cmake/talk_to_probe" 5 >"$work/probe.log" 2>&1 ||
    { cat "$work/probe.log"; fail "talk_to_probe failed"; }
cat "$work/probe.log"
grep -q '^binary: 86.0 F' "$work/probe.log" || fail "talk_to_probe did not read 30 C as 86.0 F"
COMLINK_PORTS=$ports "$work/with-cmake/port_report" 5 >"$work/report.log" 2>&1 ||
    { cat "$work/report.log"; fail "port_report failed"; }
[[ $(wc -l <"$work/report.log") -eq 6 ]] || { cat "$work/report.log"; fail "port_report wrote no six lines"; }

echo "install_tree_test: the installed library works with find_package and pkg-config"
