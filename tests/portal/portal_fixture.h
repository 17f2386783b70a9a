#pragma once
// An office database and a fake portal on loopback, with the settings a send takes pointing at
// it: the base tests of the senders, the export and the queue.

#include "portal/senders/upload_senders.h"
#include "support/fake_portal.h"
#include "support/office_fixture.h"

namespace tarvix::test {

class PortalTest : public OfficeFormTest {
protected:
    TPortalSettings Settings() const
    {
        TPortalSettings settings;
        settings.Option.Exportacao.CHAVE_EXP = portal_.BaseUrl();
        settings.Option.Exportacao.SENHA_EXP = portal_.Password;
        settings.Versao = PortalProgramVersion();
        settings.Http.ConnectTimeoutMs = 5000;
        settings.Http.TimeoutMs = 30000;
        return settings;
    }
    // One send of the item's kind, on this thread.
    TSendOutcome Send(TUpload &item, const TPortalSettings &settings)
    {
        TSendControl control;
        return SenderFor(item.Tipo)(item, settings, control);
    }
    TSendOutcome Send(TUpload &item) { return Send(item, Settings()); }

    // A client (kind 2), a protocol of 03/2024 with two taxes, each with an attachment, and one
    // portal user allowed to sign it.
    void AddProtocolFixture()
    {
        Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF) values (10, 'C10', "
                             "'Padaria Ação', 2, '12345678000195')"),
              QStringLiteral("insert into PROTOCOLO (ID, IDMD5, MESREFERENCIA, ANOREFERENCIA, CLIENTEID) values (500, "
                             "'abc', 3, 2024, 10)"),
              QStringLiteral("insert into ANEXO (ID, IDMD5, FILENAME, EXTENSION, FILESIZE, CONTENT) values (71, "
                             "'md5um', 'guia_darf', 'pdf', 123, 'conteudo-um')"),
              QStringLiteral("insert into ANEXO (ID, IDMD5, FILENAME, EXTENSION, FILESIZE, CONTENT, EXPIRA) values "
                             "(72, 'md5dois', 'guia_gps', 'pdf', 456, 'conteudo-dois', '2024-04-30')"),
              QStringLiteral("insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, "
                             "PROTOCOLOID, VALOR, ANEXOID, OBS) values (900, 10, 1, 3, 2024, 500, 1234.5, 71, "
                             "'linha 1' || ascii_char(13) || ascii_char(10) || 'linha 2 <%x%>')"),
              QStringLiteral("insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, "
                             "PROTOCOLOID, VALOR, ANEXOID) values (901, 10, 1, 3, 2024, 500, 2.675, 72)"),
              QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO) values (30, 10, 'joao')"),
              QStringLiteral("insert into PROTOCOLO_USUARIO (ID, CLIENTEID, PROTOCOLOID, TARVIX_USUARIOID, "
                             "ANOREFERENCIA, MESREFERENCIA) values (40, 10, 500, 30, 2024, 3)")});
    }

    FakePortal portal_;
};

} // namespace tarvix::test
