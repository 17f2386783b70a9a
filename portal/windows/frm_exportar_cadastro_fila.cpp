#include "portal/windows/frm_exportar_cadastro_fila.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "framework/ui/orvmessage.h"
#include "portal/windows/upload_row_view.h"
#include "registry/core/upload_queue.h"

namespace tarvix {

TfrmExportarCadastroFila::TfrmExportarCadastroFila(QWidget *owner)
    : TClsCustomDialog(owner), alive_(std::make_shared<QPointer<TfrmExportarCadastroFila>>(this))
{
    SetName(QStringLiteral("frmExportarCadastroFila"));
    SetCaption(QStringLiteral("Exportar Cadastro"));
    auto *layout = new QVBoxLayout(pnArea);
    auto *title = new QLabel(QStringLiteral("Exportar cadastros para o servidor web"), pnArea);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    memAviso = new QPlainTextEdit(pnArea);
    memAviso->setReadOnly(true);
    memAviso->setPlainText(QStringList{QStringLiteral("Essa rotina exporta os cadastros para o servidor web onde o Tarvix está "),
                                       QStringLiteral("instalado."), QStringLiteral("Os dados exportados são:"),
                                       QStringLiteral("- [ Clientes ]"),
                                       QStringLiteral("- [ Configuração dos impostos de clientes ]"),
                                       QStringLiteral("- [ Impostos ]"), QStringLiteral("- [ Usuários ]"),
                                       QStringLiteral("- [ Permissões de usuários ]"), QStringLiteral("- [ Feriados ]"),
                                       QStringLiteral("- [ Eventos Folha ]")}
                               .join(QLatin1Char('\n')));
    layout->addWidget(memAviso, 1);
    chbOtimizar = new QCheckBox(QStringLiteral("Otimizar exportação web cadastro"), pnArea);
    chbOtimizar->setChecked(true);
    layout->addWidget(chbOtimizar);
    rows_ = new QVBoxLayout;
    layout->addLayout(rows_);
    auto *cancel = new QAction(QStringLiteral("Cancelar envio"), this);
    pnArea->setContextMenuPolicy(Qt::ActionsContextMenu);
    pnArea->addAction(cancel);
    connect(cancel, &QAction::triggered, this, &TfrmExportarCadastroFila::CancelarEnvio);
    btnExportar = btnOK;
    btnExportar->setText(QStringLiteral("&Exportar web"));
    btnCancel->setText(QStringLiteral("&Fechar"));
    connect(btnExportar, &QAbstractButton::clicked, this, &TfrmExportarCadastroFila::Exportar);
    connect(btnCancel, &QAbstractButton::clicked, this, [this] { close(); });
    resize(720, 420);
    UploadQueue().RecarregaOpcoes();
}

TfrmExportarCadastroFila::~TfrmExportarCadastroFila() { *alive_ = nullptr; }

bool TfrmExportarCadastroFila::Pending() const
{
    if (!row_)
        return false;
    const TUpload *item = UploadQueue().UploadItem(row_->Index());
    return item && !item->Status.Concluido;
}

void TfrmExportarCadastroFila::Exportar()
{
    btnExportar->setEnabled(false);
    if (!Pending()) {
        delete row_;
        IUploadQueue &queue = UploadQueue();
        const int index = queue.AdicionaCadastro(chbOtimizar->isChecked());
        row_ = new TUploadRowView(queue, index,
                                  {QStringLiteral("Exportação Cadastro(Clientes, Impostos Clientes, Impostos, Usuários, "
                                                  "Permissões)")},
                                  pnArea);
        rows_->addWidget(row_);
        if (TUpload *item = queue.UploadItem(index)) {
            std::weak_ptr<QPointer<TfrmExportarCadastroFila>> alive = alive_;
            item->OnAlteracao = [alive](TUpload *) {
                const auto window = alive.lock();
                if (!window || !*window)
                    return;
                QMetaObject::invokeMethod(window->data(), &TfrmExportarCadastroFila::ItemChanged, Qt::QueuedConnection);
            };
        }
    }
    btnExportar->setEnabled(true);
}

void TfrmExportarCadastroFila::ItemChanged()
{
    if (row_)
        row_->Refresh();
}

void TfrmExportarCadastroFila::CancelarEnvio()
{
    UploadQueue().CancelaPendentes();
    ItemChanged();
}

bool TfrmExportarCadastroFila::CloseQuery()
{
    if (!Pending())
        return TClsCustomDialog::CloseQuery();
    ShowMessageBox(QStringLiteral("Atenção"),
                   QStringLiteral("ATENÇÃO!\nEssa tela não pode ser fechada pois o processo de envio de cadastro\npara "
                                  "web ainda não terminou.\n\nAguarde mais alguns minutos até o envio se completar, ou "
                                  "caso\ndesejar realmente sair da tela, cancele os envios clicando com o botão\ndireito "
                                  "do mouse sobre a lista e clique no item \"Cancelar envio\"."),
                   BoxIcon::Warning);
    return false;
}

} // namespace tarvix
