// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/storedsettings.h"

#include "core/settings/extlist.h"

#include "core/settings/profile.h"

#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

namespace {

// Section and key names of the settings file.
namespace Ini {
// Translates between a TProfile and the plain values of TStoredSettings, in both directions.
// Loading parses the file, walks the ValueKeys table, reads the lists, bounds and widths with
// helpers, and replaces window numbers that are out of range by defaults. Saving parses the
// existing file first, lays the values over it and replaces the file. Tag, convert, layout,
// language and device settings are left to functions declared elsewhere, which work on the same
// profile. Both directions share these names, so a changed name makes the values in existing files
// read as defaults.
const QString Path = QStringLiteral("Path");
const QString DirIn = QStringLiteral("DirIn");
const QString DirOut = QStringLiteral("DirOut");
const QString Name = QStringLiteral("Name");
const QString CheckName = QStringLiteral("CheckName");
const QString FiltrList = QStringLiteral("FiltrList");
const QString ExtInList = QStringLiteral("ExtInList");
const QString ExtAll = QStringLiteral("ExtAll");
const QString Size = QStringLiteral("Size");
const QString NeedSize = QStringLiteral("NeedSize");
const QString WinAmp = QStringLiteral("WinAmp");
const QString CheckWinAmp = QStringLiteral("CheckWinAmp");
const QString Fill = QStringLiteral("Fill");
const QString CheckFill = QStringLiteral("CheckFill");
const QString FreeSpace = QStringLiteral("FreeSpace");
const QString CheckFreeSpace = QStringLiteral("CheckFreeSpace");
const QString DevicePlaylist = QStringLiteral("DevicePlaylist");
const QString CheckDevicePlaylist = QStringLiteral("CheckDevicePlaylist");
const QString Fresh = QStringLiteral("Fresh");
const QString CheckFresh = QStringLiteral("CheckFresh");
const QString FreshRuns = QStringLiteral("FreshRuns");
const QString Balance = QStringLiteral("Balance");
const QString CheckBalance = QStringLiteral("CheckBalance");
const QString Extension = QStringLiteral("Extension");
const QString ExclusionFolders = QStringLiteral("ExclusionFolders");
const QString RowCount = QStringLiteral("RowCount");
const QString FormSize = QStringLiteral("FormSize");
const QString WindowsState = QStringLiteral("WindowsState");
const QString PanelSize = QStringLiteral("PanelSize");
const QString FileGridSize = QStringLiteral("FileGridSize");
const QString CopyGridSize = QStringLiteral("CopyGridSize");
const QString Normal = QStringLiteral("wsNormal");
const QString Maximized = QStringLiteral("wsMaximized");
} // namespace Ini

// The plain values of the settings file: where each lives and which member holds it. The
// member initialisers of TStoredSettings (and DefaultStoredSettings) are their defaults. A new
// setting is a member and a row; the rows are written in this order.
struct TValueKey {
    QString section;
    QString key;
    // The type of the member pointer also decides how the text is parsed and written. A further
    // type here needs a lambda in both ReadValue and WriteValue, or std::visit does not compile.
    std::variant<QString TStoredSettings::*, bool TStoredSettings::*, int TStoredSettings::*> field;
};
// The rows copy the Ini strings while the program starts. That works because objects of one source
// file are initialised from top to bottom, so the names have to stay above this table and in this
// file.
const TValueKey ValueKeys[] = {
    {Ini::Path, Ini::DirIn, &TStoredSettings::DirIn},
    {Ini::Path, Ini::DirOut, &TStoredSettings::DirOut},
    {Ini::Name, Ini::CheckName, &TStoredSettings::CheckName},
    {Ini::FiltrList, Ini::ExtInList, &TStoredSettings::ExtInList},
    {Ini::FiltrList, Ini::ExtAll, &TStoredSettings::ExtAll},
    {Ini::Size, Ini::NeedSize, &TStoredSettings::NeedSize},
    {Ini::WinAmp, Ini::CheckWinAmp, &TStoredSettings::CheckWinAmp},
    {Ini::Fill, Ini::CheckFill, &TStoredSettings::CheckFill},
    {Ini::FreeSpace, Ini::CheckFreeSpace, &TStoredSettings::CheckFreeSpace},
    {Ini::DevicePlaylist, Ini::CheckDevicePlaylist, &TStoredSettings::CheckDevicePlaylist},
    {Ini::Fresh, Ini::CheckFresh, &TStoredSettings::CheckFresh},
    {Ini::Fresh, Ini::FreshRuns, &TStoredSettings::FreshRuns},
    {Ini::Balance, Ini::CheckBalance, &TStoredSettings::CheckBalance},
};

// Joins several lambdas into one object whose call operator is overloaded, so that std::visit
// picks the lambda by the type held in the variant. The using line is needed because call
// operators inherited from different bases would otherwise be ambiguous.
template <typename... Ts>
struct TOverloaded : Ts... {
    using Ts::operator()...;
};
// Lets the compiler deduce the base types from the lambdas between the braces, whose types cannot
// be spelled out.
template <typename... Ts>
TOverloaded(Ts...) -> TOverloaded<Ts...>;

// Fills the one member of s that the row points to. The same member of defaults serves as the
// fallback, so an absent key gives, for example, FreshRuns = 5 without a default being repeated in
// the table.
void ReadValue(const TProfile &profile, const TValueKey &k, const TStoredSettings &defaults,
               TStoredSettings &s) {
    std::visit(TOverloaded{
                   [&](QString TStoredSettings::*f) {
                       s.*f = profile.ReadString(k.section, k.key, defaults.*f);
                   },
                   [&](bool TStoredSettings::*f) {
                       s.*f = profile.ReadBool(k.section, k.key, defaults.*f);
                   },
                   [&](int TStoredSettings::*f) {
                       s.*f = profile.ReadInteger(k.section, k.key, defaults.*f);
                   },
               },
               k.field);
}

// The counterpart of ReadValue: the same row picks the same section, key and member, so a value
// written here is found again on loading.
void WriteValue(TProfile &profile, const TValueKey &k, const TStoredSettings &s) {
    std::visit(
        TOverloaded{
            [&](QString TStoredSettings::*f) { profile.WriteString(k.section, k.key, s.*f); },
            [&](bool TStoredSettings::*f) { profile.WriteBool(k.section, k.key, s.*f); },
            [&](int TStoredSettings::*f) { profile.WriteInteger(k.section, k.key, s.*f); },
        },
        k.field);
}

// The four keys of a stored position and size, in the order they are read and written.
struct TBoundsKey {
    QString key;
    // Points to a member rather than to a value, so one table serves reading into any
    // TStoredBounds and writing from it.
    int TStoredBounds::*field;
};
const TBoundsKey BoundsKeys[] = {{QStringLiteral("Left"), &TStoredBounds::Left},
                                 {QStringLiteral("Top"), &TStoredBounds::Top},
                                 {QStringLiteral("Height"), &TStoredBounds::Height},
                                 {QStringLiteral("Width"), &TStoredBounds::Width}};

// Each key falls back on its own: a section that holds just Left=10 gives that Left together with
// the default Top, Height and Width. Ranges are not checked here; KeepInSaneRanges does that
// later.
TStoredBounds ReadBounds(const TProfile &profile, const QString &section,
                         const TStoredBounds &defaults) {
    TStoredBounds bounds;
    for (const TBoundsKey &k : BoundsKeys)
        bounds.*k.field = profile.ReadInteger(section, k.key, defaults.*k.field);
    return bounds;
}

void WriteBounds(TProfile &profile, const QString &section, const TStoredBounds &bounds) {
    for (const TBoundsKey &k : BoundsKeys)
        profile.WriteInteger(section, k.key, bounds.*k.field);
}

// The number keeps the columns apart within one section: column 0 is "Width0" and column 2 is
// "Width2". The plain "Width" is a key of BoundsKeys.
QString WidthKey(int column) {
    return QStringLiteral("Width") + QString::number(column);
}

TColumnWidths ReadWidths(const TProfile &profile, const QString &section,
                         const TColumnWidths &defaults) {
    // The loops here and in WriteWidths count to 3, the size of TColumnWidths. If the array grew
    // and the loops did not, the added columns would read as 0 instead of their defaults.
    TColumnWidths widths{};
    for (int column = 0; column < 3; ++column)
        widths[column] = profile.ReadInteger(section, WidthKey(column), defaults[column]);
    return widths;
}

void WriteWidths(TProfile &profile, const QString &section, const TColumnWidths &widths) {
    for (int column = 0; column < 3; ++column)
        profile.WriteInteger(section, WidthKey(column), widths[column]);
}

// How many keys of a section are row numbers: "RowCount" counts no more rows than these.
int NumberedKeyCount(const TProfile &profile, const QString &section) {
    int count = 0;
    for (const QString &key : profile.Keys(section)) {
        bool ok = false;
        // The conversion stands first because it sets ok; && evaluates from left to right. A key
        // such as "RowCount" converts to 0 with ok false and is therefore not counted.
        if (key.toInt(&ok, 10) >= 0 && ok)
            ++count;
    }
    return count;
}

// Rows are numbered from 0, so the last of N rows has the key N - 1. With RowCount=3 and the keys
// "0", "1" and "2", the key "2" is checked first, then "0" and "1" are read and the last row is
// appended. A gap in the middle reads as an empty row. The single empty row returned for an
// unusable list is what ResetUnusableSettingsPage recognises.
QStringList ReadExtensions(const TProfile &profile) {
    // A count of 0 or below becomes 1, so that rows - 1 is never negative. Without "RowCount" two
    // rows are assumed, and the key "1" decides whether the list is usable.
    const int rows = std::max(1, profile.ReadInteger(Ini::Extension, Ini::RowCount, 2));
    // A list whose last row is empty is replaced by the defaults anyway, so its other rows
    // are not read. Nor are they when the count claims more rows than the section has keys:
    // the list is damaged, and a huge count must not mean a huge list.
    const QString last = profile.ReadString(Ini::Extension, QString::number(rows - 1), QString());
    // The comparison allows more numbered keys than rows, since surplus keys do no harm.
    // RowCount=1000000 in a section with three numbered keys is refused even if the key "999999"
    // is among them, so the reserve below is bounded by what the section really holds.
    if (last.isEmpty() || rows > NumberedKeyCount(profile, Ini::Extension))
        return {QString()};
    QStringList extensions;
    extensions.reserve(rows);
    for (int row = 0; row < rows - 1; ++row)
        extensions << profile.ReadString(Ini::Extension, QString::number(row), QString());
    extensions << last;
    return extensions;
}

// What a screen can show: window systems keep positions and sizes in 16 bits.
constexpr int MaxScreenCoordinate = 32767;
// The widest a table's column is taken to be.
constexpr int MaxColumnWidth = 8000;

// Both limits are allowed values. A number outside them is not moved to the nearest limit: a width
// of 9000 in a column whose default is 381 becomes 381, not 8000.
void KeepInRange(int &value, int min, int max, int defaultValue) {
    if (value < min || value > max)
        value = defaultValue;
}

// Positions may be negative, as on a screen to the left of the main one, while sizes start at 0.
// Each number is judged alone, so a Left of 40000 falls back to its default and a valid Top beside
// it is kept.
void KeepInRange(TStoredBounds &bounds, const TStoredBounds &defaults) {
    KeepInRange(bounds.Left, -MaxScreenCoordinate, MaxScreenCoordinate, defaults.Left);
    KeepInRange(bounds.Top, -MaxScreenCoordinate, MaxScreenCoordinate, defaults.Top);
    KeepInRange(bounds.Height, 0, MaxScreenCoordinate, defaults.Height);
    KeepInRange(bounds.Width, 0, MaxScreenCoordinate, defaults.Width);
}

void KeepInRange(TColumnWidths &widths, const TColumnWidths &defaults) {
    for (std::size_t column = 0; column < widths.size(); ++column)
        KeepInRange(widths[column], 0, MaxColumnWidth, defaults[column]);
}

// Every number read is brought into a range the window can use; one outside reads as its
// default, so that no file, however damaged, makes the window's arithmetic overflow.
void KeepInSaneRanges(TStoredSettings &s, const TStoredSettings &defaults) {
    KeepInRange(s.Form, defaults.Form);
    KeepInRange(s.Panel, defaults.Panel);
    KeepInRange(s.FileGridWidths, defaults.FileGridWidths);
    KeepInRange(s.CopyGridWidths, defaults.CopyGridWidths);
}

} // namespace

// The folders are joined with "/" as they are: "/opt/p" gives "/opt/p/In" and "/opt/p/Out".
// Whether the folders exist is not looked at here.
TStoredSettings DefaultStoredSettings(const QString &programDir) {
    TStoredSettings settings;
    settings.DirIn = programDir + QStringLiteral("/In");
    settings.DirOut = programDir + QStringLiteral("/Out");
    return settings;
}

// ExclusionFolders stays empty and Minimized stays false in the result. WriteStoredSettings
// rewrites the folder section from the member, so a caller that saves this result has to fill in
// the folders first, or the stored ones are erased.
TStoredSettings ReadStoredSettings(const TProfile &profile, const QString &programDir) {
    const TStoredSettings defaults = DefaultStoredSettings(programDir);
    TStoredSettings s;
    for (const TValueKey &k : ValueKeys)
        ReadValue(profile, k, defaults, s);
    s.Extensions = ReadExtensions(profile);
    s.Form = ReadBounds(profile, Ini::FormSize, defaults.Form);
    // Only the exact text maximizes; anything else is the normal state.
    s.Maximized =
        profile.ReadString(Ini::FormSize, Ini::WindowsState, Ini::Normal) == Ini::Maximized;
    s.Panel = ReadBounds(profile, Ini::PanelSize, defaults.Panel);
    s.FileGridWidths = ReadWidths(profile, Ini::FileGridSize, defaults.FileGridWidths);
    s.CopyGridWidths = ReadWidths(profile, Ini::CopyGridSize, defaults.CopyGridWidths);
    s.Selection = ReadTagFilter(profile);
    s.Music = ReadTagDrawOptions(profile);
    // Has to follow the reads of both bounds and both width sets, since it checks what they stored
    // in s. The values read after it are not among those it looks at.
    KeepInSaneRanges(s, defaults);
    s.Convert = ReadConvertSettings(profile);
    s.Layout = ReadDeviceLayoutSettings(profile, DeviceLayoutSection());
    s.Language = ReadInterfaceLanguage(profile);
    s.Devices = ReadDeviceProfiles(profile);
    return s;
}

// Changes the profile in memory and touches no file. Apart from the two sections erased below,
// values are laid over what the profile already holds, which is how foreign keys and skipped
// window values survive.
void WriteStoredSettings(TProfile &profile, const TStoredSettings &s) {
    for (const TValueKey &k : ValueKeys)
        WriteValue(profile, k, s);
    WriteTagFilter(profile, s.Selection);
    WriteTagDrawOptions(profile, s.Music);

    // Without the erasure a shortened list would leave old rows behind: going from five rows to
    // three would keep the keys "3" and "4", and NumberedKeyCount would count them.
    profile.EraseSection(Ini::Extension);
    profile.WriteInteger(Ini::Extension, Ini::RowCount, static_cast<qint32>(s.Extensions.size()));
    for (qsizetype row = 0; row < s.Extensions.size(); ++row)
        profile.WriteString(Ini::Extension, QString::number(row), s.Extensions[row]);

    // These rows are numbered from 1, unlike those of "Extension", because ReadExclusionFolders
    // asks for "1" up to the count. Two folders become the keys "1" and "2" with RowCount=2; no
    // folders leave just RowCount=0.
    profile.EraseSection(Ini::ExclusionFolders);
    qint32 count = 0;
    for (const QString &folder : s.ExclusionFolders)
        profile.WriteString(Ini::ExclusionFolders, QString::number(++count), folder);
    profile.WriteInteger(Ini::ExclusionFolders, Ini::RowCount, count);

    // While maximized the file keeps the last bounds of the normal state.
    if (!s.Maximized)
        WriteBounds(profile, Ini::FormSize, s.Form);
    // A window minimized from the maximized state has both flags set, so neither its bounds nor
    // its state is written and the file keeps both.
    if (!s.Minimized)
        profile.WriteString(Ini::FormSize, Ini::WindowsState,
                            s.Maximized ? Ini::Maximized : Ini::Normal);
    WriteBounds(profile, Ini::PanelSize, s.Panel);
    WriteWidths(profile, Ini::FileGridSize, s.FileGridWidths);
    WriteWidths(profile, Ini::CopyGridSize, s.CopyGridWidths);
    WriteConvertSettings(profile, s.Convert);
    WriteDeviceLayoutSettings(profile, DeviceLayoutSection(), s.Layout);
    WriteInterfaceLanguage(profile, s.Language);
    // Visits only the devices in the map; the loop itself erases nothing for a device that is
    // absent from it.
    for (const auto &[uuid, device] : s.Devices)
        WriteDeviceProfile(profile, uuid, device);
}

// An absent or malformed count reads as 0 and ends here. A negative count passes this test but
// still gives nothing, because no row number lies between 1 and it.
QStringList ReadExclusionFolders(const TProfile &profile) {
    if (profile.ReadInteger(Ini::ExclusionFolders, Ini::RowCount, 0) == 0)
        return {};
    const qint32 count = profile.ReadInteger(Ini::ExclusionFolders, Ini::RowCount, 1);
    // Only the keys that are there are looked at, so that a damaged "RowCount" does not
    // mean billions of lookups.
    return profile.NumberedValues(Ini::ExclusionFolders, count);
}

TStoredSettings LoadStoredSettings(const QString &fileName, const QString &programDir) {
    return ReadStoredSettings(TProfile::FromFile(fileName), programDir);
}

void SaveStoredSettings(const QString &fileName, const TStoredSettings &settings) {
    // Reading the present content first is what preserves keys this program does not know. If the
    // read throws, nothing has been written yet.
    TProfile profile = TProfile::ForUpdate(fileName);
    WriteStoredSettings(profile, settings);
    profile.SaveToFile(fileName);
}

// Plain member defaults are enough here, as the folders that depend on the program's directory are
// not reset. Window bounds, language, converting, device profiles and unmarked folders also keep
// their values. A new option of the page needs a line here, or the reset passes it over.
void ResetSettingsPage(TStoredSettings &settings) {
    const TStoredSettings defaults;
    settings.CheckName = defaults.CheckName;
    settings.CheckWinAmp = defaults.CheckWinAmp;
    settings.CheckFill = defaults.CheckFill;
    settings.CheckFreeSpace = defaults.CheckFreeSpace;
    settings.CheckDevicePlaylist = defaults.CheckDevicePlaylist;
    settings.CheckFresh = defaults.CheckFresh;
    settings.FreshRuns = defaults.FreshRuns;
    settings.CheckBalance = defaults.CheckBalance;
    settings.Selection = defaults.Selection;
    settings.Music = defaults.Music;
    settings.Layout = defaults.Layout;
    settings.ExtInList = defaults.ExtInList;
    settings.ExtAll = defaults.ExtAll;
    settings.NeedSize = defaults.NeedSize;
    // Taken from DefaultExtListRows because the member's own default is one empty row, the very
    // mark of an unusable list.
    settings.Extensions = DefaultExtListRows();
}

bool ResetUnusableSettingsPage(TStoredSettings &settings) {
    // The test for an empty list has to come first, since constLast may not be called on a list
    // without rows. Both an empty list and an empty last row lead to the reset.
    if (!settings.Extensions.isEmpty() && !settings.Extensions.constLast().isEmpty())
        return false;
    ResetSettingsPage(settings);
    return true;
}
