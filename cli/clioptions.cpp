// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/clioptions.h"

#include "core/convert/convertrule.h"
#include "core/lists/folderscan.h"
#include "core/startup.h"
#include "core/tags/selectionsettings.h"
#include "core/tags/tagrecord.h"

#include <QCommandLineParser>
#include <QLocale>

namespace {

// "4294967295" at most, digits only.
std::optional<quint32> ParseSeed(const QString &text) {
    // Ten is the number of digits in 4294967295. The length is checked first, so a number padded
    // with zeros is refused too: "00000000001" has eleven digits and fails, though its value is 1.
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    for (const QChar c : text) {
        // A comparison with '0' and '9' lets only ASCII digits through. It also stops a sign such
        // as "+5", which toULongLong() alone would accept.
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // No success flag is needed: the text holds one to ten digits, and even 9999999999 fits in 64
    // bits.
    const qulonglong value = text.toULongLong();
    // Ten digits can still be too large for 32 bits: 4294967295 passes, 4294967296 is refused.
    // Without this test the cast below would wrap it round to 0.
    if (value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<quint32>(value);
}

// "1" to "99", digits only.
std::optional<int> ParseFreshRuns(const QString &text) {
    // The limit of two characters is also the upper bound: nothing above 99 can get past it, so
    // only the lower bound is left to test after the conversion. "007" is refused for its length.
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const int value = text.toInt();
    // "0" and "00" pass the digit test and are stopped here.
    if (value < 1)
        return std::nullopt;
    return value;
}

// The name comes without its dashes, since the message puts them in.
QString GivenTwiceError(const QString &name) {
    return TCommandLineText::tr("параметр --%1 указан больше одного раза").arg(name);
}

// Shows the first name of each option. An option declared with both a short and a long name would
// appear here with two dashes before the short one, so pass options that have a single name.
QString ExclusiveOptionsError(const QCommandLineOption &first, const QCommandLineOption &second) {
    return TCommandLineText::tr("параметры --%1 и --%2 исключают друг друга")
        .arg(first.names().constFirst(), second.names().constFirst());
}

// The value of an option that may be given once.
std::optional<QString> SingleValue(const QCommandLineParser &parser, const QString &name,
                                   QString &error) {
    // The list is empty when the option was not given, because the options read this way have no
    // default value. "--source=" gives one empty string instead, so callers can tell an empty
    // value from a missing option.
    const QStringList values = parser.values(name);
    if (values.isEmpty())
        return std::nullopt;
    // A repeated option is an error, but an error found earlier is kept, so the user sees the
    // first one.
    if (values.size() > 1 && error.isEmpty())
        error = GivenTwiceError(name);
    // The last value is returned even after a repeat. The caller goes on checking as usual, and
    // the recorded error turns the whole command into Invalid at the end.
    return values.constLast();
}

} // namespace

// Declares the options, parses, answers help and version, then copies the values into
// command.Options while the checks record a problem in one error text. Nothing is printed and the
// process is not ended here: main() does both from Kind and Text. The tr() calls run at this
// moment, so the language must be installed before the call, as main() does.
TCliCommand ParseCliArguments(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        TCommandLineText::tr(
            "Случайный список файлов заданного общего размера: поиск файлов в исходной "
            "папке, случайный выбор в пределах размера и копирование в конечную папку "
            "(или плейлист M3U). Без параметров берёт всё из файла настроек.") +
        u'\n' +
        TCommandLineText::tr("Язык сообщений — по LC_ALL, LC_MESSAGES или LANG: русский для "
                             "русской локали и C, английский для остальных."));
    // Help and version are declared as ordinary options because parse() is used below, which,
    // unlike process(), does not print or exit by itself.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  TCommandLineText::tr("Показать эту справку."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     TCommandLineText::tr("Показать версию программы."));
    // The third argument, the name of the value, is what makes an option take a value. An option
    // built without it, such as --number, is a plain flag and is read with isSet().
    const QCommandLineOption source(QStringLiteral("source"),
                                    TCommandLineText::tr("Исходная папка."),
                                    //: The placeholder for the option's value in the help.
                                    TCommandLineText::tr("DIR"));
    const QCommandLineOption target(QStringLiteral("target"),
                                    TCommandLineText::tr("Конечная папка."),
                                    TCommandLineText::tr("DIR"));
    const QCommandLineOption size(
        QStringLiteral("size"),
        TCommandLineText::tr("Размер списка в МБ, больше нуля; десятичный знак \".\" или \",\"."),
        TCommandLineText::tr("MB"));
    const QCommandLineOption ext(
        QStringLiteral("ext"),
        TCommandLineText::tr(
            "Разрешённые расширения через запятую (\".mp3,.flac\"); \"*\" — все файлы."),
        TCommandLineText::tr("LIST"));
    const QCommandLineOption exclude(
        QStringLiteral("exclude"),
        TCommandLineText::tr(
            "Исключить папку (можно несколько раз; полный путь или путь от исходной "
            "папки). Папки, исключённые в файле настроек, исключаются тоже."),
        TCommandLineText::tr("DIR"));
    const QCommandLineOption number(QStringLiteral("number"),
                                    TCommandLineText::tr("Нумеровать имена копий."));
    const QCommandLineOption noNumber(QStringLiteral("no-number"),
                                      TCommandLineText::tr("Не нумеровать имена копий."));
    const QCommandLineOption playlist(
        QStringLiteral("playlist"),
        TCommandLineText::tr("Записать плейлист M3U выбранных файлов вместо копирования (файл не "
                             "должен существовать)."),
        TCommandLineText::tr("FILE"));
    const QCommandLineOption seed(
        QStringLiteral("seed"),
        TCommandLineText::tr("Начальное значение случайного выбора (от 0 до 4294967295)."),
        //: The placeholder for a number in the help; the description of --fresh names it too.
        TCommandLineText::tr("N"));
    const QCommandLineOption fill(
        QStringLiteral("fill"),
        TCommandLineText::tr(
            "Добирать файлы, которые ещё помещаются: не останавливать выбор на первом "
            "файле, который не помещается."));
    const QCommandLineOption freeSpace(
        QStringLiteral("free-space"),
        TCommandLineText::tr("Размер списка по свободному месту в конечной папке (вместо --size); "
                             "каждый файл считается по месту, которое он займёт там."));
    const QCommandLineOption devicePlaylist(
        QStringLiteral("device-playlist"),
        TCommandLineText::tr(
            "Записать плейлист скопированных файлов (playlist.m3u8) в конечную папку."));
    const QCommandLineOption fresh(
        QStringLiteral("fresh"),
        TCommandLineText::tr("Не повторять файлы из последних N записанных списков (от 1 до 99): "
                             "сначала берутся остальные файлы. Списки хранятся в "
                             "vedalir-history.txt рядом с файлом настроек, а без него — в "
                             "$XDG_STATE_HOME/io.github.vedalir.Vedalir/."),
        TCommandLineText::tr("N"));
    const QCommandLineOption noFresh(QStringLiteral("no-fresh"),
                                     TCommandLineText::tr("Не учитывать последние списки."));
    const QCommandLineOption balance(QStringLiteral("balance"),
                                     TCommandLineText::tr("Поровну из каждой папки."));
    const QCommandLineOption noBalance(QStringLiteral("no-balance"),
                                       TCommandLineText::tr("Без равной доли для папок."));
    const QCommandLineOption genre(QStringLiteral("genre"),
                                   TCommandLineText::tr("Брать только файлы, жанр которых содержит "
                                                        "TEXT (без учёта регистра)."),
                                   TCommandLineText::tr("TEXT"));
    const QCommandLineOption notGenre(
        QStringLiteral("not-genre"),
        TCommandLineText::tr("Не брать файлы, жанр которых содержит TEXT."),
        TCommandLineText::tr("TEXT"));
    const QCommandLineOption year(
        QStringLiteral("year"),
        TCommandLineText::tr("Брать только файлы этих лет: \"1990-1999\", \"1990-\", \"-1999\" "
                             "или один год."),
        TCommandLineText::tr("FROM-TO"));
    const QCommandLineOption minLength(
        QStringLiteral("min-length"),
        TCommandLineText::tr("Не брать файлы короче стольких секунд."),
        TCommandLineText::tr("SECONDS"));
    const QCommandLineOption minRating(
        QStringLiteral("min-rating"),
        TCommandLineText::tr("Брать только файлы с оценкой не меньше стольких звёзд (от 0 до 5)."),
        TCommandLineText::tr("STARS"));
    const QCommandLineOption perArtist(
        QStringLiteral("per-artist"),
        TCommandLineText::tr("Не больше N файлов одного исполнителя."), TCommandLineText::tr("N"));
    const QCommandLineOption balanceBy(
        QStringLiteral("balance-by"),
        TCommandLineText::tr("Поровну из каждой папки (folder) или от каждого исполнителя "
                             "(artist); включает --balance."),
        TCommandLineText::tr("folder|artist"));
    const QCommandLineOption preferRated(
        QStringLiteral("prefer-rated"),
        TCommandLineText::tr("Чаще брать файлы с высокой оценкой."));
    const QCommandLineOption ratingWeights(
        QStringLiteral("rating-weights"),
        TCommandLineText::tr("Веса оценок от 5 звёзд до файлов без оценки, шесть целых чисел от 0 "
                             "до 1000 через двоеточие (по умолчанию 20:18:15:13:11:10); включает "
                             "--prefer-rated."),
        TCommandLineText::tr("W5:W4:W3:W2:W1:W0"));
    const QCommandLineOption albums(
        QStringLiteral("albums"),
        TCommandLineText::tr("Брать альбомы целиком, в порядке дорожек (альбом — исполнитель "
                             "альбома и альбом из тегов, без них — папка); с --fill оставшееся "
                             "место заполняется отдельными песнями."));
    const QCommandLineOption names(
        QStringLiteral("names"),
        TCommandLineText::tr("Имена копий: source — как в источнике, artist-title — "
                             "\"Исполнитель - Название\", artist-album — папки "
                             "\"Исполнитель/Альбом/NN Название\" (по тегам; файл без нужных "
                             "тегов сохраняет своё имя)."),
        TCommandLineText::tr("source|artist-title|artist-album"));
    const QCommandLineOption maxFilesPerFolder(
        QStringLiteral("max-files-per-folder"),
        TCommandLineText::tr("Не больше N файлов в папке: остальные раскладываются по папкам "
                             "01, 02, … (0 — без предела)."),
        TCommandLineText::tr("N"));
    const QCommandLineOption maxFolders(
        QStringLiteral("max-folders"),
        TCommandLineText::tr("Не больше N папок: файлы, которым нужна папка сверх этого, не "
                             "записываются (0 — без предела)."),
        TCommandLineText::tr("N"));
    const QCommandLineOption maxNameLength(
        QStringLiteral("max-name-length"),
        TCommandLineText::tr("Имена не длиннее N знаков, расширение остаётся (0 — без предела)."),
        TCommandLineText::tr("N"));
    const QCommandLineOption writeWhatFits(
        QStringLiteral("write-what-fits"),
        TCommandLineText::tr("Если список не помещается в конечную папку, записать то, что "
                             "поместится; без этого параметра ничего не записывается и код "
                             "выхода 3."));
    const QCommandLineOption dryRun(
        QStringLiteral("dry-run"),
        TCommandLineText::tr("Только вывести выбранные файлы, ничего не копируя."));
    const QCommandLineOption quiet(QStringLiteral("quiet"),
                                   TCommandLineText::tr("Не показывать ход работы."));
    const QCommandLineOption convert(
        QStringLiteral("convert"),
        TCommandLineText::tr(
            "Перекодировать при копировании: opus:128, mp3:v2, aac:192 (или другое "
            "качество) или none — не перекодировать."),
        TCommandLineText::tr("FORMAT"));
    const QCommandLineOption convertWhen(
        QStringLiteral("convert-when"),
        TCommandLineText::tr("Какие файлы перекодировать: lossless — без потерь (FLAC, WAV, ALAC, "
                             "APE, WavPack), above:KBPS — с битрейтом выше KBPS кбит/с, "
                             "unsupported — форматы, которых нет среди воспроизводимых "
                             "устройством, always — все. С --convert без него: lossless."),
        TCommandLineText::tr("WHEN"));
    const QCommandLineOption listDevices(
        QStringLiteral("list-devices"),
        TCommandLineText::tr("Показать подключённые съёмные устройства, по одному в строке через "
                             "табуляцию: метка, размер и свободное место в байтах, файловая "
                             "система, точка монтирования, UUID."));
    const QCommandLineOption device(
        QStringLiteral("device"),
        TCommandLineText::tr("Записывать на это устройство (метка, UUID или точка монтирования) "
                             "с его профилем из файла настроек: подпапка, размер, нумерация, "
                             "плейлист, перекодирование. Вместо --target."),
        TCommandLineText::tr("DEVICE"));
    const QCommandLineOption refresh(
        QStringLiteral("refresh"),
        TCommandLineText::tr("Обновить устройство: удалить файлы прошлых запусков, которые не "
                             "изменились, и заполнить его новым списком. Нужен --device."));
    const QCommandLineOption plan(
        QStringLiteral("plan"),
        TCommandLineText::tr("Только показать план обновления устройства (что удалить, что "
                             "записать, что остаётся и почему), ничего не меняя. Нужен --device."));
    const QCommandLineOption eject(
        QStringLiteral("eject"),
        TCommandLineText::tr("Извлечь устройство: после --refresh или без него (тогда ничего не "
                             "записывается). Нужен --device."));
    // Has to run before parse(), because the settings options are read from the same parser
    // further down, one of them by the name "settings".
    AddSettingsOptions(parser);
    // An option object does nothing until it is added: one left out of these lists would be
    // rejected by parse() as unknown. The help shows options in the order they are added.
    parser.addOptions({help,    version,   source,         target,   size,
                       ext,     exclude,   number,         noNumber, playlist,
                       fill,    freeSpace, devicePlaylist, seed,     fresh,
                       noFresh, balance,   noBalance,      dryRun,   quiet});
    parser.addOptions({convert, convertWhen});
    parser.addOptions({listDevices, device, refresh, plan, eject});
    parser.addOptions(
        {genre, notGenre, year, minLength, minRating, perArtist, balanceBy, preferRated});
    parser.addOptions({ratingWeights, albums});
    parser.addOptions({names, maxFilesPerFolder, maxFolders, maxNameLength, writeWhatFits});

    TCliCommand command;
    // Unknown options and missing values end here, before help is looked at, so "--help" beside an
    // unknown option gives the error and not the help.
    if (!parser.parse(arguments)) {
        command.Kind = TCliCommand::Invalid;
        command.Text = parser.errorText();
        return command;
    }
    // Help comes before version and before the checks of values, so "--help --seed abc" still
    // shows the help.
    if (parser.isSet(help)) {
        command.Kind = TCliCommand::Help;
        command.Text = parser.helpText();
        return command;
    }
    if (parser.isSet(version)) {
        command.Kind = TCliCommand::Version;
        return command;
    }

    // Holds the problem to report; empty means none so far. From the settings file's own error on,
    // each check writes here only while it is still empty, so the earliest of them wins. A new
    // check should test error.isEmpty() in the same way, and its place in the function decides its
    // priority.
    QString error;
    if (!parser.positionalArguments().isEmpty())
        error = TCommandLineText::tr("лишний аргумент: %1")
                    .arg(parser.positionalArguments().constFirst());
    // The options are filled in even when an error has been found, so they are meaningful only if
    // Kind does not end up as Invalid.
    TCliOptions &o = command.Options;
    if (parser.values(QStringLiteral("settings")).size() > 1)
        error = GivenTwiceError(QStringLiteral("settings"));
    // Kept apart from error, so that this call cannot replace a problem that was found before it.
    QString settingsError;
    const QString settingsFile = SettingsFileFromOptions(parser, settingsError);
    if (!settingsError.isEmpty() && error.isEmpty())
        error = settingsError;
    // An empty path means that the command line named no settings file, and the value SettingsFile
    // already has is left alone.
    if (!settingsFile.isEmpty()) {
        o.SettingsFile = settingsFile;
        // Only a file named with --settings itself has to exist. A path returned without that
        // option leaves this false.
        o.SettingsMustExist = parser.isSet(QStringLiteral("settings"));
    }
    // These stay unset when the option is missing, so the run can tell "not given" from a given
    // value. The texts are kept as typed: a bad size or extension list is not reported at this
    // point.
    o.Source = SingleValue(parser, source.names().constFirst(), error);
    o.Target = SingleValue(parser, target.names().constFirst(), error);
    o.Size = SingleValue(parser, size.names().constFirst(), error);
    o.Extensions = SingleValue(parser, ext.names().constFirst(), error);
    o.Playlist = SingleValue(parser, playlist.names().constFirst(), error);
    // The one option with a value that may be repeated, so it does not go through SingleValue():
    // "--exclude A --exclude B" gives both, in that order.
    o.Exclude = parser.values(exclude);
    if (parser.isSet(number) && parser.isSet(noNumber) && error.isEmpty())
        error = ExclusiveOptionsError(number, noNumber);
    // Three states: true for --number, false for --no-number, and untouched when neither was
    // given. --fresh and --balance below follow the same pattern with their own opposites.
    if (parser.isSet(number))
        o.Numbered = true;
    else if (parser.isSet(noNumber))
        o.Numbered = false;
    if (const std::optional<QString> text = SingleValue(parser, seed.names().constFirst(), error)) {
        o.Seed = ParseSeed(*text);
        // An empty o.Seed inside this block means that the text was given but could not be read.
        // Without the message a mistyped seed would look the same as no seed at all.
        if (!o.Seed && error.isEmpty())
            error = TCommandLineText::tr("неверное значение --seed: %1 (нужно целое число от 0 до "
                                         "4294967295)")
                        .arg(*text);
    }
    o.Fill = parser.isSet(fill);
    o.FreeSpace = parser.isSet(freeSpace);
    o.DevicePlaylist = parser.isSet(devicePlaylist);
    // --free-space sets the size of the list from the target folder, so a size given by hand would
    // contradict it.
    if (o.FreeSpace && o.Size && error.isEmpty())
        error = ExclusiveOptionsError(freeSpace, size);
    if (parser.isSet(fresh) && parser.isSet(noFresh) && error.isEmpty())
        error = ExclusiveOptionsError(fresh, noFresh);
    if (const std::optional<QString> text =
            SingleValue(parser, fresh.names().constFirst(), error)) {
        // Giving --fresh both turns the feature on and sets the number of lists, so "--fresh 5"
        // gives Fresh = true and FreshRuns = 5.
        o.Fresh = true;
        o.FreshRuns = ParseFreshRuns(*text);
        if (!o.FreshRuns && error.isEmpty())
            error =
                TCommandLineText::tr("неверное значение --fresh: %1 (нужно целое число от 1 до 99)")
                    .arg(*text);
    } else if (parser.isSet(noFresh)) {
        o.Fresh = false;
    }
    if (parser.isSet(balance) && parser.isSet(noBalance) && error.isEmpty())
        error = ExclusiveOptionsError(balance, noBalance);
    if (parser.isSet(balance))
        o.Balance = true;
    else if (parser.isSet(noBalance))
        o.Balance = false;
    o.Convert = SingleValue(parser, convert.names().constFirst(), error);
    // "none" is accepted in any case and with spaces around it, and is kept as text. That leaves
    // it distinct from an absent --convert, which leaves the field unset. The parsed target is
    // used only to validate; what is stored is the text.
    if (o.Convert &&
        o.Convert->trimmed().compare(QStringLiteral("none"), Qt::CaseInsensitive) != 0 &&
        !ParseConvertTarget(*o.Convert) && error.isEmpty())
        error = TCommandLineText::tr("неверное значение --convert: %1 (нужно opus:128, mp3:v2, "
                                     "aac:192 или none)")
                    .arg(*o.Convert);
    o.ConvertWhen = SingleValue(parser, convertWhen.names().constFirst(), error);
    // The rule is a scratch object that lives only for this statement: the parser needs somewhere
    // to write, and only its success matters here.
    if (TConvertRule rule;
        o.ConvertWhen && !ParseConvertWhen(*o.ConvertWhen, rule) && error.isEmpty())
        error = TCommandLineText::tr("неверное значение --convert-when: %1 (нужно lossless, "
                                     "above:KBPS, unsupported или always)")
                    .arg(*o.ConvertWhen);
    o.Genre = SingleValue(parser, genre.names().constFirst(), error);
    o.NotGenre = SingleValue(parser, notGenre.names().constFirst(), error);
    if (const std::optional<QString> text = SingleValue(parser, year.names().constFirst(), error)) {
        const std::optional<std::pair<int, int>> years = ParseYearRange(*text);
        // An open end arrives as 0: "1990-" sets YearFrom to 1990 and YearTo to 0, and "-1999"
        // sets 0 and 1999. Code that reads these fields must not take 0 for a real year.
        if (years) {
            o.YearFrom = years->first;
            o.YearTo = years->second;
        } else if (error.isEmpty()) {
            error = TCommandLineText::tr("неверное значение --year: %1 (нужно ГОД, ГОД-ГОД, ГОД- "
                                         "или -ГОД)")
                        .arg(*text);
        }
    }
    // Reads a whole number from 0 to highest. It returns nothing both for a missing option and for
    // a bad value, but the second case also leaves an error, so the two cannot be confused in a
    // valid command. Zero is returned as a value, which matters for the limits where 0 means "no
    // limit".
    const auto count = [&](const QCommandLineOption &option, int highest) -> std::optional<int> {
        const std::optional<QString> text = SingleValue(parser, option.names().constFirst(), error);
        if (!text)
            return std::nullopt;
        bool ok = false;
        const int value = text->toInt(&ok);
        // ok is false for text that is not a number and for one too large for int; a negative
        // number converts and is stopped by the range.
        if (ok && value >= 0 && value <= highest)
            return value;
        if (error.isEmpty())
            error =
                TCommandLineText::tr("неверное значение --%1: %2 (нужно целое число от 0 до %3)")
                    .arg(option.names().constFirst(), *text)
                    .arg(highest);
        return std::nullopt;
    };
    o.MinLength = count(minLength, 99999);
    o.MinRating = count(minRating, MaxRatingStars);
    o.PerArtist = count(perArtist, 99999);
    if (const std::optional<QString> by =
            SingleValue(parser, balanceBy.names().constFirst(), error)) {
        // The comparison is exact, so "Artist" is refused.
        if (*by == u"folder" || *by == u"artist") {
            o.BalanceByArtist = *by == u"artist";
            // --balance-by implies --balance, so it conflicts with --no-balance just as --balance
            // does. The assignment below may replace the false set earlier by --no-balance, but in
            // that case an error is already recorded.
            if (parser.isSet(noBalance) && error.isEmpty())
                error = ExclusiveOptionsError(balanceBy, noBalance);
            o.Balance = true;
        } else if (error.isEmpty()) {
            error = TCommandLineText::tr("неверное значение --balance-by: %1 (нужно folder или "
                                         "artist)")
                        .arg(*by);
        }
    }
    // Set from the flag first, because --rating-weights below turns it on by itself. In the
    // opposite order, weights given without --prefer-rated would be switched off again.
    o.PreferRated = parser.isSet(preferRated);
    if (const std::optional<QString> text =
            SingleValue(parser, ratingWeights.names().constFirst(), error)) {
        o.RatingWeights = ParseRatingWeights(*text);
        o.PreferRated = true;
        if (!o.RatingWeights && error.isEmpty())
            error = TCommandLineText::tr("неверное значение --rating-weights: %1 (нужно шесть "
                                         "целых чисел от 0 до %2 через двоеточие, не все нули, "
                                         "например 20:18:15:13:11:10)")
                        .arg(*text)
                        .arg(MaxRatingWeight);
    }
    o.Albums = parser.isSet(albums);
    if (const std::optional<QString> text =
            SingleValue(parser, names.names().constFirst(), error)) {
        o.Names = ParseDeviceNaming(*text);
        // As with the seed, an empty result here means an unknown word, since the option is known
        // to have been given.
        if (!o.Names && error.isEmpty())
            error = TCommandLineText::tr("неверное значение --names: %1 (нужно source, "
                                         "artist-title или artist-album)")
                        .arg(*text);
    }
    // For these three limits 0 means no limit, while an unset field means the option was not
    // given.
    o.MaxFilesPerFolder = count(maxFilesPerFolder, 99999);
    o.MaxFolders = count(maxFolders, 99999);
    o.MaxNameLength = count(maxNameLength, 255);
    o.WriteWhatFits = parser.isSet(writeWhatFits);
    o.DryRun = parser.isSet(dryRun);
    o.Quiet = parser.isSet(quiet);
    if (o.DryRun && o.Playlist && error.isEmpty())
        error = ExclusiveOptionsError(dryRun, playlist);
    o.ListDevices = parser.isSet(listDevices);
    o.Device = SingleValue(parser, device.names().constFirst(), error);
    o.Refresh = parser.isSet(refresh);
    o.Plan = parser.isSet(plan);
    o.Eject = parser.isSet(eject);
    // These three act on a device, so each needs --device. This loop runs before the table of
    // pairs, so "--refresh --plan" without a device reports the missing --device and not the
    // conflict.
    for (const QCommandLineOption *needsDevice : {&refresh, &plan, &eject}) {
        if (parser.isSet(*needsDevice) && !o.Device && error.isEmpty())
            error = TCommandLineText::tr("параметру --%1 нужен --device")
                        .arg(needsDevice->names().constFirst());
    }
    // The pairs that may not be given together, checked from first to last. --refresh with --eject
    // is not among them, because a device may be ejected after it is refreshed. A new pair needs
    // only a new entry, as long as both options were added to the parser.
    const std::pair<const QCommandLineOption *, const QCommandLineOption *> exclusive[] = {
        {&listDevices, &device}, {&device, &target}, {&refresh, &plan},  {&refresh, &dryRun},
        {&refresh, &playlist},   {&plan, &dryRun},   {&plan, &playlist}, {&plan, &eject},
        {&eject, &playlist},     {&eject, &dryRun}};
    // One conflict is reported at a time: "--device A --target B --refresh --plan" names --device
    // and --target, whose pair comes first.
    for (const auto &[first, second] : exclusive) {
        if (parser.isSet(*first) && parser.isSet(*second) && error.isEmpty())
            error = ExclusiveOptionsError(*first, *second);
    }
    // The only place where a collected error becomes Invalid. A check added below this point would
    // have no effect on the result.
    if (!error.isEmpty()) {
        command.Kind = TCliCommand::Invalid;
        command.Text = error;
    }
    return command;
}

// Returns the first and last year, with 0 for an open end: "1995" gives {1995, 1995}, "1990-1999"
// gives {1990, 1999}, "1990-" gives {1990, 0}. Nothing is returned for text that is not a range.
std::optional<std::pair<int, int>> ParseYearRange(const QString &text) {
    // Three outcomes: 0 for an empty part, which is an open end; the year itself, from 1 to 9999;
    // or nothing for a part that cannot be read.
    const auto yearOf = [](QStringView part) -> std::optional<int> {
        if (part.isEmpty())
            return 0;
        bool ok = false;
        const int value = part.toInt(&ok);
        // The test of the first character refuses "+1990", which toInt() would accept. A typed "0"
        // fails the lower bound, so 0 can only come from an empty part.
        if (!ok || value < 1 || value > 9999 || !part.front().isDigit())
            return std::nullopt;
        return value;
    };
    // Splits at the first dash. Any further dash stays in the right part and makes it unreadable,
    // so "1990-1995-1999" is refused.
    const qsizetype dash = text.indexOf(u'-');
    if (dash < 0) {
        const std::optional<int> only = yearOf(text);
        // Without a dash, 0 can only mean that the whole text was empty, which is not an open
        // range.
        if (!only || *only == 0)
            return std::nullopt;
        return std::pair{*only, *only};
    }
    const std::optional<int> from = yearOf(QStringView(text).left(dash));
    const std::optional<int> to = yearOf(QStringView(text).mid(dash + 1));
    // Refuses a lone "-", open at both ends, and a reversed range such as "1999-1990". The order
    // is compared only when the end is set: otherwise "1990-", held as 1990 and 0, would look
    // reversed.
    if (!from || !to || (*from == 0 && *to == 0) || (*to != 0 && *from > *to))
        return std::nullopt;
    return std::pair{*from, *to};
}

// Lets a size be typed with either mark in any language: where the decimal mark is a comma, "1.5"
// becomes "1,5". The result is meant for a parser that uses the same default locale as QLocale()
// here.
QString SizeTextForLocale(const QString &typed) {
    const QString mark = QLocale().decimalPoint();
    QString text;
    text.reserve(typed.size());
    for (const QChar c : typed) {
        // Both characters are taken as the decimal mark, never as a thousands separator: "1,500"
        // is one and a half, and "1,000.5" ends up with two marks. Other characters pass
        // unchanged, so this function does not validate the number.
        if (c == u'.' || c == u',')
            text += mark;
        else
            text += c;
    }
    return text;
}

// Reads "*" or a list such as ".mp3, .flac". One bad entry makes the whole list fail, so a
// mistyped extension is not silently dropped.
std::optional<TExtensionRules> ParseExtensionList(const QString &typed) {
    TExtensionRules rules;
    // The star counts only when it stands alone. In "*,.mp3" it is an ordinary entry and is
    // refused below, because it does not start with a dot.
    if (typed.trimmed() == u'*') {
        rules.AllowAll = true;
        return rules;
    }
    // split() keeps empty parts, so an empty text and a trailing comma, as in ".mp3,", each give
    // an empty entry, which the length test refuses.
    for (const QString &entry : typed.split(u',')) {
        const QString extension = entry.trimmed();
        // An entry needs a dot and at least one character after it: "mp3" and "." are refused,
        // ".tar.gz" is accepted.
        if (extension.size() < 2 || !extension.startsWith(u'.'))
            return std::nullopt;
        // Spaces around the entry are gone, but its case is kept and duplicates are not removed.
        rules.ListRows << extension;
    }
    // There is at least one row at this point, because split() returns at least one part and a
    // part that is not an extension has already ended the function.
    return rules;
}
