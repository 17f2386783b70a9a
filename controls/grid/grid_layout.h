#pragma once
// The column layout files of the grids ("<title><form><grid>.grd"), one per window and grid,
// in the user's configuration folder. The file is a small JSON document of the columns'
// properties; only known properties are read, so an unreadable or foreign file changes nothing.

#include <QString>
#include <memory>
#include <vector>

#include "controls/grid/cm_column.h"

namespace tarvix {

// `folder` empty: "Config" under the user's configuration folder. The three names are joined
// and reduced to one safe file name.
QString GridLayoutFilePath(const QString &folder, const QString &appTitle, const QString &formName,
                           const QString &gridName);
// The folder is created when missing; false when the file cannot be written.
bool WriteGridLayout(const QString &fileName, const TCmDBGridColumns &columns);
// The columns of the file, made for `grid`; false (and nothing in `out`) when the file is
// missing or cannot be read.
bool ReadGridLayout(const QString &fileName, TCmDBGrid *grid, std::vector<std::unique_ptr<TCmColumn>> &out);

} // namespace tarvix
