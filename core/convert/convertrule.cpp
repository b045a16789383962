// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/convert/convertrule.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// LAME's average bit rates on music for V0 to V9, in kbit/s.
constexpr std::array<int, 10> LameLevelKbps = {245, 225, 190, 175, 165, 130, 115, 100, 85, 65};

// These names serve three uses that must stay in step: the text that ConvertTargetText writes, the
// names ParseConvertTarget accepts, and the comparison with a probe's format in ShouldConvert.
QString FormatName(TConvertFormat format) {
    switch (format) {
    case TConvertFormat::Opus:
        return QStringLiteral("opus");
    case TConvertFormat::Mp3:
        return QStringLiteral("mp3");
    case TConvertFormat::Aac:
        return QStringLiteral("aac");
    }
    return {};
}

// Both bounds belong to the range. An empty text fails the conversion and gives nothing, so a
// quality left blank is never read as 0.
std::optional<int> NumberIn(const QString &text, int low, int high) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

TConvertTarget DefaultConvertTarget(TConvertFormat format) {
    switch (format) {
    case TConvertFormat::Opus:
        return {format, 128};
    case TConvertFormat::Mp3:
        // The unit follows the format: 2 is a LAME level here, where a lower number means a higher
        // bit rate, while the other two are in kbit/s.
        return {format, 2};
    case TConvertFormat::Aac:
        return {format, 192};
    }
    return {};
}

// The cache puts this text into the key of each converted file, so a change of its form makes the
// files already cached impossible to find, besides changing what ParseConvertTarget must read.
QString ConvertTargetText(const TConvertTarget &target) {
    const QString quality = target.Format == TConvertFormat::Mp3
                                ? QLatin1Char('v') + QString::number(target.Quality)
                                : QString::number(target.Quality);
    return FormatName(target.Format) + QLatin1Char(':') + quality;
}

std::optional<TConvertTarget> ParseConvertTarget(const QString &text) {
    const QString lower = text.trimmed().toLower();
    const qsizetype colon = lower.indexOf(QLatin1Char(':'));
    const QString name = colon < 0 ? lower : lower.left(colon);
    const QString quality = colon < 0 ? QString() : lower.mid(colon + 1);
    for (const TConvertFormat format :
         {TConvertFormat::Opus, TConvertFormat::Mp3, TConvertFormat::Aac}) {
        if (name != FormatName(format))
            continue;
        TConvertTarget target = DefaultConvertTarget(format);
        // Only a missing colon selects the default quality. "opus" gives 128, but "opus:" goes on
        // with an empty quality and is refused below.
        if (colon < 0)
            return target;
        // MP3 needs its "v": "MP3:V2" is lowered to "mp3:v2" and gives level 2, while "mp3:2"
        // gives nothing.
        std::optional<int> value;
        if (format == TConvertFormat::Mp3)
            value = quality.startsWith(QLatin1Char('v')) ? NumberIn(quality.mid(1), 0, 9)
                                                         : std::nullopt;
        else if (format == TConvertFormat::Opus)
            value = NumberIn(quality, 6, 510);
        else
            value = NumberIn(quality, 32, 512);
        if (!value)
            return std::nullopt;
        target.Quality = *value;
        return target;
    }
    return std::nullopt;
}

// AAC goes into an .m4a file, so the extension can't be derived from the format name. Both the
// cache's file names and the names on the target end with it.
QString ConvertedExtension(const TConvertTarget &target) {
    switch (target.Format) {
    case TConvertFormat::Opus:
        return QStringLiteral(".opus");
    case TConvertFormat::Mp3:
        return QStringLiteral(".mp3");
    case TConvertFormat::Aac:
        return QStringLiteral(".m4a");
    }
    return {};
}

QString ConvertedFormatName(const TConvertTarget &target) {
    return FormatName(target.Format);
}

qint64 NominalBitRate(const TConvertTarget &target) {
    // Quality is a plain field that can be set without the parser, so the clamp keeps the table
    // index within 0 to 9. V2 gives 190 * 1000 = 190000 bit/s.
    if (target.Format == TConvertFormat::Mp3)
        return qint64(LameLevelKbps[std::clamp(target.Quality, 0, 9)]) * 1000;
    return qint64(target.Quality) * 1000;
}

// AboveKbps is written only for the "above:" form. Under another rule its value is not part of the
// text, and reading the text back can't restore it.
QString ConvertWhenText(const TConvertRule &rule) {
    switch (rule.When) {
    case TConvertWhen::Never:
        return QStringLiteral("never");
    case TConvertWhen::Lossless:
        return QStringLiteral("lossless");
    case TConvertWhen::AboveBitRate:
        return QStringLiteral("above:") + QString::number(rule.AboveKbps);
    case TConvertWhen::Unsupported:
        return QStringLiteral("unsupported");
    case TConvertWhen::Always:
        return QStringLiteral("always");
    }
    return {};
}

bool ParseConvertWhen(const QString &text, TConvertRule &rule) {
    const QString lower = text.trimmed().toLower();
    if (lower.startsWith(QStringLiteral("above:"))) {
        // The number starts after the six characters of "above:". It is checked before the rule is
        // touched, so "above:5" returns false with When and AboveKbps as they were.
        const std::optional<int> kbps = NumberIn(lower.mid(6), 8, 9999);
        if (!kbps)
            return false;
        rule.When = TConvertWhen::AboveBitRate;
        rule.AboveKbps = *kbps;
        return true;
    }
    static const std::array<std::pair<const char *, TConvertWhen>, 4> Names = {{
        {"never", TConvertWhen::Never},
        {"lossless", TConvertWhen::Lossless},
        {"unsupported", TConvertWhen::Unsupported},
        {"always", TConvertWhen::Always},
    }};
    for (const auto &[name, when] : Names) {
        if (lower == QLatin1String(name)) {
            // AboveKbps keeps its earlier value here, as these names carry no number.
            rule.When = when;
            return true;
        }
    }
    return false;
}

bool ShouldConvert(const TConvertRule &rule, const TAudioProbe &probe) {
    if (rule.When == TConvertWhen::Never)
        return false;
    // A tenth above the target leaves room for the spread of a VBR encoder's rates.
    const bool alreadyTarget = probe.Format == ConvertedFormatName(rule.Target) &&
                               probe.BitRate > 0 &&
                               probe.BitRate <= NominalBitRate(rule.Target) * 11 / 10;
    // This comes before the switch, so it holds even for Always and Unsupported. With Opus 128 the
    // bound is 128000 * 11 / 10 = 140800 bit/s: an Opus file at 140000 is copied, one at 150000 is
    // left to the rule. An unknown rate of 0 doesn't count as already fitting.
    if (alreadyTarget)
        return false;
    switch (rule.When) {
    case TConvertWhen::Never:
        return false;
    case TConvertWhen::Lossless:
        return probe.Lossless;
    case TConvertWhen::AboveBitRate:
        // The bound itself is not above: with 320, a file of 320000 bit/s is copied. So is one
        // whose rate is unknown, since 0 never exceeds it.
        return probe.BitRate > qint64(rule.AboveKbps) * 1000;
    case TConvertWhen::Unsupported:
        return !rule.DevicePlays.contains(probe.Format, Qt::CaseInsensitive);
    case TConvertWhen::Always:
        return true;
    }
    return false;
}

// The sound's bytes come first, then what each container adds. For 200 s at Opus 128 the sound
// takes 200 * 128000 / 8 = 3200000 bytes. With an unknown duration of 0 only the fixed part, the
// tags and the cover remain.
qint64 EstimateConvertedSize(const TAudioProbe &probe, const TConvertTarget &target) {
    const double seconds = double(probe.DurationMs) / 1000.0;
    const double bitRate = double(NominalBitRate(target));
    double bytes = seconds * bitRate / 8.0;
    switch (target.Format) {
    case TConvertFormat::Opus: {
        // 50 packets a second, each with its lacing values, and a page header a second; the
        // cover goes in base64 into a comment.
        const double packet = bitRate / 8.0 / 50.0;
        // A packet takes one lacing value per full 255 bytes and one more to end it. At 128 kbit/s
        // a packet has 320 bytes, hence 2 values, and a second costs 50 * 2 + 27 = 127 bytes.
        bytes += seconds * (50.0 * (std::floor(packet / 255.0) + 1.0) + 27.0);
        bytes += 1000.0 + double(probe.TagBytes) * 1.1;
        // Without this check a file that has no cover would still be charged for the 64 extra
        // bytes.
        if (probe.CoverBytes > 0)
            bytes += double(probe.CoverBytes + 64) * 4.0 / 3.0;
        break;
    }
    case TConvertFormat::Aac: {
        // A frame of 1024 samples costs 4 bytes in the sample-size table, and a little more
        // in the chunk tables.
        const double rate = probe.SampleRate > 0 ? double(probe.SampleRate) : 44100.0;
        bytes += seconds * rate / 1024.0 * 4.5;
        bytes += 1500.0 + double(probe.TagBytes) * 1.5 + double(probe.CoverBytes);
        break;
    }
    case TConvertFormat::Mp3:
        // The frame headers count in the bit rate; the information frame and the tags do not.
        bytes += 1200.0 + double(probe.TagBytes) * 1.5 + double(probe.CoverBytes);
        break;
    }
    return qint64(bytes);
}

QString ConvertedFileName(const QString &sourceName, const TConvertTarget &target) {
    // Without a slash this is -1, so the test below compares the dot with 0: ".flac" keeps its
    // whole name and becomes ".flac.opus". A dot in a folder's name lies before the slash and is
    // not cut at: "a.b/track" becomes "a.b/track.opus".
    const qsizetype slash = sourceName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = sourceName.lastIndexOf(QLatin1Char('.'));
    // A leading dot names a hidden file, not an extension.
    const QString stem = dot > slash + 1 ? sourceName.left(dot) : sourceName;
    return stem + ConvertedExtension(target);
}
