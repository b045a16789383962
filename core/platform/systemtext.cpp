// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/systemtext.h"

#include "core/platform/pathcodec.h"

TSystemTextFile::TSystemTextFile(const QString &fileName)
    : m_file(fileName)
    , m_encoder(QStringConverter::System) {}

TSystemTextFile::~TSystemTextFile() {
    Cancel();
}

QByteArray EncodeSystemLine(QStringEncoder &encoder, const QString &line) {
#ifdef Q_OS_UNIX
    // The system's encoding is UTF-8 here, the encoding of names: a line holds a path's own
    // bytes, also where the name holds bytes that are not UTF-8.
    Q_UNUSED(encoder);
    QByteArray bytes = ToNativeName(line);
#else
    QByteArray bytes = encoder.encode(line);
#endif
    bytes.append("\r\n");
    return bytes;
}

bool TSystemTextFile::Open() {
    if (!m_file.open(QIODevice::WriteOnly)) {
        m_failed = true;
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

bool TSystemTextFile::WriteLine(const QString &line) {
    if (m_failed || !m_file.isOpen())
        return false;
    const QByteArray bytes = EncodeSystemLine(m_encoder, line);
    if (m_file.write(bytes) != bytes.size())
        return Fail();
    return true;
}

bool TSystemTextFile::Commit() {
    if (m_failed || !m_file.isOpen())
        return false;
    // A write that only reached the buffer may fail on its way to the disk; without these
    // checks a cut-off file would take the place of the earlier one.
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError)
        return Fail();
    if (!m_file.commit()) {
        m_failed = true;
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

void TSystemTextFile::Cancel() {
    if (!m_file.isOpen())
        return;
    m_file.cancelWriting();
    m_file.commit(); // after cancelWriting() this only removes the temporary file
}

bool TSystemTextFile::Fail() {
    m_failed = true;
    m_error = m_file.errorString();
    Cancel();
    return false;
}
