/*
 * Imports clients and monthly tax figures from Asplan's DBF tables. The client run turns each
 * register row into column and value pairs and hands them to one audited writer. The movement run
 * opens the tables once, then walks the clients: it sets the current client, loads its due dates
 * and lets the shared readers process each of the month's taxes. Those readers call back into this
 * class for the client's data, the due dates and the storing of items, so the current client must
 * be set before a reader starts. Both runs read the options first, and a movement run ends in one
 * commit or one rollback.
 */
#include "importers/asplan/dm_importacao_asplan.h"

#include <QPlainTextEdit>

#include "framework/data/cm_ibsql.h"
#include "importers/asplan/asplan_telefone.h"
#include "importers/core/family/importer_family.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/schema_version_tests.h"
#include "framework/data/sql_values.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/util/datecurrency.h"
#include "framework/util/orvexception.h"
#include "importers/core/family/cliente_auditado.h"
#include "importers/core/sources/dbf_table.h"
#include "platform/core/exception_message.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"
#include "registry/core/options.h"
#include "taxes/calendar/due_dates.h"

namespace tarvix {

namespace {

// CLIENTE's columns the client import writes, in the order the mapping sets them.
const char *const kColunasAsplan[] = {"CODIGO",       "CNPJ_CPF",   "TIPOPESSOA",      "IE_RG",          "CCM",
                                      "NOME",         "ENDERECO",   "NUMERO",          "COMPLEMENTO",    "BAIRRO",
                                      "CIDADE",       "UF",         "CEP",             "TEL",            "TEL_DDD",
                                      "CAE",          "FANTASIA",   "EMAIL",           "PAGINA",         "RESP",
                                      "PST_ENDERECO", "PST_NUMERO", "PST_COMPLEMENTO", "PST_BAIRRO",     "PST_CIDADE",
                                      "PST_UF",       "PST_CEP"};

QString ParametroAsplan(const char *name)
{
    return ClsDBDataModule ? ClsDBDataModule->GetParamFor(QLatin1String(name), QString(), QStringLiteral("8")) : QString();
}

} // namespace

// The IRPJ and CSLL calendar functions take a fourth argument that TRegraVencimento has no place
// for, so lambdas fix it at 1. The other rules match the signature and are assigned directly.
TPoliticaAsplan PoliticaAsplanPrograma()
{
    TPoliticaAsplan p;
    p.IPI = VencimentoIPIMensal;
    p.PIS = VencimentoPIS;
    p.COFINS = VencimentoCOFINS;
    p.PISNaoCumulativo = VencimentoPISNaoCumulativo;
    p.COFINSNaoCumulativo = VencimentoCOFINSNaoCumulativo;
    p.IRPJ = [](int ano, int mes, const TInfoImportMov &c) { return VencimentoIRPJ(ano, mes, c, 1); };
    p.CSLL = [](int ano, int mes, const TInfoImportMov &c) { return VencimentoCSLL(ano, mes, c, 1); };
    p.Simples = VencimentoSimples;
    p.IRPJAntecipado = VencimentoIRPJAntecipado;
    p.CSLLAntecipado = VencimentoCSLLAntecipado;
    p.PeriodoICMS = true;
    p.BaseNaoCumulativoPIS = true;
    p.VencimentoISSPrimeiro = true;
    return p;
}

TdmImportacaoAsplan::TdmImportacaoAsplan(QObject *owner) : TImportacaoMovimento(owner) {}

TdmImportacaoAsplan::~TdmImportacaoAsplan() = default;

// Called at the start of both runs, so folders and code page changed in the options apply from the
// next run on.
void TdmImportacaoAsplan::LerOpcoes()
{
    TOption options;
    ReadOptionsFrom(options, [](const QString &name) {
        return ClsDBDataModule->GetParamFor(name, QString(), QStringLiteral("8"));
    });
    dirCadastro_ = options.Asplan.DIR_ASPLAN;
    dirMovimento_ = options.Asplan.DIR_ASPLAN_MOV;
    bool ok = false;
    // Empty, non-numeric, zero and negative texts all end in the default: " 1252 " gives 1252,
    // while "abc" and "-1" give 850.
    const int page = ParametroAsplan("ASPLAN_PAGINA_CODIGO").trimmed().toInt(&ok);
    paginaCodigo_ = ok && page > 0 ? page : 850;
}

// Writes the rows itself inside the family's client run, which is why LeClientes of this class
// returns an empty list.
void TdmImportacaoAsplan::ImportaClientes()
{
    LerOpcoes();
    ExecutaImportacaoClientes([this] {
        const std::unique_ptr<TDbfTable> cadastro = AbreTabelaAsplan(dirCadastro_, QStringLiteral("CadCli.DBF"), paginaCodigo_);
        // The same flag decides whether CAE is in the writer's column list and whether each row
        // supplies it. The two places must stay in step, and so must any column added to
        // kColunasAsplan and to the mapping.
        const bool versao8 = ExisteVersaoBanco8(Database(), Transacao());
        QStringList names;
        for (const char *name : kColunasAsplan)
            if (versao8 || QLatin1String(name) != QLatin1String("CAE"))
                names << QLatin1String(name);
        TClienteAuditado gravador(Database(), Transacao(), names);
        int position = 0;
        for (cadastro->First(); !cadastro->Eof(); cadastro->Next()) {
            const auto campo = [&](const char *name) {
                return cadastro->FieldByName(QLatin1String(name))->AsString().toUpper();
            };
            const QString codigo = campo("CL_REDUZ");
            Progresso(position++, 0, codigo);
            QList<QPair<QString, QString>> row;
            const auto set = [&](const char *name, const QString &value) { row.append({QLatin1String(name), value}); };
            const QString cgc = campo("CL_CGC");
            QString ddd, telefone;
            // For "(011) 3333-4444" the digits are 01133334444; the leading zero is dropped
            // because there are more than 10, leaving area code 11 and number 33334444.
            SeparaTelefoneAsplan(campo("CL_FONE"), ddd, telefone);
            set("TIPOPESSOA", cgc.size() > 11 ? QStringLiteral("2") : QStringLiteral("1"));
            set("CODIGO", codigo);
            set("CNPJ_CPF", CompletaCNPJCPF(SomenteDigitos(cgc)));
            set("IE_RG", campo("CL_IEST"));
            set("CCM", campo("CL_IMUN"));
            set("NOME", campo("CL_NOME"));
            set("ENDERECO", campo("CL_END"));
            set("NUMERO", campo("CL_NREND"));
            set("COMPLEMENTO", campo("CL_COMPL"));
            set("BAIRRO", campo("CL_BAI"));
            set("CIDADE", campo("CL_CID"));
            set("UF", campo("CL_EST"));
            set("CEP", FormataCEP(campo("CL_CEP")));
            set("TEL", telefone);
            set("TEL_DDD", ddd);
            if (versao8)
                set("CAE", campo("CD_CNAE"));
            set("FANTASIA", campo("CL_FANTAS"));
            set("EMAIL", campo("CL_EMAIL"));
            set("PAGINA", campo("CL_WEB"));
            set("RESP", campo("CL_CONTATP"));
            set("PST_ENDERECO", campo("CL_ENDE"));
            set("PST_NUMERO", campo("CL_NRENDE"));
            set("PST_COMPLEMENTO", campo("CL_COMPLE"));
            set("PST_BAIRRO", campo("CL_BAIE"));
            set("PST_CIDADE", campo("CL_CIDE"));
            set("PST_UF", campo("CL_ESTE"));
            set("PST_CEP", FormataCEP(campo("CL_CEPE")));
            // Importou is set only after a row has been written, so an empty register leaves it
            // untouched.
            gravador.Grava(row);
            Importou = true;
        }
        cadastro->Close();
    });
}

// Both lookups use the group of cliente_, so they have meaning only inside the client loop of
// ImportaMovimento, once that client's dates have been loaded.
QDate TdmImportacaoAsplan::VencimentoCAE() const { return VencimentoGrupoICMS(cliente_.CODIGO_GRUPO_CAE, cliente_.NOME); }

QDate TdmImportacaoAsplan::VencimentoISS() const { return VencimentoGrupoISS(cliente_.CODIGO_GRUPO_ISS, cliente_.NOME); }

// Errors are handled at two levels: one client's failure is logged and the run goes on, while an
// error outside the client's own block, or a cancellation, ends the run.
void TdmImportacaoAsplan::ImportaMovimento(const TInfoImportMov &info, QPlainTextEdit *log)
{
    IniciaExecucao(info, log);
    TTabelasAsplan tabelas;
    try {
        Linha(QStringLiteral("ANO[%1] MES[%2]").arg(Info.Ano).arg(Info.Mes));
        LerOpcoes();
        tabelas.Abre(dirCadastro_, dirMovimento_, paginaCodigo_);
        // A transaction that is already open is joined, not nested, and the commit or rollback
        // below then ends it as well.
        if (!Transacao()->InTransaction())
            Transacao()->StartTransaction();
        // A month of 0 or 13 goes to the outer handler before any client is read, so nothing is
        // stored for it.
        if (Info.Mes < 1 || Info.Mes > 12)
            RaiseOrvError(QStringLiteral("Mês de referência inválido: %1.").arg(Info.Mes));
        const std::vector<TClienteImportacao> clientes = ClientesDaExecucao();
        // The readers keep references to this object and to the tables, so both must outlive them.
        // One instance serves all clients because it asks for the current one through InfoAtual
        // and CodigoCliente.
        TLeitoresAsplan leitores(*this, tabelas, PoliticaAsplanPrograma());
        const int total = int(clientes.size());
        for (int i = 0; i < total; ++i) {
            cliente_ = clientes[size_t(i)];
            Progresso(i, total, cliente_.CODIGO);
            // The readers take state and city from Info, not from cliente_, so both must be
            // replaced for each client before any tax is read.
            Info.UF = cliente_.UF;
            Info.Cidade = cliente_.CIDADE;
            CarregaVencimentosCAE();
            CarregaVencimentosISS();
            NovoCliente(cliente_.ID, cliente_.CODIGO, cliente_.CNPJ_CPF, cliente_.CONSOLIDAR_MAT_FIL == QLatin1String("S"));
            try {
                Linha(QStringLiteral("Importando empresa ") + cliente_.CODIGO + QStringLiteral("..."));
                for (const int id : ImpostosDoMes(cliente_.ID))
                    leitores.LeImposto(id);
            } catch (const EImportacaoCancelada &) {
                // Must stand before the general handler, so that a cancellation leaves the loop
                // instead of being logged as one client's failure.
                throw;
            } catch (const std::exception &e) {
                // Items the client had already received before the error are not taken back here.
                Linha(QString(10, QLatin1Char(' ')) + ExceptionMessage(e));
            }
            // Reached after a failed client too, so its due dates are not carried over to the next
            // one.
            VencimentosCAE.clear();
            VencimentosISS.clear();
        }
        Progresso(total, total, QString());
        // Clients and import history are both written before the commit, so an error in either
        // rolls back the whole run.
        GravaClientes();
        tabelas.Fecha();
        GravaHistoricoImportacao();
        if (Transacao()->InTransaction())
            Transacao()->Commit();
    } catch (const std::exception &e) {
        Linha(QStringLiteral("     Problema na Importação=>") + ExceptionMessage(e));
        // LerOpcoes or Abre may be what failed, so Fecha has to cope with tables that were never
        // opened.
        tabelas.Fecha();
        VencimentosCAE.clear();
        VencimentosISS.clear();
        // The error may have come before the transaction was started, hence the test.
        if (Transacao()->InTransaction())
            Transacao()->Rollback();
    }
    // Runs after success and after a handled error alike.
    EncerraExecucao();
}

void RegisterAsplanImporter()
{
    RegisterImportador(QStringLiteral("TdmImportacaoAsplan"),
                       [](QObject *owner) -> TImportador * { return TClsDataModule::Create<TdmImportacaoAsplan>(owner); },
                       true);
}

} // namespace tarvix
