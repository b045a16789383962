#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks a Debian package of the program: its file list, its dependencies (computed from the
# binaries) and lintian's verdict, which must hold no error.
# Usage: scripts/check-package.sh FILE.deb
#        scripts/check-package.sh --build BUILD_DIR   (makes the package from that tree first)
# Exit status 77: a tool that the check needs is missing.
set -euo pipefail
id=io.github.vedalir.Vedalir

need() {
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool not installed (scripts/ensure-deps.sh installs it)"
            exit 77
        fi
    done
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "${1:-}" = --build ]; then
    build=$(realpath "$2")
    need cpack dpkg-deb dpkg-shlibdeps file lintian
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
        cat "$work/cpack.log"
        exit 1
    }
    deb=$(find "$work" -maxdepth 1 -name 'vedalir_*.deb' -print -quit)
    with_cli=$([ -n "$(find "$build" -maxdepth 2 -type f -name vedalir-cli -print -quit)" ] &&
               echo yes || echo no)
else
    deb=$(realpath "$1")
    need dpkg-deb lintian
    with_cli=$(dpkg-deb -c "$deb" | grep -q '/usr/bin/vedalir-cli$' && echo yes || echo no)
fi

status=0
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
expected=(
    ./usr/bin/vedalir
    ./usr/share/applications/$id.desktop
    ./usr/share/metainfo/$id.metainfo.xml
    ./usr/share/icons/hicolor/scalable/apps/$id.svg
    ./usr/share/man/man1/vedalir.1.gz
    ./usr/share/man/man1/vedalir-cli.1.gz
    ./usr/share/man/ru/man1/vedalir.1.gz
    ./usr/share/man/ru/man1/vedalir-cli.1.gz
    ./usr/share/doc/vedalir/copyright
    ./usr/share/doc/vedalir/changelog.gz
)
for size in 16 24 32 48 64 128 256; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
if [ "$with_cli" = yes ]; then
    expected+=(./usr/bin/vedalir-cli)
fi
for path in "${expected[@]}"; do
    if ! grep -qxF "$path" <<<"$contents"; then
        echo "FAIL: the package lacks $path"
        status=1
    fi
done
if grep -q '^\./usr/local/\|^\./opt/' <<<"$contents"; then
    echo "FAIL: the package installs below /usr/local or /opt"
    status=1
fi

depends=$(dpkg-deb -f "$deb" Depends)
for package in libc6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins \
               qt6-translations-l10n; do
    if ! grep -qE "(^|, )$package( |,|$)" <<<"$depends"; then
        echo "FAIL: Depends lacks $package: $depends"
        status=1
    fi
done

# lintian prints every finding; only errors fail the check.
if ! lintian --fail-on error "$deb"; then
    echo "FAIL: lintian found errors in $(basename "$deb")"
    status=1
fi

if [ "$status" -eq 0 ]; then
    echo "package $(basename "$deb"): contents, dependencies ($depends) and lintian passed"
fi
exit "$status"
