// libVendrel.so: the Alterdata importer on PostgreSQL (ALTERDATA_BANCO 1) as a plug-in library.
// Each call opens its own attachment to the office database named by its host (OFFICE_DATABASE,
// OFFICE_USER, OFFICE_PASSWORD), runs the program's Alterdata importer with the host's
// ALTERDATA_* values (the password deciphered by the host) and closes everything before it
// returns. No exception leaves a call: a failure is a non-zero result with its text.

#include <cstring>

#include <QPlainTextEdit>
#include <QTextBlock>

#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_query.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "importers/alterdata/dm_importacao_alterdata.h"
#include "importers/core/sources/firebird_source.h"
#include "platform/core/exception_message.h"
#include "platform/core/formats.h"
#include "platform/data/fields.h"
#include "plugins/include/tarvix_import_plugin.h"
#include "taxes/calendar/due_dates.h"

#define VENDREL_EXPORT extern "C" __attribute__((visibility("default")))

namespace tarvix {
namespace {

QString Opcao(const TarvixImportCall *call, const char *name)
{
    for (int i = 0; i < call->OptionCount; ++i)
        if (call->Options[i].Name && std::strcmp(call->Options[i].Name, name) == 0)
            return call->Options[i].Value ? QString::fromUtf8(call->Options[i].Value) : QString();
    return {};
}

void Erro(const TarvixImportCall *call, const QString &text)
{
    if (!call->ErrorText || call->ErrorTextSize <= 0)
        return;
    const QByteArray bytes = text.toUtf8();
    const int n = std::min<int>(int(bytes.size()), call->ErrorTextSize - 1);
    std::memcpy(call->ErrorText, bytes.constData(), size_t(n));
    call->ErrorText[n] = 0;
}

// The importer with the library's own office attachment and its own user-log row: no row for a
// blank text, the text cut to 255, the screen title cut before " - ", no record id unless above 0.
class TdmImportacaoAlterdataPostGre : public TdmImportacaoAlterdata {
public:
    using TdmImportacaoAlterdata::TdmImportacaoAlterdata;

    void Configura(const TarvixImportCall *call, TOrvIBDatabase *office)
    {
        call_ = call;
        DefineBancoEscritorio(office);
        TImportAlterdata o;
        o.ALTERDATA_BANCO = 1;
        o.ALTERDATA_SERVER = Opcao(call, "ALTERDATA_SERVER");
        o.ALTERDATA_DIR = Opcao(call, "ALTERDATA_DIR");
        o.ALTERDATA_USER = Opcao(call, "ALTERDATA_USER");
        o.ALTERDATA_PASS = Opcao(call, "ALTERDATA_PASS");
        o.ALTERDATA_PORT = Opcao(call, "ALTERDATA_PORT").toInt();
        DefineOpcoes(o);
    }

protected:
    void RegistraAcao(const QString &tela, const QString &formulario, const QString &texto, int registro) override
    {
        if (texto.trimmed().isEmpty())
            return;
        const int corte = tela.indexOf(QStringLiteral(" - "));
        TCmIBSQL sql;
        sql.SetDatabase(Database());
        sql.SetTransaction(Transacao());
        sql.SetSQL(QStringLiteral("insert into USUARIO_LOG (USUARIOID,MODULOID,TABLEID,FORMNAME,TELA,LOG) values "
                                  "(:USUARIOID,:MODULOID,:TABLEID,:FORMNAME,:TELA,:LOG)"));
        sql.ParamByName(QStringLiteral("USUARIOID")).SetAsInteger(call_->UsuarioID);
        sql.ParamByName(QStringLiteral("MODULOID")).SetAsInteger(call_->ModuloID);
        if (registro > 0)
            sql.ParamByName(QStringLiteral("TABLEID")).SetAsInteger(registro);
        else
            sql.ParamByName(QStringLiteral("TABLEID")).Clear();
        sql.ParamByName(QStringLiteral("FORMNAME")).SetAsString(formulario);
        sql.ParamByName(QStringLiteral("TELA")).SetAsString(corte < 0 ? tela : tela.left(corte));
        sql.ParamByName(QStringLiteral("LOG")).SetAsString(texto.left(255));
        sql.ExecQuery();
    }

private:
    const TarvixImportCall *call_ = nullptr;
};

// The office attachment of one call.
class Escritorio {
public:
    explicit Escritorio(const TarvixImportCall *call)
    {
        ConnectFirebirdSource(database_, leitura_, {QString(), Opcao(call, "OFFICE_DATABASE"), Opcao(call, "OFFICE_USER")},
                              Opcao(call, "OFFICE_PASSWORD"));
    }
    ~Escritorio() { DisconnectFirebirdSource(database_, leitura_); }
    TOrvIBDatabase *Database() { return &database_; }

private:
    TOrvIBDatabase database_;
    TOrvIBTransaction leitura_;
};

// Sends the clients a client run writes to the host.
class MonitorCliente : public TImportacaoMonitor {
public:
    explicit MonitorCliente(const TarvixImportCall *call) : call_(call) {}
    void Progresso(int, int, const QString &) override {}
    bool Cancelado() override { return false; }
    void ClienteImportado(const QString &codigo, const QString &nome) override
    {
        if (!call_->ResultRow)
            return;
        const QByteArray c = codigo.toUtf8(), n = nome.toUtf8();
        const char *names[] = {"CODIGO", "NOME"};
        const char *values[] = {c.constData(), n.constData()};
        call_->ResultRow(call_->Context, names, values, 2);
    }

private:
    const TarvixImportCall *call_;
};

bool ChamadaValida(const TarvixImportCall *call)
{
    return call && call->StructSize >= int32_t(sizeof(TarvixImportCall));
}

// The client's imported taxes of the month as result rows (the fields of the host's result set).
void EnviaResultado(const TarvixImportCall *call, TOrvIBDatabase *office, const TInfoImportMov &info)
{
    TOrvIBTransaction leitura;
    leitura.SetDefaultDatabase(office);
    leitura.SetParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait"),
                       QStringLiteral("read")});
    leitura.StartTransaction();
    TCmQuery q;
    q.SetDatabase(office);
    q.SetTransaction(&leitura);
    q.SetSQL(QStringLiteral(
        "select D.IMPOSTOID, D.VENCIMENTO, D.BASE_CALCULO, D.BASE_CALCULO_ACUMULADO, D.VALOR, D.VALOR_JUROS, "
        "D.RESIDUO_ANTERIOR, D.RETIDO_FONTE, D.PERIODO_APURACAO, D.ALIQUOTA, D.QUOTA, D.CODIGO_SERVICO, D.OBS, "
        "D.PAGAR_ATRASADO_ATE from IMPOSTO_DISPONIVEL D join CLIENTE C on C.ID = D.CLIENTEID where D.ORIGEM = 'I' "
        "and C.CODIGO = :CODIGO and D.MESREFERENCIA = :MES and D.ANOREFERENCIA = :ANO order by D.IMPOSTOID, D.QUOTA"));
    q.Params().ParamByName(QStringLiteral("CODIGO")).SetAsString(info.Codigo);
    q.Params().ParamByName(QStringLiteral("MES")).SetAsInteger(info.Mes);
    q.Params().ParamByName(QStringLiteral("ANO")).SetAsInteger(info.Ano);
    const char *names[] = {"IMPOSTO_ID", "VENCIMENTO",       "BASE", "BASE_ACUMULADA", "VALOR",
                           "JUROS",      "RESIDUO",          "RETIDO_FONTE", "PERIODO_APURACAO", "ALIQ",
                           "QUOTA",      "CODSERV",          "OBS",  "CALCULO_ATE"};
    const char *columns[] = {"IMPOSTOID",     "VENCIMENTO",   "BASE_CALCULO",     "BASE_CALCULO_ACUMULADO",
                             "VALOR",         "VALOR_JUROS",  "RESIDUO_ANTERIOR", "RETIDO_FONTE",
                             "PERIODO_APURACAO", "ALIQUOTA",  "QUOTA",            "CODIGO_SERVICO",
                             "OBS",           "PAGAR_ATRASADO_ATE"};
    constexpr int count = int(std::size(names));
    for (q.Open(); !q.Eof(); q.Next()) {
        QList<QByteArray> texts;
        const char *values[count];
        for (int i = 0; i < count; ++i) {
            TField *f = q.FieldByName(QLatin1String(columns[i]));
            QString text;
            if (!f->IsNull()) {
                const QVariant v = f->Value();
                text = v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime
                           ? FormatDateTime(QStringLiteral("dd/mm/yyyy"), f->AsDateTime())
                           : f->AsString();
            }
            texts << text.toUtf8();
            values[i] = texts.last().constData();
        }
        call->ResultRow(call->Context, names, values, count);
    }
    q.Close();
    leitura.Rollback();
}

} // namespace
} // namespace tarvix

using namespace tarvix;

VENDREL_EXPORT int32_t ImportaAlterData_Movimento(const TarvixImportCall *call)
{
    if (!ChamadaValida(call))
        return 1;
    try {
        Escritorio office(call);
        CarregaFeriados(office.Database());
        TInfoImportMov info;
        info.Mes = call->Info.Mes;
        info.Ano = call->Info.Ano;
        info.Escolha = call->Info.Escolha;
        info.Individual = call->Info.Individual != 0;
        info.InstituicaoFinanceira = call->Info.InstituicaoFinanceira != 0;
        info.Codigo = call->Info.Codigo ? QString::fromUtf8(call->Info.Codigo) : QString();
        info.UF = call->Info.UF ? QString::fromUtf8(call->Info.UF) : QString();
        info.Cidade = call->Info.Cidade ? QString::fromUtf8(call->Info.Cidade) : QString();
        QPlainTextEdit log;
        {
            std::unique_ptr<TdmImportacaoAlterdataPostGre> importer(
                TClsDataModule::Create<TdmImportacaoAlterdataPostGre>(nullptr));
            importer->Configura(call, office.Database());
            importer->ImportaMovimento(info, &log);
        }
        if (call->LogClear)
            call->LogClear(call->Context);
        if (call->LogLine)
            for (QTextBlock b = log.document()->firstBlock(); b.isValid(); b = b.next())
                call->LogLine(call->Context, b.text().toUtf8().constData());
        if (call->ResultRow)
            EnviaResultado(call, office.Database(), info);
        LiberaFeriados();
        return 0;
    } catch (const std::exception &e) {
        LiberaFeriados();
        Erro(call, ExceptionMessage(e));
    } catch (...) {
        LiberaFeriados();
        Erro(call, QStringLiteral("erro desconhecido na biblioteca do Alterdata."));
    }
    return 1;
}

VENDREL_EXPORT int32_t ImportarCliente(const TarvixImportCall *call)
{
    if (!ChamadaValida(call))
        return 1;
    try {
        if (Opcao(call, "ALTERDATA_BANCO").toInt() != 1)
            throw Exception(QStringLiteral("A biblioteca do Alterdata importa apenas da base PostgreSQL."));
        Escritorio office(call);
        MonitorCliente monitor(call);
        SetImportacaoMonitor(&monitor);
        std::unique_ptr<TdmImportacaoAlterdataPostGre> importer(
            TClsDataModule::Create<TdmImportacaoAlterdataPostGre>(nullptr));
        importer->Configura(call, office.Database());
        try {
            importer->ImportaClientes();
        } catch (...) {
            SetImportacaoMonitor(nullptr);
            throw;
        }
        SetImportacaoMonitor(nullptr);
        return importer->Importou ? 0 : 1;
    } catch (const std::exception &e) {
        Erro(call, ExceptionMessage(e));
    } catch (...) {
        Erro(call, QStringLiteral("erro desconhecido na biblioteca do Alterdata."));
    }
    return 1;
}
