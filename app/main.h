// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/dialogs.h"
#include "core/devices/deviceprofile.h"
#include "core/lists/workingstate.h"
#include "core/platform/ioresult.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

namespace Ui {
class TForm1;
}

class QCloseEvent;
class QKeyEvent;
class QTimer;
class TDeviceFlush;
class QTableView;
class TFShowMyProgress;
class TJob;
class TSelectableNode;
class TSelectionGroup;
class TTagColumns;
class TTagTable;
class TListExtEditing;
class TStringGrid;
class TFileListModel;
class TProfile;
class TPendingUnmarkedFolders;
class TSubFolderProbes;
struct TDrawPlan;
struct TStoredSettings;

class QAction;
class QMenu;
class TDevicePicker;
struct TRemovableVolume;

// The Paste item of a line edit's standard context menu, or null.
QAction *StandardPasteAction(const QMenu &menu);

// The pages of the main window, in the order of their tabs.
enum class TPage { AllFiles = 0, CopyFiles = 1, Tools = 2, Info = 3 };

// The main window: two panels split by a movable bar, the folder tree on the left, the
// folder and size inputs, the commands, and the four pages of lists, settings and About.
// Handlers stay thin: they read the controls and call the functions of their subsystem.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    // A window that reads and writes the given settings file instead of "data.ini" in the
    // program's folder; an empty name keeps that rule.
    explicit TForm1(const QString &settingsFile, QWidget *parent = nullptr);
    ~TForm1() override;

    TWorkingState &State() { return m_state; }
    const TWorkingState &State() const { return m_state; }

    // Every dialog of the program goes through this; tests install their own.
    TDialogs &Dialogs() { return *m_dialogs; }
    void SetDialogs(std::unique_ptr<TDialogs> dialogs);

    // The address that "Домашняя страница программы" opens; empty opens nothing.
    QString HomePageUrl() const { return m_homePageUrl; }
    void SetHomePageUrl(const QString &url) { m_homePageUrl = url; }

    // The file dialog components: LoadDialog opens settings files; SaveDialog saves
    // settings files and playlists, and keeps the name last chosen in it.
    TFileDialogState LoadDialog;
    TFileDialogState SaveDialog;

    // The full list and the copy list, each held by the model of its table.
    TFileListModel &FileGridModel() { return *m_fileList; }
    TFileListModel &CopyGridModel() { return *m_copyList; }
    TStringGrid &ListExtModel() { return *m_listExt; }

    // Runs a handler so that nothing it throws reaches the event loop: the error's text is
    // shown in a critical message box and the window stays usable.
    template <typename Handler>
    void Guarded(Handler &&handler) {
        try {
            std::forward<Handler>(handler)();
        } catch (...) {
            ReportEscapedError(std::current_exception());
        }
    }

    // The settings file of the run: the one the window was made with, else "data.ini" in
    // the program's folder.
    QString SettingsFilePath() const;
    // The files that the runs of "Записать!" wrote: a history beside the settings file.
    QString HistoryFilePath() const;
    // Settings file: the one place that reads and writes it.
    void LoadSettings(const QString &fileName);
    // The same from the file's content read already, or the reason it was not taken.
    void LoadSettings(const TResult<TProfile> &read, const QString &fileName);
    void SaveSettings(const QString &fileName);

    // The width of the left panel: the position of the splitter. A width below the one that
    // keeps the tree's names legible is brought up to it.
    int PanelLeftWidth() const;
    void SetPanelLeftWidth(int width);
    int LegibleTreeWidth() const;

    // The file tables' common operations, on the window's own tables and totals.
    void ClearFullList();
    void ClearCopyList();
    // Says under the full list that the extensions changed since it was made.
    void MarkFullListStale();

    // Page-show handlers: each page, when it becomes visible, switches the controls
    // below the tables.
    void AllFilesShow();
    void CopyFilesShow();
    void ToolsShow();
    void InfoShow();

    void LHomePageClick();

    // Folder and size inputs.
    void ButDirInClick();
    void ButDirOutClick();
    void LDirInExit();
    void LDirOutExit();
    // Returns the character to let into the field, or a null character to drop the key.
    QChar NeedSizeKeyPress(QChar key);
    // Pastes text into the size field: only what the key filter lets in goes in.
    void NeedSizePaste(const QString &text);
    void NeedSizeExit();
    void ApplySourceDir();

    // Folder tree.
    void BuildSourceTree();
    // Runs before a node of ST expands: loads its sub-folders the first time.
    void STExpanding(TSelectableNode *node);
    // Puts the unmarked folders of a settings file on the tree at once.
    void LoadExclusionFolders(const QString &fileName);
    // Puts the unmarked folders of settings just read (at the start or by "Загрузить
    // настройки") on the tree in later passes of the event loop, so that the window is drawn
    // and answers meanwhile.
    void RestoreMarksLater(TProfile profile);
    // Puts them on the tree now, if that is still to do: what reads or changes the tree
    // calls this first.
    void FinishRestoringMarks();
    // A key pressed in the tree: F5 reads the folders below the loaded nodes again.
    void STKeyDown(int key);

    // Lists.
    void ButDelClick();
    void FileGridKeyDown(QTableView *grid, int key);
    // Deletes the current row of FileGrid, CopyGrid or ListExt, with the totals that go with it.
    void DeleteCurrentRow(QTableView *grid);
    void ButListClick();
    void ButTrelikClick();
    void ButFilePlusClick();

    // Writing.
    void ButCopyClick();
    // True when the destination folder is there, after offering to make a missing one;
    // otherwise the user has been told why not.
    bool TargetFolderReady();

    // Writes the totals row for a page's list: the total, the number of files and, for the
    // copy list, how much of the size limit it fills; ShowTotals() for the page shown.
    void ShowTotals();
    void ShowTotals(TPage page);

    // Filling a device: the size field shows the destination's free space while
    // CheckFreeSpace is ticked, and the size typed otherwise.
    void CheckFreeSpaceClick(bool checked);
    // Shows the destination's free space in the size field; false when there is no such folder.
    bool ShowFreeSpace();
    // The size limit as the user typed it, whatever the field shows meanwhile.
    QString TypedNeedSize() const;
    void SetTypedNeedSize(const QString &text);
    // The draw as the controls show it: the size, the fill, the order, the selection and the
    // options that look at the tags, the tags read and the conversion. "Создать список" draws
    // by it, and "Обновить устройство" with its own fill and fresh picks.
    TDrawPlan DrawPlanOnControls() const;

    // The progress window of this main window: created hidden with it, never its child.
    TFShowMyProgress &ProgressWindow() { return *m_progress; }
    // Whether a long operation (the scan, the draw, the writing) runs now. Its handler has
    // returned; the window shows its outcome when it ends, and then says OperationEnded.
    bool Busy() const { return m_job != nullptr; }

    // Devices: the list beside the destination folder; choosing one makes it the
    // destination. "Обновить устройство" shows the plan and, once confirmed, runs it;
    // "Извлечь" ejects the device chosen.
    void DeviceChosen(const TRemovableVolume &volume);
    void ButRefreshDeviceClick();
    // Whether the destination lies on the device chosen in the list and that device holds a
    // record of this program's files.
    bool TargetDeviceHasRecord() const;
    void ButEjectClick();
    TDevicePicker &DevicePicker() { return *m_devicePicker; }
    // A device's profile as the controls show it now (the sub-folder: where the destination lies
    // on the device mounted at root), and the controls set from one (the destination becomes
    // root and sub-folder). Choosing a device shows its profile; what the user changes while it
    // is the destination goes into its profile when the settings are saved.
    TDeviceProfile DeviceProfileOnControls(const QString &root) const;
    void ShowDeviceProfile(const TDeviceProfile &profile, const QString &root);
    // The names of the copies and the limits of the player: the one place where they are read
    // from the controls and put on them.
    TDeviceLayoutSettings DeviceLayoutOnControls() const;
    void ShowDeviceLayout(const TDeviceLayoutSettings &layout);
    // The profiles of the devices as they go into the settings file.
    const TDeviceProfiles &DeviceProfiles() const { return m_deviceProfiles; }
    // Settings page.
    void ButSaveOptionsClick();
    void ButLoadOptionsClick();
    void ButResetDefaultClick();
    // The extension list: every move of its current cell and every edit typed in its editor.
    void ListExtSelectCell(int column, int row, bool &canSelect);
    void ListExtSetEditText(int column, int row, const QString &value);

    // The flush that a cancelled copy left going on, until the window has told how it ended.
    bool FlushGoingOn() const { return m_flushGoingOn != nullptr; }

Q_SIGNALS:
    // A long operation has ended and the window shows its outcome.
    void OperationEnded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // A flush still going on is waited for (with the progress window) before the window closes.
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormDestroy();
    void ConnectHandlers();
    void SetupTables();
    void SetupListExt();
    void SetupSourceTree();
    void FillAboutPage();
    void PageShown(int index);
    // The settings page's options (check boxes, extension filter, size) as the settings say.
    void ShowPageSettings(const TStoredSettings &settings);
    // Adds the files of a completed "Записать!" to the history.
    void RecordWrittenFiles(const QStringList &written);
    // Runs a long operation as a job on a worker thread, with the progress window bound to it;
    // once it has ended, done runs with it (unless its work failed: the error is shown then).
    // One at a time: the window is disabled meanwhile.
    void RunJob(std::unique_ptr<TJob> job, const QString &operationText,
                std::function<void(TJob &job)> done);
    // The handlers' second halves, once their job has ended.
    void ScanEnded(TJob &job);
    void DrawEnded(TJob &job);
    void CopyEnded(TJob &job);
    void PlaylistEnded(TJob &job, const QString &fileName);
    // The tags of the copy list's files as far as they were read, for the playlists.
    std::shared_ptr<const TTagTable> CopyListTags() const;
    // Marks the source folder's field while its folder is not there.
    void ShowSourceFolderState();
    QString MissingSourceText() const;
    // Disables the options that the ones chosen make void, and says why in their tooltips.
    void ShowOptionInteractions();
    // Keeps an eye on a flush that goes on after a cancel, and tells how it ended.
    void WatchFlush(std::shared_ptr<TDeviceFlush> flush);
    void CheckFlushGoingOn();
    // Devices: the list of removable volumes, the refresh and the eject.
    void SetupDevicePicker();
    void DevicePlanEnded(TJob &job);
    void DeviceRunEnded(TJob &job);
    void EjectEnded(TJob &job);
    // Keeps the controls in the profile of the device they show, while it is the destination.
    void KeepDeviceProfile();
    // The room that a run filling the destination's free space leaves free on it.
    qint64 KeepFreeBytesOnControls() const;
    void ShowTotalsRow(bool totalsVisible, bool deleteVisible, bool plusVisible);
    void ShowFillBar();
    // Widens a file table's number column to its largest number and the other columns to
    // their header texts; the name column has the rest.
    void FitTableColumns(QTableView *grid);
    void SetupNeedSize();
    // The size field's key handling; true when the key was dealt with here.
    bool NeedSizeKeyEvent(QKeyEvent *key);
    void ReportEscapedError(std::exception_ptr error);
    // Puts the window back into a usable state after a handler failed midway.
    void RecoverAfterError();

    std::unique_ptr<Ui::TForm1> ui;
    std::unique_ptr<TDialogs> m_dialogs;
    std::unique_ptr<TFShowMyProgress> m_progress;
    // The long operation that runs now, if any.
    std::unique_ptr<TJob> m_job;
    TDevicePicker *m_devicePicker = nullptr; // a child of the window
    TDeviceProfiles m_deviceProfiles;
    // The device whose profile the controls show: its UUID and its mount point.
    QString m_profileUuid;
    QString m_profileRoot;
    TWorkingState m_state;
    TFileListModel *m_fileList = nullptr;
    TFileListModel *m_copyList = nullptr;
    TStringGrid *m_listExt = nullptr;
    TTagColumns *m_tagColumns = nullptr;         // owned by the window
    TSelectionGroup *m_selection = nullptr;      // on the settings page
    TListExtEditing *m_listExtEditing = nullptr; // owned by the window
    QString m_homePageUrl;
    QString m_settingsFile;
    bool m_shownOnce = false;
    QString m_typedNeedSize; // the size typed, while the field shows the free space
    // Sets the expand buttons of the folders that restoring the unmarked folders loaded.
    std::unique_ptr<TSubFolderProbes> m_subFolderProbes;
    std::shared_ptr<TDeviceFlush> m_flushGoingOn;
    QTimer *m_flushWatch = nullptr; // owned by the window
    // The unmarked folders of the settings read last, while they wait to go on the tree.
    std::unique_ptr<TPendingUnmarkedFolders> m_marksToRestore;
};
