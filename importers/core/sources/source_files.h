#pragma once
// Files of other systems' data folders. Those folders come from Windows installations, where
// names match without regard to case ("CadCli.DBF", "cadcli.dbf"): the lookup here does the same.

#include <QString>

namespace tarvix {

// The path of `name` inside `folder`: the exact name when it exists, else the one entry whose
// name matches without regard to case; the exact path (not existing) when none matches.
// `name` must be a single file name; anything else raises Exception.
QString FindSourceFile(const QString &folder, const QString &name);

} // namespace tarvix
