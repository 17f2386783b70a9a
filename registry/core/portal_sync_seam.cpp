#include "registry/core/portal_sync_seam.h"

namespace tarvix {

TPortalSyncSeam &PortalSyncSeam()
{
    static TPortalSyncSeam seam;
    return seam;
}

QString LastSyncCaption(const QDate &date, const QTime &time)
{
    if (!date.isValid() || date <= QDate(1899, 12, 30))
        return kNoSyncCaption;
    return QStringLiteral("Última sincronização realizada em ") + date.toString(QStringLiteral("dd/MM/yyyy")) +
           QStringLiteral(" - ") + (time.isValid() ? time : QTime(0, 0)).toString(QStringLiteral("HH:mm:ss"));
}

} // namespace tarvix
