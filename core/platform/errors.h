// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <stdexcept>

// An error that a handler lets escape; the window's error guard shows its text.
class EAppError : public std::runtime_error {
public:
    explicit EAppError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message) {}

    QString Message() const { return m_message; }

private:
    QString m_message;
};

// A text that does not parse as a number: "'%s' is not a valid floating point value".
class EConvertError : public EAppError {
public:
    using EAppError::EAppError;
};

// A file that cannot be written: "Unable to write to %s".
class EWriteError : public EAppError {
public:
    using EAppError::EAppError;
};

// Throws the write error of a file: "Unable to write to <file>".
[[noreturn]] void ThrowWriteError(const QString &fileName);

// The text of an escaped error as the user sees it: a full stop is added when it has none.
QString ErrorTextForDisplay(const QString &message);
