/*
 * Holds the data sets shared by the registry and the rules for showing and storing a client's
 * fields. The constructor builds the sets and hangs its work on their events: each time CLIENTE or
 * CLIENTE_LKP opens, its fields get labels, order and text handlers. CLIENTE is the set that is
 * edited, so it alone gets handlers that turn typed text into stored text; CLIENTE_LKP is for
 * look-ups, shows the main address where no postal one exists and can hide deactivated clients.
 * DoCreate publishes the module through dmCommon and must run before other code uses that pointer.
 * The free functions hold the formatting, so it can be used without a data set.
 */
#include "registry/core/dm_common.h"

#include "controls/mask/edit_mask.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/util/orvutils.h"
#include "platform/data/fields.h"
#include "registry/core/dataset_builder.h"

namespace tarvix {

// Set by DoCreate and cleared by the destructor, so it is null before the module is created and
// after it is gone.
TdmCommon *dmCommon = nullptr;

namespace {

// The columns BuildDataSet writes in the insert and update of CLIENTE. NOME_USUARIO is missing on
// purpose: the select computes it from the user's table, and CLIENTE has no such column to save.
const QStringList kClientColumns{
    QStringLiteral("ID"), QStringLiteral("CODIGO"), QStringLiteral("NOME"), QStringLiteral("FANTASIA"),
    QStringLiteral("TIPOPESSOA"), QStringLiteral("CNPJ_CPF"), QStringLiteral("IE_RG"), QStringLiteral("CCM"),
    QStringLiteral("RESP"), QStringLiteral("RG_RESP"), QStringLiteral("ENDERECO"), QStringLiteral("NUMERO"),
    QStringLiteral("COMPLEMENTO"), QStringLiteral("BAIRRO"), QStringLiteral("CIDADE"), QStringLiteral("UF"),
    QStringLiteral("CEP"), QStringLiteral("TEL_DDD"), QStringLiteral("TEL"), QStringLiteral("FAX_DDD"),
    QStringLiteral("FAX"), QStringLiteral("CEL_DDD"), QStringLiteral("CEL"), QStringLiteral("EMAIL"),
    QStringLiteral("PAGINA"), QStringLiteral("OBSERVACOES"), QStringLiteral("PST_ENDERECO"),
    QStringLiteral("PST_NUMERO"), QStringLiteral("PST_COMPLEMENTO"), QStringLiteral("PST_BAIRRO"),
    QStringLiteral("PST_CIDADE"), QStringLiteral("PST_UF"), QStringLiteral("PST_CEP"),
    QStringLiteral("DESATIVACAO_DATA"), QStringLiteral("DESATIVACAO_PORID"),
};

// Names of the main address; with "PST_" in front they are the postal ones. The fallback and the
// search list both build on this pairing.
const char *const kPostalFields[] = {"ENDERECO", "NUMERO", "COMPLEMENTO", "BAIRRO", "CIDADE", "UF", "CEP"};

// Finds the kind of person in the same record as the given field. It gives 0 when there is no
// field, no data set or no value, and 0 matches none of the kinds 1 to 3.
int KindOf(TField *field)
{
    TDataSet *ds = field ? field->DataSet() : nullptr;
    TField *kind = ds ? ds->FindField(QStringLiteral("TIPOPESSOA")) : nullptr;
    return kind && !kind->IsNull() ? kind->AsInteger() : 0;
}

// A field that does not exist counts as blank, so callers can test optional columns and read them
// only when this returns false.
bool Blank(TDataSet *ds, const QString &name)
{
    TField *f = ds->FindField(name);
    return !f || f->AsString().trimmed().isEmpty();
}

} // namespace

// Serves the field's two texts. For display it hands over to the version with punctuation; for
// editing it gives the bare characters, cut to 14 for kind 2 and 11 for kind 1, so that the user
// does not type among dots and dashes.
QString ClientDocumentText(TField *field, bool displayText)
{
    const QString text = field->AsString();
    if (displayText)
        return ClientDocumentText(KindOf(field), text);
    const int kind = KindOf(field);
    if (kind == 2)
        return CNPJCharacters(text).isEmpty() ? QString() : text.left(14);
    if (OnlyDigits(text).isEmpty())
        return QString();
    return kind == 1 ? text.left(11) : text;
}

// Kind 2 turns 12345678000190 into 12.345.678/0001-90, and kind 1 turns 12345678901 into
// 123.456.789-01. Another kind keeps its text as stored, since a foreign document has no fixed
// shape. The empty checks come before the masks, so a mask is never applied to nothing.
QString ClientDocumentText(int kind, const QString &text)
{
    if (kind == 2) {
        // Numeric CNPJs through the mask as always; alphanumeric ones in the same places.
        const QString chars = CNPJCharacters(text);
        if (chars.isEmpty())
            return QString();
        const QString digits = OnlyDigits(text);
        // Equal lengths mean that the document has no letters, and only then can the digit mask be
        // used.
        return digits.size() == chars.size()
                   ? FormatMaskText(QStringLiteral("99.999.999/9999-99;0; "), digits.left(14))
                   : FormatCNPJ(chars);
    }
    const QString digits = OnlyDigits(text);
    if (digits.isEmpty())
        return QString();
    if (kind == 1)
        return FormatMaskText(QStringLiteral("999.999.999-99;0; "), digits.left(11));
    return text;
}

// The way back from the display text: punctuation goes and the length is limited before storing.
// For a kind other than 1 to 3 it returns false and leaves `stored` untouched, so the caller must
// look at the result before using it.
bool ClientDocumentToStore(int kind, const QString &text, QString &stored)
{
    switch (kind) {
    case 1:
        stored = OnlyDigits(text).left(11);
        return true;
    case 2:
        stored = CNPJCharacters(text).left(14);
        return true;
    case 3:
        stored = text;
        return true;
    default:
        return false;
    }
}

// Pads on the left to three places: "11" becomes " 11". A longer text is not cut.
QString AlignDDD(const QString &text) { return text.trimmed().rightJustified(3, QLatin1Char(' ')); }

// The kinds of person a client is, as its TIPOPESSOA stores them.
const QStringList kPersonKindLines{QStringLiteral("1 - Física"), QStringLiteral("2 - Jurídica"),
                                   QStringLiteral("3 - Estrangeiro")};

// Gives the labels by field name, in no particular order; OrderClientFields sets the order. The
// lookup flag changes just the words for TEL and FAX. The main UF and CEP have no entry, which
// ClientSearchFields makes up for.
QHash<QString, QString> ClientFieldLabels(bool lookup)
{
    QHash<QString, QString> labels{
        {QStringLiteral("CODIGO"), QStringLiteral("Código")},
        {QStringLiteral("NOME"), QStringLiteral("Razão Social/Nome")},
        {QStringLiteral("FANTASIA"), QStringLiteral("Nome Fantasia")},
        {QStringLiteral("TIPOPESSOA"), QStringLiteral("Tipo Pessoa")},
        {QStringLiteral("CNPJ_CPF"), QStringLiteral("C.N.P.J./C.P.F.")},
        {QStringLiteral("IE_RG"), QStringLiteral("I.E./R.G.")},
        {QStringLiteral("CCM"), QStringLiteral("C.C.M.")},
        {QStringLiteral("RESP"), QStringLiteral("Responsável")},
        {QStringLiteral("RG_RESP"), QStringLiteral("R.G. Responsável")},
        {QStringLiteral("ENDERECO"), QStringLiteral("Endereço ( Rua, Av. etc.. )")},
        {QStringLiteral("NUMERO"), QStringLiteral("Número")},
        {QStringLiteral("COMPLEMENTO"), QStringLiteral("Complemento")},
        {QStringLiteral("BAIRRO"), QStringLiteral("Bairro")},
        {QStringLiteral("CIDADE"), QStringLiteral("Cidade")},
        {QStringLiteral("TEL_DDD"), QStringLiteral("DDD")},
        {QStringLiteral("FAX_DDD"), QStringLiteral("DDD")},
        {QStringLiteral("CEL_DDD"), QStringLiteral("DDD")},
        {QStringLiteral("TEL"), QStringLiteral("Telefone1")},
        {QStringLiteral("FAX"), QStringLiteral("Telefone2")},
        {QStringLiteral("CEL"), QStringLiteral("Celular")},
        {QStringLiteral("EMAIL"), QStringLiteral("Email")},
        {QStringLiteral("PAGINA"), QStringLiteral("Página")},
        {QStringLiteral("OBSERVACOES"), QStringLiteral("Observações")},
        {QStringLiteral("DESATIVACAO_DATA"), QStringLiteral("Desativado em")},
        {QStringLiteral("DESATIVACAO_PORID"), QStringLiteral("Desativador por")},
    };
    if (lookup) {
        labels.insert(QStringLiteral("TEL"), QStringLiteral("Telefone"));
        labels.insert(QStringLiteral("FAX"), QStringLiteral("Fax"));
    }
    // The postal address in the look-up's words, in the register's change log too.
    labels.insert(QStringLiteral("PST_ENDERECO"), QStringLiteral("Endereço ( Postal )"));
    labels.insert(QStringLiteral("PST_NUMERO"), QStringLiteral("Número"));
    labels.insert(QStringLiteral("PST_COMPLEMENTO"), QStringLiteral("Complemento"));
    labels.insert(QStringLiteral("PST_BAIRRO"), QStringLiteral("Bairro"));
    labels.insert(QStringLiteral("PST_CIDADE"), QStringLiteral("Cidade"));
    labels.insert(QStringLiteral("PST_UF"), QStringLiteral("UF"));
    labels.insert(QStringLiteral("PST_CEP"), QStringLiteral("CEP"));
    return labels;
}

// Blank text returns early, so an empty document does not go through the mask and come back as
// bare punctuation.
QString ClientRGText(const QString &stored)
{
    return stored.trimmed().isEmpty() ? QString() : FormatMaskText(QStringLiteral("99.999.999->a;0; "), stored);
}

// Kept apart from ClientFieldLabels because these are settings of the client. The module's
// constructor puts the two lists together for both client sets.
QList<TFieldLabel> ClientConfigFieldLabels()
{
    return FieldLabels({{"IMPORTAR_DADOS", "Liberar Acesso ao Tarvix ( área restrita )"},
                        {"CAE", "CNAE ( GARE )"},
                        {"CI", "Contribuinte Individual"},
                        {"CODIGO_GRUPO_CAE", "Cód. Grupo CAE ( Vencimento ICMS )"},
                        {"CODIGO_GRUPO_ICMS_ST", "Cód. Grupo CAE ( Vencimento ICMS ST )"},
                        {"CODIGO_GRUPO_ISS", "Cód. Grupo ISS"},
                        {"UTILIZA_QUOTA", "Utiliza quota IRPJ/CSLL"},
                        {"CONSOLIDAR_MAT_FIL", "Consolidar Impostos das Filiais com a Matriz"},
                        {"INSTITUICAO_FINANCEIRA", "Instituição Financeira ( altera para o dia 20 o vencimento PIS/COFINS )"},
                        {"APONTAMENTO_UTILIZA", "Autoriza este cliente apontar o movimento de eventos da folha"},
                        {"APONTAMENTO_INICIO", "Início do apontamento (mês/ano)"},
                        {"APONTAMENTO_DIA_LIMITE", "Dia limite"},
                        {"APONTAMENTO_DIA_NOTIFICACAO", "Dia de notificação"}});
}

// Fields that the query did not return are passed over, so the same table of labels serves both
// client sets. With lookup set, the RG of the person in charge also gets its mask.
void ApplyClientFieldLabels(TDataSet *dataSet, bool lookup)
{
    const QHash<QString, QString> labels = ClientFieldLabels(lookup);
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        if (TField *field = dataSet->FindField(it.key()))
            field->SetDisplayLabel(it.value());
    if (!lookup)
        return;
    if (TField *rg = dataSet->FindField(QStringLiteral("RG_RESP"))) {
        rg->SetEditMask(QStringLiteral("99.999.999->a;0; "));
        // Only the displayed text is formatted; an editor receives the value as stored.
        rg->OnGetText = [](TField *f, QString &text, bool displayText) {
            text = displayText ? ClientRGText(f->AsString()) : f->AsString();
        };
    }
}

namespace {

// The register's order: identity, documents, address, telephones, notes, postal address,
// deactivation.
const char *const kClientFieldOrder[] = {
    "ID", "CODIGO", "NOME", "FANTASIA", "TIPOPESSOA", "CNPJ_CPF", "IE_RG", "CCM", "RESP", "RG_RESP",
    "ENDERECO", "NUMERO", "COMPLEMENTO", "BAIRRO", "CIDADE", "UF", "CEP", "TEL_DDD", "FAX_DDD", "CEL_DDD",
    "TEL", "FAX", "CEL", "EMAIL", "PAGINA", "OBSERVACOES", "PST_ENDERECO", "PST_NUMERO", "PST_COMPLEMENTO",
    "PST_BAIRRO", "PST_CIDADE", "PST_UF", "PST_CEP", "DESATIVACAO_DATA", "DESATIVACAO_PORID", "NOME_USUARIO",
};

} // namespace

// The counter moves on only for fields that exist, so the indexes have no gaps. CLIENTE_LKP, for
// one, has no NOME_USUARIO, as its select does not join the user's table.
void OrderClientFields(TDataSet *dataSet)
{
    int next = 0;
    for (const char *name : kClientFieldOrder)
        if (TField *field = dataSet->FindField(QLatin1String(name)))
            field->SetIndex(next++);
}

// Walks the register's order and keeps the names that have a label, which leaves out ID and
// NOME_USUARIO. Only the keys of the hash count here, and the hash itself has no order, hence the
// walk over the array. The result starts "CODIGO;NOME;FANTASIA".
QString ClientSearchFields()
{
    // UF and CEP are titled by their own names; the postal address is not searched.
    QHash<QString, QString> labels = ClientFieldLabels(false);
    for (const char *postal : kPostalFields)
        labels.remove(QStringLiteral("PST_") + QLatin1String(postal));
    labels.insert(QStringLiteral("UF"), QStringLiteral("UF"));
    labels.insert(QStringLiteral("CEP"), QStringLiteral("CEP"));
    QStringList fields;
    for (const char *name : kClientFieldOrder)
        if (labels.contains(QLatin1String(name)))
            fields << QLatin1String(name);
    return fields.join(QLatin1Char(';'));
}

QString ClientLookupFields()
{
    return QStringLiteral("CODIGO;NOME;CNPJ_CPF;ENDERECO;NUMERO;COMPLEMENTO;BAIRRO;CIDADE;UF;CEP");
}

TdmCommon::TdmCommon(QObject *owner) : TClsDataModule(owner)
{
    setObjectName(QStringLiteral("dmCommon"));
    // The select joins the user's table to name who deactivated the client. The left join keeps
    // the clients that were never deactivated, and coalesce stops one missing name from making the
    // whole text null.
    CLIENTE = BuildDataSet(this,
                           {QStringLiteral("CLIENTE"), QStringLiteral("CLIENTE"),
                            QStringLiteral("select C.*, trim(coalesce(U.PRIMEIRO_NOME, '') || ' ' || coalesce(U.ULTIMO_NOME, '')) "
                                           "as NOME_USUARIO from CLIENTE C "
                                           "left outer join USUARIO U on U.ID = C.DESATIVACAO_PORID order by C.ID"),
                            kClientColumns, QStringLiteral("GEN_CLIENTE_ID")},
                           &dsCLIENTE);
    UNIDADE = BuildDataSet(this,
                           {QStringLiteral("UNIDADE"), QStringLiteral("UNIDADE"),
                            QStringLiteral("select * from UNIDADE order by ID"),
                            {QStringLiteral("ID"), QStringLiteral("SIGLA"), QStringLiteral("TITULO")},
                            QStringLiteral("GEN_UNIDADE_ID")},
                           &dsUNIDADE);
    // Without columns BuildDataSet writes no insert, update or delete for the set. The same goes
    // for the other sets below whose column list is empty.
    BANCO = BuildDataSet(this, {QStringLiteral("BANCO"), QStringLiteral("BANCO"),
                                QStringLiteral("select * from BANCO order by BANCO"), {}, {}},
                         &dsBANCO);
    CONTA_CORRENTE = BuildDataSet(this,
                                  {QStringLiteral("CONTA_CORRENTE"), QStringLiteral("CONTA_CORRENTE"),
                                   QStringLiteral("select * from CONTA_CORRENTE where BANCO = :BANCO order by NUM_AGENCIA"),
                                   {}, QStringLiteral("GEN_CONTA_CORRENTE_ID")},
                                  &dsCONTA_CORRENTE);
    // The :BANCO parameter takes its value from the current row of BANCO, so BANCO and its data
    // source have to be built before this line.
    CONTA_CORRENTE->SetDataSource(dsBANCO);
    // The table is read for the single row with ID 1, so no generator is given.
    DADOS_EMPRESA = BuildDataSet(this,
                                 {QStringLiteral("DADOS_EMPRESA"), QStringLiteral("DADOS_EMPRESA"),
                                  QStringLiteral("select * from DADOS_EMPRESA where ID = 1"),
                                  {QStringLiteral("ID"), QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("CNPJ"),
                                   QStringLiteral("ENDERECO"), QStringLiteral("NUMERO"), QStringLiteral("COMPLEMENTO"),
                                   QStringLiteral("BAIRRO"), QStringLiteral("CIDADE"), QStringLiteral("UF"),
                                   QStringLiteral("CEP"), QStringLiteral("DDD"), QStringLiteral("TELEFONE"),
                                   QStringLiteral("BINARIO"), QStringLiteral("BINARIO_EXT")},
                                  {}},
                                 &dsDADOS_EMPRESA);
    PRODUTO = BuildDataSet(this,
                           {QStringLiteral("PRODUTO"), QStringLiteral("PRODUTO"),
                            QStringLiteral("select P.*, U.SIGLA, U.TITULO from PRODUTO P "
                                           "left join UNIDADE U on U.ID = P.UNIDADEID order by P.ID"),
                            {}, QStringLiteral("GEN_PRODUTO_ID")},
                           &dsPRODUTO);
    FORNECEDOR = BuildDataSet(this, {QStringLiteral("FORNECEDOR"), QStringLiteral("FORNECEDOR"),
                                     QStringLiteral("select * from FORNECEDOR order by ID"), {},
                                     QStringLiteral("GEN_FORNECEDOR_ID")},
                              &dsFORNECEDOR);
    // A second view of table CLIENTE, sorted by name. It has its own cursor and filter, so moving
    // or filtering here does not disturb the client being edited in CLIENTE.
    CLIENTE_LKP = BuildDataSet(this,
                               {QStringLiteral("CLIENTE_LKP"), QStringLiteral("CLIENTE"),
                                QStringLiteral("select * from CLIENTE order by NOME"), {},
                                QStringLiteral("GEN_CLIENTE_ID")},
                               &dsCLIENTE_LKP);
    FORNECEDOR_LKP = BuildDataSet(this, {QStringLiteral("FORNECEDOR_LKP"), QStringLiteral("FORNECEDOR"),
                                         QStringLiteral("select * from FORNECEDOR order by NOME"), {}, {}});

    // Both sets get the settings' labels plus the client's own, the second in the look-up's words.
    // TIPOPESSOA also gets the lines that explain its codes.
    for (TDataSet *clients : {static_cast<TDataSet *>(CLIENTE), static_cast<TDataSet *>(CLIENTE_LKP)}) {
        QList<TFieldLabel> labels = ClientConfigFieldLabels();
        const QHash<QString, QString> own = ClientFieldLabels(clients == CLIENTE_LKP);
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            labels << TFieldLabel{it.key(), it.value(),
                                  it.key() == QLatin1String("TIPOPESSOA") ? kPersonKindLines : QStringList()};
        clients->SetFieldLabels(labels);
    }
    LabelFields(DADOS_EMPRESA, {{"RAZAO_SOCIAL", "Razão Social"},
                                {"CNPJ", "CNPJ"},
                                {"ENDERECO", "Endereço"},
                                {"NUMERO", "Número"},
                                {"COMPLEMENTO", "Complemento"},
                                {"BAIRRO", "Bairro"},
                                {"CIDADE", "Cidade"},
                                {"UF", "UF"},
                                {"CEP", "CEP"},
                                {"DDD", "DDD"},
                                {"TELEFONE", "Telefone 1"}});

    // RefreshRecord re-reads a client with its deactivating user's name (the "Por:" of a
    // deactivated client).
    CLIENTE->SetRefreshSQL(QStringLiteral("select C.*, trim(coalesce(U.PRIMEIRO_NOME, '') || ' ' || "
                                          "coalesce(U.ULTIMO_NOME, '')) as NOME_USUARIO from CLIENTE C "
                                          "left outer join USUARIO U on U.ID = C.DESATIVACAO_PORID where C.ID = :ID"));
    // Spaces around the code are removed on every save, so that " 15" and "15" are not stored as
    // different codes.
    CLIENTE->BeforePost = [](TDataSet *ds) {
        TField *code = ds->FieldByName(QStringLiteral("CODIGO"));
        code->SetAsString(code->AsString().trimmed());
    };
    // The work waits for the open because it looks up fields that may not exist earlier, and it is
    // repeated on each open.
    CLIENTE->AfterOpen = [this](TDataSet *ds) {
        ApplyClientFieldLabels(ds, false);
        OrderClientFields(ds);
        AttachClientFieldEvents(ds);
    };
    CLIENTE_LKP->AfterOpen = [this](TDataSet *ds) {
        ApplyClientFieldLabels(ds, true);
        OrderClientFields(ds);
        AttachClientFieldEvents(ds);
        // Only the look-up falls back to the main address. In CLIENTE an empty postal field has to
        // look empty, or the user would take the main address for a stored postal one.
        AttachPostalFallback(ds);
    };
    CLIENTE_LKP->OnFilterRecord = [this](TDataSet *ds, bool &accept) {
        if (!filterOn_) {
            accept = true;
            return;
        }
        TField *deactivated = ds->FindField(QStringLiteral("DESATIVACAO_DATA"));
        TField *id = ds->FindField(QStringLiteral("ID"));
        // With the filter on, a client passes when it has no deactivation date. The client that
        // was current when the filter was switched on passes as well, so the filter does not take
        // it away from under the user; 0 means there is none to keep.
        accept = !deactivated || deactivated->IsNull() || (filterKeepID_ > 0 && id && id->AsInteger() == filterKeepID_);
    };
}

TdmCommon::~TdmCommon()
{
    // The pointer is cleared only if it still names this object, so destroying an older module
    // does not unset a newer one.
    if (dmCommon == this)
        dmCommon = nullptr;
}

// Publishes the module, looks in the database for the product tables' version row and resets the
// filter state. The base's DoCreate comes last, so whatever it starts finds all this in place.
void TdmCommon::DoCreate()
{
    dmCommon = this;
    if (ClsDBDataModule && ClsDBDataModule->dbMain() && ClsDBDataModule->dbMain()->InUse()) {
        TOrvIBTransaction *tr = ClsDBDataModule->trMain();
        const bool wasActive = tr->Active();
        // Joins a transaction that is already running and leaves it open. Only one started here is
        // committed here, as committing another's would end its work early.
        if (!wasActive)
            tr->StartTransaction();
        TCmIBSQL version(this);
        version.SetDatabase(ClsDBDataModule->dbMain());
        version.SetTransaction(tr);
        version.SetSQL(QStringLiteral("select ID, NUMERO from VERSAO where ID = 8 "));
        version.ExecQuery();
        // True only when the row with ID 8 exists. If the database is not in use the query is
        // skipped and the flag keeps its earlier value.
        hasProductSchema_ = !version.Eof() && version.FieldByName(QStringLiteral("ID")).AsInteger() == 8;
        version.Close();
        if (!wasActive)
            tr->Commit();
    }
    filterCounter_ = 0;
    filterOn_ = false;
    TClsDataModule::DoCreate();
}

// Called after each open with either client set. Both show the document formatted; everything that
// handles typing, and the notices about the kind of person, belong to CLIENTE alone.
void TdmCommon::AttachClientFieldEvents(TDataSet *ds)
{
    if (TField *doc = ds->FindField(QStringLiteral("CNPJ_CPF"))) {
        doc->OnGetText = [](TField *f, QString &text, bool displayText) { text = ClientDocumentText(f, displayText); };
        if (ds == CLIENTE)
            doc->OnSetText = [](TField *f, const QString &text) {
                QString stored;
                // The kind is read when the text is entered, so it has to be chosen before the
                // document. Without a kind the entry is dropped and the field keeps its value.
                if (ClientDocumentToStore(KindOf(f), text, stored))
                    f->SetAsString(stored);
            };
    }
    if (ds != CLIENTE)
        return;
    if (TField *kind = ds->FindField(QStringLiteral("TIPOPESSOA"))) {
        // OnTipoPessoa is called on every reading of the text too, not just on a change, so that
        // the form follows as the user moves between records. Its handler must therefore expect to
        // be called often and must not read this field's text again.
        kind->OnGetText = [this](TField *f, QString &text, bool) {
            text = f->IsNull() ? QString() : QString::number(f->AsInteger());
            if (OnTipoPessoa)
                OnTipoPessoa(f);
        };
        kind->OnSetText = [this](TField *f, const QString &text) {
            bool ok = false;
            const int value = text.trimmed().toInt(&ok);
            // Anything that is not a whole number is stored as 0, which KindOf's callers treat as
            // no kind.
            f->SetAsInteger(ok ? value : 0);
            if (OnTipoPessoa)
                OnTipoPessoa(f);
        };
    }
    for (const char *name : {"TEL_DDD", "FAX_DDD", "CEL_DDD"})
        if (TField *ddd = ds->FindField(QLatin1String(name))) {
            // Digits only: the edits bound to a DDD take no letter.
            ddd->SetEditMask(QStringLiteral("999;0; "));
            // Stored padded to three places; FormatTelefone trims the padding again for display.
            ddd->OnSetText = [](TField *f, const QString &text) { f->SetAsString(AlignDDD(text)); };
        }
}

// Makes the postal fields show the main address when the client has no postal one. Only the text
// changes: the stored values stay empty.
void TdmCommon::AttachPostalFallback(TDataSet *ds)
{
    for (const char *name : kPostalFields) {
        TField *postal = ds->FindField(QStringLiteral("PST_") + QLatin1String(name));
        if (!postal)
            continue;
        // Captured by value, because the handler runs long after this loop has ended.
        const QString main = QLatin1String(name);
        postal->OnGetText = [main](TField *f, QString &text, bool) {
            TDataSet *d = f->DataSet();
            bool hasPostal = false;
            // The address is taken whole. If PST_CIDADE alone is filled, an empty PST_BAIRRO stays
            // empty rather than borrow the main district. A postal code by itself does not count
            // as a postal address, so in that case the main CEP is shown in its place.
            for (const char *other : kPostalFields)
                if (qstrcmp(other, "CEP") != 0 && !Blank(d, QStringLiteral("PST_") + QLatin1String(other)))
                    hasPostal = true;
            TField *source = hasPostal ? f : d->FindField(main);
            text = source ? source->AsString() : QString();
        };
    }
}

// Returns 0 when the look-up is closed, empty or without an ID field; the filter reads that 0 as
// no client to keep.
int TdmCommon::CurrentClientID() const
{
    if (!CLIENTE_LKP->Active() || CLIENTE_LKP->IsEmpty())
        return 0;
    TField *id = CLIENTE_LKP->FindField(QStringLiteral("ID"));
    return id ? id->AsInteger() : 0;
}

// Counts requests, so that several forms can ask for the filter at once. Calls with true, true,
// false, false bring the counter to 1, 2, 1 and 0: the first switches the filter on, the last
// switches it off, and the two between change nothing. Each true therefore needs exactly one
// matching false.
void TdmCommon::SetActiveClientsOnly(bool active)
{
    filterCounter_ += active ? 1 : -1;
    if ((filterCounter_ > 0 && !filterOn_) || (filterCounter_ <= 0 && filterOn_)) {
        filterOn_ = active;
        // The current client must be read before SetFiltered, which may hide rows and move the
        // cursor.
        filterKeepID_ = active ? CurrentClientID() : 0;
        CLIENTE_LKP->SetFiltered(active);
    }
}

// Joins street, number and complement of one record, each separator added only with its part: "Rua
// A", "10" and "Sala 2" give "Rua A, 10 - Sala 2", and without a number "Rua A - Sala 2".
QString TdmCommon::FormatEndereco(TField *field)
{
    TDataSet *ds = field->DataSet();
    QString text = field->AsString().trimmed();
    if (!Blank(ds, QStringLiteral("NUMERO")))
        text += QStringLiteral(", ") + ds->FieldByName(QStringLiteral("NUMERO"))->AsString().trimmed();
    if (!Blank(ds, QStringLiteral("COMPLEMENTO")))
        text += QStringLiteral(" - ") + ds->FieldByName(QStringLiteral("COMPLEMENTO"))->AsString().trimmed();
    return text;
}

// The area code is looked up by adding "_DDD" to the field's name, so TEL is paired with TEL_DDD.
// A code of " 11" and the number 5555-0100 give "(11) 5555-0100"; a missing or blank code leaves
// just the number. A number without any digit counts as empty.
QString TdmCommon::FormatTelefone(TField *field)
{
    TDataSet *ds = field->DataSet();
    const QString dddName = field->FieldName() + QStringLiteral("_DDD");
    QString text;
    if (!Blank(ds, dddName))
        text = QStringLiteral("(") + ds->FieldByName(dddName)->AsString().trimmed() + QStringLiteral(") ");
    if (!OnlyDigits(field->AsString()).isEmpty())
        text += field->AsString();
    return text;
}

// Accepts backspace (8), escape (27), space, percent sign and apostrophe. A refused key is set to
// 0 to cancel it, unless keepKey asks for the answer alone.
bool TdmCommon::IsControlKey(QChar &key, bool keepKey)
{
    const ushort c = key.unicode();
    const bool accepted = c == 8 || c == 27 || c == ' ' || c == '%' || c == '\'';
    if (!accepted && !keepKey)
        key = QChar(0);
    return accepted;
}

bool TdmCommon::DigitKeyOnly(QChar &key, bool keepKey)
{
    const ushort c = key.unicode();
    // Passes true for keepKey: otherwise the inner call would wipe a digit, which is no control
    // key, before it could be accepted here.
    const bool accepted = IsControlKey(key, true) || (c >= '0' && c <= '9');
    if (!accepted && !keepKey)
        key = QChar(0);
    return accepted;
}

bool TdmCommon::LetterKeyOnly(QChar &key, bool keepKey)
{
    const ushort c = key.unicode();
    // Covers the plain letters A to Z in either case; an accented letter is refused.
    const bool accepted = IsControlKey(key, true) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!accepted && !keepKey)
        key = QChar(0);
    return accepted;
}

} // namespace tarvix
