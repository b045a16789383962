// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/convert/audioconvert.h"
#include "core/convert/audioprobe.h"
#include "core/convert/convertrule.h"
#include "tests/support/audiofixtures.h"
#include "tests/support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Checks audio probing, conversion rules and file conversion end to end, on tones generated into a
// temporary folder. Text and decision tests work on plain values, through the small builders
// below, while the probe, conversion, estimate, cancel and overwrite tests make a real file with
// MakeTone first. Data rows carry the project's own types, which Qt's meta-type system has to know
// for addColumn and QFETCH. The conversion tests look both at the returned outcome and at the
// folder listing, so a forgotten temporary file fails them. That listing is meaningful because
// every row starts with an empty folder.
Q_DECLARE_METATYPE(TToneFormat)
Q_DECLARE_METATYPE(TConvertTarget)
Q_DECLARE_METATYPE(TConvertRule)
Q_DECLARE_METATYPE(TAudioProbe)

namespace {

// Non-ASCII values make the tag comparison after a conversion also a check of the text encoding on
// both the writing and the reading side.
const QMap<QString, QString> SomeTags = {
    {QStringLiteral("title"), QStringLiteral("Песня о ветре")},
    {QStringLiteral("artist"), QStringLiteral("Ансамбль")},
    {QStringLiteral("album"), QStringLiteral("Дороги")},
};

// The result includes the dot, so MakeTone can append it straight to the base name.
QString ExtensionOf(TToneFormat format) {
    switch (format) {
    case TToneFormat::Flac:
        return QStringLiteral(".flac");
    case TToneFormat::Wav:
        return QStringLiteral(".wav");
    case TToneFormat::Mp3:
        return QStringLiteral(".mp3");
    }
    // Reached only by a value outside the three enumerators. With no default label, a compiler can
    // still warn when a new format is not handled above.
    return {};
}

// Builds a probe without any file, for the decision rows. The rate is in bits per second, whereas
// rules and targets count in kilobits: 320000 here stands against 320 there. Fields not set keep
// their defaults.
TAudioProbe Probe(const QString &format, bool lossless, qint64 bitRate) {
    TAudioProbe probe;
    probe.Format = format;
    probe.Lossless = lossless;
    probe.BitRate = bitRate;
    probe.DurationMs = 200000;
    return probe;
}

// Leaving out the target gives a value-initialised TConvertTarget. The "always" rows below depend
// on that default: they expect an MP3 to be converted, an Opus file at 96000 to stay and one at
// 256000 to be converted.
TConvertRule Rule(TConvertWhen when, TConvertTarget target = {}) {
    TConvertRule rule;
    rule.When = when;
    rule.Target = target;
    return rule;
}

} // namespace

// Qt Test runs the private slots as tests, in the order of their declaration. A slot ending in
// _data supplies the rows for the slot of the same name without the suffix, so the two must be
// renamed together. The private helpers are not slots and are therefore not run.
class TestConvert : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before each data row, not just once per function, so no row sees the
    // files of another. Comparisons of the whole folder listing rely on this.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    // Destroying the QTemporaryDir deletes the folder with everything in it.
    void cleanup() { m_dir.reset(); }

    void ruleTexts_data();
    void ruleTexts();
    void decision_data();
    void decision();
    void convertedName_data();
    void convertedName();
    void probeReadsTheHeaders_data();
    void probeReadsTheHeaders();
    void convertsKeepingLengthTagsAndCover_data();
    void convertsKeepingLengthTagsAndCover();
    void estimateIsCloseToTheRealSize_data();
    void estimateIsCloseToTheRealSize();
    void fileThatIsNotSoundIsRefusedWithAReason_data();
    void fileThatIsNotSoundIsRefusedWithAReason();
    void cancelLeavesNothing();
    void neverReplacesAFile();

private:
    QString Path(const QString &name) const { return m_dir->filePath(name); }
    // Returns the path of the tone, or an empty string when it could not be made. QVERIFY cannot
    // be used here, as it leaves the function with a plain return, so each caller must check for
    // the empty string. The name depends on the format alone: two tones of one format in the same
    // test would share a path.
    QString MakeTone(TToneFormat format, double seconds = 2.0, bool cover = false) {
        const QString path = Path(QStringLiteral("tone") + ExtensionOf(format));
        TToneFile tone;
        tone.Format = format;
        tone.Seconds = seconds;
        tone.Tags = SomeTags;
        if (cover)
            tone.Cover = SmallPng();
        return MakeToneFile(path, tone) ? path : QString();
    }

    // Exists only between init and cleanup; Path and MakeTone dereference it without a check.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestConvert::ruleTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // Rows that are not valid leave this empty.
    QTest::addColumn<QString>("canonical"); // as written back

    // Qt Test turns string literals into QString for these columns. Texts starting with "when " go
    // to the parser of conditions and the rest to the parser of targets.
    QTest::newRow("opus default") << "opus:128" << true << "opus:128";
    QTest::newRow("format alone takes its default") << "aac" << true << "aac:192";
    QTest::newRow("mp3 level") << "mp3:v2" << true << "mp3:v2";
    QTest::newRow("upper case") << "MP3:V0" << true << "mp3:v0";
    // The number after the colon is read by format: 192 is a rate for AAC, but MP3 takes only a
    // level written with a "v".
    QTest::newRow("mp3 needs a level, not a rate") << "mp3:192" << false << "";
    QTest::newRow("mp3 level out of range") << "mp3:v10" << false << "";
    QTest::newRow("opus rate too low") << "opus:5" << false << "";
    QTest::newRow("unknown format") << "ogg:128" << false << "";
    QTest::newRow("empty quality") << "opus:" << false << "";
    QTest::newRow("when: lossless") << "when lossless" << true << "lossless";
    QTest::newRow("when: above a rate") << "when above:320" << true << "above:320";
    QTest::newRow("when: above without a rate") << "when above:" << false << "";
    QTest::newRow("when: unsupported") << "when unsupported" << true << "unsupported";
    QTest::newRow("when: always") << "when ALWAYS" << true << "always";
    QTest::newRow("when: never") << "when never" << true << "never";
    QTest::newRow("when: unknown") << "when sometimes" << false << "";
}

// Checks parsing and writing back together. A valid text must come out in its canonical form, and
// a canonical target must parse to the same target again: "aac" gives "aac:192", which in turn
// gives an equal target.
void TestConvert::ruleTexts() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, canonical);
    if (text.startsWith(QStringLiteral("when "))) {
        TConvertRule rule;
        const TConvertRule before = rule;
        // Skips the five characters of "when ", so "when above:320" is parsed as "above:320".
        QCOMPARE(ParseConvertWhen(text.mid(5), rule), valid);
        // A null QString compares equal to the empty canonical text, so a refused row passes here
        // without its rule being written out.
        QCOMPARE(valid ? ConvertWhenText(rule) : QString(), canonical);
        // The rule is an in-out argument: a refused text must leave it exactly as it was, not half
        // filled.
        if (!valid)
            QVERIFY(rule == before);
        return;
    }
    const std::optional<TConvertTarget> target = ParseConvertTarget(text);
    QCOMPARE(target.has_value(), valid);
    if (valid) {
        QCOMPARE(ConvertTargetText(*target), canonical);
        QCOMPARE(ParseConvertTarget(canonical), target);
    }
}

void TestConvert::decision_data() {
    QTest::addColumn<TConvertRule>("rule");
    QTest::addColumn<TAudioProbe>("probe");
    QTest::addColumn<bool>("convert");

    const TAudioProbe flac = Probe(QStringLiteral("flac"), true, 900000);
    const TAudioProbe wav = Probe(QStringLiteral("wav"), true, 1411200);
    const TAudioProbe mp3At320 = Probe(QStringLiteral("mp3"), false, 320000);
    const TAudioProbe mp3At128 = Probe(QStringLiteral("mp3"), false, 128000);
    const TAudioProbe opusAt96 = Probe(QStringLiteral("opus"), false, 96000);
    const TAudioProbe opusAt256 = Probe(QStringLiteral("opus"), false, 256000);
    const TAudioProbe aac = Probe(QStringLiteral("aac"), false, 256000);
    TConvertRule unsupported = Rule(TConvertWhen::Unsupported);
    // The names must be spelled as the probe gives them in Format, since the rows expect "mp3" and
    // "aac" to match and "flac" not to.
    unsupported.DevicePlays = {QStringLiteral("mp3"), QStringLiteral("aac")};
    TConvertRule above = Rule(TConvertWhen::AboveBitRate);
    // The limit itself is not above the limit. With 256, a file at 320000 bits per second
    // converts, while the AAC file at exactly 256000 stays.
    above.AboveKbps = 256;

    QTest::newRow("never: not even a FLAC") << Rule(TConvertWhen::Never) << flac << false;
    QTest::newRow("lossless: FLAC") << Rule(TConvertWhen::Lossless) << flac << true;
    QTest::newRow("lossless: WAV") << Rule(TConvertWhen::Lossless) << wav << true;
    QTest::newRow("lossless: an MP3 stays") << Rule(TConvertWhen::Lossless) << mp3At320 << false;
    QTest::newRow("above 256: MP3 at 320") << above << mp3At320 << true;
    QTest::newRow("above 256: MP3 at 128 stays") << above << mp3At128 << false;
    QTest::newRow("above 256: exactly 256 stays") << above << aac << false;
    QTest::newRow("unsupported: FLAC on an MP3 and AAC player") << unsupported << flac << true;
    QTest::newRow("unsupported: AAC plays") << unsupported << aac << false;
    QTest::newRow("unsupported: MP3 plays") << unsupported << mp3At128 << false;
    QTest::newRow("always: MP3 into Opus") << Rule(TConvertWhen::Always) << mp3At128 << true;
    // Even "always" leaves a file alone when it is already in the target format and its rate is
    // not well above the target's. Converting it would lose quality and save little or nothing.
    QTest::newRow("always: an Opus file below the target stays")
        << Rule(TConvertWhen::Always) << opusAt96 << false;
    QTest::newRow("always: an Opus file far above the target converts")
        << Rule(TConvertWhen::Always) << opusAt256 << true;
    // V2 is a quality level with no fixed rate, so the decision needs a typical rate to compare
    // with: 190000 must count as already there, and 320000 as worth converting.
    QTest::newRow("always: an MP3 at V2's rate stays when the target is MP3")
        << Rule(TConvertWhen::Always, DefaultConvertTarget(TConvertFormat::Mp3))
        << Probe(QStringLiteral("mp3"), false, 190000) << false;
    QTest::newRow("always: an MP3 at 320 converts into MP3 V2")
        << Rule(TConvertWhen::Always, DefaultConvertTarget(TConvertFormat::Mp3)) << mp3At320
        << true;
}

void TestConvert::decision() {
    QFETCH(TConvertRule, rule);
    QFETCH(TAudioProbe, probe);
    QFETCH(bool, convert);
    QCOMPARE(ShouldConvert(rule, probe), convert);
}

void TestConvert::convertedName_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("converted");
    QTest::newRow("extension replaced") << "a.flac"
                                        << "opus:128"
                                        << "a.opus";
    // Only ".wav" is cut off; the earlier dots belong to the name. The row also shows that AAC
    // goes into a file ending in .m4a, not .aac.
    QTest::newRow("only the last one") << "01. Песня.live.wav"
                                       << "aac:192"
                                       << "01. Песня.live.m4a";
    QTest::newRow("none: added") << "track"
                                 << "mp3:v2"
                                 << "track.mp3";
    // A leading dot marks a hidden file and does not start an extension. Treated as one, it would
    // leave nothing but ".opus".
    QTest::newRow("hidden file keeps its name") << ".hidden"
                                                << "opus:128"
                                                << ".hidden.opus";
    // The extension must be looked for after the last slash. Searching the whole path would find
    // the dot in "v1.0" and cut the folder name.
    QTest::newRow("dot in a folder") << "/music/v1.0/track"
                                     << "opus:96"
                                     << "/music/v1.0/track.opus";
}

void TestConvert::convertedName() {
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QString, converted);
    // The parsed target is dereferenced unchecked, so every row must hold a target text that is
    // valid.
    QCOMPARE(ConvertedFileName(source, *ParseConvertTarget(target)), converted);
}

void TestConvert::probeReadsTheHeaders_data() {
    QTest::addColumn<TToneFormat>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("lossless");
    // The bounds are inclusive and in bits per second.
    QTest::addColumn<qint64>("lowRate");
    QTest::addColumn<qint64>("highRate");
    QTest::newRow("FLAC") << TToneFormat::Flac << "flac" << true << qint64(200000)
                          << qint64(1411200);
    // Uncompressed sound has an exact rate, so both bounds are the same: 44100 samples × 2
    // channels × 16 bits = 1411200. The same figure is the upper bound for FLAC.
    QTest::newRow("WAV") << TToneFormat::Wav << "wav" << true << qint64(1411200) << qint64(1411200);
    QTest::newRow("MP3 at 128") << TToneFormat::Mp3 << "mp3" << false << qint64(120000)
                                << qint64(136000);
}

void TestConvert::probeReadsTheHeaders() {
    QFETCH(TToneFormat, format);
    QFETCH(QString, name);
    QFETCH(bool, lossless);
    QFETCH(qint64, lowRate);
    QFETCH(qint64, highRate);
    // Only the FLAC tone gets a cover, which is what the last check of this test counts on.
    const QString path = MakeTone(format, 3.0, format == TToneFormat::Flac);
    QVERIFY(!path.isEmpty());
    const TResult<TAudioProbe> probe = ProbeAudio(path);
    // Error() is read only when there is no value, so the message can be built in either case.
    QVERIFY2(probe.HasValue(), qPrintable(probe ? QString() : probe.Error().Text()));
    QCOMPARE(probe->Format, name);
    QCOMPARE(probe->Lossless, lossless);
    // Encoders work in whole frames, so the length is allowed to differ by 50 ms from the 3000
    // asked for.
    QVERIFY2(qAbs(probe->DurationMs - 3000) <= 50, qPrintable(QString::number(probe->DurationMs)));
    QVERIFY2(probe->BitRate >= lowRate && probe->BitRate <= highRate,
             qPrintable(QString::number(probe->BitRate)));
    QCOMPARE(probe->SampleRate, 44100);
    QCOMPARE(probe->Channels, 2);
    QVERIFY(probe->TagBytes > 0);
    // Compares two booleans: cover bytes must be found in the FLAC tone and must be zero or less
    // in the others, where none was written.
    QCOMPARE(probe->CoverBytes > 0, format == TToneFormat::Flac);
}

void TestConvert::convertsKeepingLengthTagsAndCover_data() {
    QTest::addColumn<TToneFormat>("source");
    QTest::addColumn<TConvertTarget>("target");
    QTest::addColumn<QString>("codec");
    const struct {
        TToneFormat format;
        const char *name;
    } sources[] = {
        {TToneFormat::Flac, "FLAC"}, {TToneFormat::Wav, "WAV"}, {TToneFormat::Mp3, "MP3"}};
    const struct {
        TConvertFormat format;
        const char *name;
        const char *codec;
    } targets[] = {{TConvertFormat::Opus, "Opus", "opus"},
                   {TConvertFormat::Mp3, "MP3", "mp3"},
                   {TConvertFormat::Aac, "AAC", "aac"}};
    // Crosses the three sources with the three targets into nine rows, MP3 into MP3 among them.
    // ConvertAudioFile converts whatever it is given; whether that is worthwhile is for
    // ShouldConvert to say.
    for (const auto &source : sources)
        for (const auto &target : targets)
            QTest::addRow("%s into %s", source.name, target.name)
                << source.format << DefaultConvertTarget(target.format)
                << QString::fromLatin1(target.codec);
}

void TestConvert::convertsKeepingLengthTagsAndCover() {
    QFETCH(TToneFormat, source);
    QFETCH(TConvertTarget, target);
    QFETCH(QString, codec);
    // WAV holds no cover; the others carry it over.
    const bool cover = source != TToneFormat::Wav;
    const QString input = MakeTone(source, 2.0, cover);
    QVERIFY(!input.isEmpty());
    // The content is kept for comparison after the conversion. A failed open gives an empty array,
    // since QVERIFY cannot return from a lambda that yields a value; the comparison below would
    // then fail.
    const QByteArray before = [&] {
        QFile file(input);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // The base name differs from "tone", so that MP3 into MP3 does not aim at its own source. It
    // has no extension, so one is added: "converted.opus".
    const QString output = Path(ConvertedFileName(QStringLiteral("converted"), target));

    const TConvertResult result = ConvertAudioFile(input, output, target);
    QVERIFY2(result.Outcome == TConvertResult::Converted, qPrintable(result.Reason));
    QCOMPARE(result.Bytes, QFileInfo(output).size());
    // Nothing but the source and the converted file: no temporary file stays.
    QCOMPARE(EntriesOf(m_dir->path()),
             QStringList({QFileInfo(output).fileName(), QFileInfo(input).fileName()}));
    QFile again(input);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QVERIFY(again.readAll() == before);

    // Decodes the output instead of probing it, so the sound itself must be readable and not just
    // the headers.
    const TDecodedFile decoded = DecodeFile(output);
    QCOMPARE(decoded.Codec, codec);
    QVERIFY2(qAbs(decoded.DurationMs - 2000) <= 50,
             qPrintable(QString::number(decoded.DurationMs)));
    for (auto it = SomeTags.begin(); it != SomeTags.end(); ++it)
        QCOMPARE(decoded.Tags.value(it.key()), it.value());
    // The tag may be missing or name another encoder; it fails only when it contains "LAME3".
    QVERIFY(!decoded.Tags.contains(QStringLiteral("encoder")) ||
            !decoded.Tags.value(QStringLiteral("encoder")).contains(QStringLiteral("LAME3")));
    QCOMPARE(decoded.HasCover, cover);
}

void TestConvert::estimateIsCloseToTheRealSize_data() {
    QTest::addColumn<TToneFormat>("source");
    QTest::addColumn<TConvertTarget>("target");
    QTest::newRow("FLAC into Opus 128")
        << TToneFormat::Flac << DefaultConvertTarget(TConvertFormat::Opus);
    QTest::newRow("FLAC into Opus 96")
        << TToneFormat::Flac << TConvertTarget{TConvertFormat::Opus, 96};
    QTest::newRow("WAV into AAC 192")
        << TToneFormat::Wav << DefaultConvertTarget(TConvertFormat::Aac);
    QTest::newRow("MP3 into AAC 128")
        << TToneFormat::Mp3 << TConvertTarget{TConvertFormat::Aac, 128};
}

void TestConvert::estimateIsCloseToTheRealSize() {
    QFETCH(TToneFormat, source);
    QFETCH(TConvertTarget, target);
    // A tone of 20 seconds keeps headers, tags and cover small next to the sound. At 128 kbit/s
    // the sound alone takes about 320000 bytes.
    const QString input = MakeTone(source, 20.0, source != TToneFormat::Wav);
    QVERIFY(!input.isEmpty());
    const TResult<TAudioProbe> probe = ProbeAudio(input);
    QVERIFY(probe.HasValue());
    // The estimate is made from the probe alone, before anything is converted.
    const qint64 estimate = EstimateConvertedSize(*probe, target);
    const QString output = Path(ConvertedFileName(QStringLiteral("converted"), target));
    const TConvertResult result = ConvertAudioFile(input, output, target);
    QVERIFY2(result.Outcome == TConvertResult::Converted, qPrintable(result.Reason));
    // The error is relative to the real size: for 320000 real bytes, an estimate from 304000 to
    // 336000 passes.
    const double error = double(estimate - result.Bytes) / double(result.Bytes);
    QVERIFY2(qAbs(error) <= 0.05,
             qPrintable(QStringLiteral("estimate %1, real %2").arg(estimate).arg(result.Bytes)));
}

void TestConvert::fileThatIsNotSoundIsRefusedWithAReason_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("a text") << QByteArray("Это не музыка, а список покупок.\n").repeated(200);
    QTest::newRow("empty") << QByteArray();
    // The length is given because the literal contains zero bytes. Without it the array would end
    // after "fLaC".
    QTest::newRow("a FLAC header and nothing after it") << QByteArray("fLaC\0\0\0\x22", 8);
}

void TestConvert::fileThatIsNotSoundIsRefusedWithAReason() {
    QFETCH(QByteArray, content);
    const QString input = Path(QStringLiteral("broken.flac"));
    QFile file(input);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing writes out what QFile still holds in its buffer; the probe opens the file by its
    // path and must find all of it.
    file.close();

    const TResult<TAudioProbe> probe = ProbeAudio(input);
    QVERIFY(!probe.HasValue());
    QVERIFY(!probe.Error().Reason.isEmpty());

    const QString output = Path(QStringLiteral("broken.opus"));
    const TConvertResult result =
        ConvertAudioFile(input, output, DefaultConvertTarget(TConvertFormat::Opus));
    QCOMPARE(result.Outcome, TConvertResult::Failed);
    QVERIFY(!result.Reason.isEmpty());
    // The refused source is still there, and no output, not even an empty one, lies beside it.
    QCOMPARE(EntriesOf(m_dir->path()), QStringList{QStringLiteral("broken.flac")});
}

void TestConvert::cancelLeavesNothing() {
    const QString input = MakeTone(TToneFormat::Flac, 10.0);
    QVERIFY(!input.isEmpty());
    // The check is asked at every packet: a cancel comes a few packets into the file, as a
    // user's would, and then at the very start.
    for (const int after : {40, 0}) {
        int asked = 0;
        // Both rounds write to the same output path. The second can reach its cancel only if the
        // first left no file there, because an existing target gives a different outcome.
        const TConvertResult result = ConvertAudioFile(input, Path(QStringLiteral("tone.opus")),
                                                       DefaultConvertTarget(TConvertFormat::Opus),
                                                       [&] { return ++asked > after; });
        QCOMPARE(result.Outcome, TConvertResult::Cancelled);
        // Shows that the check really did ask for the cancel, and that the tone was long enough to
        // get that far.
        QVERIFY(asked > after);
        QCOMPARE(EntriesOf(m_dir->path()), QStringList{QStringLiteral("tone.flac")});
    }
}

void TestConvert::neverReplacesAFile() {
    const QString input = MakeTone(TToneFormat::Wav);
    QVERIFY(!input.isEmpty());
    const QString output = Path(QStringLiteral("tone.m4a"));
    QFile existing(output);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("the user's own file");
    existing.close();
    const TConvertResult result =
        ConvertAudioFile(input, output, DefaultConvertTarget(TConvertFormat::Aac));
    // An existing target has its own outcome, so a caller can tell it from a failed conversion.
    QCOMPARE(result.Outcome, TConvertResult::TargetExists);
    // Checks the content as well as the outcome, as a file truncated or replaced on the way would
    // still have the same name.
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("the user's own file"));
    QCOMPARE(EntriesOf(m_dir->path()),
             QStringList({QStringLiteral("tone.m4a"), QStringLiteral("tone.wav")}));
}

// Supplies a main with a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestConvert)
#include "tst_convert.moc"
