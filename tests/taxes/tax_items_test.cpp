// Saving the imported taxes of a run: insert or update by the imported row's key, rows in an
// e-Protocol left alone, branches merged into the head office, and a refusal that undoes the run.
#include <gtest/gtest.h>

#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "support/office_fixture.h"
#include "taxes/items/tax_items.h"

namespace tarvix {
namespace {

Currency M(double v) { return Currency::FromDouble(v); }

// A record of April 2024 with its base set to ten times its value, so sums can be checked on both
// fields: merged values of 130.75 must come with a base of 1307.50.
TMovimentoImposto tax(int id, double valor, const QString &quota = {}, const QString &servico = {},
                      double aliquota = 0)
{
    TMovimentoImposto m;
    // Clearing comes first, as it would wipe the fields assigned after it.
    LimpaMovimentoImposto(m);
    m.IMPOSTOID = id;
    m.VALOR = M(valor);
    m.BASE_CALCULO = M(valor * 10);
    m.QUOTA = quota;
    m.CODIGO_SERVICO = servico;
    m.ALIQUOTA = M(aliquota);
    m.VENCIMENTO = QDate(2024, 5, 24);
    m.PERIODO_APURACAO = QDate(2024, 4, 30);
    return m;
}

// A client for the run with no taxes yet. The defaults put clients in the same company (one CNPJ
// root) and month, so a test changes just the argument that should keep a client apart; `head`
// marks the one that takes in the others' taxes.
TMovimentoImpostosClientes *clientItem(int id, const QString &root = QStringLiteral("12345678"), bool head = false,
                                       int mes = 4)
{
    auto *c = new TMovimentoImpostosClientes;
    c->Ano = 2024;
    c->Mes = mes;
    c->ClienteID = id;
    c->Codigo = QStringLiteral("C%1").arg(id);
    c->RaizCNPJ = root;
    c->ConsolidarMatFil = head;
    return c;
}

// Merges a run held in memory, with no database: a branch's tax goes to the head only when root,
// month, tax and quota agree and the tax may be consolidated.
TEST(TaxItems, ListAndConsolidation)
{
    TClientes run;
    auto *head = clientItem(1, QStringLiteral("12345678"), true);
    head->AdicionaMovimento(tax(4, 100.00));
    head->AdicionaMovimento(tax(13, 50.00));
    head->AdicionaMovimento(tax(6, 10.00, QStringLiteral("1")));
    auto *branch = clientItem(2);
    branch->AdicionaMovimento(tax(4, 30.50));
    branch->AdicionaMovimento(tax(13, 7.00));                   // ISS is not consolidable
    branch->AdicionaMovimento(tax(6, 3.00, QStringLiteral("2"))); // another quota
    auto *branch2 = clientItem(3);
    branch2->AdicionaMovimento(tax(4, 0.25));
    auto *otherMonth = clientItem(4, QStringLiteral("12345678"), false, 5);
    otherMonth->AdicionaMovimento(tax(4, 9.00));
    auto *otherRoot = clientItem(5, QStringLiteral("87654321"));
    otherRoot->AdicionaMovimento(tax(4, 9.00));
    for (auto *c : {head, branch, branch2, otherMonth, otherRoot})
        run.Adiciona(c);

    run.ConsolidaFiliais();

    // 100.00 of the head, 30.50 of the first branch and 0.25 of the second make 130.75; the two
    // amounts of 9.00 stay out, one for its month and one for its root.
    EXPECT_EQ(head->Movimentos[0].VALOR, M(130.75));
    EXPECT_EQ(head->Movimentos[0].BASE_CALCULO, M(1307.50));
    EXPECT_EQ(head->Movimentos[1].VALOR, M(50.00));
    EXPECT_EQ(head->Movimentos[2].VALOR, M(10.00));
    // The merged tax 4 is gone from the branch, so what stayed moves up: ISS is now at 0 and the
    // other quota of tax 6 at 1.
    ASSERT_EQ(branch->Movimentos.size(), 2u);
    EXPECT_EQ(branch->Movimentos[0].IMPOSTOID, 13);
    EXPECT_EQ(branch->Movimentos[1].QUOTA, QStringLiteral("2"));
    EXPECT_TRUE(branch2->Movimentos.empty());
    EXPECT_EQ(otherMonth->Movimentos.size(), 1u);
    EXPECT_EQ(otherRoot->Movimentos.size(), 1u);

    // A branch emptied by the merge still counts as a client of the run. An index past the end
    // gives a null item and an empty copy.
    EXPECT_EQ(run.Quantidade(), 5);
    EXPECT_EQ(run.Item(4), otherRoot);
    EXPECT_EQ(run.Item(5), nullptr);
    EXPECT_EQ(run.CopiaMovimentos(0).size(), 3);
    EXPECT_TRUE(run.CopiaMovimentos(9).isEmpty());
    for (int id : {4, 5, 6, 7, 17, 18, 21, 22})
        EXPECT_TRUE(ImpostoConsolidavel(id)) << id;
    for (int id : {1, 10, 13, 14, 19, 23})
        EXPECT_FALSE(ImpostoConsolidavel(id)) << id;
}

class TaxItemsSave : public test::OfficeFormTest {
protected:
    void SetUp() override
    {
        test::OfficeFormTest::SetUp();
        tr_.SetDefaultDatabase(module_->dbMain());
        tr_.SetParams(ReadCommittedParams());
    }
    void TearDown() override
    {
        // A transaction that a failed test left open is rolled back before the base class takes
        // the database away.
        if (tr_.InTransaction())
            tr_.Rollback();
        test::OfficeFormTest::TearDown();
    }
    // Runs the save in this fixture's own transaction and keeps its messages in log_, where the
    // tests look for the reason of a refusal.
    bool save(TClientes &run)
    {
        run.Transacao = &tr_;
        return SalvaImpostosImportados(run, [this](const QString &line) { log_ << line; });
    }
    QList<QVariantList> rows()
    {
        // The tests read these columns by position: 2 is the value, 3 the origin, 4 the quota, 5
        // the service code, 7 the pay-late date and 8 the note. A NULL quota or service code reads
        // as empty text.
        return Rows(QStringLiteral("select CLIENTEID, IMPOSTOID, VALOR, ORIGEM, trim(coalesce(QUOTA, '')), "
                                   "coalesce(CODIGO_SERVICO, ''), ALIQUOTA, PAGAR_ATRASADO_ATE, OBS "
                                   "from IMPOSTO_DISPONIVEL order by ID"));
    }
    void existing(int id, int cliente, int imposto, const char *origem, double valor, const char *autorizado,
                  int protocolo, const char *servico = "", double aliquota = 0)
    {
        // Month 4 of 2024 is fixed, the same as clientItem's default, so a row put here can be
        // found by an imported record. The texts go between quotes as they are and must hold no
        // apostrophe.
        Exec(QStringLiteral("insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, "
                            "ORIGEM, VALOR, AUTORIZADO, PROTOCOLOID, CODIGO_SERVICO, ALIQUOTA) values "
                            "(%1, %2, %3, 4, 2024, '%4', %5, '%6', %7, '%8', %9)")
                 .arg(id).arg(cliente).arg(imposto).arg(QString::fromLatin1(origem)).arg(valor)
                 .arg(QString::fromLatin1(autorizado)).arg(protocolo).arg(QString::fromLatin1(servico)).arg(aliquota));
    }
    double valueOf(int id)
    {
        return Scalar(QStringLiteral("select VALOR from IMPOSTO_DISPONIVEL where ID = %1").arg(id)).toDouble();
    }

    TOrvIBTransaction tr_;
    QStringList log_;
};

TEST_F(TaxItemsSave, SavingAMonthTwiceUpdatesWithoutDuplicating)
{
    for (int pass = 0; pass < 2; ++pass) {
        TClientes run;
        auto *c = clientItem(7);
        // The value changes from 10.00 to 12.34 in the second pass, so four rows with 12.34 in the
        // first show an update and not a second insert.
        TMovimentoImposto pis = tax(4, pass == 0 ? 10.00 : 12.34);
        // An apostrophe, a comment mark and double quotes must come back from the database
        // unchanged.
        pis.OBS = QStringLiteral("Apuração d'água; -- \"aspas\"");
        c->AdicionaMovimento(pis);
        TMovimentoImposto iss = tax(13, 5.00, {}, QStringLiteral("1.01"), 2);
        iss.PAGAR_ATRASADO_ATE = QStringLiteral("2024/06/10");
        c->AdicionaMovimento(iss);
        c->AdicionaMovimento(tax(6, 1.00, QStringLiteral("1")));
        c->AdicionaMovimento(tax(6, 2.00, QStringLiteral("2")));
        run.Adiciona(c);
        run.Adiciona(clientItem(8)); // no records: no statement
        ASSERT_TRUE(save(run)) << log_.join('\n').toStdString();
    }
    const QList<QVariantList> r = rows();
    ASSERT_EQ(r.size(), 4);
    EXPECT_DOUBLE_EQ(r[0][2].toDouble(), 12.34);
    EXPECT_EQ(r[0][3].toString(), QStringLiteral("I"));
    EXPECT_EQ(r[0][8].toString(), QStringLiteral("Apuração d'água; -- \"aspas\""));
    EXPECT_TRUE(r[0][7].isNull());                        // no pay-late date: NULL
    EXPECT_EQ(r[1][7].toDate(), QDate(2024, 6, 10));
    EXPECT_EQ(r[1][5].toString(), QStringLiteral("1.01"));
    EXPECT_EQ(r[2][4].toString(), QStringLiteral("1"));   // one row per quota
    EXPECT_EQ(r[3][4].toString(), QStringLiteral("2"));
    EXPECT_FALSE(tr_.InTransaction());                    // committed
}

// One stored row per client, each worth 1, meets an imported 99.00: the value read afterwards
// tells whether the row was updated or left.
TEST_F(TaxItemsSave, InsertUpdateOrLeaveByTheFoundRow)
{
    existing(101, 1, 4, "I", 1, "0", 0);      // not authorised: updated
    existing(102, 2, 4, "I", 1, "1", 0);      // authorised without a protocol: updated
    existing(103, 3, 4, "I", 1, "1", 55);     // authorised in an e-Protocol: left
    existing(104, 4, 4, "D", 1, "0", 0);      // typed: never touched, an imported row is added
    existing(105, 5, 13, "I", 1, "0", 0, "1.01", 5); // other rate: a second row
    existing(106, 6, 13, "I", 1, "0", 0, "7.07", 3); // record without service code: matches it
    TClientes run;
    for (int id = 1; id <= 6; ++id) {
        auto *c = clientItem(id);
        if (id == 5)
            c->AdicionaMovimento(tax(13, 99.00, {}, QStringLiteral("1.01"), 2));
        else if (id == 6)
            c->AdicionaMovimento(tax(13, 99.00));
        else
            c->AdicionaMovimento(tax(4, 99.00));
        run.Adiciona(c);
    }
    ASSERT_TRUE(save(run)) << log_.join('\n').toStdString();
    EXPECT_DOUBLE_EQ(valueOf(101), 99.0);
    EXPECT_DOUBLE_EQ(valueOf(102), 99.0);
    EXPECT_DOUBLE_EQ(valueOf(103), 1.0);
    EXPECT_DOUBLE_EQ(valueOf(104), 1.0);
    EXPECT_DOUBLE_EQ(valueOf(105), 1.0);
    EXPECT_DOUBLE_EQ(valueOf(106), 99.0);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO_DISPONIVEL where CLIENTEID = 4 and ORIGEM = 'I'")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO_DISPONIVEL where CLIENTEID = 5 and ALIQUOTA = 2")).toInt(), 1);
    // Six rows to start with, plus one for client 4 beside the typed row and one for client 5 at
    // the other rate.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO_DISPONIVEL")).toInt(), 8);
}

TEST_F(TaxItemsSave, ARowInAnEProtocolAmongSeveralIsNeverOverwritten)
{
    // Only the second row belongs to an e-Protocol; the first must still take the new value
    // although both are found together.
    existing(201, 1, 13, "I", 1, "0", 0, "1.01", 2);
    existing(202, 1, 13, "I", 1, "1", 77, "2.02", 3);
    TClientes run;
    auto *c = clientItem(1);
    c->AdicionaMovimento(tax(13, 42.00)); // no service code: both rows match
    run.Adiciona(c);
    ASSERT_TRUE(save(run));
    EXPECT_DOUBLE_EQ(valueOf(201), 42.0);
    EXPECT_DOUBLE_EQ(valueOf(202), 1.0);
}

TEST_F(TaxItemsSave, ARefusedStatementUndoesTheWholeRunAndNamesClientAndTax)
{
    existing(301, 1, 4, "I", 1, "0", 0);
    Exec(QStringLiteral("create exception E_TESTE_RECUSA 'recusado'"));
    // Refuses one insert only, client 3 with tax 5, so the other records of the run are acceptable
    // and would be stored if each were saved by itself.
    Exec(QStringLiteral("create trigger TG_TESTE_RECUSA for IMPOSTO_DISPONIVEL before insert as begin "
                        "if (new.CLIENTEID = 3 and new.IMPOSTOID = 5) then exception E_TESTE_RECUSA; end"));
    const QList<QVariantList> before = rows();
    TClientes run;
    // Head and branch share a root, so the run would merge them and change row 301; the comparison
    // with `before` shows that this is undone too.
    auto *head = clientItem(1, QStringLiteral("11111111"), true);
    head->AdicionaMovimento(tax(4, 50.00));
    auto *branch = clientItem(2, QStringLiteral("11111111"));
    branch->AdicionaMovimento(tax(4, 5.00));
    auto *failing = clientItem(3, QStringLiteral("22222222"));
    failing->AdicionaMovimento(tax(4, 1.00));
    failing->AdicionaMovimento(tax(5, 1.00));
    run.Adiciona(head);
    run.Adiciona(branch);
    run.Adiciona(failing);
    run.Adiciona(clientItem(4));
    EXPECT_FALSE(save(run));
    EXPECT_EQ(rows(), before);
    EXPECT_FALSE(tr_.InTransaction());
    // One message for the whole run, naming the tax and the client that stopped it.
    ASSERT_EQ(log_.size(), 1);
    EXPECT_TRUE(log_[0].contains(QStringLiteral("imposto 5 do cliente C3"))) << log_[0].toStdString();
    EXPECT_TRUE(log_[0].contains(QStringLiteral("nenhum imposto foi gravado"))) << log_[0].toStdString();
}

// The field is read as year/month/day, as in 2024/06/10; day first is refused with the text quoted
// in the message, and the client's otherwise good record is not stored.
TEST_F(TaxItemsSave, AnUnreadablePayLateDateIsRefused)
{
    TClientes run;
    auto *c = clientItem(1);
    TMovimentoImposto m = tax(4, 1.00);
    m.PAGAR_ATRASADO_ATE = QStringLiteral("10/06/2024");
    c->AdicionaMovimento(m);
    run.Adiciona(c);
    EXPECT_FALSE(save(run));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO_DISPONIVEL")).toInt(), 0);
    ASSERT_EQ(log_.size(), 1);
    EXPECT_TRUE(log_[0].contains(QStringLiteral("10/06/2024")));
}

} // namespace
} // namespace tarvix
