// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/appicon.h"

#include "core/startup.h"

QIcon ApplicationIcon() {
    QIcon builtIn;
    // QIcon can choose by these sizes without loading a picture: 48 stands for 48.png, 48 by 48.
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        builtIn.addFile(QStringLiteral(":/resources/icons/%1.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(ApplicationId(), builtIn);
}
