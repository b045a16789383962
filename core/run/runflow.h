// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/convert/convertestimate.h"
#include "core/lists/draworder.h"
#include "core/lists/filelist.h"
#include "core/lists/progress.h"
#include "core/lists/randomlist.h"
#include "core/lists/tagorder.h"
#include "core/tags/tagfilter.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The steps of a run that the window and the command line take alike: whatever front end asks
// for a draw or keeps the history, it goes through here, so that the flow has one place.

// What a draw takes, from the settings and what the front end overrides.
struct TDrawPlan {
    QString LimitText;        // the size limit as typed, in the form of the user's locale
    bool FreeSpace = false;   // the destination's free space is the limit instead
    qint64 KeepFreeBytes = 0; // with FreeSpace: the room left free on the destination
    bool Fill = false;        // go on past a file that does not fit
    // A playlist goes into the destination beside the copies: the free space keeps room for it.
    bool PlaylistBeside = false;
    QString Target; // the destination folder
    TDrawOrderOptions Order;
    QString HistoryFile; // the written lists that the fresh picks look at
    // "Отбор": only the files whose tags pass are drawn; the tags of the full list's store, as
    // far as they were read (the draw job reads those missing first).
    TTagFilter Selection;
    std::shared_ptr<const TTagTable> Tags;
    QString TagCacheFile; // where the tags that are missing are looked up and kept
    // The draw's options that look at the tags; the balance by artist takes the place of the
    // balance by folder.
    TTagDrawOptions Music;
    // The conversion of the copy: each file it converts counts as its estimated converted size,
    // from the length its tags give (so the tags are read first).
    TConvertRule Convert;

    // Whether the draw needs the tags of the full list.
    bool NeedsTags() const {
        return Selection.IsActive() || Music.IsActive() || Convert.IsActive();
    }
};

// The draw's options for a plan: with FreeSpace the destination's free space less the room to
// keep free as the limit (and its allocation units and entries), and the fill. Nothing when the
// destination's free space is to be the limit and cannot be read (no such folder).
std::optional<TDrawOptions> DrawOptionsOf(const TDrawPlan &plan);

// What a draw of a plan did.
struct TDrawOutcome {
    bool Finished = true; // false: the user cancelled, the files taken so far stay
    int RecentDrawn = 0;  // files of the recent lists among those drawn
    // With the conversion on: what the files drawn come to (each converted one by its estimate),
    // and the room that the copy keeps to with their real sizes.
    qint64 EstimatedBytes = 0;
    std::shared_ptr<const TConvertRoom> Room;
    // With a limit in bytes (the destination's free space) that no file fits in: that limit.
    std::optional<qint64> NoFileFits;
};

// The draw of a run, with the generator as the caller seeded it: the files of the full list
// that pass the selection, the recent files of the history when the fresh picks are on, the
// order of the options, then the draw into drawn; with the albums, whole albums of the files
// that pass (WholeAlbumOrder), written in the order drawn. With the conversion on (and no Bytes
// in the options), the files the rule converts count as their estimated converted sizes.
// Throws EConvertError when the limit text is no number.
TDrawOutcome DrawFromPlan(const TFileList &fullList, const TDrawPlan &plan,
                          const TDrawOptions &options, TFileList &drawn,
                          const TProgressFunction &progress);

// Adds the files that a completed run wrote to the history. The files were written all the
// same, so a history that cannot be kept matters only while the fresh picks rely on it: then
// the error's text comes back.
std::optional<QString> RecordWrittenFiles(const QString &historyFile, const QStringList &written,
                                          bool freshPicks);
