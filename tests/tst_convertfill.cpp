// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/convert/audioprobe.h"
#include "core/convert/convertestimate.h"
#include "core/platform/filesystem.h"
#include "core/run/runflow.h"
#include "core/tags/tagreader.h"
#include "core/writing/devicefit.h"
#include "core/writing/writer.h"
#include "tests/support/audiofixtures.h"
#include "tests/support/filelists.h"
#include "tests/support/smalltmpfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <tuple>

Q_DECLARE_METATYPE(TConvertWhen)

namespace {

const TProgressFunction GoOn = [](const QString &, const QString &, qint32, qint32, qint32) {
    return true;
};

// The tags of a list's files as the tag job would have read them.
std::shared_ptr<const TTagTable> TagsOf(const TFileList &list) {
    auto tags = std::make_shared<TTagTable>(list.Store()->FileCount());
    for (int at = 0; at < list.Count(); ++at)
        tags->Set(list.Id(at), ReadFileTags(list.Path(at)).value_or(TTagRecord()));
    return tags;
}

// Every file counts as the same bytes, and as the same bytes at least: estimates that miss.
class TFixedBytes final : public TDrawBytes {
public:
    TFixedBytes(qint64 bytes, qint64 least)
        : m_bytes(bytes)
        , m_least(least) {}
    qint64 BytesOf(TFileId) const override { return m_bytes; }
    qint64 LeastBytesOf(TFileId) const override { return m_least; }

private:
    qint64 m_bytes;
    qint64 m_least;
};

qint64 FolderBytes(const QString &folder) {
    qint64 bytes = 0;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        bytes += entry.size();
    return bytes;
}

// Whether every file in the folder is a whole converted file: no temporary file is left, and
// each decodes.
bool AllWholeOpus(const QString &folder) {
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (entry.suffix() != QLatin1String("opus"))
            return false;
        if (DecodeFile(entry.filePath()).DurationMs <= 0)
            return false;
    }
    return true;
}

} // namespace

// The draw counting converted files by their estimates, and the copy keeping to the room with
// their real sizes.
class TestConvertFill : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_dir.reset(); }

    void drawCountsTheFilesTheRuleConvertsByEstimate_data();
    void drawCountsTheFilesTheRuleConvertsByEstimate();
    void cancelledDrawByEstimatesTakesNothing();
    void fillWithEstimatesNeverOverflowsASmallDevice();
    void largerRealSizesStopBeforeTheLimit_data();
    void largerRealSizesStopBeforeTheLimit();
    void smallerRealSizesAreToppedUp_data();
    void smallerRealSizesAreToppedUp();

private:
    QString Path(const QString &name) const { return m_dir->filePath(name); }
    QString Tone(const QString &name, TToneFormat format, double seconds) {
        TToneFile tone;
        tone.Format = format;
        tone.Seconds = seconds;
        tone.Tags = {{QStringLiteral("title"), name},
                     {QStringLiteral("artist"), QStringLiteral("A")}};
        const QString path = Path(QStringLiteral("music/") + name);
        return MakeToneFile(path, tone) ? path : QString();
    }
    // FLAC files of the given lengths, named 01.flac, 02.flac, ...
    TFileList Flacs(const QList<double> &seconds) {
        std::vector<TTestFile> files;
        for (int i = 0; i < seconds.size(); ++i) {
            const QString path = Tone(QStringLiteral("%1.flac").arg(i + 1, 2, 10, QChar(u'0')),
                                      TToneFormat::Flac, seconds[i]);
            files.emplace_back(path, QFileInfo(path).size());
        }
        return MakeFileList(files);
    }
    TCopyOptions CopyOptions(const TDrawOutcome &drawn) const {
        TCopyOptions options;
        options.Convert.Rule.When = TConvertWhen::Lossless;
        options.Convert.CacheFolder = Path(QStringLiteral("cache"));
        options.Convert.Workers = 2;
        options.Convert.Room = drawn.Room;
        return options;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestConvertFill::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("music")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("out")));
}

void TestConvertFill::drawCountsTheFilesTheRuleConvertsByEstimate_data() {
    QTest::addColumn<TConvertWhen>("when");
    QTest::addColumn<bool>("flacByEstimate");
    QTest::addColumn<bool>("mp3ByEstimate");
    QTest::newRow("rule off: sizes") << TConvertWhen::Never << false << false;
    QTest::newRow("lossless: FLAC by estimate, MP3 by size")
        << TConvertWhen::Lossless << true << false;
    QTest::newRow("always: both by estimate") << TConvertWhen::Always << true << true;
}

// The limit that holds the files exactly takes them all, a byte less does not: each file counts
// as its estimate where the rule converts it and as its size where it does not.
void TestConvertFill::drawCountsTheFilesTheRuleConvertsByEstimate() {
    QFETCH(TConvertWhen, when);
    QFETCH(bool, flacByEstimate);
    QFETCH(bool, mp3ByEstimate);
    std::vector<TTestFile> files;
    for (const auto &[name, format, seconds] :
         {std::tuple{"a.flac", TToneFormat::Flac, 1.0},
          std::tuple{"b.flac", TToneFormat::Flac, 2.5}, std::tuple{"c.mp3", TToneFormat::Mp3, 1.5},
          std::tuple{"d.mp3", TToneFormat::Mp3, 3.0}}) {
        const QString path = Tone(QLatin1String(name), format, seconds);
        QVERIFY(!path.isEmpty());
        files.emplace_back(path, QFileInfo(path).size());
    }
    // A picture beside them counts as its size under every rule.
    const QString cover = Path(QStringLiteral("music/cover.jpg"));
    {
        QFile picture(cover);
        QVERIFY(picture.open(QIODevice::WriteOnly));
        QVERIFY(picture.write(QByteArray(5000, 'x')) == 5000);
    }
    files.emplace_back(cover, 5000);
    const TFileList list = MakeFileList(files);
    TDrawPlan plan;
    plan.Convert.When = when;
    plan.Tags = TagsOf(list);
    qint64 expected = 0;
    for (int at = 0; at < list.Count(); ++at) {
        const bool flac = list.Path(at).endsWith(QLatin1String(".flac"));
        const bool mp3 = list.Path(at).endsWith(QLatin1String(".mp3"));
        if ((flac && flacByEstimate) || (mp3 && mp3ByEstimate)) {
            const TResult<TAudioProbe> probe = ProbeAudio(list.Path(at));
            QVERIFY(probe);
            const qint64 estimate = EstimateConvertedSize(*probe, plan.Convert.Target);
            if (flac)
                QVERIFY(estimate < list.Bytes(at));
            expected += estimate;
        } else {
            expected += list.Bytes(at);
        }
    }
    for (const bool fill : {false, true}) {
        plan.Fill = fill;
        TDrawOptions options = *DrawOptionsOf(plan);
        options.LimitBytes = expected;
        SetRandomSeed(7);
        TFileList drawn;
        const TDrawOutcome outcome = DrawFromPlan(list, plan, options, drawn, GoOn);
        QCOMPARE(drawn.Count(), list.Count());
        QCOMPARE(outcome.EstimatedBytes, expected);
        QCOMPARE(outcome.Room != nullptr, when != TConvertWhen::Never);

        options.LimitBytes = expected - 1;
        SetRandomSeed(7);
        DrawFromPlan(list, plan, options, drawn, GoOn);
        QVERIFY(drawn.Count() < list.Count());
    }
}

void TestConvertFill::cancelledDrawByEstimatesTakesNothing() {
    const TFileList list = Flacs({1.0, 1.2, 0.8});
    TDrawPlan plan;
    plan.LimitText = QStringLiteral("1");
    plan.Convert.When = TConvertWhen::Lossless;
    plan.Tags = TagsOf(list);
    TFileList drawn = list;
    const TDrawOutcome outcome =
        DrawFromPlan(list, plan, *DrawOptionsOf(plan), drawn,
                     [](const QString &action, const QString &, qint32, qint32, qint32) {
                         return action != ProgressStart();
                     });
    QVERIFY(!outcome.Finished);
    QVERIFY(drawn.IsEmpty());
    QVERIFY(!outcome.Room);
}

// Filling a small device by the estimates, then copying with the real sizes: nothing fails for
// want of room, nothing half-written stays, and the device ends nearly full.
void TestConvertFill::fillWithEstimatesNeverOverflowsASmallDevice() {
    TSmallTmpfs disk(QStringLiteral("320k"));
    REQUIRE_MOUNTED(disk);
    const TFileList list = Flacs({0.6, 1.4, 0.9, 2.0, 1.1, 0.7, 1.8, 1.0, 1.3, 0.8,
                                  1.6, 0.5, 1.2, 0.9, 1.5, 0.6, 1.9, 1.0, 0.7, 1.4});
    TDrawPlan plan;
    plan.FreeSpace = true;
    plan.Fill = true;
    plan.Target = disk.Path();
    plan.Convert.When = TConvertWhen::Lossless;
    plan.Tags = TagsOf(list);
    const std::optional<TDrawOptions> options = DrawOptionsOf(plan);
    QVERIFY(options && options->LimitBytes);
    const qint64 freeBefore = *options->LimitBytes;
    // The list by sizes would hold a file or two.
    QVERIFY(list.TotalBytes() > 3 * freeBefore);
    SetRandomSeed(11);
    TFileList drawn;
    const TDrawOutcome outcome = DrawFromPlan(list, plan, *options, drawn, GoOn);
    QVERIFY(outcome.Finished);
    QVERIFY(drawn.Count() > 5);
    QVERIFY(outcome.EstimatedBytes <= freeBefore);

    const TCopyRunResult result =
        CopyListedFiles(drawn, disk.Path(), false, GoOn, CopyOptions(outcome));
    QVERIFY(!result.Cancelled);
    QCOMPARE(result.Failed, 0);
    QVERIFY2(result.FailureLines.isEmpty(), qPrintable(result.FailureLines.join(u'\n')));
    QVERIFY(AllWholeOpus(disk.Path()));
    QCOMPARE(result.Copied, int(disk.Entries().size()));
    const std::optional<TFreeSpace> freeAfter = FreeSpaceOf(disk.Path());
    QVERIFY(freeAfter);
    QVERIFY2(
        freeAfter->FreeBytes <= freeBefore / 10,
        qPrintable(
            QStringLiteral("%1 of %2 bytes left free").arg(freeAfter->FreeBytes).arg(freeBefore)));
}

void TestConvertFill::largerRealSizesStopBeforeTheLimit_data() {
    QTest::addColumn<bool>("fill");
    QTest::newRow("the first that does not fit ends the copy") << false;
    QTest::newRow("fill: each that does not fit is passed over") << true;
}

// Estimates far below the real sizes draw every file; the copy writes only those that fit and
// passes over the rest, telling why.
void TestConvertFill::largerRealSizesStopBeforeTheLimit() {
    QFETCH(bool, fill);
    TSmallTmpfs disk(QStringLiteral("128k"));
    REQUIRE_MOUNTED(disk);
    const TFileList list = Flacs({1.5, 1.0, 2.0, 1.2, 1.8, 1.4, 1.1, 1.6, 1.3, 1.7});
    TDrawPlan plan;
    plan.FreeSpace = true;
    plan.Fill = fill;
    plan.Target = disk.Path();
    plan.Convert.When = TConvertWhen::Lossless;
    TDrawOptions options = *DrawOptionsOf(plan);
    options.Bytes = std::make_shared<TFixedBytes>(1000, 1000);
    const qint64 freeBefore = *options.LimitBytes;
    SetRandomSeed(3);
    TFileList drawn;
    const TDrawOutcome outcome = DrawFromPlan(list, plan, options, drawn, GoOn);
    QCOMPARE(drawn.Count(), list.Count());

    const TCopyRunResult result =
        CopyListedFiles(drawn, disk.Path(), false, GoOn, CopyOptions(outcome));
    QVERIFY(!result.Cancelled);
    QCOMPARE(result.Failed, 0);
    QVERIFY(result.Copied > 0);
    QVERIFY(result.NoRoom > 0);
    QCOMPARE(result.Copied + result.NoRoom, list.Count());
    QCOMPARE(result.ToppedUp, 0);
    QVERIFY(AllWholeOpus(disk.Path()));
    QVERIFY(FolderBytes(disk.Path()) <= freeBefore);
    // Without the fill the copy wrote the list's first files, in order.
    if (!fill) {
        for (int at = 0; at < result.Written.size(); ++at)
            QCOMPARE(result.Written[at], drawn.Path(at));
    }
    const QString words = CopyClosingMessage(result);
    QVERIFY2(words.contains(QStringLiteral("не хватило места): %1").arg(result.NoRoom)),
             qPrintable(words));
}

void TestConvertFill::smallerRealSizesAreToppedUp_data() {
    QTest::addColumn<bool>("numbered");
    QTest::newRow("names as they are") << false;
    // Two files leave room for numbers of one digit: the top-up ends at the ninth.
    QTest::newRow("numbered") << true;
}

// Estimates far above the real sizes draw few files; with the fill the copy takes more of the
// draw's files, in its order, until no more fit within the limit.
void TestConvertFill::smallerRealSizesAreToppedUp() {
    QFETCH(bool, numbered);
    const TFileList list = Flacs(
        {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0});
    constexpr qint64 Limit = 200'000;
    TDrawPlan plan;
    plan.Fill = true;
    plan.Convert.When = TConvertWhen::Lossless;
    TDrawOptions options = *DrawOptionsOf(plan);
    options.LimitBytes = Limit;
    options.Bytes = std::make_shared<TFixedBytes>(90'000, 1000);
    SetRandomSeed(5);
    TFileList drawn;
    const TDrawOutcome outcome = DrawFromPlan(list, plan, options, drawn, GoOn);
    QCOMPARE(drawn.Count(), 2);
    QVERIFY(outcome.Room && outcome.Room->Order.Count() == list.Count());

    const QString out = Path(QStringLiteral("out"));
    const TCopyRunResult result = CopyListedFiles(drawn, out, numbered, GoOn, CopyOptions(outcome));
    QVERIFY(!result.Cancelled);
    QCOMPARE(result.Failed, 0);
    QVERIFY(result.ToppedUp > 0);
    QCOMPARE(result.Copied, 2 + result.ToppedUp);
    QCOMPARE(result.NoRoom, 0);
    const qint64 written = FolderBytes(out);
    QCOMPARE(written, result.CopiedBytes);
    QVERIFY(written <= Limit);
    if (numbered) {
        QCOMPARE(result.Copied, 9);
        for (int at = 0; at < result.WrittenTargets.size(); ++at)
            QVERIFY2(QFileInfo(result.WrittenTargets[at])
                         .fileName()
                         .startsWith(QString::number(at + 1) + u' '),
                     qPrintable(result.WrittenTargets[at]));
    } else {
        // The files of one length come out alike: at most about one more would have fitted.
        QVERIFY2(written >= Limit * 8 / 10, qPrintable(QString::number(written)));
    }
    // The list's files first, then the next of the draw's order.
    QCOMPARE(result.Written.mid(0, 2), drawn.Paths());
    const TFileList &order = outcome.Room->Order;
    int next = 0;
    for (const QString &source : result.Written.mid(2)) {
        while (next < order.Count() && order.Path(next) != source)
            ++next;
        QVERIFY2(next < order.Count(), qPrintable(source));
        ++next;
    }
    QVERIFY(AllWholeOpus(out));
    const QString words = CopyClosingMessage(result);
    QVERIFY2(words.contains(QStringLiteral("после перекодирования: %1").arg(result.ToppedUp)),
             qPrintable(words));
}

QTEST_MAIN(TestConvertFill)
#include "tst_convertfill.moc"
