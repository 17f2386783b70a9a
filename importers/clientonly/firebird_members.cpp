// The client-only members that read a Firebird/InterBase database of the source system:
// SuperSoft, Controller Plus, Questor and Athenas.

#include "importers/clientonly/client_only_importer.h"

#include <QDate>

#include "framework/data/cm_query.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/util/orvexception.h"
#include "framework/util/orvutils.h"
#include "importers/alterdata/dm_importacao_alterdata.h"
#include "importers/clientonly/client_values.h"
#include "importers/clientonly/firebird_members.h"

namespace tarvix {

// Maps the client registers of four source systems, each in a Firebird database, to client records
// made of named columns. The base class opens the source in AbrirConexao: it asks the derived
// class for connection parameters and a statement, then hands back the open row query. Mapeia
// turns the current row of that query into a TClienteOrigem and does not move the cursor. Extra
// queries from NovaConsulta share the connection and transaction of the row query, so they are of
// use only between AbrirConexao and FecharConexao. The row query is created here, unopened, so
// closing can rely on it even if no connection was made.
TImportacaoFirebird::TImportacaoFirebird(QObject *owner)
    : TImportacaoSomenteCliente(owner), linhas_(std::make_unique<TCmQuery>())
{
}

TImportacaoFirebird::~TImportacaoFirebird()
{
    // Called while linhas_ and fonte_ still exist, so the query closes before its connection. In a
    // destructor the call resolves to this class's own version; an override in a derived class
    // would not run here.
    FecharConexao();
}

TDataSet *TImportacaoFirebird::AbrirConexao()
{
    QString senha;
    // Parametros also fills senha, so it has to run before Conecta uses the password.
    const TFirebirdSourceParams params = Parametros(senha);
    fonte_.Conecta(params, senha);
    // Database and transaction are handed over on each opening, after Conecta, so the query works
    // on the attachment just made.
    linhas_->SetDatabase(fonte_.Database());
    linhas_->SetTransaction(fonte_.Transacao());
    linhas_->SetSQL(SQL());
    linhas_->Open();
    // The pointer is only lent: linhas_ keeps ownership, so the caller must not delete it.
    return linhas_.get();
}

void TImportacaoFirebird::FecharConexao() noexcept
{
    // A failure to close is swallowed for two reasons: an exception leaving a noexcept method ends
    // the program, and the disconnection below must still be reached.
    try {
        linhas_->Close();
    } catch (...) {
    }
    // Comes after the query is closed, because the query reads through this connection's
    // transaction.
    fonte_.Desconecta();
}

TCmQuery *TImportacaoFirebird::NovaConsulta(const QString &sql)
{
    // The row query is the parent, so the new query lives as long as linhas_ does, and
    // FecharConexao, which only closes linhas_, does not delete it. It is returned unopened: the
    // caller sets the parameters and opens it.
    auto *q = new TCmQuery(linhas_.get());
    q->SetDatabase(fonte_.Database());
    q->SetTransaction(fonte_.Transacao());
    q->SetSQL(sql);
    return q;
}

namespace {

TFirebirdSourceParams FirebirdMemberParams(const QString &server, const QString &path, const QString &user)
{
    return {server, path, user};
}

// CNPJ_CPF and TIPOPESSOA from a document: more than 11 digits is a company.
void DocumentoSomenteCliente(TClienteOrigem &c, const QString &texto)
{
    const QString digits = OnlyDigits(texto);
    Coluna(c, QStringLiteral("CNPJ_CPF"), CompletaCNPJCPF(digits));
    // The count is taken on the digits as read, before CompletaCNPJCPF. A document punctuated as
    // 12.345.678/0001-95 has 14 digits and gives "2"; 123.456.789-09 has 11 and gives "1". An
    // empty document also gives "1".
    Coluna(c, QStringLiteral("TIPOPESSOA"), digits.size() > 11 ? QStringLiteral("2") : QStringLiteral("1"));
}

} // namespace

// ---- SuperSoft

TFirebirdSourceParams TdmImportacaoSuperSoft::Parametros(QString &senha)
{
    const TImportSuperSoft &o = Opcoes.SuperSoft;
    // The password travels through the out parameter because the structure built below holds only
    // server, path and user.
    senha = o.SUPER_PASS;
    return FirebirdMemberParams(o.SUPER_SERVER, o.SUPER_PATH, o.SUPER_USER);
}

QString TdmImportacaoSuperSoft::SQL() const
{
    return QStringLiteral("select E.ABREV, E.NUMERO, E.IE, E.RAZAO, E.ENDER, E.NUMLOCAL, E.COMPLEMENTO, E.BAIRRO, "
                          "E.CIDADE, E.EST, E.CEP, E.FONE, E.EMAIL, E.HOMEPAGE from EMPRESAS E order by E.ABREV");
}

TClienteOrigem TdmImportacaoSuperSoft::Mapeia(TDataSet &e, bool cae)
{
    // Created at the first row, since it needs the open connection, and reused for the later ones
    // with a new ABREV. The descending order on the joined REF puts the latest period first:
    // 202311 comes before 202212. Only that first row is read.
    if (!PARAMLF)
        PARAMLF = NovaConsulta(QStringLiteral("select ( ANOPARAM || MESPARAM ) as REF, NOMERESP, CAE, CCM from PARAMLF "
                                              "where ABREV = :ABREV order by 1 desc"));
    // The query may still be open if the mapping of an earlier row ended in an exception, so it is
    // closed before the parameter changes.
    PARAMLF->Close();
    PARAMLF->Params().ParamByName(QStringLiteral("ABREV")).SetAsString(e.FieldByName(QStringLiteral("ABREV"))->AsString());
    PARAMLF->Open();
    // A company with no PARAMLF row leaves the query at its end; CCM, CAE and RESP then get an
    // empty text instead of a field read.
    const auto p = [&](const char *name) { return PARAMLF->Eof() ? QString() : Texto(*PARAMLF, name); };
    TClienteOrigem c;
    Coluna(c, QStringLiteral("CODIGO"), Texto(e, "ABREV"));
    // In this source NUMERO holds the document. The house number is NUMLOCAL, which fills the
    // client's NUMERO further down.
    DocumentoSomenteCliente(c, Texto(e, "NUMERO"));
    Coluna(c, QStringLiteral("IE_RG"), Texto(e, "IE"));
    Coluna(c, QStringLiteral("CCM"), p("CCM"));
    Coluna(c, QStringLiteral("NOME"), Texto(e, "RAZAO"));
    Coluna(c, QStringLiteral("ENDERECO"), Texto(e, "ENDER"));
    Coluna(c, QStringLiteral("NUMERO"), Texto(e, "NUMLOCAL"));
    Coluna(c, QStringLiteral("COMPLEMENTO"), Texto(e, "COMPLEMENTO"));
    Coluna(c, QStringLiteral("BAIRRO"), Texto(e, "BAIRRO"));
    Coluna(c, QStringLiteral("CIDADE"), Texto(e, "CIDADE"));
    Coluna(c, QStringLiteral("UF"), Texto(e, "EST"));
    Coluna(c, QStringLiteral("CEP"), FormataCEP(Texto(e, "CEP")));
    QString ddd, tel;
    SeparaTelefoneDDD(Texto(e, "FONE"), ddd, tel);
    Coluna(c, QStringLiteral("TEL"), tel);
    Coluna(c, QStringLiteral("TEL_DDD"), ddd);
    // The caller decides whether CAE is wanted; when it is not, the column is not set at all,
    // rather than set empty.
    if (cae)
        Coluna(c, QStringLiteral("CAE"), p("CAE"));
    Coluna(c, QStringLiteral("EMAIL"), Texto(e, "EMAIL"));
    Coluna(c, QStringLiteral("PAGINA"), Texto(e, "HOMEPAGE"));
    Coluna(c, QStringLiteral("RESP"), p("NOMERESP"));
    PARAMLF->Close();
    return c;
}

// ---- Controller Plus

TFirebirdSourceParams TdmImportacaoControllerPlus::Parametros(QString &senha)
{
    const TImportControllerPlus &o = Opcoes.ControllerPlus;
    senha = o.CONTROL_PASS;
    return FirebirdMemberParams(o.CONTROL_SERVER, o.CONTROL_PATH, o.CONTROL_USER);
}

QString TdmImportacaoControllerPlus::SQL() const
{
    return QStringLiteral("select CECODEMP, EM_INSCESTADUAL, EM_CNPJ, EM_FANTASIA, EM_CCM, EM_RAZAO, EM_ENDERECO, "
                          "EM_NUMERO, EM_COMPLEMENTO, EM_BAIRRO, EM_CIDADE, EM_ESTADO, EM_CEP, EM_TELEFONE, EM_DDD, "
                          "EM_CODIGOCNAE, EM_EMAIL, EM_SITE, EM_RESPONSAVEL from EMPRESAS order by CECODEMP");
}

TClienteOrigem TdmImportacaoControllerPlus::Mapeia(TDataSet &e, bool cae)
{
    TClienteOrigem c;
    Coluna(c, QStringLiteral("CODIGO"), Texto(e, "CECODEMP"));
    DocumentoSomenteCliente(c, Texto(e, "EM_CNPJ"));
    Coluna(c, QStringLiteral("IE_RG"), Texto(e, "EM_INSCESTADUAL"));
    Coluna(c, QStringLiteral("CCM"), Texto(e, "EM_CCM"));
    Coluna(c, QStringLiteral("NOME"), Texto(e, "EM_RAZAO"));
    Coluna(c, QStringLiteral("FANTASIA"), Texto(e, "EM_FANTASIA"));
    Coluna(c, QStringLiteral("ENDERECO"), Texto(e, "EM_ENDERECO"));
    Coluna(c, QStringLiteral("NUMERO"), Texto(e, "EM_NUMERO"));
    Coluna(c, QStringLiteral("COMPLEMENTO"), Texto(e, "EM_COMPLEMENTO"));
    Coluna(c, QStringLiteral("BAIRRO"), Texto(e, "EM_BAIRRO"));
    Coluna(c, QStringLiteral("CIDADE"), Texto(e, "EM_CIDADE"));
    Coluna(c, QStringLiteral("UF"), Texto(e, "EM_ESTADO"));
    Coluna(c, QStringLiteral("CEP"), FormataCEP(Texto(e, "EM_CEP")));
    QString ddd, tel;
    SeparaTelefone(Texto(e, "EM_TELEFONE"), ddd, tel);
    const QString dddFonte = Texto(e, "EM_DDD");
    Coluna(c, QStringLiteral("TEL"), tel);
    // The source's own area code wins when it is not blank; otherwise the one split from the
    // telephone text is used. With EM_DDD "11" the result is "11" whatever the telephone says.
    Coluna(c, QStringLiteral("TEL_DDD"), dddFonte.trimmed().isEmpty() ? ddd : dddFonte);
    if (cae)
        Coluna(c, QStringLiteral("CAE"), Texto(e, "EM_CODIGOCNAE"));
    Coluna(c, QStringLiteral("EMAIL"), Texto(e, "EM_EMAIL"));
    Coluna(c, QStringLiteral("PAGINA"), Texto(e, "EM_SITE"));
    Coluna(c, QStringLiteral("RESP"), Texto(e, "EM_RESPONSAVEL"));
    return c;
}

// ---- Questor

TFirebirdSourceParams TdmImportacaoQuestor::Parametros(QString &senha)
{
    const TImportQuestor &o = Opcoes.Questor;
    senha = o.QUESTOR_PASS;
    return FirebirdMemberParams(o.QUESTOR_SERVER, o.QUESTOR_PATH, o.QUESTOR_USER);
}

QString TdmImportacaoQuestor::SQL() const
{
    // The street type and city come from subselects, so an establishment without a match keeps its
    // row and gets null there, where an inner join would drop it. The filter on TIPOINSCR matters
    // to Mapeia, which takes 1 as a person and whatever else arrives as a company.
    return QStringLiteral(
        "select E.CODIGOEMPRESA, E.CODIGOESTAB, E.NOMEESTABCOMPLETO, E.NOMEFANTASIA, E.TIPOINSCR, E.INSCRFEDERAL, "
        "E.INSCRESTAD, E.INSCRMUNIC, ( select SIGLA from TIPOLOGRADOURO where CODIGOTIPOLOGRAD = E.CODIGOTIPOLOGRAD ) "
        "as LOGRADESTAB, E.ENDERECOESTAB, E.NUMENDERESTAB, E.COMPLENDERESTAB, E.BAIRROENDERESTAB, E.SIGLAESTADO, "
        "( select NOMEMUNIC from MUNICIPIO where SIGLAESTADO = E.SIGLAESTADO and CODIGOMUNIC = E.CODIGOMUNIC ) as "
        "CIDADE, E.CEPENDERESTAB, E.DDDFONE, E.NUMEROFONE, E.DDDFAX, E.NUMEROFAX, E.EMAIL, E.PAGINAINTERNET from "
        "ESTAB E where E.TIPOINSCR in ( 1, 2 ) order by E.CODIGOEMPRESA");
}

// The CAE flag is ignored because the statement selects no activity code.
TClienteOrigem TdmImportacaoQuestor::Mapeia(TDataSet &e, bool)
{
    const QString empresa = Texto(e, "CODIGOEMPRESA");
    bool ok = false;
    const int estab = Texto(e, "CODIGOESTAB").trimmed().toInt(&ok);
    // Text that is empty or not a number, and the number 0, are refused with an error naming the
    // company, since the establishment becomes part of the client code.
    if (!ok || estab == 0)
        RaiseOrvError(QStringLiteral("Código do estabelecimento da empresa: ") + empresa + QStringLiteral(" não é válido."));
    TClienteOrigem c;
    // The establishment is padded to four digits behind the company code: company 12 with
    // establishment 3 gives "120003". A number of five digits would be kept whole.
    Coluna(c, QStringLiteral("CODIGO"), empresa + QStringLiteral("%1").arg(estab, 4, 10, QLatin1Char('0')));
    // The kind of person comes from the source's own type here, not from the number of digits as
    // in the other three mappings.
    const bool pessoa = Texto(e, "TIPOINSCR").trimmed() == QLatin1String("1");
    Coluna(c, QStringLiteral("NOME"), Texto(e, "NOMEESTABCOMPLETO"));
    Coluna(c, QStringLiteral("FANTASIA"), Texto(e, "NOMEFANTASIA"));
    Coluna(c, QStringLiteral("TIPOPESSOA"), pessoa ? QStringLiteral("1") : QStringLiteral("2"));
    Coluna(c, QStringLiteral("CNPJ_CPF"), CompletaCNPJCPF(OnlyDigits(Texto(e, "INSCRFEDERAL"))));
    Coluna(c, QStringLiteral("IE_RG"), Texto(e, "INSCRESTAD"));
    Coluna(c, QStringLiteral("CCM"), Texto(e, "INSCRMUNIC"));
    Coluna(c, QStringLiteral("ENDERECO"), Texto(e, "LOGRADESTAB") + QLatin1Char(' ') + Texto(e, "ENDERECOESTAB"));
    Coluna(c, QStringLiteral("NUMERO"), Texto(e, "NUMENDERESTAB"));
    Coluna(c, QStringLiteral("COMPLEMENTO"), Texto(e, "COMPLENDERESTAB"));
    Coluna(c, QStringLiteral("BAIRRO"), Texto(e, "BAIRROENDERESTAB"));
    Coluna(c, QStringLiteral("CIDADE"), Texto(e, "CIDADE"));
    Coluna(c, QStringLiteral("UF"), Texto(e, "SIGLAESTADO"));
    Coluna(c, QStringLiteral("CEP"), FormataCEP(Texto(e, "CEPENDERESTAB")));
    Coluna(c, QStringLiteral("TEL_DDD"), Texto(e, "DDDFONE"));
    Coluna(c, QStringLiteral("TEL"), Texto(e, "NUMEROFONE"));
    Coluna(c, QStringLiteral("FAX_DDD"), Texto(e, "DDDFAX"));
    Coluna(c, QStringLiteral("FAX"), Texto(e, "NUMEROFAX"));
    Coluna(c, QStringLiteral("EMAIL"), Texto(e, "EMAIL"));
    Coluna(c, QStringLiteral("PAGINA"), Texto(e, "PAGINAINTERNET"));
    // A person is their own responsible party; for a company the column is not set.
    if (pessoa)
        Coluna(c, QStringLiteral("RESP"), Texto(e, "NOMEESTABCOMPLETO"));
    return c;
}

// ---- Athenas

TFirebirdSourceParams TdmImportacaoAthenas::Parametros(QString &senha)
{
    const TImportAthenas &o = Opcoes.Athenas;
    senha = o.ATHENAS_PASS_IB;
    return FirebirdMemberParams(o.ATHENAS_SERVER_IB, o.ATHENAS_PATH_IB, o.ATHENAS_USER_IB);
}

QString TdmImportacaoAthenas::SQL() const
{
    // CODIGO leads the order, so the rows of one company are not adjacent: first come the rows
    // with the lowest CODIGO, by company, then the next CODIGO.
    return QStringLiteral("select * from TABFILIAL order by CODIGO,CODIGOEMPRESA");
}

// Month, day and year at fixed places ("12/31/2020"); an invalid date when they make none.
QDate DataEncerramentoAthenas(const QString &texto)
{
    // For "12/31/2020" this reads 2020, 12 and 31. Pieces that are missing or not numeric become
    // 0, which makes the date invalid without an exception. "31/12/2020" is invalid too, as 31 is
    // no month. The separators themselves are not checked.
    return QDate(texto.mid(6, 4).toInt(), texto.mid(0, 2).toInt(), texto.mid(3, 2).toInt());
}

// "11 3333-4444": the DDD (at least two digits) and the number; without a blank, neither.
void TelefoneAthenas(const QString &texto, QString &ddd, QString &numero)
{
    const QStringList pieces = texto.split(QLatin1Char(' '));
    // Both results are emptied first, so the early return cannot leave a caller's earlier values
    // in place.
    ddd.clear();
    numero.clear();
    if (pieces.size() < 2)
        return;
    // A first piece longer than four characters is not taken as an area code, though the number is
    // still read. Going through an integer drops a leading zero and pads to two digits: "011"
    // gives "11".
    if (pieces[0].size() <= 4)
        ddd = QStringLiteral("%1").arg(pieces[0].toInt(), 2, 10, QLatin1Char('0'));
    numero = pieces[1].trimmed();
}

TClienteOrigem TdmImportacaoAthenas::Mapeia(TDataSet &e, bool cae)
{
    TClienteOrigem c;
    // The client code joins company and branch, with the branch padded to three digits: company
    // "12" and CODIGO "5" give "12005". A longer CODIGO is not cut.
    Coluna(c, QStringLiteral("CODIGO"),
           Texto(e, "CODIGOEMPRESA").trimmed() + Texto(e, "CODIGO").trimmed().rightJustified(3, QLatin1Char('0')));
    DocumentoSomenteCliente(c, Texto(e, "CNPJ"));
    Coluna(c, QStringLiteral("IE_RG"), Texto(e, "INSCRICAOESTADUAL"));
    Coluna(c, QStringLiteral("CCM"), Texto(e, "INSCRICAOMUNICIPAL"));
    Coluna(c, QStringLiteral("NOME"), Texto(e, "NOME"));
    Coluna(c, QStringLiteral("FANTASIA"), Texto(e, "FANTASIA"));
    Coluna(c, QStringLiteral("ENDERECO"), Texto(e, "ENDERECO"));
    Coluna(c, QStringLiteral("NUMERO"), Texto(e, "NUMERO"));
    Coluna(c, QStringLiteral("COMPLEMENTO"), Texto(e, "COMPLEMENTO"));
    Coluna(c, QStringLiteral("BAIRRO"), Texto(e, "BAIRRO"));
    Coluna(c, QStringLiteral("CIDADE"), Texto(e, "CIDADE"));
    Coluna(c, QStringLiteral("UF"), Texto(e, "UF"));
    Coluna(c, QStringLiteral("CEP"), FormataCEP(Texto(e, "CEP")));
    QString ddd, tel;
    TelefoneAthenas(Texto(e, "TELEFONE"), ddd, tel);
    Coluna(c, QStringLiteral("TEL_DDD"), ddd);
    Coluna(c, QStringLiteral("TEL"), tel);
    if (cae)
        Coluna(c, QStringLiteral("CAE"), Texto(e, "CODIGOCNAEF"));
    Coluna(c, QStringLiteral("EMAIL"), Texto(e, "EMAIL"));
    Coluna(c, QStringLiteral("PAGINA"), Texto(e, "SITE"));
    Coluna(c, QStringLiteral("RESP"), Texto(e, "CONTATO"));
    // Starts out invalid, so a failed field read ends the same way as an unreadable date: no
    // deactivation columns are set.
    QDate fim;
    try {
        fim = DataEncerramentoAthenas(Texto(e, "DATAENCERRAMENTOATIVIDADES"));
    } catch (const std::exception &) {
        // an unreadable end of activity only skips the deactivation
    }
    if (fim.isValid()) {
        // Without a data module there is no logged user to name, and the deactivation is recorded
        // under user 0.
        const TCmSQLGlobals *g = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
        Coluna(c, QStringLiteral("DESATIVACAO_DATA"), fim.toString(Qt::ISODate));
        Coluna(c, QStringLiteral("DESATIVACAO_PORID"), QString::number(g ? g->UsuarioID() : 0));
    }
    return c;
}

} // namespace tarvix
