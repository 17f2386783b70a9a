#pragma once
// The database work of the process windows, each on the transaction it is given (the caller
// commits): the manager's filter conditions, a process's check list and its ticks, closing and
// reopening, copying a check list between types, and the manager's filters stored per user.

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

namespace tarvix {

class TOrvIBTransaction;
class TParams;

// The manager's and the report's filters: status 0 "Todos", 1 "Encerrado", 2 "Em andamento";
// an ID of 0 filters nothing.
struct TProcessFilter {
    int Status = 0;
    int ClienteId = 0;
    int ResponsavelId = 0;
    int ProcId = 0;
};

// The conditions of a filter over PROCESSO P, joined with " and " (empty: none). IDs are the
// parameters :FCLIENTEID, :FRESPONSAVELID and :FPROCID (see BindProcessFilter).
QString ProcessFilterWhere(const TProcessFilter &filter);
void BindProcessFilter(TParams &params, const TProcessFilter &filter);
// The manager's query of the processes with their type, client and users' names.
QString BuildProcessSQL(const TProcessFilter &filter);

// One item of a process's check list, ticked when TickId > 0.
struct TCheckListRow {
    QString Titulo;
    int TickId = 0;
    QDate CheckData;
    QTime CheckHora;
    int ProcScriptId = 0;
    QString NomeCompleto;
    bool Ticked() const { return TickId > 0; }
    // "dd/mm/yyyy - hh:mm:ss", empty when not ticked.
    QString DataHora() const;
};

// The items of the process's type in priority order, each with its tick.
QList<TCheckListRow> LoadProcessCheckList(TOrvIBTransaction *transaction, int processId);
// Ticks the items `tickItems` of the process for user `userId` and removes the ticks
// `untickIds` (their IDs as the list was loaded): only what the user changed. The database's
// triggers add and remove the automatic progress entries. An item another workstation ticked,
// or a tick it removed, since the list was loaded raises ERecordChanged (the caller rolls back
// what was written before it).
void SaveProcessTicks(TOrvIBTransaction *transaction, int processId, int userId, const QList<int> &tickItems,
                      const QList<int> &untickIds);
// What a refused save of the ticks tells the user, and the question of its reload.
QString CheckListChangedMessage();

// Closes (ENCERRADO "T") or reopens a process and writes the user-log row of it. A process
// another workstation closed or reopened since it was read raises ERecordChanged, writing
// nothing.
void SetProcessClosed(TOrvIBTransaction *transaction, int processId, bool closed);

// Copies the check list of type `fromType` after the last item of type `toType`; the number of
// items copied.
int CopyCheckList(TOrvIBTransaction *transaction, int fromType, int toType);

// The manager's filters of the logged-in user ("FIL_PROC_APELIDO", "FIL_PROC_USUARIO",
// "FILTRO_TP_PROCID"); an unreadable value reads 0, a 0 is stored as an empty text.
TProcessFilter ReadStoredProcessFilters();
void WriteStoredProcessFilters(const TProcessFilter &filter);

// First name + " " + last name of an office user; empty when there is none.
QString UserFullName(TOrvIBTransaction *transaction, int userId);

// The kind of a progress entry ("1 - Início"...) as the list edits offer it, and its text.
QStringList ProgressKindItems();
QString ProgressKindText(int kind);

} // namespace tarvix
