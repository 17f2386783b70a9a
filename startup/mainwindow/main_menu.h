#pragma once
// The program's main window: the full menu, the toolbar, the status bar with the upload
// queue's progress, the rights of each guarded item and one feature window open at a time.
// Feature libraries register their windows' classes by name (RegisterFeatureWindow); an item
// whose window is not registered stays in the menu, disabled.

#include <functional>
#include <map>

#include <QHash>
#include <QPointer>
#include <QString>

#include "forms/menu/cls_menu_form.h"

class QProgressBar;
class QToolBar;
class QToolButton;

namespace tarvix {

class TMainBackground;
class TOrvIBTransaction;

// Makes the feature window named `className` ("TfrmCadCliente") available to the menu.
void RegisterFeatureWindow(const QString &className, const TFormClass &formClass);
TFormClass FeatureWindowClass(const QString &className);

class TfrmAboutFormTarvix : public TClsAboutForm {
    Q_OBJECT
public:
    explicit TfrmAboutFormTarvix(QWidget *owner = nullptr);
};

class TfrmMainMenu : public TClsMenuForm {
    Q_OBJECT
public:
    explicit TfrmMainMenu(QWidget *owner = nullptr);
    ~TfrmMainMenu() override;

    // One menu item of the window.
    struct TMenuEntry {
        QAction *Action = nullptr;
        int Routine = 0;    // 0: not guarded
        QString Window;     // the feature window's class name; empty: no window
    };

    QToolBar *ToolBar1 = nullptr;
    QProgressBar *ProgressBarUp = nullptr;
    QPushButton *SpeedButtonUp = nullptr;
    QMenu *CmPopupMenu1 = nullptr;
    QMenu *CmPopupMenu2 = nullptr;
    TOrvIBTransaction *OrvIBTransaction = nullptr;
    TMainBackground *Background() const { return background_; }

    // The item with this caption path, e.g. "Cadastros/Clientes...", or null.
    QAction *Item(const QString &path) const;
    const TMenuEntry *Entry(QAction *action) const;
    // Runs an item as a click does: the right of its routine first, then its window.
    void ItemClick(QAction *action);
    // The window opened for a window class name (the FormRef of OpenChildForm).
    TForm *FeatureWindow(const QString &className) const;

    // Visibility rules of the first show.
    void AjustarMenuGrupoAutorizacao();
    void AjustarMenuLoteFaturas();
    void AjustarMenuPelorin();
    void AjustarMenuContrato106();
    // "A" < "B" as texts: FATURA.SQL 1.06 or greater shows "Visualizar Lote Faturas...".
    static bool LoteFaturasVisible(const QString &numero);

    // Set by the portal library: whether a synchronisation is running (close is refused).
    std::function<bool()> SincronizandoArquivos;
    std::function<bool()> SincronizandoProtocolos;
    // The office's CNPJ for "Contratar serviços adicionais..."; empty when unknown.
    std::function<QString()> OfficeCnpj;
    // Opens a page in the browser (OpenURL by default).
    std::function<bool(const QString &)> OpenPage;

    // The maker's pages.
    static QString SupportPage();
    static QString ServicesPage();
    static QString HomePage();
    static QString ServicesAddress(const QString &cnpj);

protected:
    void InitializeMenu() override;
    void FormCreate() override;
    void FormShow() override;
    void FormCloseQuery(bool &canClose) override;
    void FormClose(TCloseAction &action) override;
    bool WindowMessage(const TWindowMessageEvent &message) override;

private:
    QAction *AddItem(QMenu *menu, const QString &name, const QString &caption, int routine = 0,
                     const QString &window = {}, std::function<void()> action = {});
    QAction *AddLink(QMenu *menu, const QString &caption, const QString &address);
    void AddToolButton(const QString &caption, QAction *target, QMenu *dropDown = nullptr);
    void BuildMenu();
    void BuildToolBar();
    void BuildStatusBar();
    void Sair1Click();
    void GerenciadorBackupsClick();

    std::map<QAction *, TMenuEntry> entries_;
    std::map<QString, QPointer<TForm>> windows_;
    QHash<QString, QAction *> paths_;
    TMainBackground *background_ = nullptr;
    bool pelorinShown_ = false;
};

} // namespace tarvix
