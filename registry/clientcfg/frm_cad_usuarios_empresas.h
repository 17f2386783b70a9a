#pragma once
// "Selecione as empresas que o usuário terá acesso": the companies released for the portal,
// ticked where the edited user exists (or is to exist). The current company stays ticked; a
// company whose copy of the user signed or viewed something cannot be unticked (it can be
// deactivated there with the pop-up's "Desativar"). OK and Cancel both only close: the ticks
// made stay in effect.

#include <functional>

#include "forms/base/hint_forms.h"
#include "registry/clientcfg/portal_users.h"

class QAction;
class QMenu;
class QTreeWidgetItem;

namespace tarvix {

class TCmListView;

class TfrmCadUsuariosEmpresas : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmCadUsuariosEmpresas(QWidget *owner = nullptr);

    TCmListView *ListEmpresas = nullptr;
    QMenu *CmPopupMenu = nullptr;
    QAction *Command1 = nullptr;

    // The window's list, edited in place; `clienteAtual` is the company of the window.
    void SetEmpresas(QList<TEmpresaUsuario> *empresas, int clienteAtual);
    // Whether the user's copy in a company may be removed (asked when unticking it).
    std::function<bool(const TEmpresaUsuario &)> PodeRemover;
    // Rebuilds the lines from the list.
    void Carregar();
    int Marcadas() const;

    void ListEmpresasColumnClick(int column);
    void CmPopupMenuPopup();
    void Command1Click();

private:
    TEmpresaUsuario *EmpresaDe(QTreeWidgetItem *item) const;
    void Desenhar(QTreeWidgetItem *item);
    void ListEmpresasChanging(QTreeWidgetItem *item, bool &allow);
    void ListEmpresasChange(QTreeWidgetItem *item);

    QList<TEmpresaUsuario> *empresas_ = nullptr;
    int clienteAtual_ = 0;
    bool loading_ = false;
};

} // namespace tarvix
