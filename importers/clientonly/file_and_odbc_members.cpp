/*
 * Implements the client-only importers whose sources are DBF tables or ODBC databases. Each one
 * opens its source from its own options, hands the data set to the shared run and turns the
 * current row into a client when asked. The table importers own a forward-only table; the ODBC
 * ones share a base class that owns one connection and one query, and differ in their SQL and
 * mapping. The returned data set stays owned by the importer, and closing must work at any point,
 * since the shared run closes even after a failed opening.
 */
#include "importers/clientonly/file_and_odbc_members.h"

#include "framework/util/orvutils.h"
#include "importers/alterdata/dm_importacao_alterdata.h"
#include "importers/clientonly/client_values.h"
#include "importers/core/sources/dbf_table.h"
#include "importers/core/sources/sql_source.h"
#include "registry/options/frm_linha_conexao.h"

namespace tarvix {

// Splits at the parentheses and keeps all other characters: "(11)3333-4444" gives "11" and
// "3333-4444". Without both parentheses the whole text is the number and the DDD is empty. The
// lower limit of 0 matters when ")" is the first character: the count would be -1, which mid takes
// as "up to the end".
void TelefoneMastermaq(const QString &texto, QString &ddd, QString &numero)
{
    const int open = int(texto.indexOf(QLatin1Char('(')));
    const int close = int(texto.indexOf(QLatin1Char(')')));
    if (open < 0 || close < 0) {
        ddd.clear();
        numero = texto;
        return;
    }
    // as many characters after "(" as the 1-based position of ")" less 2
    ddd = texto.mid(open + 1, std::max(0, close + 1 - 2));
    numero = texto.mid(close + 1);
}

// ---- Mastermaq: CLIENTES.DBF in the folder of its option

TdmImportacaoMastermaq::TdmImportacaoMastermaq(QObject *owner)
    : TImportacaoSomenteCliente(owner), CLIENTES(std::make_unique<TDbfTable>())
{
}

TdmImportacaoMastermaq::~TdmImportacaoMastermaq() = default;

// Folder and file name must be set before Open. The caller gets a plain pointer and must not
// delete it.
TDataSet *TdmImportacaoMastermaq::AbrirConexao()
{
    CLIENTES->SetFilePath(Opcoes.Mastermaq.MASTERMAQ_CLIENTES);
    CLIENTES->SetTableName(QStringLiteral("CLIENTES.DBF"));
    CLIENTES->SetUniDirectional(true); // read once, forward: no row is kept after the next
    CLIENTES->Open();
    return CLIENTES.get();
}

// Called from a destructor in LeClientes, possibly while another error is under way. An exception
// leaving this function would end the program, so errors in closing are dropped.
void TdmImportacaoMastermaq::FecharConexao() noexcept
{
    try {
        CLIENTES->Close();
    } catch (...) {
    }
}

TClienteOrigem TdmImportacaoMastermaq::Mapeia(TDataSet &e, bool cae)
{
    TClienteOrigem c;
    // The short name is the preferred code; CLIENTE steps in only when APELIDO is empty or all
    // blanks.
    QString codigo = Texto(e, "APELIDO").trimmed();
    if (codigo.isEmpty())
        codigo = Texto(e, "CLIENTE");
    Coluna(c, QStringLiteral("CODIGO"), codigo);
    // The type comes from the CGC_CEI mark, not from the length of the document: "1" or "01" makes
    // a company, while blank or another number makes a person. The same choice decides whether the
    // document is read from CGC or from RESP_CPF.
    const bool empresa = OnlyDigits(Texto(e, "CGC_CEI")).toInt() == 1;
    Coluna(c, QStringLiteral("TIPOPESSOA"), empresa ? QStringLiteral("2") : QStringLiteral("1"));
    Coluna(c, QStringLiteral("CNPJ_CPF"), OnlyDigits(empresa ? Texto(e, "CGC") : Texto(e, "RESP_CPF")));
    Coluna(c, QStringLiteral("IE_RG"), Texto(e, "INSCR_EST"));
    Coluna(c, QStringLiteral("CCM"), Texto(e, "INSCR_MUN"));
    Coluna(c, QStringLiteral("NOME"), Texto(e, "NOME"));
    Coluna(c, QStringLiteral("FANTASIA"), Texto(e, "FANTASIA"));
    Coluna(c, QStringLiteral("ENDERECO"), Texto(e, "TIPOLOGR") + QLatin1Char(' ') + Texto(e, "LOGR"));
    Coluna(c, QStringLiteral("NUMERO"), Texto(e, "NO_LOGR"));
    Coluna(c, QStringLiteral("COMPLEMENTO"), Texto(e, "COMPLLOGR"));
    Coluna(c, QStringLiteral("BAIRRO"), Texto(e, "BAIRRO"));
    Coluna(c, QStringLiteral("CIDADE"), Texto(e, "CIDADE"));
    Coluna(c, QStringLiteral("UF"), Texto(e, "ESTADO"));
    const QString cep = Texto(e, "CEP");
    // The hyphen is put in by position, so "30140071" becomes "30140-071".
    Coluna(c, QStringLiteral("CEP"), cep.left(5) + QLatin1Char('-') + cep.mid(5, 3));
    QString ddd, numero;
    TelefoneMastermaq(Texto(e, "TELEFONE"), ddd, numero);
    Coluna(c, QStringLiteral("TEL_DDD"), ddd);
    Coluna(c, QStringLiteral("TEL"), numero);
    // The two variables can be reused because TelefoneMastermaq assigns both on every path, so
    // nothing of the telephone is left in the fax.
    TelefoneMastermaq(Texto(e, "FAX"), ddd, numero);
    Coluna(c, QStringLiteral("FAX_DDD"), ddd);
    Coluna(c, QStringLiteral("FAX"), numero);
    if (cae)
        Coluna(c, QStringLiteral("CAE"), Texto(e, "CNAE"));
    Coluna(c, QStringLiteral("RESP"), Texto(e, "RESP_NOME"));
    Coluna(c, QStringLiteral("RG_RESP"), Texto(e, "RESP_CI"));
    Coluna(c, QStringLiteral("EMAIL"), Texto(e, "RESP_EMAIL"));
    return c;
}

// ---- Folhamatic: the Visual FoxPro table EMPRESAS.SQL in the folder of its option

TdmImportacaoFolhaMatic::TdmImportacaoFolhaMatic(QObject *owner)
    : TImportacaoSomenteCliente(owner), FOLHA_EMPRESAS(std::make_unique<TDbfTable>())
{
}

TdmImportacaoFolhaMatic::~TdmImportacaoFolhaMatic() = default;

TDataSet *TdmImportacaoFolhaMatic::AbrirConexao()
{
    FOLHA_EMPRESAS->SetFilePath(Opcoes.Folhamatic.FOLHAMATIC_CLIENTES);
    FOLHA_EMPRESAS->SetTableName(QStringLiteral("EMPRESAS.SQL"));
    // Forward-only reading is enough because LeClientes goes through the rows once and keeps only
    // the mapped clients.
    FOLHA_EMPRESAS->SetUniDirectional(true);
    FOLHA_EMPRESAS->Open();
    return FOLHA_EMPRESAS.get();
}

void TdmImportacaoFolhaMatic::FecharConexao() noexcept
{
    try {
        FOLHA_EMPRESAS->Close();
    } catch (...) {
    }
}

// Every column is trimmed here as well as upper-cased, so padding in the table does not reach the
// client or the length test on CGC.
TClienteOrigem TdmImportacaoFolhaMatic::Mapeia(TDataSet &e, bool cae)
{
    const auto v = [&](const char *name) { return Texto(e, name).trimmed(); };
    TClienteOrigem c;
    Coluna(c, QStringLiteral("CODIGO"), v("CODIGO"));
    // Fewer than 14 digits in CGC, an empty column included, means a person, and the document then
    // comes from CPF. With 14 digits the client is a company and CGC itself is used.
    const bool pessoa = OnlyDigits(v("CGC")).size() < 14;
    Coluna(c, QStringLiteral("TIPOPESSOA"), pessoa ? QStringLiteral("1") : QStringLiteral("2"));
    Coluna(c, QStringLiteral("CNPJ_CPF"), CompletaCNPJCPF(OnlyDigits(pessoa ? v("CPF") : v("CGC"))));
    Coluna(c, QStringLiteral("IE_RG"), v("INSCR"));
    Coluna(c, QStringLiteral("CCM"), v("IEM"));
    Coluna(c, QStringLiteral("NOME"), v("RAZAOSOC"));
    Coluna(c, QStringLiteral("FANTASIA"), v("FANTASIA"));
    Coluna(c, QStringLiteral("ENDERECO"), v("ENDERECO"));
    Coluna(c, QStringLiteral("NUMERO"), v("NUMEND"));
    Coluna(c, QStringLiteral("COMPLEMENTO"), v("COMPLEM"));
    Coluna(c, QStringLiteral("BAIRRO"), v("BAIRRO"));
    Coluna(c, QStringLiteral("CIDADE"), v("CIDADE"));
    Coluna(c, QStringLiteral("UF"), v("UF"));
    Coluna(c, QStringLiteral("CEP"), v("CEP"));
    QString ddd, numero;
    // This is the Alterdata split, not SeparaTelefoneDDD: the last 8 digits are the number, so
    // "1133334444" gives "11" and "33334444".
    SeparaTelefone(v("FONE"), ddd, numero);
    Coluna(c, QStringLiteral("TEL_DDD"), ddd);
    Coluna(c, QStringLiteral("TEL"), numero);
    SeparaTelefone(v("FAX"), ddd, numero);
    Coluna(c, QStringLiteral("FAX_DDD"), ddd);
    Coluna(c, QStringLiteral("FAX"), numero);
    if (cae)
        Coluna(c, QStringLiteral("CAE"), v("CNAEF20"));
    Coluna(c, QStringLiteral("EMAIL"), v("EMAIL"));
    Coluna(c, QStringLiteral("PAGINA"), v("SITE"));
    return c;
}

// ---- ODBC sources

TImportacaoOdbc::TImportacaoOdbc(QObject *owner)
    : TImportacaoSomenteCliente(owner), EMPRESAS(std::make_unique<TSqlSourceQuery>())
{
}

// Usually a second close, since LeClientes has already closed the source. Within a destructor the
// call resolves to this class's version, whatever a derived class overrides.
TImportacaoOdbc::~TImportacaoOdbc()
{
    FecharConexao();
}

// Opens a new connection from the option's connection string and ties the query to it. Must run
// before Abre. The password is passed on its own and is not added to the pairs.
void TImportacaoOdbc::Conecta(const QString &sistema, const QString &linha, const QString &usuario,
                              const QString &senha)
{
    ADOConnection = std::make_unique<TSqlSourceConnection>(sistema);
    QList<QPair<QString, QString>> pairs = ParseOdbcConnectionString(linha);
    bool temUsuario = false;
    // A user named in the connection string wins over the separate user option, whatever the case
    // of the key: with "DSN=x;uid=a" and the option "b", the user stays "a". The option is added
    // only when the string has no UID and the option is not empty.
    for (const auto &pair : pairs)
        temUsuario = temUsuario || pair.first.compare(QLatin1String("UID"), Qt::CaseInsensitive) == 0;
    if (!temUsuario && !usuario.isEmpty())
        pairs.append({QStringLiteral("UID"), usuario});
    ADOConnection->OpenOdbc(pairs, senha);
    // The query is given a plain pointer; ADOConnection remains the owner and has to exist for as
    // long as the query is in use.
    EMPRESAS->SetConnection(ADOConnection.get());
}

// Closing first lets the one query object be used again with another statement, as Fortes does
// when its first attempt fails.
TDataSet *TImportacaoOdbc::Abre(const QString &sql)
{
    EMPRESAS->Close();
    EMPRESAS->SetSQL(sql);
    EMPRESAS->Open();
    return EMPRESAS.get();
}

// The query is closed before the connection it reads through. Its errors are dropped so that the
// connection is still closed afterwards, and the connection is null when Conecta was never
// reached.
void TImportacaoOdbc::FecharConexao() noexcept
{
    try {
        EMPRESAS->Close();
    } catch (...) {
    }
    if (ADOConnection)
        ADOConnection->Close();
}

// ---- Fortes

TDataSet *TdmImportacaoFortes::AbrirConexao()
{
    const TImportFortes &o = Opcoes.Fortes;
    Conecta(QStringLiteral("Fortes"), o.FORTES_LINHA, o.FORTES_USER, o.FORTES_PASS);
    // The %1 marks the place of the optional CEI column, so both attempts share one statement.
    // Rows are establishments, not companies. The condition on E.Desativada also drops an
    // establishment without a matching company, because a comparison with NULL is not true.
    const QString sql = QStringLiteral(
        "select E.Codigo, T.Codigo as SubCodigo, E.Nome, E.RazaoSocial, E.NmFantasia, E.CNPJBase, T.SeqCNPJ, E.CPF, "
        "%1T.EndLogradouro, T.EndNumero, T.EndComplemento, T.Bairro, T.CEP, T.MUN_UFD_Sigla, M.Nome as Cidade, T.DDD, "
        "T.Fone, T.Fax, T.Email, T.IE, T.IM, T.PessoaContato from EST T left outer join EMP E on ( T.EMP_Codigo = "
        "E.CODIGO ) left outer join MUN M on ( M.Codigo = T.MUN_Codigo and M.UFD_Sigla = T.MUN_UFD_Sigla ) Where "
        "E.Desativada <> '1' order by E.Codigo");
    // cei_ must describe the statement that finally opened, because Mapeia reads the CEI column
    // only when it is set.
    cei_ = true;
    try {
        // Any error here leads to the second attempt, not just a missing column. If the cause is
        // something else, such as a missing table, the second attempt fails too and its error goes
        // to the caller.
        return Abre(sql.arg(QStringLiteral("E.CEI, ")));
    } catch (const std::exception &) {
        // a database without the CEI column is read without it
        cei_ = false;
    }
    return Abre(sql.arg(QString()));
}

// The CAE flag is left unnamed because this source maps no CAE column.
TClienteOrigem TdmImportacaoFortes::Mapeia(TDataSet &e, bool)
{
    TClienteOrigem c;
    // Company and establishment codes are joined, "0012" and "01" giving "001201", since one
    // company can appear in several rows.
    Coluna(c, QStringLiteral("CODIGO"), Texto(e, "Codigo") + Texto(e, "SubCodigo"));
    // Any digit in the CNPJ base makes the client a company; without one it is a person, and the
    // CPF is taken as the source has it.
    const QString base = OnlyDigits(Texto(e, "CNPJBase"));
    const bool empresa = !base.isEmpty();
    Coluna(c, QStringLiteral("TIPOPESSOA"), empresa ? QStringLiteral("2") : QStringLiteral("1"));
    QString documento = Texto(e, "CPF");
    if (empresa) {
        QString computed;
        // The result of the check is not used. What counts is the text it writes to computed,
        // which becomes the document in place of the base and sequence joined here.
        IsValidCNPJ(base + Texto(e, "SeqCNPJ"), computed);
        documento = computed;
    }
    Coluna(c, QStringLiteral("CNPJ_CPF"), documento);
    Coluna(c, QStringLiteral("IE_RG"), Texto(e, "IE"));
    Coluna(c, QStringLiteral("CCM"), Texto(e, "IM"));
    Coluna(c, QStringLiteral("NOME"), Texto(e, "RazaoSocial"));
    Coluna(c, QStringLiteral("FANTASIA"), Texto(e, "NmFantasia"));
    Coluna(c, QStringLiteral("ENDERECO"), Texto(e, "EndLogradouro"));
    Coluna(c, QStringLiteral("NUMERO"), Texto(e, "EndNumero"));
    Coluna(c, QStringLiteral("COMPLEMENTO"), Texto(e, "EndComplemento"));
    Coluna(c, QStringLiteral("BAIRRO"), Texto(e, "Bairro"));
    Coluna(c, QStringLiteral("CIDADE"), Texto(e, "Cidade"));
    Coluna(c, QStringLiteral("UF"), Texto(e, "MUN_UFD_Sigla"));
    Coluna(c, QStringLiteral("CEP"), FormataCEP(Texto(e, "CEP")));
    Coluna(c, QStringLiteral("TEL"), Texto(e, "Fone"));
    Coluna(c, QStringLiteral("TEL_DDD"), Texto(e, "DDD"));
    Coluna(c, QStringLiteral("FAX"), Texto(e, "Fax"));
    // The source has a single DDD column, which serves both telephone and fax.
    Coluna(c, QStringLiteral("FAX_DDD"), Texto(e, "DDD"));
    Coluna(c, QStringLiteral("EMAIL"), Texto(e, "Email"));
    Coluna(c, QStringLiteral("RESP"), Texto(e, "PessoaContato"));
    // Asking for CEI after the fallback statement would name a column that is not in the result.
    if (cei_)
        Coluna(c, QStringLiteral("CI"), Texto(e, "CEI"));
    return c;
}

// ---- Cordilheira

TDataSet *TdmImportacaoCordilheira::AbrirConexao()
{
    const TImportCordilheira &o = Opcoes.Cordilheira;
    Conecta(QStringLiteral("Cordilheira"), o.CORDILHEIRA_LINHA, o.CORDILHEIRA_USER, o.CORDILHEIRA_PASS);
    // The activity and CEI columns are always selected, although Mapeia uses them only with the
    // newer schema.
    return Abre(QStringLiteral(
        "select E.cd_empresa, E.cnpj_cpf , E.inscricao_est , E.rg_titular , E.inscricao_mun , E.razao , E.fantasia , "
        "E.email , E.site , E.endereco , E.numero , E.complemento , E.bairro , E.cidade , E.uf , E.cep , "
        "E.ddd_telefone , E.telefone , E.ddd_fax , E.fax , E.nome_titular , E.rg_titular , E.cpf_titular , E.cnae , "
        "E.codigo_cei from crdestabelecimento E order by E.cd_empresa"));
}

TClienteOrigem TdmImportacaoCordilheira::Mapeia(TDataSet &e, bool cae)
{
    TClienteOrigem c;
    Coluna(c, QStringLiteral("CODIGO"), Texto(e, "cd_empresa"));
    const QString documento = OnlyDigits(Texto(e, "cnpj_cpf"));
    // The digits alone decide the type: 11 make a person, 14 a company, and an empty document
    // counts as a person.
    const bool pessoa = documento.size() < 14;
    Coluna(c, QStringLiteral("TIPOPESSOA"), pessoa ? QStringLiteral("1") : QStringLiteral("2"));
    Coluna(c, QStringLiteral("CNPJ_CPF"), documento);
    // IE_RG holds either kind of registration, so a person gets the holder's RG and a company its
    // state registration. For a person the same RG therefore also appears in RG_RESP below.
    Coluna(c, QStringLiteral("IE_RG"), pessoa ? Texto(e, "rg_titular") : Texto(e, "inscricao_est"));
    Coluna(c, QStringLiteral("CCM"), Texto(e, "inscricao_mun"));
    Coluna(c, QStringLiteral("NOME"), Texto(e, "razao"));
    Coluna(c, QStringLiteral("FANTASIA"), Texto(e, "fantasia"));
    Coluna(c, QStringLiteral("ENDERECO"), Texto(e, "endereco"));
    Coluna(c, QStringLiteral("NUMERO"), Texto(e, "numero"));
    Coluna(c, QStringLiteral("COMPLEMENTO"), Texto(e, "complemento"));
    Coluna(c, QStringLiteral("BAIRRO"), Texto(e, "bairro"));
    Coluna(c, QStringLiteral("CIDADE"), Texto(e, "cidade"));
    Coluna(c, QStringLiteral("UF"), Texto(e, "uf"));
    Coluna(c, QStringLiteral("CEP"), FormataCEP(Texto(e, "cep")));
    Coluna(c, QStringLiteral("TEL"), Texto(e, "telefone"));
    Coluna(c, QStringLiteral("TEL_DDD"), Texto(e, "ddd_telefone"));
    Coluna(c, QStringLiteral("FAX"), Texto(e, "fax"));
    Coluna(c, QStringLiteral("FAX_DDD"), Texto(e, "ddd_fax"));
    Coluna(c, QStringLiteral("EMAIL"), Texto(e, "email"));
    Coluna(c, QStringLiteral("PAGINA"), Texto(e, "site"));
    Coluna(c, QStringLiteral("RESP"), Texto(e, "nome_titular"));
    Coluna(c, QStringLiteral("RG_RESP"), Texto(e, "rg_titular"));
    // Here CI depends on the schema flag together with CAE, unlike Fortes, where it depends on the
    // source having the column.
    if (cae) {
        Coluna(c, QStringLiteral("CAE"), Texto(e, "cnae"));
        Coluna(c, QStringLiteral("CI"), Texto(e, "codigo_cei"));
    }
    return c;
}

} // namespace tarvix
