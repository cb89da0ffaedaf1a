#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Corvane need.
# Idempotent: when everything is already installed it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  libqt6sql6-sqlite  # Qt SQL's SQLite driver: the window's list kept in corvane.db
  qt6-translations-l10n  # Qt's own texts (standard buttons, file dialog) in the Chinese interface
  libqt6opengl6-dev libgl-dev libxkbcommon-dev
  libavformat-dev libavcodec-dev libavfilter-dev libswscale-dev libswresample-dev libavutil-dev
  libavcodec-extra  # with libavcodec: libx265, libsvtav1, libvpx (VP9) and libopus for the HEVC, AV1, WebM and Opus profiles
  nettle-dev
  libgtest-dev libgmock-dev
  xvfb xauth x11-apps imagemagick xdotool
  weston qt6-wayland  # a headless Wayland compositor and Qt's Wayland platform, for the Wayland test
  fonts-wqy-microhei fonts-dejavu-core
  ffmpeg
  strace  # kills the encoder at an exact system call: a conversion in parts cut short while it removes its folder
  python3
  dbus-daemon  # a private session bus for the end-of-run notification test
  parallel  # GNU parallel, the batch benchmark's yardstick
  locales
  desktop-file-utils appstream dpkg-dev
  parallel rsync  # corvane-batch spread over machines: the README recipe, tested with a stand-in for ssh
  libclang-rt-14-dev clang
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The file-name tests convert GBK-named files under a GBK locale, as on an older Chinese desktop.
ensure_gbk_locale() {
  if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.gbk$'; then
    echo "setup: generating the zh_CN.GBK locale"
    localedef -i zh_CN -f GBK zh_CN.GBK || echo "setup: could not generate zh_CN.GBK; its tests will skip"
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  ensure_gbk_locale
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
ensure_gbk_locale
