# SPDX-License-Identifier: GPL-3.0-or-later
# One interface target carries the compile settings of every target of ours.
add_library(vedalir_settings INTERFACE)

target_compile_options(vedalir_settings INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
target_compile_definitions(vedalir_settings INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_USE_QSTRINGBUILDER
  QT_NO_KEYWORDS)

if(VEDALIR_WERROR)
  target_compile_options(vedalir_settings INTERFACE -Werror)
endif()

if(VEDALIR_SANITIZE)
  target_compile_options(vedalir_settings INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(vedalir_settings INTERFACE -fsanitize=address,undefined)
endif()
