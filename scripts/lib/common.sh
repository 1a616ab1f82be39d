# Shared by scripts/run, scripts/test and scripts/bench: packages and the build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${QYX_BUILD_DIR:-$ROOT/build}"
# What the program needs to build and to run (scripts/run, scripts/package) ...
BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools
                libgl-dev libudev-dev libmosquitto-dev)
RUNTIME_PACKAGES=(fonts-liberation libqt6svg6 qt6-qpa-plugins libudev1 libmosquitto1)
# The limit alarms: Qt D-Bus (in qt6-base-dev) for the desktop's notifications, libcanberra for
# their sound.
BUILD_PACKAGES+=(libcanberra-dev)
RUNTIME_PACKAGES+=(libqt6dbus6 libcanberra0)
# The window's languages: lupdate and lrelease with Qt's CMake macros for the catalogues
# (scripts/check-translations runs lupdate), and Qt's own catalogues (qtbase_de.qm, ...).
BUILD_PACKAGES+=(qt6-l10n-tools qt6-tools-dev)
RUNTIME_PACKAGES+=(qt6-translations-l10n)
# ... and what only the tests need (the locales for the multibyte tests, Python for the
# recorder's tests, which read its output with Python's csv and json modules, Qt's platform
# headers to switch accessibility on where no screen reader does it, an X server, a session
# bus, the AT-SPI bus and pyatspi to read the window as a screen reader does, a Mosquitto
# broker with its clients and openssl for the certificates of the recorder's MQTT tests, and
# ser2net, the serial device server the network port tests put in front of the simulator).
TEST_PACKAGES=(libgtest-dev libgmock-dev googletest locales-all python3 qt6-base-private-dev
               xvfb dbus-daemon at-spi2-core python3-pyatspi mosquitto mosquitto-clients openssl
               ser2net)
# The udev daemon, which the device monitor's test starts where it may (root, writable sysfs).
TEST_PACKAGES+=(udev)
# A font with Japanese glyphs, for the Japanese window in the layout test.
TEST_PACKAGES+=(fonts-droid-fallback)
PACKAGES=("${BUILD_PACKAGES[@]}" "${RUNTIME_PACKAGES[@]}" "${TEST_PACKAGES[@]}")
# Building the .deb and checking it (scripts/package, scripts/check-package).
PACKAGE_TOOLS=(dpkg-dev file)
# systemd for systemd-analyze, which checks the recorder's unit offline.
CHECK_TOOLS=(lintian appstream desktop-file-utils systemd)
# CI's format check of the C++ files (.ci/run).
FORMAT_TOOLS=(clang-format)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# logged <log> <what> <command...>: runs the command with all its output in the log, says in
# one line what was done, and on a failure shows the end of the log and fails.
logged() {
    local log="$1" what="$2"; shift 2
    local start=$SECONDS
    echo "== $* ==" >>"$log"
    if "$@" >>"$log" 2>&1; then
        echo "  $what: done ($(( SECONDS - start )) s)"
    else
        local status=$?
        echo "  $what: failed (exit status $status); the end of $log:" >&2
        tail -n 25 "$log" | sed 's/^/    /' >&2
        return "$status"
    fi
}

# The package manager's talk goes to this log, one line a step to the terminal. It lives in the
# build folder, or in a temporary file where that cannot be made.
install_log() {
    local log="${QYX_INSTALL_LOG:-$BUILD/install-packages.log}"
    if mkdir -p "$(dirname "$log")" 2>/dev/null && : >>"$log" 2>/dev/null; then
        echo "$log"
    else
        mktemp "${TMPDIR:-/tmp}/qyx-install-packages.XXXXXX.log"
    fi
}

install_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ "${#missing[@]}" -gt 0 ] || return 0
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
        echo "These packages are missing: ${missing[*]}" >&2
        echo "Installing them needs root: install sudo, or run as root:" >&2
        echo "  apt-get install ${missing[*]}" >&2
        exit 1
    fi
    local log
    log="$(install_log)"
    echo "Installing what is missing: ${missing[*]}"
    echo "  (the package manager's output goes to $log)"
    # sudo asks for a password, if it must, before its output goes to the log.
    if [ "$(id -u)" -ne 0 ] && ! sudo -v; then
        echo "sudo refused; install them as root: apt-get install ${missing[*]}" >&2
        exit 1
    fi
    logged "$log" "package lists updated" as_root apt-get update -q || exit 1
    logged "$log" "packages installed" \
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" || exit 1
}

# build [build-dir] [extra cmake args...]
build() {
    local dir="$1"; shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}

# build_targets build-dir "target..." [extra cmake args...]: only the named targets.
build_targets() {
    local dir="$1" targets="$2"; shift 2
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    # shellcheck disable=SC2086
    cmake --build "$dir" -j "$(nproc)" --target $targets
}
