// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file and the settings page of the main window.
//
// The window's geometry in the file: "Left" and "Top" are the position of the window's
// frame (QWidget::pos), "Width" and "Height" the size inside it (QWidget::size).
#include "app/main.h"

#include "app/conversiongroup.h"
#include "app/devicelayoutgroup.h"
#include "app/exclusionfolders.h"
#include "app/inputs.h"
#include "app/languagegroup.h"
#include "app/screenfit.h"
#include "app/selectiongroup.h"
#include "app/tree/selectedtreeview.h"
#include "core/lists/foldermarks.h"
#include "core/lists/stringgrid.h"
#include "core/settings/profile.h"
#include "core/settings/storedsettings.h"
#include "ui_main.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

namespace {

// The check boxes of the settings page and the settings they show: a new option is a member of
// TStoredSettings, a row of the settings file's table and a row here.
struct TCheckBoxSetting {
    bool TStoredSettings::*setting;
    QCheckBox *Ui::TForm1::*box;
};
const TCheckBoxSetting CheckBoxSettings[] = {
    {&TStoredSettings::CheckName, &Ui::TForm1::CheckName},
    {&TStoredSettings::CheckWinAmp, &Ui::TForm1::CheckWinAmp},
    {&TStoredSettings::CheckFill, &Ui::TForm1::CheckFill},
    {&TStoredSettings::CheckFreeSpace, &Ui::TForm1::CheckFreeSpace},
    {&TStoredSettings::CheckDevicePlaylist, &Ui::TForm1::CheckDevicePlaylist},
    {&TStoredSettings::CheckFresh, &Ui::TForm1::CheckFresh},
    {&TStoredSettings::CheckBalance, &Ui::TForm1::CheckBalance},
};

// Radio buttons of one group cannot be cleared while they are exclusive; the file may
// still say that neither is selected.
void SetRadioChecked(QRadioButton *button, bool checked) {
    if (checked || !button->isChecked()) {
        button->setChecked(checked);
        return;
    }
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(exclusive);
}

void PlaceWindow(QWidget &window, const TStoredBounds &bounds, bool maximized) {
    const Qt::WindowStates special =
        Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;
    if (window.windowState() & special)
        window.setWindowState(window.windowState() & ~special);
    // The stored size shrinks to the screen, and a position off every screen comes back.
    const QRect placed =
        FitWindowOnScreens(window, QRect(bounds.Left, bounds.Top, bounds.Width, bounds.Height));
    window.move(placed.topLeft());
    window.resize(placed.size());
    if (maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

TColumnWidths ColumnWidths(const QTableView &grid) {
    return {grid.columnWidth(0), grid.columnWidth(1), grid.columnWidth(2)};
}

void SetColumnWidths(QTableView &grid, const TColumnWidths &widths) {
    for (int column = 0; column < 3; ++column)
        grid.setColumnWidth(column, widths[column]);
}

} // namespace

void TForm1::LoadSettings(const QString &fileName) {
    LoadSettings(TProfile::Read(fileName), fileName);
}

void TForm1::LoadSettings(const TResult<TProfile> &read, const QString &fileName) {
    const bool refused = !read;
    const TProfile none;
    TStoredSettings s = ReadStoredSettings(read ? *read : none, m_state.ProgramDir);
    // A list without its add row at the end is unusable: the page goes back to its defaults.
    ResetUnusableSettingsPage(s);
    if (refused) {
        // Said once the window is up: while it is being created there is nothing to show it on.
        const QString text = tr("Файл настроек не прочитан (это не обычный файл или "
                                "он больше %1 МБ), взяты настройки по умолчанию: %2")
                                 .arg(TProfile::MaxProfileBytes / (1024 * 1024))
                                 .arg(fileName);
        QTimer::singleShot(0, this, [this, text] {
            Guarded([this, &text] { Dialogs().ShowMessage(this, text); });
        });
    }
    m_state.SourceDir = s.DirIn;
    m_state.TargetDir = s.DirOut;
    // The controls show the file's settings now, no device's.
    m_deviceProfiles = s.Devices;
    m_profileUuid.clear();
    m_profileRoot.clear();
    ShowPageSettings(s);
    // Not an option of the lists: "Восстановить умолчания" leaves it as it is.
    if (TLanguageGroup *group = LanguageGroupOf(*this))
        group->SetLanguage(s.Language);
    m_listExt->SetRowCount(static_cast<int>(s.Extensions.size()));
    for (qsizetype row = 0; row < s.Extensions.size(); ++row)
        m_listExt->SetCell(0, static_cast<int>(row), s.Extensions[row]);

    PlaceWindow(*this, s.Form, s.Maximized);
    SetPanelLeftWidth(s.Panel.Width);
    SetColumnWidths(*ui->FileGrid, s.FileGridWidths);
    SetColumnWidths(*ui->CopyGrid, s.CopyGridWidths);
    FitTableColumns(ui->FileGrid);
    FitTableColumns(ui->CopyGrid);
}

void TForm1::SaveSettings(const QString &fileName) {
    FinishRestoringMarks();
    TStoredSettings s;
    s.DirIn = m_state.SourceDir;
    s.DirOut = m_state.TargetDir;
    for (const TCheckBoxSetting &c : CheckBoxSettings)
        s.*c.setting = (ui.get()->*c.box)->isChecked();
    s.ExtInList = ui->ExtInList->isChecked();
    s.ExtAll = ui->ExtAll->isChecked();
    s.NeedSize = TypedNeedSize();
    s.FreshRuns = ui->FreshRuns->value();
    s.Selection = m_selection->Filter();
    s.Music = m_selection->DrawOptions();
    if (const TConversionGroup *group = ConversionGroupOf(*this))
        s.Convert = group->Settings();
    if (const TDeviceLayoutGroup *group = DeviceLayoutGroupOf(*this))
        s.Layout = group->Settings();
    if (const TLanguageGroup *group = LanguageGroupOf(*this))
        s.Language = group->Language();
    s.Extensions.clear();
    for (int row = 0; row < m_listExt->RowCount(); ++row)
        s.Extensions << m_listExt->Cell(0, row);
    s.ExclusionFolders = UnmarkedFolderPaths(*ui->ST);
    s.Maximized = isMaximized();
    s.Minimized = isMinimized();
    s.Form = {pos().x(), pos().y(), height(), width()};
    const QWidget *panel = ui->PanelLeft;
    s.Panel = {panel->x(), panel->y(), panel->height(), PanelLeftWidth()};
    s.FileGridWidths = ColumnWidths(*ui->FileGrid);
    s.CopyGridWidths = ColumnWidths(*ui->CopyGrid);
    KeepDeviceProfile();
    s.Devices = m_deviceProfiles;
    SaveStoredSettings(fileName, s);
}

void TForm1::ShowPageSettings(const TStoredSettings &s) {
    for (const TCheckBoxSetting &c : CheckBoxSettings)
        (ui.get()->*c.box)->setChecked(s.*c.setting);
    SetRadioChecked(ui->ExtInList, s.ExtInList);
    SetRadioChecked(ui->ExtAll, s.ExtAll);
    SetTypedNeedSize(s.NeedSize);
    ui->FreshRuns->setValue(s.FreshRuns); // held within its range by the spin box
    m_selection->SetFilter(s.Selection);
    m_selection->SetDrawOptions(s.Music);
    if (TConversionGroup *group = ConversionGroupOf(*this))
        group->SetSettings(s.Convert);
    if (TDeviceLayoutGroup *group = DeviceLayoutGroupOf(*this))
        group->SetSettings(s.Layout);
}

void TForm1::LoadExclusionFolders(const QString &fileName) {
    m_marksToRestore = std::make_unique<TPendingUnmarkedFolders>(TProfile::FromFile(fileName));
    FinishRestoringMarks();
}

void TForm1::RestoreMarksLater(TProfile profile) {
    // Thousands of unmarked folders take a while to put on the tree, so they wait until the
    // event loop has run and the window has been drawn: a timer of no delay runs after the
    // events already posted and after the timers already due. The reading comes first and
    // the tree follows in a later pass, so that each pass stays short.
    m_marksToRestore = std::make_unique<TPendingUnmarkedFolders>(std::move(profile));
    auto *restore = new QTimer(this);
    restore->setSingleShot(true);
    connect(restore, &QTimer::timeout, this, [this, restore] {
        Guarded([this, restore] {
            if (m_marksToRestore && !m_marksToRestore->IsRead()) {
                m_marksToRestore->Read(RootCaption(m_state.SourceDir));
                restore->start(0);
                return;
            }
            restore->deleteLater();
            FinishRestoringMarks();
        });
    });
    restore->start(0);
}

void TForm1::FinishRestoringMarks() {
    const std::unique_ptr<TPendingUnmarkedFolders> marks = std::move(m_marksToRestore);
    if (!marks)
        return;
    // The marks are restored at once; whether the folders loaded for them hold sub-folders
    // of their own is read on another thread, so that a large list keeps the window going.
    TUnprobedFolders unprobed;
    marks->Apply(*ui->ST, unprobed);
    m_subFolderProbes = std::make_unique<TSubFolderProbes>(*ui->ST, std::move(unprobed));
}

void TForm1::ButSaveOptionsClick() {
    if (Dialogs().ExecuteSave(this, SaveDialog))
        SaveSettings(SaveDialog.FileName);
}

void TForm1::ButLoadOptionsClick() {
    const bool chosen = Dialogs().ExecuteOpen(this, LoadDialog);
    // The file is read once, for the settings and for the unmarked folders alike.
    TResult<TProfile> read = TProfile::Read(LoadDialog.FileName);
    if (chosen)
        LoadSettings(read, LoadDialog.FileName);
    // Whether or not a file was chosen, the window starts over from the settings it holds.
    ui->LDirIn->setText(ShortenPath(m_state.SourceDir));
    ui->LDirOut->setText(ShortenPath(m_state.TargetDir));
    ClearFullList();
    ClearCopyList();
    ui->ButTrelik->setEnabled(false); // both lists are empty now
    ShowTotals();
    BuildSourceTree();
    RestoreMarksLater(read ? std::move(read).Value() : TProfile());
}

void TForm1::ShowOptionInteractions() {
    // A playlist written instead of the copy copies nothing: the options of the copy wait.
    const bool playlistInstead = ui->CheckWinAmp->isChecked();
    const QString reason =
        tr("Не действует, пока выбран «%1»: файлы не копируются.").arg(ui->CheckWinAmp->text());
    for (QCheckBox *box : {ui->CheckName, ui->CheckDevicePlaylist}) {
        static const char *const OwnToolTip = "vedalirOwnToolTip";
        if (!box->property(OwnToolTip).isValid())
            box->setProperty(OwnToolTip, box->toolTip());
        const QString own = box->property(OwnToolTip).toString();
        box->setEnabled(!playlistInstead);
        box->setToolTip(playlistInstead ? own + QStringLiteral("\n\n") + reason : own);
    }
}
