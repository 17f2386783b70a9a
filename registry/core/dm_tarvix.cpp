/*
 * Builds the data sets for taxes, due dates, portal users, processes, holidays, employees and
 * payroll events, and ties to them the handlers that stamp, filter and caption their rows. The
 * constructor creates the data sets first and binds the handlers second; DoCreate then publishes
 * the module as dmTarvix and sets up the upload queue. Per-client data sets follow the current row
 * of the client look-up in dmCommon, so that module has to exist beforehand. The session's year,
 * month and user come from the database module's globals and are read when a handler runs. The
 * remaining methods read office options, prepare HTTP settings, translate worker categories and
 * movement codes, and start the import of movements with an importer chosen from those options.
 */
#include "registry/core/dm_tarvix.h"
#include "registry/processes/process_store.h"

#include <QHostAddress>
#include <QLocale>
#include <QUrl>

#include "framework/config/orv_config.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/data_atual.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/log/orv_log.h"
#include "framework/system/orv_system.h"
#include "framework/util/orvexception.h"
#include "platform/core/formats.h"
#include "platform/core/exceptions.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"
#include "platform/ini/ini_file.h"
#include "registry/core/dataset_builder.h"
#include "registry/core/dm_common.h"
#include "framework/http/http_client.h"

namespace tarvix {

// Null until DoCreate runs, not merely until the constructor ends, and null again once the
// published instance is destroyed.
TdmTarvix *dmTarvix = nullptr;

namespace {

// In SQL a null operand makes the whole concatenation null, so each part is coalesced on its own.
// A user with first name 'Ana' and no last name reads 'Ana ' with a trailing blank, and a left
// join that finds no user gives a single blank, not null.
const QString kFullName = QStringLiteral("coalesce(%1.PRIMEIRO_NOME, '') || ' ' || coalesce(%1.ULTIMO_NOME, '')");

// The argument is the table alias in the surrounding statement; arg() replaces both places of %1
// at once, so "U1" yields U1.PRIMEIRO_NOME and U1.ULTIMO_NOME.
QString FullName(const QString &alias) { return kFullName.arg(alias); }

// Splits a blank-separated column list. Lists that run over several literals need a blank at each
// seam: "MES8 " followed by "MES9" gives two columns, while without the blank the compiler would
// join them into the single name MES8MES9. Extra blanks do no harm because empty parts are
// skipped.
QStringList Cols(const char *text) { return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

void Log(quint8 level, const QString &method, const QString &text)
{
    TOrvLogSingleton::GetInstance()->LogText(QStringLiteral("dm_tarvix"), method, level, text);
}

// Null while there is no database module. Handlers fetch it anew on each run and test it, so they
// neither keep a stale pointer nor fail before the connection exists.
TCmSQLGlobals *Globals() { return ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr; }

// Gives 0 both when the client module is absent and when its look-up has no current row, so
// callers can't tell the two apart.
int CurrentClient() { return dmCommon ? dmCommon->CurrentClientID() : 0; }

// Stamps the current client on the row, which needs a CLIENTEID field. With no current client it
// writes 0, not null.
void SetClient(TDataSet *ds) { ds->FieldByName(QStringLiteral("CLIENTEID"))->SetAsInteger(CurrentClient()); }

// SefipMovementText searches this table from the top and compares codes exactly, so "I1" matches
// and "i1" does not. Keys are read as Latin-1 and texts as UTF-8: keep the keys plain ASCII, while
// the texts may carry accents.
const std::pair<const char *, const char *> kSefipMovements[] = {
    {"H", "Rescisão, com justa causa, por iniciativa do empregador."},
    {"I1", "Rescisão, sem justa causa, por iniciativa do empregador."},
    {"I2", "Rescisão por culpa recíproca ou força maior."},
    {"I3", "Rescisão por término do contrato a termo."},
    {"I4", "Rescisão, sem justa causa, do contrato de trabalho do empregado doméstico, por iniciativa do "
           "empregador."},
    {"J", "Rescisão do contrato de trabalho por iniciativa do empregado."},
    {"K", "Rescisão a pedido do empregado ou por iniciativa do empregador, com justa causa, no caso de empregado "
          "não optante, com menos de um ano de serviço."},
    {"L", "Outros motivos de rescisão do contrato de trabalho."},
    {"M", "Mudança de regime estatutário."},
    {"N1", "Transferência do empregado para outro estabelecimento da mesma empresa."},
    {"N2", "Transferência do empregado para outra empresa que tenha assumido os encargos trabalhistas, sem que "
           "tenha havido rescisão de contrato de trabalho."},
    {"N3", "Empregado proveniente de transferência de outro estabelecimento da mesma empresa ou de outra empresa, "
           "sem rescisão do contrato de trabalho."},
    {"O1", "Afastamento temporário por motivo de acidente do trabalho, por período superior a 15 dias."},
    {"O2", "Novo afastamento temporário em decorrência do mesmo acidente do trabalho."},
    {"O3", "Afastamento temporário por motivo de acidente do trabalho, por período igual ou inferior a 15 dias."},
    {"P1", "Afastamento temporário por motivo de doença, por período superior a 15 dias."},
    {"P2", "Novo afastamento temporário em decorrência da mesma doença, dentro de 60 dias contados da cessação do "
           "afastamento anterior."},
    {"P3", "Afastamento temporário por motivo de doença, por período igual ou inferior a 15 dias."},
    {"Q1", "Afastamento temporário por motivo de licença-maternidade (120 dias)."},
    {"Q2", "Prorrogação do afastamento temporário por motivo de licença-maternidade."},
    {"Q3", "Afastamento temporário por motivo de aborto não criminoso."},
    {"Q4", "Afastamento temporário por motivo de licença-maternidade decorrente de adoção ou guarda judicial de "
           "criança até (um) ano de idade (120 dias)."},
    {"Q5", "Afastamento  temporário por motivo de  licença-maternidade decorrente de adoção ou guarda  judicial de "
           "criança a partir de 1(um) ano até 4(quatro) anos de  idade (60 dias)."},
    {"Q6", "Afastamento temporário por motivo de licença-maternidade decorrente de adoção ou guarda judicial de "
           "criança de 4 (quatro) até 8 (oito) anos de idade (30 dias)."},
    {"R", "Afastamento temporário para prestar serviço militar."},
    {"S2", "Falecimento."},
    {"S3", "Falecimento motivado por acidente do trabalho."},
    {"U1", "Aposentadoria."},
    {"U3", "Aposentadoria por invalidez."},
    {"V3", "Remuneração de comissão e/ou percentagens devidas após a extinção de contrato de trabalho."},
    {"W", "Afastamento temporário para exercício de mandato sindical."},
    {"X", "Licença sem vencimentos."},
    {"Y", "Outros motivos de afastamento temporário."},
    {"Z1", "Retorno de afastamento temporário por motivo de licença-maternidade;"},
    {"Z2", "Retorno de afastamento temporário por motivo de acidente do trabalho;"},
    {"Z3", "Retorno de novo afastamento temporário em decorrência do mesmo acidente do trabalho."},
    {"Z4", "Retorno de afastamento temporário por motivo de prestação de serviço militar."},
    {"Z5", "Outros retornos de afastamento temporário e/ou licença."},
    {"Z6", "Retorno de afastamento temporário por motivo de acidente do trabalho, por período igual ou inferior a "
           "15 dias."},
};

// Each data set's words for its fields, as the registers caption them.
void LabelGroupFields(TDataSet *ds, const char *kind)
{
    // The column name and its caption are assembled from the kind: "CAE" gives CODIGO_GRUPO_CAE
    // and "Cód. Grupo CAE". Both are kept in named locals because LabelFields receives raw
    // pointers into them, which have to stay valid for the whole call.
    const QByteArray code = QByteArray("CODIGO_GRUPO_") + kind;
    const QByteArray label = QByteArray("Cód. Grupo ") + kind;
    LabelFields(ds, {{code.constData(), label.constData()},
                     {"DESCRICAO", "Descrição", {}, fnRequired},
                     {"DIA_VENCIMENTO", "Dia Vencimento"},
                     {"MES_VENCIMENTO", "Mês Vencimento",
                      {"1 - um mês após a apuração", "2 - dois meses após a apuração", "3 - três meses após a apuração"}},
                     {"DIA_UTIL", "Caso seja dia não util",
                      {"1 - imediatamente o próximo dia util ao dia vencimento",
                       "2 - imediatamente o dia util anterior ao dia vencimento"}}});
}

// DESATIVACAO_PORID and NOME_USUARIO share one caption because they are two views of the same
// fact: the stored user ID, and the full name that IMPOSTO's query joins to it.
void LabelTaxFields(TDataSet *ds)
{
    LabelFields(ds, {{"ID", "Cód."},
                     {"TITULO", "Título", {}, fnRequired},
                     {"GRUPO", "Grupo", {"1 - FEDERAL", "2 - ESTADUAL", "3 - MUNICIPAL"}, fnRequired},
                     {"GUIA", "Guia",
                      {"1 - DARF", "2 - GARE ( DESATIVADO )", "3 - SIMPLES ( DESATIVADO )", "4 - DARM ( DESATIVADO )",
                       "5 - GPS ( DESATIVADO )", "6 - ANEXO"},
                      fnRequired},
                     {"CODIGO_RECEITA", "Cód. Receita", {}, fnRequired},
                     {"AUTORIZA_CALCULO", "Autorizar Cálculo", {"S - Sim", "N - Não"}},
                     {"MES1", "Janeiro"},
                     {"MES2", "Fevereiro"},
                     {"MES3", "Março"},
                     {"MES4", "Abril"},
                     {"MES5", "Maio"},
                     {"MES6", "Junho"},
                     {"MES7", "Julho"},
                     {"MES8", "Agosto"},
                     {"MES9", "Setembro"},
                     {"MES10", "Outubro"},
                     {"MES11", "Novembro"},
                     {"MES12", "Dezembro"},
                     {"DESATIVACAO_DATA", "Desativado em"},
                     {"DESATIVACAO_PORID", "Desativado por"},
                     {"NOME_USUARIO", "Desativado por"}});
}

// Tells whether a host is this machine, so that ConfigureHttpClient can leave local portals out of
// its warning.
bool IsLoopbackHost(const QString &host)
{
    // The name has to be tested as text, since QHostAddress parses numeric addresses only and
    // would come out null for it.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // No name lookup takes place. Any other host name gives a null address and counts as remote,
    // even if it would resolve to this machine; a literal IPv4 or IPv6 loopback address counts as
    // local.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

// The order matters: BindEvents assigns handlers through the data set pointers that BuildDataSets
// fills. The attachment store receives the module earlier still, before any data set is built, so
// its constructor must not rely on one.
TdmTarvix::TdmTarvix(QObject *owner)
    : TClsDataModule(owner), attachments_(std::make_unique<TAttachmentStore>(this))
{
    setObjectName(QStringLiteral("dmTarvix"));
    BuildDataSets();
    BindEvents();
}

TdmTarvix::~TdmTarvix()
{
    // Withdraws the current queue only if it is this module's own, compared by address, so a queue
    // installed by someone else stays in place. The first test covers a module without a queue,
    // either because none could be created or because DoCreate never ran.
    if (uploadQueue_ && &UploadQueue() == uploadQueue_.get())
        SetCurrentUploadQueue(nullptr);
    // Destroyed here and not left to the member destructors, so the queue ends while dmTarvix
    // still points to this module. The data sets are owned by the module as child objects and go
    // later still, in the base destructor.
    uploadQueue_.reset();
    if (dmTarvix == this)
        dmTarvix = nullptr;
}

// Creates the data sets in an order that matters for linked ones: a detail can only be attached to
// a master's data source after the call that fills that pointer, so GRUPO_CAE, GRUPO_ISS,
// GRUPO_AUT, PROC and PROCESSO each come before their details.
void TdmTarvix::BuildDataSets()
{
    // Read once, at construction. If dmCommon is created later, the per-client data sets stay
    // without a master and nothing supplies their :ID.
    TCmDataSource *master = dmCommon ? dmCommon->dsCLIENTE_LKP : nullptr;
    // Links a data set to the client look-up, whose ID column supplies the :ID parameter of the
    // query. Use it only on statements where :ID means the client; in the process and group
    // details below, :ID is the ID of another master.
    const auto perClient = [master](TCmDataSet *ds) {
        if (master)
            ds->SetDataSource(master);
    };

    // The outer join keeps taxes that were never deactivated, as they have no user to match.
    // NOME_USUARIO comes from that join and is therefore not in the column list, which names
    // IMPOSTO's own columns.
    IMPOSTO = BuildDataSet(this, {QStringLiteral("IMPOSTO"), QStringLiteral("IMPOSTO"),
                                  QStringLiteral("select I.*, ") + FullName(QStringLiteral("U")) +
                                      QStringLiteral(" as NOME_USUARIO from IMPOSTO I left outer join USUARIO U "
                                                     "on U.ID = I.DESATIVACAO_PORID order by I.ID"),
                                  Cols("ID TITULO GRUPO GUIA CODIGO_RECEITA MES1 MES2 MES3 MES4 MES5 MES6 MES7 MES8 "
                                       "MES9 MES10 MES11 MES12 AUTORIZA_CALCULO DESATIVACAO_DATA DESATIVACAO_PORID"),
                                  QStringLiteral("GEN_IMPOSTO_ID")});
    LabelTaxFields(IMPOSTO);
    // EMPRESAS counts the rows with the same USUARIO across clients, not just the current one,
    // where the client has IMPORTAR_DADOS = '1' and the user is not deactivated. A null DESATIVADO
    // counts as active; it is tested separately because null <> 'T' is not true in SQL. A login
    // used by three such clients, deactivated in one of them, shows 2.
    TARVIX_USUARIO = BuildDataSet(
        this, {QStringLiteral("TARVIX_USUARIO"), QStringLiteral("TARVIX_USUARIO"),
               QStringLiteral("select NU.*, (select count(*) from TARVIX_USUARIO N2 join CLIENTE C2 on C2.ID = "
                              "N2.CLIENTEID where N2.USUARIO = NU.USUARIO and C2.IMPORTAR_DADOS = '1' and "
                              "(N2.DESATIVADO is null or N2.DESATIVADO <> 'T')) as EMPRESAS "
                              "from TARVIX_USUARIO NU where NU.CLIENTEID = :ID order by NU.ID"),
               Cols("ID CLIENTEID USUARIO SENHA EMAIL FORCAR_SENHA TUDO DESATIVADO SMS_COD_PAIS_1 SMS_DDD_1 "
                    "SMS_TEL_1 SMS_COD_PAIS_2 SMS_DDD_2 SMS_TEL_2"),
               QStringLiteral("GEN_TARVIX_USUARIO_ID"), gaeOnNewRecord});
    perClient(TARVIX_USUARIO);
    LabelFields(TARVIX_USUARIO, {{"USUARIO", "Usuário"},
                                 {"SENHA", "Senha"},
                                 {"EMAIL", "Email"},
                                 {"FORCAR_SENHA", "Forçar a senha atual na próxima exportação web"},
                                 {"TUDO", "Acesso a todas as rotinas"},
                                 {"DESATIVADO", "Desativado"},
                                 {"SMS_COD_PAIS_1", "DDI Celular 1"},
                                 {"SMS_DDD_1", "DDD Celular 1"},
                                 {"SMS_TEL_1", "Celular 1"},
                                 {"SMS_COD_PAIS_2", "DDI Celular 2"},
                                 {"SMS_DDD_2", "DDD Celular 2"},
                                 {"SMS_TEL_2", "Celular 2"},
                                 {"EMPRESAS", "Empresas"}});
    GRUPO_CAE = BuildDataSet(this,
                             {QStringLiteral("GRUPO_CAE"), QStringLiteral("GRUPO_CAE"),
                              QStringLiteral("select * from GRUPO_CAE order by ID"),
                              Cols("ID CODIGO_GRUPO_CAE DESCRICAO DIA_VENCIMENTO MES_VENCIMENTO DIA_UTIL"), {}},
                             &dsGRUPO_CAE);
    LabelGroupFields(GRUPO_CAE, "CAE");
    // Deletes by group code instead of by ID, using the OLD_ value, that is, the code as it was
    // before any edit of the row. Should several rows carry the same code, they go together.
    GRUPO_CAE->SetDeleteSQL(QStringLiteral("delete from GRUPO_CAE where CODIGO_GRUPO_CAE = :OLD_CODIGO_GRUPO_CAE"));
    GRUPO_ISS = BuildDataSet(this,
                             {QStringLiteral("GRUPO_ISS"), QStringLiteral("GRUPO_ISS"),
                              QStringLiteral("select * from GRUPO_ISS order by ID"),
                              Cols("ID CODIGO_GRUPO_ISS DESCRICAO DIA_VENCIMENTO MES_VENCIMENTO DIA_UTIL"), {}},
                             &dsGRUPO_ISS);
    LabelGroupFields(GRUPO_ISS, "ISS");
    // Same rule as for GRUPO_CAE: the old code identifies what is deleted, not the ID.
    GRUPO_ISS->SetDeleteSQL(QStringLiteral("delete from GRUPO_ISS where CODIGO_GRUPO_ISS = :OLD_CODIGO_GRUPO_ISS"));
    // The due dates of one group, oldest first. The parameter bears the name of the master's
    // column, and that shared name is what links the two, so renaming either side breaks the link.
    VENCIMENTO_CAE = BuildDataSet(this, {QStringLiteral("VENCIMENTO_CAE"), QStringLiteral("VENCIMENTO_CAE"),
                                         QStringLiteral("select * from VENCIMENTO_CAE where CODIGO_GRUPO_CAE = "
                                                        ":CODIGO_GRUPO_CAE order by ANOREFERENCIA, MESREFERENCIA"),
                                         Cols("ID CODIGO_GRUPO_CAE MESREFERENCIA ANOREFERENCIA VENCIMENTO"), {}});
    // Needs the data source that the GRUPO_CAE call returned through its last argument.
    VENCIMENTO_CAE->SetDataSource(dsGRUPO_CAE);
    VENCIMENTO_ISS = BuildDataSet(this, {QStringLiteral("VENCIMENTO_ISS"), QStringLiteral("VENCIMENTO_ISS"),
                                         QStringLiteral("select * from VENCIMENTO_ISS where CODIGO_GRUPO_ISS = "
                                                        ":CODIGO_GRUPO_ISS order by ANOREFERENCIA, MESREFERENCIA"),
                                         Cols("ID CODIGO_GRUPO_ISS MESREFERENCIA ANOREFERENCIA VENCIMENTO"), {}});
    VENCIMENTO_ISS->SetDataSource(dsGRUPO_ISS);
    // No member is kept for this data source, so the object name set below is what identifies it
    // among the module's children.
    TCmDataSource *dsVencimento = nullptr;
    // Unlike the CAE and ISS due dates, this one has no master and no filter: it holds the rows of
    // every tax, ordered by year and month alone.
    VENCIMENTO = BuildDataSet(this,
                              {QStringLiteral("VENCIMENTO"), QStringLiteral("VENCIMENTO"),
                               QStringLiteral("select * from VENCIMENTO order by ANOREFERENCIA, MESREFERENCIA"),
                               Cols("ID IMPOSTOID MESREFERENCIA ANOREFERENCIA VENCIMENTO"), {}},
                              &dsVencimento);
    dsVencimento->setObjectName(QStringLiteral("dsVencimento"));

    // In this statement ID is the alias of IMPOSTO_DISPONIVEL, so ID.* means its columns and ID.ID
    // its key. The left joins keep a row whose tax, attachment or client setting is missing.
    // CLIENTE_IMPOSTO is matched by client and tax: two settings for the same pair would show the
    // row twice. Rows are limited to one client, one month and the origins whose parameters
    // BeforeOpen fills.
    IMPOSTO_DISPONIVEL = BuildDataSet(
        this, {QStringLiteral("IMPOSTO_DISPONIVEL"), QStringLiteral("IMPOSTO_DISPONIVEL"),
               QStringLiteral("select ID.*, I.TITULO, I.GRUPO, I.GUIA, I.CODIGO_RECEITA, A.FILENAME, A.EXTENSION, "
                              "A.FILESIZE, A.EXPIRA, CI.COD_REC_NOVO from IMPOSTO_DISPONIVEL ID "
                              "left join IMPOSTO I on I.ID = ID.IMPOSTOID "
                              "left join ANEXO A on A.ID = ID.ANEXOID "
                              "left join CLIENTE_IMPOSTO CI on CI.CLIENTEID = ID.CLIENTEID and CI.IMPOSTOID = ID.IMPOSTOID "
                              "where ID.CLIENTEID = :ID and ID.ANOREFERENCIA = :ANOREF and ID.MESREFERENCIA = :MESREF "
                              "and (ID.ORIGEM = :DIGITADO or ID.ORIGEM = :IMPORTADO or ID.ORIGEM = :CAPTURADO) "
                              "order by ID.ANOREFERENCIA, ID.MESREFERENCIA, ID.VENCIMENTO"),
               Cols("ID CLIENTEID IMPOSTOID MESREFERENCIA ANOREFERENCIA RESIDUO_ANTERIOR BASE_CALCULO VALOR "
                    "ALIQUOTA CODIGO_SERVICO VENCIMENTO AUTORIZADO ATRASADO VALOR_MULTA VALOR_JUROS VALOR_TOTAL "
                    "PAGAR_ATRASADO_ATE PERIODO_APURACAO BASE_CALCULO_ACUMULADO ORIGEM CODIGO_RECEITA OBS "
                    "RETIDO_FONTE PROTOCOLOID USUARIOID QUOTA ANEXOID"),
               {}});
    // CODIGO_RECEITA of the row is the tax's own, joined: the row keeps none.
    IMPOSTO_DISPONIVEL->SetInsertSQL(IMPOSTO_DISPONIVEL->InsertSQL().replace(QStringLiteral("CODIGO_RECEITA, "), QString()).replace(QStringLiteral(":CODIGO_RECEITA, "), QString()));
    // Takes the assignment out of the update, so that editing a row does not try to store the
    // joined tax code. The replacement is textual and includes the trailing comma and blank, so it
    // matches only while another column follows CODIGO_RECEITA in the list above.
    IMPOSTO_DISPONIVEL->SetModifySQL(IMPOSTO_DISPONIVEL->ModifySQL().replace(QStringLiteral("CODIGO_RECEITA = :CODIGO_RECEITA, "), QString()));
    // The master provides :ID only. The other five parameters, year, month and the three origins,
    // are set by the BeforeOpen handler.
    perClient(IMPOSTO_DISPONIVEL);
    // The fields are declared by hand because calcCOD_REC and calcORIGEM exist in no table: they
    // have to be there before OnCalcFields writes to them. A column added to the select needs an
    // entry here as well if code is to reach it as a declared field.
    DeclareFields(IMPOSTO_DISPONIVEL,
                  {QStringLiteral("ID:i"), QStringLiteral("CLIENTEID:i"), QStringLiteral("IMPOSTOID:i"),
                   QStringLiteral("TITULO:35"), QStringLiteral("GRUPO:i"), QStringLiteral("GUIA:i"),
                   QStringLiteral("MESREFERENCIA:i"), QStringLiteral("ANOREFERENCIA:i"),
                   QStringLiteral("RESIDUO_ANTERIOR:f"), QStringLiteral("BASE_CALCULO:f"), QStringLiteral("VALOR:f"),
                   QStringLiteral("ALIQUOTA:f"), QStringLiteral("CODIGO_SERVICO"), QStringLiteral("VENCIMENTO:d"),
                   QStringLiteral("AUTORIZADO:1"), QStringLiteral("ATRASADO:1"), QStringLiteral("VALOR_MULTA:f"),
                   QStringLiteral("VALOR_JUROS:f"), QStringLiteral("VALOR_TOTAL:f"),
                   QStringLiteral("PAGAR_ATRASADO_ATE:d"), QStringLiteral("PERIODO_APURACAO:d"),
                   QStringLiteral("BASE_CALCULO_ACUMULADO:f"), QStringLiteral("ORIGEM:1"),
                   QStringLiteral("CODIGO_RECEITA"), QStringLiteral("OBS:240"), QStringLiteral("RETIDO_FONTE:f"),
                   QStringLiteral("PROTOCOLOID:i"), QStringLiteral("USUARIOID:i"), QStringLiteral("QUOTA:1"),
                   QStringLiteral("ANEXOID:i"), QStringLiteral("FILENAME:255"), QStringLiteral("EXTENSION:15"),
                   QStringLiteral("FILESIZE:i"), QStringLiteral("EXPIRA:10"), QStringLiteral("COD_REC_NOVO:10"),
                   QStringLiteral("calcCOD_REC:c10"), QStringLiteral("calcORIGEM:c12")});
    // Can only follow DeclareFields, which creates the calculated field.
    IMPOSTO_DISPONIVEL->FieldByName(QStringLiteral("calcORIGEM"))->SetDisplayLabel(QStringLiteral("Origem"));

    // The taxes set up for the current client. COD_REC_NOVO is the client's own revenue code,
    // which the tax rows prefer to the code of the tax when it isn't blank.
    CLIENTE_IMPOSTO = BuildDataSet(this, {QStringLiteral("CLIENTE_IMPOSTO"), QStringLiteral("CLIENTE_IMPOSTO"),
                                          QStringLiteral("select CI.*, I.TITULO from CLIENTE_IMPOSTO CI left join "
                                                         "IMPOSTO I on I.ID = CI.IMPOSTOID where CI.CLIENTEID = :ID "
                                                         "order by CI.IMPOSTOID"),
                                          Cols("ID CLIENTEID IMPOSTOID COD_REC_NOVO"),
                                          QStringLiteral("GEN_CLIENTE_IMPOSTO_ID")});
    perClient(CLIENTE_IMPOSTO);
    // A second data set on table CLIENTE, for configuration only, which is why its name differs
    // from its table. The select reads name, document and address to show them, but the column
    // list leaves them out. It isn't linked to the look-up: it lists the clients by name and has a
    // current row of its own.
    CLIENTE_COMPLEMENTO = BuildDataSet(
        this, {QStringLiteral("CLIENTE_COMPLEMENTO"), QStringLiteral("CLIENTE"),
               QStringLiteral("select ID, CODIGO, CONTMATIC_APELIDO, NOME, TIPOPESSOA, CNPJ_CPF, CODIGO_GRUPO_CAE, "
                              "CODIGO_GRUPO_ICMS_ST, CODIGO_GRUPO_ISS, IMPORTAR_DADOS, CAE, CI, UTILIZA_QUOTA, "
                              "CONSOLIDAR_MAT_FIL, UF, CIDADE, ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, CEP, "
                              "INSTITUICAO_FINANCEIRA, APONTAMENTO_UTILIZA, APONTAMENTO_INICIO, "
                              "APONTAMENTO_DIA_LIMITE, APONTAMENTO_DIA_NOTIFICACAO from CLIENTE order by NOME"),
               Cols("ID CODIGO_GRUPO_CAE CODIGO_GRUPO_ICMS_ST CODIGO_GRUPO_ISS IMPORTAR_DADOS CAE CI UTILIZA_QUOTA "
                    "CONSOLIDAR_MAT_FIL INSTITUICAO_FINANCEIRA APONTAMENTO_UTILIZA APONTAMENTO_INICIO "
                    "APONTAMENTO_DIA_LIMITE APONTAMENTO_DIA_NOTIFICACAO"),
               {}});
    CLIENTE_COMPLEMENTO->SetInsertSQL(QString()); // clients are created by the client register only
    CLIENTE_COMPLEMENTO->SetFieldLabels(ClientConfigFieldLabels());

    // Master of the two data sets that follow, which hold a group's taxes and its users; their :ID
    // is the ID of the group, not of a client.
    GRUPO_AUT = BuildDataSet(this,
                             {QStringLiteral("GRUPO_AUT"), QStringLiteral("GRUPO_AUT"),
                              QStringLiteral("select * from GRUPO_AUT order by CODIGO"), Cols("ID CODIGO NOME"),
                              QStringLiteral("GEN_GRUPO_AUT_ID")},
                             &dsGRUPO_AUT);
    LabelFields(GRUPO_AUT, {{"CODIGO", "Código"}, {"NOME", "Nome"}});
    GRUPO_AUT_IMP = BuildDataSet(this, {QStringLiteral("GRUPO_AUT_IMP"), QStringLiteral("GRUPO_AUT_IMP"),
                                        QStringLiteral("select * from GRUPO_AUT_IMP where GRUPO_AUTID = :ID"),
                                        Cols("ID GRUPO_AUTID IMPOSTOID"), QStringLiteral("GEN_GRUPO_AUT_IMP_ID")});
    GRUPO_AUT_IMP->SetDataSource(dsGRUPO_AUT);
    GRUPO_AUT_USU = BuildDataSet(this, {QStringLiteral("GRUPO_AUT_USU"), QStringLiteral("GRUPO_AUT_USU"),
                                        QStringLiteral("select * from GRUPO_AUT_USU where GRUPO_AUTID = :ID"),
                                        Cols("ID GRUPO_AUTID USUARIOID"), QStringLiteral("GEN_GRUPO_AUT_USU_ID")});
    GRUPO_AUT_USU->SetDataSource(dsGRUPO_AUT);
    ANEXO = BuildDataSet(this, {QStringLiteral("ANEXO"), QStringLiteral("ANEXO"), QStringLiteral("select * from ANEXO"),
                                Cols("ID IDMD5 FILENAME EXTENSION FILESIZE CONTENT EXPIRA FILESIZEPACK"), {}});

    PROC = BuildDataSet(this,
                        {QStringLiteral("PROC"), QStringLiteral("PROC"), QStringLiteral("select * from PROC order by ID"),
                         Cols("ID NOME"), QStringLiteral("GEN_PROC_ID")},
                        &dsPROC);
    LabelFields(PROC, {{"ID", "Cód. Tipo Processo"}, {"NOME", "Tipo Processo"}});
    // USUARIO is joined twice, as the creator and as the person responsible, and each supplies a
    // full name and a login. Since these are left joins, a process whose user, client or type is
    // missing still appears. The joined names are for display and are absent from the column list.
    PROCESSO = BuildDataSet(
        this,
        {QStringLiteral("PROCESSO"), QStringLiteral("PROCESSO"),
         QStringLiteral("select P.*, PR.NOME as TIPO_PROCESSO, C.NOME, C.CODIGO, ") + FullName(QStringLiteral("U1")) +
             QStringLiteral(" as CRIADO_POR, U1.USUARIO as USUARIO_CRIADOR, ") + FullName(QStringLiteral("U2")) +
             QStringLiteral(" as RESPONSAVEL, U2.USUARIO as USUARIO_RESPONSAVEL from PROCESSO P "
                            "left join PROC PR on PR.ID = P.PROCID left join CLIENTE C on C.ID = P.CLIENTEID "
                            "left join USUARIO U1 on U1.ID = P.CRIADOID left join USUARIO U2 on U2.ID = "
                            "P.RESPONSAVELID order by P.ID"),
         Cols("ID PROCID CLIENTEID CRIADOID RESPONSAVELID INICIO TERMINO ENCERRADO OBSERVACAO ENVIAR_WEB "
              "OBSERVACAO_CLIENTE"),
         QStringLiteral("GEN_PROCESSO_ID")},
        &dsPROCESSO);
    // Several columns share a caption on purpose: the stored ID, the full name and the login of
    // the same person are alternatives for the same place in a grid or form.
    LabelFields(PROCESSO, {{"ID", "Núm. Processo"},
                           {"PROCID", "Tipo Processo"},
                           {"TIPO_PROCESSO", "Tipo Processo"},
                           {"CLIENTEID", "Cliente"},
                           {"CODIGO", "Código"},
                           {"NOME", "Cliente"},
                           {"INICIO", "Data Início"},
                           {"TERMINO", "Previsão Término"},
                           {"ENCERRADO", "Encerrado"},
                           {"CRIADOID", "Criado por"},
                           {"CRIADO_POR", "Criado por"},
                           {"USUARIO_CRIADOR", "Criado por"},
                           {"RESPONSAVELID", "Usuário Responsável"},
                           {"RESPONSAVEL", "Usuário Responsável"},
                           {"USUARIO_RESPONSAVEL", "Usuário Responsável"},
                           {"OBSERVACAO", "Observação ( Somente para controle do Escritório )"},
                           {"ENVIAR_WEB", "Deixar este processo visível para o cliente na área restrita ( Tarvix )"},
                           {"OBSERVACAO_CLIENTE", "Observação visualizada pelo cliente"}});
    // The progress entries of the current process, newest first. :ID is the process, through
    // dsPROCESSO.
    PROCESSO_EVE = BuildDataSet(
        this, {QStringLiteral("PROCESSO_EVE"), QStringLiteral("PROCESSO_EVE"),
               QStringLiteral("select PE.*, ") + FullName(QStringLiteral("U")) +
                   QStringLiteral(" as USUARIO_COMPLETO from PROCESSO_EVE PE left join USUARIO U on U.ID = "
                                  "PE.USUARIOID where PE.PROCESSOID = :ID order by PE.DATA desc"),
               Cols("ID PROCESSOID USUARIOID DATA DESCRICAO TIPO_EVENTO ENVIAR_WEB"), {}});
    PROCESSO_EVE->SetDataSource(dsPROCESSO);
    DeclareFields(PROCESSO_EVE, {QStringLiteral("ID:i"), QStringLiteral("PROCESSOID:i"), QStringLiteral("USUARIOID:i"),
                                 QStringLiteral("DATA:d"), QStringLiteral("DESCRICAO:255"),
                                 QStringLiteral("USUARIO_COMPLETO:41"), QStringLiteral("TIPO_EVENTO:i"),
                                 QStringLiteral("calcTipoEvento:c30"), QStringLiteral("ENVIAR_WEB:1")});
    // These captions are set field by field once the fields are declared, because calcTipoEvento
    // has no column behind it. The labels are UTF-8 literals and the names ASCII, hence the two
    // conversions.
    for (const auto &[field, label] : {std::pair{"calcTipoEvento", "Tipo Andamento"}, std::pair{"DATA", "Data"},
                                       std::pair{"DESCRICAO", "Descrição"}, std::pair{"USUARIO_COMPLETO", "Usuário"},
                                       std::pair{"TIPO_EVENTO", "Tipo Andamento"}, std::pair{"ENVIAR_WEB", "Web"}})
        PROCESSO_EVE->FieldByName(QLatin1String(field))->SetDisplayLabel(QString::fromUtf8(label));
    // The steps defined for a process type, in order of priority; steps of equal priority keep the
    // order of their IDs, so the sequence is stable.
    PROC_SCRIPT = BuildDataSet(this, {QStringLiteral("PROC_SCRIPT"), QStringLiteral("PROC_SCRIPT"),
                                      QStringLiteral("select * from PROC_SCRIPT where PROCID = :ID order by "
                                                     "PRIORIDADE, ID"),
                                      Cols("ID PROCID TITULO PRIORIDADE DESCRICAO_AUTOMATICO DESCRICAO_ANDAMENTO "
                                           "DESCRICAO_TP_ANDAMENTO"),
                                      QStringLiteral("GEN_PROC_SCRIPT_ID")});
    PROC_SCRIPT->SetDataSource(dsPROC);
    LabelFields(PROC_SCRIPT, {{"TITULO", "Título"},
                              {"PRIORIDADE", "Prioridade"},
                              {"DESCRICAO_AUTOMATICO", "Aplicar andamento no processo quando este for checado"},
                              {"DESCRICAO_TP_ANDAMENTO", "Tipo Andamento"},
                              {"DESCRICAO_ANDAMENTO", "Descrição Andamento"}});
    // Pairs a step of the type's script with a process. It has no master, so it holds the pairs of
    // all processes until a caller narrows it.
    PROCESSO_SCRIPT = BuildDataSet(this, {QStringLiteral("PROCESSO_SCRIPT"), QStringLiteral("PROCESSO_SCRIPT"),
                                          QStringLiteral("select * from PROCESSO_SCRIPT order by ID"),
                                          Cols("ID PROC_SCRIPTID PROCESSOID"), QStringLiteral("GEN_PROCESSO_SCRIPT_ID")});
    // Both ends of the range are included. The BeforeOpen handler fills them at each opening, so
    // values set beforehand by a caller are overwritten.
    FERIADO = BuildDataSet(this, {QStringLiteral("FERIADO"), QStringLiteral("FERIADO"),
                                  QStringLiteral("select * from FERIADO F where F.DATA >= :INICIO and F.DATA <= :FIM "
                                                 "order by F.DATA"),
                                  Cols("ID DATA DESCRICAO TIPO UF CIDADE"), {}},
                           &dsFERIADO);
    DeclareFields(FERIADO, {QStringLiteral("ID:i"), QStringLiteral("DATA:d"), QStringLiteral("DESCRICAO:255"),
                            QStringLiteral("TIPO:i"), QStringLiteral("UF:2"), QStringLiteral("CIDADE:40"),
                            QStringLiteral("calcTipo:c60")});
    LabelFields(FERIADO, {{"DATA", "Data"},
                          {"DESCRICAO", "Descrição"},
                          {"TIPO", "Tipo", {"1 - Estadual", "2 - Municipal", "3 - Nacional"}},
                          {"UF", "Estado"},
                          {"CIDADE", "Cidade"},
                          {"calcTipo", "Tipo Feriado"}});
    FUNCIONARIO = BuildDataSet(
        this, {QStringLiteral("FUNCIONARIO"), QStringLiteral("FUNCIONARIO"),
               QStringLiteral("select * from FUNCIONARIO where CLIENTEID = :ID"),
               Cols("ID CLIENTEID MATRICULA NOME NASCIMENTO PIS_PASEP ADMISSAO RESCISAO NUMERO_CTPS SERIE_CTPS "
                    "CATEGORIA_TRAB SALARIO ENDERECO_IMPORTADO ENDERECO_COMPLETO BAIRRO CIDADE ESTADO AFASTAMENTO "
                    "MOTIVO ATUALIZACAO_COMP CEP ORIGEM"),
               QStringLiteral("GEN_FUNCIONARIO_ID")});
    perClient(FUNCIONARIO);
    // The shared list covers the table's columns only; the two calculated fields are added here
    // because the handler that fills them belongs to this data set.
    DeclareFields(FUNCIONARIO, EmployeeFieldList()
                                   << QStringLiteral("calcMOTIVO:c256") << QStringLiteral("calcCATEGORIATRAB:c"));
    FUNCIONARIO->SetFieldLabels(EmployeeFieldLabels());
    // Descending order on the entry type puts "P" (Proventos) before "D" (Descontos), with the
    // descriptions in alphabetical order within each.
    EVENTO_FOLHA = BuildDataSet(this, {QStringLiteral("EVENTO_FOLHA"), QStringLiteral("EVENTO_FOLHA"),
                                       QStringLiteral("select * from EVENTO_FOLHA order by TIPO_LANCAMENTO desc, "
                                                      "DESCRICAO"),
                                       Cols("ID CODIGO DESCRICAO TIPO_LANCAMENTO TIPO_PARAMETRO PRIORIDADE "
                                            "CODIGO_EXPORT"),
                                       QStringLiteral("GEN_EVENTO_FOLHA_ID")});
    DeclareFields(EVENTO_FOLHA, {QStringLiteral("ID:i"), QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO:40"),
                                 QStringLiteral("TIPO_LANCAMENTO:1"), QStringLiteral("TIPO_PARAMETRO:i"),
                                 QStringLiteral("PRIORIDADE:i"), QStringLiteral("CODIGO_EXPORT"),
                                 QStringLiteral("calcTIPOLANCAMENTO:c10"), QStringLiteral("calcTIPOPARAMETRO:c10")});
    EVENTO_FOLHA->SetFieldLabels(PayrollEventFieldLabels());
    // The payroll events chosen for the current client. DESCRICAO comes from EVENTO_FOLHA and is
    // not written back.
    CLIENTE_EVENTO = BuildDataSet(this, {QStringLiteral("CLIENTE_EVENTO"), QStringLiteral("CLIENTE_EVENTO"),
                                         QStringLiteral("select CE.*, EF.DESCRICAO from CLIENTE_EVENTO CE left join "
                                                        "EVENTO_FOLHA EF on EF.ID = CE.EVENTO_FOLHAID where "
                                                        "CE.CLIENTEID = :ID order by CE.EVENTO_FOLHAID"),
                                         Cols("ID CLIENTEID EVENTO_FOLHAID"), {}});
    perClient(CLIENTE_EVENTO);

    SQL = new TCmIBSQL(this);
    SQL->setObjectName(QStringLiteral("SQL"));
    // Lives in memory and has no table behind it, so its rows last no longer than the module. The
    // fields are defined here because there is no query to derive them from.
    PROTOCOLOS = new TOrvMemoryData(this);
    PROTOCOLOS->setObjectName(QStringLiteral("PROTOCOLOS"));
    PROTOCOLOS->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    PROTOCOLOS->FieldDefs().Add(QStringLiteral("EMISSAO"), ftDateTime);
    PROTOCOLOS->FieldDefs().Add(QStringLiteral("VENCIMENTO"), ftDateTime);
    PROTOCOLOS->FieldDefs().Add(QStringLiteral("ULTIMO_ENVIO"), ftDateTime);
    PROTOCOLOS->FieldDefs().Add(QStringLiteral("CLIENTEID"), ftInteger);
    PROTOCOLOS->FieldDefs().Add(QStringLiteral("ERRORS"), ftString, 1024);
    dsPROTOCOLOS = new TCmDataSource(this);
    dsPROTOCOLOS->setObjectName(QStringLiteral("dsPROTOCOLOS"));
    dsPROTOCOLOS->SetDataSet(PROTOCOLOS);
}

// Attaches the rules that fill and check rows. The handlers that capture this read other data sets
// of the module while they run, so they rely on the module outliving any use of its data sets,
// which ownership ensures.
void TdmTarvix::BindEvents()
{
    // The client is stamped as soon as the row is created, so it is already there while the user
    // fills in the rest. Later edits leave it alone, even if the current client has changed since.
    for (TCmDataSet *ds : {TARVIX_USUARIO, IMPOSTO_DISPONIVEL, CLIENTE_IMPOSTO, CLIENTE_EVENTO})
        ds->AfterInsert = [](TDataSet *d) { SetClient(d); };
    VENCIMENTO_CAE->AfterInsert = [this](TDataSet *d) {
        d->FieldByName(QStringLiteral("CODIGO_GRUPO_CAE"))->SetAsInteger(GRUPO_CAE->FieldByName(QStringLiteral("ID"))->AsInteger());
    };
    VENCIMENTO_ISS->AfterInsert = [this](TDataSet *d) {
        d->FieldByName(QStringLiteral("CODIGO_GRUPO_ISS"))->SetAsInteger(GRUPO_ISS->FieldByName(QStringLiteral("ID"))->AsInteger());
    };
    // The parameters are computed at opening time. After the working month or the origin filter
    // changes, the data set has to be closed and opened again before it shows the new selection.
    IMPOSTO_DISPONIVEL->BeforeOpen = [this](TDataSet *d) {
        TCmSQLGlobals *g = Globals();
        if (g) {
            d->ParamByName(QStringLiteral("ANOREF")).SetAsInteger(g->DataAtual().Ano());
            d->ParamByName(QStringLiteral("MESREF")).SetAsInteger(g->DataAtual().Mes());
        }
        // A parameter that is off is cleared to null, and in SQL a comparison with null is never
        // true, so that branch of the "or" selects nothing. With Digitado and Capturado on, the
        // parameters are 'D', null and 'C', and imported rows drop out. With all three off the
        // result is empty, not unfiltered.
        const auto origin = [d](const char *param, bool on, const char *code) {
            TParam &p = d->ParamByName(QLatin1String(param));
            if (on)
                p.SetAsString(QLatin1String(code));
            else
                p.Clear();
        };
        origin("DIGITADO", originFilter_.testFlag(TTaxOrigin::Digitado), "D");
        origin("IMPORTADO", originFilter_.testFlag(TTaxOrigin::Importado), "I");
        origin("CAPTURADO", originFilter_.testFlag(TTaxOrigin::Capturado), "C");
    };
    // Runs on edits as well as inserts: each post moves the row to the session's current month and
    // user. Without the database globals these three fields keep what they hold.
    IMPOSTO_DISPONIVEL->BeforePost = [](TDataSet *d) {
        TCmSQLGlobals *g = Globals();
        if (g) {
            d->FieldByName(QStringLiteral("ANOREFERENCIA"))->SetAsInteger(g->DataAtual().Ano());
            d->FieldByName(QStringLiteral("MESREFERENCIA"))->SetAsInteger(g->DataAtual().Mes());
            d->FieldByName(QStringLiteral("USUARIOID"))->SetAsInteger(g->UsuarioID());
        }
        // Whatever its source, a row saved here becomes a typed one. An imported row ("I") that is
        // edited is stored as "D", so at the next opening it appears under Digitado and no longer
        // under Importado.
        d->FieldByName(QStringLiteral("ORIGEM"))->SetAsString(QStringLiteral("D"));
        d->FieldByName(QStringLiteral("AUTORIZADO"))->SetAsString(QStringLiteral("1"));
    };
    // Prefers the client's own revenue code to the tax's. COD_REC_NOVO is empty when the client
    // has no setting for this tax, and a code of blanks only counts as empty too; trimming serves
    // the test alone, and the code is shown as stored.
    IMPOSTO_DISPONIVEL->OnCalcFields = [](TDataSet *d) {
        const QString novo = d->FieldByName(QStringLiteral("COD_REC_NOVO"))->AsString();
        d->FieldByName(QStringLiteral("calcCOD_REC"))
            ->SetAsString(novo.trimmed().isEmpty() ? d->FieldByName(QStringLiteral("CODIGO_RECEITA"))->AsString() : novo);
        const QString origem = d->FieldByName(QStringLiteral("ORIGEM"))->AsString();
        QString text;
        if (origem == QLatin1String("D"))
            text = QStringLiteral("Digitado");
        else if (origem == QLatin1String("I"))
            text = QStringLiteral("Importado");
        else if (origem == QLatin1String("C"))
            text = QStringLiteral("Capturado");
        d->FieldByName(QStringLiteral("calcORIGEM"))->SetAsString(text);
    };
    // Unlike the per-client sets above, which take the client once at insertion, a process takes
    // the current client at every post, edits included.
    PROCESSO->BeforePost = [](TDataSet *d) { SetClient(d); };
    // An entry is attached to the process that is current at the moment of posting, so PROCESSO
    // has to be open and on the intended row. The user is the one who saves last, not necessarily
    // the one who created the entry.
    PROCESSO_EVE->BeforePost = [this](TDataSet *d) {
        d->FieldByName(QStringLiteral("PROCESSOID"))->SetAsInteger(PROCESSO->FieldByName(QStringLiteral("ID"))->AsInteger());
        if (TCmSQLGlobals *g = Globals())
            d->FieldByName(QStringLiteral("USUARIOID"))->SetAsInteger(g->UsuarioID());
    };
    PROCESSO_EVE->OnCalcFields = [](TDataSet *d) {
        d->FieldByName(QStringLiteral("calcTipoEvento"))
            ->SetAsString(ProgressKindText(d->FieldByName(QStringLiteral("TIPO_EVENTO"))->AsInteger()));
    };
    FERIADO->BeforeOpen = [](TDataSet *d) {
        // Uses the year of the office's working date, so someone working on a past year sees that
        // year's holidays. The computer's clock serves only when there are no database globals.
        const int year = Globals() ? Globals()->DataAtual().Ano() : QDate::currentDate().year();
        d->ParamByName(QStringLiteral("INICIO")).SetValue(QDate(year, 1, 1));
        d->ParamByName(QStringLiteral("FIM")).SetValue(QDate(year, 12, 31));
    };
    // Joins the scope of the holiday to the place it applies to: kind 1 with UF "SP" reads
    // "Estadual: SP". National holidays need no place, and an unknown kind shows nothing.
    FERIADO->OnCalcFields = [](TDataSet *d) {
        const int kind = d->FieldByName(QStringLiteral("TIPO"))->AsInteger();
        QString text;
        if (kind == 1)
            text = QStringLiteral("Estadual: ") + d->FieldByName(QStringLiteral("UF"))->AsString();
        else if (kind == 2)
            text = QStringLiteral("Municipal: ") + d->FieldByName(QStringLiteral("CIDADE"))->AsString();
        else if (kind == 3)
            text = QStringLiteral("Nacional");
        d->FieldByName(QStringLiteral("calcTipo"))->SetAsString(text);
    };
    // The category goes through two steps, number to group and group to name: "13" gives group
    // "3", shown as "Autônomo". An empty category falls into group "1" and shows "Funcionário",
    // never a blank.
    FUNCIONARIO->OnCalcFields = [](TDataSet *d) {
        d->FieldByName(QStringLiteral("calcMOTIVO"))
            ->SetAsString(SefipMovementText(d->FieldByName(QStringLiteral("MOTIVO"))->AsString()));
        d->FieldByName(QStringLiteral("calcCATEGORIATRAB"))
            ->SetAsString(WorkerGroupName(WorkerCategoryToGroup(d->FieldByName(QStringLiteral("CATEGORIA_TRAB"))->AsString())));
    };
    EVENTO_FOLHA->OnCalcFields = [](TDataSet *d) {
        // The position in the array is the stored value less one: 3 reads index 2, "Quantidade".
        // The order has to agree with the choices in PayrollEventFieldLabels. The range test below
        // keeps 0, or a value above 5, from reading outside the array.
        static const char *const parameters[] = {"Valor", "Horas", "Quantidade", "Percentual", "Datas"};
        const int parameter = d->FieldByName(QStringLiteral("TIPO_PARAMETRO"))->AsInteger();
        d->FieldByName(QStringLiteral("calcTIPOPARAMETRO"))
            ->SetAsString(parameter >= 1 && parameter <= 5 ? QString::fromLatin1(parameters[parameter - 1]) : QString());
        const QString kind = d->FieldByName(QStringLiteral("TIPO_LANCAMENTO"))->AsString();
        d->FieldByName(QStringLiteral("calcTIPOLANCAMENTO"))
            ->SetAsString(kind == QLatin1String("P")   ? QStringLiteral("Proventos")
                          : kind == QLatin1String("D") ? QStringLiteral("Descontos")
                                                       : QString());
    };
    // The field settings are applied again after each opening. ClientDocumentText formats by the
    // TIPOPESSOA of the same data set, so the select has to carry that column along with CNPJ_CPF.
    // FindField, with its null test, lets a select without the document pass.
    CLIENTE_COMPLEMENTO->AfterOpen = [](TDataSet *d) {
        ApplyClientFieldLabels(d, true);
        if (TField *doc = d->FindField(QStringLiteral("CNPJ_CPF")))
            doc->OnGetText = [](TField *f, QString &text, bool displayText) { text = ClientDocumentText(f, displayText); };
    };
}

// Publishes the module first, so that the queue factory and the base class can already reach it
// through dmTarvix, and leaves the base DoCreate for last, when the filter and the queue are in
// place.
void TdmTarvix::DoCreate()
{
    dmTarvix = this;
    // Starts with typed taxes only; imported and captured rows stay hidden until the filter is
    // widened and the data set is reopened.
    originFilter_ = TTaxOrigin::Digitado;
    // The upload queue window belongs to the portal library, which installs its factory.
    uploadQueue_ = CreateUploadQueue(*this);
    // A missing queue is not an error: the module logs a message and carries on. Code that uses
    // the queue therefore can't assume that this module installed one.
    if (uploadQueue_)
        SetCurrentUploadQueue(uploadQueue_.get());
    else
        Log(kLogMessage, QStringLiteral("DataModuleCreate"),
            QStringLiteral("Central Upload não disponível nesta versão: nenhuma janela de fila de envio criada."));
    TClsDataModule::DoCreate();
}

// Reads one office option and raises an error when it can't be read, for callers that must not go
// on with a guess. An option that isn't set is no failure and comes back as an empty string. The
// first check also guards the pointer used right after it, so RaiseOrvError must not return.
QString TdmTarvix::OfficeParam(const QString &name)
{
    if (!ClsDBDataModule)
        RaiseOrvError(QStringLiteral("Sem conexão com o banco de dados."));
    const QString value = ClsDBDataModule->GetParamFor(name, QString(), QStringLiteral("8"));
    // A special marker value stands for a failed read, which keeps it distinct from an option that
    // is merely empty. Without this test the marker itself would pass for the option's value.
    if (value == TClsDBDataModule::ParamReadFailure())
        RaiseOrvError(QStringLiteral("Não foi possível ler a opção \"%1\" do banco de dados.").arg(name));
    return value;
}

// Reads the whole set of options. In contrast to OfficeParam, the reader given here raises
// nothing: with no database module it returns the failure marker, and ReadOptionsFrom decides what
// that means.
void TdmTarvix::ReadOptions(TOption &option)
{
    ReadOptionsFrom(option, [this](const QString &name) {
        return ClsDBDataModule ? ClsDBDataModule->GetParamFor(name, QString(), QStringLiteral("8"))
                               : TClsDBDataModule::ParamReadFailure();
    });
}

// Fills in the settings of an HTTP client from connection.ini and the office options. It changes
// only what is configured, so values the caller has already set for the version or the proxy
// survive when the options say nothing about them.
void TdmTarvix::ConfigureHttpClient(const TOption &option, THttpRequestOptions &client)
{
    const QString folder = TOrvSystemSingleton::GetInstance()->GetProgramFolder();
    {
        // The file name is appended directly, so the program folder has to end with a separator.
        // The block ends the life of the file object as soon as the version is read.
        TMemIniFile ini(folder + QStringLiteral("connection.ini"));
        // Only the two exact spellings below are recognised. A missing file, a missing key or any
        // other text leaves client.Version as it was.
        const QString version = ini.ReadString(QStringLiteral("HTTP"), QStringLiteral("VERSION"), QString());
        if (version == QLatin1String("HTTP 1.1"))
            client.Version = THttpVersion::Http11;
        else if (version == QLatin1String("HTTP 1.0"))
            client.Version = THttpVersion::Http10;
    }
    const TOptionProxy &proxy = option.Proxy;
    // When the option is off the proxy settings are left untouched, not cleared, so a reused
    // options object keeps a proxy set earlier.
    if (proxy.USA_PROXY) {
        client.Proxy.Use = true;
        client.Proxy.BasicAuth = proxy.PROXY_AUTH;
        client.Proxy.Server = proxy.PROXY_SERVER;
        client.Proxy.Port = proxy.PROXY_PORTA;
        client.Proxy.User = proxy.PROXY_USER;
        client.Proxy.Password = proxy.PROXY_PASS;
    }
    // In milliseconds, so 20 seconds; it applies whether or not a proxy is used.
    client.ConnectTimeoutMs = 20000;

    // Despite its name, CHAVE_EXP is treated as the portal's URL here. It is trimmed first,
    // because surrounding blanks would upset the parsing.
    const QUrl portal(option.Exportacao.CHAVE_EXP.trimmed());
    // Warns when the scheme is plain http and the host is not this machine. It only informs; the
    // settings stay usable and the request can go ahead.
    if (!plainHttpWarned_ && portal.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 &&
        !IsLoopbackHost(portal.host())) {
        // Remembered in the module, so the warning is logged once in its lifetime even though this
        // method may run for each request. Changing the portal's address later does not bring it
        // back.
        plainHttpWarned_ = true;
        Log(kLogWarning, QStringLiteral("ConfigureHttpClient"),
            QStringLiteral("O endereço do portal (%1) usa http sem criptografia: a senha do escritório trafega "
                           "sem proteção. Configure um endereço https.")
                .arg(portal.host()));
    }
}

// Both the address and the password have to be present. This tests for empty text only and doesn't
// check that the address is a valid URL.
bool TdmTarvix::IsWebExportConfigured(const TOption &option)
{
    return !option.Exportacao.CHAVE_EXP.isEmpty() && !option.Exportacao.SENHA_EXP.isEmpty();
}

// Returns the limit in bytes, from an option kept in kilobytes. Both options are read before
// either is judged, so a failed read raises an error even when limits are switched off.
int TdmTarvix::AttachmentLimit(const QString &limitParam)
{
    const QString enabled = OfficeParam(QStringLiteral("ANEXO_LIMITE"));
    const QString limit = OfficeParam(limitParam);
    // With limits off, or no size given, the limit is 1536000 bytes, which is 1500 KB of 1024
    // bytes. There is thus a ceiling in every case; "off" does not mean unlimited.
    if (enabled != QLatin1String("T") || limit.isEmpty())
        return 1536000;
    bool ok = false;
    // The number is read in Brazilian notation, with a point for thousands and a comma for
    // decimals: "1.500" is 1500 KB and gives 1536000 bytes, and "1500,5" gives 1536512. Text of
    // blanks only isn't empty, so it gets this far, fails to convert and raises the error below.
    const double kb = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(limit.trimmed(), &ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' não é um número válido.").arg(limit));
    // Fractions of a byte are cut off: "0,3" is 307.2 and gives 307. The product has to fit in an
    // int, so the option must stay below 2097152 KB.
    return int(kb * 1024);
}

int TdmTarvix::GetTaxAttachmentLimit() { return AttachmentLimit(QStringLiteral("ANEXO_LIM_IMP")); }

int TdmTarvix::GetFileAttachmentLimit() { return AttachmentLimit(QStringLiteral("ANEXO_LIM_ARQ")); }

// Reads the complete set of options for a single value, so avoid calling it in a loop.
int TdmTarvix::AttachmentExpiryOption()
{
    TOption option;
    ReadOptions(option);
    return option.ANEXO_EXPIRA;
}

// Maps a worker category to one of four groups. Leading zeros don't matter, since the text is
// compared as a number. Empty or non-numeric text counts as 1 and, like any category not listed,
// ends in group "1".
QString TdmTarvix::WorkerCategoryToGroup(const QString &category)
{
    switch (StrToIntDef(category, 1)) {
    case 11:
        return QStringLiteral("2");
    case 13: case 14: case 15: case 16: case 23:
        return QStringLiteral("3");
    case 17: case 18: case 24: case 25:
        return QStringLiteral("4");
    default:
        return QStringLiteral("1");
    }
}

// The way back from group to category. Groups 3 and 4 cover several categories, so the present one
// is kept if it already belongs to the group, and replaced by the group's first otherwise:
// category "15" with group "3" stays "15", while "01" with group "3" becomes "13". Groups 1 and 2
// ignore the present category, so "07" with group "1" gives "01".
QString TdmTarvix::GroupToWorkerCategory(const QString &category, const QString &group)
{
    switch (StrToIntDef(group, 1)) {
    case 1:
        return QStringLiteral("01");
    case 2:
        return QStringLiteral("11");
    case 3: {
        // The accepted values must match those WorkerCategoryToGroup assigns to group 3, or a
        // category would change when converted there and back. Text that isn't a number is taken
        // as 13.
        const int c = StrToIntDef(category, 13);
        return (c >= 13 && c <= 16) || c == 23 ? QString::number(c) : QStringLiteral("13");
    }
    case 4: {
        // The same agreement holds for group 4, with 17 as the fallback.
        const int c = StrToIntDef(category, 17);
        return c == 17 || c == 18 || c == 24 || c == 25 ? QString::number(c) : QStringLiteral("17");
    }
    default:
        return QStringLiteral("01");
    }
}

// An unknown or empty code gives an empty text, so an employee without a movement shows a blank
// and not an error.
QString TdmTarvix::SefipMovementText(const QString &code)
{
    for (const auto &[key, text] : kSefipMovements)
        if (code == QLatin1String(key))
            return QString::fromUtf8(text);
    return QString();
}

// The table's columns with their types and sizes, apart from the data set so that others can
// declare the same fields. The calculated fields are not included: whoever wants them adds them,
// as BuildDataSets does.
QStringList TdmTarvix::EmployeeFieldList()
{
    return {QStringLiteral("ID:i"),          QStringLiteral("CLIENTEID:i"),          QStringLiteral("MATRICULA:14"),
            QStringLiteral("NOME:70"),       QStringLiteral("NASCIMENTO:d"),         QStringLiteral("PIS_PASEP"),
            QStringLiteral("ADMISSAO:d"),    QStringLiteral("RESCISAO:d"),           QStringLiteral("NUMERO_CTPS:7"),
            QStringLiteral("SERIE_CTPS:5"),  QStringLiteral("CATEGORIA_TRAB:2"),     QStringLiteral("SALARIO:f"),
            QStringLiteral("ENDERECO_IMPORTADO:1"), QStringLiteral("ENDERECO_COMPLETO:50"), QStringLiteral("BAIRRO"),
            QStringLiteral("CIDADE"),        QStringLiteral("ESTADO:2"),             QStringLiteral("AFASTAMENTO:d"),
            QStringLiteral("MOTIVO:10"),     QStringLiteral("ATUALIZACAO_COMP:d"),   QStringLiteral("CEP:9"),
            QStringLiteral("ORIGEM:1")};
}

// Also labels calcMOTIVO and calcCATEGORIATRAB, which EmployeeFieldList does not declare; they
// exist only where the calculated fields were added.
QList<TFieldLabel> TdmTarvix::EmployeeFieldLabels()
{
    // The register captions MATRICULA "Matrícula"; its data set's label is "Código".
    return FieldLabels({{"MATRICULA", "Código"},
                        {"NOME", "Nome"},
                        {"NASCIMENTO", "Nascimento"},
                        {"PIS_PASEP", "PIS PASEP"},
                        {"ADMISSAO", "Admissão"},
                        {"RESCISAO", "Rescisão"},
                        {"NUMERO_CTPS", "Núm.CTPS"},
                        {"SERIE_CTPS", "Série CTPS"},
                        {"CATEGORIA_TRAB", "Categoria Trabalhador"},
                        {"SALARIO", "Salário"},
                        {"ENDERECO_COMPLETO", "Endereço"},
                        {"BAIRRO", "Bairro"},
                        {"CIDADE", "Cidade"},
                        {"ESTADO", "UF"},
                        {"AFASTAMENTO", "Afastamento"},
                        {"MOTIVO", "Motivo afastamento"},
                        {"ATUALIZACAO_COMP", "Competência"},
                        {"CEP", "CEP"},
                        {"ORIGEM", "Origem"},
                        {"calcMOTIVO", "Motivo afastamento"},
                        {"calcCATEGORIATRAB", "Categoria Trab."}});
}

// The number or letter before each dash is the value the calculated fields of EVENTO_FOLHA test
// for. A new kind has to be added here and in that handler together.
QList<TFieldLabel> TdmTarvix::PayrollEventFieldLabels()
{
    return FieldLabels({{"CODIGO", "Cód. Evento", {}, fnRequired},
                        {"DESCRICAO", "Descrição"},
                        {"TIPO_LANCAMENTO", "Tipo Lançamento", {"P - Proventos", "D - Descontos"}},
                        {"TIPO_PARAMETRO", "Tipo Parametro",
                         {"1 - Valor", "2 - Horas", "3 - Quantidade", "4 - Percentual", "5 - Datas"}},
                        {"PRIORIDADE", "Prioridade"},
                        {"CODIGO_EXPORT", "Cód. Exportação"},
                        {"calcTIPOLANCAMENTO", "Tipo Lançamento"},
                        {"calcTIPOPARAMETRO", "Tipo Parametro"}});
}

// Takes the groups produced by WorkerCategoryToGroup. Group "1" has no test of its own: it shares
// the last line with empty and unknown groups.
QString TdmTarvix::WorkerGroupName(const QString &group)
{
    if (group == QLatin1String("2"))
        return QStringLiteral("Sócio");
    if (group == QLatin1String("3"))
        return QStringLiteral("Autônomo");
    if (group == QLatin1String("4"))
        return QStringLiteral("Cooperado");
    return QStringLiteral("Funcionário");
}

// Picks the importer from the office's options, gathers what it needs and runs it. The options are
// read through OfficeParam, so a failed read stops the import before anything has been started.
void TdmTarvix::ImportMovement(QObject *form, TInfoImportMov info, QPlainTextEdit *log, TDataSet *data)
{
    const QString dirSistema = OfficeParam(QStringLiteral("DIR_SISTEMA"));
    // An empty or non-numeric option falls back to 1 here and to 0 in the next line. A read
    // failure does not: it has already raised an error inside OfficeParam.
    const int tipoAsplan = StrToIntDef(OfficeParam(QStringLiteral("DIR_TIPO_ASPLAN")), 1);
    const int banco = StrToIntDef(OfficeParam(QStringLiteral("ALTERDATA_BANCO")), 0);
    const TMovementImportChoice choice = ChooseMovementImporter(dirSistema, tipoAsplan, banco);

    // Carries what an importer needs from the program, so that it doesn't have to reach for the
    // globals itself. Without database globals the user and module IDs keep the defaults of the
    // structure.
    TMovementImportContext context;
    context.MainModule = this;
    context.LoadHolidays = LoadHolidays;
    context.ProgramFolder = TOrvSystemSingleton::GetInstance()->GetProgramFolder();
    if (TCmSQLGlobals *g = Globals()) {
        context.UsuarioID = g->UsuarioID();
        context.ModuloID = g->ModuloID();
    }
    // Only importers that live in a library are given the connection options; the other kinds run
    // without them, and the list stays empty.
    if (choice.kind == TMovementImportChoice::Library)
        context.LibraryOptions = ImporterLibraryOptions(choice.Importer);
    RunMovementImport(choice, form, info, log, data, context);
}

// Builds name and value pairs for an importer library. Any library gets the office database's
// name, user and password; two known file names add the settings of their own source system. The
// list holds passwords as plain values, so don't write it to a log.
QList<QPair<QString, QString>> TdmTarvix::ImporterLibraryOptions(const QString &libraryFile)
{
    auto config = TOrvConfigSingleton::GetInstanceAs<TOrvConfigTarvix>();
    QList<QPair<QString, QString>> options = {
        {QStringLiteral("OFFICE_DATABASE"), config->GetDatabaseName()->GetValue()},
        {QStringLiteral("OFFICE_USER"), config->GetAdminUser()->GetValue()},
        {QStringLiteral("OFFICE_PASSWORD"), config->GetAdminPassword()->GetValue()},
    };
    TOption option;
    ReadOptions(option);
    // The comparison is exact, including case. A library with another name isn't refused but
    // receives only the three general options, so a new or renamed library needs its own branch
    // here.
    if (libraryFile == QLatin1String("libImpordex.so")) {
        options += {{QStringLiteral("DIR_ASPLAN"), option.Asplan.DIR_ASPLAN},
                    {QStringLiteral("DIR_ASPLAN_MOV"), option.Asplan.DIR_ASPLAN_MOV}};
    } else if (libraryFile == QLatin1String("libVendrel.so")) {
        // The pairs hold text only, so the numeric bank and port are passed as decimal digits and
        // the library has to convert them back.
        const TImportAlterdata &a = option.Alterdata;
        options += {{QStringLiteral("ALTERDATA_BANCO"), QString::number(a.ALTERDATA_BANCO)},
                    {QStringLiteral("ALTERDATA_SERVER"), a.ALTERDATA_SERVER},
                    {QStringLiteral("ALTERDATA_DIR"), a.ALTERDATA_DIR},
                    {QStringLiteral("ALTERDATA_USER"), a.ALTERDATA_USER},
                    {QStringLiteral("ALTERDATA_PASS"), a.ALTERDATA_PASS},
                    {QStringLiteral("ALTERDATA_PORT"), QString::number(a.ALTERDATA_PORT)}};
    }
    return options;
}

} // namespace tarvix
