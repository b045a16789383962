// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/ioresult.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

// A profile (INI) file held in memory: sections of "key=value" lines.
//
// The format, as this program reads and writes it:
// - UTF-8 without a byte-order mark (a mark at the start is skipped when reading);
//   lines end with LF when written, LF or CR LF are read.
// - Section and key names are matched without regard to the letter case of A to Z;
//   a name keeps the spelling that it has in the file.
// - A value is the rest of its line after the first "=", with the blanks around it
//   trimmed; backslashes, commas, "=", ";" and "#" inside it are plain text. A line whose
//   first non-blank character is ";" or "#" is a comment and is kept.
// - One pair of double quotation marks around a whole value is dropped when reading. A
//   value that begins or ends with a blank, or that begins and ends with a quotation
//   mark, is therefore written inside one more pair, so that it reads back unchanged.
// - A value cannot hold a line break; writing one removes the key instead, so that the
//   key reads as its default rather than as a wrong text.
// - Keys and sections that this program does not know are kept as they stand, and so are
//   comments (wherever they stand), lines that are neither keys nor sections, and bytes after
//   a NUL. Texts are decoded like names on the disk (FromNativeName), so that a folder whose
//   name is not valid UTF-8 is stored with its own bytes.
class TProfile {
public:
    TProfile();
    ~TProfile();
    TProfile(TProfile &&) noexcept;
    TProfile &operator=(TProfile &&) noexcept;

    // The largest settings file that is read; a larger one is taken for unreadable. Far above
    // what the program writes for the largest collections (the unmarked folders of a collection
    // of a million folders take a few tens of megabytes): it only keeps an absurd file out.
    static constexpr qint64 MaxProfileBytes = 256 * 1024 * 1024;

    // The content of a file; a missing or unreadable file gives an empty profile. Only a
    // regular file of at most MaxProfileBytes is read (a FIFO or a device is not even
    // opened for long): a file that is there and not taken fails, with the reason.
    static TResult<TProfile> Read(const QString &fileName);
    // The same, a file not taken giving an empty profile too.
    static TProfile FromFile(const QString &fileName);
    // The content of a text, as a file would hold it.
    static TProfile FromBytes(const QByteArray &content);

    // The value of a key, or the default when the key is absent.
    QString ReadString(const QString &section, const QString &key,
                       const QString &defaultValue) const;
    // An integer written in decimal, or the default when the key is absent or its text is
    // not an integer of 32 bits.
    qint32 ReadInteger(const QString &section, const QString &key, qint32 defaultValue) const;
    // Any integer other than 0 is true; the default when the text is not an integer.
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;
    bool HasKey(const QString &section, const QString &key) const;
    // The keys of a section in file order; empty when the section is absent.
    QStringList Keys(const QString &section) const;
    // The names of the sections in file order, each once.
    QStringList Sections() const;
    // The values of the keys of a section that are row numbers, "1" up to last written as
    // plain decimal numbers, in the order of their numbers: one pass over the section,
    // whatever last is. Absent numbers are left out.
    QStringList NumberedValues(const QString &section, qint32 last) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, qint32 value);
    // True as "1", false as "0".
    void WriteBool(const QString &section, const QString &key, bool value);
    void EraseSection(const QString &section);

    // The whole text as it is written to a file.
    QByteArray ToBytes() const;

    // Reads a file for an update: like FromFile, but a file that exists and cannot be read
    // (or is refused) throws EWriteError, since saving over it would lose what it holds.
    static TProfile ForUpdate(const QString &fileName);
    // Replaces the file with this content in one step: on any failure the file stays as it
    // was and EWriteError "Unable to write to <file>" is thrown. Where no temporary file can
    // be made beside it (a folder the user cannot write, holding a file the user can), the
    // content is written over the file in place, every step checked; a failure then throws
    // EWriteError as well.
    void SaveToFile(const QString &fileName) const;

private:
    struct TData;
    std::unique_ptr<TData> d;
};
