#pragma once
// The payroll event catalogue (EVENTO_FOLHA) and each client's choice of events
// (CLIENTE_EVENTO): the registry window's validation rules, the export-code switch of
// "connection.ini" and the rewrite of a client's events.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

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

// Replaces the client's events by the ticked ones and writes the user-log row "Configuração do
// Cliente: <code>|<event>|..." in `transaction`, committed retaining; on an error the
// transaction is rolled back retaining and the error raised (the stored choice stays).
void GravarEventosCliente(TOrvIBTransaction *transaction, int clienteId, const QString &codigoCliente,
                          const QList<TEventoMarcado> &marcados, const QString &tela, const QString &formName);

} // namespace tarvix
