#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; only what is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config   # toolchain
    lld                                                   # a linker ten times quicker on the test programs
    clang-14 libclang-rt-14-dev                           # fuzz targets (libFuzzer, sanitizers)
    nlohmann-json3-dev                                    # JSON values and the store's writer
    libicu-dev                                            # case mapping, collation, regex, formatting
    libsqlite3-dev                                        # browser profile-group databases
    liburiparser-dev                                      # URL parsing
    libcurl4-openssl-dev libpugixml-dev                   # appcast fetch and parse
    libfmt-dev libspdlog-dev                              # formatting and logging
    uuid-dev                                              # identifiers
    libglib2.0-dev                                        # GIO: desktop apps, default handlers, launching
    qt6-base-dev qt6-svg-dev libqt6svg6                   # windows, D-Bus, tray
    libxcb1-dev libx11-dev                                # global hot keys
    libgtest-dev libgmock-dev libbenchmark-dev            # tests and benchmarks
    desktop-file-utils                                    # update-desktop-database, desktop-file-validate
    dbus dbus-x11 xdg-utils                               # dbus-run-session for the D-Bus tests
    libdbus-1-dev                                         # the read limits of the instance's bus connection
    shared-mime-info                                      # GIO content types
    xvfb xauth xdotool x11-utils                          # X11 tests: a real server, a second client sending keys
    libxcb-keysyms1-dev libxcb-xtest0-dev                 # key grabs by key symbol; synthetic keys in tests
    libxkbcommon-x11-dev                                  # key names in the user's keyboard layout
    libxcb-xinput-dev                                     # the pointer's presses anywhere: a quick click outside the picker
    qt6-wayland                                           # Qt's Wayland platform: native windows in Wayland sessions
    sway                                                  # Wayland tests: a headless tiling compositor (swaymsg reads its windows)
    grim                                                  # Wayland tests: read what the compositor really shows (a panel's fade)
    kwin-wayland                                          # Wayland tests: a headless compositor that refuses focus without a click's token
    mutter                                                # Wayland tests: GNOME's compositor, headless (draws no title bars; closes by its keys)
    libwayland-dev libxkbcommon-dev                       # Wayland: wayland-scanner, client library, keymaps (tests' keyboard, tokens)
    qt6-base-private-dev                                  # Wayland: Qt's native interface for activation tokens and the seat's keymap
    adwaita-icon-theme                                    # symbolic icons for the interface kit
    at-spi2-core                                          # accessibility tests: the accessibility bus and its launcher
    libatspi2.0-dev                                       # accessibility tests: read the windows as a screen reader does
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
