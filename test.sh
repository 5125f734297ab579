#!/usr/bin/env bash
# Installs what the build needs (as root on Debian), builds, and runs every test: in build/, then
# the Debian packages of that build (tools/test-packages.sh), then everything again under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/.
#   ./test.sh                   all of that
#   ./test.sh --terminal-only   a build without the desktop front end (no Qt) in build-terminal/,
#                               and its tests
set -uo pipefail
cd "$(dirname "$0")"

terminal_only=0
case ${1:-} in
--terminal-only) terminal_only=1 ;;
"") ;;
-h | --help) sed -n '2,7s/^# \{0,1\}//p' "$0"; exit 0 ;;
*) echo "test.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
esac

source tools/debian-deps.sh
ensure_packages test.sh "${ZELT_TEST_PACKAGES[@]}" || exit 1

jobs=$(nproc 2>/dev/null || echo 2)
status=0

run_suite() {
    local dir=$1; shift
    mkdir -p "$dir"
    echo "== $dir: configure"
    cmake -S . -B "$dir" -G Ninja "$@" >"$dir/configure.log" 2>&1 ||
        { cat "$dir/configure.log"; return 1; }
    sed -n '/builds:$/,/^-- $/p' "$dir/configure.log"
    echo "== $dir: build"
    cmake --build "$dir" -j "$jobs" || return 1
    echo "== $dir: test"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" -LE drivers
}

if ((terminal_only)); then
    run_suite build-terminal -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELT_DESKTOP=OFF \
        -DZELT_BUILD_TESTS=ON -DZELT_BUILD_BENCH=OFF || status=1
    ((status)) && echo "test.sh: FAILED" || echo "test.sh: the terminal-only build passed"
    exit $status
fi

# Every #include keeps to the layer table in README.md.
echo "== layers"
tools/check-layers.sh || status=1

# Installed to /usr by the packages, so that the library lands in Debian's multiarch folder.
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr -DZELT_DESKTOP=ON \
    -DZELT_BUILD_TESTS=ON -DZELT_BUILD_BENCH=ON || status=1
# The kernel-driver lab, in the plain build only (sanitizer runtimes do not link statically)
# and alone, since the guest's timings are part of what it checks.
echo "== build: driver lab"
ctest --test-dir build --output-on-failure -L drivers || status=1
# The packages of the plain build: built, installed with apt-get (as root), used, removed, lintian.
echo "== build: packages"
tools/test-packages.sh build || status=1
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DZELT_SANITIZE=ON -DZELT_DESKTOP=ON \
    -DZELT_BUILD_TESTS=ON -DZELT_BUILD_BENCH=OFF || status=1

if ((status)); then
    echo "test.sh: FAILED"
else
    echo "test.sh: all tests passed"
fi
exit $status
