// The movement run of the Asplan library: tables, client selection, per-client dispatch to the
// readers, the save of the run and the host's result rows.

#include "plugins/impordex/asplan_ads_movement.h"

#include <vector>

#include "framework/data/cm_ibsql.h"
#include "importers/core/family/importer_family.h"
#include "framework/util/datecurrency.h"
#include "framework/util/orvexception.h"
#include "platform/core/exception_message.h"
#include "platform/core/formats.h"
#include "plugins/impordex/asplan_ads_calendar.h"
#include "plugins/impordex/asplan_ads_module.h"
#include "taxes/calendar/group_due_dates.h"

namespace tarvix::impordex {

namespace {

// Indents an error that ends a client's reading; the lines of the single readers are indented by
// eight.
const QString kTenBlanks(10, QLatin1Char(' '));

// The library's own due-date rules; the ICMS item has no period and only COFINS non-cumulative
// carries a base.
TPoliticaAsplan PoliticaBiblioteca()
{
    // Each slot holds a function of the library's calendar, so changing a due-date rule there
    // reaches the readers through this policy.
    TPoliticaAsplan p;
    p.IPI = AdsVencimentoIPIMensal;
    p.PIS = p.COFINS = AdsVencimentoPIS;
    p.PISNaoCumulativo = p.COFINSNaoCumulativo = AdsVencimentoNaoCumulativo;
    p.IRPJ = p.CSLL = AdsVencimentoIRPJ;
    p.Simples = AdsVencimentoSimples;
    p.IRPJAntecipado = p.CSLLAntecipado = AdsVencimentoAntecipado;
    return p;
}

// The clients released for import. (The head office's UTILIZA_QUOTA, which no reader takes, is
// not read: as a column of its own it walked the whole of CLIENTE for every client.)
const char *const kSelecaoClientes =
    "select C.ID, C.CODIGO, C.NOME, C.CNPJ_CPF, C.UF, C.CIDADE, C.IMPORTAR_DADOS, C.CONSOLIDAR_MAT_FIL, "
    "C.UTILIZA_QUOTA, C.CODIGO_GRUPO_CAE, C.CODIGO_GRUPO_ISS from CLIENTE C where C.IMPORTAR_DADOS = '1'";

// Without Individual, the released clients are the whole answer. With it, the client of
// info.Codigo is fetched first, and a second query for each consolidating one adds its relatives.
// A code that is unknown or not released gives an empty list.
std::vector<TClienteAsplan> SelecionarClientesImportar(plugin::TPluginOffice &office, const TInfoImportMov &info)
{
    TCmIBSQL sql;
    sql.SetDatabase(office.Database());
    sql.SetTransaction(office.Transaction());
    // Runs whatever SQL the shared statement holds at that moment, so the text and its parameters
    // must be set before each call.
    const auto ler = [&sql] {
        std::vector<TClienteAsplan> clientes;
        for (sql.ExecQuery(); !sql.Eof(); sql.Next()) {
            TClienteAsplan c;
            c.ID = sql.FieldByName(QStringLiteral("ID")).AsInteger();
            c.CODIGO = sql.FieldByName(QStringLiteral("CODIGO")).AsString().trimmed();
            c.NOME = sql.FieldByName(QStringLiteral("NOME")).AsString();
            // Trimmed so that left(8) takes the first eight characters of the number itself, both
            // here and in ImportarEmpresa.
            c.CNPJ_CPF = sql.FieldByName(QStringLiteral("CNPJ_CPF")).AsString().trimmed();
            c.UF = sql.FieldByName(QStringLiteral("UF")).AsString();
            c.CIDADE = sql.FieldByName(QStringLiteral("CIDADE")).AsString();
            c.IMPORTAR_DADOS = sql.FieldByName(QStringLiteral("IMPORTAR_DADOS")).AsString();
            c.CONSOLIDAR_MAT_FIL = sql.FieldByName(QStringLiteral("CONSOLIDAR_MAT_FIL")).AsString();
            c.UTILIZA_QUOTA = sql.FieldByName(QStringLiteral("UTILIZA_QUOTA")).AsString();
            c.CODIGO_GRUPO_CAE = sql.FieldByName(QStringLiteral("CODIGO_GRUPO_CAE")).AsInteger();
            c.CODIGO_GRUPO_ISS = sql.FieldByName(QStringLiteral("CODIGO_GRUPO_ISS")).AsInteger();
            clientes.push_back(c);
        }
        // Closed so that the same statement can take the next SQL text.
        sql.Close();
        return clientes;
    };
    if (!info.Individual) {
        sql.SetSQL(QLatin1String(kSelecaoClientes));
        return ler();
    }
    sql.SetSQL(QLatin1String(kSelecaoClientes) + QStringLiteral(" and C.CODIGO = :CODIGO"));
    sql.ParamByName(QStringLiteral("CODIGO")).SetAsString(info.Codigo);
    std::vector<TClienteAsplan> clientes = ler();
    // A client that consolidates brings the other clients of its CNPJ root.
    const std::vector<TClienteAsplan> cabecas = clientes;
    // Loops over the copy because push_back below can reallocate clientes. It also means that
    // clients added here are not treated as heads in their turn.
    for (const TClienteAsplan &cabeca : cabecas) {
        if (cabeca.CONSOLIDAR_MAT_FIL != QLatin1String("S"))
            continue;
        sql.SetSQL(QLatin1String(kSelecaoClientes) +
                   QStringLiteral(" and C.CNPJ_CPF like :RAIZ and C.CNPJ_CPF <> :CNPJ"));
        // The first eight digits of a CNPJ identify the company and the rest the establishment:
        // 11222333000181 searches for 11222333%. The second parameter keeps the head itself out.
        sql.ParamByName(QStringLiteral("RAIZ")).SetAsString(cabeca.CNPJ_CPF.left(8) + QLatin1Char('%'));
        sql.ParamByName(QStringLiteral("CNPJ")).SetAsString(cabeca.CNPJ_CPF);
        for (const TClienteAsplan &outro : ler()) {
            // Two heads of the same root would each find the other and the same branches, so a
            // client already in the list, judged by ID, is not added again.
            bool repetido = false;
            for (const TClienteAsplan &c : clientes)
                repetido = repetido || c.ID == outro.ID;
            if (!repetido)
                clientes.push_back(outro);
        }
    }
    return clientes;
}

// An unset date goes to the host as an empty text.
QString TextoData(const QDate &date) { return date.isValid() ? DateToStr(date) : QString(); }

void EnviaResultado(const plugin::TPluginCall &call, const QList<TMovimentoImposto> &itens)
{
    for (const TMovimentoImposto &m : itens)
        call.ResultRow({{QStringLiteral("IMPOSTO_ID"), QString::number(m.IMPOSTOID)},
                        {QStringLiteral("VENCIMENTO"), TextoData(m.VENCIMENTO)},
                        {QStringLiteral("BASE"), CurrToStr(m.BASE_CALCULO)},
                        {QStringLiteral("BASE_ACUMULADA"), CurrToStr(m.BASE_CALCULO_ACUMULADO)},
                        {QStringLiteral("VALOR"), CurrToStr(m.VALOR)},
                        {QStringLiteral("JUROS"), CurrToStr(m.VALOR_JUROS)},
                        {QStringLiteral("RESIDUO"), CurrToStr(m.RESIDUO_ANTERIOR)},
                        {QStringLiteral("RETIDO_FONTE"), CurrToStr(m.RETIDO_FONTE)},
                        {QStringLiteral("PERIODO_APURACAO"), TextoData(m.PERIODO_APURACAO)},
                        {QStringLiteral("ALIQ"), CurrToStr(m.ALIQUOTA)},
                        {QStringLiteral("QUOTA"), m.QUOTA},
                        {QStringLiteral("CODSERV"), m.CODIGO_SERVICO},
                        {QStringLiteral("OBS"), m.OBS},
                        {QStringLiteral("CALCULO_ATE"), m.PAGAR_ATRASADO_ATE}});
}

} // namespace

// Opens the tables, starts the transaction, reads the clients one by one, then consolidates,
// saves, reports and commits. Errors of a single tax or client are caught lower down, in Leitor
// and ImportarEmpresa, so they cost only that part of the month; an Exception that gets this far
// rolls back the whole run.
void TdmImportacaoAsplanAds::ImportarMovimentoAsplan(const TInfoImportMov &info)
{
    LerOpcoesAsplan();
    TClientes clientes;
    clientes.Transacao = office_.Transaction();
    call_.LogClear();
    TInfoImportMov copia = info;
    call_.LogLine(QStringLiteral("ANO[%1] MES[%2]").arg(copia.Ano).arg(copia.Mes));
    // Declared before movimento, whose readers work on these tables, so that it outlives them.
    TTabelasAsplan tabelas;
    try {
        tabelas.Abre(DirCadastro, DirMovimento, PaginaCodigo);
        office_.StartTransaction();
        TMovimentoAsplan movimento(call_, office_, tabelas, copia);
        for (const TClienteAsplan &cliente : SelecionarClientesImportar(office_, copia))
            if (cliente.IMPORTAR_DADOS.trimmed().toInt() == 1)
                movimento.ImportarEmpresa(cliente, clientes);
        // Needs the loop to be over, as a head and its branches are separate items read in any
        // order, and must come before the save and the result rows, which take the consolidated
        // figures.
        clientes.ConsolidaFiliais();
        clientes.GravaTodos();
        if (call_.WantsRows())
            EnviaResultado(call_, clientes.CopiaMovimentos(0));
        office_.GravarLogUsuario(QStringLiteral("Importar Movimento"), 0,
                                 QStringLiteral("Importa Movimentos Empresa: %1 | Ref.: %2/%3")
                                     .arg(copia.Codigo)
                                     .arg(copia.Mes)
                                     .arg(copia.Ano),
                                 QStringLiteral("frmImportarMovimento"));
        office_.Commit();
    } catch (const Exception &error) {
        // Reached, for example, when a table cannot be opened or the save fails. The caller learns
        // of it from the log alone, as nothing is rethrown.
        call_.LogLine(QStringLiteral("     Problema na Importação=>") + error.Message());
        office_.Rollback();
    }
}

// info_ is a copy because ImportarEmpresa overwrites its UF and Cidade for each client.
TMovimentoAsplan::TMovimentoAsplan(const plugin::TPluginCall &call, plugin::TPluginOffice &office,
                                   TTabelasAsplan &tabelas, const TInfoImportMov &info)
    : call_(call), office_(office), info_(info), leitores_(*this, tabelas, PoliticaBiblioteca())
{
}

// Makes the client current and lets the readers loose on its taxes. They call back into this
// object through the TExecucaoAsplan methods, which use info_, cliente_, item_ and the due-date
// maps set here. Those that follow cliente_ or item_ are therefore valid only while this method
// runs.
void TMovimentoAsplan::ImportarEmpresa(const TClienteAsplan &cliente, TClientes &clientes)
{
    // Has to precede the DoCliente calls below and the readers, which take the client's state and
    // city from info_.
    info_.UF = cliente.UF;
    info_.Cidade = cliente.CIDADE;
    cliente_ = &cliente;
    // Made at the first client and kept, since the group rows depend on the year and month, which
    // stay the same through the run.
    if (!gruposCAE_)
        gruposCAE_ = std::make_unique<TVencimentosGruposMes>(office_.Transaction(), TGrupoVencimento::CAE, info_.Ano,
                                                             info_.Mes);
    if (!gruposISS_)
        gruposISS_ = std::make_unique<TVencimentosGruposMes>(office_.Transaction(), TGrupoVencimento::ISS, info_.Ano,
                                                             info_.Mes);
    // Worked out again for each client, because info_ now carries another state and city.
    vencimentosCAE_ = gruposCAE_->DoCliente(info_);
    vencimentosISS_ = gruposISS_->DoCliente(info_);

    auto *item = new TMovimentoImpostosClientes;
    item->Ano = info_.Ano;
    item->Mes = info_.Mes;
    item->Codigo = cliente.CODIGO;
    item->ClienteID = cliente.ID;
    item->ConsolidarMatFil = cliente.CONSOLIDAR_MAT_FIL == QLatin1String("S");
    item->RaizCNPJ = cliente.CNPJ_CPF.left(8);
    item->Transacao = office_.Transaction();
    // Added before anything is read, so the client has its item in the list even if the reading
    // stops halfway.
    clientes.Adiciona(item);
    item_ = item;
    try {
        call_.LogLine(QStringLiteral("Importando empresa ") + cliente.CODIGO + QStringLiteral("..."));
        // (a month out of range raises here, for each client)
        if (!impostos_)
            impostos_ = std::make_unique<TImpostosDoMesRun>(office_.Transaction(), info_.Mes);
        // Each tax listed for the client goes to the reader of its number; a client with no listed
        // taxes keeps an empty item.
        for (const TImpostoCliente &imposto : impostos_->DoCliente(cliente.ID))
            leitores_.LeImposto(imposto.IMPOSTOID);
    } catch (const Exception &error) {
        // The error stops this client only. Taxes already added stay in its item, and the run goes
        // on with the next one.
        call_.LogLine(kTenBlanks + error.Message());
    }
    // The client belongs to the caller's list, so the pointer is not kept past this call.
    cliente_ = nullptr;
    item_ = nullptr;
}

// Looks in the map that ImportarEmpresa filled for the current client. A group without a date
// raises instead of leaving the item with no due date.
QDate TMovimentoAsplan::VencimentoGrupoCAE() const
{
    const auto it = vencimentosCAE_.constFind(cliente_->CODIGO_GRUPO_CAE);
    if (it == vencimentosCAE_.constEnd())
        RaiseOrvError(QStringLiteral("Desculpe mas o vencimento de ICMS do código %1 não está cadastrado. Empresa: %2.")
                          .arg(cliente_->CODIGO_GRUPO_CAE)
                          .arg(cliente_->NOME));
    return it.value();
}

QDate TMovimentoAsplan::VencimentoGrupoISS() const
{
    const auto it = vencimentosISS_.constFind(cliente_->CODIGO_GRUPO_ISS);
    if (it == vencimentosISS_.constEnd())
        RaiseOrvError(QStringLiteral("Desculpe mas o vencimento de ISS do código %1 não está cadastrado. Empresa: %2.")
                          .arg(cliente_->CODIGO_GRUPO_ISS)
                          .arg(cliente_->NOME));
    return it.value();
}

void TMovimentoAsplan::VerificaImpostoAutorizado(const TMovimentoImposto &item)
{
    // Built at the first item and reused, so a run that finds no tax never prepares it.
    if (!verificador_)
        verificador_ = std::make_unique<TVerificaAutorizacao>(office_.Transaction());
    verificador_->Verifica(cliente_->ID, info_.Mes, info_.Ano, item);
}

void TMovimentoAsplan::AdicionaImposto(const TMovimentoImposto &item)
{
    // Comes before the append: when it raises, the item is not added.
    VerificaImpostoAutorizado(item);
    item_->AdicionaMovimento(item);
}

// Runs one reader and writes its single log line, for instance "ICMS=>[OK]" after eight blanks. An
// Exception from the body becomes an [ERRO] line and goes no further, so the client's next tax is
// still read. Items the body added before failing remain.
void TMovimentoAsplan::Leitor(const QString &nome, const std::function<void()> &body)
{
    const QString blanks(8, QLatin1Char(' '));
    try {
        body();
        call_.LogLine(blanks + nome + QStringLiteral("=>[OK]"));
    } catch (const Exception &error) {
        call_.LogLine(blanks + QStringLiteral("[ERRO]") + nome + QStringLiteral("=>") + error.Message());
    }
}

} // namespace tarvix::impordex
