// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Sound files made by the tests with FFmpeg's libraries: a stereo tone (440 Hz left, 660 Hz
// right, 44.1 kHz) with a little noise, so that the encoders work as on music.
enum class TToneFormat { Flac, Wav, Mp3 };

struct TToneFile {
    TToneFormat Format = TToneFormat::Flac;
    double Seconds = 2.0;
    QMap<QString, QString> Tags; // "title", "artist", ...
    QByteArray Cover;            // a PNG picture as the front cover; none when empty
};

// Writes the file; false when the libraries refused.
bool MakeToneFile(const QString &path, const TToneFile &tone);

// A small PNG picture.
QByteArray SmallPng();

// What a test reads back from a file: its length when decoded, its tags (the container's and
// the stream's) and whether it holds a cover. Length -1 when it cannot be decoded.
struct TDecodedFile {
    qint64 DurationMs = -1;
    QMap<QString, QString> Tags; // keys in lower case
    bool HasCover = false;
    QString Codec;
};
TDecodedFile DecodeFile(const QString &path);
