/*
 * Presents a list of generated protocols as a modal window with a four-column grid and a close
 * button. The constructor builds the empty grid, Carrega turns the records into lines, and the
 * free function runs both in that order before showing the window. The window works on the list
 * handed to it and reads nothing from the database.
 */
#include "taxes/eprotocol/frm_protocolos_gerados.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/simple/tree_fill.h"
#include "controls/labels/cm_panel.h"
#include "framework/app/guarded_slots.h"

namespace tarvix {

TfrmProtocolosGerados::TfrmProtocolosGerados(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmProtocolosGerados"));
    SetCaption(QStringLiteral("e-Protocolos Gerados"));
    resize(640, 400);
    auto *layout = new QVBoxLayout(pnArea);
    GridProtocolos = new QTreeWidget(pnArea);
    GridProtocolos->setObjectName(QStringLiteral("GridProtocolos"));
    GridProtocolos->setRootIsDecorated(false);
    GridProtocolos->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridProtocolos->setHeaderLabels({QStringLiteral("e-Protocolo"), QStringLiteral("Emissão"), QStringLiteral("Código"),
                                     QStringLiteral("Nome")});
    GridProtocolos->header()->resizeSection(3, 300);
    layout->addWidget(GridProtocolos);
    // There is nothing to confirm here, so the cancel button alone stays and serves as the close
    // button.
    btnOK->hide();
    btnCancel->setText(QStringLiteral("&Fechar"));
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

void TfrmProtocolosGerados::Carrega(const QList<TProtocoloGerado> &gerados)
{
    // The column numbers follow the heading order set in the constructor, so both change together.
    // An invalid emission date leaves its cell empty.
    FillTreeList(GridProtocolos, gerados, [](const TProtocoloGerado &g, QTreeWidgetItem &line) {
        line.setText(0, QString::number(g.ProtocoloID));
        line.setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        line.setText(1, g.Emissao.toString(QStringLiteral("dd/MM/yyyy")));
        line.setText(2, g.Codigo);
        line.setText(3, g.Nome);
    });
}

void MostraProtocolosGerados(const QList<TProtocoloGerado> &gerados, QWidget *owner)
{
    TFormPtr<TfrmProtocolosGerados> form(CreateForm<TfrmProtocolosGerados>(owner));
    form->Carrega(gerados);
    form->ShowModal();
}

} // namespace tarvix
