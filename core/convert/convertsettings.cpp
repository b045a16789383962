// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/convert/convertsettings.h"

#include "core/settings/profile.h"

namespace {

// Carries the conversion settings between a profile's section and TConvertSettings, and turns them
// into the options of a run. Reading starts from the defaults and replaces only what parses, so
// one bad key doesn't affect the others. Writing uses the text forms that the parsers of the rule
// read back.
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
    TConvertSettings settings;
    TConvertRule &rule = settings.Rule;
    if (const std::optional<TConvertTarget> target =
            ParseConvertTarget(profile.ReadString(Section, TargetKey, QString())))
        rule.Target = *target;
    // A text that is none of the rules leaves the default, "never".
    (void)ParseConvertWhen(profile.ReadString(Section, WhenKey, QString()), rule);
    // A key that is present but empty means an empty list, while a missing key keeps the default
    // "mp3". "mp3, AAC," gives "mp3" and "aac".
    if (profile.HasKey(Section, DevicePlaysKey)) {
        rule.DevicePlays.clear();
        for (const QString &format :
             profile.ReadString(Section, DevicePlaysKey, QString()).split(u','))
            if (!format.trimmed().isEmpty())
                rule.DevicePlays << format.trimmed().toLower();
    }
    const qint32 limit = profile.ReadInteger(Section, CacheLimitKey, settings.CacheLimitMB);
    // Zero is accepted as a limit; a negative number keeps the default.
    if (limit >= 0)
        settings.CacheLimitMB = limit;
    return settings;
}

void WriteConvertSettings(TProfile &profile, const TConvertSettings &settings) {
    // A file of someone who never asked for conversion stays as it was.
    if (settings == TConvertSettings() && profile.Keys(Section).isEmpty())
        return;
    // Default settings are written too once the section has keys, so that they replace the older
    // values.
    profile.WriteString(Section, TargetKey, ConvertTargetText(settings.Rule.Target));
    profile.WriteString(Section, WhenKey, ConvertWhenText(settings.Rule));
    profile.WriteString(Section, DevicePlaysKey, settings.Rule.DevicePlays.join(u','));
    profile.WriteInteger(Section, CacheLimitKey, settings.CacheLimitMB);
}
