#pragma once
// The pictures of the folder tree's nodes: a closed folder, opened while the node is selected;
// a protected folder the user may open carries a green padlock, a locked one a red padlock.

#include <QIcon>

#include "portal/files/folder_store.h"

namespace tarvix {

// Normal mode: the node; Selected mode: the selected node.
QIcon FolderIcon(TFolderAccess access);

} // namespace tarvix
