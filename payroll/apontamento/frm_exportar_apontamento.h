#pragma once
// "Apontamento Folha": the ZO Zerure clients of a reference month with their employee counts,
// deadline, status and closing data; keeps the month in step with the portal (the download
// worker, heard through TAvisosApontamento; a failed run shows its reason), reopens a client's
// closed month on the portal and writes the ticked clients' values out for the chosen payroll
// system.

#include <QDate>
#include <QElapsedTimer>
#include <QString>

#include <vector>

#include "forms/base/hint_forms.h"
#include "registry/core/options.h"

class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarvix {

class TOrvDateEdit;

class TOrvIBTransaction;

class TfrmExportarApontamento : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmExportarApontamento(QWidget *owner = nullptr);
    ~TfrmExportarApontamento() override;

    // One row of the client query.
    struct TLinha {
        int ClienteId = 0;   // MFC.CLIENTEID: 0 when the month has no downloaded row
        QString Codigo, Nome, Observacao, Ip;
        int Funcionarios = 0, Apontados = 0;
        QDate Prazo;
        int Status = 0;
        QString StatusTexto;
        QDateTime Enviado;
    };

    TOrvDateEdit *edtData = nullptr;
    QLabel *lblMes = nullptr;
    QLabel *lblUltimaSinc = nullptr;
    QPushButton *btnSincronizar = nullptr;
    QLabel *lblSincronizando = nullptr;
    QLabel *lblTempo = nullptr;
    QTreeWidget *ListApontamento = nullptr;
    QCheckBox *chbMarcarTodos = nullptr;
    QPlainTextEdit *memObs = nullptr;
    QPushButton *btnExportar = nullptr;
    QMenu *mnuExportar = nullptr;   // "Exportar apontamento" and its systems
    QMenu *mnuLista = nullptr;      // the list's pop-up menu

    // ---- operations
    void Abrir();
    void Fechar();
    void Atualizar();
    void CarregarLista();
    void IniciarSincronizacao(bool forcar);
    void MarcarTodos(bool marcar);
    // Exports the ticked clients with the system of `tag`; an error ends the export there.
    void ExportarPara(int tag);
    // The selected client's month in the report "APONTAMENTO FOLHA" (nothing for a client
    // without a downloaded month).
    void ImprimirApontamento();
    // Asks and reopens the selected client's month on the portal.
    void ReabrirApontamento();
    // The reference month (its first day) and the server date read at opening.
    QDate Competencia() const;
    QDate Agora() const { return agora_; }
    void SetCompetencia(const QDate &date);
    const std::vector<TLinha> &Linhas() const { return linhas_; }
    // The tags of the systems' menu in their current order (-1 the separator).
    QList<int> OrdemSistemas() const;
    bool Sincronizando() const;

signals:
    // A download of the shown month failed (the message was written to the log).
    void FalhaSincronizacao(QString mensagem);

protected:
    void FormShow() override;
    void FormClose(TCloseAction &action) override;

private:
    void BuildArea();
    void LerDataServidor();
    void MostrarSincronizando();
    void SincronizacaoConcluida();
    void MostrarUltimaSincronizacao();
    void AtualizarTempo();
    void ItemAlterado(QTreeWidgetItem *item);
    void MoverSistemaParaTopo(int tag);
    void GravarSistema();
    TLinha *LinhaSelecionada();
    TOrvIBTransaction *Transacao();

    TOption option_;
    QDate agora_;
    int sistema_ = 0;
    bool carregando_ = false;
    std::vector<TLinha> linhas_;
    TOrvIBTransaction *transacao_ = nullptr;
    QTimer *animacao_ = nullptr;
    qint64 inicioSinc_ = 0;
    // The reason the last run of `falhaMes_` failed; cleared when that month runs again.
    QDate falhaMes_;
    QString falha_;
    // What the last run of `parcialMes_` left out of the reply; cleared when it runs again.
    QDate parcialMes_;
    QString parcial_;
};

} // namespace tarvix
