// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/runhistory.h"

#include "core/platform/errors.h"
#include "core/platform/regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>

namespace {

// Keeps lists of written paths in a line-based text file beside the settings file, with no copy
// held in memory between calls. RecordRun cleans the new run, parses the stored text with
// RunHistoryFromBytes, appends and trims, and hands the text from RunHistoryToBytes to WriteWhole.
// Escaped and Unescaped keep a path on one line, which the counting of lines after a "run" line
// relies on. The parser takes a text as a whole or not at all. A file that cannot be read counts
// as empty in ReadRunHistory, but stops RecordRun with an exception before anything is written.
const QString HistoryFileName = QStringLiteral("vedalir-history.txt");
// Compared with the whole first line. Lines are cut at the LF alone, so a file saved with CR LF
// keeps a CR here and is rejected.
const QString HeaderLine = QStringLiteral("vedalir-history 1");
const QString RunPrefix = QStringLiteral("run ");

// Works unit by unit, so that a path with a line feed still takes one line. The backslash has to
// be escaped too, or a path that really contains "\n" as two characters would read back as a line
// feed.
QString Escaped(const QString &path) {
    QString text;
    text.reserve(path.size());
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = path[i];
        if (c == u'\\') {
            text += QStringLiteral("\\\\");
        } else if (c == u'\n') {
            text += QStringLiteral("\\n");
        } else if (c == u'\r') {
            text += QStringLiteral("\\r");
        } else if (c.isHighSurrogate() && i + 1 < size && path[i + 1].isLowSurrogate()) {
            // Both halves of a valid pair are copied together and the index steps over the second,
            // which would otherwise be taken for a lone surrogate on the next turn.
            text += c;
            text += path[++i];
        } else if (c.isSurrogate()) {
            // A unit that UTF-8 cannot carry: kept by its number.
            text += QStringLiteral("\\u") +
                    QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
        } else {
            text += c;
        }
    }
    return text;
}

int HexValue(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return -1;
}

// Reverses Escaped, and refuses what it does not know instead of guessing: an unknown letter after
// a backslash, or a backslash at the end of the line, gives nothing.
std::optional<QString> Unescaped(QStringView line) {
    if (!line.contains(u'\\'))
        return line.toString();
    QString path;
    path.reserve(line.size());
    const qsizetype size = line.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = line[i];
        if (c != u'\\') {
            path += c;
            continue;
        }
        if (++i == size)
            return std::nullopt;
        switch (line[i].unicode()) {
        case u'\\':
            path += u'\\';
            break;
        case u'n':
            path += u'\n';
            break;
        case u'r':
            path += u'\r';
            break;
        case u'u': {
            if (size - i - 1 < 4)
                return std::nullopt;
            char16_t unit = 0;
            for (int digit = 0; digit < 4; ++digit) {
                const int value = HexValue(line[++i]);
                if (value < 0)
                    return std::nullopt;
                // For "D800" the value grows 13, 216, 3456, 55296, which is 0xD800; four digits
                // cannot exceed 16 bits.
                unit = static_cast<char16_t>(unit * 16 + value);
            }
            // Only lone surrogates are written this way.
            if (!QChar(unit).isSurrogate())
                return std::nullopt;
            path += QChar(unit);
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return path;
}

// The number of a "run <n>" line written in plain decimal digits, or -1.
qsizetype RunLength(QStringView line) {
    if (!line.startsWith(RunPrefix))
        return -1;
    const QStringView digits = line.mid(RunPrefix.size());
    // Nine digits give at most 999999999, so the conversion below cannot overflow.
    if (digits.isEmpty() || digits.size() > 9)
        return -1;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return -1;
    }
    return digits.toLongLong();
}

void WriteWhole(const QString &fileName, const QByteArray &content) {
    // The text goes to a temporary file that takes the target's place on commit, so a failed open
    // or write leaves the old history whole.
    QSaveFile file(fileName);
    // Never write in place: a failure part-way would leave a cut-off history.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        ThrowWriteError(fileName);
    if (!CommitWholeContent(file, content))
        ThrowWriteError(fileName);
}

} // namespace

// The file name is fixed, so settings files in the same folder share one history.
QString RunHistoryFilePath(const QString &settingsFile) {
    return QFileInfo(settingsFile).dir().filePath(HistoryFileName);
}

QByteArray RunHistoryToBytes(const TRunHistory &history) {
    QString text = HeaderLine + u'\n';
    for (const QStringList &run : history) {
        // The count goes before the paths so that the reader takes that many lines blindly: a path
        // that itself reads "run 2" is not mistaken for a new run.
        text += RunPrefix + QString::number(run.size()) + u'\n';
        for (const QString &path : run)
            text += Escaped(path) + u'\n';
    }
    return text.toUtf8();
}

std::optional<TRunHistory> RunHistoryFromBytes(const QByteArray &content) {
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder(content);
    if (decoder.hasError())
        return std::nullopt;

    // Every line, the last one included, ends with a line feed.
    std::vector<QStringView> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            return std::nullopt;
        // The views point into text, which therefore has to stay alive and unchanged until parsing
        // ends.
        lines.push_back(QStringView(text).mid(start, end - start));
        start = end + 1;
    }
    if (lines.empty() || lines.front() != HeaderLine)
        return std::nullopt;

    TRunHistory history;
    size_t line = 1;
    while (line < lines.size()) {
        const qsizetype length = RunLength(lines[line++]);
        // The index has already moved past the "run" line, so the difference is the number of
        // lines left. Checking it first keeps a false count from reserving huge memory or reading
        // past the end.
        if (length < 0 || static_cast<size_t>(length) > lines.size() - line)
            return std::nullopt;
        QStringList run;
        run.reserve(length);
        for (qsizetype i = 0; i < length; ++i) {
            std::optional<QString> path = Unescaped(lines[line++]);
            if (!path)
                return std::nullopt;
            run << std::move(*path);
        }
        history.push_back(std::move(run));
    }
    return history;
}

TRunHistory ReadRunHistory(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray content = file.readAll();
    // readAll does not report a failure itself; without this check a partly read file would pass
    // for the full content.
    if (file.error() != QFileDevice::NoError)
        return {};
    return RunHistoryFromBytes(content).value_or(TRunHistory());
}

void RecordRun(const QString &fileName, const QStringList &written) {
    QStringList run;
    QSet<QString> seen;
    for (const QString &path : written) {
        // The first occurrence of a path decides its place in the run.
        if (!path.isEmpty() && !seen.contains(path)) {
            seen.insert(path);
            run << path;
        }
    }
    if (run.isEmpty())
        return;

    TRunHistory history;
    if (QFileInfo::exists(fileName)) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            ThrowWriteError(fileName);
        const QByteArray content = file.readAll();
        if (file.error() != QFileDevice::NoError)
            ThrowWriteError(fileName);
        history = RunHistoryFromBytes(content).value_or(TRunHistory());
    }
    history.push_back(std::move(run));
    // With 99 runs stored, the new one makes 100 and the oldest is erased; a longer file is cut
    // down to 99 at once.
    if (history.size() > static_cast<size_t>(MaxHistoryRuns))
        history.erase(history.begin(), history.end() - MaxHistoryRuns);
    WriteWhole(fileName, RunHistoryToBytes(history));
}
