#pragma once
// "Autorizar Impostos": a client's imported taxes of the reference month, each ticked when
// authorised, with its guide attached; "&Gravar" saves the ticks and attachments in one
// transaction and sends the changed e-Protocols again; "Importar movimento" runs the office's
// importer for the client and lists what it brought. The main window keeps the window.

#include <QDate>
#include <QList>

#include "forms/base/hint_forms.h"
#include "taxes/imported/imported_taxes.h"

class QMenu;
class QPlainTextEdit;

namespace tarvix {

class TOrvDateEdit;

class TClientePicker;
class TCmButton;
class TCmCheckBox;
class TCmListView;
class TOrvIBTransaction;

class TfrmAutorizarImpostosImportados : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmAutorizarImpostosImportados(QWidget *owner = nullptr);

    TOrvDateEdit *edtDataRef = nullptr;
    // The client, chosen by code or with the locate window.
    TClientePicker *edtCliente = nullptr;
    TCmListView *ListImposto = nullptr;
    TCmCheckBox *chbMarcarDesmarcar = nullptr;
    TCmButton *CmButton3 = nullptr;
    TCmButton *btnFechar = nullptr;
    QPlainTextEdit *memLog = nullptr;
    QMenu *CmPopupMenu = nullptr;

    // Sub-items (columns) of a line.
    enum Column { ColTick, ColCodigo, ColImposto, ColReceita, ColVencimento, ColValor, ColProtocolo, ColObs,
                  ColID, ColAnexoID, ColAnexoNome, ColGuia };

    int ClienteID() const;
    void SetClienteID(int id);
    QDate DataReferencia() const;
    void SetDataReferencia(const QDate &date);
    const QList<TImpostoImportado> &Impostos() const { return impostos_; }
    bool Alterado() const;

    void CarregaListaImpostos();
    // The checks after a click on the list (or a tick of every line).
    void ListImpostoClick();
    void chbMarcarDesmarcarClick();
    // Attaches the files (several are merged into one PDF first) to the selected line.
    void AnexarArquivos(const QStringList &files);
    void AnexarArquivo1Click();
    void RemoverAnexo1Click();
    void VisualizarArquivo1Click();
    void RestaurarArquivo1Click();
    void GravaAutorizacoes();
    void bbtCancelClick();
    void CmButton3Click();
    // The files the open dialog may close with; the refusal's message, empty when accepted.
    static QString ValidaArquivosAnexo(const QStringList &files, qint64 limit, QString *caption = nullptr);

protected:
    void FormShow() override;
    void FormClose(TCloseAction &action) override;

private:
    void setDirty(bool dirty);
    bool checkLine(int row);

    TOrvIBTransaction *transaction_ = nullptr;
    QList<TImpostoImportado> impostos_;
    QList<bool> confirmados_;
    bool usaGrupoAut_ = false;
    bool pronto_ = false;
    bool checking_ = false;
};

} // namespace tarvix
