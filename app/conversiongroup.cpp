// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/conversiongroup.h"

#include "core/convert/convertestimate.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// The rows of "Когда", in the order of the list.
constexpr TConvertWhen WhenRows[] = {TConvertWhen::Never, TConvertWhen::Lossless,
                                     TConvertWhen::AboveBitRate, TConvertWhen::Unsupported,
                                     TConvertWhen::Always};
// The rows of the format list. An index here is a row number of m_format, so the order must match
// the texts added in the constructor: row 1 is Mp3 in both.
constexpr TConvertFormat FormatRows[] = {TConvertFormat::Opus, TConvertFormat::Mp3,
                                         TConvertFormat::Aac};

// Turns a value into its row by searching the table, the reverse of indexing it: RowOf(WhenRows,
// TConvertWhen::AboveBitRate) gives 2. A value missing from the table falls to row 0, which is
// Opus or Never.
template <typename T, size_t N>
int RowOf(const T (&rows)[N], T value) {
    for (size_t i = 0; i < N; ++i)
        if (rows[i] == value)
            return int(i);
    return 0;
}

} // namespace

TConversionGroup::TConversionGroup(QWidget *parent)
    : QGroupBox(tr("Перекодирование при копировании"), parent)
    , m_format(new QComboBox(this))
    , m_quality(new QSpinBox(this))
    , m_when(new QComboBox(this))
    , m_above(new QSpinBox(this))
    , m_devicePlays(new QLineEdit(this))
    , m_cacheLimit(new QSpinBox(this)) {
    setObjectName(QStringLiteral("GroupBoxConvert"));
    m_format->setObjectName(QStringLiteral("ComboConvertFormat"));
    m_quality->setObjectName(QStringLiteral("SpinConvertQuality"));
    m_when->setObjectName(QStringLiteral("ComboConvertWhen"));
    m_above->setObjectName(QStringLiteral("SpinConvertAbove"));
    m_devicePlays->setObjectName(QStringLiteral("EditDevicePlays"));
    m_cacheLimit->setObjectName(QStringLiteral("SpinConvertCache"));

    m_format->addItems({tr("Opus"), tr("MP3 (LAME)"), tr("AAC")});
    m_when->addItems({tr("Никогда"), tr("Файлы без потерь"), tr("Файлы с битрейтом выше"),
                      tr("Что устройство не играет"), tr("Всегда")});
    // The field keeps the page narrow; the list opens as wide as its texts.
    for (QComboBox *combo : {m_format, m_when}) {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(12);
    }
    m_format->setToolTip(tr("Формат, в который перекодируются файлы при копировании"));
    m_quality->setToolTip(tr("Битрейт (кбит/с) для Opus и AAC; для MP3 — качество VBR "
                             "от 0 (лучшее) до 9"));
    m_when->setToolTip(tr("Какие файлы перекодировать: без потерь — FLAC, WAV, ALAC, APE, "
                          "WavPack; остальные копируются как есть"));
    m_above->setToolTip(tr("Перекодируются файлы с битрейтом выше этого"));
    m_above->setRange(8, 9999);
    m_above->setSuffix(tr(" кбит/с"));
    m_devicePlays->setToolTip(tr("Форматы, которые играет устройство, через запятую: mp3, aac, "
                                 "opus, vorbis, flac, wav, alac, wma"));
    m_cacheLimit->setRange(0, 1000000);
    m_cacheLimit->setSuffix(tr(" МБ"));
    m_cacheLimit->setToolTip(tr("Перекодированные файлы хранятся, чтобы не перекодировать их "
                                "снова; давно не использованные удаляются первыми"));

    auto *formatRow = new QHBoxLayout;
    formatRow->addWidget(m_format, 1);
    formatRow->addWidget(m_quality);
    auto *layout = new QFormLayout(this);
    layout->addRow(tr("Формат:"), formatRow);
    layout->addRow(tr("Перекодировать:"), m_when);
    layout->addRow(tr("Битрейт выше:"), m_above);
    layout->addRow(tr("Устройство играет:"), m_devicePlays);
    layout->addRow(tr("Хранить не больше:"), m_cacheLimit);

    // Comes before the connections, so filling the fields with the defaults runs no handler. It
    // also gives m_quality its range, which depends on the format.
    SetSettings(TConvertSettings());
    connect(m_format, &QComboBox::currentIndexChanged, this, [this] {
        // Another format starts at its own default quality.
        TConvertSettings settings = Settings();
        // The row has changed already, but m_quality still holds the old format's number.
        // Replacing the whole target keeps 128 kbit/s of Opus from being cut to V9 by the range of
        // MP3.
        settings.Rule.Target = DefaultConvertTarget(FormatRows[m_format->currentIndex()]);
        SetSettings(settings);
    });
    connect(m_when, &QComboBox::currentIndexChanged, this, [this] { ShowWhatApplies(); });
}

void TConversionGroup::SetSettings(const TConvertSettings &settings) {
    m_shown = settings;
    const TConvertTarget &target = settings.Rule.Target;
    // Lasts to the end of the method. Unblocked, a change of row would run the format handler,
    // which would put the default quality in place of the one given here and call this method
    // again while the other fields still show old values.
    const QSignalBlocker blockFormat(m_format);
    m_format->setCurrentIndex(RowOf(FormatRows, target.Format));
    if (target.Format == TConvertFormat::Mp3) {
        m_quality->setRange(0, 9);
        m_quality->setPrefix(tr("V"));
        m_quality->setSuffix(QString());
    } else {
        m_quality->setRange(target.Format == TConvertFormat::Opus ? 6 : 32,
                            target.Format == TConvertFormat::Opus ? 510 : 512);
        m_quality->setPrefix(QString());
        m_quality->setSuffix(tr(" кбит/с"));
    }
    // Comes after the range, since the spin box cuts a value to the range in force: 128 set while
    // MP3's 0 to 9 still held would become 9.
    m_quality->setValue(target.Quality);
    m_when->setCurrentIndex(RowOf(WhenRows, settings.Rule.When));
    m_above->setValue(settings.Rule.AboveKbps);
    m_devicePlays->setText(settings.Rule.DevicePlays.join(QStringLiteral(", ")));
    m_cacheLimit->setValue(settings.CacheLimitMB);
    // Needed though a change of m_when calls it too: setting the row already shown sends no
    // signal, and the constructor comes here before that connection exists.
    ShowWhatApplies();
}

// Writes what the fields hold over a copy of m_shown. Disabled fields are read too, so their
// values are kept while the rule does not use them.
TConvertSettings TConversionGroup::Settings() const {
    TConvertSettings settings = m_shown;
    settings.Rule.Target.Format = FormatRows[m_format->currentIndex()];
    settings.Rule.Target.Quality = m_quality->value();
    settings.Rule.When = WhenRows[m_when->currentIndex()];
    settings.Rule.AboveKbps = m_above->value();
    // The list copied from m_shown must go, or the typed formats would be added to it. Splitting
    // at commas, trimming and skipping empty parts turns " MP3, ,aac," into mp3 and aac; a format
    // typed twice stays twice.
    settings.Rule.DevicePlays.clear();
    for (const QString &format : m_devicePlays->text().split(u','))
        if (!format.trimmed().isEmpty())
            settings.Rule.DevicePlays << format.trimmed().toLower();
    settings.CacheLimitMB = m_cacheLimit->value();
    return settings;
}

TConvertOptions TConversionGroup::RunOptions() const {
    TConvertOptions options = Settings().Options();
    options.Room = m_drawRoom;
    return options;
}

std::optional<qint64> TConversionGroup::ConvertedBytesOf(const TFileList &list) const {
    // The room is tested first, as the other conditions look inside it. An empty list from the
    // same store passes and comes to 0, which is not the same as nothing.
    if (!m_drawRoom || !m_drawRoom->Counting.Bytes || m_drawRoom->Store != list.Store())
        return std::nullopt;
    qint64 bytes = 0;
    for (const TFileId file : list.Ids())
        bytes += m_drawRoom->Counting.Bytes->BytesOf(file);
    return bytes;
}

void TConversionGroup::PlaceInTabOrder(QWidget *before, QWidget *after) {
    QWidget *previous = before;
    for (QWidget *field : std::initializer_list<QWidget *>{m_format, m_quality, m_when, m_above,
                                                           m_devicePlays, m_cacheLimit, after}) {
        setTabOrder(previous, field);
        previous = field;
    }
}

// Has to be the field that PlaceInTabOrder links to after; a new field at the end of that chain
// must be returned here.
QWidget *TConversionGroup::LastField() const {
    return m_cacheLimit;
}

// With Never, m_when alone stays usable. The bit rate and the device's formats are each open under
// one rule only, the one that reads them.
void TConversionGroup::ShowWhatApplies() {
    const TConvertWhen when = WhenRows[m_when->currentIndex()];
    const bool active = when != TConvertWhen::Never;
    m_format->setEnabled(active);
    m_quality->setEnabled(active);
    m_above->setEnabled(when == TConvertWhen::AboveBitRate);
    m_devicePlays->setEnabled(when == TConvertWhen::Unsupported);
    m_cacheLimit->setEnabled(active);
}

// Searches the window's children at any depth by type and object name, so the name must stay the
// one the constructor sets.
TConversionGroup *ConversionGroupOf(const QWidget &window) {
    return window.findChild<TConversionGroup *>(QStringLiteral("GroupBoxConvert"));
}
