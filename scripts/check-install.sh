#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs a build tree into a temporary prefix and checks what lands there: the file list
# (programs, menu entry, icons, metainfo, manual pages), the menu entry and the metainfo
# against their validators, the manual pages against man's warnings, and that the installed
# program answers --version. Usage: scripts/check-install.sh BUILD_DIR
# Exit status 77: a validator is missing (the file list was still checked).
set -euo pipefail
build=$(realpath "$1")
id=io.github.vedalir.Vedalir

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
    bin/vedalir
    share/applications/$id.desktop
    share/metainfo/$id.metainfo.xml
    share/icons/hicolor/scalable/apps/$id.svg
    share/man/man1/vedalir.1.gz
    share/man/man1/vedalir-cli.1.gz
    share/man/ru/man1/vedalir.1.gz
    share/man/ru/man1/vedalir-cli.1.gz
    share/doc/vedalir/copyright
    share/doc/vedalir/changelog.gz
)
for size in 16 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
# The command-line front end is installed wherever the tree builds it.
if [ -n "$(find "$build" -maxdepth 2 -type f -name vedalir-cli -perm -u+x -print -quit)" ]; then
    expected+=(bin/vedalir-cli)
fi

status=0
actual=$(cd "$prefix" && find . -type f -printf '%P\n' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$actual" != "$wanted" ]; then
    echo "FAIL: the installed files differ from the expected ones (< installed, > expected):"
    diff <(echo "$actual") <(echo "$wanted") || true
    status=1
fi

for png in "$prefix"/share/icons/hicolor/*x*/apps/$id.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    # The PNG header's width and height, big-endian, at bytes 16 and 20.
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{ printf "%dx%d", $3*256+$4, $7*256+$8 }')
    if [ "$dims" != "$size" ]; then
        echo "FAIL: $png is $dims"
        status=1
    fi
done

# The installed program, without a display, still answers --version.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ASAN_OPTIONS=detect_leaks=0 \
          "$prefix/bin/vedalir" --version 2>&1) || version="(failed) $version"
if [[ "$version" != *" "[0-9]* ]]; then
    echo "FAIL: vedalir --version printed '$version'"
    status=1
fi

if command -v man >/dev/null 2>&1; then
    for page in "$prefix"/share/man/man1/*.1.gz "$prefix"/share/man/ru/man1/*.1.gz; do
        warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
                   man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null || true)
        if [ -n "$warnings" ]; then
            echo "FAIL: $(basename "$page"): $warnings"
            status=1
        fi
    done
fi

missing=()
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$prefix/share/applications/$id.desktop" || status=1
else
    missing+=(desktop-file-validate)
fi
if command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || status=1
else
    missing+=(appstreamcli)
fi

if [ "$status" -ne 0 ]; then
    exit "$status"
fi
if [ ${#missing[@]} -ne 0 ]; then
    echo "SKIP: ${missing[*]} not installed (scripts/ensure-deps.sh installs them)"
    exit 77
fi
echo "install layout: ${#expected[@]} files as expected, validators passed"
