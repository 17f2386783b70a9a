/*
 * Runs a month's movement import client by client. The run selects the clients, skips those
 * without a CADGW row, loads each one's due dates, prepares its revenue and then calls one reader
 * per tax due. Arquivos and Receitas are shared by the steps and always hold the state of the
 * company being read, so the order of opening, preparing and reading matters. A tax that fails is
 * logged and the next one goes on; a company that fails is logged and the next company goes on. An
 * error that reaches ImportaMovimento rolls the whole run back.
 */
#include "importers/contmatic/dm_importacao.h"

#include <algorithm>

#include <QPlainTextEdit>

#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/util/orvexception.h"
#include "platform/core/exception_message.h"
#include "registry/core/options.h"

namespace tarvix {

namespace {

// Needs a row selected with kColunasCliente. Texts are trimmed because blanks kept from a padded
// column would break the exact comparisons made later, such as CONSOLIDAR_MAT_FIL with "S" or the
// cut of CNPJ_CPF by position.
TClienteContmatic ClienteDaLinha(TCmIBSQL &sql)
{
    const auto text = [&](const char *name) { return sql.FieldByName(QLatin1String(name)).AsString().trimmed(); };
    const auto number = [&](const char *name) { return sql.FieldByName(QLatin1String(name)).AsInteger(); };
    TClienteContmatic c;
    c.ID = number("ID");
    c.CODIGO = text("CODIGO");
    c.UF = text("UF");
    c.CIDADE = text("CIDADE");
    c.CNPJ_CPF = text("CNPJ_CPF");
    c.NOME = text("NOME");
    c.CONSOLIDAR_MAT_FIL = text("CONSOLIDAR_MAT_FIL");
    c.UTILIZA_QUOTA = text("UTILIZA_QUOTA");
    c.CI = text("CI");
    c.TIPOPESSOA = number("TIPOPESSOA");
    c.CODIGO_GRUPO_CAE = number("CODIGO_GRUPO_CAE");
    c.CODIGO_GRUPO_ICMS_ST = number("CODIGO_GRUPO_ICMS_ST");
    c.CODIGO_GRUPO_ISS = number("CODIGO_GRUPO_ISS");
    return c;
}

// Shared by both CLIENTE selects, so that ClienteDaLinha finds each field it asks for; a field
// added there has to be added here too.
const char *kColunasCliente = "ID, CODIGO, UF, CIDADE, CNPJ_CPF, NOME, CONSOLIDAR_MAT_FIL, UTILIZA_QUOTA, CI, "
                              "TIPOPESSOA, CODIGO_GRUPO_CAE, CODIGO_GRUPO_ICMS_ST, CODIGO_GRUPO_ISS";

} // namespace

// Receitas keeps a reference to Arquivos, which is why Arquivos has to stay declared before it in
// the class.
TdmImportacao::TdmImportacao(QObject *owner) : TImportacaoMovimento(owner), Receitas(Arquivos) {}

TdmImportacao::~TdmImportacao()
{
    Arquivos.FechaArquivosEmpresa();
    Arquivos.FechaArquivosGerais();
}

// Positions 8 to 11 of a 14-digit CNPJ number the establishment: "12345678000195" gives "0001",
// the head office, while "12345678000276" gives "0002" and is refused. The CNPJ must be stored
// without punctuation for the cut to fall there.
bool TdmImportacao::ConsolidaMatriz(const TClienteContmatic &cliente)
{
    return cliente.CONSOLIDAR_MAT_FIL == QLatin1String("S") && cliente.TIPOPESSOA == 2 &&
           !cliente.CNPJ_CPF.isEmpty() && cliente.CNPJ_CPF.mid(8, 4) == QLatin1String("0001");
}

// Starts the transaction when none is active; Filiais and the later saves rely on it. The list is
// read to its end before the first client is imported, so no cursor stays open during the run.
std::vector<TClienteContmatic> TdmImportacao::AbreClientesImportacao()
{
    if (!Transacao()->InTransaction())
        Transacao()->StartTransaction();
    TCmIBSQL sql;
    sql.SetDatabase(Database());
    sql.SetTransaction(Transacao());
    // every client, whatever its IMPORTAR_DADOS, or the one asked for
    QString text = QStringLiteral("select %1 from CLIENTE C").arg(QLatin1String(kColunasCliente));
    if (Info.Individual)
        text += QStringLiteral(" where C.CODIGO = :CODIGO");
    sql.SetSQL(text + QStringLiteral(" order by C.ID"));
    if (Info.Individual)
        sql.ParamByName(QStringLiteral("CODIGO")).SetAsString(Info.Codigo);
    std::vector<TClienteContmatic> list;
    for (sql.ExecQuery(); !sql.Eof(); sql.Next())
        list.push_back(ClienteDaLinha(sql));
    return list;
}

// Finds the other clients that share the first 8 digits of the CNPJ, leaving out the head office
// itself. Call it only after ConsolidaMatriz has accepted the client: an empty CNPJ would turn the
// pattern into "%" and match every client that has one.
std::vector<TClienteContmatic> TdmImportacao::Filiais(const TClienteContmatic &matriz)
{
    TCmIBSQL sql;
    sql.SetDatabase(Database());
    sql.SetTransaction(Transacao());
    sql.SetSQL(QStringLiteral("select %1 from CLIENTE C where C.CNPJ_CPF like :RAIZ and C.CNPJ_CPF <> :CNPJ order by C.ID")
                   .arg(QLatin1String(kColunasCliente)));
    sql.ParamByName(QStringLiteral("RAIZ")).SetAsString(matriz.CNPJ_CPF.left(8) + QLatin1Char('%'));
    sql.ParamByName(QStringLiteral("CNPJ")).SetAsString(matriz.CNPJ_CPF);
    std::vector<TClienteContmatic> list;
    for (sql.ExecQuery(); !sql.Eof(); sql.Next())
        list.push_back(ClienteDaLinha(sql));
    return list;
}

// Run for each client before its readers, so that the figures of one company don't carry over into
// the next one's.
void TdmImportacao::LimpaPeriodos()
{
    PeriodosPIS = {};
    PeriodosCOFINS = {};
    PeriodosIRPJMensal = {};
    PeriodosCSLLMensal = {};
    PeriodosIRPJTrimestral = {};
    PeriodosCSLLTrimestral = {};
}

// Nothing is committed until all clients have been read. Whether the run succeeds or fails, the
// execution is closed at the end.
void TdmImportacao::ImportaMovimento(const TInfoImportMov &info, QPlainTextEdit *log)
{
    IniciaExecucao(info, log);
    ConsolidandoFiliais = false;
    try {
        Linha(QStringLiteral("ANO[%1] MES[%2]").arg(Info.Ano).arg(Info.Mes));
        TOption options;
        ReadOptionsFrom(options, [](const QString &name) {
            return ClsDBDataModule->GetParamFor(name, QString(), QStringLiteral("8"));
        });
        UsaRecFin = options.Contmatic.USA_REC_FIN;
        Arquivos.SetBase(options.Contmatic.DIR_EXEC);
        // Set before any preparation, since Receitas works by its own year and month and not by
        // Info.
        Receitas.Ano = Info.Ano;
        Receitas.Mes = Info.Mes;
        Arquivos.AbreArquivosGerais(Log.get());
        const std::vector<TClienteContmatic> clientes = AbreClientesImportacao();
        TBtrieveTable &cadgw = Arquivos.Tabela(TContmaticArquivos::CADGW);
        const int total = int(clientes.size());
        for (int i = 0; i < total; ++i) {
            const TClienteContmatic &cliente = clientes[size_t(i)];
            Progresso(i, total, cliente.CODIGO);
            // The readers of the previous client share this table, so a range or index they left
            // could hide the row sought here.
            cadgw.CancelRange();
            cadgw.SetIndexNumber(0);
            if (cliente.CODIGO.isEmpty() || !cadgw.FindKey({cliente.CODIGO}))
                continue; // not a Contmatic company
            // The due-date rules pass Info to the business-day functions, so the client's state
            // and city must be in place before the two loads below.
            Info.UF = cliente.UF;
            Info.Cidade = cliente.CIDADE;
            CarregaVencimentosCAE();
            CarregaVencimentosISS();
            ImportaImpostosContmatic(cliente);
            VencimentosCAE.clear();
            VencimentosISS.clear();
        }
        // A cancel noticed here still stops the run before anything is saved.
        Progresso(total, total, QString());
        // The history entry goes through the same transaction as the clients, so it has to come
        // before the commit and disappears with them on a rollback.
        GravaClientes();
        Arquivos.FechaArquivosGerais();
        GravaHistoricoImportacao();
        if (Transacao()->InTransaction())
            Transacao()->Commit();
    } catch (const std::exception &e) {
        Linha(QStringLiteral("     Problema na Importação=>") + ExceptionMessage(e));
        Arquivos.FechaArquivosEmpresa();
        Arquivos.FechaArquivosGerais();
        VencimentosCAE.clear();
        VencimentosISS.clear();
        if (Transacao()->InTransaction())
            Transacao()->Rollback();
    }
    EncerraLeiturasExecucao();
    EncerraExecucao();
}

// Opens the company's files, prepares the revenue and runs the readers of the taxes due. An
// ordinary error ends this client alone, with a line in the log.
void TdmImportacao::ImportaImpostosContmatic(const TClienteContmatic &cliente)
{
    Cliente = cliente;
    // Must come before the readers, because they store their items in the client added last.
    NovoCliente(cliente.ID, cliente.CODIGO, cliente.CNPJ_CPF, cliente.CONSOLIDAR_MAT_FIL == QLatin1String("S"));
    try {
        Linha(QStringLiteral("Importando empresa ") + cliente.CODIGO + QStringLiteral("..."));
        Arquivos.AbreArquivosEmpresa(cliente.CODIGO, Info.Ano);
        LimpaPeriodos();
        Receitas.CodigoCliente = cliente.CODIGO;
        const bool matriz = ConsolidaMatriz(cliente);
        std::vector<TClienteContmatic> filiais;
        if (matriz) {
            ConsolidandoFiliais = true;
            filiais = Filiais(cliente);
        }
        // The head office goes first: its preparation resets the figures, and would wipe the
        // branches' amounts if it came after them.
        Receitas.PreparaReceitas(cliente.CODIGO, false);
        if (matriz) {
            for (const TClienteContmatic &filial : filiais) {
                // Arquivos holds one company's files at a time, so the previous set is closed
                // before each branch's is opened.
                Arquivos.FechaArquivosEmpresa();
                Arquivos.AbreArquivosEmpresa(filial.CODIGO, Info.Ano);
                Receitas.PreparaReceitas(filial.CODIGO, true);
            }
            // The tax readers work on the head office, so its files are opened again and CADGW is
            // put back on its row after the branches.
            Arquivos.FechaArquivosEmpresa();
            Arquivos.AbreArquivosEmpresa(cliente.CODIGO, Info.Ano);
            TBtrieveTable &cadgw = Arquivos.Tabela(TContmaticArquivos::CADGW);
            cadgw.CancelRange();
            cadgw.FindKey({cliente.CODIGO});
        }

        // the client's taxes due in the month (MES1..MES12 of the run's month), in CLIENTE_IMPOSTO's
        // order, from the run's one read of that table
        std::vector<int> due;
        // The clamp keeps the month within the twelve MES columns: 0 is read as 1 and 13 as 12.
        for (const TImpostoCliente &imposto : ImpostosDoMesExecucao(cliente.ID, std::clamp(Info.Mes, 1, 12)))
            due.push_back(imposto.IMPOSTOID);
        for (int impostoId : due)
            LeImpostoContmatic(impostoId);
        Arquivos.FechaArquivosEmpresa();
    } catch (const EImportacaoCancelada &) {
        // A cancel is meant for the whole run, so it must not be logged as this company's failure
        // and followed by the next company.
        throw;
    } catch (const std::exception &e) {
        Arquivos.FechaArquivosEmpresa();
        Linha(QString(10, QLatin1Char(' ')) + ExceptionMessage(e));
    }
}

// Maps a tax id to its reader. An id not listed is passed over without a log line, and so are ids
// 13, 23, 25 and 26 when their conditions on Info.Escolha fail.
void TdmImportacao::LeImpostoContmatic(int impostoId)
{
    switch (impostoId) {
    case 1: ExecutaLeitor(QStringLiteral("IPI Dec."), [this] { LeIPIDecendio(); }); break;
    case 4: ExecutaLeitor(QStringLiteral("PIS"), [this] { LePISCOFINS(false); }); break;
    case 5: ExecutaLeitor(QStringLiteral("COFINS"), [this] { LePISCOFINS(true); }); break;
    case 6: ExecutaLeitor(QStringLiteral("IRPJ Trimestral"), [this] { LeIRPJTrimestral(); }); break;
    case 7: ExecutaLeitor(QStringLiteral("ContrSoc Trimestral"), [this] { LeCSLLTrimestral(); }); break;
    case 8: ExecutaLeitor(QStringLiteral("IRPJ Mensal"), [this] { LeIRPJMensal(); }); break;
    case 9: ExecutaLeitor(QStringLiteral("ContrSoc Mensal"), [this] { LeCSLLMensal(); }); break;
    case 10: ExecutaLeitor(QStringLiteral("Simples"), [this] { LeSimples(); }); break;
    case 11: ExecutaLeitor(QStringLiteral("ICMS"), [this] { LeICMS(); }); break;
    case 12: ExecutaLeitor(QStringLiteral("IPI Mensal"), [this] { LeIPIMensal(); }); break;
    case 13:
        // without the month's ISS file there is nothing to say
        if (Arquivos.Tabela(TContmaticArquivos::ISS).Active() && Info.Escolha == 3)
            ExecutaLeitor(QStringLiteral("ISS"), [this] { LeISS(); });
        break;
    case 14:
        // Cleared before the reader runs, so that a value left by an earlier client can't bring up
        // the message below. That message needs both a failed reader and the flag set.
        gpsArquivo_ = false;
        if (!ExecutaLeitor(QStringLiteral("GPS"), [this] { LeGPS(); }) && gpsArquivo_)
            Arquivos.MensagemFalhaAbertura(TContmaticArquivos::PGGUIAS,
                                           QStringLiteral("Para criar esse arquivo, entre no Folha Phoenix, ative a empresa em "
                                                          "questão e solicite a emissão de uma GPS no video."),
                                           Log.get());
        break;
    case 15:
        // The log title depends on the outcome: success is logged as "IPI Quinzenal.", failure as
        // "IPI 1o Quinzena.".
        ExecutaLeitor(QStringLiteral("IPI Quinzenal."), [this] { LeIPIQuinzenal(); }, QStringLiteral("IPI 1o Quinzena."));
        break;
    case 17: ExecutaLeitor(QStringLiteral("PIS Não-Cumulativo"), [this] { LePISCOFINSNaoCumulativo(false); }); break;
    case 18: ExecutaLeitor(QStringLiteral("COFINS Não-Cumulativo"), [this] { LePISCOFINSNaoCumulativo(true); }); break;
    case 21: ExecutaLeitor(QStringLiteral("IRPJ - Antecipado"), [this] { LeIRPJAntecipado(); }); break;
    case 22: ExecutaLeitor(QStringLiteral("Contribuição Social - Antecipado"), [this] { LeCSLLAntecipado(); }); break;
    case 23:
        if (Info.Escolha == 3)
            ExecutaLeitor(QStringLiteral("IRRF S/ SALÁRIO"), [this] { LeIRRFSalario(); });
        break;
    case 25:
        if (Info.Escolha == 3)
            ExecutaLeitor(QStringLiteral("Contr. Prev. S/Rec. Bruta Serviço"), [this] { LeContribuicaoReceitaBruta(25); });
        break;
    case 26:
        if (Info.Escolha == 3)
            ExecutaLeitor(QStringLiteral("Contr. Prev. S/Rec. Bruta Indústria"), [this] { LeContribuicaoReceitaBruta(26); });
        break;
    case 27: ExecutaLeitor(QStringLiteral("ICMS Substituição Tributária"), [this] { LeICMSST(); }); break;
    default: break;
    }
}

// Hands over a factory, so the importer is built only when the factory is called, with the owner
// given then.
void RegisterContmaticImporter()
{
    RegisterImportador(QStringLiteral("TdmImportacao"),
                       [](QObject *owner) -> TImportador * { return TClsDataModule::Create<TdmImportacao>(owner); }, true);
}

} // namespace tarvix
