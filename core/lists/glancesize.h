// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// A total that a person reads at a glance beside its FormatMB text: "≈ 683 ГБ" for 699,640 MB.
// It counts in the megabytes of the tables (1,000,000 bytes), and from 1024 of them on in
// gigabytes and then terabytes of 1024 each; three figures at most, one decimal below ten.
// Empty for an empty total; "< 1 МБ" below a megabyte.
QString GlanceSize(qint64 bytes);

// The exact total for the tooltip: "699 640 123 456 байт", its digits grouped as the locale does.
QString ExactBytesText(qint64 bytes);
