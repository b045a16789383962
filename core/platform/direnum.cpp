// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/direnum.h"

#include "core/platform/pathcodec.h"

#include <QByteArrayView>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

constexpr int FolderOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

bool IsDotOrDotDot(const char *name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool ReadFolderId(int fd, TFolderId &id) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    id.Device = static_cast<quint64>(st.st_dev);
    id.Inode = static_cast<quint64>(st.st_ino);
    return true;
}

// In nanoseconds since the epoch.
qint64 ModifiedNsOf(const struct stat &st) {
    return static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 +
           static_cast<qint64>(st.st_mtim.tv_nsec);
}

// The size and the modification time of the regular file of this name in the folder (links
// followed); -1 and UnknownModifiedNs when there is none.
void ReadRegularFile(int folderFd, const char *name, qint64 &size, qint64 &modifiedNs) {
    struct stat st {};
    if (::fstatat(folderFd, name, &st, 0) == 0 && S_ISREG(st.st_mode)) {
        size = static_cast<qint64>(st.st_size);
        modifiedNs = ModifiedNsOf(st);
    } else {
        size = -1;
        modifiedNs = UnknownModifiedNs;
    }
}

// The text of a name; see FromNativeName for names that are not valid UTF-8.
void DecodeName(const char *name, QString &text) {
    text = FromNativeName(QByteArrayView(name, static_cast<qsizetype>(std::strlen(name))));
}

// Kernel file systems that show the system's state as folders and files: following a link into
// one (a link to "/" in a music folder) would list a world of made-up files, some of them
// endless. devtmpfs reports itself as tmpfs and is told apart by its mount.
constexpr long PseudoFileSystems[] = {
    0x9fa0,     // proc
    0x62656572, // sysfs
    0x27e0eb,   // cgroup
    0x63677270, // cgroup2
    0x64626720, // debugfs
    0x74726163, // tracefs
    0x73636673, // securityfs
    0x62656570, // configfs
};
constexpr long TmpFileSystem = 0x01021994;

// Whether the device is mounted as devtmpfs, from the mount table of the process.
bool IsDevTmpfs(quint64 device) {
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string table;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        table.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    // Each line: id parent major:minor root mount-point options... - type source options
    const std::string wanted =
        ' ' + std::to_string(major(device)) + ':' + std::to_string(minor(device)) + ' ';
    for (size_t start = 0; start < table.size();) {
        size_t end = table.find('\n', start);
        if (end == std::string::npos)
            end = table.size();
        const std::string line = table.substr(start, end - start);
        start = end + 1;
        const size_t at = line.find(wanted);
        const size_t dash = line.find(" - ");
        if (at != std::string::npos && dash != std::string::npos && at < dash &&
            line.compare(dash + 3, 9, "devtmpfs ") == 0)
            return true;
    }
    return false;
}

// Whether the open folder lies on one of the kernel's pseudo file systems.
bool IsOnPseudoFileSystem(int fd, quint64 device) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    const long type = static_cast<long>(fs.f_type);
    for (const long pseudo : PseudoFileSystems)
        if (type == pseudo)
            return true;
    return type == TmpFileSystem && IsDevTmpfs(device);
}

// A sub-folder the walk does not enter: a folder it has listed already (reached again through
// another link), or a way from a real file system into a pseudo one. Only a change of device is
// checked for the latter, so a walk that starts inside such a file system stays possible.
bool PassOverFolder(const TFolderId &child, const TFolderId &parent, int childFd,
                    const std::unordered_set<TFolderId, TFolderIdHash> &visited) {
    if (visited.count(child) != 0)
        return true;
    return child.Device != parent.Device && IsOnPseudoFileSystem(childFd, child.Device);
}

// A folder stream together with its descriptor; the stream owns the descriptor.
DIR *OpenStream(int fd) {
    DIR *stream = ::fdopendir(fd);
    if (!stream)
        ::close(fd);
    return stream;
}

} // namespace

// Builds entries from what the disk reports and runs the walk.
class TDirEnumeration {
public:
    // Fills the entry for a raw name and type; false when the entry is passed over.
    static bool Fill(int folderFd, const char *name, unsigned char type, TDirEntry &entry);
    static bool Walk(const QString &path, TFolderVisitor &visitor, int maxOpenFolders);
};

bool TDirEnumeration::Fill(int folderFd, const char *name, unsigned char type, TDirEntry &entry) {
    if (IsDotOrDotDot(name))
        return false;
    if (type != DT_DIR && type != DT_REG && type != DT_LNK && type != DT_UNKNOWN)
        return false; // FIFOs, sockets, devices: reading one can block forever
    DecodeName(name, entry.m_name);
    entry.m_folderFd = folderFd;
    entry.m_nativeName = name;
    entry.m_sizeKnown = false;
    entry.m_size = -1;
    entry.m_modifiedNs = UnknownModifiedNs;
    bool directory = type == DT_DIR;
    if (type == DT_LNK || type == DT_UNKNOWN) {
        // Follow the link (or ask the file system that gave no type) for what it names.
        struct stat st {};
        if (::fstatat(folderFd, name, &st, 0) != 0)
            return false; // a dangling link
        if (S_ISDIR(st.st_mode)) {
            directory = true;
        } else if (S_ISREG(st.st_mode)) {
            entry.m_size = static_cast<qint64>(st.st_size);
            entry.m_modifiedNs = ModifiedNsOf(st);
            entry.m_sizeKnown = true;
        } else {
            return false;
        }
    }
    if (directory) {
        entry.m_size = 0;
        entry.m_sizeKnown = true;
    }
    entry.m_attributes = directory ? FileAttribute::Directory : FileAttribute::Archive;
    if (name[0] == '.')
        entry.m_attributes |= FileAttribute::Hidden;
    return true;
}

qint64 TDirEntry::Size() const {
    if (!m_sizeKnown) {
        ReadRegularFile(m_folderFd, m_nativeName, m_size, m_modifiedNs);
        m_sizeKnown = true;
    }
    return m_size;
}

TFolderFiles::~TFolderFiles() {
    Close();
}

TFolderFiles::TFolderFiles(TFolderFiles &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_names(std::move(other.m_names))
    , m_offsets(std::move(other.m_offsets))
    , m_sizes(std::move(other.m_sizes))
    , m_modifiedNs(std::move(other.m_modifiedNs)) {}

TFolderFiles &TFolderFiles::operator=(TFolderFiles &&other) noexcept {
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_names = std::move(other.m_names);
        m_offsets = std::move(other.m_offsets);
        m_sizes = std::move(other.m_sizes);
        m_modifiedNs = std::move(other.m_modifiedNs);
    }
    return *this;
}

void TFolderFiles::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void TFolderFiles::Add(const TDirEntry &file) {
    if (file.m_sizeKnown) {
        m_sizes.push_back(file.m_size);
        m_modifiedNs.push_back(file.m_modifiedNs);
        return;
    }
    if (m_fd < 0 && m_offsets.empty())
        m_fd = ::fcntl(file.m_folderFd, F_DUPFD_CLOEXEC, 0);
    if (m_fd < 0) {
        // No descriptor to spare: the size is read now instead.
        m_sizes.push_back(file.Size());
        m_modifiedNs.push_back(file.m_modifiedNs);
        return;
    }
    m_offsets.push_back(m_names.size());
    m_sizes.push_back(Unknown);
    m_modifiedNs.push_back(UnknownModifiedNs);
    m_names.insert(m_names.end(), file.m_nativeName,
                   file.m_nativeName + std::strlen(file.m_nativeName) + 1);
}

void TFolderFiles::ReadSizes() {
    std::size_t next = 0;
    for (std::size_t at = 0; at < m_sizes.size(); ++at) {
        if (m_sizes[at] != Unknown)
            continue;
        ReadRegularFile(m_fd, m_names.data() + m_offsets[next++], m_sizes[at], m_modifiedNs[at]);
    }
    Close();
    m_names = {};
    m_offsets = {};
}

TDirReader::TDirReader(const QString &path) {
    Adopt(::open(ToNativeName(path).constData(), FolderOpenFlags));
}

TDirReader::TDirReader(const TDirReader &parent, const TDirEntry &folder) {
    if (!parent.IsOpen() || !folder.IsDirectory() || folder.m_folderFd != parent.m_fd)
        return;
    Adopt(::openat(parent.m_fd, folder.m_nativeName, FolderOpenFlags));
}

void TDirReader::Adopt(int fd) {
    if (fd < 0 || !ReadFolderId(fd, m_id)) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    if (DIR *stream = OpenStream(fd)) {
        m_stream = stream;
        m_fd = fd;
    }
}

TDirReader::~TDirReader() {
    if (m_stream)
        ::closedir(static_cast<DIR *>(m_stream));
}

bool TDirReader::IsOpen() const {
    return m_stream != nullptr;
}

TFolderId TDirReader::Id() const {
    return m_id;
}

bool TDirReader::Next(TDirEntry &entry) {
    if (!m_stream)
        return false;
    while (const dirent *raw = ::readdir(static_cast<DIR *>(m_stream))) {
        if (TDirEnumeration::Fill(m_fd, raw->d_name, raw->d_type, entry))
            return true;
    }
    return false;
}

namespace {

// One folder on the way down from the start of a walk. Its entries are read all at once
// when it is entered, so that they can be put in order, and reported from memory.
struct TWalkFrame {
    int Fd = -1;                    // the folder's descriptor; -1: closed to stay within the limit
    std::vector<char> Names;        // the entries' names as the disk gives them, each ended by NUL
    std::vector<TDirEntry> Entries; // in the order they are reported
    std::size_t Next = 0;
    TFolderId Id;
    std::string NativeName; // the name in its parent folder

    bool HasRest() const { return Next < Entries.size(); }

    // Gives the descriptor back; the entries not reported yet stay.
    void Detach() {
        if (Fd >= 0) {
            ::close(Fd);
            Fd = -1;
        }
    }

    void Close() {
        Detach();
        Entries.clear();
        Next = 0;
    }
};

// Reads every entry of the frame's open folder with a few large reads, turns them into
// entries (passing over what a walk does not report) and lets the visitor order them.
void ReadFrame(TWalkFrame &frame, TFolderVisitor &visitor) {
    struct TRaw {
        std::size_t Offset;
        unsigned char Type;
    };
    std::vector<TRaw> raw;
    alignas(dirent64) char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::getdents64(frame.Fd, buffer, sizeof buffer);
        if (n <= 0)
            break; // the end, or a folder that cannot be read further: what was read counts
        for (ssize_t at = 0; at < n;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(buffer + at);
            at += entry->d_reclen;
            if (IsDotOrDotDot(entry->d_name))
                continue;
            const std::size_t length = std::strlen(entry->d_name);
            raw.push_back({frame.Names.size(), entry->d_type});
            frame.Names.insert(frame.Names.end(), entry->d_name, entry->d_name + length + 1);
        }
    }
    frame.Entries.reserve(raw.size());
    TDirEntry entry;
    for (const TRaw &item : raw) {
        if (TDirEnumeration::Fill(frame.Fd, frame.Names.data() + item.Offset, item.Type, entry))
            frame.Entries.push_back(std::move(entry));
    }
    visitor.OrderEntries(frame.Entries);
}

// Opens the folder of frames[index] again by its names from the start folder down,
// checking at every step that each is still the folder it was. Rarely needed: only when
// ".." of a child leads elsewhere (the child was reached through a link).
int ReopenFromStart(const QString &startPath, const std::vector<TWalkFrame> &frames,
                    std::size_t index) {
    int fd = ::open(ToNativeName(startPath).constData(), FolderOpenFlags);
    TFolderId id;
    if (fd < 0 || !ReadFolderId(fd, id) || !(id == frames[0].Id)) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    for (std::size_t level = 1; level <= index; ++level) {
        const int next = ::openat(fd, frames[level].NativeName.c_str(), FolderOpenFlags);
        ::close(fd);
        fd = next;
        if (fd < 0 || !ReadFolderId(fd, id) || !(id == frames[level].Id)) {
            if (fd >= 0)
                ::close(fd);
            return -1;
        }
    }
    return fd;
}

} // namespace

bool TDirEnumeration::Walk(const QString &path, TFolderVisitor &visitor, int maxOpenFolders) {
    // Two at least: the folder being read and the one just opened below it.
    const std::size_t maxOpen = static_cast<std::size_t>(std::max(2, maxOpenFolders));

    std::vector<TWalkFrame> frames;
    // Every folder entered so far: each real folder is listed once, however many links lead to it.
    std::unordered_set<TFolderId, TFolderIdHash> visited;
    {
        TWalkFrame start;
        start.Fd = ::open(ToNativeName(path).constData(), FolderOpenFlags);
        if (start.Fd < 0)
            return false;
        if (!ReadFolderId(start.Fd, start.Id)) {
            ::close(start.Fd);
            return false;
        }
        visited.insert(start.Id);
        frames.push_back(std::move(start));
        ReadFrame(frames.back(), visitor);
    }
    // The open frames are always the deepest ones: frames[firstOpen] to the end.
    std::size_t firstOpen = 0;

    while (!frames.empty()) {
        const std::size_t top = frames.size() - 1;
        const bool stopped = visitor.Stopped();
        if (frames[top].Fd < 0 || !frames[top].HasRest() || stopped) {
            // The folder is done: go back up to its parent, opening it again if it was
            // closed to stay within the limit.
            if (top > 0 && frames[top - 1].Fd < 0 && !stopped) {
                TWalkFrame &parent = frames[top - 1];
                int fd = frames[top].Fd >= 0 ? ::openat(frames[top].Fd, "..", FolderOpenFlags) : -1;
                TFolderId id;
                if (fd >= 0 && (!ReadFolderId(fd, id) || !(id == parent.Id))) {
                    ::close(fd);
                    fd = -1;
                }
                if (fd < 0 && parent.HasRest())
                    fd = ReopenFromStart(path, frames, top - 1);
                parent.Fd = fd;
                if (fd < 0)
                    parent.Close(); // what is left of it cannot be reached any more
                firstOpen = top - 1;
            }
            frames[top].Close();
            frames.pop_back();
            firstOpen = std::min(firstOpen, frames.size());
            if (top > 0)
                visitor.LeaveFolder();
            continue;
        }

        TDirEntry &entry = frames[top].Entries[frames[top].Next++];
        const int folderFd = frames[top].Fd;
        entry.m_folderFd = folderFd;
        if (!entry.IsDirectory()) {
            visitor.VisitFile(entry);
            continue;
        }

        TWalkFrame child;
        child.Fd = ::openat(folderFd, entry.m_nativeName, FolderOpenFlags);
        if (child.Fd < 0)
            continue; // cannot be read: contributes nothing
        if (!ReadFolderId(child.Fd, child.Id) ||
            PassOverFolder(child.Id, frames[top].Id, child.Fd, visited)) {
            ::close(child.Fd);
            continue;
        }
        child.NativeName = entry.m_nativeName;
        visitor.EnterFolder(entry);
        visited.insert(child.Id);
        frames.push_back(std::move(child));
        ReadFrame(frames.back(), visitor);
        if (frames.size() - firstOpen > maxOpen)
            frames[firstOpen++].Detach();
    }
    return true;
}

bool WalkFolderTree(const QString &path, TFolderVisitor &visitor, int maxOpenFolders) {
    return TDirEnumeration::Walk(path, visitor, maxOpenFolders);
}
