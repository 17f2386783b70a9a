/*
 * Imports clients and monthly tax figures from a system that keeps its data partly in SQL
 * databases and partly in Btrieve files. Client import walks the configured groups, maps each
 * company row to columns and hands the result to an audited writer. Movement import walks the
 * run's clients inside one transaction and sends each tax id to a reader for Btrieve records or
 * guide tables, and each reader builds items and passes them to GravaImportado. The Btrieve
 * channel is shared by the whole program, while the SQL connection belongs to the client being
 * read and is dropped before the next one.
 */
#include "importers/prosoft/dm_importacao_prosoft.h"

#include <map>

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include "framework/data/orv_ib_transaction.h"
#include "framework/data/schema_version_tests.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/util/datecurrency.h"
#include "framework/util/orvexception.h"
#include "importers/core/family/cliente_auditado.h"
#include "importers/asplan/asplan_leitores.h"
#include "importers/core/btrieve/recbridge_channel.h"
#include "importers/core/sources/source_files.h"
#include "importers/core/sources/sql_source.h"
#include "platform/core/exception_message.h"
#include "platform/data/fields.h"
#include "taxes/calendar/due_dates.h"

namespace tarvix {

namespace {

// CLIENTE's columns the client import writes besides CODIGO and NOME, as the mapping sets them.
const char *const kColunasProsoft[] = {"TIPOPESSOA", "CNPJ_CPF", "IE_RG",   "CCM",      "ENDERECO", "NUMERO",
                                       "COMPLEMENTO", "BAIRRO",  "CIDADE",  "UF",       "CEP",      "TEL",
                                       "TEL_DDD",    "FAX",      "FAX_DDD", "CAE",      "FANTASIA", "EMAIL",
                                       "PAGINA",     "RESP"};

// Holds the replaceable connection function. As a local static it is built on first use, and it
// stays empty until SetConexaoProsoft fills it, in which case ConectaFonte falls back to
// ConexaoPervasive.
TConexaoProsoft &Conexao()
{
    static TConexaoProsoft conexao;
    return conexao;
}

// Holds the replaceable channel factory, empty by default. The module's constructor reads it, so a
// change affects modules created afterwards.
TCanalBtrieveProsoft &FabricaCanal()
{
    static TCanalBtrieveProsoft fabrica;
    return fabrica;
}

// The Btrieve channel of the program: each module's creation replaces it; when it could not be
// made, the reason is kept for the readers that need it.
struct TCanalGlobal {
    // The program-wide owner. Modules keep a weak reference, so resetting this pointer releases
    // the channel unless a read in progress still holds a copy.
    std::shared_ptr<TRecbridgeChannel> canal;
    QString erro;
};
// Shared state behind the constructor, the destructor and RegistrosBtrieve. It has no lock, so
// these are expected to run on one thread.
TCanalGlobal &CanalGlobal()
{
    static TCanalGlobal global;
    return global;
}

// A file's record: the amount of the field at `posicao` (1-based) and `tamanho`, in cents.
Currency Campo(const QString &registro, int posicao, int tamanho)
{
    // Positions count from 1 while mid counts from 0. A field at 373 with size 16 is therefore
    // mid(372, 16).
    return TextoParaCentavos(registro.mid(posicao - 1, tamanho).trimmed());
}

} // namespace

QList<QPair<QString, QString>> ConexaoPervasive(const TImportProsoft &options, const QString &dsn)
{
    // The password is left out of the pairs; ConectaFonte gives it to OpenOdbc as a separate
    // argument.
    return {{QStringLiteral("Driver"), options.PROSOFT_DRIVER},
            {QStringLiteral("ServerName"), options.PROSOFT_SERVER + QStringLiteral(".1583")},
            {QStringLiteral("TCPPort"), QStringLiteral("1583")},
            {QStringLiteral("TransportHint"), QStringLiteral("TCP")},
            {QStringLiteral("ServerDSN"), dsn},
            {QStringLiteral("UID"), options.PROSOFT_USER}};
}

void SetConexaoProsoft(const TConexaoProsoft &conexao) { Conexao() = conexao; }

void SetCanalBtrieveProsoft(const TCanalBtrieveProsoft &canal) { FabricaCanal() = canal; }

QString NomeFonteProsoft(const TImportProsoft &options, const QString &sufixo)
{
    // Only the first character counts, in upper case, so "f:" gives "F". isLetter also accepts
    // accented letters, and the comparison with 'Z' rejects those.
    const QString drive = options.PROSOFT_DATABASE.trimmed().left(1).toUpper();
    if (drive.isEmpty() || !drive.at(0).isLetter() || drive.at(0).unicode() > 'Z')
        RaiseOrvError(QStringLiteral("A unidade do Prosoft nas opções (\"%1\") não é uma letra de unidade.")
                          .arg(options.PROSOFT_DATABASE));
    // Two characters name a group's database and six name one client's. Any other length is
    // refused, so "00" gives FPROEMP00 and "0009" raises.
    static const QRegularExpression valido(QStringLiteral("^([0-9A-Za-z]{2}|[0-9A-Za-z]{6})$"));
    if (!valido.match(sufixo).hasMatch())
        RaiseOrvError(QStringLiteral("Código Prosoft inválido: \"%1\".").arg(sufixo));
    return drive + QStringLiteral("PROEMP") + sufixo;
}

// Replaces the program's channel with a new one. The old reference is dropped first, so it does
// not linger if the new channel cannot be made. A failure does not stop the module from being
// created: its reason is stored and raised later by RegistrosBtrieve, when a tax really needs the
// files.
TdmImportacaoProsoft::TdmImportacaoProsoft(QObject *owner) : TImportacaoMovimento(owner)
{
    TCanalGlobal &global = CanalGlobal();
    global.canal.reset();
    try {
        global.canal = FabricaCanal() ? FabricaCanal()() : std::make_unique<TRecbridgeChannel>();
        global.erro.clear();
        canal_ = global.canal;
    } catch (const std::exception &e) {
        // the client import and the SQL readers go on without it
        global.erro = ExceptionMessage(e);
    }
}

TdmImportacaoProsoft::~TdmImportacaoProsoft()
{
    // Closing the channel closes its open files through the requester; at the program's end
    // the requester may already be gone, so the channel goes with the module that made it.
    TCanalGlobal &global = CanalGlobal();
    if (global.canal && global.canal == canal_.lock())
        global.canal.reset();
}

// Both imports start by calling this, so changed options take effect on the next run without a new
// module. It fills options_ and pastaUnidade_, which the path and connection methods rely on.
void TdmImportacaoProsoft::LerOpcoes()
{
    TOption options;
    ReadOptionsFrom(options, [](const QString &name) {
        return ClsDBDataModule->GetParamFor(name, QString(), QStringLiteral("8"));
    });
    options_ = options.Prosoft;
    pastaUnidade_ = ClsDBDataModule->GetParamFor(QStringLiteral("PROSOFT_PASTA"), QString(), QStringLiteral("8"))
                        .trimmed();
}

// Uses the replacement function when one is set, otherwise the Pervasive pairs. Both group and
// client databases are reached through here.
void TdmImportacaoProsoft::ConectaFonte(TSqlSourceConnection &conexao, const QString &dsn) const
{
    const TConexaoProsoft &conexaoDe = Conexao();
    conexao.OpenOdbc(conexaoDe ? conexaoDe(options_, dsn) : ConexaoPervasive(options_, dsn), options_.PROSOFT_PASS);
}

// Needs the writer made by LeClientes, so the clients must be read before any is written. CODIGO
// and NOME go first, in the order in which the writer's columns were declared.
void TdmImportacaoProsoft::GravaCliente(const TClienteOrigem &cliente)
{
    QList<QPair<QString, QString>> row{{QStringLiteral("CODIGO"), cliente.CODIGO}, {QStringLiteral("NOME"), cliente.NOME}};
    gravador_->Grava(row + cliente.Colunas);
    Importou = true;
}

// Reads the companies of each configured group and prepares the writer that GravaCliente uses. An
// error in one group leaves the method, so no partial list is returned.
std::vector<TClienteOrigem> TdmImportacaoProsoft::LeClientes()
{
    LerOpcoes();
    const bool versao8 = ExisteVersaoBanco8(Database(), Transacao());
    QStringList colunas{QStringLiteral("CODIGO"), QStringLiteral("NOME")};
    // CAE is left out of the writer's columns when the destination schema lacks it. The mapping
    // below skips it under the same condition, and the two must stay in step, as must the order of
    // the names.
    for (const char *name : kColunasProsoft)
        if (versao8 || QLatin1String(name) != QLatin1String("CAE"))
            colunas << QLatin1String(name);
    gravador_ = std::make_unique<TClienteAuditado>(Database(), Transacao(), colunas);
    std::vector<TClienteOrigem> clientes;
    // Bounded both by the configured count and by the size of the list, so a count larger than the
    // list does not read past its end.
    for (int g = 0; g < options_.PROSOFT_EMP_COUNT && g < int(options_.PROSOFT_EMP.size()); ++g) {
        const QString grupo = options_.PROSOFT_EMP[size_t(g)].trimmed();
        if (grupo.isEmpty()) // a gap in the option's list of groups
            continue;
        TSqlSourceConnection conexao(QStringLiteral("Prosoft"));
        ConectaFonte(conexao, NomeFonteProsoft(options_, grupo));
        TSqlSourceQuery empresas, cnae;
        empresas.SetConnection(&conexao);
        cnae.SetConnection(&conexao);
        empresas.SetSQL(QStringLiteral("select * from prg_empresa_btr order by codigobtr"));
        cnae.SetSQL(QStringLiteral("select cn.codigo from prg_empresa_compl pc inner join prg_cnae2007 cn "
                                   "on pc.fk_cnae_id = cn.id where pc.codigo = :CODIGO"));
        for (empresas.Open(); !empresas.Eof(); empresas.Next()) {
            // A column absent from the source yields an empty string instead of an error. Other
            // values are trimmed and put in upper case.
            const auto campo = [&](const char *name) {
                TField *f = empresas.FindField(QLatin1String(name));
                return f ? f->AsString().trimmed().toUpper() : QString();
            };
            const QString codigobtr = campo("codigobtr");
            const QString digitos = SomenteDigitos(campo("cnpjcpf"));
            TClienteOrigem c;
            // The group prefix keeps equal company codes of different groups apart: group "00" and
            // company "0999" give "000999". The movement later splits the code at the same point.
            c.CODIGO = grupo + codigobtr;
            c.NOME = campo("razsoc");
            const auto col = [&c](const char *name, const QString &value) {
                c.Colunas.append({QLatin1String(name), value});
            };
            // More than 11 digits means a company: a 14-digit CNPJ gives "2" and an 11-digit CPF
            // gives "1". Counting after SomenteDigitos keeps punctuation from affecting the
            // result.
            col("TIPOPESSOA", digitos.size() > 11 ? QStringLiteral("2") : QStringLiteral("1"));
            col("CNPJ_CPF", CompletaCNPJCPF(digitos));
            col("IE_RG", campo("inscest"));
            col("CCM", campo("inscmun"));
            col("ENDERECO", (campo("tipolograd") + QLatin1Char(' ') + campo("logradouro")).trimmed());
            col("NUMERO", campo("numero"));
            col("COMPLEMENTO", campo("complemento"));
            col("BAIRRO", campo("bairro"));
            col("CIDADE", campo("municipio"));
            col("UF", campo("uf"));
            col("CEP", FormataCEP(campo("cep")));
            col("TEL", campo("tel"));
            col("TEL_DDD", campo("telddd"));
            col("FAX", campo("fax"));
            col("FAX_DDD", campo("faxddd"));
            if (versao8) {
                // The query is run once per company and closed again so that the next code can be
                // set. The first row is used, and a company without one gets an empty CAE.
                cnae.Params().ParamByName(QStringLiteral("CODIGO")).SetAsString(codigobtr);
                cnae.Open();
                col("CAE", cnae.Eof() ? QString() : cnae.Fields().at(0)->AsString().trimmed());
                cnae.Close();
            }
            col("FANTASIA", campo("apelido"));
            col("EMAIL", campo("email"));
            col("PAGINA", campo("homepage"));
            col("RESP", campo("rlegnome"));
            clientes.push_back(c);
        }
        empresas.Close();
    }
    return clientes;
}

// Runs a whole month's import. Errors inside one client are logged and the run continues, while
// errors outside that inner block undo the transaction. Either way the standard exceptions are
// handled here and reported in the log, not passed to the caller.
void TdmImportacaoProsoft::ImportaMovimento(const TInfoImportMov &info, QPlainTextEdit *log)
{
    IniciaExecucao(info, log);
    try {
        Linha(QStringLiteral("ANO[%1] MES[%2]").arg(Info.Ano).arg(Info.Mes));
        LerOpcoes();
        // A transaction that is already open is reused. It too is committed or rolled back at the
        // end of this run.
        if (!Transacao()->InTransaction())
            Transacao()->StartTransaction();
        // Checked inside the outer try, so a bad reference is logged and rolled back like other
        // failures. The year range also matters to ImportaGuia, which writes the year in two
        // digits.
        if (Info.Mes < 1 || Info.Mes > 12 || Info.Ano < 2000 || Info.Ano > 2099)
            RaiseOrvError(QStringLiteral("Referência inválida: %1/%2.").arg(Info.Mes).arg(Info.Ano));
        const std::vector<TClienteImportacao> clientes = ClientesDaExecucao();
        const int total = int(clientes.size());
        for (int i = 0; i < total; ++i) {
            cliente_ = clientes[size_t(i)];
            Progresso(i, total, cliente_.CODIGO);
            if (cliente_.CODIGO.size() != 6) // Prosoft codes are two of group and four of company
                continue;
            // The due-date rules receive Info, so the client's state and city must be in it before
            // any tax is read.
            Info.UF = cliente_.UF;
            Info.Cidade = cliente_.CIDADE;
            NovoCliente(cliente_.ID, cliente_.CODIGO, cliente_.CNPJ_CPF, cliente_.CONSOLIDAR_MAT_FIL == QLatin1String("S"));
            try {
                Linha(QStringLiteral("Importando empresa ") + cliente_.CODIGO + QStringLiteral("..."));
                for (const int id : ImpostosDoMes(cliente_.ID))
                    LeImpostoProsoft(id);
            } catch (const EImportacaoCancelada &) {
                throw;
            } catch (const std::exception &e) {
                Linha(QString(10, QLatin1Char(' ')) + ExceptionMessage(e));
            }
            // The connection is tied to one client's database. Without this reset FonteEmpresa
            // would return it for the next client and read the wrong company.
            fonteEmpresa_.reset();
        }
        Progresso(total, total, QString());
        // Clients and import history are written before the commit, so both belong to the same
        // transaction.
        GravaClientes();
        GravaHistoricoImportacao();
        if (Transacao()->InTransaction())
            Transacao()->Commit();
    } catch (const std::exception &e) {
        Linha(QStringLiteral("     Problema na Importação=>") + ExceptionMessage(e));
        // Repeated here because an exception that leaves the client loop skips the reset at its
        // end.
        fonteEmpresa_.reset();
        if (Transacao()->InTransaction())
            Transacao()->Rollback();
    }
    EncerraExecucao();
}

void TdmImportacaoProsoft::LeImpostoProsoft(int impostoId)
{
    if (Info.Escolha != 3) // every Prosoft figure is of the whole month
        return;
    // Groups the ids by the shape of their source: one monthly record, a quarter's records, guide
    // tables, or a monthly advance. An id not listed is passed over without a message.
    switch (impostoId) {
    case 4: case 5: case 10: case 17: case 18: ImportaMensalBtrieve(impostoId); break;
    case 6: case 7: ImportaTrimestral(impostoId); break;
    case 11: case 12: case 13: ImportaGuia(impostoId); break;
    case 21: case 22: ImportaAntecipado(impostoId); break;
    default: break;
    }
}

// Gives each reader a cleared item with its tax id and the last day of the reference month, such
// as 31 March for March. Readers set just the fields their source provides.
TMovimentoImposto TdmImportacaoProsoft::NovoItem(int impostoId) const
{
    TMovimentoImposto item;
    LimpaMovimentoImposto(item);
    item.IMPOSTOID = impostoId;
    item.PERIODO_APURACAO = UltimoDiaMes(QDate(Info.Ano, Info.Mes, 1));
    return item;
}

// Builds the path one level at a time. For client 000999, type "PI" and year 2024 it looks for
// PROEMP00, then IRJM2024, then IRJPI0999.BTR. The folder must be configured as an absolute path,
// so the result does not depend on the program's current directory.
QString TdmImportacaoProsoft::ArquivoBtrieve(const QString &tipo) const
{
    if (pastaUnidade_.isEmpty() || !QDir::isAbsolutePath(pastaUnidade_))
        RaiseOrvError(QStringLiteral("A pasta da unidade do Prosoft (PROSOFT_PASTA) não está configurada com "
                                     "um caminho completo."));
    // CODIGO is six letters and digits here (checked by NomeFonteProsoft before any file is read)
    NomeFonteProsoft(options_, cliente_.CODIGO);
    QString caminho = FindSourceFile(pastaUnidade_, QStringLiteral("PROEMP") + cliente_.CODIGO.left(2));
    caminho = FindSourceFile(caminho, QStringLiteral("IRJM%1").arg(Info.Ano));
    return FindSourceFile(caminho, QStringLiteral("IRJ") + tipo + cliente_.CODIGO.mid(2, 4) + QStringLiteral(".BTR"));
}

// Opens the client's file on the shared channel, fetches one record per month and closes it again.
// Records come back in the order of `meses`, but without placeholders for skipped months, so a
// position in the list does not identify a month.
QStringList TdmImportacaoProsoft::RegistrosBtrieve(const QString &tipo, const QList<int> &meses, bool obrigatorio)
{
    const QString arquivo = ArquivoBtrieve(tipo);
    if (!QFileInfo(arquivo).isFile())
        RaiseOrvError(QStringLiteral("Arquivo: ") + arquivo + QStringLiteral(" não existe."));
    // The local copy keeps the channel alive for the whole read, even if the global one is
    // replaced meanwhile. When there is none, the reason saved by the constructor is raised.
    const std::shared_ptr<TRecbridgeChannel> canal = CanalGlobal().canal;
    if (!canal)
        RaiseOrvError(CanalGlobal().erro);
    QStringList registros;
    canal->BClose(0);
    canal->BOpen(arquivo, 0, QString(), 0);
    try {
        for (const int mes : meses) {
            // The key is the month in two digits, so March is looked up as "03". Buffer and key
            // are new in each pass, so nothing carries over from the previous month.
            QString buffer, chave = QStringLiteral("%1").arg(mes, 2, 10, QLatin1Char('0'));
            canal->BGet(5, buffer, chave, 0, 0);
            if (canal->ErrCode() == 0)
                registros << buffer;
            else if (obrigatorio)
                RaiseOrvError(QStringLiteral("Registro do imposto não encontrado."));
        }
    } catch (...) {
        // Also reached by the missing-record error raised in the loop. The file is closed before
        // the exception goes on, so the next read does not find it open.
        canal->BClose(0);
        throw;
    }
    canal->BClose(0);
    return registros;
}

// Handles the taxes whose figure sits in one record of the month. They differ only in the table
// below, apart from the extra fields of Simples. LeImpostoProsoft must send just ids present in
// that table, because at() throws for others.
void TdmImportacaoProsoft::ImportaMensalBtrieve(int impostoId)
{
    // Where one tax is found: its log title, file type, 1-based position and size of the amount,
    // due-date rule and the message for a bad date.
    struct Leitura {
        const char *titulo, *tipo;
        int posicao, tamanho;
        QDate (*regra)(int, int, const TInfoImportMov &);
        const char *erro;
    };
    // Ids 4 and 17 share the "PI" file and ids 5 and 18 the "CF" file. The position and size
    // decide which of the two amounts is read.
    static const std::map<int, Leitura> leituras{
        {4, {"PIS", "PI", 373, 16, VencimentoPIS, "Data vencimento do PIS inválida"}},
        {5, {"COFINS", "CF", 357, 16, VencimentoCOFINS, "Data vencimento COFINS inválida"}},
        {10, {"Simples", "SI", 175, 11, VencimentoSimples, "Data vencimento Simples inválida"}},
        {17, {"PIS Não-Cumulativo", "PI", 263, 11, VencimentoPISNaoCumulativo, "Data vencimento do PIS inválida"}},
        {18, {"COFINS Não-Cumulativo", "CF", 252, 11, VencimentoCOFINSNaoCumulativo, "Data vencimento COFINS inválida"}},
    };
    const Leitura &l = leituras.at(impostoId);
    ExecutaLeitor(QString::fromUtf8(l.titulo), [&] {
        // The record is required, so a missing month raises inside RegistrosBtrieve and value(0)
        // finds a record here.
        const QString registro = RegistrosBtrieve(QString::fromLatin1(l.tipo), {Info.Mes}, true).value(0);
        TMovimentoImposto item = NovoItem(impostoId);
        item.VALOR = Campo(registro, l.posicao, l.tamanho);
        // Simples also carries its base, accumulated base and rate in the same record.
        if (impostoId == 10) {
            item.BASE_CALCULO = Campo(registro, 120, 11);
            item.BASE_CALCULO_ACUMULADO = Campo(registro, 197, 11);
            item.ALIQUOTA = Campo(registro, 357, 6);
        }
        item.VENCIMENTO = Vencimento([&] { return l.regra(Info.Ano, Info.Mes, Info); }, QString::fromUtf8(l.erro));
        GravaImportado(item);
    });
}

// Adds up the quarter's records and splits the total into quotas when the client uses them.
// Missing months count as nothing, since the records are requested as optional.
void TdmImportacaoProsoft::ImportaTrimestral(int impostoId)
{
    const bool irpj = impostoId == 6;
    ExecutaLeitor(irpj ? QStringLiteral("IRPJ Trimestral") : QStringLiteral("ContrSoc Trimestral"), [&] {
        // Integer division finds the quarter's last month: May gives (4 / 3 + 1) * 3 = 6. IRPJ
        // then reads June alone, while the social contribution reads April, May and June.
        const int ultimo = ((Info.Mes - 1) / 3 + 1) * 3;
        const QList<int> meses = irpj ? QList<int>{ultimo} : QList<int>{ultimo - 2, ultimo - 1, ultimo};
        Currency soma;
        for (const QString &registro : RegistrosBtrieve(irpj ? QStringLiteral("PJ") : QStringLiteral("CS"), meses, false))
            soma = soma + (irpj ? Campo(registro, 769, 11) : Campo(registro, 186, 11));
        const QString erro = irpj ? QStringLiteral("Data vencimento IRPJ inválida")
                                  : QStringLiteral("Data vencimento CONTR inválida");
        int quotas = 1;
        // Only clients marked "1" are split. A total of 3000.00 gives three quotas, 2500.00 gives
        // two and 1999.99 stays whole.
        if (cliente_.UTILIZA_QUOTA == QLatin1String("1")) {
            if (soma >= Currency::FromDouble(3000.0))
                quotas = 3;
            else if (soma >= Currency::FromDouble(2000.0))
                quotas = 2;
        }
        for (int k = 1; k <= quotas; ++k) {
            TMovimentoImposto item = NovoItem(impostoId);
            // Each quota moves the month passed to the rule by one: with reference March, three
            // quotas ask for March, April and May. Starting from day 1 avoids problems with
            // shorter months, and addMonths carries over the year.
            const QDate mes = QDate(Info.Ano, Info.Mes, 1).addMonths(k - 1);
            item.VENCIMENTO = Vencimento(
                [&] {
                    return irpj ? VencimentoIRPJ(mes.year(), mes.month(), Info, 1)
                                : VencimentoCSLL(mes.year(), mes.month(), Info, 1);
                },
                erro);
            // An undivided amount leaves QUOTA as NovoItem set it, while divided ones are numbered
            // from 1.
            if (quotas == 1) {
                item.VALOR = soma;
            } else {
                item.QUOTA = QString::number(k);
                item.VALOR = Multiplica(soma, 1, quotas, 2);
                // The first quota gets no interest. Later ones get an amount worked out from their
                // own value, kept apart from VALOR.
                if (k > 1)
                    item.VALOR_JUROS = Multiplica(item.VALOR, 1, 100, 2);
            }
            GravaImportado(item);
        }
    });
}

// Reads the same "PJ" and "CS" files as the quarterly taxes, but takes one month's record and
// requires it. For IRPJ the amount is at another position than the quarterly one; for the social
// contribution it is the same field.
void TdmImportacaoProsoft::ImportaAntecipado(int impostoId)
{
    const bool irpj = impostoId == 21;
    ExecutaLeitor(irpj ? QStringLiteral("IRPJ Antecipado") : QStringLiteral("ContrSoc Antecipado"), [&] {
        const QString registro = RegistrosBtrieve(irpj ? QStringLiteral("PJ") : QStringLiteral("CS"), {Info.Mes}, true).value(0);
        TMovimentoImposto item = NovoItem(impostoId);
        item.VALOR = irpj ? Campo(registro, 329, 11) : Campo(registro, 186, 11);
        // Called once VALOR is filled in and before the due date is set.
        PreencheAntecipacao(Info, item);
        item.VENCIMENTO = Vencimento(
            [&] {
                return irpj ? VencimentoIRPJAntecipado(Info.Ano, Info.Mes, Info)
                            : VencimentoCSLLAntecipado(Info.Ano, Info.Mes, Info);
            },
            irpj ? QStringLiteral("Data vencimento IRPJ inválida") : QStringLiteral("Data vencimento CONTR inválida"));
        GravaImportado(item);
    });
}

// Connects when the first guide tax of a client asks for it, and the client's other guide taxes
// reuse the connection.
TSqlSourceConnection &TdmImportacaoProsoft::FonteEmpresa()
{
    if (!fonteEmpresa_) {
        auto fonte = std::make_unique<TSqlSourceConnection>(QStringLiteral("Prosoft"));
        ConectaFonte(*fonte, NomeFonteProsoft(options_, cliente_.CODIGO));
        // Stored only after connecting has succeeded. A failure leaves the member empty, so the
        // next tax tries again rather than getting an unconnected object.
        fonteEmpresa_ = std::move(fonte);
    }
    return *fonteEmpresa_;
}

// Reads ICMS, IPI or ISS from the company's guide table of the year. ICMS and IPI produce one item
// from the first row, while ISS produces one per row, each with its service code.
void TdmImportacaoProsoft::ImportaGuia(int impostoId)
{
    const QString titulo = impostoId == 11 ? QStringLiteral("ICMS") : impostoId == 12 ? QStringLiteral("IPI") : QStringLiteral("ISS");
    ExecutaLeitor(titulo, [&] {
        TSqlSourceConnection &fonte = FonteEmpresa(); // the code is checked there: it names the tables below
        // The table name joins the company part of the code and the two-digit year: client 000999
        // in 2024 gives guia099924.
        const QString guia = QStringLiteral("guia") + cliente_.CODIGO.mid(2, 4) +
                             QStringLiteral("%1").arg(Info.Ano - 2000, 2, 10, QLatin1Char('0'));
        TSqlSourceQuery q;
        q.SetConnection(&fonte);
        if (impostoId == 13)
            q.SetSQL(QStringLiteral("select g.vencto, g.devido, g.bascalc, g.aliq, gr.codigo from ") + guia +
                     QStringLiteral(" g inner join FPROEMP") + cliente_.CODIGO.left(2) +
                     QStringLiteral(".guireceita gr on g.fk_guir_id = gr.id"
                                    " where g.imporig = 8 and g.subper = 1 and g.refer = :REFER"));
        else
            q.SetSQL(QStringLiteral("select vencto, pend, devido from ") + guia +
                     QStringLiteral(" where imporig = :ORIGEM and subper = 1 and refer = :REFER"));
        // The reference is stored as a date, and the month is identified by its first day.
        q.Params().ParamByName(QStringLiteral("REFER")).SetAsDate(QDate(Info.Ano, Info.Mes, 1));
        // The ISS statement has its origin written into the text and has no ORIGEM parameter, so
        // it is set just for the other two.
        if (impostoId != 13)
            q.Params().ParamByName(QStringLiteral("ORIGEM")).SetAsInteger(impostoId == 11 ? 1 : 4);
        q.Open();
        // Drivers may return the date as a date, a date with time, or text. For text the first ten
        // characters are parsed, so "2024-03-20 00:00:00" gives 20 March; text in another form
        // gives an invalid date.
        const auto data = [&q](const char *name) {
            const QVariant v = q.FieldByName(QLatin1String(name))->Value();
            if (v.metaType().id() == QMetaType::QDate || v.metaType().id() == QMetaType::QDateTime)
                return v.toDate();
            return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
        };
        const auto valor = [&q](const char *name) { return q.FieldByName(QLatin1String(name))->AsCurrency(); };
        if (q.Eof())
            RaiseOrvError(impostoId == 13 ? QStringLiteral("Imposto não disponivel.")
                                          : QStringLiteral("Não existe valores do imposto nessa data."));
        if (impostoId != 13) {
            TMovimentoImposto item = NovoItem(impostoId);
            if (impostoId == 11) {
                item.VENCIMENTO = data("vencto");
                item.VALOR = valor("devido");
            } else {
                item.RESIDUO_ANTERIOR = valor("pend");
                // The pending amount is kept as the earlier residue and taken out of the month's
                // value: 150.00 due with 30.00 pending gives VALOR 120.00 and residue 30.00.
                item.VALOR = valor("devido") - item.RESIDUO_ANTERIOR;
                item.VENCIMENTO = Vencimento([&] { return VencimentoIPIMensal(Info.Ano, Info.Mes, Info); },
                                             QStringLiteral("Data vencimento IPI inválida"));
            }
            q.Close();
            GravaImportado(item);
            return;
        }
        // Rows are collected first so that the source query is closed before any item is recorded.
        // An error while reading a row therefore leaves none of this tax's rows recorded.
        std::vector<TMovimentoImposto> itens;
        for (; !q.Eof(); q.Next()) {
            TMovimentoImposto item = NovoItem(impostoId);
            // Service codes are cut to ten characters after trimming.
            item.CODIGO_SERVICO = q.FieldByName(QStringLiteral("codigo"))->AsString().trimmed().left(10);
            item.ALIQUOTA = valor("aliq");
            item.VALOR = valor("devido");
            item.BASE_CALCULO = valor("bascalc");
            item.VENCIMENTO = data("vencto");
            itens.push_back(item);
        }
        q.Close();
        for (const TMovimentoImposto &item : itens)
            GravaImportado(item);
    });
}

// Ties the class name to a function that creates the module. Creating it also replaces the shared
// Btrieve channel, which registration alone does not do.
void RegisterProsoftImporter()
{
    RegisterImportador(QStringLiteral("TdmImportacaoProsoft"),
                       [](QObject *owner) -> TImportador * { return TClsDataModule::Create<TdmImportacaoProsoft>(owner); },
                       true);
}

} // namespace tarvix
