#pragma once
// The synchronisations' part of the main window: closing is refused while one runs, the
// protocol-signature run starts when the main window first shows, and the bounce check lives
// from then on with the main window. Both read the office options of the main data module.
// Windows of other features start the protocol-signature run through PortalSyncSeam()
// (registry/core/portal_sync_seam.h), which this registration fills.

#include "portal/serverinfo/dm_checar_falha_emails.h"
#include "portal/sync/dm_sincronizar.h"

namespace tarvix {

class TdmTarvix;

void RegisterPortalSyncHooks();

// The options and HTTP settings of the main data module (user-interface thread); empty options
// when they cannot be read.
TSyncSettings ReadSyncSettings(TdmTarvix &module);

} // namespace tarvix
