// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// What a file is converted into: the format and its quality.
enum class TConvertFormat { Opus, Mp3, Aac };

struct TConvertTarget {
    TConvertFormat Format = TConvertFormat::Opus;
    // kbit/s for Opus (VBR) and AAC; the LAME quality level V0 to V9 for MP3.
    int Quality = 128;

    friend bool operator==(const TConvertTarget &, const TConvertTarget &) = default;
};

// Opus 128 kbit/s, MP3 V2, AAC 192 kbit/s.
TConvertTarget DefaultConvertTarget(TConvertFormat format);

// "opus:128", "mp3:v2", "aac:192": the form of the command line and of the settings file.
QString ConvertTargetText(const TConvertTarget &target);
// The same back; a format name alone takes its default quality. Nothing for a text that names
// no format or a quality out of range (Opus 6 to 510, AAC 32 to 512 kbit/s, MP3 v0 to v9).
std::optional<TConvertTarget> ParseConvertTarget(const QString &text);

// The extension of a converted file, with its dot: ".opus", ".mp3", ".m4a".
QString ConvertedExtension(const TConvertTarget &target);
// The short format name that a probe gives files of this target ("opus", "mp3", "aac").
QString ConvertedFormatName(const TConvertTarget &target);
// The bit rate the target averages on music, in bit/s (for MP3 the table of LAME's levels).
qint64 NominalBitRate(const TConvertTarget &target);

// When a file is converted.
enum class TConvertWhen {
    Never,        // every file is copied as it is
    Lossless,     // FLAC, WAV, ALAC, APE, WavPack and other lossless formats
    AboveBitRate, // files whose bit rate is above AboveKbps
    Unsupported,  // files whose format is not among the device's
    Always,
};

// The conversion rule of a run.
struct TConvertRule {
    TConvertTarget Target;
    TConvertWhen When = TConvertWhen::Never;
    int AboveKbps = 256;
    // The formats the device plays, as a probe names them ("mp3", "aac", "flac", ...).
    QStringList DevicePlays = {QStringLiteral("mp3")};

    bool IsActive() const { return When != TConvertWhen::Never; }
    friend bool operator==(const TConvertRule &, const TConvertRule &) = default;
};

// "never", "lossless", "above:320", "unsupported", "always".
QString ConvertWhenText(const TConvertRule &rule);
// Sets When (and AboveKbps for "above:KBPS", 8 to 9999) from such a text; false, and the rule
// unchanged, for a text that is none of them.
bool ParseConvertWhen(const QString &text, TConvertRule &rule);

// What a probe of a source tells: read from its headers.
struct TAudioProbe {
    QString Format; // the short name: "flac", "wav", "mp3", "aac", "opus", "vorbis", ...
    bool Lossless = false;
    qint64 BitRate = 0; // bit/s of the sound, 0 when unknown
    qint64 DurationMs = 0;
    int SampleRate = 0;
    int Channels = 0;
    qint64 TagBytes = 0;   // the text of the tags that a conversion carries over
    qint64 CoverBytes = 0; // the front cover's picture, 0 when there is none
};

// Whether one file is converted under the rule. A file already in the target's format at about
// the target's bit rate or below is copied as it is: converting it again only loses quality.
bool ShouldConvert(const TConvertRule &rule, const TAudioProbe &probe);

// The size that converting the file will most likely give, in bytes: its length at the target's
// bit rate, with the container's framing, the tags and the cover.
qint64 EstimateConvertedSize(const TAudioProbe &probe, const TConvertTarget &target);

// The name of the converted file: the source's name with the target's extension in place of
// its own ("a.flac" → "a.opus"; a name without one gets it added).
QString ConvertedFileName(const QString &sourceName, const TConvertTarget &target);
