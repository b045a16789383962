// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/devicelayoutgroup.h"

#include "core/writing/devicefit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QSpinBox>

#include <initializer_list>

namespace {

// The rows of the names, in the order of the list.
constexpr TDeviceNaming NamingRows[] = {TDeviceNaming::Source, TDeviceNaming::ArtistTitle,
                                        TDeviceNaming::ArtistAlbum};

// The highest limit of files and folders a field takes.
constexpr int MaxCount = 99999;

// Gives the row of a naming in NamingRows, 2 for ArtistAlbum. A naming missing from the table
// falls to row 0, the names of the source.
int RowOf(TDeviceNaming naming) {
    for (size_t i = 0; i < std::size(NamingRows); ++i)
        if (NamingRows[i] == naming)
            return int(i);
    return 0;
}

} // namespace

TDeviceLayoutGroup::TDeviceLayoutGroup(QWidget *parent)
    : QGroupBox(tr("На устройстве"), parent)
    , m_names(new QComboBox(this))
    , m_filesPerFolder(new QSpinBox(this))
    , m_folders(new QSpinBox(this))
    , m_nameLength(new QSpinBox(this)) {
    setObjectName(QStringLiteral("GroupBoxDeviceLayout"));
    m_names->setObjectName(QStringLiteral("ComboDeviceNames"));
    m_filesPerFolder->setObjectName(QStringLiteral("SpinMaxFilesPerFolder"));
    m_folders->setObjectName(QStringLiteral("SpinMaxFolders"));
    m_nameLength->setObjectName(QStringLiteral("SpinMaxNameLength"));

    // The texts stand in the order of NamingRows, since Settings uses the row as an index into
    // that table.
    m_names->addItems({tr("Как в источнике"), tr("Исполнитель - Название"),
                       tr("Исполнитель/Альбом/NN Название")});
    m_names->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_names->setMinimumContentsLength(12);
    m_names->setToolTip(tr("Имена копий: как у исходных файлов или по тегам; файл без нужных "
                           "тегов сохраняет своё имя"));
    m_filesPerFolder->setRange(0, MaxCount);
    m_filesPerFolder->setToolTip(tr("Сколько файлов берёт одна папка плеера; сверх этого файлы "
                                    "раскладываются по папкам 01, 02, … (0 — без предела)"));
    m_folders->setRange(0, MaxCount);
    m_folders->setToolTip(tr("Сколько папок читает плеер; файлы, которым нужна папка сверх "
                             "этого, не записываются (0 — без предела)"));
    // A greater limit passed to SetSettings is cut to MaxDosNameLength and comes back from
    // Settings as that.
    m_nameLength->setRange(0, int(MaxDosNameLength));
    m_nameLength->setToolTip(tr("Самое длинное имя, которое показывает плеер; длинные имена "
                                "укорачиваются, расширение остаётся (0 — без предела)"));
    // A spin box shows its special text in place of its lowest value. That value is 0 in all three
    // ranges, so the text stands for 0 and value() still gives 0; a higher minimum would put the
    // text on a real limit.
    for (QSpinBox *spin : {m_filesPerFolder, m_folders, m_nameLength})
        spin->setSpecialValueText(tr("без предела"));

    auto *layout = new QFormLayout(this);
    layout->addRow(tr("Имена:"), m_names);
    layout->addRow(tr("Файлов в папке:"), m_filesPerFolder);
    layout->addRow(tr("Папок:"), m_folders);
    layout->addRow(tr("Длина имени:"), m_nameLength);
    SetSettings(TDeviceLayoutSettings());
}

// Numbers outside a field's range are cut to it: a MaxFilesPerFolder of 100000 is shown, and given
// back by Settings, as 99999.
void TDeviceLayoutGroup::SetSettings(const TDeviceLayoutSettings &settings) {
    m_names->setCurrentIndex(RowOf(settings.Naming));
    m_filesPerFolder->setValue(settings.Layout.MaxFilesPerFolder);
    m_folders->setValue(settings.Layout.MaxFolders);
    m_nameLength->setValue(settings.Layout.MaxNameLength);
}

TDeviceLayoutSettings TDeviceLayoutGroup::Settings() const {
    TDeviceLayoutSettings settings;
    // A list without a current row has the index -1, which is read as row 0, Source, and not as a
    // place before the table.
    settings.Naming = NamingRows[std::max(0, m_names->currentIndex())];
    settings.Layout.MaxFilesPerFolder = m_filesPerFolder->value();
    settings.Layout.MaxFolders = m_folders->value();
    settings.Layout.MaxNameLength = m_nameLength->value();
    return settings;
}

// setTabOrder puts its second widget right after its first, so the chain is linked front to back:
// before to m_names, m_names to m_filesPerFolder, and at last m_nameLength to after.
void TDeviceLayoutGroup::PlaceInTabOrder(QWidget *before, QWidget *after) {
    QWidget *previous = before;
    for (QWidget *field : std::initializer_list<QWidget *>{m_names, m_filesPerFolder, m_folders,
                                                           m_nameLength, after}) {
        setTabOrder(previous, field);
        previous = field;
    }
}

// Finds the group by its type and the object name set in the constructor, at any depth below the
// window; the two names must change together.
TDeviceLayoutGroup *DeviceLayoutGroupOf(const QWidget &window) {
    return window.findChild<TDeviceLayoutGroup *>(QStringLiteral("GroupBoxDeviceLayout"));
}
