// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/devices/volumes.h"

#include <QString>

#include <optional>

// Ejects a volume through the disk service: its data written to the device, its file system
// unmounted and its drive powered off (or its medium ejected), so that it can be unplugged.
// Nothing when it went; otherwise the reason, as the service gives it (a busy device says so).
std::optional<QString> EjectVolume(const TRemovableVolume &volume);
