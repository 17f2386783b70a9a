/*
 * Lists the invoice batch rows still waiting to go to the portal, with a tick box on each, and
 * lets the user send or delete the ticked ones. Showing the dialog runs Fill, which needs
 * Transaction set beforehand; deletions also use DeleteUrl and Options. Sending transfers nothing
 * here: Enviar puts the ticked batch IDs in Chosen and closes with mrOk, so the caller reads them
 * afterwards. Excluir deletes through dmTarvix while the dialog stays open and keeps the rows that
 * failed. UpdateState derives the counter and the two action buttons from the ticks.
 */
#include "portal/invoices/frm_envio_lote_fatura.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "framework/app/guarded_slots.h"
#include "framework/ui/orvmessage.h"
#include "portal/files/list_sort.h"
#include "portal/invoices/batch_store.h"
#include "registry/core/dm_tarvix.h"

namespace tarvix {

namespace {

// Codes and invoice numbers compare as numbers, dates as dates, the rest as text.
const QList<TColumnOrder> kBatchOrders = {TColumnOrder::Text,   TColumnOrder::Number, TColumnOrder::Text,
                                          TColumnOrder::Number, TColumnOrder::Date,   TColumnOrder::Text,
                                          TColumnOrder::Date};

} // namespace

TfrmEnvioLoteFatura::TfrmEnvioLoteFatura(QWidget *owner) : TClsCustomDialog(owner)
{
    SetName(QStringLiteral("frmEnvioLoteFatura"));
    SetCaption(QStringLiteral("Envio de Lote de Faturas Emitidas"));
    auto *layout = new QVBoxLayout(pnArea);
    chbMarcarDesmarcar = new QCheckBox(QStringLiteral("Marcar/Desmarcar todos"), pnArea);
    layout->addWidget(chbMarcarDesmarcar);
    ListFatura = new QTreeWidget(pnArea);
    ListFatura->setRootIsDecorated(false);
    ListFatura->setHeaderLabels({QString(), QStringLiteral("Código"), QStringLiteral("Cliente"),
                                 QStringLiteral("Fatura No."), QStringLiteral("Vencimento"),
                                 QStringLiteral("Emitido por"), QStringLiteral("Data/Hora")});
    // Seven widths for seven columns; the header labels, kBatchOrders and the texts built in Fill
    // follow the same order, so a new column has to go into all four.
    const int widths[] = {26, 65, 175, 65, 70, 200, 150};
    for (int c = 0; c < 7; ++c)
        ListFatura->setColumnWidth(c, widths[c]);
    // Report style with grid lines; a click anywhere in a row selects the whole row.
    ListFatura->header()->setStretchLastSection(false);
    ListFatura->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListFatura->setAllColumnsShowFocus(true);
    ListFatura->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListFatura->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid palette(midlight); "
                                             "border-bottom: 1px solid palette(midlight); }"));
    SortOnHeaderClicks(ListFatura);
    layout->addWidget(ListFatura, 1);
    lblContagem = new QLabel(pnArea);
    layout->addWidget(lblContagem);
    btnOK->setText(QStringLiteral("&Enviar"));
    bbtDelete = new TCmButton(pnlButtons);
    bbtDelete->setText(QStringLiteral("&Excluir"));
    // The delete button goes second in the button row; if the panel has another kind of layout,
    // the button is created but not placed by it.
    if (auto *row = qobject_cast<QHBoxLayout *>(pnlButtons->layout()))
        row->insertWidget(1, bbtDelete);
    btnCancel->setText(QStringLiteral("&Fechar"));
    SetButtonModalResult(btnCancel, mrCancel);
    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, &TfrmEnvioLoteFatura::Enviar);
    ConnectGuarded(bbtDelete, &QAbstractButton::clicked, this, &TfrmEnvioLoteFatura::Excluir);
    ConnectGuarded(ListFatura, &QTreeWidget::itemChanged, this, [this] { UpdateState(); });
    // clicked fires for the user's clicks but not for setChecked calls from code. The last
    // UpdateState covers a list where no tick changed and so no itemChanged came.
    ConnectGuarded(chbMarcarDesmarcar, &QCheckBox::clicked, this, [this](bool on) {
        for (int i = 0; i < ListFatura->topLevelItemCount(); ++i)
            SetChecked(i, on);
        UpdateState();
    });
    resize(820, 460);
}

void TfrmEnvioLoteFatura::DoShow()
{
    TClsCustomDialog::DoShow();
    Fill();
}

void TfrmEnvioLoteFatura::Fill()
{
    // Building a row sets its check state and data, which would emit itemChanged and recount the
    // whole list each time. The blocker lasts to the end of the method, so the counter and buttons
    // are refreshed by the direct UpdateState call.
    const QSignalBlocker block(ListFatura);
    ListFatura->clear();
    if (Transaction)
        for (const TPendingBatch &row : LoadPendingBatches(Transaction)) {
            auto *item = new TOrderedListItem(ListFatura, QStringList{QString(), row.Codigo, row.Nome, row.NumeroFatura,
                                                                row.Vencimento.toString(QStringLiteral("dd/MM/yyyy")),
                                                                row.EmitidoPor,
                                                                row.Criado.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))},
                                                    kBatchOrders);
            item->setCheckState(0, Qt::Unchecked);
            // The first column carries the batch ID, file ID and invoice ID in three roles: Enviar
            // reads the first, Excluir the second.
            item->setData(0, Qt::UserRole, row.ID);
            item->setData(0, Qt::UserRole + 1, row.ArquivoId);
            item->setData(0, Qt::UserRole + 2, row.FaturaId);
        }
    KeepListSorted(ListFatura);
    UpdateState();
}

void TfrmEnvioLoteFatura::SetChecked(int row, bool checked)
{
    ListFatura->topLevelItem(row)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TfrmEnvioLoteFatura::UpdateState()
{
    int ticked = 0;
    for (int i = 0; i < ListFatura->topLevelItemCount(); ++i)
        ticked += ListFatura->topLevelItem(i)->checkState(0) == Qt::Checked ? 1 : 0;
    lblContagem->setText(QStringLiteral("Existe(m) %1 fatura(s) selecionada(s) do total de %2.")
                             .arg(ticked)
                             .arg(ListFatura->topLevelItemCount()));
    btnOK->setEnabled(ticked > 0);
    bbtDelete->setEnabled(ticked > 0);
}

void TfrmEnvioLoteFatura::Enviar()
{
    // Starts from empty so that a second attempt doesn't add to the IDs of the first.
    Chosen.clear();
    for (int i = 0; i < ListFatura->topLevelItemCount(); ++i)
        if (ListFatura->topLevelItem(i)->checkState(0) == Qt::Checked)
            Chosen << ListFatura->topLevelItem(i)->data(0, Qt::UserRole).toInt();
    if (Chosen.isEmpty()) {
        ShowMessageBox(QStringLiteral("Atenção!"),
                       QStringLiteral("Selecione a(s) fatura(s) que deseja enviar e tente novamente."), BoxIcon::Warning);
        return;
    }
    SetModalResult(mrOk);
}

void TfrmEnvioLoteFatura::Excluir()
{
    if (!dmTarvix || !Transaction)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    btnOK->setEnabled(false);
    bbtDelete->setEnabled(false);
    btnCancel->setEnabled(false);
    int i = 0;
    // The index moves on only when the row stays. If row 1 of 0, 1, 2 is removed, the old row 2
    // becomes row 1 and is looked at next with i still 1.
    while (i < ListFatura->topLevelItemCount()) {
        QTreeWidgetItem *item = ListFatura->topLevelItem(i);
        const int arquivoId = item->data(0, Qt::UserRole + 1).toInt();
        int flags = 0;
        if (item->checkState(0) == Qt::Checked && arquivoId > 0) {
            // A failure counts as not removed, so one bad file doesn't stop the rows after it.
            try {
                flags = dmTarvix->DeleteWebFile(DeleteUrl, arquivoId, Transaction, Options, true, Name());
            } catch (const std::exception &) {
                flags = 0;
            }
        }
        if (flags & dwfRemovedFromBatch)
            delete ListFatura->takeTopLevelItem(i);
        else
            ++i;
    }
    // Removed rows are gone by now, so a tick still standing marks a row that was not taken out of
    // its batch.
    bool left = false;
    for (int r = 0; r < ListFatura->topLevelItemCount(); ++r)
        left = left || ListFatura->topLevelItem(r)->checkState(0) == Qt::Checked;
    QApplication::restoreOverrideCursor();
    if (left)
        ShowMessageBox(QStringLiteral("Atenção!"),
                       QStringLiteral("Verifique se sua máquina está navegando na internet, essa rotina\nnão conseguiu "
                                      "sincronizar a exclusão do(s) arquivo(s) na web.\nDepois de verificar sua internet, "
                                      "tente excluir novamente."),
                       BoxIcon::Warning);
    btnCancel->setEnabled(true);
    // Taking rows out emits no itemChanged, so the count and the two action buttons, disabled
    // above, are worked out again here.
    UpdateState();
}

} // namespace tarvix
