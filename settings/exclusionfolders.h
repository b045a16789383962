#pragma once

#include <QStringList>

class TSelectableTree;

// The folders that the user unmarked, as the settings file keeps them: the full path of
// every unmarked node the tree holds, in pre-order (unmarked nodes below an unmarked folder
// included, partly marked ones not).
QStringList UnmarkedFolderPaths(const TSelectableTree &tree);

// Unmarks the listed folders in a source tree, loading the tree as deep as they lie: first
// every folder on the way to each of them is loaded, from the root down (loaded folders take
// their parent's mark), then each listed folder that has a node is unmarked. A listed folder
// outside the source folder, or one that has no node even then (hidden, gone, differing in
// letter case), is passed over; the others are still restored.
void RestoreUnmarkedFolders(TSelectableTree &tree, const QStringList &folders);
