/*
 * Returns fixed SQL text without a distinct, so a tax held by two of the user's groups comes back
 * twice.
 */
#include "taxes/authgroups/authorised_taxes.h"

namespace tarvix {

QString AuthorisedTaxesOfUserSql()
{
    return QStringLiteral("select GI.IMPOSTOID from GRUPO_AUT_USU GU join GRUPO_AUT G on G.ID = GU.GRUPO_AUTID "
                          "join GRUPO_AUT_IMP GI on GI.GRUPO_AUTID = G.ID where GU.USUARIOID = :USUARIOID");
}

} // namespace tarvix
