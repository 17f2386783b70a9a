// libVendrel.so: the Alterdata importer on PostgreSQL (ALTERDATA_BANCO 1) as a plug-in library.
// Each call opens its own office attachment from its host's values (TPluginOffice), runs the
// program's Alterdata importer in that attachment's transaction with the host's ALTERDATA_*
// values (the password deciphered by the host) and closes everything before it returns.

#include <QPlainTextEdit>
#include <QTextBlock>

#include "framework/data/cm_query.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/util/orvexception.h"
#include "importers/alterdata/dm_importacao_alterdata.h"
#include "platform/core/formats.h"
#include "platform/data/fields.h"
#include "plugins/common/plugin_call.h"
#include "plugins/common/plugin_office.h"
#include "taxes/calendar/due_dates.h"

using tarvix::plugin::RunExport;
using tarvix::plugin::TPluginCall;
using tarvix::plugin::TPluginOffice;

namespace tarvix {
namespace {

// The importer on the library's office attachment, writing the library's own user-log rows.
class TdmImportacaoAlterdataPostGre : public TdmImportacaoAlterdata {
public:
    using TdmImportacaoAlterdata::TdmImportacaoAlterdata;

    // Must run before any import: it ties the importer to the office's database and transaction,
    // hands it the host's connection values and sets the pointer RegistraAcao uses. The office is
    // only borrowed, so it has to outlive the importer; both exports declare it first for that.
    void Configura(const TPluginCall &call, TPluginOffice &office)
    {
        office_ = &office;
        DefineBancoEscritorio(office.Database(), office.Transaction());
        TImportAlterdata o;
        // Fixed at 1, whatever the host sent; ImportarCliente has already refused another value by
        // this point.
        o.ALTERDATA_BANCO = 1;
        o.ALTERDATA_SERVER = call.Option(QStringLiteral("ALTERDATA_SERVER"));
        o.ALTERDATA_DIR = call.Option(QStringLiteral("ALTERDATA_DIR"));
        o.ALTERDATA_USER = call.Option(QStringLiteral("ALTERDATA_USER"));
        o.ALTERDATA_PASS = call.Option(QStringLiteral("ALTERDATA_PASS"));
        // A port that is empty or not a number becomes 0.
        o.ALTERDATA_PORT = call.Option(QStringLiteral("ALTERDATA_PORT")).toInt();
        DefineOpcoes(o);
    }

protected:
    // Sends the importer's log entries through the office attachment. It uses office_ unchecked,
    // so it relies on Configura having run; note that GravarLogUsuario takes the same values in
    // another order.
    void RegistraAcao(const QString &tela, const QString &formulario, const QString &texto, int registro) override
    {
        office_->GravarLogUsuario(tela, registro, texto, formulario);
    }

private:
    TPluginOffice *office_ = nullptr;
};

// Sends the clients a client run writes to the host.
class TMonitorClientesBiblioteca : public TImportacaoMonitor {
public:
    // Keeps a reference to the call, so the monitor must not live longer than the export it
    // serves.
    explicit TMonitorClientesBiblioteca(const TPluginCall &call) : call_(call) {}
    void Progresso(int, int, const QString &) override {}
    // A constant false: a client run is never stopped through this monitor.
    bool Cancelado() override { return false; }
    // Each client is passed on when the importer reports it, before the outcome of the run is
    // known, so rows may have been sent even when the run then ends in an error.
    void ClienteImportado(const QString &codigo, const QString &nome) override
    {
        call_.ResultRow({{QStringLiteral("CODIGO"), codigo}, {QStringLiteral("NOME"), nome}});
    }

private:
    const TPluginCall &call_;
};

// The client's imported taxes of the month as result rows (the fields of the host's result set).
void EnviaResultado(const TPluginCall &call, TPluginOffice &office, const TInfoImportMov &info)
{
    // The rows are read back from the office database after the import, in a transaction started
    // just for this query.
    office.StartTransaction();
    TCmQuery q;
    q.SetDatabase(office.Database());
    q.SetTransaction(office.Transaction());
    q.SetSQL(QStringLiteral(
        "select D.IMPOSTOID, D.VENCIMENTO, D.BASE_CALCULO, D.BASE_CALCULO_ACUMULADO, D.VALOR, D.VALOR_JUROS, "
        "D.RESIDUO_ANTERIOR, D.RETIDO_FONTE, D.PERIODO_APURACAO, D.ALIQUOTA, D.QUOTA, D.CODIGO_SERVICO, D.OBS, "
        "D.PAGAR_ATRASADO_ATE from IMPOSTO_DISPONIVEL D join CLIENTE C on C.ID = D.CLIENTEID where D.ORIGEM = 'I' "
        "and C.CODIGO = :CODIGO and D.MESREFERENCIA = :MES and D.ANOREFERENCIA = :ANO order by D.IMPOSTOID, D.QUOTA"));
    q.Params().ParamByName(QStringLiteral("CODIGO")).SetAsString(info.Codigo);
    q.Params().ParamByName(QStringLiteral("MES")).SetAsInteger(info.Mes);
    q.Params().ParamByName(QStringLiteral("ANO")).SetAsInteger(info.Ano);
    // Pairs of the host's field name and the query's column. Each second name must be in the
    // select list above, and the order here is the order of the fields in the row.
    static const char *const kCampos[][2] = {
        {"IMPOSTO_ID", "IMPOSTOID"},     {"VENCIMENTO", "VENCIMENTO"},
        {"BASE", "BASE_CALCULO"},        {"BASE_ACUMULADA", "BASE_CALCULO_ACUMULADO"},
        {"VALOR", "VALOR"},              {"JUROS", "VALOR_JUROS"},
        {"RESIDUO", "RESIDUO_ANTERIOR"}, {"RETIDO_FONTE", "RETIDO_FONTE"},
        {"PERIODO_APURACAO", "PERIODO_APURACAO"}, {"ALIQ", "ALIQUOTA"},
        {"QUOTA", "QUOTA"},              {"CODSERV", "CODIGO_SERVICO"},
        {"OBS", "OBS"},                  {"CALCULO_ATE", "PAGAR_ATRASADO_ATE"},
    };
    for (q.Open(); !q.Eof(); q.Next()) {
        QList<QPair<QString, QString>> row;
        for (const auto &campo : kCampos) {
            TField *f = q.FieldByName(QLatin1String(campo[1]));
            QString text;
            // A null column is still sent, as empty text, so each row carries the same fields in
            // the same order.
            if (!f->IsNull()) {
                const int type = f->Value().typeId();
                // Dates go out day first and lose any time part: 5 March 2024 becomes 05/03/2024.
                text = type == QMetaType::QDate || type == QMetaType::QDateTime
                           ? FormatDateTime(QStringLiteral("dd/mm/yyyy"), f->AsDateTime())
                           : f->AsString();
            }
            row.append({QLatin1String(campo[0]), text});
        }
        call.ResultRow(row);
    }
    q.Close();
    // Only a select ran in this transaction, so rolling it back loses nothing; the query is closed
    // before its transaction ends.
    office.Rollback();
}

} // namespace
} // namespace tarvix

using namespace tarvix;

// Imports one client's month. The importer writes to a text widget in memory, whose lines are then
// copied to the host, followed by the tax rows if the host wants them. If the import throws,
// neither log nor rows are sent.
extern "C" __attribute__((visibility("default"))) int32_t ImportaAlterData_Movimento(const TarvixImportCall *call)
{
    return RunExport(call, [](const TPluginCall &c) {
        TPluginOffice office(c);
        // Loads the holidays for the due dates of the run. They are released on both ways out
        // below, and in each case the importer, local to the try block, is already destroyed by
        // then.
        CarregaFeriados(office.Database());
        const TInfoImportMov info = c.Info();
        // Used only as a line buffer and never shown, but as a Qt widget it still needs a
        // QApplication in the process.
        QPlainTextEdit log;
        try {
            std::unique_ptr<TdmImportacaoAlterdataPostGre> importer(
                TClsDataModule::Create<TdmImportacaoAlterdataPostGre>(nullptr));
            importer->Configura(c, office);
            importer->ImportaMovimento(info, &log);
        } catch (...) {
            LiberaFeriados();
            throw;
        }
        LiberaFeriados();
        c.LogClear();
        // One line for each text block. An empty document still has one block, so an empty log
        // gives one empty line.
        for (QTextBlock b = log.document()->firstBlock(); b.isValid(); b = b.next())
            c.LogLine(b.text());
        if (c.WantsRows())
            EnviaResultado(c, office, info);
    });
}

extern "C" __attribute__((visibility("default"))) int32_t ImportarCliente(const TarvixImportCall *call)
{
    return RunExport(call, [](const TPluginCall &c) {
        // Checked before the office is opened, so a request for another database costs no
        // attachment.
        if (c.Option(QStringLiteral("ALTERDATA_BANCO")).toInt() != 1)
            RaiseOrvError(QStringLiteral("A biblioteca do Alterdata importa apenas da base PostgreSQL."));
        TPluginOffice office(c);
        TMonitorClientesBiblioteca monitor(c);
        std::unique_ptr<TdmImportacaoAlterdataPostGre> importer(
            TClsDataModule::Create<TdmImportacaoAlterdataPostGre>(nullptr));
        importer->Configura(c, office);
        // The importer finds the monitor through this registered pointer, while the monitor itself
        // is a local. The pointer must be cleared on the normal way out and in the catch alike, or
        // it would point at a dead object.
        SetImportacaoMonitor(&monitor);
        try {
            importer->ImportaClientes();
        } catch (...) {
            SetImportacaoMonitor(nullptr);
            throw;
        }
        SetImportacaoMonitor(nullptr);
        // A run that ends without an exception but imported nobody is still reported to the host
        // as an error.
        if (!importer->Importou)
            RaiseOrvError(QStringLiteral("Nenhum cliente foi importado do Alterdata."));
    });
}
