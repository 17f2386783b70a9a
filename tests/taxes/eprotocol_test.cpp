// e-Protocols in the database: what a month offers, the generation of a run (IDMD5, users,
// taxes, one transaction for all of it), the consistency rules, and the cancellation with its
// cancelled taxes, marks and history.
#include <algorithm>

#include <gtest/gtest.h>

#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_trace.h"
#include "support/office_fixture.h"
#include "taxes/eprotocol/dm_protocolo.h"
#include "taxes/eprotocol/protocol_cancel.h"
#include "taxes/eprotocol/protocol_candidates.h"
#include "taxes/eprotocol/protocol_items.h"

namespace tarvix {
namespace {

// Runs the e-Protocol routines against a seeded office database and reads the tables back to check
// what they left there. The fixture seeds clients and portal users, Tax adds rows for March 2024,
// and Candidates asks what that month offers. Generation joins free taxes to a protocol and
// cancellation takes them off again, so PROTOCOLOID in IMPOSTO_DISPONIVEL is the state that links
// the tests. A tax must be inserted before the call that is to see it, and the expected row
// numbers depend on the order of insertion.
class EProtocol : public test::OfficeFormTest {
protected:
    void SetUp() override
    {
        OfficeFormTest::SetUp();
        // Bia has routine 1 with status 2 and Caio has routine 2 with status 1. The month's offer
        // takes the first as a signer and leaves out the second, so changing either row changes
        // the expected user list.
        Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS, UTILIZA_QUOTA) values "
                             "(501, 'ALFA', 'Alfa Ltda', '1', '1')"),
              QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (502, 'BETA', 'Beta SA', '1')"),
              QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (503, 'GAMA', 'Gama ME', '1')"),
              // Alfa: one who may sign everything, one with the taxes' routine, one without it,
              // one deactivated. Beta: one with everything. Gama: nobody.
              QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, EMAIL, TUDO, DESATIVADO) values "
                             "(601, 501, 'ana', 'ana@alfa.com.br', 'S', 'F')"),
              QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, EMAIL, TUDO, DESATIVADO) values "
                             "(602, 501, 'bia', 'bia@alfa.com.br', 'N', 'F')"),
              QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, EMAIL, TUDO, DESATIVADO) values "
                             "(603, 501, 'caio', 'caio@alfa.com.br', 'N', 'F')"),
              QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, EMAIL, TUDO, DESATIVADO) values "
                             "(604, 501, 'davi', 'davi@alfa.com.br', 'S', 'T')"),
              QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, EMAIL, TUDO) values "
                             "(605, 502, 'eva', 'eva@beta.com.br', 'S')"),
              QStringLiteral("insert into TARVIX_USUARIO_ROTINA (TARVIX_USUARIOID, TARVIX_ROTINAID, STATUS) values "
                             "(602, 1, 2)"),
              QStringLiteral("insert into TARVIX_USUARIO_ROTINA (TARVIX_USUARIOID, TARVIX_ROTINAID, STATUS) values "
                             "(603, 2, 1)")});
        admin_ = module_->CmSQLGlobals()->UsuarioID();
    }

    // Inserts one tax of 03/2024 and returns its ID. A negative `usuario` stands for the logged-in
    // user, while 0 is stored as 0 and so belongs to nobody logged in. `extra` and `extraValues`
    // are pasted straight after the last column and the last value, so both must begin with a
    // comma and name the same number of items in the same order.
    int Tax(int cliente, int imposto, const QString &autorizado, double valor, int protocolo = 0, int usuario = -1,
            const QString &extra = QString(), const QString &extraValues = QString())
    {
        const int id = ++lastTax_;
        // QString::arg fills the lowest-numbered marker left, so the order of the calls below must
        // follow the numbers: %1 takes the extra columns, %2 the ID, and so on to %9 for the extra
        // values. A new marker in the middle shifts those after it.
        Exec(QStringLiteral("insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, "
                            "VALOR, VENCIMENTO, AUTORIZADO, ORIGEM, PROTOCOLOID, USUARIOID%1) values (%2, %3, %4, 3, 2024, "
                            "%5, '2024-04-19', '%6', 'I', %7, %8%9)")
                 .arg(extra)
                 .arg(id)
                 .arg(cliente)
                 .arg(imposto)
                 .arg(valor)
                 .arg(autorizado)
                 .arg(protocolo)
                 .arg(usuario < 0 ? admin_ : usuario)
                 .arg(extraValues));
        return id;
    }

    // Reads the offer of 03/2024 in a transaction of its own and returns a list that is used after
    // that transaction has ended. With `onlyUser` at 0 the taxes of all users count; another value
    // keeps the taxes entered by that user.
    QList<TClienteCandidato> Candidates(int onlyUser = 0)
    {
        TOrvIBTransaction tr;
        tr.SetDefaultDatabase(module_->dbMain());
        tr.SetParams(ReadCommittedParams());
        tr.StartTransaction();
        QList<TClienteCandidato> list = CarregaCandidatosProtocolo(tr.Handle(), 2024, 3, onlyUser);
        // There is nothing to keep from a read, so the transaction is rolled back instead of
        // committed.
        tr.Rollback();
        return list;
    }

    int admin_ = 0;
    // Tax IDs count up from here, so the first tax of a test is 9001. They stay below 100000,
    // which the sort keys of the history test rely on.
    int lastTax_ = 9000;
};

TEST(EProtocolItems, IdMd5AndConsistencyRules)
{
    // md5("123" "45" "2024/03/02" "ana"), lower case
    EXPECT_EQ(ProtocoloIDMD5(123, 45, QDate(2024, 3, 2), QStringLiteral("ana")),
              QStringLiteral("57f7785e590045e1786beaba84849119"));

    // An empty list is itself an error and gives this single message.
    EXPECT_EQ(ValidaProtocolos({}),
              QStringList{QStringLiteral("Não há clientes selecionados para a geração de e-Protocolos.")});
    // Builds an item in which the first `withGuide` taxes carry a nonzero guide number (100, 101
    // and so on) and the others carry 0, meaning no attachment. This lets the tests vary the
    // number of taxes and of attachments separately.
    auto item = [](const QString &titulo, int taxes, int withGuide, int users) {
        TProtocoloItem p;
        p.Titulo = titulo;
        for (int i = 0; i < taxes; ++i)
            p.Impostos << TImpostoItem{i + 1, i < withGuide ? 100 + i : 0};
        for (int i = 0; i < users; ++i)
            p.Usuarios << 600 + i;
        return p;
    };
    // Nineteen attachments are the last accepted number; the next case starts at twenty.
    EXPECT_TRUE(ValidaProtocolos({item("A - a", 19, 19, 1)}).isEmpty());
    // The limit counts attachments and not taxes: A fails with 20 of 20, while E passes with 25
    // taxes because 19 have a guide. D lacks both users and taxes but gives one message, the one
    // about users, so that check comes before the one about taxes. The messages follow the order
    // of the items.
    EXPECT_EQ(ValidaProtocolos({item("A - a", 20, 20, 1), item("B - b", 2, 0, 0), item("C - c", 0, 0, 1),
                                item("D - d", 0, 0, 0), item("E - e", 25, 19, 1)}),
              QStringList({QStringLiteral("Desculpe o máximo permitido de impostos com anexo é 19:A - a"),
                           QStringLiteral("Não há usuários:B - b"), QStringLiteral("Não há impostos:C - c"),
                           QStringLiteral("Não há usuários:D - d")}));
}

TEST_F(EProtocol, MonthOffersFreeAuthorisedTaxesAndTheUsersWhoMaySign)
{
    const int pis = Tax(501, 4, QStringLiteral("1"), 100.5);
    Tax(501, 5, QStringLiteral("0"), 80);                  // not authorised
    Tax(501, 8, QStringLiteral("1"), 70, 77);              // already in a protocol
    // The interest and the previous residue are added to the value: 200 + 12.34 + 1 = 213.34.
    const int irpj = Tax(501, 6, QStringLiteral("1"), 200, 0, -1, QStringLiteral(", VALOR_JUROS, QUOTA, RESIDUO_ANTERIOR"),
                         QStringLiteral(", 12.34, '2', 1"));
    // For this tax the offered value includes BASE_CALCULO: 300 + 45 = 345. The user is 0, as for
    // Gama's tax below, which keeps both clients out of the offer limited to the logged-in user.
    const int gps = Tax(502, 14, QStringLiteral("1"), 300, 0, 0, QStringLiteral(", BASE_CALCULO, ATRASADO"),
                        QStringLiteral(", 45, 'F'"));
    Tax(503, 10, QStringLiteral("1"), 50, 0, 0);

    const QList<TClienteCandidato> all = Candidates();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].Titulo(), QStringLiteral("ALFA - Alfa Ltda"));
    ASSERT_EQ(all[0].Impostos.size(), 2);
    EXPECT_EQ(all[0].Impostos[0].ID, pis);
    EXPECT_EQ(all[0].Impostos[1].ID, irpj);
    EXPECT_EQ(all[0].Impostos[1].Valor, Currency::FromDouble(213.34)); // 200 + 1 + quota interest
    EXPECT_TRUE(all[0].Impostos[0].Origem.startsWith(QStringLiteral("Importador:")));
    QStringList users;
    for (const TUsuarioPortal &u : all[0].Usuarios)
        users << u.Usuario;
    // Davi may sign everything but is deactivated, and Caio lacks the needed routine, so two of
    // Alfa's four users remain.
    EXPECT_EQ(users, QStringList({"ana", "bia"}));
    EXPECT_EQ(all[0].Usuarios[0].Descricao(), QStringLiteral("Usuário: (ana) E-mail: (ana@alfa.com.br)"));
    // value(0) gives a default element when the list is empty, so a missing tax fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(all[1].Impostos.value(0).ID, gps);
    EXPECT_EQ(all[1].Impostos.value(0).Valor, Currency::FromDouble(345));
    // A client without anyone to sign is still offered, with an empty user list; the refusal comes
    // later, from ValidaProtocolos.
    EXPECT_TRUE(all[2].Usuarios.isEmpty());

    // Only the taxes the logged-in user entered.
    const QList<TClienteCandidato> mine = Candidates(admin_);
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].ClienteID, 501);
}

// Which rows the month offers, over a table of rows of the month and of its history, of
// clients released for the imports and not, authorised or not, free or in an e-Protocol, entered
// by the logged-in user or another; and the month's clients are reached by client through the
// index (a read of IMPOSTO_DISPONIVEL whole would grow with every month of history).
TEST_F(EProtocol, MonthOffersTheSameRowsWhateverTheHistory)
{
    // The code AAA sorts before ALFA, so Alfa is the second client in the checks by index below.
    // Client 505 has rows of other months alone and must not appear, not even with an empty tax
    // list.
    Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (504, 'AAA', 'Não liberada', '0')"),
          QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (505, 'DELTA', 'Só histórico', '1')"),
          QStringLiteral("insert into USUARIO (ID, USUARIO, PRIMEIRO_NOME, ULTIMO_NOME) values (77, 'OUTRO', 'Rui', 'Paz')")});
    // One tax row to insert, together with whether each of the two offers must contain it. The two
    // literals go into the SQL unquoted by the template, so a null can be written as well as a
    // quoted value.
    struct Row {
        int cliente, imposto, mes, ano;
        const char *autorizado; // SQL literal
        const char *protocolo;  // SQL literal
        int usuario;            // 0: the logged-in user
        bool all, mine;         // offered with "only my taxes" unticked / ticked
    };
    // PROTOCOLOID counts as free both when null and when 0, and AUTORIZADO counts as not
    // authorised both when '0' and when null, so the table holds each form. The position of a row
    // fixes its ID: the first gets 9001, the second 9002.
    const Row rows[] = {
        {501, 8, 3, 2024, "'1'", "null", 0, true, true},
        {501, 4, 3, 2024, "'1'", "0", 0, true, true},
        {501, 4, 3, 2024, "'1'", "0", 77, true, false},  // same tax twice, another user's
        {501, 5, 3, 2024, "'1'", "12", 0, false, false}, // in an e-Protocol
        {501, 6, 3, 2024, "'0'", "null", 0, false, false},
        {501, 7, 3, 2024, "null", "0", 0, false, false},
        {501, 4, 3, 2023, "'1'", "0", 0, false, false},  // history: other year, other month
        {501, 4, 2, 2024, "'1'", "null", 0, false, false},
        {501, 4, 4, 2024, "'1'", "null", 0, false, false},
        {502, 14, 3, 2024, "'1'", "null", 77, true, false},
        {503, 10, 3, 2024, "'1'", "12", 0, false, false},
        {504, 10, 3, 2024, "'1'", "null", 0, true, true},  // not released for the imports
        {505, 10, 2, 2024, "'1'", "null", 0, false, false},
        {505, 10, 3, 2023, "'1'", "null", 0, false, false},
    };
    // Tax and row are packed into one number, tax * 100000 + ID, so that plain sorting orders by
    // client code, then tax, then ID. Alfa's rows become 409002, 409003 and 809001, although the
    // row of tax 8 was inserted first.
    QList<QPair<QString, int>> expectedAll, expectedMine; // (client code, row id) in offer order
    QStringList seed;
    for (const Row &r : rows) {
        const int id = ++lastTax_;
        seed << QStringLiteral("insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, "
                               "VALOR, AUTORIZADO, ORIGEM, PROTOCOLOID, USUARIOID) values (%1, %2, %3, %4, %5, 10, %6, 'D', "
                               "%7, %8)")
                    .arg(id)
                    .arg(r.cliente)
                    .arg(r.imposto)
                    .arg(r.mes)
                    .arg(r.ano)
                    .arg(QLatin1String(r.autorizado), QLatin1String(r.protocolo))
                    .arg(r.usuario ? r.usuario : admin_);
        const QString code = Scalar(QStringLiteral("select CODIGO from CLIENTE where ID = %1").arg(r.cliente)).toString();
        if (r.all)
            expectedAll << qMakePair(code, r.imposto * 100000 + id);
        if (r.mine)
            expectedMine << qMakePair(code, r.imposto * 100000 + id);
    }
    Exec(seed);
    std::sort(expectedAll.begin(), expectedAll.end());
    std::sort(expectedMine.begin(), expectedMine.end());
    // Flattens an offer into the same pairs without sorting it, so the comparison checks the order
    // as well as the content. It also fails on a client listed without taxes.
    const auto offered = [](const QList<TClienteCandidato> &list) {
        QList<QPair<QString, int>> out;
        for (const TClienteCandidato &c : list) {
            EXPECT_FALSE(c.Impostos.isEmpty()) << c.Codigo.toStdString();
            for (const TImpostoCandidato &t : c.Impostos)
                out << qMakePair(c.Codigo, t.ImpostoID * 100000 + t.ID);
        }
        return out;
    };
    QStringList executed;
    // The hook keeps a reference to `executed` and gathers the SQL of the unfiltered offer. It is
    // removed straight after that call, so later statements do not join the list and the hook
    // cannot outlive the local variable.
    SetFbTraceHook([&executed](const QString &sql, const QStringList &) { executed << sql; });
    const QList<TClienteCandidato> all = Candidates();
    SetFbTraceHook({});
    EXPECT_EQ(offered(all), expectedAll);
    EXPECT_EQ(offered(Candidates(admin_)), expectedMine);
    // The other user's origin text is not the logged-in user's, though both entered tax 4.
    ASSERT_GE(all.size(), 2);
    // Alfa's offer is 9002, 9003 and 9001 in that order, so index 1 is the row of user 77 and
    // indexes 0 and 2 are the logged-in user's. Equal origin texts at 0 and 2 show that the text
    // follows the user and not the tax.
    ASSERT_EQ(all[1].Impostos.size(), 3);
    EXPECT_EQ(all[1].Impostos[1].Origem, QStringLiteral("Digitador:Rui Paz"));
    EXPECT_NE(all[1].Impostos[0].Origem, all[1].Impostos[1].Origem);
    EXPECT_EQ(all[1].Impostos[0].Origem, all[1].Impostos[2].Origem);

    // Without any captured statement the loop below would pass having checked nothing.
    ASSERT_FALSE(executed.isEmpty());
    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(module_->dbMain());
    tr.SetParams(ReadCommittedParams());
    tr.StartTransaction();
    // Each captured statement is prepared again, without running it, to read its plan. The
    // statement object ends with each turn of the loop, before the transaction it uses is rolled
    // back.
    for (const QString &sql : executed) {
        FbStatement st(&tr.Handle());
        st.Prepare(sql);
        // NATURAL in a Firebird plan means that the table is read whole. The plan names the table
        // by its alias, so this check depends on the query keeping the alias IDP.
        EXPECT_FALSE(st.Plan().contains(QStringLiteral("IDP NATURAL"))) << sql.toStdString() << "\n"
                                                                        << st.Plan().toStdString();
    }
    tr.Rollback();
}

TEST_F(EProtocol, GenerationWritesTheRunAndAFailureKeepsNoneOfIt)
{
    const int a1 = Tax(501, 4, QStringLiteral("1"), 100);
    const int a2 = Tax(501, 5, QStringLiteral("1"), 80);
    const int b1 = Tax(502, 14, QStringLiteral("1"), 300);
    TdmProtocolo dm(module_->dbMain());
    // Builds an item of 03/2024 whose taxes have no guide, so the attachment limit plays no part
    // here.
    auto item = [](int cliente, const QString &titulo, QList<int> taxes, QList<int> users) {
        TProtocoloItem p;
        p.ClienteID = cliente;
        p.Titulo = titulo;
        p.Ano = 2024;
        p.Mes = 3;
        for (int t : taxes)
            p.Impostos << TImpostoItem{t, 0};
        p.Usuarios = users;
        return p;
    };

    // The second protocol names a tax of another client: the whole run is rolled back.
    QList<TProtocoloItem> bad{item(501, "ALFA - Alfa Ltda", {a1}, {601}), item(502, "BETA - Beta SA", {a2}, {605})};
    // The first item is valid and the second is not, so the zero counts below show that a failure
    // also undoes the protocol before it.
    EXPECT_FALSE(dm.GenerateProtocols(bad));
    EXPECT_FALSE(dm.LastError().isEmpty());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from PROTOCOLO")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from PROTOCOLO_USUARIO")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO_DISPONIVEL where PROTOCOLOID > 0")).toInt(), 0);

    // User 0 among the signers is skipped: the rows read back below are those of 601 and 602.
    QList<TProtocoloItem> run{item(501, "ALFA - Alfa Ltda", {a1}, {601, 602, 0}), item(502, "BETA - Beta SA", {b1}, {605})};
    ASSERT_TRUE(dm.GenerateProtocols(run)) << dm.LastError().toStdString();
    // Generation writes the new ID and the issue date back into the caller's list, and the
    // protocols of one run get consecutive numbers.
    EXPECT_EQ(run[1].ProtocoloID, run[0].ProtocoloID + 1);
    // The expected date comes from the database server, as the clock of the machine running the
    // test may show another day.
    const QDate today = Scalar(QStringLiteral("select current_date from RDB$DATABASE")).toDate();
    EXPECT_EQ(run[0].Emissao, today);
    const QList<QVariantList> p = Rows(QStringLiteral(
        "select ID, IDMD5, MESREFERENCIA, ANOREFERENCIA, TIPO, EMISSAO, USUARIOID, CLIENTEID, TUDO from PROTOCOLO order by ID"));
    ASSERT_EQ(p.size(), 2);
    // The hash uses the number the protocol has just received, its client, the issue date and the
    // login name, so it can be worked out again from the stored row.
    EXPECT_EQ(p[0][1].toString(), ProtocoloIDMD5(run[0].ProtocoloID, 501, today, QStringLiteral("ADMIN")));
    EXPECT_EQ(p[0][2].toInt(), 3);
    EXPECT_EQ(p[0][3].toInt(), 2024);
    EXPECT_EQ(p[0][4].toInt(), 1);
    EXPECT_EQ(p[0][6].toInt(), admin_);
    EXPECT_EQ(p[0][8].toString(), QStringLiteral("N"));
    EXPECT_EQ(Rows(QStringLiteral("select TARVIX_USUARIOID, CLIENTEID, ANOREFERENCIA, MESREFERENCIA from "
                                  "PROTOCOLO_USUARIO where PROTOCOLOID = %1 order by TARVIX_USUARIOID")
                       .arg(run[0].ProtocoloID)),
              (QList<QVariantList>{{601, 501, 2024, 3}, {602, 501, 2024, 3}}));
    // Only the ticked tax joined; the other stays free for a later protocol.
    EXPECT_EQ(Scalar(QStringLiteral("select PROTOCOLOID from IMPOSTO_DISPONIVEL where ID = %1").arg(a1)).toInt(),
              run[0].ProtocoloID);
    // A free tax may hold null or 0, and coalesce makes both read as 0.
    EXPECT_EQ(Scalar(QStringLiteral("select coalesce(PROTOCOLOID, 0) from IMPOSTO_DISPONIVEL where ID = %1").arg(a2)).toInt(), 0);
    // There are two history lines and not more, so the failed run left none behind either.
    EXPECT_EQ(LogTexts(QStringLiteral("frmManutencaoProtocolo")),
              QStringList({QStringLiteral("Geração do Protocolo No.%1").arg(run[0].ProtocoloID),
                           QStringLiteral("Geração do Protocolo No.%1").arg(run[1].ProtocoloID)}));
    // Beta's one tax is now in a protocol, so Beta leaves the offer, and Alfa stays with the tax
    // that was not ticked.
    ASSERT_EQ(Candidates().size(), 1);
    EXPECT_EQ(Candidates()[0].Impostos.size(), 1);
}

TEST_F(EProtocol, CancellationRecordsEachAuthorisedTaxAndMarksTheProtocol)
{
    Exec(QStringLiteral("insert into PROTOCOLO (ID, IDMD5, MESREFERENCIA, ANOREFERENCIA, TIPO, EMISSAO, USUARIOID, "
                        "CLIENTEID, TUDO) values (70, 'x', 3, 2024, 1, '2024-04-01', 1, 501, 'N')"));
    // An IRPJ of the first quarter: its period lies in March, the row belongs to March.
    Tax(501, 4, QStringLiteral("1"), 100, 70, -1, QStringLiteral(", VALOR_TOTAL"), QStringLiteral(", 130"));
    // A VALOR_TOTAL of 0 counts as not filled, so the cancelled record takes VALOR, 50. The tax
    // before it has a total of 130, which wins over its value of 100.
    Tax(501, 5, QStringLiteral("1"), 50, 70, -1, QStringLiteral(", VALOR_TOTAL"), QStringLiteral(", 0"));
    // The period ends in January but the cancelled record must still say March, since the
    // reference comes from the month and year of the row.
    Tax(501, 21, QStringLiteral("1"), 20, 70, -1, QStringLiteral(", PERIODO_APURACAO"), QStringLiteral(", '2024-01-31'"));
    // Not authorised, so it leaves no cancelled record, yet it must be gone from the protocol
    // afterwards like the others.
    Tax(501, 8, QStringLiteral("0"), 10, 70);
    // Belongs to protocol 71 and shows that the cancellation does not reach beyond its own
    // protocol.
    const int other = Tax(501, 9, QStringLiteral("1"), 10, 71);

    // Ten characters are too few for a reason and eleven are enough.
    EXPECT_FALSE(MotivoCancelamentoValido(QStringLiteral("1234567890")));
    EXPECT_TRUE(MotivoCancelamentoValido(QStringLiteral("12345678901")));

    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(module_->dbMain());
    tr.SetParams(ReadCommittedParams());
    // The text has 31 + 300 = 331 characters, more than the 255 that are stored, so the
    // cancellation has to cut it instead of failing.
    const QString motivo = QStringLiteral("Guia emitida com valor errado; ") + QString(300, QLatin1Char('x'));
    // The cancellation works inside the caller's transaction and leaves the commit to the caller;
    // the rows are read back after that commit.
    const TProtocoloCancelado p = CancelaProtocolo(&tr, 70, motivo, admin_);
    tr.Commit();
    EXPECT_EQ(p.Codigo, QStringLiteral("ALFA"));
    EXPECT_EQ(p.ClienteID, 501);
    EXPECT_EQ(p.Mes, 3);
    // The reference is stored as the first day of the month, and the three rows show the three
    // sources of the value: total 130, fallback 50, and 20 where no total was given.
    EXPECT_EQ(Rows(QStringLiteral("select IMPOSTOID, REFERENCIA, VENCIMENTO, VALOR from IMPOSTO_CANCELADO "
                                  "where PROTOCOLOID = 70 order by IMPOSTOID")),
              (QList<QVariantList>{{4, QDate(2024, 3, 1), QDate(2024, 4, 19), 130.0},
                                   {5, QDate(2024, 3, 1), QDate(2024, 4, 19), 50.0},
                                   {21, QDate(2024, 3, 1), QDate(2024, 4, 19), 20.0}}));
    const QList<QVariantList> mark =
        Rows(QStringLiteral("select CANCELADOPOR, CANCELADOEM, CANCELADOMOTIVO from PROTOCOLO where ID = 70"));
    EXPECT_EQ(mark[0][0].toInt(), admin_);
    EXPECT_TRUE(mark[0][1].toDate().isValid());
    EXPECT_EQ(mark[0][2].toString(), motivo.left(255));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO_DISPONIVEL where PROTOCOLOID = 70")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO_DISPONIVEL where ID = %1").arg(other)).toInt(), 1);
    EXPECT_EQ(LogTexts(QStringLiteral("frmManutencaoProtocolo")),
              QStringList{QStringLiteral("Cancelamento protocolo No. 70")});

    // A second cancellation and an unknown protocol are refused and write nothing.
    for (int id : {70, 99}) {
        // Each refused attempt gets a new transaction and rolls it back, so the second case does
        // not start from the state the first exception left.
        TOrvIBTransaction again;
        again.SetDefaultDatabase(module_->dbMain());
        again.SetParams(ReadCommittedParams());
        EXPECT_THROW(CancelaProtocolo(&again, id, motivo, admin_), std::exception);
        again.Rollback();
    }
    // The count covers the whole table, so a record written under either number would show: the
    // three from the first cancellation must be all there is.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO_CANCELADO")).toInt(), 3);
}

} // namespace
} // namespace tarvix
