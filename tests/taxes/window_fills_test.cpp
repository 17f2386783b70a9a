// The windows that list a month of the office or its whole register (or a client's portal users),
// opened over 2,000 rows:
// each list takes its rows at once (one model reset, or one insertion of rows, for the whole
// fill), the opening reads each of its statements once, and every statement it runs reads the
// tables that grow with the office through an index.
#include <functional>

#include <QAbstractItemModel>
#include <QApplication>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QTest>
#include <QTreeWidget>
#include <QCheckBox>

#include <gtest/gtest.h>

#include "controls/grid/cm_dbgrid.h"
#include "controls/simple/cm_check_box.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/transaction_params.h"
#include "platform/data/memorydata.h"
#include "registry/core/upload_queue.h"
#include "support/recording_queue.h"
#include "support/whole_reads.h"
#include "taxes/reports/rpt_rastreador_impostos.h"
#include "taxes/search/frm_pesquisa_protocolo.h"
#include "taxes/search/frm_protocolo_detalhe.h"
#include "tests/importers/query_plans.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix::test {
namespace {

constexpr int kClients = 200;
constexpr int kRows = 2000; // ten of each client

// What a window's case reports: the statements run, those its opening ran more than once, and
// the changes of rows its list's model announced during a reload of the 2,000 rows.
class Probe {
public:
    // The opening has ended: the statements read so far.
    void Opened()
    {
        for (const QString &sql : traced_.Repeated())
            if (sql.trimmed().startsWith(QStringLiteral("select"), Qt::CaseInsensitive))
                openingRepeats << sql; // (the stored parameters are read by a procedure call)
    }
    // The reload starts; Stop ends it.
    void Watch(QAbstractItemModel *model)
    {
        QObject::connect(model, &QAbstractItemModel::modelReset, &context_, [this] { resets += watching_; });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &context_, [this] { insertions += watching_; });
    }
    void Stop() { watching_ = false; }
    QStringList Executed() const { return traced_.Executed(); }

    QStringList openingRepeats;
    int resets = 0;
    int insertions = 0;
    int rows = 0;

private:
    RepeatedQueries traced_;
    QObject context_;
    bool watching_ = true;
};

// A window of the table: opened over the office, then reloaded by the user's click with its
// list's model watched.
struct WindowCase {
    const char *name;
    std::function<void(Probe &)> run;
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
                             "insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (1000 + :c, 'C' || "
                             "cast(:c as varchar(6)), 'CLIENTE ÁGUA DOCE ' || cast(:c as varchar(6)), '1'); "
                             "insert into TARVIX_USUARIO (CLIENTEID, USUARIO, SMS_TEL_1) values (1000 + :c, 'u' || "
                             "cast(:c as varchar(6)), '987654321'); "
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
        // The first client's portal users, as many as the list's rows.
        Exec({QStringLiteral("execute block as declare u integer = 2; begin while (u <= %1) do begin "
                             "insert into TARVIX_USUARIO (CLIENTEID, USUARIO, EMAIL, SMS_TEL_1) values (1001, "
                             "'usuario.portal.' || :u, 'usuario' || :u || '@empresa.com.br', '987654321'); "
                             "u = u + 1; end end")
                  .arg(kRows)});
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
             [](Probe &probe) {
                 TFormPtr<TfrmSelImpostoRastreadorNovo> form(CreateForm<TfrmSelImpostoRastreadorNovo>(nullptr));
                 form->show();
                 probe.Opened();
                 probe.Watch(form->Grid->model());
                 // "Mostrar impostos de clientes desativados" reads the month again
                 QTest::mouseClick(form->chbImpostosDesativado, Qt::LeftButton, {},
                                   QPoint(8, form->chbImpostosDesativado->height() / 2));
                 probe.Stop();
                 probe.rows = form->Grid->model()->rowCount() > 0 ? form->IMPOSTO->RecordCount() : 0;
                 form->Close();
             }},
            {"Pesquisar e-Protocolos",
             [](Probe &probe) {
                 TFormPtr<TfrmPesquisaProtocolo> form(CreateForm<TfrmPesquisaProtocolo>(nullptr));
                 form->Show();
                 probe.Opened();
                 probe.Watch(form->Grid->model());
                 // another period searches again
                 QAbstractButton *period = form->rgPeriodo->button(1);
                 QTest::mouseClick(period, Qt::LeftButton, {}, QPoint(8, period->height() / 2));
                 probe.Stop();
                 probe.rows = form->Grid->topLevelItemCount();
                 form->Close();
             }},
            {"Detalhe do Protocolo",
             [](Probe &probe) {
                 // the first client's protocol, opened from the search as a double click opens it
                 TFormPtr<TfrmPesquisaProtocolo> search(CreateForm<TfrmPesquisaProtocolo>(nullptr));
                 search->Show();
                 ASSERT_FALSE(search->Protocolos().isEmpty());
                 TOrvIBTransaction tr;
                 tr.SetDefaultDatabase(ClsDBDataModule->dbMain());
                 tr.SetParams(ReadCommittedParams());
                 tr.StartTransaction();
                 TFormPtr<TfrmProtocoloDetalhe> form(CreateForm<TfrmProtocoloDetalhe>(search.get()));
                 probe.Watch(form->ListUsuarios->model());
                 form->Carrega(search->Protocolos().first(), search->DataServidor(), QString(), &tr);
                 probe.Opened();
                 probe.Stop();
                 probe.rows = form->ListUsuarios->topLevelItemCount();
                 tr.Rollback();
                 search->Close();
             }},
        };
    }

    // The protocol search's other filters, set as the user sets them, each one searching again:
    // a client typed by its code over every month, with a tax, words of the tax's note and every
    // status, then the unsent emails. Together their statements hold every part of the search.
    static std::vector<WindowCase> SearchFilters()
    {
        const auto search = [](const std::function<void(TfrmPesquisaProtocolo &)> &set) {
            return [set](Probe &) {
                TFormPtr<TfrmPesquisaProtocolo> form(CreateForm<TfrmPesquisaProtocolo>(nullptr));
                form->Show();
                QApplication::setActiveWindow(form.get());
                QTest::mouseClick(form->rgClientes->button(1), Qt::LeftButton); // "Individual"
                const auto type = [](QLineEdit *edit, const QString &text) {
                    edit->setFocus();
                    edit->selectAll();
                    QTest::keyClicks(edit, text);
                    QTest::keyClick(edit, Qt::Key_Return);
                };
                type(form->edtApelido, QStringLiteral("C7"));
                QAbstractButton *todos = form->rgPeriodo->button(3); // "Todos os meses"
                QTest::mouseClick(todos, Qt::LeftButton, {}, QPoint(8, todos->height() / 2));
                set(*form);
                EXPECT_EQ(form->Grid->topLevelItemCount(), 10); // the client's protocols
                type(form->edtImposto, QStringLiteral("3"));
                EXPECT_EQ(form->Grid->topLevelItemCount(), 1);
                type(form->edtObs, QStringLiteral("importado"));
                EXPECT_EQ(form->Grid->topLevelItemCount(), 0); // no tax has a note
                form->Close();
            };
        };
        const auto tick = [](QCheckBox *box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); };
        return {
            {"Pesquisar e-Protocolos: um cliente, todos os estados",
             search([tick](TfrmPesquisaProtocolo &form) {
                 tick(form.chkAssinado);
                 tick(form.chkCancelado);
             })},
            {"Pesquisar e-Protocolos: um cliente, email não enviado",
             search([tick](TfrmPesquisaProtocolo &form) { tick(form.chkNaoEnviado); })},
        };
    }

    RecordingQueue queue_;
};

TEST_F(WindowFills, EachListTakesItsRowsAtOnceAndEachStatementRunsOnce)
{
    for (const WindowCase &window : Windows()) {
        SCOPED_TRACE(window.name);
        Probe probe;
        window.run(probe);
        EXPECT_EQ(probe.rows, kRows);
        // the fill's one reset or insertion (a tree list's clearing resets its model too)
        EXPECT_LE(probe.resets + probe.insertions, 3) << probe.resets << " resets";
        EXPECT_LE(probe.insertions, 1);
        EXPECT_GE(probe.resets + probe.insertions, 1);
        EXPECT_TRUE(probe.openingRepeats.isEmpty()) << probe.openingRepeats.join(QStringLiteral("\n")).toStdString();
    }
}

// The statements an opening runs, and those of the protocol search with each of its filters:
// none reads a table that grows with the office whole where it wants part of it
// (support/whole_reads.h).
TEST_F(WindowFills, EveryStatementOfAnOpeningReadsTheOfficesTablesByAnIndex)
{
    std::vector<WindowCase> cases = Windows();
    for (WindowCase &filter : SearchFilters())
        cases.push_back(std::move(filter));
    for (const WindowCase &window : cases) {
        SCOPED_TRACE(window.name);
        QStringList statements;
        {
            Probe probe;
            window.run(probe);
            statements = probe.Executed();
        }
        ASSERT_FALSE(statements.isEmpty());
        EXPECT_EQ(WholeReads(module_->dbMain(), statements).join(QStringLiteral("\n\n")).toStdString(), "");
    }
}

} // namespace
} // namespace tarvix::test
