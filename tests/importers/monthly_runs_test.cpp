// The month's runs of an office over a seeded database: the client import, the movement import
// and its second save, the e-Protocol candidate load and generation. Every query that a run
// repeats for each client or item must reach its rows through an index, and the rows the runs
// write stay exactly what they were.

#include <algorithm>
#include <cstdio>

#include <QHash>
#include <QPlainTextEdit>
#include <QStringList>

#include <gtest/gtest.h>

#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "importers/core/family/importer_family.h"
#include "platform/core/exception_message.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_trace.h"
#include "query_plans.h"
#include "support/office_fixture.h"
#include "taxes/eprotocol/dm_protocolo.h"
#include "taxes/eprotocol/protocol_candidates.h"

namespace tarvix {
namespace {

std::vector<TClienteOrigem> gMonthlyClients;
int gMonthlyRun = 0; // changes the figures of a second import of the month
std::function<void(const TClienteMovimento &)> gMonthlyReading; // called as each client's tax is read

// A source system of the test: PIS (4) one item, COFINS (5) one item per service code.
class TImportadorMensalTeste : public TImportador {
public:
    using TImportador::TImportador;

protected:
    std::vector<TClienteOrigem> LeClientes() override { return gMonthlyClients; }
    std::vector<TMovimentoImposto> LeImpostos(const TInfoImportMov &info, const TClienteMovimento &cliente,
                                              const TImpostoCliente &imposto) override
    {
        if (gMonthlyReading)
            gMonthlyReading(cliente);
        std::vector<TMovimentoImposto> items;
        const QStringList codes = imposto.IMPOSTOID == 5 ? QStringList{"1.01", "1.02"} : QStringList{QString()};
        for (const QString &code : codes) {
            TMovimentoImposto m;
            LimpaMovimentoImposto(m);
            m.IMPOSTOID = imposto.IMPOSTOID;
            m.VENCIMENTO = QDate(info.Ano, info.Mes, 1).addMonths(1).addDays(19);
            m.VALOR = Currency::FromDouble(cliente.ID % 100 * 10 + imposto.IMPOSTOID + gMonthlyRun + code.size());
            m.CODIGO_SERVICO = code;
            m.ALIQUOTA = code.isEmpty() ? Currency() : Currency::FromDouble(2);
            m.OBS = QStringLiteral("lido %1").arg(gMonthlyRun);
            items.push_back(m);
        }
        return items;
    }
};

class MonthlyRuns : public test::OfficeFormTest {
protected:
    void SetUp() override
    {
        OfficeFormTest::SetUp();
        gMonthlyClients.clear();
        gMonthlyRun = 0;
        // 801 consolidates its branch 802; 803 has May's history and an authorised June PIS;
        // 804 is not released for the imports, which does not keep it out of a run over every client.
        QStringList seed{
            "insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, IMPORTAR_DADOS, CONSOLIDAR_MAT_FIL) values "
            "(801, 'C01', 'UM', '11222333000181', '1', 'S')",
            "insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, IMPORTAR_DADOS) values (802, 'C02', 'DOIS', '11222333000262', '1')",
            "insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, IMPORTAR_DADOS) values (803, 'C03', 'TRES', '44555666000199', '1')",
            "insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, IMPORTAR_DADOS) values (804, 'C04', 'QUATRO', '77888999000100', '0')",
            "insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, ORIGEM, "
            "AUTORIZADO) values (9001, 803, 4, 5, 2024, 7, 'I', '1')",
            "insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, ORIGEM, "
            "AUTORIZADO) values (9002, 803, 4, 6, 2024, 8, 'I', '1')",
            "insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, ORIGEM, "
            "AUTORIZADO) values (9003, 803, 5, 5, 2024, 9, 'I', '0')",
            "insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, EMAIL, TUDO, DESATIVADO) values "
            "(901, 801, 'zeca', 'zeca@um.com.br', 'S', 'F')",
            "insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, EMAIL, TUDO, DESATIVADO) values "
            "(902, 801, 'ana', 'ana@um.com.br', 'S', 'F')",
            "insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, EMAIL, TUDO, DESATIVADO) values "
            "(903, 803, 'bia', 'bia@tres.com.br', 'S', 'F')"};
        for (const auto &[client, tax] : {std::pair{803, 5}, {801, 4}, {801, 5}, {802, 4}, {802, 5}, {803, 4}, {804, 4}})
            seed << QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (%1, %2)").arg(client).arg(tax);
        Exec(seed);
        RegisterImportador(QStringLiteral("TdmImportacaoMensalTeste"), [](QObject *owner) -> TImportador * {
            return TClsDataModule::Create<TImportadorMensalTeste>(owner);
        }, true);
    }
    void TearDown() override
    {
        gMonthlyReading = {};
        SetFbTraceHook({});
        UnregisterImportador(QStringLiteral("TdmImportacaoMensalTeste"));
        OfficeFormTest::TearDown();
    }

    QStringList ImportMovement()
    {
        TImportador *importer = CreateImportador(QStringLiteral("TdmImportacaoMensalTeste"), nullptr);
        QPlainTextEdit log;
        TInfoImportMov info;
        info.Ano = 2024;
        info.Mes = 6;
        importer->ImportaMovimento(info, &log);
        importer->Free();
        return log.toPlainText().split(QLatin1Char('\n'));
    }
    void ImportClients()
    {
        TImportador *importer = CreateImportador(QStringLiteral("TdmImportacaoMensalTeste"), nullptr);
        importer->ImportaClientes();
        importer->Free();
    }
    // The month's candidates, then one e-Protocol for each candidate with taxes and users.
    QList<TClienteCandidato> Generate()
    {
        TOrvIBTransaction tr;
        tr.SetDefaultDatabase(module_->dbMain());
        tr.SetParams(ReadCommittedParams());
        tr.StartTransaction();
        const QList<TClienteCandidato> candidates = CarregaCandidatosProtocolo(tr.Handle(), 2024, 6, 0);
        QList<TProtocoloItem> items;
        for (const TClienteCandidato &c : candidates) {
            TProtocoloItem p;
            p.ClienteID = c.ClienteID;
            p.Titulo = c.Titulo();
            p.Ano = 2024;
            p.Mes = 6;
            for (const TImpostoCandidato &t : c.Impostos)
                p.Impostos << TImpostoItem{t.ID, t.AnexoID};
            for (const TUsuarioPortal &u : c.Usuarios)
                p.Usuarios << u.ID;
            items << p;
        }
        TdmProtocolo dm(module_->dbMain());
        EXPECT_TRUE(dm.GenerateProtocols(items, &tr)) << dm.LastError().toStdString();
        tr.Commit();
        return candidates;
    }
    // The rows of a query, one text per row.
    QStringList Dump(const QString &sql)
    {
        QStringList out;
        for (const QVariantList &row : Rows(sql)) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << (v.isNull() ? QStringLiteral("-") : v.toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};

// Each stage is traced; a text executed more than once in one stage runs per client or per item.
TEST_F(MonthlyRuns, QueriesRepeatedPerClientOrItemReachTheirRowsThroughAnIndex)
{
    QStringList repeated;
    {
        test::RepeatedQueries traced;
        const auto stage = [&](const char *name, const std::function<void()> &run) {
            traced.Clear();
            run();
            repeated << traced.Repeated();
            EXPECT_FALSE(traced.Empty()) << name;
        };
        gMonthlyClients = {{QStringLiteral("C01"), QStringLiteral("UM LTDA"), {}},
                           {QStringLiteral("C05"), QStringLiteral("CINCO"), {{QStringLiteral("UF"), QStringLiteral("SP")}}},
                           {QStringLiteral("C03"), QStringLiteral("TRES"), {}}};
        stage("clientes", [&] { ImportClients(); });
        stage("movimento", [&] { ImportMovement(); });
        gMonthlyRun = 1;
        stage("regravação", [&] { ImportMovement(); });
        Exec(QStringLiteral("update IMPOSTO_DISPONIVEL set AUTORIZADO = '1' where MESREFERENCIA = 6"));
        stage("e-Protocolos", [&] { Generate(); });
    }
    repeated.removeDuplicates();
    ASSERT_FALSE(repeated.isEmpty());
    const QStringList plans = test::ExpectIndexedPlans(module_->dbMain(), repeated);
    EXPECT_TRUE(std::any_of(plans.begin(), plans.end(),
                            [](const QString &plan) { return plan.contains(QStringLiteral("IDX_IPD_CLIENTE_REF")); }));
}

// The movement's check of authorised taxes, over a table of rows (the month's and its history,
// clients released for the imports or not, authorised or not, in an e-Protocol or not, imported
// or typed) and of items: one item at a time and all of them in one run give the same answers,
// and the run reads each client's rows once, as its items begin, so that a tax another
// workstation authorises while the run goes is refused for the clients read after it.
TEST_F(MonthlyRuns, AuthorisedItemCheckAnswersPerClientAsPerItem)
{
    Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (805, 'C05', 'CINCO', '1')"),
          QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (806, 'C06', 'SEIS', '0')")});
    QStringList seed;
    // ID, client, tax, month, year, authorised, protocol, service code, rate, quota, origin
    for (const char *values : {"9101, 805, 4, 6, 2024, '1', null, null, null, null, 'I'",
                               "9102, 805, 5, 6, 2024, '1', 55, '1.01 ', 2, null, 'I'",
                               "9103, 805, 5, 6, 2024, '0', null, '1.02', 2, null, 'I'",
                               "9104, 805, 6, 6, 2024, '1', 0, null, null, '1', 'I'",
                               "9105, 805, 7, 5, 2024, '1', null, null, null, null, 'I'",
                               "9106, 805, 7, 6, 2023, '1', null, null, null, null, 'I'",
                               "9107, 805, 8, 6, 2024, '1', null, null, null, null, 'D'",
                               "9108, 806, 4, 6, 2024, '1', null, null, null, null, 'I'",
                               "9109, 805, 10, 6, 2024, null, null, null, null, null, 'I'",
                               "9110, 805, 11, 6, 2024, '1', null, '2.01', null, null, 'I'"})
        seed << QStringLiteral("insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, "
                               "AUTORIZADO, PROTOCOLOID, CODIGO_SERVICO, ALIQUOTA, QUOTA, ORIGEM) values (%1)")
                    .arg(QLatin1String(values));
    Exec(seed);
    const QString authorised = QStringLiteral("Este imposto já está autorizado.");
    const QString inProtocol = QStringLiteral("Este imposto já pertence a um protocolo e está autorizado.");
    const QString refused = QStringLiteral("*"); // the engine's own error
    struct Case {
        int client, tax;
        QString code;
        double rate;
        QString quota, expected;
    };
    const QList<Case> cases{
        {805, 4, {}, 0, {}, authorised},
        {805, 5, QStringLiteral("1.01"), 2, {}, inProtocol},
        {805, 5, QStringLiteral("1.01   "), 2, {}, inProtocol},
        {805, 5, QStringLiteral("1.01"), 3, {}, {}},
        {805, 5, QStringLiteral("1.02"), 2, {}, {}},
        {805, 5, {}, 0, {}, inProtocol},
        {805, 6, {}, 0, QStringLiteral("1"), authorised},
        {805, 6, {}, 0, QStringLiteral("2"), {}},
        {805, 6, {}, 0, {}, authorised},
        {805, 7, {}, 0, {}, {}},
        {805, 8, {}, 0, {}, {}},
        {806, 4, {}, 0, {}, authorised},
        {805, 10, {}, 0, {}, {}},
        {805, 11, QStringLiteral("2.01"), 0, {}, {}},
        {805, 11, {}, 0, {}, authorised},
        {805, 4, QStringLiteral("  "), 0, {}, {}},   // blanks: an empty code, which the row has not
        {805, 6, {}, 0, QStringLiteral(" "), {}},
        {805, 4, QString(21, QLatin1Char('9')), 1, {}, refused},
        {806, 5, {}, 0, {}, {}},
        {805, 4, {}, 0, {}, authorised},
    };
    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(module_->dbMain());
    tr.SetParams(ReadCommittedParams());
    tr.StartTransaction();
    const auto answer = [](const std::function<void()> &check) {
        try {
            check();
            return QString();
        } catch (const std::exception &e) {
            const QString text = ExceptionMessage(e);
            return text.startsWith(QStringLiteral("Este imposto")) ? text : QStringLiteral("*");
        }
    };
    const auto itemOf = [](const Case &c) {
        TMovimentoImposto m;
        m.IMPOSTOID = c.tax;
        m.CODIGO_SERVICO = c.code;
        m.ALIQUOTA = Currency::FromDouble(c.rate);
        m.QUOTA = c.quota;
        return m;
    };
    int executed = 0;
    SetFbTraceHook([&executed](const QString &, const QStringList &) { ++executed; });
    TVerificaAutorizacao run(&tr);
    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const TMovimentoImposto m = itemOf(c);
        EXPECT_EQ(answer([&] { VerificaImpostoAutorizado(&tr, c.client, 6, 2024, m); }), c.expected) << "case " << i;
        EXPECT_EQ(answer([&] { run.Verifica(c.client, 6, 2024, m); }), c.expected) << "run, case " << i;
    }
    // One read per item alone; in the run, one per client's turn (805, 806, 805, 806, 805) and
    // one for the value too long for its column.
    const int alone = int(cases.size());
    EXPECT_EQ(executed, alone + 6);

    // Another workstation authorises taxes of both clients while the run is on 805: each is
    // refused when its client's items begin again.
    run.Verifica(805, 6, 2024, itemOf({805, 12, {}, 0, {}, {}}));
    Exec({QStringLiteral("insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, "
                         "AUTORIZADO, ORIGEM) values (806, 12, 6, 2024, '1', 'I')"),
          QStringLiteral("insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, "
                         "AUTORIZADO, ORIGEM) values (805, 13, 6, 2024, '1', 'I')")});
    executed = 0;
    EXPECT_EQ(answer([&] { run.Verifica(806, 6, 2024, itemOf({806, 12, {}, 0, {}, {}})); }), authorised);
    EXPECT_EQ(answer([&] { run.Verifica(805, 6, 2024, itemOf({805, 13, {}, 0, {}, {}})); }), authorised);
    SetFbTraceHook({});
    EXPECT_EQ(executed, 2);
    tr.Rollback();
}

// The save writes from the rows read as each client's items were checked (one read of each
// client's month per run); another workstation
// deletes one of C03's rows and puts another in an e-Protocol while the run reads C04: the save
// finds nothing to update there, reads C03's rows again and writes as it would have: the deleted
// row's item inserted anew, the e-Protocol's row left as it is.
TEST_F(MonthlyRuns, SaveReadsAgainTheRowsChangedSinceTheClientWasRead)
{
    // Each client's month is read once for the check and the save together.
    int reads = 0;
    SetFbTraceHook([&reads](const QString &sql, const QStringList &) {
        reads += sql.startsWith(QStringLiteral("select")) && sql.contains(QStringLiteral("from IMPOSTO_DISPONIVEL where CLIENTEID"));
    });
    ImportMovement();
    EXPECT_EQ(reads, 4);
    reads = 0;
    gMonthlyRun = 1;
    bool changed = false;
    gMonthlyReading = [&](const TClienteMovimento &cliente) {
        if (cliente.ID != 804 || changed)
            return;
        changed = true;
        Exec({QStringLiteral("delete from IMPOSTO_DISPONIVEL where CLIENTEID = 803 and MESREFERENCIA = 6 and "
                             "CODIGO_SERVICO = '1.01'"),
              QStringLiteral("update IMPOSTO_DISPONIVEL set AUTORIZADO = '1', PROTOCOLOID = 77 where CLIENTEID = 803 "
                             "and MESREFERENCIA = 6 and CODIGO_SERVICO = '1.02'")});
    };
    const QStringList log = ImportMovement();
    SetFbTraceHook({});
    EXPECT_TRUE(changed);
    EXPECT_EQ(reads, 5); // C03's rows read again by the save
    EXPECT_EQ(log.last(), QStringLiteral("        PIS=>[OK]"));
    EXPECT_EQ(Dump(QStringLiteral("select IMPOSTOID, MESREFERENCIA, VALOR, trim(CODIGO_SERVICO), AUTORIZADO, PROTOCOLOID, "
                                  "OBS from IMPOSTO_DISPONIVEL where CLIENTEID in (803, 804) order by CLIENTEID, "
                                  "IMPOSTOID, MESREFERENCIA, CODIGO_SERVICO"))
                  .join(QLatin1Char(' '))
                  .toStdString(),
              "4|5|7|-|1|-|- 4|6|8|-|1|-|- 5|5|9|-|0|-|- 5|6|40|1.01|-|-|lido 1 5|6|39|1.02|1|77|lido 0 "
              "4|6|45||-|-|lido 1");
}

TEST_F(MonthlyRuns, SeededMonthWritesTheSameRows)
{
    const std::string lines = "ANO[2024] MES[6]\n"
                              "Importando empresa C01...\n"
                              "        PIS=>[OK]\n"
                              "        COFINS=>[OK]\n"
                              "Importando empresa C02...\n"
                              "        PIS=>[OK]\n"
                              "        COFINS=>[OK]\n"
                              "Importando empresa C03...\n"
                              "        COFINS=>[OK]\n"
                              "        [ERRO]PIS=>Este imposto já está autorizado.\n"
                              "Importando empresa C04...\n"
                              "        PIS=>[OK]";
    const QStringList first = ImportMovement();
    EXPECT_EQ(first.join(QLatin1Char('\n')).toStdString(), lines);
    gMonthlyRun = 1;
    const QStringList second = ImportMovement();
    EXPECT_EQ(second.join(QLatin1Char('\n')).toStdString(), lines);
    const QString taxes = QStringLiteral(
        "select CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, VENCIMENTO, trim(CODIGO_SERVICO), ALIQUOTA, "
        "AUTORIZADO, PROTOCOLOID, OBS from IMPOSTO_DISPONIVEL order by CLIENTEID, IMPOSTOID, ANOREFERENCIA, "
        "MESREFERENCIA, CODIGO_SERVICO, ID");
    // the branch's taxes went into its head office; 803's authorised PIS and May's rows stay as they were
    EXPECT_EQ(Dump(taxes),
              (QStringList{"801|4|6|2024|40|2024-07-20||0|-|-|lido 1", "801|5|6|2024|50|2024-07-20|1.01|2|-|-|lido 1",
                           "801|5|6|2024|50|2024-07-20|1.02|2|-|-|lido 1", "803|4|5|2024|7|-|-|-|1|-|-",
                           "803|4|6|2024|8|-|-|-|1|-|-", "803|5|5|2024|9|-|-|-|0|-|-",
                           "803|5|6|2024|40|2024-07-20|1.01|2|-|-|lido 1",
                           "803|5|6|2024|40|2024-07-20|1.02|2|-|-|lido 1",
                           "804|4|6|2024|45|2024-07-20||0|-|-|lido 1"}));

    Exec(QStringLiteral("update IMPOSTO_DISPONIVEL set AUTORIZADO = '1' where MESREFERENCIA = 6"));
    const QList<TClienteCandidato> candidates = Generate();
    QStringList offered;
    for (const TClienteCandidato &c : candidates) {
        QStringList parts{c.Titulo()};
        for (const TImpostoCandidato &t : c.Impostos)
            parts << QStringLiteral("%1:%2").arg(t.ImpostoID).arg(t.Valor.ToPlainText());
        for (const TUsuarioPortal &u : c.Usuarios)
            parts << u.Usuario;
        offered << parts.join(QLatin1Char(' '));
    }
    EXPECT_EQ(offered, (QStringList{"C01 - UM 4:40 5:50 5:50 ana zeca", "C03 - TRES 4:8 5:40 5:40 bia",
                                      "C04 - QUATRO 4:45"}));
    EXPECT_EQ(Dump(QStringLiteral("select P.CLIENTEID, P.MESREFERENCIA, P.ANOREFERENCIA, (select list(IMPOSTOID) from "
                                  "(select I.IMPOSTOID from IMPOSTO_DISPONIVEL I where I.PROTOCOLOID = P.ID order by "
                                  "I.IMPOSTOID)), (select list(TARVIX_USUARIOID) from (select U.TARVIX_USUARIOID from "
                                  "PROTOCOLO_USUARIO U where U.PROTOCOLOID = P.ID order by U.ID)) from PROTOCOLO P "
                                  "order by P.ID")),
              (QStringList{"801|6|2024|4,5,5|902,901", "803|6|2024|4,5,5|903", "804|6|2024|4|-"}));
    EXPECT_EQ(LogTexts(QStringLiteral("frmImportarMovimento")),
              QStringList(2, QStringLiteral("Importa Movimentos Empresa:  | Ref.: 6/2024")));
    EXPECT_EQ(LogTexts(QStringLiteral("frmManutencaoProtocolo")).size(), 3);
}

} // namespace
} // namespace tarvix
