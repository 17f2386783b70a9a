// The Apontamento Folha rules (deadline, status, tick) and the reopening of a month on the
// portal, over a real office database and a loopback portal.

#include <gtest/gtest.h>

#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "payroll/apontamento/apontamento_status.h"
#include "payroll/apontamento/reabrir_apontamento.h"
#include "payroll_fixture.h"

namespace tarvix::test {
namespace {

TEST(ApontamentoRules, DeadlineOfTheMonth)
{
    // 2024 is a leap year, so a limit of 30 is cut to 29 February. A larger limit runs into the
    // next month, counted from 31 and not from February's end: 35 - 31 = 4 gives 4 March. For
    // January, 62 - 31 = 31 is cut to 29 February.
    const QDate feb(2024, 2, 1);
    EXPECT_EQ(PrazoApontamento(feb, 10), QDate(2024, 2, 10));
    EXPECT_EQ(PrazoApontamento(feb, 30), QDate(2024, 2, 29));
    EXPECT_EQ(PrazoApontamento(feb, 35), QDate(2024, 3, 4));
    EXPECT_EQ(PrazoApontamento(QDate(2024, 1, 1), 62), QDate(2024, 2, 29)) << "limited to the next month's length";
    // A limit of 0 gives no deadline, returned as an invalid date.
    EXPECT_FALSE(PrazoApontamento(feb, 0).isValid());
}

TEST(ApontamentoRules, StatusAndTick)
{
    const QDate now(2024, 3, 10);
    TDadosStatus d{"S", "S", QDate(2024, 1, 1), 7, "ana", "ana@x.com"};
    // Where several conditions hold, the rows show which one wins: a missing sync over an open
    // warning period, and a user's closing over that same period. With now at 10 March, a limit of
    // 10 is still open on that day, 9 is over, 45 is cut to 31 March and 0 gives no period at all.
    struct Case { TDadosStatus dados; int code; const char *text; } cases[] = {
        {{"N", "S", {}, 0, {}, {}}, -1, "Cliente não configurado."},
        {{"S", "", {}, 0, {}, {}}, 0, "Sincronização não realizada."},
        {{"S", "S", QDate(2024, 4, 1), 0, {}, {}}, 1, "Liberação de apontamento prevista para 01/04/2024."},
        {d, 3, "Apontamento fechado por [ana-ana@x.com]."},
        {{"S", "S", QDate(2024, 1, 1), 0, {}, {}}, 4, "Apontamento fechado automaticamente pelo sistema."},
        // Open on the portal until the warning's day, the last day of the month for limits above it.
        {{"S", "S", QDate(2024, 1, 1), 0, {}, {}, QDate(2024, 3, 1), 10}, 2,
         "Atenção! O cliente tem até o dia 10/03/2024 para realizar o apontamento."},
        {{"S", "S", QDate(2024, 1, 1), 0, {}, {}, QDate(2024, 3, 1), 45}, 2,
         "Atenção! O cliente tem até o dia 31/03/2024 para realizar o apontamento."},
        {{"S", "S", QDate(2024, 1, 1), 0, {}, {}, QDate(2024, 3, 1), 9}, 4,
         "Apontamento fechado automaticamente pelo sistema."},
        {{"S", "S", QDate(2024, 1, 1), 0, {}, {}, QDate(2024, 3, 1), 0}, 4,
         "Apontamento fechado automaticamente pelo sistema."},
        {{"S", "S", QDate(2024, 1, 1), 7, "ana", "ana@x.com", QDate(2024, 3, 1), 10}, 3,
         "Apontamento fechado por [ana-ana@x.com]."},
        {{"S", "", QDate(2024, 1, 1), 0, {}, {}, QDate(2024, 3, 1), 10}, 0, "Sincronização não realizada."},
    };
    for (const Case &c : cases) {
        const TStatus s = CalcularStatus(c.dados, now);
        EXPECT_EQ(s.Codigo, c.code);
        EXPECT_EQ(s.Texto, QString::fromUtf8(c.text));
    }
    // A tick needs status 3 or 4 and a count of at least one, so (4, 0) fails, while 0, 1 and 2
    // fail even with a count of 5.
    EXPECT_TRUE(PodeMarcar(3, 1));
    EXPECT_TRUE(PodeMarcar(4, 2));
    EXPECT_FALSE(PodeMarcar(4, 0));
    EXPECT_FALSE(PodeMarcar(0, 5));
    EXPECT_FALSE(PodeMarcar(1, 5));
    EXPECT_FALSE(PodeMarcar(2, 5));
    EXPECT_EQ(MesPorExtenso(QDate(2005, 1, 1)), "Janeiro de 2005");
}

using ReopenTest = PayrollTest;

TEST_F(ReopenTest, RequestFieldsAndTheThreeReplies)
{
    const auto fields = CamposReabertura(QString::fromUtf8("segredoç"), 12, QDate(2024, 3, 15), QDate(2024, 4, 2));
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[0], (QPair<QString, QString>{"clienteid", "12"}));
    // Sent as 32 hexadecimal digits in place of the password's text.
    EXPECT_EQ(fields[1], (QPair<QString, QString>{"validation", "F420C55E3C0615CA63E4A2C476002DF5"}));
    // The month goes out as its first day, so 15 March becomes 2024-03-01, while the reopening
    // date is sent unchanged.
    EXPECT_EQ(fields[2], (QPair<QString, QString>{"competencia", "2024-03-01"}));
    EXPECT_EQ(fields[3], (QPair<QString, QString>{"reaberto_em", "2024-04-02"}));

    // The word is looked for inside the body, so "Sucesso" counts within markup, but only with
    // HTTP 200: the same word with status 500 is a failure, as is a text that matches neither
    // known reply.
    struct Case { int status; QByteArray body; TResultadoReabertura result; } cases[] = {
        {200, "<p>Sucesso</p>", TResultadoReabertura::Sucesso},
        {200, "Senha inválida", TResultadoReabertura::SenhaInvalida},
        {200, "erro", TResultadoReabertura::Falha},
        {500, "Sucesso", TResultadoReabertura::Falha},
    };
    for (const Case &c : cases) {
        portal_.SetReply(c.status, c.body);
        EXPECT_EQ(PedirReabertura(option_, 12, QDate(2024, 3, 1), QDate(2024, 4, 2)), c.result) << c.body.constData();
    }
    EXPECT_TRUE(portal_.Requests().last().startsWith("POST /tvx_dponline_reabre.php"));
}

TEST_F(ReopenTest, TheLocalCopyOfOneClientMonthIsDeleted)
{
    // The same client and employee appear in two months, so a deletion that ignored the month
    // would take the February rows as well.
    Exec(QStringList{
        "insert into MOV_FOL_CLIENTE (ID, CLIENTEID, COMPETENCIA, DOWN_CONFIRMADO) values (1, 12, '2024-03-01', 'S')",
        "insert into MOV_FOL_CLIENTE (ID, CLIENTEID, COMPETENCIA, DOWN_CONFIRMADO) values (2, 12, '2024-02-01', 'S')",
        "insert into MOV_FOL (ID, CLIENTEID, FUNCIONARIOID, COMPETENCIA, VALOR) values (1, 12, 33, '2024-03-01', '1')",
        "insert into MOV_FOL (ID, CLIENTEID, FUNCIONARIOID, COMPETENCIA, VALOR) values (2, 12, 33, '2024-02-01', '1')",
    });
    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(module_->dbMain());
    tr.SetParams(ReadCommittedParams());
    tr.StartTransaction();
    // Any day stands for its month: 20 March removes the rows dated 1 March. The deletion runs in
    // the transaction passed in, which the caller starts and commits.
    ExcluirApontamentoLocal(&tr, 12, QDate(2024, 3, 20));
    tr.Commit();
    EXPECT_EQ(Rows("select ID from MOV_FOL_CLIENTE order by ID"), (QList<QVariantList>{{2}}));
    EXPECT_EQ(Rows("select ID from MOV_FOL order by ID"), (QList<QVariantList>{{2}}));
}

} // namespace
} // namespace tarvix::test
