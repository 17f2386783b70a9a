#pragma once
// The imported taxes of a client's month as the authorisation window lists them, the rules
// that keep a line from being ticked, and the save of the ticks and attachments (with the
// protocols whose taxes changed, for their new upload).

#include <QDate>
#include <QList>
#include <QString>

#include "platform/core/currency.h"

namespace tarvix {

class FbTransaction;
class TOrvIBTransaction;

struct TImpostoImportado {
    int ID = 0;  // IMPOSTO_DISPONIVEL.ID
    int ImpostoID = 0;
    int Guia = 0;
    QString Titulo;      // the title and its remarks ("[Quota: 2]", "[Imposto Desativado]"...)
    QString CodReceita;  // the client's new revenue code, else the catalogue's
    QDate Vencimento;
    Currency Total;      // as shown
    Currency Valor;      // VALOR, what a cancelled tax records
    int ProtocoloID = 0;
    QString Obs;
    bool Autorizado = false;  // as loaded
    int AnexoID = 0;          // as loaded
    QString AnexoNome;        // FILENAME.EXTENSION
    bool Desativado = false;
};

// The client's rows of origin 'I' of the month, ordered by tax, due date and id. With
// `somenteGruposDoUsuario` > 0 only the taxes of that office user's authorisation groups.
QList<TImpostoImportado> CarregaImpostosImportados(FbTransaction &transaction, int clienteId, int ano, int mes,
                                                   bool clienteUsaQuota, int somenteGruposDoUsuario);

// Why the line cannot be ticked (empty when it can): guide kinds 2 to 6 and taxes 10 and 13
// need an attached guide; a deactivated tax cannot be authorised.
QString MotivoNaoAutorizavel(const TImpostoImportado &imposto, bool temAnexo);

// A line as the user leaves it.
struct TAutorizacaoLinha {
    bool Marcado = false;
    int AnexoID = 0;
    bool ConfirmouProtocolo = false;  // the user confirmed de-authorising a protocol's tax
};

struct TGravacaoAutorizacao {
    QList<int> Protocolos;  // protocols whose taxes changed, in order
    int Gravadas = 0;
};

// Writes the lines that changed (tick or attachment) in the window's transaction: AUTORIZADO,
// USUARIOID and ANEXOID of the row, the cancelled tax of a de-authorised protocol tax, and the
// history lines; the caller commits. `referencia` is the reference date's text for the
// history. A line another workstation authorised, de-authorised or gave a guide since it was
// read refuses the save with ERecordChanged. Errors reach the caller, who rolls back.
TGravacaoAutorizacao GravaAutorizacoes(TOrvIBTransaction *transaction, int clienteId, const QString &codigoCliente,
                                       int ano, int mes, const QString &referencia,
                                       const QList<TImpostoImportado> &impostos,
                                       const QList<TAutorizacaoLinha> &linhas, int usuarioId, const QString &tela,
                                       const QString &formulario);

} // namespace tarvix
