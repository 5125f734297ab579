# Debian packages the build needs, and the check that installs the missing ones.
# Sourced by run.sh and test.sh.

# Zelt GUI in the terminal, the tools and the library; the icons and zelt-read's plots (Cairo),
# zelt-read's metrics (cpp-httplib) and the manual pages (scdoc).
ZELT_RUN_PACKAGES=(cmake ninja-build g++ pkg-config libcli11-dev libncurses-dev libcairo2-dev
                   libcpp-httplib-dev scdoc)
# The desktop front end and the font that stands in for the dialog font.
ZELT_DESKTOP_PACKAGES=(qt6-base-dev fonts-wine fonts-liberation2)
ZELT_TEST_PACKAGES=("${ZELT_RUN_PACKAGES[@]}" "${ZELT_DESKTOP_PACKAGES[@]}" libgtest-dev
                    libgmock-dev libbenchmark-dev tmux xvfb xauth)
# zelt-read's end-to-end tests: a real Prometheus server scrapes it; its tests read JSON with
# nlohmann-json.
ZELT_TEST_PACKAGES+=(prometheus nlohmann-json3-dev)
# The kernel-driver lab (tests/drivers): the virtual machine, the guest's shell, the monitor's JSON.
ZELT_TEST_PACKAGES+=(qemu-system-x86 busybox-static nlohmann-json3-dev)
# The Debian packages: dependencies from dpkg-shlibdeps, the check with lintian; zelt-read's
# systemd unit checked with systemd-analyze and its system-call filter with strace (the alert
# rules with prometheus' promtool).
ZELT_TEST_PACKAGES+=(dpkg-dev lintian systemd strace)
# The desktop dialog under a window manager (tests/ui/qt): openbox, and xprop to read its hints.
# desktop-file-validate checks the desktop entry.
ZELT_TEST_PACKAGES+=(openbox x11-utils desktop-file-utils)
# The comparison benchmark (bench/comparison) measures COMLINK against libserialport.
ZELT_TEST_PACKAGES+=(libserialport-dev)
# COMLINK for Windows (tests/windows): cross-built for both architectures and run under Wine;
# wine32 needs the i386 architecture, which ensure_packages adds.
ZELT_TEST_PACKAGES+=(g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine64 wine32:i386)

# ensure_packages <who> <package...>: installs the missing ones with apt-get when run as root,
# else prints the command to run. Returns non-zero when something is still missing.
ensure_packages() {
    local who=$1; shift
    local missing=() p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    ((${#missing[@]})) || return 0
    if ! command -v dpkg-query >/dev/null; then
        echo "$who: not a Debian system; install the equivalents of: ${missing[*]}" >&2
        return 1
    fi
    if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null; then
        echo "$who: installing ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        if [[ " ${missing[*]}" == *:i386* ]] &&
            ! dpkg --print-foreign-architectures | grep -qx i386; then
            dpkg --add-architecture i386
        fi
        apt-get update -qq || true
        apt-get install -y -qq "${missing[@]}" || {
            echo "$who: apt-get install failed" >&2
            return 1
        }
        return 0
    fi
    echo "$who: missing packages; run: sudo apt-get install -y ${missing[*]}" >&2
    return 1
}

# packages_installed <package...>: whether every one is installed (nothing is installed here).
packages_installed() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || return 1
    done
}
