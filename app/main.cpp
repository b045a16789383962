// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main.h"

#include "app/apptitle.h"
#include "app/conversiongroup.h"
#include "app/devicelayoutgroup.h"
#include "app/exclusionfolders.h"
#include "app/filegriddelegate.h"
#include "app/filelistmodel.h"
#include "app/focusring.h"
#include "app/folderdrop.h"
#include "app/inputs.h"
#include "app/languagegroup.h"
#include "app/screenfit.h"
#include "app/selectiongroup.h"
#include "app/showmyprogress.h"
#include "app/tagcolumns.h"
#include "core/jobs/job.h"
#include "core/lists/formatmb.h"
#include "core/lists/glancesize.h"
#include "core/lists/stringgrid.h"
#include "core/platform/errors.h"
#include "core/run/runjobs.h"
#include "core/settings/profile.h"
#include "core/settings/storedsettings.h"
#include "core/tags/tagfilter.h"
#include "core/writing/deviceflush.h"
#include "ui_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <algorithm>

#ifndef VEDALIR_HOME_PAGE_URL
#define VEDALIR_HOME_PAGE_URL ""
#endif

namespace {

QString AboutText1() {
    return TForm1::tr(
        "Программа предназначена для создания случайного списка файлов из существующих.");
}

QString AboutText2() {
    return TForm1::tr(
        "Для чего это нужно? Допустим, у Вас есть mp3-плеер ёмкостью 1Гб, а музыки на компьютере - "
        "60 Гб! Но ничего конкретного слушать не хочется... И вот тут на помощь придёт эта "
        "программа. Она составит список из файлов, которые находятся в \"Исходной папке\" "
        "(включая вложенные папки) и скопирует его 'Конечную папку'! Всё, что нужно, это указать "
        "'Исходную' и 'Конечную' папки и задать размер Вашего носителя.");
}

QString AboutText3() {
    return TForm1::tr(
        "Любой файл из списка можно удалить, нажав на 'Delete' или на 'крест' в левом "
        "нижнем углу окна программы. Добавляются файлы кнопкой 'плюс'.");
}

} // namespace

QAction *StandardPasteAction(const QMenu &menu) {
    // Newer toolkits name the action; older ones know it by its text alone.
    const QString text = QLineEdit::tr("&Paste");
    for (QAction *action : menu.actions()) {
        if (action->objectName() == QStringLiteral("edit-paste") ||
            (!action->isSeparator() && action->text().startsWith(text)))
            return action;
    }
    return nullptr;
}

TForm1::TForm1(QWidget *parent)
    : TForm1(QString(), parent) {}

TForm1::TForm1(const QString &settingsFile, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TForm1>())
    , m_dialogs(std::make_unique<TQtDialogs>())
    , m_progress(std::make_unique<TFShowMyProgress>([this]() -> TDialogs & { return Dialogs(); }))
    , m_homePageUrl(QStringLiteral(VEDALIR_HOME_PAGE_URL))
    , m_settingsFile(settingsFile) {
    // A keyboard user sees at once which control has the focus.
    InstallFocusRingStyle();
    ui->setupUi(this);
    LoadDialog.Filter = QStringLiteral("*.ini|*.ini");
    LoadDialog.DefaultExt = QStringLiteral("ini");
    SaveDialog = LoadDialog;
    // The totals show once a table page is shown for the first time.
    ui->Label1->hide();
    ui->LTotalSize->hide();
    ui->LTotalGlance->hide();
    ui->Splitter1->setStretchFactor(0, 0);
    ui->Splitter1->setStretchFactor(1, 1);
    // Neither a narrow window nor a small stored width squeezes the tree below its names.
    ui->PanelLeft->setMinimumWidth(LegibleTreeWidth());
    SetupTables();
    SetupListExt();
    SetupSourceTree();
    SetupNeedSize();
    ConnectHandlers();
    Guarded([this] { FormCreate(); });
    // Added once the stored geometry is applied: the window lays itself out anew with it.
    SetupDevicePicker();
}

TForm1::~TForm1() {
    Guarded([this] { FormDestroy(); });
    // The last word on the copies: a flush still going on ends before the program does.
    for (const std::shared_ptr<TDeviceFlush> &flush : RunningFlushes())
        flush->Wait();
}

void TForm1::closeEvent(QCloseEvent *event) {
    if (!m_flushGoingOn || m_flushGoingOn->Finished()) {
        QWidget::closeEvent(event);
        return;
    }
    // Closed while data still goes to the device: the window waits for it in the progress
    // window, tells how it ended, and then closes; a cancel of the wait keeps it open.
    event->ignore();
    if (Busy())
        return;
    RunJob(MakeFlushWaitJob(m_flushGoingOn), FlushOperationText(), [this](TJob &job) {
        if (!static_cast<TFlushWaitJob &>(job).Result())
            return;
        CheckFlushGoingOn();
        QTimer::singleShot(0, this, &TForm1::close);
    });
}

void TForm1::SetDialogs(std::unique_ptr<TDialogs> dialogs) {
    if (dialogs)
        m_dialogs = std::move(dialogs);
}

void TForm1::SetupTables() {
    m_fileList = new TFileListModel(this);
    m_fileList->setObjectName(QStringLiteral("FileGridModel"));
    m_copyList = new TFileListModel(this);
    m_copyList->setObjectName(QStringLiteral("CopyGridModel"));
    m_listExt = new TStringGrid(1, 0, this);
    m_listExt->setObjectName(QStringLiteral("ListExtModel"));
    m_listExt->SetEditable(true);

    for (QTableView *grid : {ui->FileGrid, ui->CopyGrid}) {
        TFileListModel *model = grid == ui->FileGrid ? m_fileList : m_copyList;
        grid->setModel(model);
        grid->setItemDelegate(new TFileGridDelegate(grid));
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Arrow keys move between cells; Tab and Shift+Tab go on to the next control.
        grid->setTabKeyNavigation(false);
        grid->setShowGrid(true);
        grid->setWordWrap(false);
        grid->setTextElideMode(Qt::ElideMiddle);
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
        // The name column takes the room that the number and the size leave.
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        grid->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
        grid->horizontalHeader()->setStretchLastSection(false);
        grid->horizontalHeader()->setHighlightSections(false);
        grid->installEventFilter(this);
        // The number column grows with the numbers it shows.
        const auto fit = [this, grid] { FitTableColumns(grid); };
        connect(model, &QAbstractItemModel::rowsInserted, grid, fit);
        connect(model, &QAbstractItemModel::modelReset, grid, fit);
        connect(model, &QAbstractItemModel::headerDataChanged, grid, fit);
    }

    ui->ListExt->setModel(m_listExt);
    ui->ListExt->horizontalHeader()->hide();
    ui->ListExt->verticalHeader()->hide();
    ui->ListExt->setColumnWidth(0, 68);
    ui->ListExt->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->ListExt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    m_tagColumns = new TTagColumns(*this, {{ui->FileGrid, m_fileList}, {ui->CopyGrid, m_copyList}},
                                   [this](std::unique_ptr<TJob> job, const QString &operationText,
                                          std::function<void(TJob &)> done) {
                                       RunJob(std::move(job), operationText, std::move(done));
                                   });
    m_selection = new TSelectionGroup(this);
    ui->ToolsOptionsLayout->insertWidget(ui->ToolsOptionsLayout->indexOf(ui->GroupBoxDraw) + 1,
                                         m_selection);
    QWidget *before = ui->CheckBalance;
    for (QWidget *field : m_selection->Fields())
        QWidget::setTabOrder(std::exchange(before, field), field);
    QWidget::setTabOrder(before, ui->ButSaveOptions);
    auto *conversion = new TConversionGroup(this);
    ui->ToolsOptionsLayout->addWidget(conversion);
    conversion->PlaceInTabOrder(before, ui->ButSaveOptions);
    auto *deviceLayout = new TDeviceLayoutGroup(this);
    ui->ToolsOptionsLayout->addWidget(deviceLayout);
    deviceLayout->PlaceInTabOrder(conversion->LastField(), ui->ButSaveOptions);
    auto *language = new TLanguageGroup(this);
    ui->ToolsOptionsLayout->addWidget(language);
    QWidget::setTabOrder(ui->ButSaveOptions->previousInFocusChain(), language->Field());
    QWidget::setTabOrder(language->Field(), ui->ButSaveOptions);
    // While a selection is set, the tags of new lists are read as for the tag columns, and the
    // full list's totals say what passes.
    m_tagColumns->SetAlsoWanted([this] { return m_selection->Filter().IsActive(); });
    connect(m_selection, &TSelectionGroup::Changed, this, [this] {
        Guarded([this] { ShowTotals(); });
        m_tagColumns->ReadMissingTagsSoon();
    });
    connect(m_tagColumns, &TTagColumns::TagsRead, this,
            [this] { Guarded([this] { ShowTotals(); }); });
}

void TForm1::FitTableColumns(QTableView *grid) {
    // Only ever wider: a width the user gave stays as long as the texts fit.
    const auto atLeast = [grid](int column, int width) {
        if (grid->columnWidth(column) < width)
            grid->setColumnWidth(column, width);
    };
    atLeast(ColNumber, NumberColumnWidth(*grid, grid->model()->rowCount()));
    atLeast(ColSize, HeaderTextWidth(*grid, ColSize));
}

void TForm1::ConnectHandlers() {
    const auto click = [this](QAbstractButton *button, void (TForm1::*handler)()) {
        connect(button, &QAbstractButton::clicked, this,
                [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    click(ui->ButDirIn, &TForm1::ButDirInClick);
    click(ui->ButDirOut, &TForm1::ButDirOutClick);
    click(ui->ButList, &TForm1::ButListClick);
    click(ui->ButTrelik, &TForm1::ButTrelikClick);
    click(ui->ButCopy, &TForm1::ButCopyClick);
    click(ui->ButDel, &TForm1::ButDelClick);
    click(ui->ButFilePlus, &TForm1::ButFilePlusClick);
    click(ui->ButSaveOptions, &TForm1::ButSaveOptionsClick);
    click(ui->ButLoadOptions, &TForm1::ButLoadOptionsClick);
    click(ui->ButResetDefault, &TForm1::ButResetDefaultClick);
    connect(ui->CheckFreeSpace, &QCheckBox::toggled, this,
            [this](bool on) { Guarded([this, on] { CheckFreeSpaceClick(on); }); });
    const auto stale = [this] { Guarded([this] { MarkFullListStale(); }); };
    connect(ui->ExtAll, &QRadioButton::toggled, this, stale);
    connect(m_listExt, &QAbstractItemModel::dataChanged, this, stale);
    connect(m_listExt, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(m_listExt, &QAbstractItemModel::modelReset, this, stale);
    connect(ui->CheckWinAmp, &QCheckBox::toggled, this,
            [this] { Guarded([this] { ShowOptionInteractions(); }); });
    ShowOptionInteractions();

    connect(ui->PC, &QTabWidget::currentChanged, this,
            [this](int index) { Guarded([this, index] { PageShown(index); }); });

    for (QWidget *watched :
         {static_cast<QWidget *>(ui->LDirIn), static_cast<QWidget *>(ui->LDirOut),
          static_cast<QWidget *>(ui->NeedSize), static_cast<QWidget *>(ui->LHomePage),
          static_cast<QWidget *>(ui->ST)})
        watched->installEventFilter(this);

    // A folder dropped onto a folder field sets it as if typed and left.
    new TFolderDrop(ui->LDirIn, [this] { Guarded([this] { LDirInExit(); }); });
    new TFolderDrop(ui->LDirOut, [this] { Guarded([this] { LDirOutExit(); }); });
}

void TForm1::FormCreate() {
    m_state.ProgramDir = QDir::currentPath();
    // The file is read once, for the settings and for the unmarked folders alike.
    TResult<TProfile> read = TProfile::Read(SettingsFilePath());
    LoadSettings(read, SettingsFilePath());
    ui->LDirIn->setText(ShortenPath(m_state.SourceDir));
    ui->LDirOut->setText(ShortenPath(m_state.TargetDir));
    ClearFullList();
    ClearCopyList();
    BuildSourceTree();
    RestoreMarksLater(read ? std::move(read).Value() : TProfile());
    FillAboutPage();
}

void TForm1::FormDestroy() {
    SaveSettings(SettingsFilePath());
}

QString TForm1::SettingsFilePath() const {
    if (!m_settingsFile.isEmpty())
        return m_settingsFile;
    return m_state.ProgramDir + u'/' + SettingsFileName();
}

void TForm1::FillAboutPage() {
    ui->LCopir->setText(QStringLiteral("©"));
    ui->Label2->setText(tr("Разработчики Ведалира"));
    for (const QString &line : {AboutText1(), QString(), AboutText2(), QString(), AboutText3()})
        ui->Memo1->appendPlainText(line);
}

int TForm1::LegibleTreeWidth() const {
    // Two levels of indentation, the mark and the folder picture, and a short name.
    const QTreeView &tree = *ui->ST;
    const int picture = tree.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &tree);
    return 2 * tree.indentation() + 2 * picture + 12 * tree.fontMetrics().averageCharWidth();
}

int TForm1::PanelLeftWidth() const {
    return ui->Splitter1->sizes().value(0);
}

void TForm1::SetPanelLeftWidth(int width) {
    // The splitter shares out only the room it has, so lay the window out first.
    layout()->activate();
    // No width is wider than a widget can be, so that the sums below stay within an int.
    width = std::clamp(width, LegibleTreeWidth(), QWIDGETSIZE_MAX);
    const qint64 room = qint64(ui->Splitter1->width()) - ui->Splitter1->handleWidth();
    const qint64 total = std::max(room, qint64(width) + 1);
    ui->Splitter1->setSizes({width, int(std::min<qint64>(total - width, QWIDGETSIZE_MAX))});
}

void TForm1::ClearFullList() {
    m_fileList->Clear();
    ui->LListStale->hide();
}

void TForm1::MarkFullListStale() {
    // A list made under other extensions no longer shows what a scan would find now.
    if (m_fileList->FileCount() > 0)
        ui->LListStale->show();
}

void TForm1::ClearCopyList() {
    m_copyList->Clear();
    ui->ButCopy->setEnabled(false);
    ui->LRecentFiles->hide();
}

void TForm1::PageShown(int index) {
    switch (static_cast<TPage>(index)) {
    case TPage::AllFiles:
        AllFilesShow();
        break;
    case TPage::CopyFiles:
        CopyFilesShow();
        break;
    case TPage::Tools:
        ToolsShow();
        break;
    case TPage::Info:
        InfoShow();
        break;
    default:
        break;
    }
}

void TForm1::ShowTotalsRow(bool totalsVisible, bool deleteVisible, bool plusVisible) {
    ui->Label1->setVisible(totalsVisible);
    ui->LTotalSize->setVisible(totalsVisible);
    ui->LTotalGlance->setVisible(totalsVisible);
    ui->LFileCount->setVisible(totalsVisible);
    // The fill bar belongs to the copy list, the one list that has a size limit.
    ui->FillBar->setVisible(plusVisible);
    ui->ButDel->setVisible(deleteVisible);
    ui->ButFilePlus->setVisible(plusVisible);
}

void TForm1::ShowTotals() {
    ShowTotals(static_cast<TPage>(ui->PC->currentIndex()));
}

namespace {

// What the copy list of a converting draw comes to on the device.
std::optional<qint64> ConvertedBytesOf(const QWidget &window, const TFileList &list) {
    const TConversionGroup *group = ConversionGroupOf(window);
    return group ? group->ConvertedBytesOf(list) : std::nullopt;
}

} // namespace

void TForm1::ShowTotals(TPage page) {
    const bool copyList = page == TPage::CopyFiles;
    const TFileListModel &list = copyList ? *m_copyList : *m_fileList;
    const qint64 bytes = list.TotalBytes();
    ui->LTotalSize->setText(FormatMB(static_cast<double>(bytes) / 1e6));
    // The same total in words a person reads at a glance, and to the byte in its tooltip.
    ui->LTotalGlance->setText(GlanceSize(bytes));
    const QString exact = ExactBytesText(bytes);
    ui->LTotalSize->setToolTip(exact);
    ui->LTotalGlance->setToolTip(exact);
    const int files = list.FileCount();
    const TTagFilter selection = m_selection->Filter();
    if (!copyList && selection.IsActive() && list.HasAllTags()) {
        const TFilterTotals passing = CountPassingFiles(list.List(), list.Tags().get(), selection);
        ui->LFileCount->setText(tr("Файлов: %1, в отборе: %2 (%3 МБ)")
                                    .arg(files)
                                    .arg(passing.Files)
                                    .arg(FormatMB(static_cast<double>(passing.Bytes) / 1e6)));
    } else if (const std::optional<qint64> converted = ConvertedBytesOf(*this, list.List());
               copyList && converted) {
        ui->LFileCount->setText(tr("Файлов: %1, после перекодирования около %2 МБ")
                                    .arg(files)
                                    .arg(FormatMB(static_cast<double>(*converted) / 1e6)));
    } else {
        ui->LFileCount->setText(tr("Файлов: %1").arg(files));
    }
    ShowFillBar();
}

void TForm1::ShowFillBar() {
    double limit = 0.0;
    try {
        limit = ParseMB(ui->NeedSize->text());
    } catch (const EConvertError &) {
        // No limit to measure against while the field holds no number.
    }
    if (!(limit > 0.0)) {
        ui->FillBar->setValue(0);
        ui->FillBar->setToolTip(QString());
        return;
    }
    // Converted files take their estimated sizes on the device.
    const double copyListMB =
        static_cast<double>(
            ConvertedBytesOf(*this, m_copyList->List()).value_or(m_copyList->TotalBytes())) /
        1e6;
    const double share = std::clamp(copyListMB / limit, 0.0, 1.0);
    ui->FillBar->setValue(static_cast<int>(share * ui->FillBar->maximum()));
    ui->FillBar->setToolTip(tr("Список занимает %1 из %2 МБ (%3%)")
                                .arg(FormatMB(copyListMB), FormatMB(limit))
                                .arg(static_cast<int>(share * 100)));
}

void TForm1::AllFilesShow() {
    ShowTotalsRow(true, true, false);
    ShowTotals(TPage::AllFiles);
}

void TForm1::CopyFilesShow() {
    ShowTotalsRow(true, true, true);
    ShowTotals(TPage::CopyFiles);
}

void TForm1::ToolsShow() {
    ShowTotalsRow(false, true, false);
}

void TForm1::InfoShow() {
    ShowTotalsRow(false, false, false);
}

void TForm1::LHomePageClick() {
    if (m_homePageUrl.isEmpty())
        return;
    QDesktopServices::openUrl(QUrl(m_homePageUrl));
}

void TForm1::RunJob(std::unique_ptr<TJob> job, const QString &operationText,
                    std::function<void(TJob &job)> done) {
    Q_ASSERT(!m_job);
    m_job = std::move(job);
    m_progress->Watch(*m_job, operationText, this, [this, done = std::move(done)] {
        // The job goes once its signal is over, however its outcome is taken.
        std::unique_ptr<TJob> ended = std::move(m_job);
        const auto release = qScopeGuard([&ended] { ended.release()->deleteLater(); });
        Guarded([&] {
            ended->RethrowFailure();
            done(*ended);
        });
        Q_EMIT OperationEnded();
    });
    m_job->Start();
}

void TForm1::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The first showing centres the window on the work area with its stored size, shrunk
    // to the work area now that the window's decoration is known.
    if (!isMaximized()) {
        if (const QScreen *screen = this->screen()) {
            // Positions and sizes from the settings file are within what a screen shows;
            // the sums are taken in 64 bits all the same.
            const QRect area = screen->availableGeometry();
            const QSize decoration = frameGeometry().size() - size();
            const QSize fitted = SizeWithinArea(size(), decoration, area.size());
            if (fitted != size())
                resize(fitted);
            const QSize outer = frameGeometry().size();
            const qint64 left = std::max<qint64>(
                area.left(), area.left() + (qint64(area.width()) - outer.width()) / 2);
            const qint64 top = std::max<qint64>(
                area.top(), area.top() + (qint64(area.height()) - outer.height()) / 2);
            move(int(std::min<qint64>(left, QWIDGETSIZE_MAX)),
                 int(std::min<qint64>(top, QWIDGETSIZE_MAX)));
        }
    }
    Guarded([this] { PageShown(ui->PC->currentIndex()); });
}

void TForm1::keyPressEvent(QKeyEvent *event) {
    // Outside a dialog a button leaves Enter to its window, which presses the button that has
    // the focus, as Space does.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        QWidget *focused = focusWidget();
        if ((qobject_cast<QPushButton *>(focused) || qobject_cast<QToolButton *>(focused)) &&
            focused->isEnabled() && focused->isVisible()) {
            static_cast<QAbstractButton *>(focused)->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::FocusOut: {
        // Only a move of the focus to another control counts as leaving an edit, not a
        // message box or another application taking activation.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break;
        if (watched == ui->LDirIn)
            Guarded([this] { LDirInExit(); });
        else if (watched == ui->LDirOut)
            Guarded([this] { LDirOutExit(); });
        else if (watched == ui->NeedSize)
            Guarded([this] { NeedSizeExit(); });
        break;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == ui->FileGrid || watched == ui->CopyGrid) {
            auto *grid = static_cast<QTableView *>(watched);
            Guarded([this, grid, key] { FileGridKeyDown(grid, key->key()); });
            break;
        }
        if (watched == ui->NeedSize && NeedSizeKeyEvent(key))
            return true;
        if (watched == ui->ST) {
            Guarded([this, key] { STKeyDown(key->key()); });
            break;
        }
        if (watched == ui->LHomePage && key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
             key->key() == Qt::Key_Space)) {
            Guarded([this] { LHomePageClick(); });
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (watched == ui->LHomePage && button == Qt::LeftButton)
            Guarded([this] { LHomePageClick(); });
        // The middle button pastes the selection, through the filter like every paste.
        if (watched == ui->NeedSize && button == Qt::MiddleButton &&
            QApplication::clipboard()->supportsSelection()) {
            Guarded(
                [this] { NeedSizePaste(QApplication::clipboard()->text(QClipboard::Selection)); });
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool TForm1::NeedSizeKeyEvent(QKeyEvent *key) {
    if (key->matches(QKeySequence::Paste)) {
        Guarded([this] { NeedSizePaste(QApplication::clipboard()->text()); });
        return true;
    }
    // Shortcuts (select all, copy, cut, undo) and the navigation and editing keys are no
    // typed characters, even where the platform gives them one (Tab, Delete, Ctrl+A).
    const QString text = key->text();
    if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier) || text.isEmpty() ||
        std::any_of(text.begin(), text.end(), [](QChar ch) { return !ch.isPrint(); }))
        return false;
    QString accepted;
    Guarded([this, &accepted, &text] {
        for (const QChar ch : text) {
            if (const QChar let = NeedSizeKeyPress(ch); !let.isNull())
                accepted += let;
        }
    });
    if (accepted == text)
        return false; // the field takes the key itself
    if (!accepted.isEmpty())
        ui->NeedSize->insert(accepted);
    return true;
}

void TForm1::SetupNeedSize() {
    QLineEdit *size = ui->NeedSize;
    // What is dropped or pasted goes through the key filter too; a drop cannot, so none.
    size->setAcceptDrops(false);
    size->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(size, &QWidget::customContextMenuRequested, this, [this, size](const QPoint &pos) {
        std::unique_ptr<QMenu> menu(size->createStandardContextMenu());
        if (QAction *paste = StandardPasteAction(*menu)) {
            disconnect(paste, &QAction::triggered, size, nullptr);
            connect(paste, &QAction::triggered, this, [this] {
                Guarded([this] { NeedSizePaste(QApplication::clipboard()->text()); });
            });
        }
        menu->exec(size->mapToGlobal(pos));
    });
    connect(size, &QLineEdit::textChanged, this, [this] { Guarded([this] { ShowFillBar(); }); });
}

void TForm1::ReportEscapedError(std::exception_ptr error) {
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const EAppError &e) {
        text = e.Message();
    } catch (const std::exception &e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        text = tr("Неизвестная ошибка");
    }
    RecoverAfterError();
    try {
        m_dialogs->ShowError(this, ErrorTextForDisplay(text));
    } catch (...) {
        // Showing the error must never let anything reach the event loop.
    }
}

void TForm1::RecoverAfterError() {
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    m_progress->Finish(this);
}
