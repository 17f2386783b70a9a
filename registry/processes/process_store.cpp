/*
 * Holds the SQL behind the process windows: the filtered process list, the check list and its
 * ticks, closing and reopening, copying a check list between types, and the stored filters.
 * Statements run on the caller's transaction, which is started when idle but neither committed nor
 * rolled back here, so the caller decides whether the writes stay. For the list, BuildProcessSQL
 * gives the text and BindProcessFilter then fills its parameters from the same filter. Ticks or a
 * state that another station changed first end in ERecordChanged.
 */
#include "registry/processes/process_store.h"

#include <memory>

#include "framework/data/cm_dataset.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/data/params.h"
#include "platform/fb/fb_error.h"

namespace tarvix {

namespace {

// A statement of this unit on the caller's transaction.
std::unique_ptr<TCmIBSQL> ProcessStatement(TOrvIBTransaction *transaction, const QString &text)
{
    // A transaction already running is joined, so several calls of one caller succeed or fail
    // together.
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    auto sql = std::make_unique<TCmIBSQL>();
    sql->SetDatabase(transaction->DefaultDatabase());
    sql->SetTransaction(transaction);
    sql->SetSQL(text);
    return sql;
}

// Names of the stored filters: the first holds the client's ID, the second the responsible user's,
// the third the process type's.
const QString kApelido = QStringLiteral("FIL_PROC_APELIDO");
const QString kUsuario = QStringLiteral("FIL_PROC_USUARIO");
const QString kTipo = QStringLiteral("FILTRO_TP_PROCID");

} // namespace

// Gives the conditions without the word "where", for a query that names PROCESSO as P. An ID of 0
// or less, or a status other than 1 and 2, adds nothing, so an unfiltered request returns an empty
// string. Status 1 with client 7 joins two conditions with "and", the second waiting for
// :FCLIENTEID.
QString ProcessFilterWhere(const TProcessFilter &filter)
{
    QStringList conditions;
    // In SQL a null compared with 'T' is neither true nor false, so status 2 tests for null as
    // well; null is what SetProcessClosed writes on reopening. The parentheses keep that "or"
    // apart from the conditions joined by "and".
    if (filter.Status == 1)
        conditions << QStringLiteral(" ( P.ENCERRADO = 'T' ) ");
    else if (filter.Status == 2)
        conditions << QStringLiteral(" ( P.ENCERRADO <> 'T' or P.ENCERRADO is NULL )");
    if (filter.ClienteId > 0)
        conditions << QStringLiteral(" ( P.CLIENTEID = :FCLIENTEID ) ");
    if (filter.ProcId > 0)
        conditions << QStringLiteral(" ( P.PROCID = :FPROCID ) ");
    if (filter.ResponsavelId > 0)
        conditions << QStringLiteral(" ( P.RESPONSAVELID = :FRESPONSAVELID ) ");
    return conditions.join(QStringLiteral(" and "));
}

void BindProcessFilter(TParams &params, const TProcessFilter &filter)
{
    // The same test as in ProcessFilterWhere: a parameter is looked up only when its condition is
    // in the text. Change both together.
    const auto bind = [&params](const QString &name, int value) {
        if (value > 0)
            params.ParamByName(name).SetAsInteger(value);
    };
    bind(QStringLiteral("FCLIENTEID"), filter.ClienteId);
    bind(QStringLiteral("FPROCID"), filter.ProcId);
    bind(QStringLiteral("FRESPONSAVELID"), filter.ResponsavelId);
}

// The outer joins keep a process whose client, type or users are not found, with those columns
// null. USUARIO is joined twice, once for the creator and once for the responsible user.
QString BuildProcessSQL(const TProcessFilter &filter)
{
    QString sql = QStringLiteral(
        "select P.*, PR.NOME as TIPO_PROCESSO,  C.NOME, C.CODIGO,  ( U1.PRIMEIRO_NOME || ' ' || U1.ULTIMO_NOME ) as "
        "CRIADO_POR,  U1.USUARIO as USUARIO_CRIADOR,  ( U2.PRIMEIRO_NOME || ' ' || U2.ULTIMO_NOME ) as RESPONSAVEL,  "
        "U2.USUARIO as USUARIO_RESPONSAVEL  from PROCESSO P  left outer join CLIENTE C on (  C.ID = P.CLIENTEID  )  "
        "left outer join USUARIO U1 on (  U1.ID = P.CRIADOID  )  left outer join USUARIO U2 on (  U2.ID = "
        "P.RESPONSAVELID  )  left outer join PROC PR on (  PR.ID = P.PROCID  ) ");
    const QString where = ProcessFilterWhere(filter);
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where;
    return sql + QStringLiteral(" order by P.ID ");
}

// Gives "31/12/2026 - 08:05:00"; without a valid date the time is left out too.
QString TCheckListRow::DataHora() const
{
    if (!CheckData.isValid())
        return {};
    return CheckData.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") +
           CheckHora.toString(QStringLiteral("HH:mm:ss"));
}

// Starts from the items of the process's type and attaches the ticks of this process. The test on
// PROCESSOID belongs in the join: moved to the where clause, it would drop the items not yet
// ticked.
QList<TCheckListRow> LoadProcessCheckList(TOrvIBTransaction *transaction, int processId)
{
    auto sql = ProcessStatement(
        transaction,
        QStringLiteral("select PS.TITULO, PP.ID, PP.CHECK_DATA, PP.CHECK_HORA, PS.ID as PROC_SCRIPTID, "
                       "U.PRIMEIRO_NOME || ' ' || U.ULTIMO_NOME as NOME_COMPLETO from PROCESSO P left outer join "
                       "PROC_SCRIPT PS on ( PS.PROCID = P.PROCID ) left outer join PROCESSO_SCRIPT PP on ( "
                       "PP.PROC_SCRIPTID = PS.ID and PP.PROCESSOID = P.ID ) left outer join USUARIO U on ( U.ID = "
                       "PP.USUARIOID )  where P.ID = :PROCESSOID  order by PS.PRIORIDADE, PS.ID"));
    sql->ParamByName(QStringLiteral("PROCESSOID")).SetAsInteger(processId);
    sql->ExecQuery();
    QList<TCheckListRow> rows;
    for (; !sql->Eof(); sql->Next()) {
        // A process whose type has no items still yields one row through the outer joins, with a
        // null title; it is not an item.
        if (sql->FieldByName(QStringLiteral("TITULO")).IsNull())
            continue;
        TCheckListRow row;
        row.Titulo = sql->FieldByName(QStringLiteral("TITULO")).AsString();
        // Null for an item without a tick, which reads 0. SaveProcessTicks takes this ID to remove
        // a tick and ProcScriptId to add one.
        row.TickId = sql->FieldByName(QStringLiteral("ID")).AsInteger();
        row.CheckData = sql->FieldByName(QStringLiteral("CHECK_DATA")).AsDate();
        row.CheckHora = sql->FieldByName(QStringLiteral("CHECK_HORA")).AsVariant().toTime();
        row.ProcScriptId = sql->FieldByName(QStringLiteral("PROC_SCRIPTID")).AsInteger();
        row.NomeCompleto = sql->FieldByName(QStringLiteral("NOME_COMPLETO")).AsString();
        rows << row;
    }
    sql->Close();
    return rows;
}

QString CheckListChangedMessage()
{
    return QStringLiteral("O check list deste processo foi alterado por outra estação de trabalho depois que você o "
                          "abriu. Nada foi gravado e as suas marcações continuam na tela: recarregue o check list para "
                          "trazer o que a outra estação gravou e marque novamente.");
}

namespace {

// Rows written before the throw are still in the transaction; the message that nothing was saved
// becomes true when the caller rolls back.
[[noreturn]] void RefuseTicks(const QString &detail)
{
    throw ERecordChanged(CheckListChangedMessage(), detail);
}

} // namespace

// The two lists hold different IDs: tickItems those of PROC_SCRIPT, untickIds those of
// PROCESSO_SCRIPT. Inserts run first, and the first conflict ends the whole save.
void SaveProcessTicks(TOrvIBTransaction *transaction, int processId, int userId, const QList<int> &tickItems,
                      const QList<int> &untickIds)
{
    auto insert = ProcessStatement(transaction, QStringLiteral("insert into PROCESSO_SCRIPT (PROC_SCRIPTID, PROCESSOID, "
                                                        "USUARIOID) values (:PROC_SCRIPTID, :PROCESSOID, :USUARIOID)"));
    for (int item : tickItems) {
        insert->ParamByName(QStringLiteral("PROC_SCRIPTID")).SetAsInteger(item);
        insert->ParamByName(QStringLiteral("PROCESSOID")).SetAsInteger(processId);
        insert->ParamByName(QStringLiteral("USUARIOID")).SetAsInteger(userId);
        try {
            insert->ExecQuery();
        } catch (const EFbError &error) {
            // Only a key already taken means that another station ticked the item; other database
            // errors go on to the caller unchanged.
            if (!error.IsKeyTakenElsewhere()) // the unique key of the ticks
                throw;
            RefuseTicks(QStringLiteral("item %1 of process %2 ticked by another transaction: %3")
                            .arg(item)
                            .arg(processId)
                            .arg(error.Message()));
        }
    }
    auto remove = ProcessStatement(transaction, QStringLiteral("delete from PROCESSO_SCRIPT where ID = :ID and "
                                                        "PROCESSOID = :PROCESSOID"));
    for (int tick : untickIds) {
        remove->ParamByName(QStringLiteral("ID")).SetAsInteger(tick);
        remove->ParamByName(QStringLiteral("PROCESSOID")).SetAsInteger(processId);
        remove->ExecQuery();
        // No row deleted means that the tick is gone, or that it does not belong to this process.
        if (remove->RowsAffected() == 0)
            RefuseTicks(QStringLiteral("tick %1 of process %2 removed by another transaction").arg(tick).arg(processId));
    }
}

// The where clause includes the state being left, so the update finds a row only if the process is
// still in it. That makes the check and the write one step. "is distinct from" also matches null,
// the open state written below, which a plain <> would miss.
void SetProcessClosed(TOrvIBTransaction *transaction, int processId, bool closed)
{
    auto sql = ProcessStatement(
        transaction, closed ? QStringLiteral("update PROCESSO set ENCERRADO = 'T' where ID = :ID and ENCERRADO is "
                                             "distinct from 'T'")
                            : QStringLiteral("update PROCESSO set ENCERRADO = null where ID = :ID and ENCERRADO = 'T'"));
    sql->ParamByName(QStringLiteral("ID")).SetAsInteger(processId);
    sql->ExecQuery();
    // Either the process already has the wanted state or its row no longer exists; the message
    // names both.
    if (sql->RowsAffected() == 0)
        throw ERecordChanged(
            closed ? QStringLiteral("O processo foi encerrado ou excluído por outra estação de trabalho depois que "
                                    "você o abriu. Nada foi gravado: recarregue a lista para ver o que a outra "
                                    "estação gravou.")
                   : QStringLiteral("O processo foi reaberto ou excluído por outra estação de trabalho depois que "
                                    "você o abriu. Nada foi gravado: recarregue a lista para ver o que a outra "
                                    "estação gravou."),
            QStringLiteral("process %1 already %2").arg(processId).arg(closed ? QLatin1String("closed") : QLatin1String("open")));
    // Logged after the check and on the same transaction, so a refused change leaves no entry.
    if (ClsDBDataModule)
        ClsDBDataModule->LogUserAction(transaction, QStringLiteral("Processo"), QStringLiteral("frmProcessos"),
                                       QStringLiteral("Processo No.: ") + QString::number(processId) +
                                           (closed ? QStringLiteral(" encerrado") : QStringLiteral(" reaberto")),
                                       0);
}

// Appends the items of one type behind those of the other and returns how many were copied. With 4
// as the target's highest priority, source items of priority 2, 2 and 7 become 5, 6 and 7; equal
// priorities keep the order of their IDs.
int CopyCheckList(TOrvIBTransaction *transaction, int fromType, int toType)
{
    auto last = ProcessStatement(transaction, QStringLiteral("select MAX(PRIORIDADE) as ULTIMA_PRIORIDADE from PROC_SCRIPT "
                                                      "where PROCID = :PROCID"));
    last->ParamByName(QStringLiteral("PROCID")).SetAsInteger(toType);
    last->ExecQuery();
    // MAX without grouping always returns one row, so Eof needs no test. For a type without items
    // the first copy gets priority 1.
    int priority = last->FieldByName(QStringLiteral("ULTIMA_PRIORIDADE")).AsInteger();  // null reads 0
    last->Close();

    auto source = ProcessStatement(transaction, QStringLiteral("select * from PROC_SCRIPT WHERE PROCID = :PROCID order by "
                                                        "PRIORIDADE, ID"));
    source->ParamByName(QStringLiteral("PROCID")).SetAsInteger(fromType);
    source->ExecQuery();
    auto insert = ProcessStatement(
        transaction, QStringLiteral(" insert into PROC_SCRIPT (PROCID, TITULO, PRIORIDADE, DESCRICAO_AUTOMATICO, "
                                    "DESCRICAO_ANDAMENTO, DESCRICAO_TP_ANDAMENTO) values (:PROCID, :TITULO, :PRIORIDADE, "
                                    ":DESCRICAO_AUTOMATICO, :DESCRICAO_ANDAMENTO, :DESCRICAO_TP_ANDAMENTO)"));
    int count = 0;
    for (; !source->Eof(); source->Next()) {
        insert->ParamByName(QStringLiteral("PROCID")).SetAsInteger(toType);
        insert->ParamByName(QStringLiteral("PRIORIDADE")).SetAsInteger(++priority);
        for (const char *column : {"TITULO", "DESCRICAO_AUTOMATICO", "DESCRICAO_ANDAMENTO", "DESCRICAO_TP_ANDAMENTO"}) {
            const TCmIBSQLField field = source->FieldByName(QLatin1String(column));
            TParam &param = insert->ParamByName(QLatin1String(column));
            // The insert is reused for each item, so a null has to be set explicitly; otherwise
            // the previous item's value would stay in the parameter.
            if (field.IsNull())
                param.Clear();
            else
                param.SetValue(field.AsVariant());
        }
        insert->ExecQuery();
        ++count;
    }
    source->Close();
    return count;
}

namespace {

// User and module together select a stored value, so reading and writing must use the same two
// keys. Without globals the user counts as 0.
QString UserKey()
{
    TCmSQLGlobals *g = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
    return QString::number(g ? g->UsuarioID() : 0);
}

QString ModuleKey()
{
    TCmSQLGlobals *g = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
    return QString::number(g ? g->ModuloID() : 8);
}

// Blank text, text that is no number, and values below 1 read as 0, which means no filter. The
// data module is used untested here and in WriteStored; their callers check it first.
int ReadStored(const QString &name)
{
    bool ok = false;
    const int value = ClsDBDataModule->GetParamFor(name, UserKey(), ModuleKey()).trimmed().toInt(&ok);
    return ok && value > 0 ? value : 0;
}

// A filter that is not set is written as empty text rather than skipped, so an earlier choice does
// not come back.
void WriteStored(const QString &name, int value)
{
    ClsDBDataModule->SetParamFor(name, value > 0 ? QString::number(value) : QString(), UserKey(), ModuleKey());
}

} // namespace

// The status is not among the stored values and keeps the default of TProcessFilter, as do the IDs
// when there is no data module.
TProcessFilter ReadStoredProcessFilters()
{
    TProcessFilter filter;
    if (!ClsDBDataModule)
        return filter;
    filter.ClienteId = ReadStored(kApelido);
    filter.ResponsavelId = ReadStored(kUsuario);
    filter.ProcId = ReadStored(kTipo);
    return filter;
}

void WriteStoredProcessFilters(const TProcessFilter &filter)
{
    if (!ClsDBDataModule)
        return;
    WriteStored(kApelido, filter.ClienteId);
    WriteStored(kUsuario, filter.ResponsavelId);
    WriteStored(kTipo, filter.ProcId);
}

// Returns an empty string when no user has this ID. In SQL, joining with a null gives null, so one
// missing part of the name loses the other too.
QString UserFullName(TOrvIBTransaction *transaction, int userId)
{
    auto sql = ProcessStatement(transaction, QStringLiteral("select PRIMEIRO_NOME || ' ' || ULTIMO_NOME as NOME from USUARIO "
                                                     "where ID = :ID"));
    sql->ParamByName(QStringLiteral("ID")).SetAsInteger(userId);
    sql->ExecQuery();
    const QString name = sql->Eof() ? QString() : sql->FieldByName(QStringLiteral("NOME")).AsString();
    sql->Close();
    return name;
}

// The order must match the Values that SetUpProgressKindEdit lists, since items and values are
// paired by position.
QStringList ProgressKindItems()
{
    QStringList items;
    for (int kind = 1; kind <= 5; ++kind)
        items << QString::number(kind) + QStringLiteral(" - ") + ProgressKindText(kind);
    return items;
}

// Kinds count from 1 and the array from 0, so kind 5 reads texts[4], "Término". The range is
// tested before the array is read; 0 or 6 gives an empty string.
QString ProgressKindText(int kind)
{
    static const char *const texts[] = {"Início", "Aguardando dados do cliente", "Aguardando resultado",
                                        "Em processamento", "Término"};
    return kind >= 1 && kind <= 5 ? QString::fromUtf8(texts[kind - 1]) : QString();
}

} // namespace tarvix
