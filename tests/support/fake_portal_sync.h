#pragma once
// What the fake portal answers to the requests of the synchronisations: the two script
// downloads (a gzip file of an SQL script) and the server information (XML). Install() routes
// those scripts of a FakePortal to the replies set here and leaves every other request to the
// portal's own answers.

#include <mutex>
#include <optional>

#include <QByteArray>
#include <QString>

#include "support/fake_portal.h"

namespace tarvix::test {

// The bytes as a gzip file.
QByteArray GzipBytes(const QByteArray &data);
// A small gzip stream (members of 16 MB of zero bytes, about 16 KB each) that expands to
// `expanded` bytes, rounded up to whole members: a reply that would fill the memory or the disk.
QByteArray GzipOfZeros(qint64 expanded);

// The server information document with one child of the root.
QByteArray ServerInfoXml(int contrato, qint64 size, int bounces = 0, const QString &cancelados = {},
                         const QString &suspeitos = {});

class FakePortalSync {
public:
    explicit FakePortalSync(FakePortal &portal);

    // "/tvx_export_view_anexo.php" and "/tvx_export_protocolo.php": the script, gzipped (or the
    // raw reply when set with SetRaw...).
    void SetViewScript(const QByteArray &sql) { SetReply(view_, Gz(sql)); }
    void SetProtocolScript(const QByteArray &sql) { SetReply(protocol_, Gz(sql)); }
    void SetViewReply(const HttpReply &reply) { SetReply(view_, reply); }
    void SetProtocolReply(const HttpReply &reply) { SetReply(protocol_, reply); }
    // "/tvx_getserverinfo.php" when "pass" is right ("Senha inválida" otherwise).
    void SetServerInfoReply(const HttpReply &reply) { SetReply(serverInfo_, reply); }
    void SetServerInfo(const QByteArray &xml) { SetReply(serverInfo_, Xml(xml)); }

    static HttpReply Gz(const QByteArray &sql);
    static HttpReply Xml(const QByteArray &xml);

private:
    void SetReply(std::optional<HttpReply> &slot, const HttpReply &reply);
    HttpReply Route(const FakeRequest &request);

    FakePortal &portal_;
    std::mutex mutex_;
    std::optional<HttpReply> view_, protocol_, serverInfo_;
};

} // namespace tarvix::test
