#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of the program (installing what is missing first): a release
# build in build-package/, then cpack. Prints where the .deb is and checks it (file list,
# dependencies, lintian).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh
# Debian's own compiler and linker flags, with every hardening feature.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
scripts/build.sh build-package -DCMAKE_BUILD_TYPE=Release -DVEDALIR_TESTS=OFF -DVEDALIR_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
rm -f build-package/vedalir_*.deb
(cd build-package && cpack -G DEB)
deb=$(find build-package -maxdepth 1 -name 'vedalir_*.deb' -print -quit)
scripts/check-package.sh "$deb"
echo
echo "The package: $deb"
echo "Install it with: sudo apt install ./$deb"
