#pragma once
// "Visualizar confirmação de leitura" (TfrmVisualizarLoteFatura): which files the clients' users
// viewed, listed by folder, by invoice number, issue or due date (with the invoicing tables), or
// for the copies of one file sent to many clients. Works on a read-committed transaction of its
// own, rolled back at close.

#include <QDate>

#include "forms/base/hint_forms.h"
#include "portal/invoices/invoicing_schema.h"
#include "registry/core/options.h"

class QLabel;
class QLineEdit;
class QTimer;
class QRadioButton;
class QTreeWidget;
class QWidget;

namespace tarvix {

class TCmButton;
class TCmQuery;
class TCmRadioGroup;
class TCmTavinEdit;
class TOrvIBTransaction;

enum class TViewerFilter { Numero, Emissao, Vencimento, Pasta };

struct TViewerQuery {
    int ParentAnexoId = 0;
    TViewerFilter Filter = TViewerFilter::Pasta;
    int Status = 1;  // 0 viewed, 1 not viewed, 2 all
    bool Gate162 = false;
};
// The statement of the viewer; values are bound (:ANEXO_PAIID, :CATEGORIA, :NUM_INICIO...).
QString BuildViewerSql(const TViewerQuery &query);

class TfrmVisualizarLoteFatura : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmVisualizarLoteFatura(QWidget *owner = nullptr);
    ~TfrmVisualizarLoteFatura() override;

    QWidget *grpPesquisa = nullptr;  // " Parametros para pesquisa "
    TCmRadioGroup *rdgStatus = nullptr;  // "Visualizados", "Não Visualizados", "Todos"
    QWidget *grpFiltro = nullptr;        // "Escolha o filtro"
    QRadioButton *rdbFatura = nullptr, *rdbEmissao = nullptr, *rdbVencto = nullptr, *rdbPasta = nullptr;
    QLineEdit *edtNumIni = nullptr, *edtNumFim = nullptr;
    QLineEdit *edtEmissaoIni = nullptr, *edtEmissaoFim = nullptr;
    QLineEdit *edtVenctoIni = nullptr, *edtVenctoFim = nullptr;
    // The chosen folder: the current row of CATEGORIA, picked through the find window over its titles.
    TCmTavinEdit *edtPasta = nullptr;
    TCmButton *btnPasta = nullptr;
    TCmQuery *CATEGORIA = nullptr;
    TCmButton *btnPesquisar = nullptr;
    QTreeWidget *CmListView = nullptr;
    QLabel *imgVisualizados = nullptr, *imgNaoVisualizados = nullptr;  // the legend's pictures
    // The synchronisation display.
    TCmButton *btnSincronizar = nullptr;
    QLabel *lblSincronizando = nullptr;
    QLabel *pnlTempo = nullptr;
    QLabel *lblUltimaSinc = nullptr;
    QTimer *CmTimerAnime = nullptr;

    void MostrarArquivosDoPai(int parentAnexoId);
    void Pesquisar();
    // Deletes the selected files on the portal (and locally as the portal and the views allow).
    void ExcluirSelecionados();
    TViewerFilter Filter() const;
    // The ID of CATEGORIA's current row; 0 when there is none.
    int ChosenFolder() const;

protected:
    void FormCreate() override;
    void DoShow() override;
    void FormClose(TCloseAction &action) override;
    bool WindowMessage(const TWindowMessageEvent &message) override;

private:
    bool Excluir(int arquivoId, int anexoId, const QString &codigo, const QString &descricao);
    void RestoreFilters();
    void StoreFilters();
    void MostrarSincronizando();
    void FimSincronizacao();
    void AtualizarUltimaSincronizacao();

    TOrvIBTransaction *transaction_ = nullptr;
    TOption option_;
    TInvoicingGates gates_;
    int parentAnexoId_ = 0;
};

} // namespace tarvix
