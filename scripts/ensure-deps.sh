#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build and the tests need, but only when one is missing,
# so that a machine that has them all pays nothing.
set -euo pipefail

packages=(cmake g++ ninja-build pkg-config qt6-base-dev libsimpleini-dev fonts-dejavu-core
          xvfb xauth qt6-translations-l10n
          # the interface's translations: Qt6LinguistTools for CMake, lupdate and lrelease
          qt6-tools-dev qt6-l10n-tools
          # the install and package checks: validators, dpkg-shlibdeps and file for cpack
          desktop-file-utils appstream lintian dpkg-dev file man-db
          # the fuzz run of the settings reader and the size parser
          clang
          # exFAT file systems for the tests of names a device accepts
          exfatprogs exfat-fuse
          # tags and their cache, conversion while copying
          libtag1-dev libqt6sql6-sqlite libavformat-dev libavcodec-dev libswresample-dev
          libavutil-dev
          # the benchmark of conversion beside the ffmpeg command
          ffmpeg
          # devices: file system identities, and the desktop's disk service with its bus
          libblkid-dev udisks2 dbus)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        sudo_cmd=(sudo)
    else
        echo "error: the packages ${missing[*]} are missing; run this script as root" >&2
        exit 1
    fi
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
