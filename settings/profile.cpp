/*
 * Keeps settings in memory as an INI document, read from bytes or a file, changed key by key, and
 * saved as a whole. Integers and booleans pass through the string methods, so quoting and decoding
 * happen in one place. Reads fall back to the caller's default, while failures to save are thrown.
 * A change to an existing file starts with ForUpdate, goes through the write methods and ends with
 * SaveToFile; nothing reaches the disk before that last call.
 */
#include "settings/profile.h"

#include "platform/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <string>

// The library's template bodies are compiled here, byte-based and without any
// conversion: the file's bytes are UTF-8 and QString does the decoding.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace {

// Values are held as the file holds them (quotes included) and decoded when read, so that
// keys this program does not write are saved back exactly as they were.
CSimpleIniA *NewIni() {
    // With multiKey off, a key repeated in a section keeps only its last value.
    auto *ini = new CSimpleIniA(/*isUtf8=*/true, /*multiKey=*/false, /*multiLine=*/false);
    ini->SetSpaces(false);
    ini->SetQuotes(false);
    ini->SetAllowKeyOnly(false);
    return ini;
}

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

QString DecodeValue(const char *raw) {
    QString value = QString::fromUtf8(raw);
    // Only one outer pair of quotes is taken off, and the size check keeps a lone quote as it is.
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        value = value.mid(1, value.size() - 2);
    return value;
}

// The form in which a value is written so that reading gives it back unchanged.
QString EncodeValue(const QString &value) {
    // front() and back() below need at least one character.
    if (value.isEmpty())
        return value;
    // The library trims blanks around a value on loading, so quotes must protect them. A value
    // that already has outer quotes gets a second pair, because DecodeValue removes one: "a" is
    // stored as ""a"" and read back as "a".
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
    // Rejects an empty text and a sign alone.
    if (start == text.size())
        return false;
    for (qsizetype i = start; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    // toInt still fails when the digits exceed 32 bits, as 2147483648 does; result then stays
    // untouched.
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
    // A failed load may leave part of the data behind, so the profile is emptied.
    if (profile.d->ini->LoadData(content.constData(), static_cast<size_t>(content.size())) < 0)
        profile.d->ini->Reset();
    return profile;
}

TProfile TProfile::FromFile(const QString &fileName) {
    // A missing or unreadable file gives an empty profile, so that reads return their defaults.
    if (fileName.isEmpty())
        return TProfile();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return TProfile();
    return FromBytes(file.readAll());
}

// Stricter than FromFile: only a missing file gives an empty profile. An existing file that cannot
// be read throws, since saving an empty profile over it would lose its keys.
TProfile TProfile::ForUpdate(const QString &fileName) {
    QFile file(fileName);
    if (!QFileInfo::exists(fileName))
        return TProfile();
    if (!file.open(QIODevice::ReadOnly))
        ThrowWriteError(fileName);
    const QByteArray content = file.readAll();
    // readAll returns what it got before an error, and saving such a part would drop the rest.
    if (file.error() != QFileDevice::NoError)
        ThrowWriteError(fileName);
    return FromBytes(content);
}

QString TProfile::ReadString(const QString &section, const QString &key,
                             const QString &defaultValue) const {
    const char *raw = d->ini->GetValue(section.toUtf8().constData(), key.toUtf8().constData());
    // Null means that the key is absent; a key with an empty value gives an empty string, not the
    // default.
    return raw ? DecodeValue(raw) : defaultValue;
}

qint32 TProfile::ReadInteger(const QString &section, const QString &key,
                             qint32 defaultValue) const {
    qint32 value = defaultValue;
    // Text that is not a strict integer, such as "12px", counts as absent and gives the default.
    if (HasKey(section, key) && ParseInteger(ReadString(section, key, QString()), value))
        return value;
    return defaultValue;
}

bool TProfile::ReadBool(const QString &section, const QString &key, bool defaultValue) const {
    // Any nonzero integer is true, while a word such as "true" fails to parse and gives the
    // default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TProfile::HasKey(const QString &section, const QString &key) const {
    return d->ini->KeyExists(section.toUtf8().constData(), key.toUtf8().constData());
}

QStringList TProfile::Keys(const QString &section) const {
    CSimpleIniA::TNamesDepend names;
    d->ini->GetAllKeys(section.toUtf8().constData(), names);
    // GetAllKeys does not return the keys in file order; sorting by load order restores it.
    names.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList keys;
    keys.reserve(static_cast<qsizetype>(names.size()));
    for (const CSimpleIniA::Entry &entry : names)
        keys << QString::fromUtf8(entry.pItem);
    return keys;
}

void TProfile::WriteString(const QString &section, const QString &key, const QString &value) {
    const QByteArray sectionName = section.toUtf8();
    const QByteArray keyName = key.toUtf8();
    // A value takes one line in the file, and the text after a break would be read as a line of
    // its own. The key is removed instead, so that a later read gives the default and not an
    // outdated value.
    if (HasLineBreak(value)) {
        d->ini->Delete(sectionName.constData(), keyName.constData());
        return;
    }
    const SI_Error rc = d->ini->SetValue(sectionName.constData(), keyName.constData(),
                                         EncodeValue(value).toUtf8().constData());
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
    // A null key deletes the section with all its keys.
    d->ini->Delete(section.toUtf8().constData(), nullptr);
}

QByteArray TProfile::ToBytes() const {
    QByteArray out;
    TByteWriter writer(out);
    // Without the signature, no UTF-8 byte order mark is put before the content.
    if (d->ini->Save(writer, /*addSignature=*/false) < 0)
        throw std::bad_alloc();
    return out;
}

void TProfile::SaveToFile(const QString &fileName) const {
    const QByteArray content = ToBytes();
    QSaveFile file(fileName);
    // Never write in place: a failure part-way would leave a cut-off file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        ThrowWriteError(fileName);
    // flush() pushes out buffered bytes, so that a full disk can show up here, before the old file
    // is replaced.
    const bool written = file.write(content) == content.size() && file.flush() &&
                         file.error() == QFileDevice::NoError;
    if (!written) {
        file.cancelWriting();
        ThrowWriteError(fileName);
    }
    // The bytes went to a temporary file until now; commit renames it over the target, which keeps
    // its old content if this fails.
    if (!file.commit())
        ThrowWriteError(fileName);
}
