#include "support/full_length_office.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QVariant>

#include "platform/core/exceptions.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "support/office_database.h"

namespace tarvix::test {

namespace {

// The portal keeps its users' logins and e-mails to 60 characters, though the columns are wider.
constexpr int kPortalLength = 60;

using Row = QList<QPair<QString, QVariant>>;

class Seeder {
public:
    Seeder(const QString &path, const QStringList &params) : tr_(&attachment_)
    {
        attachment_.Connect(path, params.isEmpty() ? OfficeDatabase::Params() : params);
        tr_.Start();
        FbStatement st(&tr_);
        st.Prepare(QStringLiteral(
            "select trim(RF.RDB$RELATION_NAME), trim(RF.RDB$FIELD_NAME), F.RDB$CHARACTER_LENGTH from "
            "RDB$RELATION_FIELDS RF join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE where "
            "F.RDB$CHARACTER_LENGTH is not null and coalesce(RF.RDB$SYSTEM_FLAG, 0) = 0"));
        st.Execute();
        while (st.Fetch())
            lengths_.insert(st.Value(0).toString() + QLatin1Char('.') + st.Value(1).toString(), st.Value(2).toInt());
        FbStatement date(&tr_);
        date.Prepare(QStringLiteral("select current_date from RDB$DATABASE"));
        date.Execute();
        date.Fetch();
        today_ = date.Value(0).toDate();
    }

    QDate Today() const { return today_; }

    // `phrase` filling "TABLE.COLUMN" as declared.
    QString Full(const QString &column, const QString &phrase) const
    {
        const auto it = lengths_.constFind(column);
        if (it == lengths_.constEnd())
            throw Exception(QStringLiteral("the office database has no text column ") + column);
        return FullLengthText(phrase, *it);
    }
    QString Sized(const QString &column, const QString &phrase, int length) const
    {
        Full(column, phrase); // the column exists
        return FullLengthText(phrase, std::min(length, lengths_.value(column)));
    }

    void Insert(const QString &table, const Row &row)
    {
        QStringList names, marks;
        for (const auto &[name, value] : row) {
            names << name;
            marks << QLatin1Char(':') + name;
        }
        FbStatement st(&tr_);
        st.Prepare(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, names.join(QLatin1String(", ")),
                                                                          marks.join(QLatin1String(", "))));
        for (const auto &[name, value] : row)
            st.SetVariant(name, value);
        st.Execute();
    }
    void Run(const QString &sql, const Row &params)
    {
        FbStatement st(&tr_);
        st.Prepare(sql);
        for (const auto &[name, value] : params)
            st.SetVariant(name, value);
        st.Execute();
    }
    void Commit() { tr_.Commit(); }

private:
    FbAttachment attachment_;
    FbTransaction tr_;
    QHash<QString, int> lengths_;
    QDate today_;
};

QVariant V(const QString &s) { return s; }

} // namespace

QString FullLengthText(const QString &phrase, int length)
{
    QString text = phrase;
    while (text.size() < length)
        text += QLatin1Char(' ') + phrase;
    text.truncate(length);
    if (text.endsWith(QLatin1Char(' ')))
        text[text.size() - 1] = QChar(u'ã');
    return text;
}

FullLengthOffice SeedFullLengthOffice(const QString &databasePath, const QStringList &params)
{
    using O = FullLengthOffice;
    Seeder s(databasePath, params);
    O o;
    o.today = s.Today();
    o.clientName = s.Full("CLIENTE.NOME", QStringLiteral("Clínica Odontológica Sorriso Saudável Eireli - EPP"));
    o.otherClientName = s.Full("CLIENTE.NOME", QStringLiteral("Comércio de Peças Automotivas São João Batista S/A"));
    o.clientTradeName = s.Full("CLIENTE.FANTASIA", QStringLiteral("Odontologia Sorriso Saudável da Vila Conceição Sul"));
    o.clientCode = s.Full("CLIENTE.CODIGO", QStringLiteral("SAÚDE801"));
    o.clientResponsible = s.Full("CLIENTE.RESP", QStringLiteral("José Antônio Gonçalves de Magalhães"));
    o.clientStreet = s.Full("CLIENTE.ENDERECO", QStringLiteral("Avenida Governador José Malcher, Nazaré."));
    o.clientComplement = s.Full("CLIENTE.COMPLEMENTO", QStringLiteral("Sala 1.204, Edifício Comércio."));
    o.clientDistrict = s.Full("CLIENTE.BAIRRO", QStringLiteral("Nazaré, próximo à Praça Batista Campos."));
    o.clientCity = s.Full("CLIENTE.CIDADE", QStringLiteral("São João da Ponte de Santa Maria do Pará"));
    o.clientEmail = s.Full("CLIENTE.EMAIL", QStringLiteral("administração.financeiro@sorrisosaudável.com.br"));
    o.userFirstName = s.Full("USUARIO.PRIMEIRO_NOME", QStringLiteral("Maria Conceição Brás"));
    o.userLastName = s.Full("USUARIO.ULTIMO_NOME", QStringLiteral("Ribeiro Magalhães Sá"));
    o.taxTitle = s.Full("IMPOSTO.TITULO", QStringLiteral("Contribuição Previdenciária s/ Obra"));
    o.taxNote = s.Full("IMPOSTO_DISPONIVEL.OBS",
                       QStringLiteral("Guia recalculada com multa e juros após o vencimento; conferir o código de "
                                      "receita e a competência antes de publicar no portal."));
    o.processType = s.Full("PROC.NOME", QStringLiteral("Abertura de empresa com registro na Junta Comercial e "
                                                       "inscrição municipal e CNES"));
    o.otherProcessType = s.Full("PROC.NOME", QStringLiteral("Alteração contratual com mudança de endereço, de sócios "
                                                            "e de atividade econômica"));
    o.processNote = s.Full("PROCESSO.OBSERVACAO",
                           QStringLiteral("Aguardando a assinatura dos sócios no contrato social; a certidão de "
                                          "viabilidade já foi emitida pela prefeitura e a taxa da junta está paga."));
    o.processClientNote = s.Full("PROCESSO.OBSERVACAO_CLIENTE",
                                 QStringLiteral("Prezado cliente, enviaremos o contrato para assinatura eletrônica; "
                                                "confira os endereços e as participações dos sócios."));
    o.progressDescription = s.Full("PROCESSO_EVE.DESCRICAO",
                                   QStringLiteral("Contrato social enviado à Junta Comercial com as certidões "
                                                  "negativas, o comprovante de endereço e a declaração de "
                                                  "enquadramento como microempresa."));
    o.portalUser = s.Sized("TARVIX_USUARIO.USUARIO", QStringLiteral("joão.gonçalves.magalhães.financeiro.sorriso"),
                           kPortalLength);
    o.portalEmail = s.Sized("TARVIX_USUARIO.EMAIL",
                            QStringLiteral("joão.gonçalves.magalhães@clínicasorrisosaudavel.com.br"), kPortalLength);
    o.folder = s.Full("CATEGORIA.TITULO", QStringLiteral("Contratos Sociais e Alterações Contratuais Registrados "
                                                         "na Junta Comercial do Pará"));
    o.subFolder = s.Full("CATEGORIA.TITULO", QStringLiteral("Folha de Pagamento, Férias, Rescisões e Encargos "
                                                            "Sociais dos Funcionários"));
    o.fileDescription = s.Full("ARQUIVO.DESCRICAO",
                               QStringLiteral("Contrato social consolidado com a terceira alteração contratual, "
                                              "registrado na Junta Comercial em sessão de julho."));
    o.fileName = s.Full("ANEXO.FILENAME", QStringLiteral("contrato_social_consolidado_terceira_alteração_junta"));
    o.fileName.chop(4);
    o.fileName += QStringLiteral(".pdf");
    o.employeeName = s.Full("FUNCIONARIO.NOME", QStringLiteral("Ana Maria Aparecida da Conceição Gonçalves "
                                                               "Magalhães de Araújo Ribeiro"));
    o.payrollEvent = s.Full("EVENTO_FOLHA.DESCRICAO", QStringLiteral("Adicional de insalubridade em grau médio"));
    o.workplace = s.Full("LOCAL.LOCAL", QStringLiteral("Unidade de atendimento odontológico da Avenida Governador "
                                                       "José Malcher, Belém/PA"));
    o.holiday = s.Full("FERIADO.DESCRICAO", QStringLiteral("Adesão do Grão-Pará à independência do Brasil, feriado "
                                                           "estadual com ponto facultativo nas repartições."));
    o.holidayCity = s.Full("FERIADO.CIDADE", QStringLiteral("São João da Ponte de Santa Maria do Pará"));
    o.caeGroup = s.Full("GRUPO_CAE.DESCRICAO", QStringLiteral("Prestadores de serviços de saúde com inscrição no "
                                                              "cadastro de atividades econômicas do município."));
    o.issGroup = s.Full("GRUPO_ISS.DESCRICAO", QStringLiteral("Serviços odontológicos e de clínicas médicas com "
                                                              "recolhimento mensal do imposto sobre serviços."));
    o.authorisationGroup = s.Full("GRUPO_AUT.NOME", QStringLiteral("Autorização dos impostos das clínicas e "
                                                                   "consultórios de saúde"));
    // The log records the program's own window names; its longest, not a filled column.
    o.screenName = QStringLiteral("Impostos Importados ( Autorizar Publicação Web )");

    const QDate today = o.today;
    s.Run(QStringLiteral("update USUARIO set PRIMEIRO_NOME = :P, ULTIMO_NOME = :U where ID = :ID"),
          {{"P", o.userFirstName}, {"U", o.userLastName}, {"ID", O::kUser}});

    const auto client = [&](int id, const QString &name, const QString &code, const QString &cnpj) {
        s.Insert(QStringLiteral("CLIENTE"),
                 {{"ID", id},
                  {"CODIGO", code},
                  {"NOME", name},
                  {"FANTASIA", o.clientTradeName},
                  {"TIPOPESSOA", 1},
                  {"CNPJ_CPF", cnpj},
                  {"IE_RG", s.Full("CLIENTE.IE_RG", QStringLiteral("Inscrição Est. Pará"))},
                  {"CCM", s.Full("CLIENTE.CCM", QStringLiteral("Inscrição Municipal"))},
                  {"RESP", o.clientResponsible},
                  {"ENDERECO", o.clientStreet},
                  {"NUMERO", s.Full("CLIENTE.NUMERO", QStringLiteral("1.204-Sé"))},
                  {"COMPLEMENTO", o.clientComplement},
                  {"BAIRRO", o.clientDistrict},
                  {"CIDADE", o.clientCity},
                  {"UF", V(QStringLiteral("PA"))},
                  {"CEP", V(QStringLiteral("66035-190"))},
                  {"TEL_DDD", V(QStringLiteral("091"))},
                  {"TEL", V(QStringLiteral("3224-5678"))},
                  {"CEL_DDD", V(QStringLiteral("091"))},
                  {"CEL", V(QStringLiteral("98123-4567"))},
                  {"EMAIL", o.clientEmail},
                  {"PAGINA", s.Full("CLIENTE.PAGINA", QStringLiteral("www.clínicaodontológicasorrisosaudável.com.br"))},
                  {"PST_ENDERECO", o.clientStreet},
                  {"PST_NUMERO", s.Full("CLIENTE.PST_NUMERO", QStringLiteral("1.204-Sé"))},
                  {"PST_COMPLEMENTO", o.clientComplement},
                  {"PST_BAIRRO", o.clientDistrict},
                  {"PST_CIDADE", o.clientCity},
                  {"PST_UF", V(QStringLiteral("PA"))},
                  {"PST_CEP", V(QStringLiteral("66035-190"))},
                  {"CAE", s.Full("CLIENTE.CAE", QStringLiteral("Cadastro Econômico"))},
                  {"CI", s.Full("CLIENTE.CI", QStringLiteral("Cadastro Imobiliário"))},
                  {"IMPORTAR_DADOS", V(QStringLiteral("1"))},
                  {"APONTAMENTO_UTILIZA", V(QStringLiteral("S"))},
                  {"APONTAMENTO_INICIO", today.addYears(-2)},
                  {"APONTAMENTO_DIA_LIMITE", 25}});
    };
    client(O::kClient, o.clientName, o.clientCode, QStringLiteral("11222333000181"));
    client(O::kOtherClient, o.otherClientName, s.Full("CLIENTE.CODIGO", QStringLiteral("PEÇAS802")),
           QStringLiteral("11444777000161"));

    s.Insert(QStringLiteral("IMPOSTO"), {{"ID", O::kOfficeTax}, {"TITULO", o.taxTitle}, {"GRUPO", 1}, {"GUIA", 1},
                                         {"CODIGO_RECEITA", s.Full("IMPOSTO.CODIGO_RECEITA", QStringLiteral("2100-Obra"))}});
    for (int client : {O::kClient, O::kOtherClient})
        for (int tax : {O::kTax, O::kOfficeTax})
            s.Insert(QStringLiteral("CLIENTE_IMPOSTO"), {{"CLIENTEID", client}, {"IMPOSTOID", tax}});

    // A portal user of the client, with a protocol sent last month.
    s.Insert(QStringLiteral("TARVIX_USUARIO"),
             {{"ID", O::kPortalUser}, {"CLIENTEID", O::kClient}, {"USUARIO", o.portalUser}, {"EMAIL", o.portalEmail},
              {"FORCAR_SENHA", V(QStringLiteral("N"))}, {"TUDO", V(QStringLiteral("S"))},
              {"DESATIVADO", V(QStringLiteral("F"))}, {"SMS_COD_PAIS_1", V(QStringLiteral("55"))},
              {"SMS_DDD_1", V(QStringLiteral("91"))}, {"SMS_TEL_1", V(QStringLiteral("981234567"))}});
    const QDate lastMonth = today.addMonths(-1);
    s.Insert(QStringLiteral("PROTOCOLO"),
             {{"ID", O::kProtocol}, {"IDMD5", V(QStringLiteral("0f8e2a4c6b1d3e5f7a9c0b2d4e6f8a1c"))},
              {"MESREFERENCIA", lastMonth.month()}, {"ANOREFERENCIA", lastMonth.year()}, {"TIPO", 1},
              {"EMISSAO", lastMonth}, {"USUARIOID", O::kUser}, {"CLIENTEID", O::kClient},
              {"TARVIX_USUARIOID", O::kPortalUser}, {"ASSINADO", V(QStringLiteral("0"))},
              {"ENVIADO", V(QStringLiteral("1"))}, {"ENVIO_DATA", lastMonth}, {"TUDO", V(QStringLiteral("N"))}});
    s.Insert(QStringLiteral("PROTOCOLO_USUARIO"),
             {{"CLIENTEID", O::kClient}, {"PROTOCOLOID", O::kProtocol}, {"TARVIX_USUARIOID", O::kPortalUser},
              {"MESREFERENCIA", lastMonth.month()}, {"ANOREFERENCIA", lastMonth.year()}});

    // Taxes: this month's of both clients, waiting to be authorised and authorised, and the
    // client's authorised taxes of the past two years (last month's on the protocol).
    const auto tax = [&](int client, int taxId, const QDate &month, const QString &authorised, int protocol) {
        Row row{{"CLIENTEID", client},
                {"IMPOSTOID", taxId},
                {"MESREFERENCIA", month.month()},
                {"ANOREFERENCIA", month.year()},
                {"BASE_CALCULO", O::kAmount},
                {"VALOR", O::kAmount},
                {"VALOR_TOTAL", O::kAmount},
                {"ALIQUOTA", 1.65},
                {"CODIGO_SERVICO", s.Full("IMPOSTO_DISPONIVEL.CODIGO_SERVICO", QStringLiteral("Serviço 04.12-Saúde"))},
                {"VENCIMENTO", QDate(month.year(), month.month(), 1).addMonths(1).addDays(24)},
                {"AUTORIZADO", authorised},
                {"ORIGEM", V(QStringLiteral("I"))},
                {"OBS", o.taxNote},
                {"USUARIOID", O::kUser}};
        if (protocol)
            row.append({QStringLiteral("PROTOCOLOID"), protocol});
        s.Insert(QStringLiteral("IMPOSTO_DISPONIVEL"), row);
    };
    for (int client : {O::kClient, O::kOtherClient}) {
        tax(client, O::kTax, today, QStringLiteral("1"), 0);
        tax(client, O::kOfficeTax, today, QStringLiteral("0"), 0);
    }
    for (int m = 1; m <= O::kHistoryMonths; ++m)
        tax(O::kClient, O::kTax, today.addMonths(-m), QStringLiteral("1"), m == 1 ? O::kProtocol : 0);

    // Processes.
    s.Insert(QStringLiteral("PROC"), {{"ID", O::kProcessType}, {"NOME", o.processType}});
    s.Insert(QStringLiteral("PROC"), {{"ID", O::kOtherProcessType}, {"NOME", o.otherProcessType}});
    s.Insert(QStringLiteral("PROCESSO"),
             {{"ID", O::kProcess}, {"PROCID", O::kProcessType}, {"CLIENTEID", O::kClient}, {"CRIADOID", O::kUser},
              {"RESPONSAVELID", O::kUser}, {"INICIO", today.addDays(-30)}, {"ENCERRADO", V(QStringLiteral("N"))},
              {"ENVIAR_WEB", V(QStringLiteral("S"))}, {"OBSERVACAO", o.processNote},
              {"OBSERVACAO_CLIENTE", o.processClientNote}});
    for (int kind : {1, 2, 3})
        s.Insert(QStringLiteral("PROCESSO_EVE"),
                 {{"PROCESSOID", O::kProcess}, {"USUARIOID", O::kUser}, {"DATA", today.addDays(kind - 4)},
                  {"DESCRICAO", o.progressDescription}, {"TIPO_EVENTO", kind}, {"ENVIAR_WEB", V(QStringLiteral("S"))}});

    // Files: a folder, a folder inside it and a file of the client in it.
    s.Insert(QStringLiteral("CATEGORIA"), {{"ID", O::kFolder}, {"TITULO", o.folder}, {"DONOID", 0}, {"NIVEL", 0}});
    s.Insert(QStringLiteral("CATEGORIA"),
             {{"ID", O::kSubFolder}, {"TITULO", o.subFolder}, {"DONOID", O::kFolder}, {"NIVEL", 1}});
    s.Insert(QStringLiteral("ANEXO"),
             {{"ID", O::kFile}, {"IDMD5", V(QStringLiteral("7d9c1b3a5e7f9a1c3e5b7d9f1a3c5e7b"))},
              {"FILENAME", o.fileName}, {"EXTENSION", V(QStringLiteral(".pdf"))}, {"FILESIZE", 123456},
              {"FILESIZEPACK", 100000}, {"ENVIO_DATA", today}, {"USUARIOID", O::kUser}});
    s.Insert(QStringLiteral("ARQUIVO"),
             {{"ID", O::kFile}, {"CATEGORIAID", O::kSubFolder}, {"ANEXOID", O::kFile}, {"CLIENTEID", O::kClient},
              {"DATAREF", today}, {"DESCRICAO", o.fileDescription}, {"TUDO", V(QStringLiteral("S"))}});

    // Payroll: an employee, an event the client uses and a workplace.
    s.Insert(QStringLiteral("FUNCIONARIO"),
             {{"ID", O::kEmployee}, {"CLIENTEID", O::kClient}, {"MATRICULA", s.Full("FUNCIONARIO.MATRICULA", QStringLiteral("00012345678901"))},
              {"NOME", o.employeeName}, {"NASCIMENTO", QDate(1985, 3, 17)},
              {"PIS_PASEP", s.Full("FUNCIONARIO.PIS_PASEP", QStringLiteral("120.54321.98-7"))},
              {"ADMISSAO", today.addYears(-3)}, {"SALARIO", O::kAmount}, {"CATEGORIA_TRAB", V(QStringLiteral("01"))},
              {"ENDERECO_COMPLETO", s.Full("FUNCIONARIO.ENDERECO_COMPLETO", QStringLiteral("Travessa Padre Eutíquio, 1.204, apartamento 302"))},
              {"BAIRRO", s.Full("FUNCIONARIO.BAIRRO", QStringLiteral("Batista Campos"))},
              {"CIDADE", s.Full("FUNCIONARIO.CIDADE", QStringLiteral("Belém do Pará"))},
              {"CEP", V(QStringLiteral("66023-710"))}, {"ESTADO", V(QStringLiteral("PA"))},
              {"ORIGEM", V(QStringLiteral("D"))}});
    s.Insert(QStringLiteral("EVENTO_FOLHA"),
             {{"ID", O::kPayrollEvent}, {"CODIGO", s.Full("EVENTO_FOLHA.CODIGO", QStringLiteral("Insalubridade"))},
              {"CODIGO_EXPORT", s.Full("EVENTO_FOLHA.CODIGO_EXPORT", QStringLiteral("Exportação 0123"))},
              {"DESCRICAO", o.payrollEvent}, {"TIPO_LANCAMENTO", V(QStringLiteral("P"))}, {"TIPO_PARAMETRO", 1},
              {"PRIORIDADE", 1}});
    s.Insert(QStringLiteral("CLIENTE_EVENTO"), {{"CLIENTEID", O::kClient}, {"EVENTO_FOLHAID", O::kPayrollEvent}});
    s.Insert(QStringLiteral("LOCAL"), {{"CLIENTEID", O::kClient}, {"CODIGO", s.Full("LOCAL.CODIGO", QStringLiteral("Nazaré-001"))},
                                        {"LOCAL", o.workplace}, {"DESATIVADO", V(QStringLiteral("N"))}});

    // The office's calendars and groups.
    s.Insert(QStringLiteral("FERIADO"), {{"DATA", QDate(today.year(), 8, 15)}, {"DESCRICAO", o.holiday}, {"TIPO", 3},
                                          {"UF", V(QStringLiteral("PA"))}, {"CIDADE", o.holidayCity}});
    s.Insert(QStringLiteral("GRUPO_CAE"), {{"CODIGO_GRUPO_CAE", 1}, {"DESCRICAO", o.caeGroup}, {"DIA_VENCIMENTO", 20},
                                            {"MES_VENCIMENTO", 1}, {"DIA_UTIL", 0}});
    s.Insert(QStringLiteral("GRUPO_ISS"), {{"CODIGO_GRUPO_ISS", 1}, {"DESCRICAO", o.issGroup}, {"DIA_VENCIMENTO", 10},
                                            {"MES_VENCIMENTO", 1}, {"DIA_UTIL", 0}});
    s.Insert(QStringLiteral("GRUPO_AUT"), {{"ID", 1}, {"CODIGO", s.Full("GRUPO_AUT.CODIGO", QStringLiteral("SAÚDE-01"))},
                                            {"NOME", o.authorisationGroup}});
    s.Insert(QStringLiteral("GRUPO_AUT_IMP"), {{"GRUPO_AUTID", 1}, {"IMPOSTOID", O::kOfficeTax}});
    s.Insert(QStringLiteral("GRUPO_AUT_USU"), {{"GRUPO_AUTID", 1}, {"USUARIOID", O::kUser}});

    // What the user log shows.
    s.Insert(QStringLiteral("USUARIO_LOG"),
             {{"USUARIOID", O::kUser}, {"MODULOID", 8}, {"DATA", today}, {"FORMNAME", V(QStringLiteral("frmAutorizarImpostosImportados"))},
              {"TELA", o.screenName},
              {"LOG", V(QStringLiteral("Autorização do imposto ") + o.taxTitle + QStringLiteral(" de ") + o.clientName)}});
    s.Commit();
    return o;
}

} // namespace tarvix::test
