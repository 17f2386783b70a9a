#pragma once
// "Impostos Manuais": the taxes of a client's month typed by hand (origin 'D', authorised at
// once), each with its guide file; the assessment period and due date follow the chosen tax;
// changing or deleting a tax of an e-Protocol records it in the protocol's history and sends
// the protocol again. The main window keeps the window.

#include <QDate>
#include <QHash>
#include <QList>

#include "forms/base/hint_forms.h"
#include "taxes/manual/manual_taxes.h"

class QCheckBox;
class QFormLayout;
class QSplitter;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;

namespace tarvix {

class TClientePicker;
class TOrvDateEdit;
class TCmButton;
class TCmTavinDate;
class TCmTavinFloat;
class TCmDataSet;
class TDataSet;
class ERecordChanged;
class TLookUpPicker;
class TOrvIBTransaction;

class TfrmLancarImpostos : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmLancarImpostos(QWidget *owner = nullptr);

    TOrvDateEdit *edtDataRef = nullptr;
    TClientePicker *edtCliente = nullptr;
    QCheckBox *chbListaImpostos = nullptr;
    QCheckBox *chbVisualizarImpostos = nullptr;
    QTreeWidget *Grid = nullptr;
    // The grid's pane and the edits' pane side by side: the grid takes the room its columns
    // need, the edits the rest but never less than they need (until the user moves it).
    QSplitter *splGrid = nullptr;
    QWidget *pnlEdicao = nullptr;
    // The tax by its ID, or with the locate window "Pesquisa de Impostos".
    TLookUpPicker *edtImposto = nullptr;
    TCmDataSet *IMPOSTO = nullptr;
    // Dates typed as digits (the slashes come by themselves), amounts that take only numbers.
    TCmTavinDate *edtPeriodoApuracao = nullptr, *edtVencimento = nullptr, *edtPagarAte = nullptr;
    TCmTavinFloat *edtResiduo = nullptr, *edtBaseCalculo = nullptr, *edtBaseCalcAcum = nullptr, *edtValor = nullptr;
    TCmTavinFloat *edtAliq = nullptr, *edtValorMulta = nullptr, *edtValorJuros = nullptr;
    TCmTavinFloat *edtValorTotal = nullptr, *edtRetido = nullptr;
    QLineEdit *edtCodServ = nullptr;
    QComboBox *edtQuota = nullptr;
    QCheckBox *chbAtrasado = nullptr, *chb13 = nullptr;
    QPlainTextEdit *memObs = nullptr;
    QLabel *lblAnexo = nullptr, *lblTamanho = nullptr, *lblExpira = nullptr;
    TCmButton *btnSalvarAnexo = nullptr, *btnVisualizar = nullptr;
    TCmButton *btnAnexo = nullptr, *bbtNew = nullptr, *bbtModify = nullptr, *bbtDelete = nullptr;

    int ClienteID() const;
    void SetClienteID(int id);
    QDate DataReferencia() const;
    void SetDataReferencia(const QDate &date);
    bool Editando() const { return editando_; }
    const QList<TImpostoManual> &Linhas() const { return rows_; }

    void Carrega();
    void Novo();
    // The current line into the edits for a change; false when the rules refuse it.
    bool Alterar();
    void Excluir();
    // Validates and saves the edits; true when saved.
    bool Gravar();
    // "C&ancelar" (its button, Alt+A, Esc): drops the tax being typed once the user confirms.
    void CancelarPerguntando();
    // Drops the tax being typed, asking nothing.
    void Cancelar();
    // The tax chosen in the edit: period, due date and the required edits follow it.
    void PreparaCamposImposto();
    // Paints the required edits (CorObrigatorio), captions and shows the edits of the chosen
    // tax's guide kind.
    void AplicaCamposImposto();
    void AnexarArquivos(const QStringList &files);
    // The attachment group (name, size, expiry, restore and view buttons) for the row.
    void MostraGrupoAnexo(const TImpostoManual &row);
    // The edits as a row (the month is the reference date's).
    TImpostoManual Edicao() const;

protected:
    void FormShow() override;
    void FormClose(TCloseAction &action) override;

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void MantemEdicoesNoLugar();
    void AjustaPainelGrade();
    void CarregaImpostos();
    // Writes the edited row, its log lines and commits (run again whole after a lost connection).
    void GravaEdicao(TImpostoManual &row, const QString &titulo);
    // Drops what the transaction holds (after a failed save or deletion, or a cancel); a server
    // still away is logged and left to the next action.
    void DesfazTransacaoSemAviso();
    // After a save refused because another workstation changed the row: on "Sim", the edits show
    // the row as stored now, keeping what the user changed where the other did not.
    void OfereceRecarregar(const ERecordChanged &changed);
    void PreencheEdicoes(const TImpostoManual &row);
    void SetEditando(bool editing);
    int LinhaAtual() const;
    TInfoImportMov ContextoCliente() const;
    bool NosGrupos(int impostoId) const;
    // Whether the lookup's window offers the tax.
    bool ImpostoOferecido(TDataSet *imposto) const;

    TOrvIBTransaction *transaction_ = nullptr;
    // The row "Alterar" read, editing until Gravar or Cancelar.
    TCmDataSet *emAlteracao_ = nullptr;
    QList<TImpostoManual> rows_;
    TImpostoManual editado_;
    TImpostoManual anexoMostrado_;
    bool editando_ = false;
    bool protocoloAlterado_ = false;
    bool usaGrupoAut_ = false;
    bool bloqueioApuracao_ = false;
    bool gpsCont_ = false;
    bool filling_ = false;
    bool paneMovedByUser_ = false;
    int linhaGravada_ = 0;  // the row Gravar saved, current once the grid is loaded again
    QList<int> grupos_;
    QHash<int, QString> titulos_, receitas_;
    QFormLayout *formEdicao_ = nullptr;
};

} // namespace tarvix
