/*
 * Carries a client's settings and work places between the database and the window, through
 * statements that ConfigStatement ties to the caller's transaction. SaveClientConfig does not run
 * the checks of ValidarConfiguracao, so a caller that wants them calls that first. Work places
 * travel as lists: SaveLocais turns the differences between the list read and the list shown into
 * deletions, state changes and insertions, and after a refusal ReloadedLocais merges both with
 * what is stored now. Nothing here commits or rolls back: the caller ends the transaction, even
 * one started here.
 */
#include "registry/clientcfg/client_config.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "framework/data/cm_dataset.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/row_set_changes.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/util/orvexception.h"
#include "platform/fb/fb_error.h"

namespace tarvix {

namespace {

// Put before every message of ValidarConfiguracao; those of ValidarLocal go without it.
const QString kConfigTag = QStringLiteral("< CONFIGURAÇÃO CLIENTE > - ");

// Gives the caller sole ownership of a statement that is ready for its parameters but not yet
// executed.
std::unique_ptr<TCmIBSQL> ConfigStatement(TOrvIBTransaction *transaction, const QString &sql)
{
    auto st = std::make_unique<TCmIBSQL>();
    st->SetDatabase(transaction->DefaultDatabase());
    st->SetTransaction(transaction);
    // A transaction already running is joined, so the several statements of one save succeed or
    // are undone together; starting one unconditionally would break that.
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    st->SetSQL(sql);
    return st;
}

// Goes through text so that a number and the typed content of an edit are treated alike: 12 and "
// 12 " both store 12. Null, blank or non-numeric values store NULL, while 0 is a number and is
// stored as 0.
void BindOptionalInt(TCmIBSQL &st, const QString &name, const QVariant &value)
{
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    if (value.isNull() || !ok)
        st.ParamByName(name).Clear();
    else
        st.ParamByName(name).SetAsInteger(number);
}

// Keeps NULL apart from 0, so that BindOptionalInt writes back NULL for a column that was read as
// NULL.
QVariant OptionalInt(const TCmIBSQLField &field)
{
    return field.IsNull() ? QVariant() : QVariant(field.AsInteger());
}

// Blank or non-numeric text also gives 0, because toInt returns 0 when it fails. The day checks
// rely on this: 0 lies below both of their ranges.
int IntOrZero(const QVariant &value)
{
    return value.isNull() ? 0 : value.toString().trimmed().toInt();
}

// For code 12, name Matriz and "excluído." this gives "Local: 12-Matriz excluído.". The ID and
// DESATIVADO of the place are not used, so callers may leave them unset.
QString LocalLogText(const TLocal &local, const QString &what)
{
    return QStringLiteral("Local: ") + local.CODIGO + QLatin1Char('-') + local.LOCAL + QLatin1Char(' ') + what;
}

} // namespace

QString TipoDocumentoNome(int tipo)
{
    static const QStringList names{QStringLiteral("CPF"),   QStringLiteral("CNPJ"), QStringLiteral("CEI"),
                                   QStringLiteral("CAEPF"), QStringLiteral("CNO"),  QStringLiteral("NIT/PIS/PASEP")};
    // The types count from 1 and the list from 0: type 4 takes entry 3, "CAEPF". The range test
    // comes first because at() must not be given an index outside the list, as 0 or 7 would cause.
    return tipo >= 1 && tipo <= names.size() ? names.at(tipo - 1) : QString();
}

QList<TDocumentoReconhecimento> DocumentosFromJson(const QString &text, bool *valido)
{
    QList<TDocumentoReconhecimento> list;
    // Set before the first return, so that blank text, which holds no documents, is reported as
    // valid.
    if (valido)
        *valido = true;
    if (text.trimmed().isEmpty())
        return list;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Both tests are needed: text such as {"TIPO_DOC": 1} parses without error but is an object,
    // not an array.
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        if (valido)
            *valido = false;
        return list;
    }
    for (const QJsonValue &item : doc.array()) {
        // An entry that is not an object becomes an empty one here, and so adds a document of type
        // 0 with no number instead of failing the whole list.
        const QJsonObject object = item.toObject();
        const QJsonValue tipo = object.value(QStringLiteral("TIPO_DOC"));
        const QJsonValue documento = object.value(QStringLiteral("DOCUMENTO"));
        // Either field may be stored as a string or as a number: "2" and 2 both give type 2.
        // DocumentosToJson writes the type as a number and the document as a string.
        list.append({tipo.isString() ? tipo.toString().toInt() : tipo.toInt(),
                     documento.isString() ? documento.toString() : documento.toVariant().toString()});
    }
    return list;
}

QString DocumentosToJson(const QList<TDocumentoReconhecimento> &documentos)
{
    QJsonArray array;
    for (const TDocumentoReconhecimento &d : documentos)
        array.append(QJsonObject{{QStringLiteral("TIPO_DOC"), d.TIPO_DOC}, {QStringLiteral("DOCUMENTO"), d.DOCUMENTO}});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

bool GruposAplicaveis(const QString &dirSistema)
{
    // Compared as text once the outer blanks are gone: " 2 " applies, "02" does not.
    const QString code = dirSistema.trimmed();
    return code == u"1" || code == u"2" || code == u"8";
}

// Takes the four characters after the first eight as the branch: 12345678000195 gives "0001" and
// is allowed, 12345678000276 gives "0002" and is not. The positions hold for a number without
// punctuation; with dots and a slash the piece is not numeric and the answer is false.
bool ConsolidacaoPermitida(int tipoPessoa, const QString &cnpjCpf)
{
    bool ok = false;
    return tipoPessoa == 2 && cnpjCpf.mid(8, 4).toInt(&ok) == 1 && ok;
}

// Collects every message instead of stopping at the first, so the window can show them together.
// An empty list means the configuration is accepted. The functions passed in do the lookups, which
// keeps this free of database access.
QList<TConfigMessage> ValidarConfiguracao(const TClientConfig &config, const QString &dirSistema,
                                          const std::function<bool(int)> &grupoCaeExiste,
                                          const std::function<bool(int)> &grupoIssExiste)
{
    QList<TConfigMessage> messages;
    const auto add = [&](const char *text, const char *control) {
        messages.append({kConfigTag + QString::fromUtf8(text), QString::fromLatin1(control)});
    };
    if (GruposAplicaveis(dirSistema)) {
        // A null or blank group is not missing, since the groups are optional. Only a code that
        // was filled in is looked up.
        const auto missing = [](const QVariant &value, const std::function<bool(int)> &exists) {
            const QString text = value.toString().trimmed();
            return !value.isNull() && !text.isEmpty() && !exists(text.toInt());
        };
        if (missing(config.CODIGO_GRUPO_CAE, grupoCaeExiste))
            add("Grupo CAE ICMS inválido!", "edtGrupoCAE");
        if (missing(config.CODIGO_GRUPO_ICMS_ST, grupoCaeExiste))
            add("Grupo CAE ICMS ST inválido!", "edtGrupoICMSST");
        if (missing(config.CODIGO_GRUPO_ISS, grupoIssExiste))
            add("Grupo ISS inválido!", "edtGrupoISS");
    }
    // The remaining rules concern the payroll events alone; values left in those fields by a
    // client that does not use them raise no message.
    if (config.APONTAMENTO_UTILIZA != u"S")
        return messages;
    if (!config.APONTAMENTO_INICIO.isValid())
        add("Falta informar o ínicio do apontamento.!", "edtDataInicio");
    // Kept apart from the number because IntOrZero turns both a blank and a typed 0 into 0, and
    // only the blank one is reported as not informed.
    const bool semLimite = config.APONTAMENTO_DIA_LIMITE.isNull() || config.APONTAMENTO_DIA_LIMITE.toString().trimmed().isEmpty();
    const int limite = IntOrZero(config.APONTAMENTO_DIA_LIMITE);
    if (semLimite)
        add("Falta informar o dia limite para o apontamento.!", "edtLimite");
    // A blank limit counts as 0 and fails here too. With a blank limit and notification day 5, the
    // messages are the missing limit, its range and, as 0 is less than 5, the order of the two
    // days.
    if (limite < 1 || limite > 41)
        add("Informar dias válidos entre 1 e 41 no campo de limite.!", "edtLimite");
    const bool semNotifica = config.APONTAMENTO_DIA_NOTIFICACAO.isNull() ||
                             config.APONTAMENTO_DIA_NOTIFICACAO.toString().trimmed().isEmpty();
    const int notifica = IntOrZero(config.APONTAMENTO_DIA_NOTIFICACAO);
    if (semNotifica)
        add("Falta informar o dia inicial para notificação do apontamento.!", "edtNotifica");
    if (notifica < 1 || notifica > 31)
        add("Informar dias válidos entre 1 e 31 no campo de notificação.!", "edtNotifica");
    // Equal days pass: limit 10 with notification 10 is accepted, limit 10 with notification 11 is
    // not.
    if (limite < notifica)
        add("O dia de notificação não pode ser maior que o dia de prazo limite de apontamento.!", "edtNotifica");
    return messages;
}

TClientConfig ReadClientConfig(TOrvIBTransaction *transaction, int clientId)
{
    auto st = ConfigStatement(
        transaction,
        QStringLiteral("select ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF, IMPORTAR_DADOS, CAE, CI, CODIGO_GRUPO_CAE, "
                       "CODIGO_GRUPO_ICMS_ST, CODIGO_GRUPO_ISS, UTILIZA_QUOTA, CONSOLIDAR_MAT_FIL, "
                       "INSTITUICAO_FINANCEIRA, APONTAMENTO_UTILIZA, APONTAMENTO_INICIO, APONTAMENTO_DIA_LIMITE, "
                       "APONTAMENTO_DIA_NOTIFICACAO, DOC_RECONHECIMENTO from CLIENTE where ID = :ID"));
    st->ParamByName(QStringLiteral("ID")).SetAsInteger(clientId);
    st->ExecQuery();
    if (st->Eof())
        RaiseOrvError(QStringLiteral("Cliente %1 não encontrado.").arg(clientId));
    // Reads from the row the statement stands on, so it is of use only after the Eof test above.
    const auto text = [&](const char *name) { return st->FieldByName(QString::fromLatin1(name)).AsString(); };
    TClientConfig c;
    c.ID = clientId;
    c.CODIGO = text("CODIGO");
    c.NOME = text("NOME");
    c.TIPOPESSOA = st->FieldByName(QStringLiteral("TIPOPESSOA")).AsInteger();
    c.CNPJ_CPF = text("CNPJ_CPF");
    c.IMPORTAR_DADOS = text("IMPORTAR_DADOS");
    c.CAE = text("CAE");
    c.CI = text("CI");
    // The group codes and the two day fields go through OptionalInt because for them an empty
    // column differs from 0.
    c.CODIGO_GRUPO_CAE = OptionalInt(st->FieldByName(QStringLiteral("CODIGO_GRUPO_CAE")));
    c.CODIGO_GRUPO_ICMS_ST = OptionalInt(st->FieldByName(QStringLiteral("CODIGO_GRUPO_ICMS_ST")));
    c.CODIGO_GRUPO_ISS = OptionalInt(st->FieldByName(QStringLiteral("CODIGO_GRUPO_ISS")));
    c.UTILIZA_QUOTA = text("UTILIZA_QUOTA");
    c.CONSOLIDAR_MAT_FIL = text("CONSOLIDAR_MAT_FIL");
    c.INSTITUICAO_FINANCEIRA = text("INSTITUICAO_FINANCEIRA");
    c.APONTAMENTO_UTILIZA = text("APONTAMENTO_UTILIZA");
    c.APONTAMENTO_INICIO = st->FieldByName(QStringLiteral("APONTAMENTO_INICIO")).AsDate();
    c.APONTAMENTO_DIA_LIMITE = OptionalInt(st->FieldByName(QStringLiteral("APONTAMENTO_DIA_LIMITE")));
    c.APONTAMENTO_DIA_NOTIFICACAO = OptionalInt(st->FieldByName(QStringLiteral("APONTAMENTO_DIA_NOTIFICACAO")));
    const QString stored = text("DOC_RECONHECIMENTO");
    bool valid = true;
    // Text that cannot be read leaves the list empty. The raw text then goes into
    // DocumentosIlegiveis, from which SaveClientConfig puts it back; without that, opening and
    // saving the window would replace it with "[]".
    c.Documentos = DocumentosFromJson(stored, &valid);
    if (!valid)
        c.DocumentosIlegiveis = stored;
    return c;
}

// Name, code, person type and CNPJ_CPF are not written, but the last two must still be filled in
// as read, because they decide whether consolidation may be stored.
void SaveClientConfig(TOrvIBTransaction *transaction, const TClientConfig &config)
{
    auto st = ConfigStatement(
        transaction,
        QStringLiteral("update CLIENTE set IMPORTAR_DADOS = :IMPORTAR_DADOS, CAE = :CAE, CI = :CI, "
                       "CODIGO_GRUPO_CAE = :CODIGO_GRUPO_CAE, CODIGO_GRUPO_ICMS_ST = :CODIGO_GRUPO_ICMS_ST, "
                       "CODIGO_GRUPO_ISS = :CODIGO_GRUPO_ISS, UTILIZA_QUOTA = :UTILIZA_QUOTA, "
                       "CONSOLIDAR_MAT_FIL = :CONSOLIDAR_MAT_FIL, INSTITUICAO_FINANCEIRA = :INSTITUICAO_FINANCEIRA, "
                       "APONTAMENTO_UTILIZA = :APONTAMENTO_UTILIZA, APONTAMENTO_INICIO = :APONTAMENTO_INICIO, "
                       "APONTAMENTO_DIA_LIMITE = :APONTAMENTO_DIA_LIMITE, "
                       "APONTAMENTO_DIA_NOTIFICACAO = :APONTAMENTO_DIA_NOTIFICACAO, "
                       "DOC_RECONHECIMENTO = :DOC_RECONHECIMENTO where ID = :ID"));
    const auto setText = [&](const char *name, const QString &value) {
        st->ParamByName(QString::fromLatin1(name)).SetAsString(value);
    };
    setText("IMPORTAR_DADOS", config.IMPORTAR_DADOS);
    setText("CAE", config.CAE);
    setText("CI", config.CI);
    BindOptionalInt(*st, QStringLiteral("CODIGO_GRUPO_CAE"), config.CODIGO_GRUPO_CAE);
    BindOptionalInt(*st, QStringLiteral("CODIGO_GRUPO_ICMS_ST"), config.CODIGO_GRUPO_ICMS_ST);
    BindOptionalInt(*st, QStringLiteral("CODIGO_GRUPO_ISS"), config.CODIGO_GRUPO_ISS);
    setText("UTILIZA_QUOTA", config.UTILIZA_QUOTA);
    // A branch never consolidates, whatever was ticked.
    setText("CONSOLIDAR_MAT_FIL", ConsolidacaoPermitida(config.TIPOPESSOA, config.CNPJ_CPF) ? config.CONSOLIDAR_MAT_FIL
                                                                                          : QStringLiteral("N"));
    setText("INSTITUICAO_FINANCEIRA", config.INSTITUICAO_FINANCEIRA);
    setText("APONTAMENTO_UTILIZA", config.APONTAMENTO_UTILIZA);
    // Works on a copy, as the configuration is const. With events in use, 17 March is stored as 1
    // March; otherwise a valid date is stored unchanged, and an invalid one as NULL.
    QDate inicio = config.APONTAMENTO_INICIO;
    if (config.APONTAMENTO_UTILIZA == u"S" && inicio.isValid())
        inicio = QDate(inicio.year(), inicio.month(), 1);
    if (inicio.isValid())
        st->ParamByName(QStringLiteral("APONTAMENTO_INICIO")).SetAsDate(inicio);
    else
        st->ParamByName(QStringLiteral("APONTAMENTO_INICIO")).Clear();
    BindOptionalInt(*st, QStringLiteral("APONTAMENTO_DIA_LIMITE"), config.APONTAMENTO_DIA_LIMITE);
    BindOptionalInt(*st, QStringLiteral("APONTAMENTO_DIA_NOTIFICACAO"), config.APONTAMENTO_DIA_NOTIFICACAO);
    // Both conditions count: once the user adds a document, the new list replaces the unreadable
    // text.
    const bool keepUnreadable = !config.DocumentosIlegiveis.isEmpty() && config.Documentos.isEmpty();
    setText("DOC_RECONHECIMENTO", keepUnreadable ? config.DocumentosIlegiveis : DocumentosToJson(config.Documentos));
    st->ParamByName(QStringLiteral("ID")).SetAsInteger(config.ID);
    st->ExecQuery();
    // An update that matches no row is not an error to the database, so a client deleted since it
    // was read is noticed only through this count.
    if (st->RowsAffected() != 1)
        RaiseOrvError(QStringLiteral("Cliente %1 não encontrado.").arg(config.ID));
}

// The descending order puts 'S' before 'N', so deactivated places come ahead of active ones, each
// group sorted by code.
QList<TLocal> ReadLocais(TOrvIBTransaction *transaction, int clientId)
{
    auto st = ConfigStatement(transaction, QStringLiteral("select ID, CODIGO, LOCAL, DESATIVADO from LOCAL where "
                                                         "CLIENTEID = :ID order by DESATIVADO desc, CODIGO"));
    st->ParamByName(QStringLiteral("ID")).SetAsInteger(clientId);
    QList<TLocal> list;
    // The values must follow the field order of TLocal. The last three are all strings, so
    // swapping two of them would still compile.
    for (st->ExecQuery(); !st->Eof(); st->Next())
        list.append({st->FieldByName(QStringLiteral("ID")).AsInteger(), st->FieldByName(QStringLiteral("CODIGO")).AsString(),
                     st->FieldByName(QStringLiteral("LOCAL")).AsString(),
                     st->FieldByName(QStringLiteral("DESATIVADO")).AsString()});
    return list;
}

QList<TConfigMessage> ValidarLocal(const QList<TLocal> &locais, const QString &codigo, const QString &nome)
{
    QList<TConfigMessage> messages;
    // Codes are compared as text, so "1" and "01" count as different. The loop stops at the first
    // match to give the message once.
    for (const TLocal &l : locais)
        if (l.CODIGO == codigo) {
            messages.append({QStringLiteral("Código já existente."), QStringLiteral("edtCodigo")});
            break;
        }
    bool ok = false;
    // Parsed as 64 bits because ten digits can exceed an int: 9999999999 is a valid code. Letters,
    // an empty code, "0" and "000" are refused.
    const qint64 number = codigo.toLongLong(&ok);
    if (!ok || number == 0 || codigo.size() > 10)
        messages.append({QStringLiteral("Digite um código válido."), QStringLiteral("edtCodigo")});
    if (nome.trimmed().isEmpty())
        messages.append({QStringLiteral("Informe um local."), QStringLiteral("edtLocal")});
    return messages;
}

// Returns the ID of the new row, which SaveLocais needs to deactivate a place right after adding
// it.
int AdicionaLocal(TOrvIBTransaction *transaction, int clientId, const QString &codigo, const QString &nome,
                  const QString &tela, const QString &formName)
{
    // The places are read again in this transaction instead of taken from the window, so deletions
    // made earlier in the same save already count and their codes are free.
    const QList<TConfigMessage> messages = ValidarLocal(ReadLocais(transaction, clientId), codigo, nome);
    if (!messages.isEmpty()) {
        QStringList texts;
        for (const TConfigMessage &m : messages)
            texts << m.Text;
        RaiseOrvError(texts.join(QLatin1Char('\n')));
    }
    // Firebird generators work outside transaction control: two workstations do not draw the same
    // number, and an insertion that is rolled back leaves a gap in the IDs.
    auto id = ConfigStatement(transaction, QStringLiteral("select gen_id(GEN_LOCAL_ID, 1) from RDB$DATABASE"));
    id->ExecQuery();
    const int newId = id->Fields(0).AsInteger();
    auto st = ConfigStatement(transaction, QStringLiteral("insert into LOCAL (ID, CLIENTEID, CODIGO, LOCAL, DESATIVADO) "
                                                         "values (:ID, :CLIENTEID, :CODIGO, :LOCAL, 'N')"));
    st->ParamByName(QStringLiteral("ID")).SetAsInteger(newId);
    st->ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(clientId);
    st->ParamByName(QStringLiteral("CODIGO")).SetAsString(codigo);
    st->ParamByName(QStringLiteral("LOCAL")).SetAsString(nome);
    // ValidarLocal can check only the rows this transaction sees, so a code taken at the same time
    // comes to light when the insert runs. It is then reported with the same text as the earlier
    // check.
    try {
        st->ExecQuery();
    } catch (const EFbError &error) {
        // The same code given to the client on another workstation, saved or being saved.
        if (error.IsKeyTakenElsewhere())
            RaiseOrvError(QStringLiteral("Código já existente."));
        // Any other database error goes on to the caller unchanged.
        throw;
    }
    // Reached only after the insert succeeded, so a refused place leaves no log entry.
    ClsDBDataModule->LogUserAction(transaction, tela, formName, LocalLogText({newId, codigo, nome, {}}, QStringLiteral("adicionado.")),
                                   clientId);
    return newId;
}

// The update treats a NULL state as 'N'. Deactivating such a row therefore changes it, while
// reactivating it matches nothing; without the coalesce, comparing NULL would match no row in
// either case.
void DesativaLocal(TOrvIBTransaction *transaction, int clientId, const TLocal &local, bool desativar,
                   const QString &tela, const QString &formName)
{
    // Sets the state asked for: a place another workstation deleted, or already set so, changes
    // nothing and logs nothing.
    auto st = ConfigStatement(transaction, QStringLiteral("update LOCAL set DESATIVADO = :DESATIVADO where ID = :ID and "
                                                         "coalesce(DESATIVADO, 'N') <> :DESATIVADO"));
    st->ParamByName(QStringLiteral("DESATIVADO")).SetAsString(desativar ? QStringLiteral("S") : QStringLiteral("N"));
    st->ParamByName(QStringLiteral("ID")).SetAsInteger(local.ID);
    st->ExecQuery();
    if (st->RowsAffected() == 0)
        return;
    ClsDBDataModule->LogUserAction(
        transaction, tela, formName,
        LocalLogText(local, desativar ? QStringLiteral("desativado.") : QStringLiteral("reativado.")), clientId);
}

// The comparison is part of the delete itself, so no change can slip in between a check and the
// deletion. NULL columns are compared as empty text, since a comparison with NULL would never
// match.
void ExcluiLocal(TOrvIBTransaction *transaction, int clientId, const TLocal &local, const QString &tela,
                 const QString &formName)
{
    // Deleted only while the row holds what the window showed: a place another workstation
    // changed meanwhile is refused, one it deleted already is left gone without a word.
    auto st = ConfigStatement(transaction, QStringLiteral("delete from LOCAL where ID = :ID and coalesce(CODIGO, '') = "
                                                         ":CODIGO and coalesce(LOCAL, '') = :LOCAL and "
                                                         "coalesce(DESATIVADO, '') = :DESATIVADO"));
    st->ParamByName(QStringLiteral("ID")).SetAsInteger(local.ID);
    st->ParamByName(QStringLiteral("CODIGO")).SetAsString(local.CODIGO);
    st->ParamByName(QStringLiteral("LOCAL")).SetAsString(local.LOCAL);
    st->ParamByName(QStringLiteral("DESATIVADO")).SetAsString(local.DESATIVADO);
    st->ExecQuery();
    // No row deleted can mean two things, so the ID alone is looked up: a count above 0 means the
    // row exists with other content, 0 means it is gone.
    if (st->RowsAffected() == 0) {
        auto stored = ConfigStatement(transaction, QStringLiteral("select count(*) from LOCAL where ID = :ID"));
        stored->ParamByName(QStringLiteral("ID")).SetAsInteger(local.ID);
        stored->ExecQuery();
        const bool changed = stored->Fields(0).AsInteger() > 0;
        stored->Close();
        if (changed)
            throw ERecordChanged(RecordDeleteRefusedMessage(),
                                 QStringLiteral("LOCAL %1: changed by another transaction since it was read; not deleted")
                                     .arg(local.ID));
        return;
    }
    ClsDBDataModule->LogUserAction(transaction, tela, formName, LocalLogText(local, QStringLiteral("excluído.")), clientId);
}

namespace {

// The pointer leads into the list passed in and is valid only while that list lives unchanged.
// Null means no place has the ID. Places not yet saved may share ID 0, so look up stored IDs only.
const TLocal *PlaceWithId(const QList<TLocal> &places, int id)
{
    for (const TLocal &p : places)
        if (p.ID == id)
            return &p;
    return nullptr;
}

} // namespace

// An error part way leaves the earlier steps pending in the transaction, so the caller must roll
// back to undo them. For example, with places 1 and 2 read, and 2 now 'S' plus a new one shown, 1
// is deleted, 2 deactivated and the new one inserted.
void SaveLocais(TOrvIBTransaction *transaction, int clientId, const QList<TLocal> &read, const QList<TLocal> &shown,
                const QString &tela, const QString &formName)
{
    // Deleted first: a code taken off and given again in the same save is free for the new place.
    for (const TLocal &was : read)
        if (!PlaceWithId(shown, was.ID)) {
            try {
                ExcluiLocal(transaction, clientId, was, tela, formName);
            } catch (const ERecordChanged &changed) {
                RaiseRowChanged(changed.Detail());
            }
        }
    for (const TLocal &is : shown) {
        if (is.ID <= 0)
            continue;
        // Compared with what was read, not with what is stored now: a state the user left alone is
        // not written, and so does not overwrite a change from another workstation.
        const TLocal *was = PlaceWithId(read, is.ID);
        // Any value but 'S' counts as active, so going from empty to 'N' is no change.
        const bool off = is.DESATIVADO == u"S";
        if (was && (was->DESATIVADO == u"S") != off)
            DesativaLocal(transaction, clientId, is, off, tela, formName);
    }
    for (const TLocal &is : shown)
        if (is.ID <= 0) {
            // AdicionaLocal stores the place as active, so one that was switched off before saving
            // needs the second call, under the ID just given.
            const int id = AdicionaLocal(transaction, clientId, is.CODIGO, is.LOCAL, tela, formName);
            if (is.DESATIVADO == u"S") // deactivated before it was saved
                DesativaLocal(transaction, clientId, {id, is.CODIGO, is.LOCAL, QStringLiteral("N")}, true, tela,
                              formName);
        }
}

// Works on the three lists alone; the caller reads `stored` afresh. The result keeps the order of
// `stored`, with the user's additions at the end, and places deleted elsewhere drop out because
// they are no longer in it.
QList<TLocal> ReloadedLocais(const QList<TLocal> &read, const QList<TLocal> &shown, const QList<TLocal> &stored)
{
    QList<TLocal> places;
    for (const TLocal &now : stored) {
        const TLocal *was = PlaceWithId(read, now.ID);
        const TLocal *is = PlaceWithId(shown, now.ID);
        // All four fields must match. A place not in `read` was added elsewhere and counts as
        // touched.
        const bool untouchedElsewhere = was && *was == now;
        // The stored version wins when another workstation changed the place or the user did not.
        // The order of the tests matters: `was` is known not to be null by the time it is compared
        // with `is`.
        if (!untouchedElsewhere || (is && *is == *was)) {
            places << now;
            continue;
        }
        if (is) // deactivated or reactivated by the user
            places << *is;
        // else: taken off by the user, and nobody changed it meanwhile
    }
    for (const TLocal &is : shown) {
        if (is.ID > 0)
            continue;
        // Checked against the places kept so far, not against `stored`: if the user took off code
        // 5 and added a new 5, the old one was left out above and the new one stays. Of two
        // additions with the same code, the first is kept.
        bool taken = false;
        for (const TLocal &p : places)
            taken = taken || p.CODIGO == is.CODIGO;
        if (!taken)
            places << is;
    }
    return places;
}

} // namespace tarvix
