/*
 * Holds a connection taken from the connection module until Commit or the destructor gives it
 * back.
 */
#include "portal/export/portal_connection.h"

#include "framework/util/orvexception.h"

namespace tarvix {

TPortalConnection::TPortalConnection()
{
    if (!ClsDBDataModule)
        RaiseOrvError(QStringLiteral("Sem conexão com o banco de dados."));
    database_ = ClsDBDataModule->NewConnection();
}

TPortalConnection::~TPortalConnection()
{
    if (done_ || !ClsDBDataModule)
        return;
    try {
        ClsDBDataModule->FreeConnection(database_, false);
    } catch (...) {
        // Nothing was committed: the rollback loses nothing.
    }
}

void TPortalConnection::Commit()
{
    // Set first, so that the destructor does not free the connection a second time when the commit
    // throws.
    done_ = true;
    ClsDBDataModule->FreeConnection(database_, true);
}

} // namespace tarvix
