#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything with warnings as errors and the address and undefined-behaviour
# sanitizers, then runs every test offscreen.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh
scripts/build.sh build-test -DCMAKE_BUILD_TYPE=Debug -DVEDALIR_WERROR=ON -DVEDALIR_SANITIZE=ON
ctest --test-dir build-test --output-on-failure --timeout 600 "$@"
