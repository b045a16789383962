// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/inputs.h"

#include <QDir>
#include <QLocale>

namespace {
// Works on text alone, without touching the disk. The path functions shorten a path for display
// and find the full path behind the shown text again; the size functions filter single characters,
// and whole texts through that same filter.
const qsizetype MaxShownLength = 50;
const qsizetype HeadLength = 15;
const qsizetype TailLength = 30;
const QChar Separator = u'/';
} // namespace

QString ShortenPath(const QString &path) {
    // 50 units stay whole; 51 or more become 15 + 5 + 30 = 50.
    if (path.size() <= MaxShownLength)
        return path;
    return path.left(HeadLength) + QStringLiteral("<...>") + path.right(TailLength);
}

QString RemoveTrailingSeparator(const QString &path) {
    if (path.endsWith(Separator))
        return path.chopped(1);
    return path;
}

QString FolderFromEdit(const QString &editText, const QString &current) {
    // Both forms are needed because the trailing "/" counts towards the length: a path of 51 units
    // with it is shortened, but without it has 50 and shows whole.
    const bool showsCurrent = editText == ShortenPath(current) ||
                              editText == ShortenPath(RemoveTrailingSeparator(current));
    const QString folder = showsCurrent ? current : editText;
    if (folder == Separator)
        return folder;
    return RemoveTrailingSeparator(folder);
}

bool SameFolder(const QString &a, const QString &b) {
    // Symbolic links are not resolved, so a link and its target count as different folders.
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

QChar FilterSizeKey(QChar key) {
    const QString separator = QLocale().decimalPoint();
    const QChar decimalMark = separator.size() == 1 ? separator.front() : QChar(u'.');
    if (key == u'.' || key == u',' || key == decimalMark)
        return decimalMark;
    if ((key >= u'0' && key <= u'9') || key == u'\b')
        return key;
    return QChar();
}

QString FilterSizeText(const QString &text) {
    QString result;
    for (const QChar ch : text) {
        const QChar accepted = FilterSizeKey(ch);
        // Where the decimal mark is ".", "1,5 MB" becomes "1.5".
        if (!accepted.isNull() && accepted != u'\b')
            result += accepted;
    }
    return result;
}
