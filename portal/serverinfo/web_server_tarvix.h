#pragma once
// The portal's server information for the office: the storage contract, the bytes its files
// take, the e-mails that bounced and the e-Protocols it considers suspicious. TWebServerTarvix
// posts the export password to "/tvx_getserverinfo.php" and reads the XML reply into a
// TServerInfo; a failed query leaves the caller's record as it was. Used off the main thread.

#include <QString>
#include <QtGlobal>

#include "registry/core/options.h"
#include "framework/http/http_client.h"

namespace tarvix {

struct TServerInfo {
    bool valid = false;
    qint32 contractUnits = 0;   // "contrato": one unit is 100 MB
    qint64 bytesUsed = 0;       // "size"
    qint32 bounces = 0;
    bool withinQuota = false;
    QString quotaText;          // "200MB"
    QString usedPercentText;    // "75,00%"
    qint32 usedPercentCeil = 0; // the usage bar's width
    QString cancelledSuspiciousProtocols; // ids separated by ";"
    QString suspiciousProtocols;
    // Why the latest query got no record (the portal unreachable, an error status, a reply that
    // cannot be read); empty when it answered or none was asked yet.
    QString failure;
};

inline constexpr qint64 kContractUnitBytes = 104857600;

// Reads a reply into `info`; false (and `info` untouched) when it cannot be read: not XML, or
// a contract of no units in a non-empty reply. An empty reply is a valid record of zeros.
bool ParseServerInfo(const QByteArray &reply, TServerInfo &info);

class TWebServerTarvix {
public:
    TWebServerTarvix(TOption option, THttpRequestOptions http);
    // Fills `info` from the portal; on any failure `info` is left as it was and the reason is
    // returned (PortalExchangeFailure, or an unreadable reply); empty on success.
    QString GetServerInfo(TServerInfo &info) const;

private:
    TOption option_;
    THttpRequestOptions http_;
};

} // namespace tarvix
