// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/profile.h"

#include "core/platform/errors.h"
#include "core/platform/pathcodec.h"
#include "core/platform/regularfile.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

// The library's template bodies are compiled here, byte-based and without any
// conversion: the file's bytes are UTF-8 (or a name's own bytes) and the texts are decoded
// like names on the disk.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace {

// Values are held as the file holds them (quotes included) and decoded when read, so that
// keys this program does not write are saved back exactly as they were. A key that a file
// holds twice is kept twice, so that its first value is the one read, as settings files are
// read everywhere (the library's single-key mode would keep the last).
CSimpleIniA *NewIni() {
    auto *ini = new CSimpleIniA(/*isUtf8=*/true, /*multiKey=*/true, /*multiLine=*/false);
    ini->SetSpaces(false);
    ini->SetQuotes(false);
    ini->SetAllowKeyOnly(false);
    return ini;
}

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// What the library would not keep is handed to it in a form that it keeps, and turned back
// when the file is written:
// - NUL ends the library's texts: every NUL becomes C0 80 and every C0 becomes C0 C1. A C0
//   byte is never part of UTF-8, so the two forms cannot be confused with the file's own bytes.
// - A line that is neither a section, a key with its value, a comment nor blank (a line
//   without "=", a key of no name) becomes a comment marked by C0 C2 after its ";".
// - Comments after the last key would be dropped: a marker section named C0 C3 at the end
//   takes them, and its header line is left out when writing.
// - Text after the "]" of a section line becomes a comment marked by C0 C4 on the line below,
//   and goes back behind the "]" when written (on a line of its own it could read as another
//   section).
const char EscapeLead = '\xC0';
const char EscapedNul = '\x80';
const char EscapedLead = '\xC1';
const QByteArray KeptLineMark = QByteArrayLiteral(";\xC0\xC2");
const QByteArray SectionTailMark = QByteArrayLiteral(";\xC0\xC4");
const QByteArray TailSection = QByteArrayLiteral("\xC0\xC3");
const QByteArray TailSectionLine = QByteArrayLiteral("[\xC0\xC3]");

// Whether a text holds a byte that Escape or Unescape turns into another.
bool Holds(QByteArrayView bytes, char c) {
    return !bytes.isEmpty() && std::memchr(bytes.data(), c, static_cast<size_t>(bytes.size()));
}

QByteArray Escape(QByteArrayView bytes) {
    // Nearly every text holds neither byte and stays as it is.
    if (!Holds(bytes, '\0') && !Holds(bytes, EscapeLead))
        return bytes.toByteArray();
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        if (c == '\0') {
            out.append(EscapeLead).append(EscapedNul);
        } else if (c == EscapeLead) {
            out.append(EscapeLead).append(EscapedLead);
        } else {
            out.append(c);
        }
    }
    return out;
}

QByteArray Unescape(QByteArrayView bytes) {
    if (!Holds(bytes, EscapeLead))
        return bytes.toByteArray();
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == EscapeLead && i + 1 < bytes.size()) {
            if (bytes[i + 1] == EscapedNul) {
                out.append('\0');
                ++i;
                continue;
            }
            if (bytes[i + 1] == EscapedLead) {
                out.append(EscapeLead);
                ++i;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

bool IsSpaceByte(char c) {
    return c == ' ' || c == '\t';
}

bool IsCommentByte(char c) {
    return c == ';' || c == '#';
}

enum class TLineKind { Blank, Comment, Section, Value, Other };

// How the library reads one line (without its line end). For a section line with more text
// after its "]", tail is that text.
TLineKind KindOfLine(QByteArrayView line, QByteArrayView &tail) {
    qsizetype start = 0;
    while (start < line.size() && IsSpaceByte(line[start]))
        ++start;
    const QByteArrayView text = line.sliced(start);
    if (text.isEmpty())
        return TLineKind::Blank;
    if (IsCommentByte(text.front()))
        return TLineKind::Comment;
    if (text.front() == '[') {
        const qsizetype close = text.indexOf(']');
        if (close < 0)
            return TLineKind::Other;
        tail = text.sliced(close + 1);
        while (!tail.isEmpty() && IsSpaceByte(tail.front()))
            tail = tail.sliced(1);
        return TLineKind::Section;
    }
    const qsizetype equals = text.indexOf('=');
    return equals > 0 ? TLineKind::Value : TLineKind::Other;
}

// The file's text (escaped) as the library is to read it.
QByteArray Protect(const QByteArray &escaped) {
    const QByteArrayView text(escaped);
    // The usual settings file needs nothing added and is given back as it is: the copy begins
    // only at the first line that changes.
    QByteArray out;
    bool copying = false;
    const auto copyFrom = [&](qsizetype unchangedUpTo) {
        if (copying)
            return;
        copying = true;
        out.reserve(text.size() + text.size() / 8 + 16);
        out.append(text.first(unchangedUpTo));
    };
    bool commentAfterLastEntry = false;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype lineStart = start;
        // A line ends at LF, CR or CR LF, as the library reads it.
        qsizetype end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        const QByteArrayView line = text.sliced(start, end - start);
        const bool endsWithLf = end < text.size() && text[end] == '\n';
        start = end;
        if (start < text.size()) {
            start +=
                (text[start] == '\r' && start + 1 < text.size() && text[start + 1] == '\n') ? 2 : 1;
        }
        QByteArrayView tail;
        const TLineKind kind = KindOfLine(line, tail);
        if (!endsWithLf || kind == TLineKind::Other || !tail.isEmpty())
            copyFrom(lineStart);
        switch (kind) {
        case TLineKind::Blank:
            if (copying)
                out.append(line);
            break;
        case TLineKind::Comment:
            if (copying)
                out.append(line);
            commentAfterLastEntry = true;
            break;
        case TLineKind::Value:
            if (copying)
                out.append(line);
            commentAfterLastEntry = false;
            break;
        case TLineKind::Section:
            commentAfterLastEntry = false;
            if (!copying)
                break;
            out.append(line.first(line.size() - tail.size()));
            if (!tail.isEmpty()) {
                // Text after "]" waits on a line of its own below, to go back when written.
                out.append('\n').append(SectionTailMark).append(tail);
                commentAfterLastEntry = true;
            }
            break;
        case TLineKind::Other:
            out.append(KeptLineMark).append(line);
            commentAfterLastEntry = true;
            break;
        }
        if (copying)
            out.append('\n');
    }
    if (commentAfterLastEntry) {
        copyFrom(text.size());
        out.append(TailSectionLine).append('\n');
    }
    return copying ? out : escaped;
}

// The library's output with what Protect added taken out again.
QByteArray Unprotect(QByteArrayView text) {
    QByteArray out;
    out.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        const bool lineEnd = end >= 0;
        if (!lineEnd)
            end = text.size();
        QByteArrayView line = text.sliced(start, end - start);
        start = lineEnd ? end + 1 : end;
        if (line == TailSectionLine)
            continue;
        if (line.startsWith(SectionTailMark)) {
            line = line.sliced(SectionTailMark.size());
            // The last line written before it, past the blank lines the library adds.
            qsizetype lastEnd = out.size();
            while (lastEnd > 0 && out[lastEnd - 1] == '\n')
                --lastEnd;
            const qsizetype lastStart = out.lastIndexOf('\n', lastEnd - 1) + 1;
            QByteArrayView ignored;
            if (lastEnd > 0 &&
                KindOfLine(QByteArrayView(out).sliced(lastStart, lastEnd - lastStart), ignored) ==
                    TLineKind::Section) {
                // Behind the "]" of its section line, where it was.
                out.truncate(lastEnd);
            } else if (!IsCommentByte(line.front())) {
                // Its section line is gone: kept as a comment, never as a section.
                out.append("; ");
            }
        } else if (line.startsWith(KeptLineMark)) {
            line = line.sliced(KeptLineMark.size());
        }
        out.append(line);
        if (lineEnd)
            out.append('\n');
    }
    return Unescape(out);
}

// A section's or key's name as the library holds it.
QByteArray NameBytes(const QString &name) {
    return Escape(ToNativeName(name));
}

QString DecodeText(const char *raw) {
    const QByteArrayView bytes(raw);
    return FromNativeName(Holds(bytes, EscapeLead) ? QByteArrayView(Unescape(bytes)) : bytes);
}

QString DecodeValue(const char *raw) {
    QString value = DecodeText(raw);
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        value = value.mid(1, value.size() - 2);
    return value;
}

QString EncodeValue(const QString &value) {
    if (value.isEmpty())
        return value;
    const bool blankEdge = IsBlank(value.front()) || IsBlank(value.back());
    const bool quoted = value.size() >= 2 && value.front() == u'"' && value.back() == u'"';
    if (blankEdge || quoted)
        return u'"' + value + u'"';
    return value;
}

bool HasLineBreak(const QString &value) {
    return value.contains(u'\n') || value.contains(u'\r');
}

// Strict decimal integer of 32 bits: an optional sign and digits, nothing else.
bool ParseInteger(const QString &text, qint32 &result) {
    qsizetype start = 0;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-'))
        start = 1;
    if (start == text.size())
        return false;
    for (qsizetype i = start; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    bool ok = false;
    const qint32 value = text.toInt(&ok, 10);
    if (ok)
        result = value;
    return ok;
}

class TByteWriter : public CSimpleIniA::OutputWriter {
public:
    explicit TByteWriter(QByteArray &out)
        : m_out(out) {}
    void Write(const char *text) override { m_out.append(text); }

private:
    QByteArray &m_out;
};

} // namespace

struct TProfile::TData {
    std::unique_ptr<CSimpleIniA> ini{NewIni()};
};

TProfile::TProfile()
    : d(std::make_unique<TData>()) {}

TProfile::~TProfile() = default;
TProfile::TProfile(TProfile &&) noexcept = default;
TProfile &TProfile::operator=(TProfile &&) noexcept = default;

TProfile TProfile::FromBytes(const QByteArray &content) {
    TProfile profile;
    QByteArray text = content;
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3); // a byte-order mark is skipped
    if (Holds(text, '\0') || Holds(text, EscapeLead))
        text = Escape(text);
    QByteArray data = Protect(text);
    // The library takes a byte order mark off the start of what it is given, though this one
    // belongs to the first line: a line break before it keeps it there, as on any other line.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.prepend('\n');
    if (profile.d->ini->LoadData(data.constData(), static_cast<size_t>(data.size())) < 0)
        profile.d->ini->Reset();
    return profile;
}

TResult<TProfile> TProfile::Read(const QString &fileName) {
    QByteArray content;
    switch (ReadRegularFile(fileName, MaxProfileBytes, content)) {
    case TReadFileOutcome::Read:
        return FromBytes(content);
    case TReadFileOutcome::Refused:
        return TIoError{fileName, QCoreApplication::translate(
                                      "Settings", "это не обычный файл или он больше %1 МБ")
                                      .arg(MaxProfileBytes / (1024 * 1024))};
    case TReadFileOutcome::Missing:
    case TReadFileOutcome::Unreadable:
        break;
    }
    return TProfile();
}

TProfile TProfile::FromFile(const QString &fileName) {
    TResult<TProfile> read = Read(fileName);
    return read ? std::move(read).Value() : TProfile();
}

TProfile TProfile::ForUpdate(const QString &fileName) {
    QByteArray content;
    switch (ReadRegularFile(fileName, MaxProfileBytes, content)) {
    case TReadFileOutcome::Read:
        return FromBytes(content);
    case TReadFileOutcome::Missing:
        return TProfile();
    case TReadFileOutcome::Unreadable:
    case TReadFileOutcome::Refused:
        break;
    }
    ThrowWriteError(fileName);
}

QString TProfile::ReadString(const QString &section, const QString &key,
                             const QString &defaultValue) const {
    const char *raw = d->ini->GetValue(NameBytes(section).constData(), NameBytes(key).constData());
    return raw ? DecodeValue(raw) : defaultValue;
}

qint32 TProfile::ReadInteger(const QString &section, const QString &key,
                             qint32 defaultValue) const {
    qint32 value = defaultValue;
    if (HasKey(section, key) && ParseInteger(ReadString(section, key, QString()), value))
        return value;
    return defaultValue;
}

bool TProfile::ReadBool(const QString &section, const QString &key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TProfile::HasKey(const QString &section, const QString &key) const {
    return d->ini->KeyExists(NameBytes(section).constData(), NameBytes(key).constData());
}

QStringList TProfile::Keys(const QString &section) const {
    CSimpleIniA::TNamesDepend names;
    d->ini->GetAllKeys(NameBytes(section).constData(), names);
    names.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList keys;
    keys.reserve(static_cast<qsizetype>(names.size()));
    // A key held twice is named once, where it first stands.
    std::set<CSimpleIniA::Entry, CSimpleIniA::Entry::KeyOrder> named;
    for (const CSimpleIniA::Entry &entry : names)
        if (named.insert(entry).second)
            keys << DecodeText(entry.pItem);
    return keys;
}

QStringList TProfile::Sections() const {
    CSimpleIniA::TNamesDepend names;
    d->ini->GetAllSections(names);
    names.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList sections;
    sections.reserve(static_cast<qsizetype>(names.size()));
    std::set<CSimpleIniA::Entry, CSimpleIniA::Entry::KeyOrder> named;
    for (const CSimpleIniA::Entry &entry : names)
        if (named.insert(entry).second)
            sections << DecodeText(entry.pItem);
    return sections;
}

namespace {

// The number that a key written as a plain decimal number from 1 up stands for (no sign, no
// leading zero, nothing else), when it is at most last; 0 otherwise.
qint32 RowNumberOf(const char *key, qint32 last) {
    if (*key < '1' || *key > '9')
        return 0;
    qint64 number = 0;
    for (; *key; ++key) {
        if (*key < '0' || *key > '9')
            return 0;
        number = number * 10 + (*key - '0');
        if (number > last)
            return 0;
    }
    return static_cast<qint32>(number);
}

} // namespace

QStringList TProfile::NumberedValues(const QString &section, qint32 last) const {
    const CSimpleIniA::TKeyVal *keys = d->ini->GetSection(NameBytes(section).constData());
    if (!keys || last < 1)
        return {};
    std::vector<std::pair<qint32, const char *>> numbered;
    for (const auto &[key, value] : *keys) {
        if (const qint32 number = RowNumberOf(key.pItem, last))
            numbered.emplace_back(number, value);
    }
    // A key held twice comes in the order read: the first value of each number counts.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList values;
    values.reserve(static_cast<qsizetype>(numbered.size()));
    qint32 previous = 0;
    for (const auto &[number, value] : numbered) {
        if (number != previous)
            values << DecodeValue(value);
        previous = number;
    }
    return values;
}

void TProfile::WriteString(const QString &section, const QString &key, const QString &value) {
    const QByteArray sectionName = NameBytes(section);
    const QByteArray keyName = NameBytes(key);
    if (HasLineBreak(value)) {
        d->ini->Delete(sectionName.constData(), keyName.constData());
        return;
    }
    // The first of the key's lines takes the value, with its spelling and place; a later
    // twin stays as it was and is still not read.
    d->ini->SetMultiKey(false);
    const SI_Error rc = d->ini->SetValue(sectionName.constData(), keyName.constData(),
                                         Escape(ToNativeName(EncodeValue(value))).constData());
    d->ini->SetMultiKey(true);
    if (rc < 0)
        throw std::bad_alloc();
}

void TProfile::WriteInteger(const QString &section, const QString &key, qint32 value) {
    WriteString(section, key, QString::number(value));
}

void TProfile::WriteBool(const QString &section, const QString &key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TProfile::EraseSection(const QString &section) {
    const QByteArray name = NameBytes(section);
    // The section's keys go, but not the comments among them (nor the lines kept as comments):
    // they stay with the section, which is written anew.
    QByteArray comments;
    const auto addComment = [&comments](const char *comment) {
        if (!comment || !*comment)
            return;
        if (!comments.isEmpty())
            comments.append('\n');
        comments.append(comment);
    };
    const CSimpleIniA::Entry wanted(name.constData());
    const CSimpleIniA::Entry::KeyOrder less;
    CSimpleIniA::TNamesDepend sections;
    d->ini->GetAllSections(sections);
    for (const CSimpleIniA::Entry &entry : sections)
        if (!less(entry, wanted) && !less(wanted, entry))
            addComment(entry.pComment);
    CSimpleIniA::TNamesDepend keys;
    d->ini->GetAllKeys(name.constData(), keys);
    keys.sort(CSimpleIniA::Entry::LoadOrder());
    for (const CSimpleIniA::Entry &entry : keys)
        addComment(entry.pComment);
    d->ini->Delete(name.constData(), nullptr);
    if (!comments.isEmpty() &&
        d->ini->SetValue(name.constData(), nullptr, nullptr, comments.constData()) < 0)
        throw std::bad_alloc();
}

QByteArray TProfile::ToBytes() const {
    QByteArray out;
    TByteWriter writer(out);
    if (d->ini->Save(writer, /*addSignature=*/false) < 0)
        throw std::bad_alloc();
    QByteArray bytes = Unprotect(out);
    // A kept first line that begins with the bytes of a byte order mark would lose them to the
    // next reading, which takes one such mark off: one more goes before it.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

void TProfile::SaveToFile(const QString &fileName) const {
    const QByteArray content = ToBytes();
    QSaveFile file(fileName);
    // Qt's own fallback would truncate first; ours writes in place only when no temporary file
    // can be made, and checks every step.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        if (!OverwriteFileInPlace(fileName, content))
            ThrowWriteError(fileName);
        return;
    }
    if (!CommitWholeContent(file, content))
        ThrowWriteError(fileName);
}
