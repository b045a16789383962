// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSaveFile>
#include <QString>
#include <QStringEncoder>

// A text file written line by line in the system's encoding, each line ended by CR LF, with no
// byte-order mark. The file appears under its name only on Commit(), whole; until then, and
// after any failure, a file of that name keeps its earlier content.
class TSystemTextFile {
public:
    explicit TSystemTextFile(const QString &fileName);
    ~TSystemTextFile();
    TSystemTextFile(const TSystemTextFile &) = delete;
    TSystemTextFile &operator=(const TSystemTextFile &) = delete;

    // Each returns false on failure; ErrorString() then tells why. After a failure nothing
    // more is written and the file is left as it was.
    bool Open();
    bool WriteLine(const QString &line);
    bool Commit();
    // Gives up: the file is left as it was before Open().
    void Cancel();

    QString ErrorString() const { return m_error; }

private:
    bool Fail();

    QSaveFile m_file;
    QStringEncoder m_encoder;
    bool m_failed = false;
    QString m_error;
};

// One line in the system's encoding with its CR LF.
QByteArray EncodeSystemLine(QStringEncoder &encoder, const QString &line);
