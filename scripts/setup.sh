#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing rundomat
# need, when they are missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libncurses-dev libx11-dev
  unifont
  libgtest-dev
  libcli11-dev nlohmann-json3-dev libtomlplusplus-dev
  libmicrohttpd-dev libqrencode-dev libespeak-ng-dev espeak-ng espeak-ng-data libpcaudio-dev libasound2-dev
  clang libclang-rt-14-dev clang-format-14  # the -O3 CI row; the layout check of the sources
  xvfb xdotool x11-xserver-utils imagemagick sox python3 python3-pyte python3-pytest locales procps
  mount util-linux iproute2  # the tests' tmpfs, bind mounts and networks in a user namespace (mount, unshare, nsenter, prlimit, ip)
  libcairo2-dev fonts-dejavu-core
  libpango1.0-dev librsvg2-dev libxlsxwriter-dev  # the report, the diplomas and the workbook
  poppler-utils python3-openpyxl  # the tests read the PDFs and the workbook back
  librsvg2-bin lintian desktop-file-utils file time
  chromium python3-websocket
  zbar-tools  # reads the QR code that live prints
  libxtst6 libxdamage1  # the benchmark's keys and its view of the window's changes
  libxtst-dev libevdev-dev  # rundomat-sensor's keys to the X display and to a virtual keyboard
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
