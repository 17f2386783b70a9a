#pragma once
// A client's configuration (the CLIENTE columns the tax and payroll-event features read, its
// work places and its documents for recognising files) with the rules of its window, read and
// written over a transaction of the caller with every value bound.

#include <functional>

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tarvix {

class TOrvIBTransaction;

struct TDocumentoReconhecimento {
    int TIPO_DOC = 0; // 1 CPF, 2 CNPJ, 3 CEI, 4 CAEPF, 5 CNO, 6 NIT/PIS/PASEP
    QString DOCUMENTO;
    bool operator==(const TDocumentoReconhecimento &) const = default;
};

// "CPF", "CNPJ", ... for 1 to 6; empty otherwise.
QString TipoDocumentoNome(int tipo);

// The documents stored in DOC_RECONHECIMENTO. `valido` is false when the text is neither blank
// nor a JSON array; the list is then empty and the text must not be written over unasked.
QList<TDocumentoReconhecimento> DocumentosFromJson(const QString &text, bool *valido = nullptr);
// The indented JSON array of the documents ("[]" for none).
QString DocumentosToJson(const QList<TDocumentoReconhecimento> &documentos);

struct TClientConfig {
    int ID = 0;
    QString IMPORTAR_DADOS; // '1' released for the portal and the importers
    QString CAE, CI;
    QVariant CODIGO_GRUPO_CAE, CODIGO_GRUPO_ICMS_ST, CODIGO_GRUPO_ISS; // null when empty
    QString UTILIZA_QUOTA;          // '1' / '0'
    QString CONSOLIDAR_MAT_FIL;     // 'S' / 'N'
    QString INSTITUICAO_FINANCEIRA; // 'S' / 'N'
    QString APONTAMENTO_UTILIZA;    // 'S' / 'N'
    QDate APONTAMENTO_INICIO;
    QVariant APONTAMENTO_DIA_LIMITE, APONTAMENTO_DIA_NOTIFICACAO; // null when empty
    QList<TDocumentoReconhecimento> Documentos;
    // Read only: the client as the window shows it.
    QString CODIGO, NOME, CNPJ_CPF;
    int TIPOPESSOA = 0;
    // DOC_RECONHECIMENTO as read when it was not a JSON array: kept unless documents are added.
    QString DocumentosIlegiveis;
};

struct TConfigMessage {
    QString Text;
    QString Control; // the edit the message points at
    bool operator==(const TConfigMessage &) const = default;
};

// Whether the group edits (and their checks) apply for the office's DIR_SISTEMA.
bool GruposAplicaveis(const QString &dirSistema);
// The consolidation box is enabled only for a company's head office (branch "0001").
bool ConsolidacaoPermitida(int tipoPessoa, const QString &cnpjCpf);
// The window's rules in their order. `grupoCaeExiste`/`grupoIssExiste` answer whether a group
// code is in GRUPO_CAE/GRUPO_ISS; they are asked only when the groups apply.
QList<TConfigMessage> ValidarConfiguracao(const TClientConfig &config, const QString &dirSistema,
                                          const std::function<bool(int)> &grupoCaeExiste,
                                          const std::function<bool(int)> &grupoIssExiste);

// Reads one client's configuration; raises a Portuguese error when the client does not exist.
TClientConfig ReadClientConfig(TOrvIBTransaction *transaction, int clientId);
// Writes the configuration in `transaction` (the caller commits). APONTAMENTO_INICIO becomes the
// first day of its month when the client enters payroll events; DOC_RECONHECIMENTO is written
// from the documents, or kept as read when it was not legible and no document was given.
void SaveClientConfig(TOrvIBTransaction *transaction, const TClientConfig &config);

// ---- work places (LOCAL), written in the caller's transaction with a user-log row each

struct TLocal {
    int ID = 0; // 0: added on screen, not stored yet
    QString CODIGO, LOCAL, DESATIVADO;
    bool operator==(const TLocal &) const = default;
};

QList<TLocal> ReadLocais(TOrvIBTransaction *transaction, int clientId);
// The messages for adding a place (empty: it may be added), all at once.
QList<TConfigMessage> ValidarLocal(const QList<TLocal> &locais, const QString &codigo, const QString &nome);
// Validates and inserts the place (DESATIVADO 'N'); raises with the messages joined when refused.
int AdicionaLocal(TOrvIBTransaction *transaction, int clientId, const QString &codigo, const QString &nome,
                  const QString &tela, const QString &formName);
void DesativaLocal(TOrvIBTransaction *transaction, int clientId, const TLocal &local, bool desativar,
                   const QString &tela, const QString &formName);
// Deletes the place only while it holds what `local` read: raises ERecordChanged when another
// workstation changed it meanwhile; a place already deleted is left so, without a log row.
void ExcluiLocal(TOrvIBTransaction *transaction, int clientId, const TLocal &local, const QString &tela,
                 const QString &formName);

// The client's places as the window shows them (`shown`) stored over those it read (`read`),
// with a user-log row each: the places taken off are deleted, those deactivated or reactivated
// set so, those added inserted (a code the client holds already is refused with "Código já
// existente."). A place another workstation changed since it was read and the user took off
// refuses the save (ERecordChanged).
void SaveLocais(TOrvIBTransaction *transaction, int clientId, const QList<TLocal> &read, const QList<TLocal> &shown,
                const QString &tela, const QString &formName);
// What the window shows after a refused save: the places stored, with the user's own changes
// wherever the other workstation left the place as it was read, and the places the user added
// whose code nobody took meanwhile.
QList<TLocal> ReloadedLocais(const QList<TLocal> &read, const QList<TLocal> &shown, const QList<TLocal> &stored);

} // namespace tarvix
