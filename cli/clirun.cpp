// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/clirun.h"

#include "core/convert/convertrule.h"
#include "core/devices/deviceprofile.h"
#include "core/devices/eject.h"
#include "core/devices/refresh.h"
#include "core/devices/volumes.h"
#include "core/jobs/job.h"
#include "core/lists/draworder.h"
#include "core/lists/foldermarks.h"
#include "core/lists/folderscan.h"
#include "core/lists/formatmb.h"
#include "core/lists/randomlist.h"
#include "core/lists/stringgrid.h"
#include "core/platform/console.h"
#include "core/platform/errors.h"
#include "core/platform/pathcodec.h"
#include "core/run/runflow.h"
#include "core/run/runjobs.h"
#include "core/settings/extlist.h"
#include "core/settings/profile.h"
#include "core/settings/runhistory.h"
#include "core/settings/storedsettings.h"
#include "core/startup.h"
#include "core/tags/tagcache.h"
#include "core/tags/tagpreload.h"
#include "core/writing/devicefit.h"
#include "core/writing/playlistwords.h"
#include "core/writing/writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace {

void Print(std::FILE *stream, const QString &text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

void PrintLine(std::FILE *stream, const QString &text) {
    Print(stream, text + u'\n');
}

// A path as the file system holds it, its own bytes, so that another program given the line
// finds the file even when its name is not UTF-8.
void PrintPathLine(std::FILE *stream, const QString &path) {
    const QByteArray bytes = ToNativeName(path) + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// Input that the run cannot go on with: the reason, for one line of its own.
struct TBadInput {
    QString Reason;
};

// A path as the user gave it, made full against the folder the program was started in.
QString FullPath(const QString &path, const QString &base) {
    return QDir::cleanPath(QDir(base).absoluteFilePath(path));
}

// Everything a run needs, from the options and, where they are silent, the settings file.
struct TRunPlan {
    QString Source;
    QString Target;
    QString SizeText; // in the form of the user's locale
    TExtensionRules Rules;
    QStringList Excluded;
    bool Numbered = true;
    QString Playlist; // empty: copy
    bool Fill = false;
    bool FreeSpace = false;
    bool DevicePlaylist = false;
    TConvertOptions Convert;
    TDrawOrderOptions Draw;
    QString HistoryFile; // the window's too when the settings file is the same
    TTagFilter Selection;
    TTagDrawOptions Music;
    // The device of --device and its profile, with what the options change; the room a run
    // that fills its free space leaves free, the names and the limits of its copies.
    std::optional<TRemovableVolume> Volume;
    TDeviceProfile Device;
    qint64 KeepFreeBytes = 0;
    TDeviceLayoutSettings Layout;
};

// The removable volume that a name given on the command line names: its UUID, its mount point or
// its label. None, or a label of several, is bad input.
TRemovableVolume VolumeNamed(const QString &name) {
    const std::vector<TRemovableVolume> volumes = ListRemovableVolumes();
    if (const std::optional<TRemovableVolume> volume = FindVolume(volumes, name))
        return *volume;
    QStringList labelled;
    for (const TRemovableVolume &volume : volumes) {
        if (volume.Label.compare(name, Qt::CaseInsensitive) == 0)
            labelled << volume.MountPoint;
    }
    if (labelled.size() > 1)
        throw TBadInput{TCommandLineText::tr("метка «%1» есть у нескольких устройств (%2): укажите "
                                             "UUID или точку монтирования")
                            .arg(name, labelled.join(QStringLiteral(", ")))};
    throw TBadInput{TCommandLineText::tr("устройство не найдено: %1 (подключённые устройства "
                                         "показывает vedalir-cli --list-devices)")
                        .arg(name)};
}

// The profile that a device not seen before takes: the settings file's own settings.
TDeviceProfile ProfileOfSettings(const TStoredSettings &s) {
    TDeviceProfile device;
    device.SizeRule = s.CheckFreeSpace ? TDeviceSizeRule::FreeSpace : TDeviceSizeRule::Fixed;
    device.Size = s.NeedSize;
    device.Numbered = s.CheckName;
    device.Playlist = s.CheckDevicePlaylist;
    device.Layout = s.Layout;
    device.Convert = s.Convert;
    return device;
}

// The profile with what the options give in its place.
void ApplyOptions(const TCliOptions &options, TDeviceProfile &device) {
    device.Numbered = options.Numbered.value_or(device.Numbered);
    device.Playlist = options.DevicePlaylist || device.Playlist;
    if (options.Size) {
        device.SizeRule = TDeviceSizeRule::Fixed;
        device.Size = *options.Size;
    } else if (options.FreeSpace && device.SizeRule == TDeviceSizeRule::Fixed) {
        device.SizeRule = TDeviceSizeRule::FreeSpace;
    }
}

// The conversion of the settings file, with what --convert and --convert-when change (both
// checked when parsed): a format where the file converts nothing converts the lossless files;
// "none" converts nothing.
TConvertOptions ConvertOptionsOf(const TCliOptions &options, const TConvertSettings &settings) {
    TConvertOptions convert = settings.Options();
    TConvertRule &rule = convert.Rule;
    if (options.Convert) {
        const std::optional<TConvertTarget> target = ParseConvertTarget(*options.Convert);
        if (!target) {
            rule.When = TConvertWhen::Never;
            return convert;
        }
        rule.Target = *target;
        if (rule.When == TConvertWhen::Never)
            rule.When = TConvertWhen::Lossless;
    }
    if (options.ConvertWhen)
        (void)ParseConvertWhen(*options.ConvertWhen, rule);
    return convert;
}

// The history of the runs lives beside the settings file, shared with the window. A run with
// no settings file (in a folder the user only meant to read from) leaves that folder as it was:
// its history goes to the user's state folder.
QString HistoryFileOf(const QString &settingsFile) {
    if (QFileInfo::exists(settingsFile))
        return RunHistoryFilePath(settingsFile);
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return RunHistoryFilePath(state + u'/' + ApplicationId() + u'/' + SettingsFileName());
}

TRunPlan PlanRun(const TCliOptions &options, const QString &programDir, QStringList &warnings) {
    QString settingsFile = programDir + u'/' + SettingsFileName();
    if (options.SettingsFile) {
        settingsFile = FullPath(*options.SettingsFile, programDir);
        QFile probe(settingsFile);
        if (options.SettingsMustExist &&
            (!QFileInfo(settingsFile).isFile() || !probe.open(QIODevice::ReadOnly)))
            throw TBadInput{
                TCommandLineText::tr("не удаётся прочитать файл настроек %1").arg(settingsFile)};
    }
    // The file is read once, for the settings and for the left-out folders alike.
    TResult<TProfile> read = TProfile::Read(settingsFile);
    const TProfile profile = read ? std::move(read).Value() : TProfile();
    TStoredSettings s = ReadStoredSettings(profile, programDir);
    if (!read) {
        if (options.SettingsMustExist)
            throw TBadInput{TCommandLineText::tr("файл настроек не прочитан (это не обычный файл "
                                                 "или он слишком велик): %1")
                                .arg(settingsFile)};
        warnings << TCommandLineText::tr("Файл настроек не прочитан (это не обычный файл или он "
                                         "слишком велик), взяты настройки по умолчанию: %1")
                        .arg(settingsFile);
    }
    // A settings page whose extension list is unusable goes back to its defaults, as in the
    // window.
    ResetUnusableSettingsPage(s);

    TRunPlan plan;
    if (options.Device)
        plan.Volume = VolumeNamed(*options.Device);
    plan.Source = FullPath(options.Source.value_or(s.DirIn), programDir);
    if (!QFileInfo(plan.Source).isDir())
        throw TBadInput{TCommandLineText::tr("исходная папка не существует: %1").arg(plan.Source)};
    plan.Target = FullPath(options.Target.value_or(s.DirOut), programDir);
    plan.Numbered = options.Numbered.value_or(s.CheckName);
    plan.Fill = options.Fill || s.CheckFill;
    // A size given on the command line is the limit, whatever the settings file says.
    plan.FreeSpace = options.FreeSpace || (s.CheckFreeSpace && !options.Size);
    plan.DevicePlaylist = options.DevicePlaylist || s.CheckDevicePlaylist;
    plan.Convert = ConvertOptionsOf(options, s.Convert);
    QString sizeTyped = options.Size.value_or(s.NeedSize);
    if (plan.Volume) {
        // The device's profile in place of the settings of the destination, as in the window.
        plan.Device = ReadDeviceProfile(profile, plan.Volume->Uuid).value_or(ProfileOfSettings(s));
        ApplyOptions(options, plan.Device);
        plan.Target = DeviceDestination(plan.Volume->MountPoint, plan.Device);
        plan.Numbered = plan.Device.Numbered;
        plan.FreeSpace = plan.Device.SizeRule != TDeviceSizeRule::Fixed;
        plan.KeepFreeBytes = plan.Device.KeepFreeBytes();
        plan.DevicePlaylist = plan.Device.Playlist;
        plan.Convert = ConvertOptionsOf(options, plan.Device.Convert);
        plan.Layout = plan.Device.Layout;
        sizeTyped = plan.Device.Size;
    }
    plan.Draw.Fresh = options.Fresh.value_or(s.CheckFresh);
    plan.Draw.FreshRuns = options.FreshRuns.value_or(s.FreshRuns);
    plan.Draw.Balance = options.Balance.value_or(s.CheckBalance);
    plan.HistoryFile = HistoryFileOf(settingsFile);
    plan.Selection = s.Selection;
    plan.Selection.GenreContains = options.Genre.value_or(plan.Selection.GenreContains);
    plan.Selection.GenreNotContains = options.NotGenre.value_or(plan.Selection.GenreNotContains);
    plan.Selection.YearFrom = options.YearFrom.value_or(plan.Selection.YearFrom);
    plan.Selection.YearTo = options.YearTo.value_or(plan.Selection.YearTo);
    plan.Selection.MinLengthSeconds = options.MinLength.value_or(plan.Selection.MinLengthSeconds);
    plan.Selection.MinRating = options.MinRating.value_or(plan.Selection.MinRating);
    plan.Music.PerArtist = options.PerArtist.value_or(s.Music.PerArtist);
    plan.Music.BalanceByArtist =
        plan.Draw.Balance && options.BalanceByArtist.value_or(s.Music.BalanceByArtist);
    plan.Music.PreferRated = options.PreferRated || s.Music.PreferRated;
    plan.Music.RatingWeights = options.RatingWeights.value_or(s.Music.RatingWeights);
    plan.Music.Albums = options.Albums || s.Music.Albums;
    // Once the draw looks at the tags, a song on two albums is drawn once.
    plan.Music.SongOnce = plan.Music.IsActive() || plan.Selection.IsActive();

    // The names and the limits: the device's profile's, else the settings file's, and the
    // options' in their place.
    if (!plan.Volume)
        plan.Layout = s.Layout;
    plan.Layout.Naming = options.Names.value_or(plan.Layout.Naming);
    TDeviceLayout &layout = plan.Layout.Layout;
    layout.MaxFilesPerFolder = options.MaxFilesPerFolder.value_or(layout.MaxFilesPerFolder);
    layout.MaxFolders = options.MaxFolders.value_or(layout.MaxFolders);
    layout.MaxNameLength = options.MaxNameLength.value_or(layout.MaxNameLength);
    if (plan.Volume)
        plan.Device.Layout = plan.Layout;

    plan.SizeText = SizeTextForLocale(sizeTyped);
    // The parser's own words are the window's message in another language: said here in one.
    double limit = 0.0;
    try {
        limit = ParseMB(plan.SizeText);
    } catch (const EAppError &) {
        limit = -1.0;
    }
    if (!plan.FreeSpace && !(limit > 0.0))
        throw TBadInput{TCommandLineText::tr("неверный размер: «%1» (нужно число мегабайт больше "
                                             "нуля, например 700 или 4,7)")
                            .arg(sizeTyped)};

    if (options.Extensions) {
        const std::optional<TExtensionRules> rules = ParseExtensionList(*options.Extensions);
        if (!rules)
            throw TBadInput{TCommandLineText::tr("неверный список расширений: \"%1\" (нужно \"*\" "
                                                 "или расширения через запятую, каждое с точкой)")
                                .arg(*options.Extensions)};
        plan.Rules = *rules;
    } else {
        plan.Rules.ListRows = s.Extensions;
        plan.Rules.AllowAll = s.ExtAll;
    }

    // The settings file's left-out folders count where they still exist, as in the window.
    // A name that is not UTF-8 is tested by its own bytes, as the scan reads it.
    for (const QString &folder : ReadExclusionFolders(profile)) {
        if (IsExistingFolder(folder))
            plan.Excluded << folder;
    }
    const QString inside = RootCaption(plan.Source) + u'/';
    for (const QString &given : options.Exclude) {
        const QString folder = FullPath(QDir(plan.Source).absoluteFilePath(given), programDir);
        if (!folder.startsWith(inside) || !QFileInfo(folder).isDir())
            throw TBadInput{
                TCommandLineText::tr("исключаемая папка не существует или лежит вне исходной: %1")
                    .arg(given)};
        plan.Excluded << folder;
    }

    if (options.Playlist) {
        plan.Playlist = FullPath(*options.Playlist, programDir);
        const QFileInfo file(plan.Playlist);
        if (file.exists() || file.isSymLink())
            throw TBadInput{
                TCommandLineText::tr("файл плейлиста уже существует: %1").arg(plan.Playlist)};
        if (!file.dir().exists())
            throw TBadInput{
                TCommandLineText::tr("папка плейлиста не существует: %1").arg(file.absolutePath())};
    } else if (plan.Volume && (options.Refresh || options.Plan)) {
        // The refresh makes the device's sub-folder when it writes there.
        return plan;
    } else if (plan.Volume && !options.DryRun && !QFileInfo(plan.Target).isDir()) {
        // The device's sub-folder is made where the profile says the copies go.
        if (!QDir().mkpath(plan.Target))
            throw TBadInput{TCommandLineText::tr("не удаётся создать папку на устройстве: %1")
                                .arg(plan.Target)};
    } else if (!options.DryRun && !QFileInfo(plan.Target).isDir()) {
        throw TBadInput{TCommandLineText::tr("конечная папка не существует: %1").arg(plan.Target)};
    }
    // The free space is the destination's, even when nothing is copied there.
    if (plan.FreeSpace && !QFileInfo(plan.Target).isDir())
        throw TBadInput{TCommandLineText::tr("конечная папка не существует: %1").arg(plan.Target)};
    return plan;
}

// The progress of a run on a terminal: one line rewritten in place, at most ten times a
// second; it also tells the run to stop once a stop signal came.
class TProgressLine {
public:
    TProgressLine(const TCliStreams &streams, bool shown)
        : m_stream(streams.Err)
        , m_shown(shown && streams.ErrIsTerminal) {}

    ~TProgressLine() { Clear(); }

    // The progress of a job: the words of the operation in hand (a copy's file, megabytes and
    // time left) or else the operation (that of the job's phase when it has one) with its count.
    void Show(const QString &operationText, const TJobProgress &progress) {
        if (!m_shown)
            return;
        const TClock::time_point now = TClock::now();
        if (m_onScreen && now - m_lastShown < std::chrono::milliseconds(100))
            return;
        QString line = progress.Operation.isEmpty() ? operationText : progress.Operation;
        if (!progress.Words.isEmpty())
            line = progress.Words.split(u'\n').join(QStringLiteral(" · "));
        else if (progress.Total > 0)
            //: A progress line: the operation, then how many of its steps are done of how many.
            line = TCommandLineText::tr("%1 %2 из %3")
                       .arg(line, QString::number(progress.Done), QString::number(progress.Total));
        Show(Elided(line));
        m_lastShown = now;
    }

    void Clear() {
        if (!m_onScreen)
            return;
        Print(m_stream, QStringLiteral("\r\x1b[K"));
        m_onScreen = false;
    }

private:
    using TClock = std::chrono::steady_clock;

    // The line cut in the middle to the terminal's width.
    QString Elided(const QString &line) const {
        const int columns = TerminalColumns(m_stream);
        const qsizetype room = (columns > 0 ? columns : 80) - 1;
        if (line.size() <= room)
            return line;
        const qsizetype keep = std::max<qsizetype>(room - 1, 2);
        return line.left(keep / 2) + u'…' + line.right(keep - keep / 2);
    }

    void Show(const QString &line) {
        Print(m_stream, u'\r' + line + QStringLiteral("\x1b[K"));
        m_onScreen = true;
    }

    std::FILE *m_stream;
    bool m_shown;
    bool m_onScreen = false;
    TClock::time_point m_lastShown;
};

// Runs a job of the run and waits for its end: the progress line follows it, and a stop signal
// asks it to stop. A failure of its work is thrown again here.
void RunHere(TJob &job, const QString &operationText, TProgressLine &line) {
    QObject::connect(&job, &TJob::ProgressChanged, &job,
                     [&](const TJobProgress &progress) { line.Show(operationText, progress); });
    // The work looks for the signal at its every step, as it looks for a cancel.
    job.CancelAlsoWhen([] { return StopSignal() != 0; });
    job.Start();
    job.Wait();
    line.Clear();
    job.RethrowFailure();
}

// What a run that was stopped by a signal had done.
QString InterruptedReport(const TCopyRunResult *copy) {
    QStringList lines{TCommandLineText::tr("Прервано.")};
    if (copy) {
        // The counts in the words of a finished copy's closing message.
        lines << QCoreApplication::translate("Writing", "Скопировано файлов: %1").arg(copy->Copied);
        if (copy->Skipped != 0)
            lines << QCoreApplication::translate("Writing",
                                                 "Пропущено (файл с таким именем уже есть): %1")
                         .arg(copy->Skipped);
        if (copy->Failed != 0)
            lines << QCoreApplication::translate("Writing", "Не скопировано из-за ошибок: %1")
                         .arg(copy->Failed)
                  << copy->FailureLines;
        if (const QString note = FlushGoingOnNote(*copy); !note.isEmpty())
            lines << note;
    } else {
        lines << TCommandLineText::tr("Ничего не записано.");
    }
    return lines.join(u'\n');
}

int Interrupted(const TCliStreams &streams, const TCopyRunResult *copy) {
    PrintLine(streams.Err, InterruptedReport(copy));
    return ExitInterrupted + StopSignal();
}

// Adds the files of a completed run to the history. False when it could not be kept although
// the fresh picks rely on it; the reason is then told.
bool RecordWrittenFiles(const TRunPlan &plan, const QStringList &written,
                        const TCliStreams &streams) {
    // The state folder may not be there yet.
    QDir().mkpath(QFileInfo(plan.HistoryFile).absolutePath());
    const std::optional<QString> failure =
        ::RecordWrittenFiles(plan.HistoryFile, written, plan.Draw.Fresh);
    if (failure)
        PrintLine(streams.Err, ErrorTextForDisplay(*failure));
    return !failure;
}

// The draw of the run: the size, the fill, the order, the selection and the options that look at
// the tags, the conversion.
TDrawPlan DrawPlanOf(const TRunPlan &plan) {
    TDrawPlan drawPlan;
    drawPlan.LimitText = plan.SizeText;
    drawPlan.FreeSpace = plan.FreeSpace;
    drawPlan.KeepFreeBytes = plan.KeepFreeBytes;
    drawPlan.Fill = plan.Fill;
    drawPlan.PlaylistBeside = plan.DevicePlaylist && plan.Playlist.isEmpty();
    drawPlan.Target = plan.Target;
    drawPlan.Order = plan.Draw;
    drawPlan.HistoryFile = plan.HistoryFile;
    drawPlan.Selection = plan.Selection;
    drawPlan.Music = plan.Music;
    drawPlan.TagCacheFile = DefaultTagCacheFile();
    drawPlan.Convert = plan.Convert.Rule;
    return drawPlan;
}

// The plan of a refresh as --plan prints it: the summary and the files kept with their reasons,
// then each file of ours to go ("- " and its path on the device) and each file to write ("+ "
// and its source), in the order the run takes them.
void PrintDevicePlan(const TDevicePlan &plan, const TCliStreams &streams) {
    PrintLine(streams.Out, DevicePlanText(plan));
    for (const TRecordedFile &file : plan.Remove)
        PrintPathLine(streams.Out, QStringLiteral("- ") + plan.Settings.Root + u'/' + file.Path);
    for (int at = 0; at < plan.Write.Count(); ++at)
        PrintPathLine(streams.Out, QStringLiteral("+ ") + plan.Write.Path(at));
}

// The refresh of the device of --device, as "Обновить устройство" in the window does it: the
// plan, then (unless only the plan is asked for) the removals, the copies, the playlist and the
// record.
int RunRefresh(const TRunPlan &plan, const TFileList &fullList, const TCliOptions &options,
               const TCliStreams &streams, TProgressLine &progressLine,
               std::shared_ptr<TTagPreload> preload) {
    TDeviceRunSettings settings = DeviceRunSettingsOf(plan.Device, plan.Volume->MountPoint);
    // The draw of a run that only copies; the device is filled, the files of the last runs last.
    settings.Draw = DrawPlanOf(plan);
    settings.Convert = plan.Convert;
    SetRefreshDraw(settings, plan.Draw, plan.HistoryFile);
    const std::unique_ptr<TDevicePlanJob> planJob =
        MakeDevicePlanJob(fullList, settings, std::move(preload));
    RunHere(*planJob, DrawOperationText(), progressLine);
    TDevicePlanJobResult planned = planJob->TakeResult();
    if (planned.Cancelled || StopSignal() != 0)
        return Interrupted(streams, nullptr);
    std::optional<TDevicePlan> &devicePlan = planned.Plan;
    if (!devicePlan) {
        PrintLine(streams.Err, TCommandLineText::tr("Устройство недоступно: %1")
                                   .arg(QDir::toNativeSeparators(settings.Root)));
        return ExitFailed;
    }
    if (options.Plan) {
        PrintDevicePlan(*devicePlan, streams);
        return ExitDone;
    }
    PrintLine(streams.Err, DevicePlanText(*devicePlan));
    if (devicePlan->Remove.empty() && devicePlan->Write.IsEmpty()) {
        PrintLine(streams.Err, TCommandLineText::tr("Обновлять нечего."));
        return ExitDone;
    }
    const std::unique_ptr<TDeviceRunJob> run = MakeDeviceRunJob(std::move(*devicePlan));
    RunHere(*run, RemovalOperationText(), progressLine);
    const TDeviceRunResult &result = run->Result();
    // What was written is on the device, stopped or not: the fresh picks see it.
    const bool recorded = RecordWrittenFiles(plan, result.Copy.Written, streams);
    if (result.Cancelled) {
        PrintLine(streams.Err, DeviceRunClosingMessage(result));
        return ExitInterrupted + StopSignal();
    }
    PrintLine(streams.Err, DeviceRunClosingMessage(result));
    const bool whole = result.Copy.Failed == 0 && result.FailureLines.isEmpty() &&
                       result.Copy.SyncFailure.isEmpty() && result.PlaylistFailure.isEmpty() &&
                       result.RecordFailure.isEmpty() && recorded;
    return whole ? ExitDone : ExitFailed;
}

// Ejects the device: its data written, its file system unmounted, its drive powered off.
int EjectDevice(const TRemovableVolume &volume, const TCliOptions &options,
                const TCliStreams &streams) {
    TProgressLine progressLine(streams, !options.Quiet);
    TJobOf<std::optional<QString>> eject([&volume](TJobContext &context) {
        context.SetWords(QString(), true);
        return EjectVolume(volume);
    });
    RunHere(eject, TCommandLineText::tr("извлечение устройства."), progressLine);
    if (const std::optional<QString> &failure = eject.Result()) {
        PrintLine(streams.Err, TCommandLineText::tr("Не удалось извлечь устройство %1: %2")
                                   .arg(QDir::toNativeSeparators(volume.MountPoint), *failure));
        return ExitFailed;
    }
    PrintLine(streams.Err, TCommandLineText::tr("Устройство можно отключить."));
    return ExitDone;
}

// The removable volumes, one a line: label, size and free space in bytes, file system, mount
// point and UUID, with a tab between them.
int ListDevices(const TCliStreams &streams) {
    for (const TRemovableVolume &volume : ListRemovableVolumes()) {
        const QStringList fields = {volume.Label,
                                    QString::number(volume.SizeBytes),
                                    QString::number(volume.FreeBytes),
                                    volume.FileSystem,
                                    volume.MountPoint,
                                    volume.Uuid};
        PrintPathLine(streams.Out, fields.join(u'\t'));
    }
    return ExitDone;
}

int Run(const TRunPlan &plan, const TCliOptions &options, const TCliStreams &streams) {
    TProgressLine progressLine(streams, !options.Quiet);

    // A draw that looks at the tags reads them from the cache: its rows are read during the
    // scan.
    std::shared_ptr<TTagPreload> preload;
    if (DrawPlanOf(plan).NeedsTags())
        preload = std::make_shared<TTagPreload>(DefaultTagCacheFile(), plan.Source);

    // The same scan as the window's, sizes read on several threads; a stop signal ends it
    // at its next step.
    const std::unique_ptr<TScanJob> scan = MakeScanJob(
        plan.Source, std::make_shared<TExclusionListMarks>(RootCaption(plan.Source), plan.Excluded),
        plan.Rules);
    RunHere(*scan, ScanOperationText(), progressLine);
    const std::optional<TFileList> &fullList = scan->Result();
    if (!fullList || StopSignal() != 0)
        return Interrupted(streams, nullptr);
    if (fullList->IsEmpty()) {
        PrintLine(streams.Err, TCommandLineText::tr("Файлов не найдено"));
        return ExitDone;
    }

    if (options.Seed)
        SetRandomSeed(*options.Seed);
    else
        Randomize();
    PrintLine(streams.Err, QStringLiteral("seed: %1").arg(RandomSeed()));
    if (plan.Volume && (options.Refresh || options.Plan))
        return RunRefresh(plan, *fullList, options, streams, progressLine, std::move(preload));
    const TDrawPlan drawPlan = DrawPlanOf(plan);
    const std::optional<TDrawOptions> drawOptions = DrawOptionsOf(drawPlan);
    if (!drawOptions)
        throw EAppError(TCommandLineText::tr("Указана неверная конечная папка!"));
    if (drawOptions->LimitBytes)
        PrintLine(streams.Err,
                  TCommandLineText::tr("Свободно в конечной папке: %1 МБ")
                      .arg(FormatMB(static_cast<double>(*drawOptions->LimitBytes) / 1e6)));
    const std::unique_ptr<TDrawJob> draw =
        MakeDrawJob(*fullList, drawPlan, *drawOptions, std::move(preload));
    RunHere(*draw, DrawOperationText(), progressLine);
    const TDrawJobResult &drawn = draw->Result();
    if (!drawn.Outcome.Finished)
        return Interrupted(streams, nullptr);
    const TFileList &copyList = drawn.Drawn;
    if (const int recentDrawn = drawn.Outcome.RecentDrawn; recentDrawn > 0)
        PrintLine(streams.Err,
                  TCommandLineText::tr("Файлов из недавних списков: %1").arg(recentDrawn));
    if (drawn.Outcome.NoFileFits) {
        PrintLine(streams.Err, NoFileFitsText(*drawn.Outcome.NoFileFits));
        return ExitNoRoom;
    }

    if (options.DryRun) {
        for (int at = 0; at < copyList.Count(); ++at)
            PrintPathLine(streams.Out, copyList.Path(at));
        PrintLine(streams.Err,
                  TCommandLineText::tr("Выбрано файлов: %1 (%2 МБ)")
                      .arg(copyList.Count())
                      .arg(FormatMB(static_cast<double>(copyList.TotalBytes()) / 1e6)));
        if (plan.Convert.IsActive())
            PrintLine(streams.Err,
                      TCommandLineText::tr("После перекодирования около %1 МБ")
                          .arg(FormatMB(static_cast<double>(drawn.Outcome.EstimatedBytes) / 1e6)));
        return ExitDone;
    }

    if (!plan.Playlist.isEmpty()) {
        const std::unique_ptr<TPlaylistJob> job =
            MakePlaylistJob(copyList, plan.Playlist, drawn.Tags);
        RunHere(*job, PlaylistOperationText(), progressLine);
        const TPlaylistResult &written = job->Result().Written;
        if (job->Result().Cancelled || StopSignal() != 0)
            return Interrupted(streams, nullptr);
        // A playlist run ends in the window's words: where it went and how many files it holds.
        PrintLine(streams.Err,
                  PlaylistClosingMessage(
                      plan.Playlist, copyList.Count() - static_cast<int>(written.NotWritten.size()),
                      PlaylistNotWrittenNote(written)));
        const bool recorded = RecordWrittenFiles(plan, copyList.Paths(), streams);
        return recorded && written.NotWritten.isEmpty() ? ExitDone : ExitFailed;
    }

    TCopyOptions copyOptions;
    copyOptions.DevicePlaylist = plan.DevicePlaylist;
    copyOptions.Convert = plan.Convert;
    copyOptions.Convert.Room = drawn.Outcome.Room;
    copyOptions.Naming = plan.Layout.Naming;
    copyOptions.Layout = plan.Layout.Layout;
    copyOptions.Tags = drawn.Tags;
    copyOptions.TagCacheFile = DefaultTagCacheFile();
    // A list that will not fit is said before anything is written, as in the window (not a list
    // to convert: its sizes are known only once converted).
    const std::optional<TCopyFit> fit =
        CheckCopyFits(copyList, plan.Target, plan.Numbered, copyOptions);
    if (fit && !fit->Fits()) {
        PrintLine(streams.Err, CopyDoesNotFitText(*fit));
        if (!options.WriteWhatFits) {
            PrintLine(streams.Err, TCommandLineText::tr("Ничего не записано. Чтобы записать то, "
                                                        "что поместится, добавьте "
                                                        "--write-what-fits."));
            return ExitNoRoom;
        }
        copyOptions.OnlyWhatFits = true;
    }
    const std::unique_ptr<TCopyJob> copy =
        MakeCopyJob(copyList, plan.Target, plan.Numbered, copyOptions);
    RunHere(*copy, CopyOperationText(), progressLine);
    const TCopyRunResult &result = copy->Result();
    if (result.Cancelled) {
        // What was copied is on the device all the same: the fresh picks know it.
        RecordWrittenFiles(plan, result.Written, streams);
        return Interrupted(streams, &result);
    }
    PrintLine(streams.Err, CopyClosingMessage(result));
    const bool recorded = RecordWrittenFiles(plan, result.Written, streams);
    // The files left out for want of room or by the player's limits were left out as asked; a
    // file too large for the file system is not written and counts as failed.
    const bool whole = result.Failed == 0 && result.TooLarge == 0 && result.SyncFailure.isEmpty() &&
                       result.PlaylistFailure.isEmpty() && recorded;
    return whole ? ExitDone : ExitFailed;
}

} // namespace

int RunCli(const TCliOptions &options, const QString &programDir, const TCliStreams &streams) {
    if (options.ListDevices)
        return ListDevices(streams);
    if (options.Eject && !options.Refresh) {
        // The eject alone: nothing is drawn or written.
        try {
            return EjectDevice(VolumeNamed(*options.Device), options, streams);
        } catch (const TBadInput &bad) {
            PrintLine(streams.Err, QStringLiteral("vedalir-cli: ") + bad.Reason);
            return ExitBadInput;
        }
    }
    TRunPlan plan;
    try {
        QStringList warnings;
        plan = PlanRun(options, programDir, warnings);
        for (const QString &warning : warnings)
            PrintLine(streams.Err, warning);
    } catch (const TBadInput &bad) {
        PrintLine(streams.Err, QStringLiteral("vedalir-cli: ") + bad.Reason);
        return ExitBadInput;
    }
    int status = ExitFailed;
    try {
        status = Run(plan, options, streams);
    } catch (const EAppError &error) {
        PrintLine(streams.Err, ErrorTextForDisplay(error.Message()));
    }
    // The eject after the refresh, unless it was stopped; a failure of either is told.
    if (options.Eject && plan.Volume && status < ExitInterrupted) {
        const int ejected = EjectDevice(*plan.Volume, options, streams);
        if (status == ExitDone)
            status = ejected;
    }
    return status;
}
