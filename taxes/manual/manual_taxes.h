#pragma once
// Taxes typed by hand (origin 'D'): the assessment period and due date a tax gets when it is
// chosen, the consistency rules of a row before it is saved, and saving and deleting a row
// (with the cancelled tax and the history of a protocol's tax).

#include <QColor>
#include <QDate>
#include <QStringList>
#include <QList>
#include <QString>

#include "platform/core/currency.h"
#include "registry/core/movement_import.h"

class QObject;

namespace tarvix {

class FbTransaction;
class TCmDataSet;
class TDataSet;
class TOrvIBTransaction;

struct TPrazoManual {
    QDate Periodo;
    QDate Vencimento;
    QDate PagarAte;  // the anticipated IRPJ/CSLL's pay-until date
};
// The assessment period and due date of a tax typed for the month. Taxes 6 and 7 get a due
// date only when the client does not use quotas or a quota was chosen (`quota` >= 0).
TPrazoManual PrazosImpostoManual(int impostoId, int ano, int mes, const TInfoImportMov &cliente, bool clienteUsaQuota,
                                 int quota, bool gpsCont);

// How the editing area looks for the chosen tax (its ID and guide kind): the edits that must be
// filled, the captions that follow the guide kind and the edits shown only for some taxes.
struct TCamposImposto {
    QStringList Obrigatorios;  // object names of the required edits
    QString RotuloBase = QStringLiteral("Base Cálculo");
    QString RotuloServico = QStringLiteral("Cód. Serviço");
    bool MostraQuota = false;
    bool Mostra13 = false;
    bool MostraAliquota = true;
};
TCamposImposto CamposDoImposto(int impostoId, int guia, bool clienteUsaQuota);

// The colour of a required edit.
inline QColor CorObrigatorio() { return QColor(199, 207, 220); }

struct TImpostoManual {
    int ID = 0;
    int ClienteID = 0;
    int ImpostoID = 0;
    int Ano = 0, Mes = 0;
    QString Origem = QStringLiteral("D");
    Currency Residuo, Base, BaseAcumulada, Valor, Aliquota, Multa, Juros, Total, RetidoFonte;
    QString CodigoServico, Quota, Obs;
    bool Atrasado = false;
    QDate Vencimento, Periodo, PagarAte;
    int AnexoID = 0;
    int ProtocoloID = 0;
    // The attachment as stored (loaded rows only): FILENAME.EXTENSION, FILESIZE, EXPIRA.
    QString AnexoNome, AnexoExpira;
    int AnexoTamanho = 0;
};

// The month's rows of the client: typed only, or of every origin.
QList<TImpostoManual> CarregaImpostosManuais(FbTransaction &transaction, int clienteId, int ano, int mes,
                                             bool todasOrigens);

// What the rules need to know of the chosen tax.
struct TCatalogoImposto {
    bool Existe = false;
    int Guia = 0;
    QString Titulo;
    bool Desativado = false;        // DESATIVACAO_DATA set
    bool DesativadoPor = false;     // DESATIVACAO_PORID set
    bool ConfiguradoCliente = false;
    bool IncideNoMes = true;        // MES<month of the period> is '1'
};
TCatalogoImposto LeCatalogoImposto(FbTransaction &transaction, int clienteId, int impostoId, const QDate &periodo);

struct TConsistencia {
    QString Mensagem;  // "< IMPOSTO > - ..."
    bool Erro = true;  // false: a warning the user may accept
    QString Controle;
};
struct TRegrasManual {
    bool ClienteUsaQuota = false;
    bool BloqueioApuracao = false;  // BLOQ_APURA
    bool ForaDosGrupos = false;     // the tax (or the one before the edit) is outside the user's groups
};
QList<TConsistencia> ValidaImpostoManual(const TImpostoManual &row, const TCatalogoImposto &imposto,
                                         const TRegrasManual &regras);

// A typed tax being changed: the data set reads the row as stored when "Alterar" begins and
// stays editing it until the save, which writes only the columns the user changed, each only
// while it still holds what was read (ERecordChanged otherwise, nothing written; ReloadRecord
// then brings in the other workstation's change and keeps the user's elsewhere).
TCmDataSet *CriaImpostoManualEmAlteracao(QObject *owner);
// Reads the row `id` into the data set on `transaction` and starts editing it; false when the
// row is gone.
bool AbreImpostoManualEmAlteracao(TCmDataSet *emAlteracao, TOrvIBTransaction *transaction, int id);
// The row as the data set holds it; the attachment's name, size and expiry come from `shown`
// while the attachment is the same.
TImpostoManual ImpostoManualDoConjunto(TDataSet *emAlteracao, const TImpostoManual &shown);

// Inserts (ID 0: from the table's generator) or updates the row, origin 'D', authorised, by
// the user; the month is the row's. An update goes through `emAlteracao`, opened on the row by
// AbreImpostoManualEmAlteracao: the columns the user changed since it was read, refused with
// ERecordChanged when another workstation changed one of them meanwhile. The caller commits.
void GravaImpostoManual(TOrvIBTransaction *transaction, TImpostoManual &row, int usuarioId,
                        TCmDataSet *emAlteracao = nullptr);
// Deletes the row and its attachment; a row of a protocol leaves its cancelled tax (REFERENCIA
// the first day of the row's reference month) and a history line. A row another workstation
// changed since `row` was read refuses it with ERecordChanged (nothing deleted); one deleted
// already is left at that (false). The caller commits.
bool ExcluiImpostoManual(TOrvIBTransaction *transaction, const TImpostoManual &row, const QString &titulo,
                         const QString &codigoCliente);

} // namespace tarvix
