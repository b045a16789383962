// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

// Directory enumeration: the entries of a folder with their names, attribute words and sizes,
// read relative to the open folder so that the depth of a tree is not limited by the length
// of a path. Symbolic links are followed. Only folders and regular files are reported: FIFOs,
// sockets, devices and dangling links are passed over. Names are decoded by FromNativeName, so
// that one that is not valid UTF-8 is still reported and opens again by its text.

// The made-up attribute word of an entry.
namespace FileAttribute {
constexpr quint32 Hidden = 2;     // the name begins with "."
constexpr quint32 Directory = 16; // a folder
constexpr quint32 Archive = 32;   // a regular file
} // namespace FileAttribute

// The identity of a folder on the disk.
struct TFolderId {
    quint64 Device = 0;
    quint64 Inode = 0;
    friend bool operator==(const TFolderId &, const TFolderId &) = default;
};

struct TFolderIdHash {
    std::size_t operator()(const TFolderId &id) const noexcept {
        return std::hash<quint64>()(id.Inode * 31 + id.Device);
    }
};

// A modification time that is not known.
constexpr qint64 UnknownModifiedNs = std::numeric_limits<qint64>::min();

// One entry of a folder. It is valid while its folder is open and the next entry has not
// been read; the size of a regular file is read from the disk when first asked for, and its
// modification time (nanoseconds since the epoch) with it, for TFolderFiles.
class TDirEntry {
public:
    const QString &Name() const { return m_name; }
    quint32 Attributes() const { return m_attributes; }
    bool IsDirectory() const { return (m_attributes & FileAttribute::Directory) != 0; }
    // The size of a regular file in bytes (0 for a folder); -1 if it cannot be read.
    qint64 Size() const;

private:
    friend class TDirEnumeration;
    friend class TDirReader;
    friend class TFolderFiles;
    QString m_name;
    quint32 m_attributes = 0;
    int m_folderFd = -1;
    const char *m_nativeName = nullptr;
    mutable qint64 m_size = -1;
    mutable qint64 m_modifiedNs = UnknownModifiedNs;
    mutable bool m_sizeKnown = false;
};

// Files of one folder set apart during a walk, to have their sizes read later and on any
// thread: it keeps a descriptor of the folder of its own, so the walk may go on and close its
// own. Sizes are read relative to that descriptor, in the order the files were added.
class TFolderFiles {
public:
    TFolderFiles() = default;
    ~TFolderFiles();
    TFolderFiles(TFolderFiles &&other) noexcept;
    TFolderFiles &operator=(TFolderFiles &&other) noexcept;
    TFolderFiles(const TFolderFiles &) = delete;
    TFolderFiles &operator=(const TFolderFiles &) = delete;

    // Adds a regular file of the folder being walked; all files added must come from one folder,
    // while it is open.
    void Add(const TDirEntry &file);
    std::size_t Count() const { return m_sizes.size(); }
    // Reads the sizes (and modification times) of all files not known yet and gives the folder
    // back. Size(i) is -1 for a file that has gone or is no longer a regular file.
    void ReadSizes();
    qint64 Size(std::size_t index) const { return m_sizes[index]; }
    qint64 ModifiedNs(std::size_t index) const { return m_modifiedNs[index]; }

private:
    void Close();

    static constexpr qint64 Unknown = -2;
    int m_fd = -1;
    std::vector<char> m_names;          // native names, each ended by NUL
    std::vector<std::size_t> m_offsets; // where each name begins; only for sizes still unknown
    std::vector<qint64> m_sizes;
    std::vector<qint64> m_modifiedNs;
};

// Reads the entries of one folder, in the order the disk gives them; "." and ".." are not
// reported.
class TDirReader {
public:
    // Opens the folder at the path; IsOpen() tells whether that worked.
    explicit TDirReader(const QString &path);
    // Opens a sub-folder relative to a folder that is open.
    TDirReader(const TDirReader &parent, const TDirEntry &folder);
    ~TDirReader();
    TDirReader(const TDirReader &) = delete;
    TDirReader &operator=(const TDirReader &) = delete;

    bool IsOpen() const;
    TFolderId Id() const;
    // The next entry; false at the end.
    bool Next(TDirEntry &entry);

private:
    // Takes over a folder descriptor just opened (or -1): reads its id and opens its stream.
    void Adopt(int fd);

    int m_fd = -1;
    void *m_stream = nullptr; // the DIR stream, owning m_fd
    TFolderId m_id;
};

// What a walk reports, folder by folder.
class TFolderVisitor {
public:
    virtual ~TFolderVisitor() = default;
    // A sub-folder of the current folder was opened and becomes the current folder: its
    // entries come next, then LeaveFolder.
    virtual void EnterFolder(const TDirEntry &folder) = 0;
    virtual void LeaveFolder() = 0;
    // A regular file of the current folder.
    virtual void VisitFile(const TDirEntry &file) = 0;
    // Called once for each folder with all of its entries, before the first is reported:
    // the entries are then reported in the order they are left in. An entry taken out is
    // not reported (a folder taken out is not entered). By default, the order of the disk.
    virtual void OrderEntries(std::vector<TDirEntry> &entries) { (void)entries; }
    // Asked before each entry: true ends the walk at once (each entered folder still gets
    // its LeaveFolder).
    virtual bool Stopped() const { return false; }
};

// Walks the folder at the path depth first, each folder's entries in the order the visitor
// puts them in: a sub-folder's whole tree is reported before the next entry of its folder.
// A folder's entries are read all at once when it is entered.
// Each real folder is listed once: a folder entered before (the same device and inode, as
// through a link to an ancestor or a second link to one folder) is not entered again. A link
// from a real file system into one of the kernel's (proc, sysfs, devtmpfs, cgroup, debugfs,
// tracefs, securityfs, configfs) is not followed, and a folder that cannot be opened is passed
// over. The walk keeps at most maxOpenFolders folders open at once, however deep
// the tree, and needs no deeper native stack for deeper trees. Returns false when the
// start folder itself cannot be opened.
bool WalkFolderTree(const QString &path, TFolderVisitor &visitor, int maxOpenFolders = 48);
