#!/usr/bin/env bash
# Installs every Debian 12 package that Tonewick's build, the app and its tests need.
# Idempotent: packages already present are skipped, and apt is not touched at all when
# nothing is missing.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  # Qt 6 and coroutines
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-tools-dev-tools
  qcoro-qt6-dev libgl-dev
  # system libraries
  libssl-dev libsecret-1-dev libpulse-dev libavahi-client-dev libxcb1-dev
  # tests
  libgtest-dev libgmock-dev googletest
  locales curl python3 iproute2 dbus dbus-x11 gnome-keyring libsecret-tools
  xvfb xauth trayer libxtst6
  # the AirPlay rig: a real receiver in a network namespace, packet loss and captures; the
  # capture's sound server and the service lookup's records
  shairport-sync avahi-daemon pulseaudio nftables tcpdump pulseaudio-utils avahi-utils
  at-spi2-core python3-gi gir1.2-atspi-2.0 imagemagick
  # desktop integration used by the running app
  xdg-utils libglib2.0-bin desktop-file-utils
)

# One dpkg-query for the whole list: a package it does not know is missing too.
declare -A installed=()
while read -r state name; do
  if [ "$state" = ii ]; then
    installed[$name]=1
  fi
done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  if [ -z "${installed[$p]:-}" ]; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
