/*
 * Shows the companies a portal user can serve as a checkable list, where they are ticked, unticked
 * or marked as deactivated. It works straight on the caller's list through a borrowed pointer, so
 * each accepted change is in the caller's data at once, before the dialog closes. SetEmpresas
 * fills the view and ties each item to its company by index; the event handlers use that index to
 * find the company again. On a tick change, one handler may veto it, then another stores it and
 * redraws the row.
 */
#include "registry/clientcfg/frm_cad_usuarios_empresas.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "controls/simple/cm_list_view.h"
#include "framework/app/guarded_slots.h"
#include "framework/ui/orvmessage.h"
#include "registry/core/dm_common.h"

namespace tarvix {

namespace {

const QString kNaoPodeExcluir = QStringLiteral(
    "Este usuário não pode ser excluído pois ele provavelmente já\nassinou algum e-Protocolo ou visualizou algum "
    "arquivo.\n\nEntretando você poderá desativar o usuário, para tanto clique \ncom o botão direito do mouse em cima "
    "da empresa e clique no menu \"Desativar\".");

} // namespace

TfrmCadUsuariosEmpresas::TfrmCadUsuariosEmpresas(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmCadUsuariosEmpresas"));
    SetCaption(QStringLiteral("Selecione as empresas que o usuário terá acesso"));
    resize(640, 420);
    auto *layout = new QVBoxLayout(pnArea);
    ListEmpresas = new TCmListView(pnArea);
    ListEmpresas->setObjectName(QStringLiteral("ListEmpresas"));
    ListEmpresas->AddColumn(QString(), 30);
    ListEmpresas->AddColumn(QStringLiteral("Código"), 80);
    ListEmpresas->AddColumn(QStringLiteral("CNPJ/CPF"), 170);
    ListEmpresas->AddColumn(QStringLiteral("Razão Social/Nome"), 340);
    ListEmpresas->SetCheckboxes(true);
    layout->addWidget(ListEmpresas);
    CmPopupMenu = new QMenu(ListEmpresas);
    Command1 = CmPopupMenu->addAction(QStringLiteral("Desativar"));
    ListEmpresas->SetPopupMenu(CmPopupMenu);
    ConnectGuarded(CmPopupMenu, &QMenu::aboutToShow, this, [this] { CmPopupMenuPopup(); });
    ConnectGuarded(Command1, &QAction::triggered, this, [this] { Command1Click(); });
    ListEmpresas->OnColumnClick = [this](QObject *, int column) { ListEmpresasColumnClick(column); };
    ListEmpresas->OnChanging = [this](QObject *, QTreeWidgetItem *item, bool &allow) { ListEmpresasChanging(item, allow); };
    ListEmpresas->OnChange = [this](QObject *, QTreeWidgetItem *item) { ListEmpresasChange(item); };
    // Both buttons only close the dialog: the ticks made stay in effect.
    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, [this] { SetModalResult(mrOk); });
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

// The list is borrowed, not copied, so it must outlive its use here. Call this again after adding,
// removing or reordering entries, because the items hold indexes into it. A null list gives an
// empty view.
void TfrmCadUsuariosEmpresas::SetEmpresas(QList<TEmpresaUsuario> *empresas, int clienteAtual)
{
    empresas_ = empresas;
    clienteAtual_ = clienteAtual;
    Carregar();
}

void TfrmCadUsuariosEmpresas::Carregar()
{
    // While this is set the tick handlers return at once, so filling the view neither asks about
    // removals nor writes to the companies.
    loading_ = true;
    ListEmpresas->Clear();
    for (int i = 0; empresas_ && i < empresas_->size(); ++i) {
        const TEmpresaUsuario &e = (*empresas_)[i];
        QTreeWidgetItem *item = ListEmpresas->AddItem(
            QString(), {e.Codigo, ClientDocumentText(e.TipoPessoa, e.CnpjCpf), e.Nome});
        // Sorting moves the items but not the companies, so the item's row could not be used to
        // find its entry.
        item->setData(0, Qt::UserRole, i);
        ListEmpresas->SetChecked(item, e.Marcada || e.ClienteId == clienteAtual_);
        Desenhar(item);
    }
    loading_ = false;
}

int TfrmCadUsuariosEmpresas::Marcadas() const
{
    int count = 0;
    // The current client counts even when its Marcada is false, as loading ticks its item without
    // storing that. With clients 10, 20 and 30, only 20 marked and 10 current, the result is 2.
    for (int i = 0; empresas_ && i < empresas_->size(); ++i)
        count += (*empresas_)[i].Marcada || (*empresas_)[i].ClienteId == clienteAtual_;
    return count;
}

// The pointer leads into the caller's list, so writes through it change the caller's data; don't
// keep it across a change to that list's size.
TEmpresaUsuario *TfrmCadUsuariosEmpresas::EmpresaDe(QTreeWidgetItem *item) const
{
    if (!item || !empresas_)
        return nullptr;
    const int index = item->data(0, Qt::UserRole).toInt();
    return index >= 0 && index < empresas_->size() ? &(*empresas_)[index] : nullptr;
}

void TfrmCadUsuariosEmpresas::Desenhar(QTreeWidgetItem *item)
{
    const TEmpresaUsuario *e = EmpresaDe(item);
    const bool ticked = ListEmpresas->Checked(item);
    for (int c = 0; c < ListEmpresas->ColumnCount(); ++c) {
        QFont font = item->font(c);
        font.setBold(ticked);
        // Marca survives unticking, so a deactivated company loses the strike-out when unticked
        // and gets it back when ticked again.
        font.setStrikeOut(ticked && e && e->Marca == u"T");
        item->setFont(c, font);
    }
}

void TfrmCadUsuariosEmpresas::ListEmpresasChanging(QTreeWidgetItem *item, bool &allow)
{
    TEmpresaUsuario *e = EmpresaDe(item);
    // The item already shows the new state: ticking is always allowed.
    if (loading_ || !e || ListEmpresas->Checked(item))
        return;
    if (e->ClienteId == clienteAtual_) {
        allow = false; // the current company is always ticked
        return;
    }
    // Only a company with a QtdUser above zero needs the callback's consent to be unticked; the
    // others skip the question.
    if (e->QtdUser > 0 && PodeRemover && !PodeRemover(*e)) {
        ShowMessageBox(QStringLiteral("ATENÇÃO!"), kNaoPodeExcluir, BoxIcon::Warning);
        allow = false;
    }
}

void TfrmCadUsuariosEmpresas::ListEmpresasChange(QTreeWidgetItem *item)
{
    if (loading_)
        return;
    if (TEmpresaUsuario *e = EmpresaDe(item))
        e->Marcada = ListEmpresas->Checked(item) || e->ClienteId == clienteAtual_;
    Desenhar(item);
}

void TfrmCadUsuariosEmpresas::ListEmpresasColumnClick(int column)
{
    ListEmpresas->OnCompare = [this, column](QObject *, QTreeWidgetItem *a, QTreeWidgetItem *b, int, int &compare) {
        // A ticked a against an unticked b gives 0 - 1 = -1, which places a first; equal ticks
        // give 0.
        if (column == 0) // ticked companies first
            compare = int(ListEmpresas->Checked(b)) - int(ListEmpresas->Checked(a));
        else
            compare = a->text(column).compare(b->text(column), Qt::CaseInsensitive);
    };
    ListEmpresas->CustomSort(column);
}

void TfrmCadUsuariosEmpresas::CmPopupMenuPopup()
{
    QTreeWidgetItem *item = ListEmpresas->Selected();
    const TEmpresaUsuario *e = EmpresaDe(item);
    // With no item selected e is null, so the entry is disabled and Checked is not called.
    Command1->setEnabled(e && ListEmpresas->Checked(item));
    Command1->setText(e && e->Marca == u"T" ? QStringLiteral("Ativar") : QStringLiteral("Desativar"));
}

void TfrmCadUsuariosEmpresas::Command1Click()
{
    QTreeWidgetItem *item = ListEmpresas->Selected();
    TEmpresaUsuario *e = EmpresaDe(item);
    if (!e || !ListEmpresas->Checked(item))
        return;
    // Any value other than "T", an empty one included, counts as active and turns into "T".
    e->Marca = e->Marca == u"T" ? QStringLiteral("F") : QStringLiteral("T");
    Desenhar(item);
}

} // namespace tarvix
