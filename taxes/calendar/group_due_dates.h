#pragma once
// The due dates of the ICMS (CAE) and ISS groups for one reference month, as every importer
// takes them: the month's recorded date of the group (VENCIMENTO_CAE / VENCIMENTO_ISS) when
// there is one, else the group's standing rule (GRUPO_CAE / GRUPO_ISS): day DIA_VENCIMENTO
// (cut to the reference month's last day) moved MES_VENCIMENTO (1 or 2) months on and cut to
// that month, then DIA_UTIL 1 moves it to the next business day, 2 to the previous one.
// A group without a usable rule gets no entry.

#include <vector>

#include <QDate>
#include <QMap>

#include "registry/core/movement_import.h"

namespace tarvix {

class TOrvIBTransaction;

enum class TGrupoVencimento { CAE, ISS };

// Group code -> due date; read in `transaction` (started when inactive).
QMap<int, QDate> VencimentosGrupos(TOrvIBTransaction *transaction, TGrupoVencimento kind, int ano, int mes,
                                   const TInfoImportMov &cliente);

// The rows VencimentosGrupos reads, read once for a run over many clients: DoCliente gives
// what VencimentosGrupos gives for that client (its UF and Cidade move the rules' dates by its
// holidays).
class TVencimentosGruposMes {
public:
    TVencimentosGruposMes(TOrvIBTransaction *transaction, TGrupoVencimento kind, int ano, int mes);
    QMap<int, QDate> DoCliente(const TInfoImportMov &cliente) const;

private:
    struct Regra {
        int Codigo, Dia, Meses, DiaUtil;
    };
    int ano_, mes_;
    QMap<int, QDate> doMes_;     // the month's recorded dates
    std::vector<Regra> regras_;  // the standing rules, in the table's order
};

// The standing rule alone (invalid date when the group has none).
QDate VencimentoRegraGrupo(int ano, int mes, int diaVencimento, int mesVencimento, int diaUtil,
                           const TInfoImportMov &cliente);

} // namespace tarvix
