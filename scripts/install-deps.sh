#!/usr/bin/env bash
# Installs every Debian package Velnomark needs to build, run and test.
# Quick when everything is present: apt-get runs only for what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite
  qt6-webengine-dev qt6-webengine-dev-tools libqt6webenginecore6-bin
  qt6-tools-dev qt6-tools-dev-tools
  libqt6svg6
  libgl-dev libxkbcommon-dev
  libsqlite3-dev sqlite3
  libzip-dev zip unzip
  libopencc-dev opencc
  libreoffice-writer-nogui
  fp-utils-3.2.2 libchm-bin
  fonts-noto-cjk
  python3-jieba
  ckeditor
  xvfb xauth imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
