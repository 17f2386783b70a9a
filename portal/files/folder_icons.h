#pragma once
// The pictures of the folder tree's nodes: a closed folder, opened while the node is selected;
// a protected folder the user may open carries a green padlock, a locked one a red padlock.

#include <QIcon>

class QTreeWidgetItem;

#include "portal/files/folder_store.h"

namespace tarvix {

// Normal mode: the node; Selected mode: the selected node.
QIcon FolderIcon(TFolderAccess access);

// Gives a folder tree's node (the root too: Open) its picture, and a protected folder the tip
// that says so: the file manager's tree and the one-file-for-many-clients dialog's.
void ShowFolderPicture(QTreeWidgetItem *item, TFolderAccess access);

} // namespace tarvix
