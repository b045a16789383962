#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program (installing what is missing) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEDALIR_TESTS=OFF -DVEDALIR_BENCH=OFF

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat <<'MSG'
There is no display to open the window on (DISPLAY is not set).
Start the program under a virtual display instead:

    xvfb-run -a -s "-screen 0 1280x800x24" ./build/vedalir

or, to look at it from another machine, start Xvfb with a VNC server and set DISPLAY.
MSG
    exit 1
fi
exec ./build/vedalir "$@"
