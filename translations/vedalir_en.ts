<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>Application</name>
    <message>
        <source>Ведалир</source>
        <translation>Vedalir</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Файл настроек (по умолчанию data.ini в текущей папке).</source>
        <translation>Settings file (data.ini in the current folder by default).</translation>
    </message>
    <message>
        <source>FILE</source>
        <extracomment>The placeholder for the option&apos;s value in the help.</extracomment>
        <translation>FILE</translation>
    </message>
    <message>
        <source>Файл настроек в папке настроек пользователя: %1.</source>
        <translation>Settings file in the user&apos;s configuration folder: %1.</translation>
    </message>
    <message>
        <source>--settings и --user-settings нельзя указывать вместе</source>
        <translation>--settings and --user-settings cannot be given together</translation>
    </message>
    <message>
        <source>--settings: не указан файл</source>
        <translation>--settings: no file given</translation>
    </message>
    <message>
        <source>Случайный список файлов заданного размера: подборка и копирование.</source>
        <translation>A random list of files of a given size: selection and copying.</translation>
    </message>
    <message>
        <source>лишний аргумент: %1</source>
        <translation>unexpected argument: %1</translation>
    </message>
    <message>
        <source>no display. Start it under a virtual display, for example:
    xvfb-run -a -s &quot;-screen 0 1280x800x24&quot; ./build/vedalir</source>
        <translation>no display. Start it under a virtual display, for example:
    xvfb-run -a -s &quot;-screen 0 1280x800x24&quot; ./build/vedalir</translation>
    </message>
    <message>
        <source>Подробнее: %1</source>
        <extracomment>%1 is the command that shows the help.</extracomment>
        <translation>More: %1</translation>
    </message>
    <message>
        <source>параметр --%1 указан больше одного раза</source>
        <translation>option --%1 is given more than once</translation>
    </message>
    <message>
        <source>параметры --%1 и --%2 исключают друг друга</source>
        <translation>options --%1 and --%2 exclude each other</translation>
    </message>
    <message>
        <source>Случайный список файлов заданного общего размера: поиск файлов в исходной папке, случайный выбор в пределах размера и копирование в конечную папку (или плейлист M3U). Без параметров берёт всё из файла настроек.</source>
        <translation>A random list of files of a given total size: finds the files in the source folder, draws a random selection within the size and copies it to the destination folder (or writes an M3U playlist). Without options it takes everything from the settings file.</translation>
    </message>
    <message>
        <source>Показать эту справку.</source>
        <translation>Show this help.</translation>
    </message>
    <message>
        <source>Показать версию программы.</source>
        <translation>Show the program&apos;s version.</translation>
    </message>
    <message>
        <source>Исходная папка.</source>
        <translation>Source folder.</translation>
    </message>
    <message>
        <source>DIR</source>
        <extracomment>The placeholder for the option&apos;s value in the help.</extracomment>
        <translation>DIR</translation>
    </message>
    <message>
        <source>Конечная папка.</source>
        <translation>Destination folder.</translation>
    </message>
    <message>
        <source>Размер списка в МБ, больше нуля; десятичный знак &quot;.&quot; или &quot;,&quot;.</source>
        <translation>Size of the list in MB, above zero; decimal sign &quot;.&quot; or &quot;,&quot;.</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>Разрешённые расширения через запятую (&quot;.mp3,.flac&quot;); &quot;*&quot; — все файлы.</source>
        <translation>Allowed extensions, separated by commas (&quot;.mp3,.flac&quot;); &quot;*&quot; for all files.</translation>
    </message>
    <message>
        <source>LIST</source>
        <translation>LIST</translation>
    </message>
    <message>
        <source>Исключить папку (можно несколько раз; полный путь или путь от исходной папки). Папки, исключённые в файле настроек, исключаются тоже.</source>
        <translation>Leave a folder out (may be given several times; a full path or a path from the source folder). The folders left out in the settings file are left out too.</translation>
    </message>
    <message>
        <source>Нумеровать имена копий.</source>
        <translation>Number the names of the copies.</translation>
    </message>
    <message>
        <source>Не нумеровать имена копий.</source>
        <translation>Do not number the names of the copies.</translation>
    </message>
    <message>
        <source>Записать плейлист M3U выбранных файлов вместо копирования (файл не должен существовать).</source>
        <translation>Write an M3U playlist of the selected files instead of copying them (the file must not exist).</translation>
    </message>
    <message>
        <source>Начальное значение случайного выбора (от 0 до 4294967295).</source>
        <translation>Seed of the random selection (0 to 4294967295).</translation>
    </message>
    <message>
        <source>N</source>
        <extracomment>The placeholder for a number in the help; the description of --fresh names it too.</extracomment>
        <translation>N</translation>
    </message>
    <message>
        <source>Добирать файлы, которые ещё помещаются: не останавливать выбор на первом файле, который не помещается.</source>
        <translation>Fill up with files that still fit: do not stop the selection at the first file that does not fit.</translation>
    </message>
    <message>
        <source>Размер списка по свободному месту в конечной папке (вместо --size); каждый файл считается по месту, которое он займёт там.</source>
        <translation>Size of the list from the free space in the destination folder (instead of --size); each file counts as the space it will take there.</translation>
    </message>
    <message>
        <source>Записать плейлист скопированных файлов (playlist.m3u8) в конечную папку.</source>
        <translation>Write a playlist of the copied files (playlist.m3u8) into the destination folder.</translation>
    </message>
    <message>
        <source>Не повторять файлы из последних N записанных списков (от 1 до 99): сначала берутся остальные файлы. Списки хранятся в vedalir-history.txt рядом с файлом настроек, а без него — в $XDG_STATE_HOME/io.github.vedalir.Vedalir/.</source>
        <translation>Do not repeat the files of the last N written lists (1 to 99): the other files are taken first. The lists are kept in vedalir-history.txt beside the settings file, or without one in $XDG_STATE_HOME/io.github.vedalir.Vedalir/.</translation>
    </message>
    <message>
        <source>Не учитывать последние списки.</source>
        <translation>Do not take the last lists into account.</translation>
    </message>
    <message>
        <source>Поровну из каждой папки.</source>
        <translation>An equal share from every folder.</translation>
    </message>
    <message>
        <source>Без равной доли для папок.</source>
        <translation>No equal share for the folders.</translation>
    </message>
    <message>
        <source>Брать только файлы, жанр которых содержит TEXT (без учёта регистра).</source>
        <translation>Take only files whose genre contains TEXT (ignoring case).</translation>
    </message>
    <message>
        <source>TEXT</source>
        <translation>TEXT</translation>
    </message>
    <message>
        <source>Не брать файлы, жанр которых содержит TEXT.</source>
        <translation>Do not take files whose genre contains TEXT.</translation>
    </message>
    <message>
        <source>Брать только файлы этих лет: &quot;1990-1999&quot;, &quot;1990-&quot;, &quot;-1999&quot; или один год.</source>
        <translation>Take only files of these years: &quot;1990-1999&quot;, &quot;1990-&quot;, &quot;-1999&quot; or a single year.</translation>
    </message>
    <message>
        <source>FROM-TO</source>
        <translation>FROM-TO</translation>
    </message>
    <message>
        <source>Не брать файлы короче стольких секунд.</source>
        <translation>Do not take files shorter than this many seconds.</translation>
    </message>
    <message>
        <source>SECONDS</source>
        <translation>SECONDS</translation>
    </message>
    <message>
        <source>Брать только файлы с оценкой не меньше стольких звёзд (от 0 до 5).</source>
        <translation>Take only files rated at least this many stars (0 to 5).</translation>
    </message>
    <message>
        <source>STARS</source>
        <translation>STARS</translation>
    </message>
    <message>
        <source>Не больше N файлов одного исполнителя.</source>
        <translation>At most N files of one artist.</translation>
    </message>
    <message>
        <source>Поровну из каждой папки (folder) или от каждого исполнителя (artist); включает --balance.</source>
        <translation>An equal share from every folder (folder) or every artist (artist); turns on --balance.</translation>
    </message>
    <message>
        <source>folder|artist</source>
        <translation>folder|artist</translation>
    </message>
    <message>
        <source>Чаще брать файлы с высокой оценкой.</source>
        <translation>Take highly rated files more often.</translation>
    </message>
    <message>
        <source>Только вывести выбранные файлы, ничего не копируя.</source>
        <translation>Only print the selected files, copying nothing.</translation>
    </message>
    <message>
        <source>Не показывать ход работы.</source>
        <translation>Do not show the progress.</translation>
    </message>
    <message>
        <source>Перекодировать при копировании: opus:128, mp3:v2, aac:192 (или другое качество) или none — не перекодировать.</source>
        <translation>Convert while copying: opus:128, mp3:v2, aac:192 (or another quality), or none for no conversion.</translation>
    </message>
    <message>
        <source>FORMAT</source>
        <translation>FORMAT</translation>
    </message>
    <message>
        <source>Какие файлы перекодировать: lossless — без потерь (FLAC, WAV, ALAC, APE, WavPack), above:KBPS — с битрейтом выше KBPS кбит/с, unsupported — форматы, которых нет среди воспроизводимых устройством, always — все. С --convert без него: lossless.</source>
        <translation>Which files to convert: lossless for lossless ones (FLAC, WAV, ALAC, APE, WavPack), above:KBPS for a bit rate above KBPS kbit/s, unsupported for formats that the device does not play, always for all. With --convert and without this option: lossless.</translation>
    </message>
    <message>
        <source>WHEN</source>
        <translation>WHEN</translation>
    </message>
    <message>
        <source>неверное значение --seed: %1 (нужно целое число от 0 до 4294967295)</source>
        <translation>invalid value of --seed: %1 (a whole number from 0 to 4294967295 is needed)</translation>
    </message>
    <message>
        <source>неверное значение --fresh: %1 (нужно целое число от 1 до 99)</source>
        <translation>invalid value of --fresh: %1 (a whole number from 1 to 99 is needed)</translation>
    </message>
    <message>
        <source>неверное значение --convert: %1 (нужно opus:128, mp3:v2, aac:192 или none)</source>
        <translation>invalid value of --convert: %1 (opus:128, mp3:v2, aac:192 or none is needed)</translation>
    </message>
    <message>
        <source>неверное значение --convert-when: %1 (нужно lossless, above:KBPS, unsupported или always)</source>
        <translation>invalid value of --convert-when: %1 (lossless, above:KBPS, unsupported or always is needed)</translation>
    </message>
    <message>
        <source>неверное значение --year: %1 (нужно ГОД, ГОД-ГОД, ГОД- или -ГОД)</source>
        <translation>invalid value of --year: %1 (YEAR, YEAR-YEAR, YEAR- or -YEAR is needed)</translation>
    </message>
    <message>
        <source>неверное значение --%1: %2 (нужно целое число от 0 до %3)</source>
        <translation>invalid value of --%1: %2 (a whole number from 0 to %3 is needed)</translation>
    </message>
    <message>
        <source>неверное значение --balance-by: %1 (нужно folder или artist)</source>
        <translation>invalid value of --balance-by: %1 (folder or artist is needed)</translation>
    </message>
    <message>
        <source>не удаётся прочитать файл настроек %1</source>
        <translation>cannot read the settings file %1</translation>
    </message>
    <message>
        <source>файл настроек не прочитан (это не обычный файл или он слишком велик): %1</source>
        <translation>the settings file was not read (it is not a regular file or it is too large): %1</translation>
    </message>
    <message>
        <source>Файл настроек не прочитан (это не обычный файл или он слишком велик), взяты настройки по умолчанию: %1</source>
        <translation>The settings file was not read (it is not a regular file or it is too large); the default settings are used: %1</translation>
    </message>
    <message>
        <source>исходная папка не существует: %1</source>
        <translation>the source folder does not exist: %1</translation>
    </message>
    <message>
        <source>неверный размер: «%1» (нужно число мегабайт больше нуля, например 700 или 4,7)</source>
        <translation>invalid size: “%1” (a number of megabytes above zero is needed, for example 700 or 4.7)</translation>
    </message>
    <message>
        <source>неверный список расширений: &quot;%1&quot; (нужно &quot;*&quot; или расширения через запятую, каждое с точкой)</source>
        <translation>invalid list of extensions: &quot;%1&quot; (&quot;*&quot; or extensions separated by commas, each with its dot, is needed)</translation>
    </message>
    <message>
        <source>исключаемая папка не существует или лежит вне исходной: %1</source>
        <translation>the folder to leave out does not exist or lies outside the source folder: %1</translation>
    </message>
    <message>
        <source>файл плейлиста уже существует: %1</source>
        <translation>the playlist file exists already: %1</translation>
    </message>
    <message>
        <source>папка плейлиста не существует: %1</source>
        <translation>the playlist&apos;s folder does not exist: %1</translation>
    </message>
    <message>
        <source>конечная папка не существует: %1</source>
        <translation>the destination folder does not exist: %1</translation>
    </message>
    <message>
        <source>%1 %2 из %3</source>
        <extracomment>A progress line: the operation, then how many of its steps are done of how many.</extracomment>
        <translation>%1 %2 of %3</translation>
    </message>
    <message>
        <source>Прервано.</source>
        <translation>Interrupted.</translation>
    </message>
    <message>
        <source>Ничего не записано.</source>
        <translation>Nothing was written.</translation>
    </message>
    <message>
        <source>Файлов не найдено</source>
        <translation>No files found</translation>
    </message>
    <message>
        <source>Указана неверная конечная папка!</source>
        <translation>The destination folder is not valid!</translation>
    </message>
    <message>
        <source>Свободно в конечной папке: %1 МБ</source>
        <translation>Free in the destination folder: %1 MB</translation>
    </message>
    <message>
        <source>Файлов из недавних списков: %1</source>
        <translation>Files from recent lists: %1</translation>
    </message>
    <message>
        <source>Выбрано файлов: %1 (%2 МБ)</source>
        <translation>Files selected: %1 (%2 MB)</translation>
    </message>
    <message>
        <source>Язык сообщений — по LC_ALL, LC_MESSAGES или LANG: русский для русской локали и C, английский для остальных.</source>
        <translation>The language of the messages follows LC_ALL, LC_MESSAGES or LANG: Russian for a Russian or the C locale, English for the others.</translation>
    </message>
    <message>
        <source>После перекодирования около %1 МБ</source>
        <translation>About %1 MB after conversion</translation>
    </message>
    <message>
        <source>Веса оценок от 5 звёзд до файлов без оценки, шесть целых чисел от 0 до 1000 через двоеточие (по умолчанию 20:18:15:13:11:10); включает --prefer-rated.</source>
        <translation>The weights of the ratings from 5 stars down to unrated files, six whole numbers from 0 to 1000 joined by colons (20:18:15:13:11:10 by default); turns on --prefer-rated.</translation>
    </message>
    <message>
        <source>W5:W4:W3:W2:W1:W0</source>
        <translation>W5:W4:W3:W2:W1:W0</translation>
    </message>
    <message>
        <source>Брать альбомы целиком, в порядке дорожек (альбом — исполнитель альбома и альбом из тегов, без них — папка); с --fill оставшееся место заполняется отдельными песнями.</source>
        <translation>Take whole albums, in track order (an album is the album artist and the album of the tags, without them the folder); with --fill the room left is filled with single songs.</translation>
    </message>
    <message>
        <source>неверное значение --rating-weights: %1 (нужно шесть целых чисел от 0 до %2 через двоеточие, не все нули, например 20:18:15:13:11:10)</source>
        <translation>invalid value of --rating-weights: %1 (six whole numbers from 0 to %2 joined by colons, not all 0, are needed, for example 20:18:15:13:11:10)</translation>
    </message>
    <message>
        <source>Имена копий: source — как в источнике, artist-title — &quot;Исполнитель - Название&quot;, artist-album — папки &quot;Исполнитель/Альбом/NN Название&quot; (по тегам; файл без нужных тегов сохраняет своё имя).</source>
        <translation>Names of the copies: source — as in the source, artist-title — &quot;Artist - Title&quot;, artist-album — folders &quot;Artist/Album/NN Title&quot; (from the tags; a file without the tags it needs keeps its name).</translation>
    </message>
    <message>
        <source>source|artist-title|artist-album</source>
        <translation>source|artist-title|artist-album</translation>
    </message>
    <message>
        <source>Не больше N файлов в папке: остальные раскладываются по папкам 01, 02, … (0 — без предела).</source>
        <translation>At most N files in a folder: the others are spread over the folders 01, 02, … (0: no limit).</translation>
    </message>
    <message>
        <source>Не больше N папок: файлы, которым нужна папка сверх этого, не записываются (0 — без предела).</source>
        <translation>At most N folders: files that would need a folder beyond them are not written (0: no limit).</translation>
    </message>
    <message>
        <source>Имена не длиннее N знаков, расширение остаётся (0 — без предела).</source>
        <translation>Names of at most N characters, the extension kept (0: no limit).</translation>
    </message>
    <message>
        <source>Если список не помещается в конечную папку, записать то, что поместится; без этого параметра ничего не записывается и код выхода 3.</source>
        <translation>When the list does not fit into the destination folder, write what fits; without this option nothing is written and the exit status is 3.</translation>
    </message>
    <message>
        <source>неверное значение --names: %1 (нужно source, artist-title или artist-album)</source>
        <translation>invalid value of --names: %1 (expected source, artist-title or artist-album)</translation>
    </message>
    <message>
        <source>Ничего не записано. Чтобы записать то, что поместится, добавьте --write-what-fits.</source>
        <translation>Nothing was written. To write what fits, add --write-what-fits.</translation>
    </message>
    <message>
        <source>Показать подключённые съёмные устройства, по одному в строке через табуляцию: метка, размер и свободное место в байтах, файловая система, точка монтирования, UUID.</source>
        <translation>List the removable devices plugged in, one a line, separated by tabs: label, size and free space in bytes, file system, mount point, UUID.</translation>
    </message>
    <message>
        <source>Записывать на это устройство (метка, UUID или точка монтирования) с его профилем из файла настроек: подпапка, размер, нумерация, плейлист, перекодирование. Вместо --target.</source>
        <translation>Write to this device (label, UUID or mount point) with its profile from the settings file: sub-folder, size, numbering, playlist, conversion. Instead of --target.</translation>
    </message>
    <message>
        <source>DEVICE</source>
        <translation>DEVICE</translation>
    </message>
    <message>
        <source>Обновить устройство: удалить файлы прошлых запусков, которые не изменились, и заполнить его новым списком. Нужен --device.</source>
        <translation>Refresh the device: remove the files of earlier runs that are unchanged and fill it with a new list. Needs --device.</translation>
    </message>
    <message>
        <source>Только показать план обновления устройства (что удалить, что записать, что остаётся и почему), ничего не меняя. Нужен --device.</source>
        <translation>Only show the plan of the device&apos;s refresh (what goes, what is written, what stays and why), changing nothing. Needs --device.</translation>
    </message>
    <message>
        <source>Извлечь устройство: после --refresh или без него (тогда ничего не записывается). Нужен --device.</source>
        <translation>Eject the device: after --refresh, or without it (then nothing is written). Needs --device.</translation>
    </message>
    <message>
        <source>параметру --%1 нужен --device</source>
        <translation>--%1 needs --device</translation>
    </message>
    <message>
        <source>метка «%1» есть у нескольких устройств (%2): укажите UUID или точку монтирования</source>
        <translation>the label “%1” belongs to several devices (%2): give the UUID or the mount point</translation>
    </message>
    <message>
        <source>устройство не найдено: %1 (подключённые устройства показывает vedalir-cli --list-devices)</source>
        <translation>device not found: %1 (vedalir-cli --list-devices shows the devices plugged in)</translation>
    </message>
    <message>
        <source>не удаётся создать папку на устройстве: %1</source>
        <translation>cannot make the folder on the device: %1</translation>
    </message>
    <message>
        <source>Устройство недоступно: %1</source>
        <translation>The device is not available: %1</translation>
    </message>
    <message>
        <source>Обновлять нечего.</source>
        <translation>There is nothing to refresh.</translation>
    </message>
    <message>
        <source>извлечение устройства.</source>
        <translation>ejecting the device.</translation>
    </message>
    <message>
        <source>Не удалось извлечь устройство %1: %2</source>
        <translation>The device %1 could not be ejected: %2</translation>
    </message>
    <message>
        <source>Устройство можно отключить.</source>
        <translation>The device can be unplugged.</translation>
    </message>
</context>
<context>
    <name>Convert</name>
    <message>
        <source>нет звуковой дорожки</source>
        <translation>no audio track</translation>
    </message>
    <message>
        <source>перекодировано файлов: %1</source>
        <translation>files converted: %1</translation>
    </message>
</context>
<context>
    <name>Devices</name>
    <message>
        <source>служба дисков (UDisks2) не отвечает или не знает этого устройства</source>
        <translation>the disk service (UDisks2) does not answer or does not know this device</translation>
    </message>
    <message>
        <source>Удалить: %1 файлов (%2 МБ) · Записать: %3 файлов (%4 МБ) · Останется свободно: %5 МБ</source>
        <translation>Remove: %1 files (%2 MB) · Write: %3 files (%4 MB) · Free afterwards: %5 MB</translation>
    </message>
    <message>
        <source>Остаётся: %1 (изменён после записи)</source>
        <translation>Kept: %1 (changed since it was written)</translation>
    </message>
    <message>
        <source>Остаётся: %1 (источника больше нет)</source>
        <translation>Kept: %1 (its source is gone)</translation>
    </message>
    <message>
        <source>удаление файлов прошлых запусков.</source>
        <translation>removing the files of earlier runs.</translation>
    </message>
    <message>
        <source>не удалось переименовать в «%1»</source>
        <translation>could not rename to “%1”</translation>
    </message>
    <message>
        <source>не удалось создать папку</source>
        <translation>could not create the folder</translation>
    </message>
    <message>
        <source>Прервано</source>
        <translation>Interrupted</translation>
    </message>
    <message>
        <source>Записано: %1 файлов (%2 МБ)</source>
        <translation>Written: %1 files (%2 MB)</translation>
    </message>
    <message>
        <source>Удалено: %1 файлов (%2 МБ)</source>
        <translation>Removed: %1 files (%2 MB)</translation>
    </message>
    <message>
        <source>Переименовано для устройства: %1</source>
        <translation>Renamed for the device: %1</translation>
    </message>
    <message>
        <source>Запись о файлах устройства не сохранена: %1</source>
        <translation>The record of the device&apos;s files was not saved: %1</translation>
    </message>
    <message>
        <source>Свободно: %1 МБ</source>
        <translation>Free: %1 MB</translation>
    </message>
    <message>
        <source>извлечение устройства.</source>
        <translation>ejecting the device.</translation>
    </message>
    <message>
        <source>Не поместилось после удаления: %1 файлов (%2 МБ), не записаны</source>
        <translation>Did not fit after the removals: %1 files (%2 MB), not written</translation>
    </message>
</context>
<context>
    <name>Draw</name>
    <message>
        <source>формирование случайного списка.</source>
        <translation>drawing the random list.</translation>
    </message>
    <message>
        <source>Выбрано файлов: %1, %2 МБ</source>
        <translation>Files selected: %1, %2 MB</translation>
    </message>
</context>
<context>
    <name>Errors</name>
    <message>
        <source>&apos;%1&apos; is not a valid floating point value</source>
        <translation>&apos;%1&apos; is not a valid floating point value</translation>
    </message>
    <message>
        <source>Unable to write to %1</source>
        <translation>Unable to write to %1</translation>
    </message>
</context>
<context>
    <name>FileLists</name>
    <message>
        <source>поиск файлов в исходной папке.</source>
        <translation>finding the files in the source folder.</translation>
    </message>
    <message>
        <source>Найдено файлов: %1
Папка: %2</source>
        <translation>Files found: %1
Folder: %2</translation>
    </message>
    <message>
        <source>Файлов не найдено</source>
        <translation>No files found</translation>
    </message>
    <message>
        <source>Имя</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Размер, Мб</source>
        <translation>Size, MB</translation>
    </message>
    <message>
        <source>Исполнитель</source>
        <translation>Artist</translation>
    </message>
    <message>
        <source>Название</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>Альбом</source>
        <translation>Album</translation>
    </message>
    <message>
        <source>Длительность</source>
        <translation>Duration</translation>
    </message>
</context>
<context>
    <name>QLineEdit</name>
    <message>
        <source>&amp;Paste</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>это не обычный файл или он больше %1 МБ</source>
        <translation>it is not a regular file or it is larger than %1 MB</translation>
    </message>
</context>
<context>
    <name>SourceTree</name>
    <message>
        <source>Папка не существует</source>
        <translation>The folder does not exist</translation>
    </message>
</context>
<context>
    <name>TConversionGroup</name>
    <message>
        <source>Перекодирование при копировании</source>
        <translation>Conversion while copying</translation>
    </message>
    <message>
        <source>Opus</source>
        <translation>Opus</translation>
    </message>
    <message>
        <source>MP3 (LAME)</source>
        <translation>MP3 (LAME)</translation>
    </message>
    <message>
        <source>AAC</source>
        <translation>AAC</translation>
    </message>
    <message>
        <source>Никогда</source>
        <translation>Never</translation>
    </message>
    <message>
        <source>Файлы без потерь</source>
        <translation>Lossless files</translation>
    </message>
    <message>
        <source>Файлы с битрейтом выше</source>
        <translation>Files with a bit rate above</translation>
    </message>
    <message>
        <source>Что устройство не играет</source>
        <translation>What the device does not play</translation>
    </message>
    <message>
        <source>Всегда</source>
        <translation>Always</translation>
    </message>
    <message>
        <source>Формат, в который перекодируются файлы при копировании</source>
        <translation>The format that files are converted to while copying</translation>
    </message>
    <message>
        <source>Битрейт (кбит/с) для Opus и AAC; для MP3 — качество VBR от 0 (лучшее) до 9</source>
        <translation>Bit rate (kbit/s) for Opus and AAC; for MP3 the VBR quality from 0 (best) to 9</translation>
    </message>
    <message>
        <source>Какие файлы перекодировать: без потерь — FLAC, WAV, ALAC, APE, WavPack; остальные копируются как есть</source>
        <translation>Which files to convert: lossless ones are FLAC, WAV, ALAC, APE, WavPack; the others are copied as they are</translation>
    </message>
    <message>
        <source>Перекодируются файлы с битрейтом выше этого</source>
        <translation>Files with a bit rate above this one are converted</translation>
    </message>
    <message>
        <source> кбит/с</source>
        <translation> kbit/s</translation>
    </message>
    <message>
        <source>Форматы, которые играет устройство, через запятую: mp3, aac, opus, vorbis, flac, wav, alac, wma</source>
        <translation>The formats that the device plays, separated by commas: mp3, aac, opus, vorbis, flac, wav, alac, wma</translation>
    </message>
    <message>
        <source> МБ</source>
        <translation> MB</translation>
    </message>
    <message>
        <source>Перекодированные файлы хранятся, чтобы не перекодировать их снова; давно не использованные удаляются первыми</source>
        <translation>Converted files are kept so as not to convert them again; those unused for longest are removed first</translation>
    </message>
    <message>
        <source>Формат:</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>Перекодировать:</source>
        <translation>Convert:</translation>
    </message>
    <message>
        <source>Битрейт выше:</source>
        <translation>Bit rate above:</translation>
    </message>
    <message>
        <source>Устройство играет:</source>
        <translation>Device plays:</translation>
    </message>
    <message>
        <source>Хранить не больше:</source>
        <translation>Keep at most:</translation>
    </message>
    <message>
        <source>V</source>
        <translation>V</translation>
    </message>
</context>
<context>
    <name>TCustomSelectableTree</name>
    <message>
        <source>Отметить все</source>
        <translation>Mark all</translation>
    </message>
    <message>
        <source>Снять все пометки</source>
        <translation>Unmark all</translation>
    </message>
</context>
<context>
    <name>TDeviceLayoutGroup</name>
    <message>
        <source>На устройстве</source>
        <translation>On the device</translation>
    </message>
    <message>
        <source>Как в источнике</source>
        <translation>As in the source</translation>
    </message>
    <message>
        <source>Исполнитель - Название</source>
        <translation>Artist - Title</translation>
    </message>
    <message>
        <source>Исполнитель/Альбом/NN Название</source>
        <translation>Artist/Album/NN Title</translation>
    </message>
    <message>
        <source>Имена копий: как у исходных файлов или по тегам; файл без нужных тегов сохраняет своё имя</source>
        <translation>The names of the copies: as the source files&apos; or from the tags; a file without the tags it needs keeps its name</translation>
    </message>
    <message>
        <source>Сколько файлов берёт одна папка плеера; сверх этого файлы раскладываются по папкам 01, 02, … (0 — без предела)</source>
        <translation>How many files one folder of the player takes; beyond that the files are spread over the folders 01, 02, … (0: no limit)</translation>
    </message>
    <message>
        <source>Сколько папок читает плеер; файлы, которым нужна папка сверх этого, не записываются (0 — без предела)</source>
        <translation>How many folders the player reads; files that would need a folder beyond that are not written (0: no limit)</translation>
    </message>
    <message>
        <source>Самое длинное имя, которое показывает плеер; длинные имена укорачиваются, расширение остаётся (0 — без предела)</source>
        <translation>The longest name the player shows; longer names are shortened, the extension kept (0: no limit)</translation>
    </message>
    <message>
        <source>без предела</source>
        <translation>no limit</translation>
    </message>
    <message>
        <source>Имена:</source>
        <translation>Names:</translation>
    </message>
    <message>
        <source>Файлов в папке:</source>
        <translation>Files in a folder:</translation>
    </message>
    <message>
        <source>Папок:</source>
        <translation>Folders:</translation>
    </message>
    <message>
        <source>Длина имени:</source>
        <translation>Name length:</translation>
    </message>
</context>
<context>
    <name>TDevicePicker</name>
    <message>
        <source>Обновить устройство</source>
        <translation>Refresh the device</translation>
    </message>
    <message>
        <source>Извлечь</source>
        <translation>Eject</translation>
    </message>
    <message>
        <source>Съёмные устройства: выбранное становится конечной папкой</source>
        <translation>Removable devices: the chosen one becomes the destination folder</translation>
    </message>
    <message>
        <source>Убрать файлы прошлых запусков и заполнить устройство новым списком; файлы, записанные не программой, не трогаются</source>
        <translation>Remove the files of earlier runs and fill the device with a new list; files that the program did not write are left alone</translation>
    </message>
    <message>
        <source>Дописать данные, отключить и выключить устройство</source>
        <translation>Finish writing the data, unmount the device and power it off</translation>
    </message>
    <message>
        <source>%1 (%2, свободно %3 из %4 ГБ)</source>
        <translation>%1 (%2, %3 of %4 GB free)</translation>
    </message>
    <message>
        <source>Нет съёмных устройств</source>
        <translation>No removable devices</translation>
    </message>
    <message>
        <source>Устройство…</source>
        <translation>Device…</translation>
    </message>
    <message>
        <source>оставить </source>
        <extracomment>Before the megabytes to leave free on the device.</extracomment>
        <translation>leave </translation>
    </message>
    <message>
        <source> МБ</source>
        <translation> MB</translation>
    </message>
    <message>
        <source>Сколько мегабайт оставить свободными на устройстве, когда размер списка берётся по свободному месту</source>
        <translation>How many megabytes to leave free on the device when the list&apos;s size is taken from the free space</translation>
    </message>
</context>
<context>
    <name>TFShowMyProgress</name>
    <message>
        <source>Выполняется...</source>
        <translation>In progress...</translation>
    </message>
    <message>
        <source>Текущая операция: </source>
        <translation>Current operation: </translation>
    </message>
    <message>
        <source>Вы действительно хотите прекратить выполнение операции ?</source>
        <translation>Do you really want to stop the operation?</translation>
    </message>
    <message>
        <source>Операция прекращается...</source>
        <translation>Stopping the operation...</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Тобрикс</source>
        <translation>Vedalir</translation>
    </message>
    <message>
        <source>Исходная папка</source>
        <translation>Source folder</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Выбрать папку, в которой будет производиться сканирование</source>
        <translation>Choose the folder to search for files</translation>
    </message>
    <message>
        <source>Конечная папка</source>
        <translation>Destination folder</translation>
    </message>
    <message>
        <source>Выбрать папку, куда будут скопированы файлы</source>
        <translation>Choose the folder to copy the files into</translation>
    </message>
    <message>
        <source>Размер списка в МБ</source>
        <translation>Size of the list in MB</translation>
    </message>
    <message>
        <source>1000</source>
        <translation>1000</translation>
    </message>
    <message>
        <source>Общий список</source>
        <translation>Full list</translation>
    </message>
    <message>
        <source>Создать список</source>
        <translation>Draw list</translation>
    </message>
    <message>
        <source>Записать!</source>
        <translation>Write!</translation>
    </message>
    <message>
        <source>Общий список файлов</source>
        <translation>Full list of files</translation>
    </message>
    <message>
        <source>Расширения изменены после того, как список был составлен: «Общий список» составит его заново.</source>
        <translation>The extensions have changed since the list was made: “Full list” will make it anew.</translation>
    </message>
    <message>
        <source>Список для копирования</source>
        <translation>List to copy</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Чтение</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>Расширения</source>
        <translation>Extensions</translation>
    </message>
    <message>
        <source>Искать только файлы с расширениями из списка</source>
        <translation>Find only files with the extensions of the list</translation>
    </message>
    <message>
        <source>Из списка</source>
        <translation>From the list</translation>
    </message>
    <message>
        <source>Расширения, по которым ищутся файлы при «Из списка». Новое расширение вводится в строку «&lt;...&gt;»; строка, текст которой стёрт, удаляется</source>
        <translation>The extensions that files are found by with “From the list”. A new extension is typed into the row “&lt;...&gt;”; a row whose text is erased is removed</translation>
    </message>
    <message>
        <source>Искать файлы с любым расширением</source>
        <translation>Find files with any extension</translation>
    </message>
    <message>
        <source>Все</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Запись</source>
        <translation>Writing</translation>
    </message>
    <message>
        <source>Перед именем каждого скопированного файла ставится его номер в списке, чтобы устройство играло файлы в порядке списка</source>
        <translation>Each copied file&apos;s name begins with its number in the list, so that the device plays the files in the list&apos;s order</translation>
    </message>
    <message>
        <source>Добавлять номер в имя файла</source>
        <translation>Add the number to the file name</translation>
    </message>
    <message>
        <source>Вместо копирования файлов записать плейлист (.m3u) со ссылками на них; имя плейлиста спрашивается при записи</source>
        <translation>Instead of copying the files, write a playlist (.m3u) that refers to them; the playlist&apos;s name is asked for when writing</translation>
    </message>
    <message>
        <source>Плейлист WinAmp (.m3u)</source>
        <translation>WinAmp playlist (.m3u)</translation>
    </message>
    <message>
        <source>Устройство</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Когда случайный выбор закончен, добавить файлы, которые ещё помещаются в оставшееся место</source>
        <translation>When the random selection is done, add the files that still fit into the space left</translation>
    </message>
    <message>
        <source>Добирать файлы, которые ещё помещаются</source>
        <translation>Fill up with files that still fit</translation>
    </message>
    <message>
        <source>Размер списка берётся по свободному месту в конечной папке, а не из поля «Размер списка в МБ»</source>
        <translation>The size of the list is the free space in the destination folder, not the field “Size of the list in MB”</translation>
    </message>
    <message>
        <source>Размер списка по свободному месту в конечной папке</source>
        <translation>Size of the list from the free space in the destination folder</translation>
    </message>
    <message>
        <source>После копирования записать в конечную папку плейлист скопированных файлов в порядке списка</source>
        <translation>After copying, write a playlist of the copied files in the list&apos;s order into the destination folder</translation>
    </message>
    <message>
        <source>Записать плейлист скопированных файлов в конечную папку</source>
        <translation>Write a playlist of the copied files into the destination folder</translation>
    </message>
    <message>
        <source>Создание списка</source>
        <translation>Drawing the list</translation>
    </message>
    <message>
        <source>Не повторять файлы из последних списков</source>
        <translation>Do not repeat the files of the last lists</translation>
    </message>
    <message>
        <source>Сначала берутся файлы, которых не было в последних записанных списках</source>
        <translation>Files that were not in the last written lists are taken first</translation>
    </message>
    <message>
        <source>Сколько последних записанных списков учитывать</source>
        <translation>How many of the last written lists to take into account</translation>
    </message>
    <message>
        <source>Поровну из каждой папки</source>
        <translation>An equal share from every folder</translation>
    </message>
    <message>
        <source>Каждая папка получает одинаковую долю, сколько бы файлов в ней ни было</source>
        <translation>Every folder gets the same share, however many files it holds</translation>
    </message>
    <message>
        <source>Сохранить папки, размер списка, расширения и настройки в файл (.ini)</source>
        <translation>Save the folders, the size of the list, the extensions and the settings to a file (.ini)</translation>
    </message>
    <message>
        <source>Сохранить настройки</source>
        <translation>Save settings</translation>
    </message>
    <message>
        <source>Загрузить папки, размер списка, расширения и настройки из файла (.ini); оба списка файлов очищаются</source>
        <translation>Load the folders, the size of the list, the extensions and the settings from a file (.ini); both lists of files are cleared</translation>
    </message>
    <message>
        <source>Загрузить настройки</source>
        <translation>Load settings</translation>
    </message>
    <message>
        <source>Вернуть список расширений, настройки этой страницы и размер списка к значениям по умолчанию</source>
        <translation>Bring the list of extensions, the settings of this page and the size of the list back to their defaults</translation>
    </message>
    <message>
        <source>Восстановить умолчания</source>
        <translation>Restore defaults</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Домашняя страница программы</source>
        <translation>The program&apos;s home page</translation>
    </message>
    <message>
        <source>Удалить текущую строку таблицы</source>
        <translation>Remove the current row of the table</translation>
    </message>
    <message>
        <source>Добавить отдельный файл</source>
        <translation>Add a single file</translation>
    </message>
    <message>
        <source>Общий размер, Мб</source>
        <translation>Total size, MB</translation>
    </message>
    <message>
        <source>Программа предназначена для создания случайного списка файлов из существующих.</source>
        <translation>The program makes a random list of files out of the ones you have.</translation>
    </message>
    <message>
        <source>Для чего это нужно? Допустим, у Вас есть mp3-плеер ёмкостью 1Гб, а музыки на компьютере - 60 Гб! Но ничего конкретного слушать не хочется... И вот тут на помощь придёт эта программа. Она составит список из файлов, которые находятся в &quot;Исходной папке&quot; (включая вложенные папки) и скопирует его &apos;Конечную папку&apos;! Всё, что нужно, это указать &apos;Исходную&apos; и &apos;Конечную&apos; папки и задать размер Вашего носителя.</source>
        <translation>What is it for? Say you have an mp3 player that holds 1 GB, and 60 GB of music on your computer! But you do not feel like listening to anything in particular... This is where the program comes in. It makes a list of the files in the &quot;Source folder&quot; (sub-folders included) and copies it to the &apos;Destination folder&apos;! All you need is to name the &apos;Source&apos; and &apos;Destination&apos; folders and to give the size of your player.</translation>
    </message>
    <message>
        <source>Любой файл из списка можно удалить, нажав на &apos;Delete&apos; или на &apos;крест&apos; в левом нижнем углу окна программы. Добавляются файлы кнопкой &apos;плюс&apos;.</source>
        <translation>Any file of the list can be removed with &apos;Delete&apos; or with the &apos;cross&apos; in the bottom left corner of the window. Files are added with the &apos;plus&apos; button.</translation>
    </message>
    <message>
        <source>Разработчики Ведалира</source>
        <translation>The Vedalir developers</translation>
    </message>
    <message>
        <source>Файлов: %1, в отборе: %2 (%3 МБ)</source>
        <translation>Files: %1, selected by tags: %2 (%3 MB)</translation>
    </message>
    <message>
        <source>Файлов: %1</source>
        <translation>Files: %1</translation>
    </message>
    <message>
        <source>Список занимает %1 из %2 МБ (%3%)</source>
        <translation>The list takes %1 of %2 MB (%3%)</translation>
    </message>
    <message>
        <source>Неизвестная ошибка</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>Общий список пуст: сначала нажмите «Общий список».</source>
        <translation>The full list is empty: press “Full list” first.</translation>
    </message>
    <message>
        <source>Устройство недоступно: %1</source>
        <translation>The device is not available: %1</translation>
    </message>
    <message>
        <source>Обновлять нечего.</source>
        <translation>There is nothing to refresh.</translation>
    </message>
    <message>
        <source>Обновить устройство?</source>
        <translation>Refresh the device?</translation>
    </message>
    <message>
        <source>Не удалось извлечь устройство: %1</source>
        <translation>Could not eject the device: %1</translation>
    </message>
    <message>
        <source>Устройство можно отключить.</source>
        <translation>The device can be unplugged.</translation>
    </message>
    <message>
        <source>Указана неверная конечная папка! Копирование не будет произведено!</source>
        <translation>The destination folder is not valid! Nothing will be copied!</translation>
    </message>
    <message>
        <source>Открыть папку</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>Конечная папка «%1» не существует. Создать её?</source>
        <translation>The destination folder “%1” does not exist. Create it?</translation>
    </message>
    <message>
        <source>Указана неверная конечная папка!</source>
        <translation>The destination folder is not valid!</translation>
    </message>
    <message>
        <source>Файлов из недавних списков: %1</source>
        <translation>Files from recent lists: %1</translation>
    </message>
    <message>
        <source>Количество файлов в списках одинаковое!</source>
        <translation>Both lists hold the same number of files!</translation>
    </message>
    <message>
        <source>Добавлен файл %1</source>
        <translation>File added: %1</translation>
    </message>
    <message>
        <source>Папка «%1» не открыта: в системе не найдена программа, которая показывает папки.</source>
        <translation>The folder “%1” was not opened: no program that shows folders was found on the system.</translation>
    </message>
    <message>
        <source>Данные записаны на устройство: теперь его можно отключить.</source>
        <translation>The data is on the device: it can be unplugged now.</translation>
    </message>
    <message>
        <source>Не удалось записать данные на устройство:
%1</source>
        <translation>Could not write the data to the device:
%1</translation>
    </message>
    <message>
        <source>Не удалось создать конечную папку «%1»: %2</source>
        <translation>Could not create the destination folder “%1”: %2</translation>
    </message>
    <message>
        <source>Выбор папки</source>
        <translation>Choose a folder</translation>
    </message>
    <message>
        <source>Укажите правильный размер!</source>
        <translation>Give a valid size!</translation>
    </message>
    <message>
        <source>Исходная папка «%1» не существует.</source>
        <translation>The source folder “%1” does not exist.</translation>
    </message>
    <message>
        <source>Выбрать папку?</source>
        <translation>Choose a folder?</translation>
    </message>
    <message>
        <source>Файл настроек не прочитан (это не обычный файл или он больше %1 МБ), взяты настройки по умолчанию: %2</source>
        <translation>The settings file was not read (it is not a regular file or it is larger than %1 MB); the default settings are used: %2</translation>
    </message>
    <message>
        <source>Не действует, пока выбран «%1»: файлы не копируются.</source>
        <translation>Has no effect while “%1” is chosen: no files are copied.</translation>
    </message>
    <message>
        <source>Вернуть список расширений и настройки страницы «Настройки» к значениям по умолчанию?</source>
        <translation>Bring the list of extensions and the options of the “Settings” page back to their defaults?</translation>
    </message>
    <message>
        <source>Файлов: %1, после перекодирования около %2 МБ</source>
        <translation>Files: %1, about %2 MB after conversion</translation>
    </message>
    <message>
        <source>Обновить устройство</source>
        <translation>Refresh the device</translation>
    </message>
    <message>
        <source>Записать то, что поместится</source>
        <translation>Write what fits</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TLanguageGroup</name>
    <message>
        <source>Язык интерфейса</source>
        <translation>Interface language</translation>
    </message>
    <message>
        <source>Как в системе</source>
        <translation>As in the system</translation>
    </message>
    <message>
        <source>Язык надписей и сообщений программы. «Как в системе» — русский или английский по языку системы</source>
        <translation>The language of the program&apos;s labels and messages. “As in the system” is Russian or English by the system&apos;s language</translation>
    </message>
    <message>
        <source>Вступает в силу при следующем запуске.</source>
        <translation>Takes effect at the next start.</translation>
    </message>
</context>
<context>
    <name>TSelectionGroup</name>
    <message>
        <source>любой</source>
        <translation>any</translation>
    </message>
    <message>
        <source>Отбор</source>
        <translation>Selection</translation>
    </message>
    <message>
        <source>Создание списка берёт только файлы, чьи теги проходят все условия</source>
        <translation>Drawing the list takes only files whose tags meet every condition</translation>
    </message>
    <message>
        <source>Год не раньше</source>
        <translation>Year not before</translation>
    </message>
    <message>
        <source>Год не позже</source>
        <translation>Year not after</translation>
    </message>
    <message>
        <source>Файлы короче стольких секунд не берутся</source>
        <translation>Files shorter than this many seconds are not taken</translation>
    </message>
    <message>
        <source>Файлы с меньшей оценкой (в звёздах) не берутся</source>
        <translation>Files rated lower (in stars) are not taken</translation>
    </message>
    <message>
        <source>Не больше стольких файлов одного исполнителя в списке</source>
        <translation>At most this many files of one artist in the list</translation>
    </message>
    <message>
        <source>«Поровну» по исполнителям</source>
        <translation>“Equal share” by artist</translation>
    </message>
    <message>
        <source>С «Поровну» каждый исполнитель, а не каждая папка, получает одинаковый шанс попасть в список</source>
        <translation>With “Equal share”, every artist rather than every folder gets the same chance to be in the list</translation>
    </message>
    <message>
        <source>Чаще брать высоко оценённые</source>
        <translation>Take highly rated ones more often</translation>
    </message>
    <message>
        <source>по</source>
        <translation>to</translation>
    </message>
    <message>
        <source>Жанр содержит:</source>
        <translation>Genre contains:</translation>
    </message>
    <message>
        <source>Жанр не содержит:</source>
        <translation>Genre does not contain:</translation>
    </message>
    <message>
        <source>Год с:</source>
        <translation>Year from:</translation>
    </message>
    <message>
        <source>Длительность не меньше, с:</source>
        <translation>Duration at least, s:</translation>
    </message>
    <message>
        <source>Оценка не меньше:</source>
        <translation>Rating at least:</translation>
    </message>
    <message>
        <source>От исполнителя не больше:</source>
        <translation>At most per artist:</translation>
    </message>
    <message>
        <source>Файлы с высокой оценкой попадают в список чаще, по весам оценок: с весами 20 и 10 файл с 5 звёздами — в два раза чаще, чем файл без оценки</source>
        <translation>Highly rated files come into the list more often, by the weights of the ratings: with the weights 20 and 10 a file of 5 stars twice as often as an unrated file</translation>
    </message>
    <message>
        <source>Вес оценки %1 (в звёздах)</source>
        <translation>Weight of a rating of %1 stars</translation>
    </message>
    <message>
        <source>Вес файлов без оценки</source>
        <translation>Weight of unrated files</translation>
    </message>
    <message>
        <source>Целыми альбомами</source>
        <translation>Whole albums</translation>
    </message>
    <message>
        <source>Создание списка берёт альбомы целиком, в порядке дорожек (альбом — исполнитель альбома и альбом из тегов, без них — папка); с «Добирать» оставшееся место заполняется отдельными песнями</source>
        <translation>The list takes whole albums, in track order (an album is the album artist and the album of the tags, without them the folder); with “Fill up” the room left is filled with single songs</translation>
    </message>
    <message>
        <source>%1★</source>
        <translation>%1★</translation>
    </message>
    <message>
        <source>Веса оценок:</source>
        <translation>Rating weights:</translation>
    </message>
</context>
<context>
    <name>Tags</name>
    <message>
        <source>Прочитано тегов: %1 из %2</source>
        <translation>Tags read: %1 of %2</translation>
    </message>
    <message>
        <source>Чтение тегов</source>
        <translation>Reading tags</translation>
    </message>
</context>
<context>
    <name>Totals</name>
    <message>
        <source>&lt; 1 МБ</source>
        <translation>&lt; 1 MB</translation>
    </message>
    <message>
        <source>МБ</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>ГБ</source>
        <translation>GB</translation>
    </message>
    <message>
        <source>ТБ</source>
        <translation>TB</translation>
    </message>
    <message>
        <source>≈ %1 %2</source>
        <extracomment>A rough size: &quot;≈ 683 ГБ&quot;.</extracomment>
        <translation>≈ %1 %2</translation>
    </message>
    <message>
        <source>%1 байт</source>
        <extracomment>An exact size in bytes, its digits grouped.</extracomment>
        <translation>%1 bytes</translation>
    </message>
</context>
<context>
    <name>Writing</name>
    <message>
        <source>запись данных на устройство.</source>
        <translation>writing the data to the device.</translation>
    </message>
    <message>
        <source>Готово</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Пропущено (файл с таким именем уже есть): %1</source>
        <translation>Skipped (a file of that name exists): %1</translation>
    </message>
    <message>
        <source>Не скопировано из-за ошибок: %1</source>
        <translation>Not copied because of errors: %1</translation>
    </message>
    <message>
        <source>Плейлист не записан: %1</source>
        <translation>Playlist not written: %1</translation>
    </message>
    <message>
        <source>Плейлист записан: %1 (файлов: %2)</source>
        <translation>Playlist written: %1 (files: %2)</translation>
    </message>
    <message>
        <source>запись выбранных файлов в конечную папку.</source>
        <translation>writing the selected files to the destination folder.</translation>
    </message>
    <message>
        <source>создание плейлиста Winamp.</source>
        <translation>writing the Winamp playlist.</translation>
    </message>
    <message>
        <source>файл %1 из %2, %3 из %4 МБ</source>
        <translation>file %1 of %2, %3 of %4 MB</translation>
    </message>
    <message>
        <source>осталось около %1:%2</source>
        <extracomment>The time left, in minutes and seconds.</extracomment>
        <translation>about %1:%2 left</translation>
    </message>
    <message>
        <source>Скопировано файлов: %1 (%2 МБ)</source>
        <translation>Files copied: %1 (%2 MB)</translation>
    </message>
    <message>
        <source>Из них с именем, изменённым для файловой системы устройства: %1</source>
        <translation>Of them renamed for the device&apos;s file system: %1</translation>
    </message>
    <message>
        <source>Свободно в конечной папке: %1 МБ</source>
        <translation>Free in the destination folder: %1 MB</translation>
    </message>
    <message>
        <source>Данные ещё записываются на устройство: не отключайте его, пока запись не закончится.</source>
        <translation>Data is still being written to the device: do not unplug it until the writing ends.</translation>
    </message>
    <message>
        <source>Запись отменена.</source>
        <translation>Writing cancelled.</translation>
    </message>
    <message>
        <source>Ничего не скопировано.</source>
        <translation>Nothing was copied.</translation>
    </message>
    <message>
        <source>Плейлист скопированных файлов: %1</source>
        <translation>Playlist of the copied files: %1</translation>
    </message>
    <message>
        <source>Не записано в плейлист: %1</source>
        <translation>Not written to the playlist: %1</translation>
    </message>
    <message>
        <source>(в имени есть перевод строки, которого плейлист не вмещает)</source>
        <translation>(the name holds a line break, which a playlist cannot hold)</translation>
    </message>
    <message>
        <source>Скопировано файлов: %1</source>
        <translation>Files copied: %1</translation>
    </message>
    <message>
        <source>Из них добавлено в место, оставшееся после перекодирования: %1</source>
        <translation>Of them added into the room that conversion left: %1</translation>
    </message>
    <message>
        <source>Не скопировано (после перекодирования не хватило места): %1</source>
        <translation>Not copied (no room left after conversion): %1</translation>
    </message>
    <message>
        <source>Не поместится: нужно %1 МБ, свободно %2 МБ</source>
        <translation>Will not fit: %1 MB needed, %2 MB free</translation>
    </message>
    <message>
        <source>На устройстве свободно %1 МБ: ни один файл не помещается</source>
        <translation>%1 MB free on the device: no file fits</translation>
    </message>
    <message>
        <source>не поместился в свободное место</source>
        <translation>did not fit into the free space</translation>
    </message>
    <message>
        <source>нужна папка сверх предела устройства (%1)</source>
        <translation>needs a folder beyond the device&apos;s limit (%1)</translation>
    </message>
    <message>
        <source>файл от 4 ГБ, а файловая система FAT таких не хранит</source>
        <translation>a file of 4 GB or more, which the FAT file system cannot hold</translation>
    </message>
    <message>
        <source>Не записано (не поместилось): %1</source>
        <translation>Not written (did not fit): %1</translation>
    </message>
    <message>
        <source>Не записано (сверх предела папок устройства): %1</source>
        <translation>Not written (beyond the device&apos;s folder limit): %1</translation>
    </message>
    <message>
        <source>Не записано (файл от 4 ГБ не поместится в FAT): %1</source>
        <translation>Not written (a file of 4 GB or more does not go onto FAT): %1</translation>
    </message>
</context>
</TS>
