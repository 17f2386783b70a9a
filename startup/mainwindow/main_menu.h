#pragma once
// The program's main window: the full menu, the toolbar, the status bar with the upload
// queue's progress, the rights of each guarded item and one feature window open at a time.
// Feature windows come from the table of forms/menu/feature_windows.h; an item is enabled
// when its window is registered at the moment its menu is shown or it is clicked.

#include <functional>
#include <map>

#include <QHash>
#include <QPointer>
#include <QString>

#include "forms/menu/cls_menu_form.h"
#include "forms/menu/feature_windows.h"
#include "startup/background/main_background.h"

class QProgressBar;
class QToolBar;
class QToolButton;

namespace tarvix {

class TMainBackground;
class TOrvIBTransaction;
enum class TToolbarPicture;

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
        int Routine = 0;         // 0: not guarded
        QString Window;          // the feature window's class name; empty: no window
        QAction *Target = nullptr; // a drop-down entry: the menu item it acts as
        bool Blocked = false;    // disabled by a visibility rule, whatever its window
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
    // The entry of an item; for a drop-down entry, the entry of the menu item it acts as.
    const TMenuEntry *Entry(QAction *action) const;
    // Enables each item whose window is registered now (and that no rule disabled); runs
    // whenever one of the window's menus is about to show.
    void UpdateItemStates();
    // The window class names of the menu that nothing has registered, sorted.
    QStringList UnregisteredWindows() const;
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

    // Whether a portal synchronisation is running (close is refused); taken from
    // MainWindowHooks() when the window is built.
    std::function<bool()> SincronizandoArquivos;
    std::function<bool()> SincronizandoProtocolos;
    std::function<void(int ms)> PararSincronizacoes;
    // Opens a page in the browser (OpenURL by default).
    std::function<bool(const QString &)> OpenPage;

    // The office's own row (DADOS_EMPRESA, ID 1) and the parameter DADOS_EMAIL, read in the
    // window's private transaction, which is rolled back afterwards; an empty contact without
    // a connection. Database errors reach the caller. "Envie uma sugestão..." and "Contratar
    // serviços adicionais..." both use it (through the background's ReadOfficeContact).
    TOfficeContact ReadOfficeContact();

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
    void AddToolButton(const QString &caption, TToolbarPicture picture, QAction *target, QMenu *dropDown = nullptr);
    void BuildMenu();
    void BuildToolBar();
    void BuildStatusBar();
    void Sair1Click();
    void ApplyMainWindowHooks();
    bool ItemAvailable(QAction *action) const;
    void SetItemBlocked(QAction *action, bool blocked);
    void GerenciadorBackupsClick();

    std::map<QAction *, TMenuEntry> entries_;
    std::map<QString, QPointer<TForm>> windows_;
    QHash<QString, QAction *> paths_;
    TMainBackground *background_ = nullptr;
    bool pelorinShown_ = false;
};

} // namespace tarvix
