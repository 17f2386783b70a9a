#pragma once
// The taxes a user's authorisation groups give: one statement for every filter that reads them.

#include <QString>

namespace tarvix {

// "select IMPOSTOID ..." of the groups of the user bound as :USUARIOID. Only groups that still
// exist count: a link left by a deleted group gives nothing.
QString AuthorisedTaxesOfUserSql();

} // namespace tarvix
