// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/devices/eject.h"

#include "core/devices/udisks.h"
#include "core/platform/syncfs.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace {

// Unmounting waits for the device to take the data written: give it time.
constexpr int EjectTimeoutMs = 120000;

std::optional<QString> Call(const QString &object, const QString &interface,
                            const QString &method) {
    QDBusMessage call = QDBusMessage::createMethodCall(UdisksService(), object, interface, method);
    call << QVariantMap();
    const QDBusMessage reply =
        QDBusConnection::systemBus().call(call, QDBus::Block, EjectTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    return std::nullopt;
}

} // namespace

std::optional<QString> EjectVolume(const TRemovableVolume &volume) {
    const std::optional<TUdisksObjects> objects = ReadUdisksObjects(QDBusConnection::systemBus());
    const TUdisksBlock *block = nullptr;
    if (objects) {
        for (const TUdisksBlock &candidate : objects->Blocks) {
            if (candidate.Device == volume.Device ||
                (!volume.UdisksBlock.isEmpty() && candidate.Object == volume.UdisksBlock))
                block = &candidate;
        }
    }
    if (!block)
        return QCoreApplication::translate(
            "Devices", "служба дисков (UDisks2) не отвечает или не знает этого устройства");
    // The data first: an unmount that fails for a busy device should not also lose it.
    if (const TResult<void> synced = SyncFileSystemOf(volume.MountPoint); !synced)
        return synced.Error().Text();
    if (const std::optional<QString> failure =
            Call(block->Object, QStringLiteral("org.freedesktop.UDisks2.Filesystem"),
                 QStringLiteral("Unmount")))
        return failure;
    if (block->Drive.isEmpty() || block->Drive == QStringLiteral("/"))
        return std::nullopt;
    const QString drive = QStringLiteral("org.freedesktop.UDisks2.Drive");
    // A drive that cannot be powered off (a card reader) ejects its medium instead.
    if (!Call(block->Drive, drive, QStringLiteral("PowerOff")))
        return std::nullopt;
    return Call(block->Drive, drive, QStringLiteral("Eject"));
}
