/*
 * A dialog that puts an export of the registers into the upload queue and shows it as one row.
 * Exportar adds the item, builds its row and sets the item's change callback, which leads back to
 * ItemChanged to refresh the row. The window keeps no progress of its own: Pending asks the queue
 * by the row's index, and both a new export and closing wait until it says no.
 */
#include "portal/windows/frm_exportar_cadastro_fila.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "controls/common/menu_keys.h"
#include "framework/app/guarded_slots.h"
#include "framework/ui/orvmessage.h"
#include "registry/upload/upload_close_refusal.h"
#include "registry/upload/upload_grid_header.h"
#include "registry/upload/upload_row_view.h"
#include "registry/core/upload_queue.h"

namespace tarvix {

namespace {
// In pixels. The grid's fixed height and the row's height both come from it, so they stay in step.
constexpr int kRegisterUploadRowHeight = 21;
} // namespace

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
    // The progress grid: its header and room for two rows of 21 pixels.
    hdrUpload = new TUploadGridHeader({{QStringLiteral("Código"), 70, false},
                                       {QStringLiteral("Razão Social / Nome"), 260, false},
                                       {QStringLiteral("Ref.:"), 56, false},
                                       {QStringLiteral("Progresso Upload"), 265, false}},
                                      pnArea);
    hdrUpload->setObjectName(QStringLiteral("hdrUpload"));
    layout->addWidget(hdrUpload);
    grdUpload = new QFrame(pnArea);
    grdUpload->setObjectName(QStringLiteral("grdUpload"));
    grdUpload->setFrameShape(QFrame::StyledPanel);
    // A frame line lies above and below the rows: with a frame 1 pixel wide this gives 42 + 2 =
    // 44.
    grdUpload->setFixedHeight(2 * kRegisterUploadRowHeight + 2 * grdUpload->frameWidth());
    rows_ = new QVBoxLayout(grdUpload);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    // Takes the spare height, so that a row inserted before it sits at the top.
    rows_->addStretch(1);
    layout->addWidget(grdUpload);
    hdrUpload->SpanRowsOf(grdUpload);
    auto *cancel = new QAction(QStringLiteral("Cancelar envio"), this);
    // With this policy Qt builds the context menu from the actions added to pnArea, so no menu is
    // made here.
    pnArea->setContextMenuPolicy(Qt::ActionsContextMenu);
    pnArea->addAction(cancel);
    OpenMenuByKeys(grdUpload, pnArea);
    ConnectGuarded(cancel, &QAction::triggered, this, &TfrmExportarCadastroFila::CancelarEnvio);
    // The base dialog's two buttons are reused under new captions; btnExportar and btnOK are the
    // same button.
    btnExportar = btnOK;
    btnExportar->setText(QStringLiteral("&Exportar web"));
    btnCancel->setText(QStringLiteral("&Fechar"));
    ConnectGuarded(btnExportar, &QAbstractButton::clicked, this, &TfrmExportarCadastroFila::Exportar);
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { close(); });
    resize(720, 460);
    UploadQueue().RecarregaOpcoes();
}

// The queue's item may outlive the window and still hold its callback. Clearing the pointer first
// makes a callback during the teardown return early; once alive_ is gone, the callback's weak
// pointer no longer locks.
TfrmExportarCadastroFila::~TfrmExportarCadastroFila() { *alive_ = nullptr; }

// False before the first export, once the item is finished, and also when the queue no longer has
// an item at that index, so a lost item does not keep the window open.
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
    // While an export is unfinished a press adds nothing, and its row stays.
    if (!Pending()) {
        // Removes the row of the finished export, so the grid shows one at a time; on the first
        // press there is none and the delete does nothing.
        delete row_;
        IUploadQueue &queue = UploadQueue();
        const int index = queue.AdicionaCadastro(chbOtimizar->isChecked());
        row_ = new TUploadRowView(queue, index,
                                  {QStringLiteral("Exportação Cadastro(Clientes, Impostos Clientes, Impostos, Usuários, "
                                                  "Permissões)")},
                                  pnArea);
        row_->setFixedHeight(kRegisterUploadRowHeight);
        row_->AlignTo(hdrUpload);
        // Position 0 lies before the stretch. The layout also makes grdUpload the row's parent in
        // place of pnArea.
        rows_->insertWidget(0, row_);
        if (TUpload *item = queue.UploadItem(index)) {
            // A weak pointer, so that the callback kept in the item does not hold the window's
            // marker alive after the window.
            std::weak_ptr<QPointer<TfrmExportarCadastroFila>> alive = alive_;
            item->OnAlteracao = [alive](TUpload *) {
                const auto window = alive.lock();
                if (!window || !*window)
                    return;
                InvokeGuarded(window->data(), &TfrmExportarCadastroFila::ItemChanged);
            };
        }
    }
    btnExportar->setEnabled(true);
}

// Goes by the current row, whichever item called: a late change of an earlier export just
// refreshes the row shown now.
void TfrmExportarCadastroFila::ItemChanged()
{
    if (row_)
        row_->Refresh();
}

void TfrmExportarCadastroFila::CancelarEnvio()
{
    // The call names no item: it concerns the queue's pending uploads, not just the one shown
    // here.
    UploadQueue().CancelaPendentes();
    ItemChanged();
}

bool TfrmExportarCadastroFila::CloseQuery()
{
    if (!Pending())
        return TClsCustomDialog::CloseQuery();
    // The second text repeats the caption of the menu action made in the constructor, so a change
    // to one needs the same change to the other.
    ShowMessageBox(QStringLiteral("Atenção"),
                   UploadCloseRefusalText(QStringLiteral("cadastro"), QStringLiteral("Cancelar envio")),
                   BoxIcon::Warning);
    return false;
}

} // namespace tarvix
