#pragma once
// "Pesquisar e-Protocolos": the office's e-Protocols filtered by issue period, state, client,
// tax and remark words, coloured by state, with the signature synchronisation's progress and,
// per protocol, its detail (or the history of a cancelled one), the signing link, cancellation
// and the record history. Object name "frmPesquisaProtocolo": the synchronisation finds it.

#include <QDate>
#include <QElapsedTimer>
#include <QList>

#include "forms/base/hint_forms.h"
#include "taxes/common/protocol_icons.h"
#include "taxes/search/protocol_search.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTimer;
class QTreeWidget;

namespace tarvix {

class TClientePicker;
class TCmDataSet;
class TLookUpPicker;

class TCmButton;
class TOrvIBTransaction;

class TfrmPesquisaProtocolo : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmPesquisaProtocolo(QWidget *owner = nullptr);

    // "Último mês" .. "Todos os meses"
    QButtonGroup *rgPeriodo = nullptr;
    QButtonGroup *rgClientes = nullptr;
    QGroupBox *gbIndividual = nullptr;
    QLineEdit *edtApelido = nullptr;  // the pickers' edits
    QLineEdit *edtImposto = nullptr;
    TClientePicker *pkCliente = nullptr;
    TLookUpPicker *pkImposto = nullptr;
    QLineEdit *edtObs = nullptr;
    QCheckBox *chkAssinado = nullptr;
    QCheckBox *chkNaoAssinado = nullptr;
    QCheckBox *chkCancelado = nullptr;
    QCheckBox *chkNaoEnviado = nullptr;
    QTreeWidget *Grid = nullptr;
    QMenu *PopupMenu = nullptr;
    TCmButton *btnSincronizar = nullptr;
    QLabel *lblSincronizando = nullptr;
    QLabel *pnlTempo = nullptr;
    QLabel *lblUltimaSincronizacao = nullptr;

    void SetPeriodo(int index);
    int Periodo() const;
    TFiltroProtocolo Filtro();
    void Pesquisar();
    const QList<TProtocoloPesquisa> &Protocolos() const { return rows_; }
    // The row of the grid's current line, or null.
    const TProtocoloPesquisa *Atual() const;
    QDate DataServidor() const { return dataServidor_; }
    // The portal's signing address of the current protocol.
    QString UrlAssinatura() const;

    void VisualizarClick();
    void GerarUrlClick();
    void ExportarMovimentoClick();
    void CancelarClick();
    void HistoricoClick();
    void SincronizarAssinaturas(bool forcar);

protected:
    void FormShow() override;
    void FormClose(TCloseAction &action) override;
    bool WindowMessage(const TWindowMessageEvent &message) override;
    void KeyDown(int &key, Qt::KeyboardModifiers shift) override;

private:
    void fillGrid();
    void updateLastSync();
    // Commits and starts the window's transaction again (a fresh snapshot), reopening the look-ups.
    void novaLeitura();
    bool emptyList(const QString &message);

    TOrvIBTransaction *transaction_ = nullptr;
    TCmDataSet *impostos_ = nullptr;
    QList<TProtocoloPesquisa> rows_;
    QDate dataServidor_;
    QString chaveExp_;
    QString lastObs_;
    bool pronto_ = false;
    QTimer *animacao_ = nullptr;
    qint64 inicioSinc_ = 0;
};

// The main window's hooks: whether the search is open, and opening it on the unsent protocols.
bool IsProtocolSearchOpen();
void OpenProtocolSearchNotSent();

// The picture of the protocol's state in the grid: cancelled, signed, else its nearest due date
// (a tax already due, one due within 3 days) or the plain not-signed warning.
TIconeProtocolo IconeEstadoProtocolo(const TProtocoloPesquisa &protocolo);

} // namespace tarvix
