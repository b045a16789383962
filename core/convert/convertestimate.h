// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/convert/convertrule.h"
#include "core/lists/filelist.h"
#include "core/lists/randomlist.h"
#include "core/tags/tagtable.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// What the files of a store come to under a conversion rule, for a draw that fills a device
// with them: a file the rule converts counts as the size its conversion will most likely have,
// any other file as its size.
//
// What a file is and how long it plays come first from its name and its tags (read before, kept
// in the tag cache), without opening the file: that gives what a file takes at least, cheaply
// enough to ask of every file of a large list. Only a file that the draw may take is probed,
// once, for what its headers tell (its format, its tags and its cover).
class TConvertEstimates final : public TDrawBytes {
public:
    // tags: the tags of the store's files as far as they were read; may be empty.
    TConvertEstimates(TConvertRule rule, std::shared_ptr<const TFileStore> store,
                      std::shared_ptr<const TTagTable> tags);

    qint64 BytesOf(TFileId file) const override;
    qint64 LeastBytesOf(TFileId file) const override;

    // Probes the files on several threads at once (one per core), so that BytesOf then finds
    // them probed. keepOn is asked on this thread every few tens of milliseconds meanwhile:
    // false stops the probes between files and returns false.
    bool ProbeAhead(const std::vector<TFileId> &files, const std::function<bool()> &keepOn) const;

    const TConvertRule &Rule() const { return m_rule; }
    const std::shared_ptr<const TFileStore> &Store() const { return m_store; }

private:
    // What the name, the size and the tags tell of a file (no format for a kind that holds no
    // sound); nothing for a name of a kind not known here.
    std::optional<TAudioProbe> Guess(TFileId file) const;
    // Whether the rule leaves the file as it is whatever its headers say.
    bool SurelyKept(const TAudioProbe &guess) const;

    TConvertRule m_rule;
    std::shared_ptr<const TFileStore> m_store;
    std::shared_ptr<const TTagTable> m_tags;
    mutable std::mutex m_mutex;
    mutable std::vector<qint64> m_probed; // by file; -1: not probed yet
};

// What a converting copy keeps to: the room of the draw, counted as the draw counted it, and with
// the fill the files of the draw in the order it looked at them, so that the copy can take more
// of them when the converted files come out smaller than their estimates.
struct TConvertRoom {
    std::shared_ptr<const TFileStore> Store; // the store of the draw's files
    qint64 RoomBytes = 0;                    // the draw's limit less the room it kept back
    TDrawOptions Counting;                   // how a file counts; Bytes: the estimates
    TFileList Order;                         // with the fill: the draw's files in its order
};

// The room of a draw whose options count the estimates; nothing when they do not.
std::shared_ptr<const TConvertRoom> ConvertRoomOf(const TFileList &fullList,
                                                  const std::vector<qint32> &order,
                                                  const QString &limitText,
                                                  const TDrawOptions &options);
