/*
 * Asks the portal for the office's storage contract, the bytes in use, the bounced e-mails and the
 * suspicious protocol ids, and turns the XML answer into a record. GetServerInfo posts the export
 * password, tells a failed exchange from an unreadable answer and hands a good body to
 * ParseServerInfo. The parser fills a local record and copies it out as its last step, so the
 * caller's record changes only when the whole reply was accepted.
 */
#include "portal/serverinfo/web_server_tarvix.h"

#include <cmath>

#include <QXmlStreamReader>

#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "platform/core/formats.h"
#include "portal/senders/multipart_body.h"
#include "portal/senders/portal_reply.h"

namespace tarvix {

namespace {

const TOrvUnitLog serverInfoLog(QStringLiteral("web_server_tarvix"));

} // namespace

bool ParseServerInfo(const QByteArray &reply, TServerInfo &info)
{
    TServerInfo read;
    if (!reply.trimmed().isEmpty()) {
        QXmlStreamReader xml(reply);
        // Depth 1 is the root, depth 2 its children and depth 3 the fields read here. Malformed
        // XML also ends the loop; hasError below then refuses the reply together with whatever was
        // read before the error.
        int depth = 0;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                ++depth;
                if (depth == 2) {
                    // Each child of the root starts the numbers again.
                    read.contractUnits = 0;
                    read.bytesUsed = 0;
                    read.bounces = 0;
                } else if (depth == 3) {
                    const QString name = xml.name().toString();
                    const QString value = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                    --depth; // readElementText consumed the end element
                    bool ok = false;
                    if (name == QLatin1String("contrato")) {
                        // Text that is not an integer, or does not fit an int, counts as 0; for
                        // the contract that leads to the refusal below.
                        const int units = value.toInt(&ok);
                        read.contractUnits = ok ? units : 0;
                    } else if (name == QLatin1String("size")) {
                        const qint64 size = value.toLongLong(&ok);
                        read.bytesUsed = ok ? size : 0;
                    } else if (name == QLatin1String("bounces")) {
                        const int bounces = value.toInt(&ok);
                        read.bounces = ok ? bounces : 0;
                    } else if (name == QLatin1String("protocolos_cancelados_suspeitos")) {
                        read.cancelledSuspiciousProtocols = value;
                    } else if (name == QLatin1String("protocolos_suspeitos")) {
                        read.suspiciousProtocols = value;
                    }
                }
            } else if (token == QXmlStreamReader::EndElement) {
                --depth;
            }
        }
        if (xml.hasError()) {
            serverInfoLog.Write(kLogWarning, QStringLiteral("GetServerInfo"),
                                QStringLiteral("Resposta do portal não é um XML válido: %1").arg(xml.errorString()));
            return false;
        }
        // A contract of no units (or fewer) gives no percentage: the reply cannot be judged.
        if (read.contractUnits <= 0)
            return false;
        const double contractBytes = double(read.contractUnits) * double(kContractUnitBytes);
        // With 2 units (209715200 bytes) and 157286400 bytes used, this gives 75 and a quota text
        // of 200MB. One byte more still prints as 75 with two decimals, but the ceiling becomes
        // 76.
        const double percent = (double(read.bytesUsed) / 1024.0 * 100.0) / (contractBytes / 1024.0);
        read.quotaText = QString::number(qint64(read.contractUnits) * 100) + QStringLiteral("MB");
        read.usedPercentText = FormatFloat(QStringLiteral("0.00"), percent) + QStringLiteral("%");
        read.usedPercentCeil = qint32(std::ceil(percent));
    }
    // Compared in whole bytes rather than through the percentage: use exactly equal to the
    // contract is still within it. A blank reply arrives here with 0 against 0 and passes too.
    read.withinQuota = !(read.bytesUsed > qint64(read.contractUnits) * kContractUnitBytes);
    read.valid = true;
    info = read;
    return true;
}

TWebServerTarvix::TWebServerTarvix(TOption option, THttpRequestOptions http)
    : option_(std::move(option)), http_(std::move(http))
{
}

QString TWebServerTarvix::GetServerInfo(TServerInfo &info) const
{
    TMultipartBody body;
    body.AddField(QStringLiteral("pass"), option_.Exportacao.SENHA_EXP);
    const QString url = option_.Exportacao.CHAVE_EXP + QStringLiteral("/tvx_getserverinfo.php");
    const THttpResult reply = HttpPostBody(url, body.ContentType(), body.Body(), http_);
    if (!reply.Ok) {
        serverInfoLog.Write(kLogWarning, QStringLiteral("GetServerInfo"),
                            QStringLiteral("Falha ao consultar %1: %2").arg(url, reply.Error));
        const QString failure = PortalExchangeFailure(reply);
        // An empty return means success to the caller, so a failed reply without a failure text of
        // its own gets the general one.
        return failure.isEmpty() ? kPortalUnreachable : failure;
    }
    return ParseServerInfo(reply.Body, info) ? QString() : kPortalUnreadable;
}

} // namespace tarvix
