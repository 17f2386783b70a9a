#pragma once
// The payroll event catalogue (EVENTO_FOLHA) and each client's choice of events
// (CLIENTE_EVENTO): the registry window's validation rules, the export-code switch of
// "connection.ini" and the save of the events a client ticked or unticked.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "framework/data/row_set_changes.h"

namespace tarvix {

class TOrvIBTransaction;

// [CONTRATO_688] COD_EXPORTACAO of "connection.ini" in the folder: true only for exactly "ATIVO".
bool EventoCodigoExportacaoAtivo(const QString &programFolder);

struct TDadosEvento {
    QString CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO;
};

// One field's rule: its message, or empty when the value passes. The code's uniqueness is
// asked on insert and when an edit changes the code.
QString ValidarCodigoEvento(const QString &codigo, bool inserindo, const QString &codigoAnterior,
                            const std::function<bool(const QString &)> &codigoExiste);
QString ValidarDescricaoEvento(const QString &descricao);
QString ValidarLancamentoEvento(const QString &tipoLancamento);
QString ValidarParametroEvento(const QString &tipoParametro);

// The messages of the registry's rules, in field order (empty: the event may be saved).
// `codigoExiste` answers whether a row of EVENTO_FOLHA has the code; it is asked on insert and
// when an edit changes the code.
QStringList ValidarEvento(const TDadosEvento &evento, bool inserindo, const QString &codigoAnterior,
                          const std::function<bool(const QString &)> &codigoExiste);

struct TEventoMarcado {
    int EventoId = 0;
    QString Codigo;
};

// Writes the client's events ticked or unticked since `lidos` (the ids ticked when the window
// read them, each with the value true) and the user-log row `historico` (the window's account of
// what the user changed) in `transaction`, committed retaining. An
// event another workstation ticked or unticked meanwhile refuses the save with ERecordChanged;
// then, as on any error, the transaction is rolled back retaining (nothing written) and the
// error raised.
void GravarEventosCliente(TOrvIBTransaction *transaction, int clienteId, const QString &historico,
                          const TRowSet &lidos, const QList<TEventoMarcado> &marcados, const QString &tela,
                          const QString &formName);

} // namespace tarvix
