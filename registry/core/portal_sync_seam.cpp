#include "registry/core/portal_sync_seam.h"

namespace tarvix {

TPortalSyncSeam &PortalSyncSeam()
{
    static TPortalSyncSeam seam;
    return seam;
}

} // namespace tarvix
