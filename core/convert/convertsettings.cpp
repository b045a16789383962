// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/convert/convertsettings.h"

#include "core/settings/profile.h"

namespace {

// Turns the conversion settings into text keys of a settings file section and back. The overloads
// without a section name pass the shared "Convert" section on to the ones that take it, which hold
// all the logic, so a device's own section is treated alike. Reading starts from the defaults and
// replaces only what parses.
const QString Section = QStringLiteral("Convert");
const QString TargetKey = QStringLiteral("Target");
const QString WhenKey = QStringLiteral("When");
const QString DevicePlaysKey = QStringLiteral("DevicePlays");
const QString CacheLimitKey = QStringLiteral("CacheLimitMB");

} // namespace

TConvertOptions TConvertSettings::Options() const {
    TConvertOptions options;
    options.Rule = Rule;
    // Widened before multiplying: the default 5120 MB is 5368709120 bytes, more than 32 bits hold.
    options.CacheLimit = qint64(CacheLimitMB) * 1024 * 1024;
    return options;
}

TConvertSettings ReadConvertSettings(const TProfile &profile) {
    return ReadConvertSettings(profile, Section);
}

void WriteConvertSettings(TProfile &profile, const TConvertSettings &settings) {
    WriteConvertSettings(profile, Section, settings);
}

TConvertSettings ReadConvertSettings(const TProfile &profile, const QString &section) {
    TConvertSettings settings;
    TConvertRule &rule = settings.Rule;
    if (const std::optional<TConvertTarget> target =
            ParseConvertTarget(profile.ReadString(section, TargetKey, QString())))
        rule.Target = *target;
    // A text that is none of the rules leaves the default, "never".
    (void)ParseConvertWhen(profile.ReadString(section, WhenKey, QString()), rule);
    // A missing key keeps the default "mp3", while a key that is present but blank gives an empty
    // list. " MP3,,Flac" is read as "mp3" and "flac".
    if (profile.HasKey(section, DevicePlaysKey)) {
        rule.DevicePlays.clear();
        for (const QString &format :
             profile.ReadString(section, DevicePlaysKey, QString()).split(u','))
            if (!format.trimmed().isEmpty())
                rule.DevicePlays << format.trimmed().toLower();
    }
    const qint32 limit = profile.ReadInteger(section, CacheLimitKey, settings.CacheLimitMB);
    // Zero is kept as a limit; a negative number leaves the default.
    if (limit >= 0)
        settings.CacheLimitMB = limit;
    return settings;
}

void WriteConvertSettings(TProfile &profile, const QString &section,
                          const TConvertSettings &settings) {
    // A file of someone who never asked for conversion stays as it was.
    if (settings == TConvertSettings()) {
        // One key already there is enough for all four to be written; otherwise going back to the
        // defaults would leave the earlier choice in the file.
        bool kept = false;
        for (const QString &key : {TargetKey, WhenKey, DevicePlaysKey, CacheLimitKey})
            kept = kept || profile.HasKey(section, key);
        if (!kept)
            return;
    }
    profile.WriteString(section, TargetKey, ConvertTargetText(settings.Rule.Target));
    profile.WriteString(section, WhenKey, ConvertWhenText(settings.Rule));
    profile.WriteString(section, DevicePlaysKey, settings.Rule.DevicePlays.join(u','));
    profile.WriteInteger(section, CacheLimitKey, settings.CacheLimitMB);
}
