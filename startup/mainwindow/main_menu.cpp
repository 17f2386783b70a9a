/*
 * Builds the program's main window: menus, toolbar, status bar with the upload display, and the
 * links to the background work. Each menu item has a record in entries_ with its permission
 * routine and window class, and ItemClick uses it to check availability and permission before it
 * opens the window. paths_ finds items by their captions, which the toolbar and the visibility
 * rules rely on, so the menu must be built before both. FormShow decides which optional items
 * appear, and FormCloseQuery refuses to close while a child window stays open or a synchronisation
 * still runs. Hooks from feature libraries are copied in at the end of construction.
 */
#include "startup/mainwindow/main_menu.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>

#include "controls/pictures/toolbar_pictures.h"
#include "controls/pictures/upload_pictures.h"
#include "controls/simple/cm_status_bar.h"
#include "forms/reports/userlog/cm_report_user_log.h"
#include "framework/app/guarded_slots.h"
#include "framework/config/connection_settings.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "framework/system/orv_system.h"
#include "framework/ui/orvmessage.h"
#include "framework/util/orvutils.h"
#include "startup/background/main_background.h"
#include "forms/menu/main_window_hooks.h"
#include "startup/pdfprinter/conf_pdf_creator.h"
#include "startup/releasenotes/info_update.h"

namespace tarvix {

namespace {

// How long closing the main window waits for the synchronisations it asked to stop.
constexpr int kStopSyncWaitMs = 3000;

// The windows built in the start-up library itself; feature libraries register theirs.
void RegisterOwnWindows()
{
    // A function-local static is initialised once per program run, so the registration happens on
    // the first call and a second main window does not repeat it.
    static const bool done = [] {
        RegisterFeatureWindow(QStringLiteral("TfrmConfPDFCreator"), FormClassOf<TfrmConfPDFCreator>());
        RegisterFeatureWindow(QStringLiteral("TfrmInfoUpdate"), FormClassOf<TfrmInfoUpdate>());
        RegisterFeatureWindow(QStringLiteral("TClsReportUserLog"), FormClassOf<TClsReportUserLog>());
        return true;
    }();
    (void)done;
}

// Paths are built without the "&" accelerator marks, so adding or moving a mark in a caption does
// not break a lookup.
QString PlainCaption(QString caption) { return caption.remove(QLatin1Char('&')); }

const TOrvUnitLog menuLog(QStringLiteral("main_menu"));

} // namespace

TfrmAboutFormTarvix::TfrmAboutFormTarvix(QWidget *owner) : TClsAboutForm(owner)
{
    setObjectName(QStringLiteral("frmAboutFormTarvix"));
    SetCaption(QStringLiteral("Sobre o Tarvix"));
    imgGlyph->setText(QStringLiteral("<b style='font-size:18pt;color:#1f4e8c'>Tarvix</b>"));
}

// ---------------------------------------------------------------- TfrmMainMenu

TfrmMainMenu::TfrmMainMenu(QWidget *owner) : TClsMenuForm(owner)
{
    // Comes before BuildMenu because AddItem enables an item according to whether its window class
    // is already registered.
    RegisterOwnWindows();
    setObjectName(QStringLiteral("frmMainMenu"));
    SetCaption(QStringLiteral("Tarvix - Publicação de Impostos na Web - Dravemont Sistemas"));
    // A transaction of this window's own, used by ReadOfficeContact, so that reading the office
    // data does not disturb the main transaction.
    OrvIBTransaction = new TOrvIBTransaction(this);
    OrvIBTransaction->setObjectName(QStringLiteral("OrvIBTransaction"));
    OrvIBTransaction->SetParams(ReadCommittedParams());
    OrvIBTransaction->SetTag(kOwnConnectionTag);
    OpenPage = [](const QString &address) { return OpenURL(address); };
    // The order matters: BuildToolBar looks up the items made by BuildMenu, and BuildStatusBar
    // creates SpeedButtonUp, which is handed to background_ below.
    BuildMenu();
    BuildToolBar();
    BuildStatusBar();
    // findChildren sees just the menus that exist by now, so this has to follow the building.
    // Refreshing as a menu opens enables items whose windows were registered after start-up.
    for (QMenu *menu : findChildren<QMenu *>())
        ConnectGuarded(menu, &QMenu::aboutToShow, this, [this] { UpdateItemStates(); });
    background_ = new TMainBackground(this);
    background_->SetUploadButton(SpeedButtonUp);
    // Passes the call on through this window's OpenPage instead of copying it, so a function
    // assigned to OpenPage later serves the background work too.
    background_->OpenPage = [this](const QString &address) { return OpenPage(address); };
    // Without a database module or a user context the answer is no.
    background_->CheckUserPermission = [](int routine) {
        TCmSQLGlobals *ctx = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
        return ClsDBDataModule && ctx &&
               ClsDBDataModule->CheckUserPermission(routine, ctx->UsuarioID(), nullptr, true, ctx->ModuloID());
    };
    // The module and user ids are fetched at each call, not stored, so they follow the current
    // context. With no context they fall back to 8 and 0.
    background_->ModuleId = [] {
        return ClsDBDataModule && ClsDBDataModule->CmSQLGlobals() ? ClsDBDataModule->CmSQLGlobals()->ModuloID() : 8;
    };
    background_->UserId = [] {
        return ClsDBDataModule && ClsDBDataModule->CmSQLGlobals() ? ClsDBDataModule->CmSQLGlobals()->UsuarioID() : 0;
    };
    background_->ReadOfficeContact = [this] { return ReadOfficeContact(); };
    // Needs background_ to exist, since most of the hooks are stored in its members.
    ApplyMainWindowHooks();
    // This table outlives the window and the function holds a plain pointer to it; the destructor
    // empties the table for that reason.
    MainWindowActions().AjustarMenuGrupoAutorizacao = [this] { AjustarMenuGrupoAutorizacao(); };
}

void TfrmMainMenu::ApplyMainWindowHooks()
{
    const TMainWindowHooks &hooks = MainWindowHooks();
    // Copies a hook only when one is set, so an empty hook leaves the target as it was instead of
    // wiping it.
    auto take = [](auto &target, const auto &hook) {
        if (hook)
            target = hook;
    };
    take(SincronizandoArquivos, hooks.SincronizandoArquivos);
    take(SincronizandoProtocolos, hooks.SincronizandoProtocolos);
    take(PararSincronizacoes, hooks.PararSincronizacoes);
    take(background_->ReadOptions, hooks.ReadOptions);
    take(background_->ShowUploadQueue, hooks.ShowUploadQueue);
    take(background_->CloseUploadQueue, hooks.CloseUploadQueue);
    take(background_->IsProtocolSearchOpen, hooks.IsProtocolSearchOpen);
    take(background_->OpenProtocolSearch, hooks.OpenProtocolSearch);
    take(background_->StartBounceCheck, hooks.StartBounceCheck);
    take(background_->StartProtocolSignatureCheck, hooks.StartProtocolSignatureCheck);
}

// Reads the office's name, CNPJ, telephone and e-mail in a short transaction of its own. With no
// open database it returns an empty contact, and callers have to cope with empty fields.
TOfficeContact TfrmMainMenu::ReadOfficeContact()
{
    TOfficeContact contact;
    if (!ClsDBDataModule || !ClsDBDataModule->dbMain()->InUse())
        return contact;
    TOrvIBTransaction *tr = OrvIBTransaction;
    // A transaction still open from an earlier use is ended first, because the database is set and
    // a new one started just below.
    if (tr->InTransaction())
        tr->Rollback();
    tr->SetDefaultDatabase(ClsDBDataModule->dbMain());
    tr->StartTransaction();
    try {
        // Declared inside the try block, so the query object is destroyed before either Rollback
        // runs, on success as well as on an exception.
        TCmIBSQL sql;
        sql.SetDatabase(ClsDBDataModule->dbMain());
        sql.SetTransaction(tr);
        sql.SetSQL(QStringLiteral("select RAZAO_SOCIAL, CNPJ, TELEFONE from DADOS_EMPRESA where ID = :ID"));
        sql.ParamByName(QStringLiteral("ID")).SetAsInteger(1);
        sql.ExecQuery();
        // With no row for ID 1 the three fields stay empty, and the e-mail is still read from the
        // parameters.
        if (!sql.Eof()) {
            contact.RazaoSocial = sql.FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString();
            contact.Cnpj = sql.FieldByName(QStringLiteral("CNPJ")).AsString();
            contact.Telefone = sql.FieldByName(QStringLiteral("TELEFONE")).AsString();
        }
        sql.Close();
        const QString email = ClsDBDataModule->GetParamFor(QStringLiteral("DADOS_EMAIL"), QString(), QStringLiteral("1"));
        // A failed read is not an address.
        contact.Email = email == TClsDBDataModule::ParamReadFailure() ? QString() : email;
    } catch (...) {
        // Ends the transaction before the error travels on, so the next call does not find it
        // still open.
        if (tr->InTransaction())
            tr->Rollback();
        throw;
    }
    // This transaction has only read, so rolling it back loses nothing.
    tr->Rollback();
    return contact;
}

TfrmMainMenu::~TfrmMainMenu()
{
    // Both tables hold functions that refer to this window. Emptying them keeps other code from
    // calling into a destroyed object.
    MainWindowUploadControls() = {};
    MainWindowActions() = {};
}

QString TfrmMainMenu::SupportPage() { return QStringLiteral("https://www.dravemont.com.br/suporte"); }
QString TfrmMainMenu::ServicesPage() { return QStringLiteral("https://www.dravemont.com.br/servicos"); }
QString TfrmMainMenu::HomePage() { return QStringLiteral("https://www.dravemont.com.br"); }

QString TfrmMainMenu::ServicesAddress(const QString &cnpj)
{
    // A blank CNPJ gives the plain page. Otherwise the trimmed number is percent-encoded, so
    // "12/34" is sent as "12%2F34" and the slash cannot be taken for part of the address.
    if (cnpj.trimmed().isEmpty())
        return ServicesPage();
    return ServicesPage() + QStringLiteral("?cnpj=") +
           QString::fromLatin1(QUrl::toPercentEncoding(cnpj.trimmed()));
}

// Adds an item and records it twice: in entries_ for clicks and availability, and in paths_ for
// lookups by caption. An item with an `action` runs it directly and bypasses ItemClick, so a
// `routine` passed with it would not be checked; the items here that have an action pass 0.
QAction *TfrmMainMenu::AddItem(QMenu *menu, const QString &name, const QString &caption, int routine,
                               const QString &window, std::function<void()> action)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(name);
    entries_[item] = TMenuEntry{item, routine, window};
    QString path = PlainCaption(caption);
    // Climbs from the item's menu through its parent menus and stops at the first parent that is
    // no menu, such as the menu bar. "Cadastro..." in the web sending submenu becomes
    // "Ferramentas/Enviar Dados para Servidor Web/Cadastro...". Captions may contain slashes
    // themselves, which does no harm because paths are compared whole and not split.
    for (QWidget *w = menu; w; w = w->parentWidget()) {
        auto *m = qobject_cast<QMenu *>(w);
        if (!m)
            break;
        path.prepend(PlainCaption(m->title()) + QLatin1Char('/'));
    }
    paths_.insert(path, item);
    // An empty function selects the general handling by ItemClick, which reads the item's record
    // at the time of the click.
    if (action)
        ConnectTrigger(item, this, std::move(action));
    else
        ConnectTrigger(item, this, [this, item] { ItemClick(item); });
    item->setEnabled(ItemAvailable(item));
    return item;
}

QAction *TfrmMainMenu::AddLink(QMenu *menu, const QString &caption, const QString &address)
{
    // The address is captured by value and OpenPage is read at the click, so a link uses whatever
    // function OpenPage holds then.
    return AddItem(menu, QString(), caption, 0, QString(), [this, address] { OpenPage(address); });
}

// The match is exact, ellipsis and inner spaces included, and an unknown path gives null. Changing
// a caption in BuildMenu therefore means changing its path in BuildToolBar, in FormShow and in the
// AjustarMenu methods; several of them use the result without a null test.
QAction *TfrmMainMenu::Item(const QString &path) const { return paths_.value(path); }

const TfrmMainMenu::TMenuEntry *TfrmMainMenu::Entry(QAction *action) const
{
    const auto it = entries_.find(action);
    if (it == entries_.end())
        return nullptr;
    // A toolbar popup's item has no routine or window of its own, so the search goes on to the
    // item it stands for and returns that record.
    return it->second.Target ? Entry(it->second.Target) : &it->second;
}

// Decides whether an item may be clicked. Its own block comes first, then a popup item takes the
// answer of its target, and any other item needs its window class registered. Items without a
// window are available unless blocked.
bool TfrmMainMenu::ItemAvailable(QAction *action) const
{
    const auto it = entries_.find(action);
    // An action without a record keeps the state it has, and null counts as unavailable.
    if (it == entries_.end())
        return action && action->isEnabled();
    const TMenuEntry &entry = it->second;
    if (entry.Blocked)
        return false;
    if (entry.Target)
        return ItemAvailable(entry.Target);
    return entry.Window.isEmpty() || IsFeatureWindowRegistered(entry.Window);
}

void TfrmMainMenu::SetItemBlocked(QAction *action, bool blocked)
{
    const auto it = entries_.find(action);
    if (it == entries_.end())
        return;
    // The block is stored, not just applied, because UpdateItemStates works the state out afresh
    // each time a menu opens and would enable the item again.
    it->second.Blocked = blocked;
    action->setEnabled(ItemAvailable(action));
}

void TfrmMainMenu::UpdateItemStates()
{
    for (auto &[action, entry] : entries_)
        action->setEnabled(ItemAvailable(action));
}

QStringList TfrmMainMenu::UnregisteredWindows() const
{
    QStringList names;
    // Each missing class is named once even if several items open it. Sorting makes the result
    // independent of the order in which entries_ is walked.
    for (const auto &[action, entry] : entries_)
        if (!entry.Window.isEmpty() && !IsFeatureWindowRegistered(entry.Window) && !names.contains(entry.Window))
            names.append(entry.Window);
    names.sort();
    return names;
}

TForm *TfrmMainMenu::FeatureWindow(const QString &className) const
{
    // windows_ gets its slot for a class the first time ItemClick opens it, so a class not opened
    // yet gives null.
    const auto it = windows_.find(className);
    return it == windows_.end() ? nullptr : it->second.data();
}

// The common route for menu items, popup items and toolbar buttons. For a popup item `action` is
// the popup's own, while `entry` is the record of its target.
void TfrmMainMenu::ItemClick(QAction *action)
{
    const TMenuEntry *entry = Entry(action);
    if (!entry)
        return;
    // Decided now: a window registered after the menu was built is reachable.
    action->setEnabled(ItemAvailable(action));
    if (!action->isEnabled()) {
        // Only a missing window is logged. An item that is blocked but has its window ends here
        // without a trace.
        if (!entry->Window.isEmpty() && !IsFeatureWindowRegistered(entry->Window))
            menuLog.Write(kLogMessage, QStringLiteral("ItemClick"), QStringLiteral("Janela não registrada: ") + entry->Window);
        return;
    }
    // Routine 0 means that no permission is needed. For any other number a missing database module
    // or user context counts as a refusal.
    if (entry->Routine > 0) {
        TCmSQLGlobals *ctx = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
        if (!ClsDBDataModule || !ctx ||
            !ClsDBDataModule->CheckUserPermission(entry->Routine, ctx->UsuarioID(), nullptr, true, ctx->ModuloID()))
            return;
    }
    if (entry->Window.isEmpty())
        return;
    const TFormClass cls = FeatureWindowClass(entry->Window);
    if (!cls)
        return;
    // The subscript creates an empty slot at the first opening of this class; later clicks pass
    // the same slot, which FeatureWindow also reads.
    OpenChildForm(windows_[entry->Window], cls);
}

// Fills the menu bar. The number passed to AddItem is the routine checked before the window opens,
// with 0 for none. Optional items are created hidden but are still recorded, so that FormShow can
// find them by path and show them.
void TfrmMainMenu::BuildMenu()
{
    // Cadastros (the base's menu, with "Ativar Empresa" hidden)
    mniAtivarEmpresa->setVisible(false);
    QMenu *cad = mniCad;
    AddItem(cad, QStringLiteral("Clientes1"), QStringLiteral("Clientes..."), 16, QStringLiteral("TfrmCadCliente"));
    QMenu *config = cad->addMenu(QStringLiteral("Configuração Clientes"));
    AddItem(config, QStringLiteral("Importacao1"), QStringLiteral("Importação..."), 17,
            QStringLiteral("TfrmCadConfiguracaoCliente"));
    AddItem(config, QStringLiteral("ImpostosCliente1"), QStringLiteral("Impostos..."), 17,
            QStringLiteral("TfrmCadImpostoCliente"));
    AddItem(config, QStringLiteral("EventosCliente1"), QStringLiteral("Eventos..."), 17,
            QStringLiteral("TfrmCadEventoCliente"));
    AddItem(config, QStringLiteral("UsuariosCliente1"), QStringLiteral("Usuários..."), 17,
            QStringLiteral("TfrmCadUsuarioCliente"));
    AddItem(cad, QStringLiteral("Impostos1"), QStringLiteral("Impostos..."), 0, QStringLiteral("TfrmCadImpostos"));
    AddItem(cad, QStringLiteral("Feriado1"), QStringLiteral("Feriado..."), 0, QStringLiteral("TfrmCadFeriado"));
    AddItem(cad, QStringLiteral("VencimentoImpostos1"), QStringLiteral("Vencimento Impostos..."), 0, QString(), [] {})
        ->setVisible(false);
    AddItem(cad, QStringLiteral("GrupoCAE1"), QStringLiteral("Grupo CAE..."), 0, QStringLiteral("TfrmCadGrupoCAE"));
    AddItem(cad, QStringLiteral("VencimentoCAE1"), QStringLiteral("Vencimento CAE..."), 0,
            QStringLiteral("TfrmVencimentoCAE"));
    AddItem(cad, QStringLiteral("GrupoISS1"), QStringLiteral("Grupo ISS..."), 0, QStringLiteral("TfrmCadGrupoISS"));
    AddItem(cad, QStringLiteral("VencimentoISS1"), QStringLiteral("Vencimento ISS..."), 0,
            QStringLiteral("TfrmVencimentoISS"));
    AddItem(cad, QStringLiteral("EventosFolha1"), QStringLiteral("Eventos Folha..."), 38,
            QStringLiteral("TfrmCadEventoFolha"));
    AddItem(cad, QStringLiteral("DadosEmpresa1"), QStringLiteral("Dados da Empresa..."), 34,
            QStringLiteral("TfrmDadosEmpresa"));
    cad->addSeparator();
    AddItem(cad, QStringLiteral("Sair1"), QStringLiteral("Sair"), 0, QString(), [this] { Sair1Click(); });

    // The new menus go between "Cadastros" and the base's "Módulos".
    QAction *before = menuModules->menuAction();
    // Each menu is inserted in front of the same anchor, so they appear in the order of the calls.
    // The menu bar as parent makes each title the first part of its items' paths.
    auto addMenu = [this, before](const QString &title) {
        auto *menu = new QMenu(title, mnuMain);
        mnuMain->insertMenu(before, menu);
        return menu;
    };

    QMenu *impostos = addMenu(QStringLiteral("Impostos"));
    AddItem(impostos, QStringLiteral("ImpostosImportados1"),
            QStringLiteral("Impostos Importados ( Autorizar Publicação Web )..."), 2,
            QStringLiteral("TfrmAutorizarImpostosImportados"));
    AddItem(impostos, QStringLiteral("LancarImpostos1"),
            QStringLiteral("Lançar Impostos para Publicação Web ( Manualmente )..."), 2,
            QStringLiteral("TfrmLancarImpostos"));
    AddItem(impostos, QStringLiteral("GeracaoProtocolo1"), QStringLiteral("Geração Protocolo Eletrônico..."), 18,
            QStringLiteral("TfrmManutencaoProtocoloNovo"));
    // The toolbar's "Pesquisar" has its item here too: every window opens from the keyboard.
    AddItem(impostos, QStringLiteral("Pesquisar1"), QStringLiteral("Pesquisar e-Protocolos..."), 4,
            QStringLiteral("TfrmPesquisaProtocolo"));

    QMenu *zo = addMenu(QStringLiteral("ZO Zerure"));
    AddItem(zo, QStringLiteral("CadastroFuncionarios1"), QStringLiteral("Cadastro Funcionários..."), 40,
            QStringLiteral("TfrmCadFuncionario"));
    AddItem(zo, QStringLiteral("ApontamentoFolha1"), QStringLiteral("Apontamento Folha..."), 41,
            QStringLiteral("TfrmExportarApontamento"));

    QMenu *arquivos = addMenu(QStringLiteral("Arquivos"));
    AddItem(arquivos, QStringLiteral("GerenciadorArquivos1"), QStringLiteral("Gerenciador Arquivos..."), 5,
            QStringLiteral("TfrmAnexos"));
    // Stays hidden until AjustarMenuLoteFaturas finds a suitable script version in the database.
    AddItem(arquivos, QStringLiteral("VisualizarLoteFaturas1"), QStringLiteral("Visualizar Lote Faturas..."), 5,
            QStringLiteral("TfrmVisualizarLoteFatura"))
        ->setVisible(false);
    AddItem(arquivos, QStringLiteral("EnviarArquivoEmpresas1"), QStringLiteral("Enviar um arquivo para várias empresas..."),
            5, QStringLiteral("TfrmArquivoEmpresas"))
        ->setVisible(false);

    QMenu *processos = addMenu(QStringLiteral("Processos"));
    AddItem(processos, QStringLiteral("TipoProcesso1"), QStringLiteral("Tipo Processo..."), 10,
            QStringLiteral("TfrmCadTipoProcesso"));
    AddItem(processos, QStringLiteral("GerenciadorProcessos1"), QStringLiteral("Gerenciador Processos..."), 9,
            QStringLiteral("TfrmProcessos"));

    QMenu *relatorios = addMenu(QStringLiteral("Relatórios"));
    AddItem(relatorios, QStringLiteral("RelacaoClientes1"), QStringLiteral("Relação Clientes/Etiquetas..."), 0,
            QStringLiteral("TfrmSelCliente"));
    AddItem(relatorios, QStringLiteral("RelacaoImpostos1"), QStringLiteral("Relação Impostos Importados e Digitados..."),
            0, QStringLiteral("TfrmSelImpostos"))
        ->setVisible(false);
    AddItem(relatorios, QStringLiteral("RastrearImpostos1"), QStringLiteral("Rastrear Impostos..."), 0,
            QStringLiteral("TfrmSelImpSemProtocolo"))
        ->setVisible(false);
    AddItem(relatorios, QStringLiteral("ConferenciaImpostos1"), QStringLiteral("Conferência de Impostos..."), 0,
            QStringLiteral("TfrmSelImpostoRastreadorNovo"));
    AddItem(relatorios, QStringLiteral("RelacaoEventos1"), QStringLiteral("Relação de Eventos Folha..."), 38,
            QStringLiteral("TfrmSelRelacaoEventos"));
    AddItem(relatorios, QStringLiteral("RelProcessos1"), QStringLiteral("Processos..."), 0,
            QStringLiteral("TfrmSelProcessos"));

    QMenu *ferramentas = addMenu(QStringLiteral("Ferramentas"));
    AddItem(ferramentas, QStringLiteral("ExportarAnexos1"), QStringLiteral("Exportar Arquivos e Impostos (anexos)..."), 0,
            QStringLiteral("TfrmExportarAnexos"));
    QMenu *enviar = ferramentas->addMenu(QStringLiteral("Enviar Dados para Servidor Web"));
    AddItem(enviar, QStringLiteral("EnviarCadastro1"), QStringLiteral("Cadastro..."), 0,
            QStringLiteral("TfrmExportarCadastroFila"));
    AddItem(enviar, QStringLiteral("EnviarMovimento1"), QStringLiteral("Movimento..."), 2,
            QStringLiteral("TfrmExportarMovimentoFila"));
    AddItem(enviar, QStringLiteral("EnviarFuncionario1"), QStringLiteral("Funcionário..."), 0,
            QStringLiteral("TfrmExportarFuncionarioFila"));
    QMenu *browser = enviar->addMenu(QStringLiteral("Via Browser"));
    // Hides the submenu as a whole but keeps its items in paths_, because BuildToolBar looks them
    // up for the second popup.
    browser->menuAction()->setVisible(false);
    AddItem(browser, QStringLiteral("BrowserCadastro1"), QStringLiteral("Cadastro..."), 0,
            QStringLiteral("TfrmExportaCadastro"));
    AddItem(browser, QStringLiteral("BrowserMovimento1"), QStringLiteral("Movimento..."), 0, QString(), [] {});
    QMenu *nuvem = ferramentas->addMenu(QStringLiteral("Relatórios Nuvem"));
    // background_ does not exist yet while the menu is built. The function captures the window and
    // reads the member at the click, by which time the constructor has set it.
    AddItem(nuvem, QStringLiteral("ListaBounce1"), QStringLiteral("Abrir lista de emails bloquedos na Nuvem..."), 0,
            QString(), [this] { background_->AbrirListaBounce(); });
    AddItem(nuvem, QStringLiteral("MensagensCelular1"), QStringLiteral("Abrir lista de mensagens enviadas para Celular..."),
            0, QString(), [this] { background_->AbrirMensagensCelular(); });
    QMenu *importar = ferramentas->addMenu(QStringLiteral("Importar Dados"));
    AddItem(importar, QStringLiteral("ImportarCadastro1"), QStringLiteral("Cadastro Clientes..."), 15,
            QStringLiteral("TfrmImportarCliente"));
    AddItem(importar, QStringLiteral("ImportarMovimento1"), QStringLiteral("Movimento do Mês..."), 2,
            QStringLiteral("TfrmImportarMovimento"));
    AddItem(importar, QStringLiteral("ImportarFuncionario1"), QStringLiteral("Funcionário (SEFIP/DIMEP/ALTERDATA)..."), 39,
            QStringLiteral("TfrmImportaSEFIP"));
    AddItem(ferramentas, QStringLiteral("ImportarIRRFPCC1"), QStringLiteral("Importar IRRF/PCC ..."), 0,
            QStringLiteral("TfrmContrato106"))
        ->setVisible(false);
    AddItem(ferramentas, QStringLiteral("GruposAutorizacao1"),
            QStringLiteral("Definir Grupos para Autorização de Impostos..."), 0, QStringLiteral("TfrmCadGrupoAutorizacao"))
        ->setVisible(false);
    // A separator gets no entry in paths_, so the object name is what AjustarMenuGrupoAutorizacao
    // finds it by when it shows or hides it with its item.
    QAction *sepGrupos = ferramentas->addSeparator();
    sepGrupos->setObjectName(QStringLiteral("N_GruposAutorizacao"));
    sepGrupos->setVisible(false);
    AddItem(ferramentas, QStringLiteral("GerenciadorBackups1"), QStringLiteral("Gerenciador de Backups..."), 0, QString(),
            [this] { GerenciadorBackupsClick(); })
        ->setVisible(false);
    QAction *sepPelorin = ferramentas->addSeparator();
    sepPelorin->setObjectName(QStringLiteral("N_Pelorin"));
    sepPelorin->setVisible(false);
    AddItem(ferramentas, QStringLiteral("ConfiguracaoPelorin1"), QStringLiteral("Configuração Pelorin..."), 0,
            QStringLiteral("TfrmConfPDFCreator"))
        ->setVisible(false);
    AddItem(ferramentas, QStringLiteral("LogUsuario1"), QStringLiteral("Log Usuário..."), 42,
            QStringLiteral("TClsReportUserLog"));
    AddItem(ferramentas, QStringLiteral("Opcoes1"), QStringLiteral("Opções..."), 36, QStringLiteral("TfrmOpcoes"));

    // Ajuda (the base's, extended before "Sobre...")
    QAction *about = About1;
    auto *videos = new QMenu(QStringLiteral("Videos de Treinamento"), Ajuda1);
    Ajuda1->insertMenu(about, videos);
    // Ends in "#", so each link just adds its own number, from 1 to 8.
    const QString video = QStringLiteral("https://www.youtube.com/@dravemont/videos#");
    QMenu *g1 = videos->addMenu(QStringLiteral("Como configurar um cliente"));
    AddLink(g1, QStringLiteral("1º Configurar seu cliente para acesso a área restrita..."), video + QStringLiteral("1"));
    AddLink(g1, QStringLiteral("2º Configurar os impostos para seu cliente..."), video + QStringLiteral("2"));
    QMenu *g2 = videos->addMenu(QStringLiteral("Como enviar os impostos para um cliente"));
    AddLink(g2, QStringLiteral("3º Enviar impostos para o seu cliente..."), video + QStringLiteral("3"));
    AddLink(g2, QStringLiteral("4º Enviar impostos importados e ou digitados..."), video + QStringLiteral("4"));
    QMenu *g3 = videos->addMenu(QStringLiteral("Como ter controle dos e-Protocolos"));
    AddLink(g3, QStringLiteral("5º Monitorar os e-Protocolos..."), video + QStringLiteral("5"));
    AddLink(g3, QStringLiteral("6º Boas práticas..."), video + QStringLiteral("6"));
    QMenu *g4 = videos->addMenu(QStringLiteral("Como utilizar o ZO Zerure"));
    AddLink(g4, QStringLiteral("7º Como utilizar o ZO Zerure..."), video + QStringLiteral("7"));
    AddLink(g4, QStringLiteral("8º Como treinar o seu cliente (video para seu cliente)..."), video + QStringLiteral("8"));
    // AddItem appends at the end, so the item is taken out and put back before "Sobre...".
    // removeAction does not delete the action, so its records in entries_ and paths_ stay valid,
    // and the items keep the order of these calls.
    auto insertItem = [this, about](const QString &name, const QString &caption, std::function<void()> action) {
        QAction *item = AddItem(Ajuda1, name, caption, 0, QString(), std::move(action));
        Ajuda1->removeAction(item);
        Ajuda1->insertAction(about, item);
        return item;
    };
    insertItem(QStringLiteral("SuporteOnline1"), QStringLiteral("Suporte on-line..."), [this] { OpenPage(SupportPage()); });
    insertItem(QStringLiteral("EnvieSugestao1"), QStringLiteral("Envie uma sugestão..."),
               [this] { background_->EnviarSugestao(); });
    // The contact is read at the click, so a changed CNPJ is picked up without a restart. An empty
    // one leads to the plain services page.
    insertItem(QStringLiteral("ServicosAdicionais1"), QStringLiteral("Contratar serviços adicionais..."),
               [this] {
                   const TOfficeContact contact =
                       background_->ReadOfficeContact ? background_->ReadOfficeContact() : TOfficeContact();
                   OpenPage(ServicesAddress(contact.Cnpj));
               });
    insertItem(QStringLiteral("HomePage1"), QStringLiteral("Home Page Dravemont..."), [this] { OpenPage(HomePage()); });
    // The empty function sends the click to ItemClick. insertItem passes no window, so the class
    // name is written into the record on the next line; it counts from the next state update or
    // click.
    QAction *info = insertItem(QStringLiteral("InfoAtualizacoes1"), QStringLiteral("Informações sobre atualizações..."), {});
    entries_[info].Window = QStringLiteral("TfrmInfoUpdate");
    Ajuda1->insertSeparator(about);
}

// Adds a button that acts for a menu item: a click runs ItemClick on `target`, so the same
// availability and permission checks apply. With a null target the click does nothing.
void TfrmMainMenu::AddToolButton(const QString &caption, TToolbarPicture picture, QAction *target, QMenu *dropDown)
{
    auto *button = new QToolButton(ToolBar1);
    button->setText(caption);
    // "Autorizar Impostos" gives the object name "tbAutorizarImpostos".
    button->setObjectName(QStringLiteral("tb") + PlainCaption(caption).remove(QLatin1Char(' ')));
    // The picture off at rest and lit under the mouse (the raised button's active mode).
    button->setIcon(ToolbarPicture(picture));
    button->setProperty("picture", ToolbarPictureName(picture));
    button->setIconSize(QSize(kToolbarPictureSize, kToolbarPictureSize));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    // Clicked by the mouse only: a key typed into the main window (the keys of a box that just
    // closed) never presses one and opens its window.
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumSize(93, 68);
    // MenuButtonPopup splits the button: its main part triggers the target and the arrow beside it
    // opens the menu.
    if (dropDown) {
        button->setMenu(dropDown);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    ConnectGuarded(button, &QToolButton::clicked, this, [this, target] { RunGuarded(this, [this, target] { ItemClick(target); }); });
    ToolBar1->addWidget(button);
    // Each button's item by the button's caption: what the button opens is reachable by keys.
    paths_.insert(QStringLiteral("ToolBar1/") + PlainCaption(caption), target);
}

void TfrmMainMenu::BuildToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);

    // Makes a popup item that stands for a menu item. Routine and window are left empty in its
    // record because Entry and ItemAvailable follow the target, so the two cannot differ in
    // permission or window. The caller enters the path.
    auto forward = [this](QMenu *menu, const QString &name, const QString &caption, QAction *target) {
        QAction *entry = menu->addAction(caption);
        entry->setObjectName(name);
        entries_[entry] = TMenuEntry{entry, 0, QString(), target};
        ConnectTrigger(entry, this, [this, entry] { ItemClick(entry); });
        entry->setEnabled(ItemAvailable(entry));
        return entry;
    };
    // The popup has no title, so AddItem's path building would not suit it; its items are entered
    // in paths_ under the popup's object name instead.
    CmPopupMenu1 = new QMenu(this);
    CmPopupMenu1->setObjectName(QStringLiteral("CmPopupMenu1"));
    QAction *mov1 = forward(CmPopupMenu1, QStringLiteral("PopMovimento1"), QStringLiteral("Movimento..."),
                            Item(QStringLiteral("Ferramentas/Importar Dados/Movimento do Mês...")));
    // FormShow looks this path up to hide and block the item, so it has to be present.
    paths_.insert(QStringLiteral("CmPopupMenu1/Movimento..."), mov1);
    paths_.insert(QStringLiteral("CmPopupMenu1/Cadastro..."),
                  forward(CmPopupMenu1, QStringLiteral("PopCadastro1"), QStringLiteral("Cadastro..."),
                          Item(QStringLiteral("Ferramentas/Importar Dados/Cadastro Clientes..."))));
    paths_.insert(QStringLiteral("CmPopupMenu1/Funcionário (SEFIP/DIMEP/ALTERDATA)..."),
                  forward(CmPopupMenu1, QStringLiteral("PopFuncionario1"),
                          QStringLiteral("Funcionário (SEFIP/DIMEP/ALTERDATA)..."),
                          Item(QStringLiteral("Ferramentas/Importar Dados/Funcionário (SEFIP/DIMEP/ALTERDATA)..."))));

    CmPopupMenu2 = new QMenu(this);
    CmPopupMenu2->setObjectName(QStringLiteral("CmPopupMenu2"));
    // The common beginning of the paths of this popup's targets; it must match the titles given in
    // BuildMenu.
    const QString enviar = QStringLiteral("Ferramentas/Enviar Dados para Servidor Web/");
    paths_.insert(QStringLiteral("CmPopupMenu2/Movimento..."),
                  forward(CmPopupMenu2, QStringLiteral("Pop2Movimento1"), QStringLiteral("Movimento..."),
                          Item(enviar + QStringLiteral("Movimento..."))));
    paths_.insert(QStringLiteral("CmPopupMenu2/Cadastro..."),
                  forward(CmPopupMenu2, QStringLiteral("Pop2Cadastro1"), QStringLiteral("Cadastro..."),
                          Item(enviar + QStringLiteral("Cadastro..."))));
    paths_.insert(QStringLiteral("CmPopupMenu2/Funcionário..."),
                  forward(CmPopupMenu2, QStringLiteral("Pop2Funcionario1"), QStringLiteral("Funcionário..."),
                          Item(enviar + QStringLiteral("Funcionário..."))));
    QMenu *via = CmPopupMenu2->addMenu(QStringLiteral("Via Browser"));
    // Hidden like its counterpart in the main menu. The two items below get records for clicks but
    // no path of their own.
    via->menuAction()->setVisible(false);
    forward(via, QStringLiteral("Pop2ViaMovimento1"), QStringLiteral("Movimento..."),
            Item(enviar + QStringLiteral("Via Browser/Movimento...")));
    forward(via, QStringLiteral("Pop2ViaCadastro1"), QStringLiteral("Cadastro..."),
            Item(enviar + QStringLiteral("Via Browser/Cadastro...")));

    // The button itself opens the client import; the other imports are reached through the arrow.
    AddToolButton(QStringLiteral("Importar"), TToolbarPicture::Importar,
                  Item(QStringLiteral("Ferramentas/Importar Dados/Cadastro Clientes...")),
                  CmPopupMenu1);
    AddToolButton(QStringLiteral("Autorizar Impostos"), TToolbarPicture::AutorizarImpostos,
                  Item(QStringLiteral("Impostos/Impostos Importados ( Autorizar Publicação Web )...")));
    AddToolButton(QStringLiteral("Lançar Impostos"), TToolbarPicture::LancarImpostos,
                  Item(QStringLiteral("Impostos/Lançar Impostos para Publicação Web ( Manualmente )...")));
    AddToolButton(QStringLiteral("Gerar e-Protocolo"), TToolbarPicture::GerarProtocolo,
                  Item(QStringLiteral("Impostos/Geração Protocolo Eletrônico...")));
    AddToolButton(QStringLiteral("Pesquisar"), TToolbarPicture::Pesquisar,
                  Item(QStringLiteral("Impostos/Pesquisar e-Protocolos...")));
    // Here the main part opens "Movimento...", while the popup also offers the remaining exports.
    AddToolButton(QStringLiteral("Exportar Web"), TToolbarPicture::ExportarWeb,
                  Item(enviar + QStringLiteral("Movimento...")), CmPopupMenu2);
    AddToolButton(QStringLiteral("Arquivos"), TToolbarPicture::Arquivos,
                  Item(QStringLiteral("Arquivos/Gerenciador Arquivos...")));
    AddToolButton(QStringLiteral("Processos"), TToolbarPicture::Processos,
                  Item(QStringLiteral("Processos/Gerenciador Processos...")));
    AddTopWidget(ToolBar1);
}

void TfrmMainMenu::BuildStatusBar()
{
    // The base's three panels become the six of this window.
    CmStatusBar1->Panel(0)->setFixedWidth(200);
    CmStatusBar1->Panel(1)->setFixedWidth(130);
    CmStatusBar1->Panel(2)->setFixedWidth(350);
    // The upload count of an office's month runs to thousands: room for five digits each side.
    QLabel *upload = CmStatusBar1->Panel(CmStatusBar1->AddPanel(95, QStringLiteral("Upload: 0/0")));
    upload->setObjectName(QStringLiteral("pnlUpload"));
    // Fixed for the widest text expected, so the bar does not shift as the counts grow. Frame and
    // margin count on both sides: with a text of 120 pixels, a frame of 1 and a margin of 2 the
    // width is 120 + 2 + 4 + 8 = 134.
    upload->setFixedWidth(upload->fontMetrics().horizontalAdvance(QStringLiteral("Upload: 00000/00000")) +
                          2 * upload->frameWidth() + 2 * upload->margin() + 8);
    ProgressBarUp = new QProgressBar(CmStatusBar1);
    ProgressBarUp->setObjectName(QStringLiteral("ProgressBarUp"));
    ProgressBarUp->setFixedWidth(105);
    ProgressBarUp->setTextVisible(false);
    CmStatusBar1->addWidget(ProgressBarUp);
    SpeedButtonUp = new QPushButton(QStringLiteral("[Mostrar]"), CmStatusBar1);
    SpeedButtonUp->setObjectName(QStringLiteral("SpeedButtonUp"));
    SpeedButtonUp->setFlat(true);
    SpeedButtonUp->setFixedWidth(100);
    CmStatusBar1->addWidget(SpeedButtonUp);
    ConnectGuarded(SpeedButtonUp, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { background_->SpeedButtonUpClick(); }); });

    // The upload queue keeps these three current while this window exists.
    QPointer<TfrmMainMenu> self(this);
    TMainWindowUploadControls &controls = MainWindowUploadControls();
    controls.SetStatus = [self](int finished, int total, bool failures) {
        if (!self)
            return;
        // With 3 of 10 finished the panel reads "Upload: 3/10". A total of 0 removes the icon and,
        // further down, sets the bar back to the start.
        self->CmStatusBar1->SetPanelText(3, QStringLiteral("Upload: %1/%2").arg(finished).arg(total));
        const TUploadPicture picture = failures ? TUploadPicture::Falha : TUploadPicture::Enviado;
        self->SpeedButtonUp->setIcon(total > 0 ? UploadPicture(picture) : QIcon());
        if (total == 0)
            self->ProgressBarUp->setValue(0);
    };
    controls.SetProgress = [self](int maximum, int position) {
        if (!self)
            return;
        // A negative maximum counts as 0, which also keeps qBound's upper limit from falling below
        // its lower one. Position 12 of a maximum of 10 is shown as 10.
        self->ProgressBarUp->setMaximum(qMax(maximum, 0));
        self->ProgressBarUp->setValue(qBound(0, position, qMax(maximum, 0)));
    };
    controls.SetQueueShown = [self](bool shown) {
        // The caption names what the next click does, not the present state of the queue.
        if (self)
            self->SpeedButtonUp->setText(shown ? QStringLiteral("[Esconder]") : QStringLiteral("[Mostrar]"));
    };
}

void TfrmMainMenu::InitializeMenu()
{
    TClsMenuForm::InitializeMenu();
    // Follows the base's set-up, so this is the last about class given.
    SetAboutClass(FormClassOf<TfrmAboutFormTarvix>());
}

void TfrmMainMenu::FormCreate() {}

bool TfrmMainMenu::LoteFaturasVisible(const QString &numero)
{
    // Compares as text, character by character: "1.05" stays hidden, while "1.06" and "1.10" show
    // the item. An empty number, meaning that no version was found, hides it.
    return !numero.isEmpty() && numero >= QStringLiteral("1.06");
}

// Shows the authorisation groups item to supervisors when the module's parameter is "T". It starts
// from false and sets the visibility both ways, so a later call through MainWindowActions can also
// hide the item again.
void TfrmMainMenu::AjustarMenuGrupoAutorizacao()
{
    bool visible = false;
    if (ClsDBDataModule && ClsDBDataModule->CmSQLGlobals()) {
        TCmSQLGlobals *ctx = ClsDBDataModule->CmSQLGlobals();
        // The parameter is read only for a supervisor, since && stops at the first false.
        visible = ctx->IsSupervisor() &&
                  ClsDBDataModule->GetParamFor(QStringLiteral("USA_GRUPO_AUT"), QString(),
                                               QString::number(ctx->ModuloID())) == QStringLiteral("T");
    }
    Item(QStringLiteral("Ferramentas/Definir Grupos para Autorização de Impostos..."))->setVisible(visible);
    if (QAction *sep = findChild<QAction *>(QStringLiteral("N_GruposAutorizacao")))
        sep->setVisible(visible);
}

void TfrmMainMenu::AjustarMenuLoteFaturas()
{
    QString numero;
    // Without an open database the number stays empty and the item is hidden below.
    if (ClsDBDataModule && ClsDBDataModule->dbMain()->InUse()) {
        TOrvIBTransaction tr;
        tr.SetDefaultDatabase(ClsDBDataModule->dbMain());
        tr.SetParams(ReadCommittedParams());
        tr.StartTransaction();
        // Declared after the transaction, so it is destroyed before the transaction it uses.
        TCmIBSQL sql;
        sql.SetDatabase(ClsDBDataModule->dbMain());
        sql.SetTransaction(&tr);
        sql.SetSQL(QStringLiteral("select NUMERO from VERSAO where SCRIPT = :SCRIPT"));
        sql.ParamByName(QStringLiteral("SCRIPT")).SetAsString(QStringLiteral("FATURA.SQL"));
        sql.ExecQuery();
        // No row for this script leaves the number empty. Trimming keeps padding blanks out of the
        // text comparison.
        if (!sql.Eof())
            numero = sql.FieldByName(QStringLiteral("NUMERO")).AsString().trimmed();
        sql.Close();
        tr.Commit();
    }
    Item(QStringLiteral("Arquivos/Visualizar Lote Faturas..."))->setVisible(LoteFaturasVisible(numero));
}

// Unlike the neighbouring rules this one tests nothing: item and separator appear each time the
// window is shown.
void TfrmMainMenu::AjustarMenuPelorin()
{
    Item(QStringLiteral("Ferramentas/Configuração Pelorin..."))->setVisible(true);
    if (QAction *sep = findChild<QAction *>(QStringLiteral("N_Pelorin")))
        sep->setVisible(true);
    pelorinShown_ = true;
}

void TfrmMainMenu::AjustarMenuContrato106()
{
    Item(QStringLiteral("Ferramentas/Importar IRRF/PCC ..."))->setVisible(ImportaIrrfPccAtivo());
}

void TfrmMainMenu::FormShow()
{
    // The window is only a strip across the screen. A toolbar that wants more than 80 pixels gets
    // a height of 240, a lower one 170.
    const int height = ToolBar1->sizeHint().height() > 80 ? 240 : 170;
    SetWindowHeight(height);
    if (QScreen *s = screen()) {
        // Across the top of the screen, its frame's title bar included.
        const QRect area = s->availableGeometry();
        // resize sets the inner area, so the frame's sides are taken off the width: a screen of
        // 1920 with 8 pixels on each side gives 1904.
        const QMargins frame = FrameMarginsOf(this);
        resize(area.width() - frame.left() - frame.right(), height);
        MoveFrameTo(this, area.topLeft());
    }

    // Runs one rule and logs a failure under its name, so that a failing query does not stop the
    // window from opening or the rules after it from running. Only exceptions derived from
    // std::exception are held back.
    auto guarded = [](const char *name, const std::function<void()> &rule) {
        try {
            rule();
        } catch (const std::exception &e) {
            menuLog.Write(kLogMessage, QString::fromLatin1(name), QString::fromUtf8(e.what()));
        }
    };
    guarded("AjustarMenuGrupoAutorizacao", [this] { AjustarMenuGrupoAutorizacao(); });
    guarded("AjustarMenuLoteFaturas", [this] { AjustarMenuLoteFaturas(); });
    guarded("AjustarMenuPelorin", [this] { AjustarMenuPelorin(); });
    // Created hidden in BuildMenu and shown here without any condition.
    Item(QStringLiteral("Arquivos/Enviar um arquivo para várias empresas..."))->setVisible(true);
    guarded("AjustarMenuContrato106", [this] { AjustarMenuContrato106(); });
    background_->FormShow();
    // Both the popup item and its target are hidden and blocked. Hiding takes them out of view,
    // and the stored block keeps the UpdateItemStates call below, and each later one, from
    // enabling them.
    for (const QString &path : {QStringLiteral("CmPopupMenu1/Movimento..."),
                                QStringLiteral("Ferramentas/Importar Dados/Movimento do Mês...")}) {
        Item(path)->setVisible(false);
        SetItemBlocked(Item(path), true);
    }
    // Last, so that it takes in the blocks just set and the windows registered since the menu was
    // built.
    UpdateItemStates();
}

// Leaves `canClose` untouched when nothing stands in the way; the code below can only turn it to
// false.
void TfrmMainMenu::FormCloseQuery(bool &canClose)
{
    // The child window goes first, because it may hold unsaved work. If it is still visible
    // afterwards, the synchronisations are not asked to stop.
    CloseChildForm();
    if (TForm *child = CurrentChild(); child && child->isVisible()) {
        // The window kept its unsaved work (the user answered No): the program stays as it is.
        canClose = false;
        return;
    }
    // A running synchronisation is asked to stop (it ends within a second, rolled back);
    // the close is refused only when one still runs after that.
    const bool sincronizando = (SincronizandoArquivos && SincronizandoArquivos()) ||
                               (SincronizandoProtocolos && SincronizandoProtocolos());
    // Gives them up to 3000 ms. Without this hook nothing is stopped, and the tests below refuse
    // the close while one runs.
    if (sincronizando && PararSincronizacoes)
        PararSincronizacoes(kStopSyncWaitMs);
    // Asked again because the answer may have changed during the wait. Each hook may be empty and
    // is tested before the call. If both kinds still run, only the message about the files
    // appears.
    if (SincronizandoArquivos && SincronizandoArquivos()) {
        ShowMessageBox(QStringLiteral("ATENÇÃO!"),
                       QStringLiteral("A sincronização dos arquivos com o web site está em andamento.\nAguarde mais "
                                      "alguns segundos para encerrar o programa."),
                       BoxIcon::Error);
        canClose = false;
    } else if (SincronizandoProtocolos && SincronizandoProtocolos()) {
        ShowMessageBox(QStringLiteral("ATENÇÃO!"),
                       QStringLiteral("A sincronização dos protoclos com o web site está em andamento.\nAguarde mais "
                                      "alguns segundos para encerrar o programa."),
                       BoxIcon::Error);
        canClose = false;
    }
}

void TfrmMainMenu::FormClose(TCloseAction &action) { TClsMenuForm::FormClose(action); }

bool TfrmMainMenu::WindowMessage(const TWindowMessageEvent &message)
{
    // The background work sees each message first, and a true from it ends the handling. The null
    // test sends messages that come before background_ exists straight to the base.
    if (background_ && background_->WindowMessage(message))
        return true;
    return TClsMenuForm::WindowMessage(message);
}

void TfrmMainMenu::Sair1Click() { Close(); }

void TfrmMainMenu::GerenciadorBackupsClick()
{
    // The name is appended directly, so the program folder has to end in a separator. If the file
    // is missing, the click does nothing.
    const QString program = TOrvSystemSingleton::GetInstance()->GetProgramFolder() + QStringLiteral("backup/GBAKSCHD.EXE");
    if (QFileInfo::exists(program))
        QDesktopServices::openUrl(QUrl::fromLocalFile(program));
}

} // namespace tarvix
