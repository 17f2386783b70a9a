// The windows that list a month of the office or its whole register, opened over 2,000 rows:
// each list takes its rows at once (one model reset, or one insertion of rows, for the whole
// fill), the opening reads each of its statements once, and every statement it runs reads the
// tables that grow with the office through an index.
#include <functional>

#include <QAbstractItemModel>
#include <QRegularExpression>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "controls/grid/cm_dbgrid.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/transaction_params.h"
#include "platform/data/memorydata.h"
#include "platform/fb/fb_statement.h"
#include "registry/core/upload_queue.h"
#include "support/recording_queue.h"
#include "taxes/reports/rpt_rastreador_impostos.h"
#include "taxes/search/frm_pesquisa_protocolo.h"
#include "tests/importers/query_plans.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix::test {
namespace {

constexpr int kClients = 200;
constexpr int kRows = 2000; // ten of each client

// The changes of rows a list's model announces.
struct ModelChanges {
    explicit ModelChanges(QAbstractItemModel *model)
    {
        QObject::connect(model, &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, [this] { ++insertions; });
    }
    int resets = 0;
    int insertions = 0;
};

// A window of the table: made, its list's model watched, then shown (the opening's fill).
struct WindowCase {
    const char *name;
    // Shows the window, watching its list's model with `watch` before it opens; returns the
    // rows it lists.
    std::function<int(const std::function<void(QAbstractItemModel *)> &watch)> open;
};

class WindowFills : public RegistryModulesTest {
protected:
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        SetCurrentUploadQueue(&queue_);
        module_->CmSQLGlobals()->SetIsSupervisor(true);
        const int admin = module_->CmSQLGlobals()->UsuarioID();
        // Clients with ten authorised taxes of October 2024 each, ten protocols each issued
        // today, and portal users with their cellphones.
        Exec({QStringLiteral("execute block as declare c integer = 1; declare t integer; begin "
                             "while (c <= %1) do begin "
                             "insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (1000 + :c, 'C' || :c, "
                             "'CLIENTE ÁGUA DOCE ' || :c, '1'); "
                             "insert into TARVIX_USUARIO (CLIENTEID, USUARIO, SMS_TEL_1) values (1000 + :c, 'u' || :c, "
                             "'11987654321'); "
                             "t = 1; while (t <= 10) do begin "
                             "insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (1000 + :c, :t); "
                             "insert into PROTOCOLO (ID, IDMD5, MESREFERENCIA, ANOREFERENCIA, TIPO, EMISSAO, USUARIOID, "
                             "CLIENTEID, TUDO, ASSINADO) values (:c * 10 + :t, 'md5', 10, 2024, 1, current_date, %2, "
                             "1000 + :c, 'N', '0'); "
                             "insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                             "VENCIMENTO, ORIGEM, AUTORIZADO, PROTOCOLOID) values (1000 + :c, :t, 10, 2024, 12.5, "
                             "'2024-11-20', 'I', '1', :c * 10 + :t); "
                             "t = t + 1; end c = c + 1; end end")
                  .arg(kClients)
                  .arg(admin)});
        ASSERT_TRUE(module_->SetParamFor(QStringLiteral("DATA_REFERENCIA"), QStringLiteral("01/10/2024"),
                                         module_->CmSQLGlobals()->Usuario(), QStringLiteral("8")));
    }
    void TearDown() override
    {
        SetCurrentUploadQueue(nullptr);
        RegistryModulesTest::TearDown();
    }

    static std::vector<WindowCase> Windows()
    {
        return {
            {"Conferência de Impostos",
             [](const auto &watch) {
                 TFormPtr<TfrmSelImpostoRastreadorNovo> form(CreateForm<TfrmSelImpostoRastreadorNovo>(nullptr));
                 watch(form->Grid->model());
                 form->show();
                 const int rows = form->Grid->model()->rowCount() > 0 ? form->IMPOSTO->RecordCount() : 0;
                 form->Close();
                 return rows;
             }},
            {"Pesquisar e-Protocolos",
             [](const auto &watch) {
                 TFormPtr<TfrmPesquisaProtocolo> form(CreateForm<TfrmPesquisaProtocolo>(nullptr));
                 watch(form->Grid->model());
                 form->Show();
                 const int rows = form->Grid->topLevelItemCount();
                 form->Close();
                 return rows;
             }},
        };
    }

    RecordingQueue queue_;
};

TEST_F(WindowFills, EachListTakesItsRowsAtOnceAndEachStatementRunsOnce)
{
    for (const WindowCase &window : Windows()) {
        SCOPED_TRACE(window.name);
        RepeatedQueries traced;
        std::unique_ptr<ModelChanges> changes;
        const int rows = window.open([&changes](QAbstractItemModel *model) {
            changes = std::make_unique<ModelChanges>(model);
        });
        ASSERT_TRUE(changes);
        EXPECT_EQ(rows, kRows);
        EXPECT_LE(changes->resets, 1);
        EXPECT_LE(changes->insertions, 1);
        EXPECT_GE(changes->resets + changes->insertions, 1);
        EXPECT_TRUE(traced.Repeated().isEmpty()) << traced.Repeated().join(QStringLiteral("\n")).toStdString();
    }
}

// The statements an opening runs, each prepared again for its plan: none reads a table that
// grows with the office whole (the month, the protocols, the portal users, the clients' taxes).
TEST_F(WindowFills, EveryStatementOfAnOpeningReadsTheOfficesTablesByAnIndex)
{
    // (aliases the statements give the tables that grow with the office)
    static const QRegularExpression growing(
        QStringLiteral("\\b(C|CI|D|D0|D1|D2|D3|ID3|IDI|K|P|T1|T2|TU|PU)\\s+NATURAL"));
    for (const WindowCase &window : Windows()) {
        SCOPED_TRACE(window.name);
        QStringList statements;
        {
            RepeatedQueries traced;
            window.open([](QAbstractItemModel *) {});
            statements = traced.Executed();
        }
        ASSERT_FALSE(statements.isEmpty());
        TOrvIBTransaction tr;
        tr.SetDefaultDatabase(module_->dbMain());
        tr.SetParams(ReadCommittedParams());
        tr.StartTransaction();
        for (const QString &sql : statements) {
            if (!sql.trimmed().startsWith(QStringLiteral("select"), Qt::CaseInsensitive))
                continue;
            FbStatement st(&tr.Handle());
            st.Prepare(sql);
            const QString plan = st.Plan();
            EXPECT_FALSE(growing.match(plan).hasMatch()) << sql.toStdString() << "\n" << plan.toStdString();
        }
        tr.Rollback();
    }
}

} // namespace
} // namespace tarvix::test
