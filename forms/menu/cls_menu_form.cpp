/*
 * Drives the main window's menu strip, its about box and the single feature window that may be
 * open under it. Construction builds the menus and the status bar; InitializeMenu then takes the
 * user's settings from the database module's globals, and each DoShow places the strip, fills the
 * panels and rebuilds the modules menu. The program plugs in through hooks returned by reference,
 * and the code does without a hook that is empty. The open child is remembered as a pointer to the
 * caller's own QPointer, so opening, switching and closing act directly on the caller's variable.
 * Closing the menu sends that child down the same path as a switch.
 */
#include "forms/menu/cls_menu_form.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QScreen>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/simple/cm_status_bar.h"
#include "framework/app/guarded_slots.h"
#include "framework/config/connection_settings.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/db_module_hooks.h"
#include "framework/data/orv_ib_database.h"
#include "framework/system/orv_system.h"
#include "framework/util/orvutils.h"

namespace tarvix {

namespace {
// Stays true until InitializeMenu finds a user name and stores that user's own setting.
bool g_displayScaling = true;

// Null while no hooks are installed or while they have no globals, so callers must test the
// result.
TCmSQLGlobals *UserContext()
{
    IDBModuleHooks *hooks = DBModuleHooks();
    return hooks ? hooks->MainSQLGlobals() : nullptr;
}

// Takes the figure from the first line only: for the sample below, the part after the colon is
// trimmed and its first word gives 16318324. A file that cannot be opened, or a word that is not a
// number, gives 0.
qulonglong PhysicalMemoryKB()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return 0;
    const QString first = QString::fromLatin1(meminfo.readLine()); // "MemTotal:  16318324 kB"
    return first.section(QLatin1Char(':'), 1).trimmed().section(QLatin1Char(' '), 0, 0).toULongLong();
}

QString GroupedNumber(qulonglong value)
{
    QString digits = QString::number(value);
    // Works from the right, so an inserted dot does not shift the positions still to come:
    // 16318324 becomes 16318.324 at i = 5, then 16.318.324 at i = 2. Three digits or fewer never
    // enter the loop.
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char('.'));
    return digits;
}
} // namespace

bool DisplayScaling() { return g_displayScaling; }
void SetDisplayScaling(bool on) { g_displayScaling = on; }

std::function<QString(const QString &)> &FileVersionHook()
{
    // A static local is built on first use, so the hook can be installed from other static
    // initialisers. It starts empty, and callers must test it before calling.
    static std::function<QString(const QString &)> hook;
    return hook;
}

QString GetFileVersionText(const QString &fileName)
{
    QString text;
    if (FileVersionHook())
        text = FileVersionHook()(fileName);
    // The fallback covers both a missing hook and a hook that returns an empty text.
    return text.isEmpty() ? QStringLiteral("1.0.0.0") : text;
}

QString GetProgramVersionText() { return GetFileVersionText(TOrvSystem::ProgramFilePath()); }

std::function<QPair<QString, QString>(int)> &ModuleRowHook()
{
    static std::function<QPair<QString, QString>(int)> hook;
    return hook;
}

std::function<bool(const QString &, const QStringList &)> &StartProgramHook()
{
    // The default starts the program detached, so it goes on running after RunModule closes this
    // one.
    static std::function<bool(const QString &, const QStringList &)> hook =
        [](const QString &program, const QStringList &arguments) { return QProcess::startDetached(program, arguments); };
    return hook;
}

// ---------------------------------------------------------------- TClsAboutForm

TClsAboutForm::TClsAboutForm(QWidget *owner) : TClsForm(owner)
{
    setObjectName(QStringLiteral("ClsAboutForm"));
    SetCaption(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto *area = new QWidget(this);
    auto *column = new QVBoxLayout(area);
    imgGlyph = new QLabel(area);
    imgGlyph->setObjectName(QStringLiteral("imgGlyph"));
    lblBuild = new QLabel(QStringLiteral("Versão:"), area);
    lblBuild->setObjectName(QStringLiteral("lblBuild"));
    lblBuild->setAlignment(Qt::AlignRight);
    lblMEMORY = new QLabel(area);
    lblMEMORY->setObjectName(QStringLiteral("lblMEMORY"));
    lblVersion = new QLabel(area);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblCopyright = new QLabel(QStringLiteral("Copyright © Dravemont"), area);
    // Enter and Esc both close the box, wherever the focus is in it.
    auto *ok = new TCmButton(area);
    ok->SetCaption(QStringLiteral("&Ok"));
    ok->SetDefault(true);
    ok->SetCancel(true);
    btnOk = ok;
    btnOk->setObjectName(QStringLiteral("btnOk"));
    SetButtonModalResult(btnOk, mrOk);
    column->addWidget(imgGlyph);
    column->addWidget(lblBuild);
    column->addWidget(lblMEMORY);
    column->addWidget(lblVersion);
    column->addWidget(lblCopyright);
    column->addWidget(btnOk, 0, Qt::AlignRight);
    AddClientWidget(area);
}

void TClsAboutForm::FormCreate()
{
    // These texts are worked out when the form is created, not at each show.
    lblBuild->setText(QStringLiteral("Versão: ") + GetProgramVersionText());
    lblMEMORY->setText(QStringLiteral("Memória física disponível: ") + GroupedNumber(PhysicalMemoryKB()) +
                       QStringLiteral(" KB"));
    lblVersion->setText(TOrvSystemSingleton::GetInstance()->GetWindowsVersionName());
}

void TClsAboutForm::DoShow()
{
    TClsForm::DoShow();
    // The box opens with the focus: Enter and Esc answer at once.
    activateWindow();
    btnOk->setFocus(Qt::ActiveWindowFocusReason);
}

// ---------------------------------------------------------------- TClsMenuForm

TClsMenuForm::TClsMenuForm(QWidget *owner) : TClsForm(owner)
{
    setObjectName(QStringLiteral("ClsMenuForm"));
    SetCaption(QStringLiteral("ClsMenuForm"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    mnuMain = new QMenuBar(this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    // Keeps the bar inside this window on platforms that would otherwise move it to a shared menu
    // at the top of the desktop.
    mnuMain->setNativeMenuBar(false);
    // F10 opens the first menu from the keyboard.
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    f10->setContext(Qt::WindowShortcut);
    ConnectGuarded(f10, &QShortcut::activated, this, [this] {
        // Takes the first top-level entry that is shown, enabled and has a menu, then stops; a
        // modules menu hidden for being empty is passed over.
        for (QAction *action : mnuMain->actions())
            if (action->isVisible() && action->isEnabled() && action->menu()) {
                mnuMain->setFocus(Qt::ShortcutFocusReason);
                // Activating the entry pops its menu up, which has to come before an item inside
                // it is highlighted.
                mnuMain->setActiveAction(action);
                // Its first item highlighted, so that the first Enter opens it.
                for (QAction *item : action->menu()->actions())
                    if (!item->isSeparator() && item->isVisible() && item->isEnabled()) {
                        action->menu()->setActiveAction(item);
                        break;
                    }
                return;
            }
    });
    mniCad = mnuMain->addMenu(QStringLiteral("Cadastros"));
    mniCad->setObjectName(QStringLiteral("mniCad"));
    mniAtivarEmpresa = mniCad->addAction(QStringLiteral("Ativar Empresa"));
    mniAtivarEmpresa->setObjectName(QStringLiteral("mniAtivarEmpresa"));
    menuModules = mnuMain->addMenu(QStringLiteral("Módulos"));
    menuModules->setObjectName(QStringLiteral("menuModules"));
    Ajuda1 = mnuMain->addMenu(QStringLiteral("Ajuda"));
    Ajuda1->setObjectName(QStringLiteral("Ajuda1"));
    About1 = Ajuda1->addAction(QStringLiteral("Sobre..."));
    About1->setObjectName(QStringLiteral("About1"));
    ConnectTrigger(About1, this, [this] { About1Click(); });
    AddTopWidget(mnuMain);

    CmStatusBar1 = new TCmStatusBar(this);
    CmStatusBar1->setObjectName(QStringLiteral("CmStatusBar1"));
    CmStatusBar1->AddPanel(200);
    CmStatusBar1->AddPanel(200);
    CmStatusBar1->AddPanel(50);
    // The panels hold the user, the module and the database: no hints here.
    CmStatusBar1->SetHintPanelIndex(-1);
    AddBottomWidget(CmStatusBar1);
    aboutClass_ = FormClassOf<TClsAboutForm>();
}

TClsMenuForm::~TClsMenuForm() = default;

void TClsMenuForm::AfterConstruction()
{
    TClsForm::AfterConstruction();
    // InitializeMenu is virtual: called from the constructor it would reach only this class's
    // version, never a derived one.
    InitializeMenu();
}

void TClsMenuForm::InitializeMenu()
{
    TCmSQLGlobals *context = UserContext();
    // Without globals the about box chosen so far and the scaling flag stay as they are.
    if (!context)
        return;
    // Puts the standard about box back, so a class given to SetAboutClass before this point is
    // lost; set another one afterwards.
    aboutClass_ = FormClassOf<TClsAboutForm>();
    context->DataAtual().SetData(QDate::currentDate());
    if (!context->Usuario().isEmpty())
        SetDisplayScaling(AjusteEscalaAtivo(context->Usuario()));
}

void TClsMenuForm::DoShow()
{
    TClsForm::DoShow();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        // Across the top of the screen, its frame's title bar included.
        const QRect area = screen->availableGeometry();
        const QMargins frame = FrameMarginsOf(this);
        // resize takes the size without the frame, so the side margins come off first: a
        // 1920-pixel area with 4 pixels of frame on each side gives 1912. The height set by
        // SetWindowHeight likewise leaves out the title bar.
        resize(area.width() - frame.left() - frame.right(), windowHeight_);
        MoveFrameTo(this, area.topLeft());
    }
    if (TCmSQLGlobals *context = UserContext()) {
        CmStatusBar1->SetPanelText(0, QStringLiteral("Usuário: ") + context->Usuario() + QStringLiteral(" (") +
                                          context->FirstName() + QLatin1Char(' ') + context->LastName() +
                                          QLatin1Char(')'));
        CmStatusBar1->SetPanelText(1, QStringLiteral("Módulo: ") + context->Modulo());
        // The panels' widths are minimums: the user's whole name and the module show.
        for (int i : {0, 1})
            if (QLabel *panel = CmStatusBar1->Panel(i)) {
                const QString whole = CmStatusBar1->PanelText(i);
                // Text width plus the frame and margin on both sides and 8 spare pixels: a text of
                // 230 with a frame of 1 and no margin needs 240. A panel is only ever widened
                // here, so a shorter name later does not shrink it.
                const int needed = panel->fontMetrics().horizontalAdvance(whole) + 2 * panel->frameWidth() +
                                   2 * panel->margin() + 8;
                if (panel->maximumWidth() < needed) {
                    panel->setFixedWidth(needed);
                    CmStatusBar1->SetPanelText(i, whole);
                }
            }
    }
    if (IDBModuleHooks *hooks = DBModuleHooks(); hooks && hooks->MainDatabase())
        CmStatusBar1->SetPanelText(2, hooks->MainDatabase()->DatabaseName());
    BuildModulesMenu();
}

void TClsMenuForm::BuildModulesMenu()
{
    // Clearing also deletes the actions the menu owns, and their connections with them, so
    // rebuilding at each show leaves no duplicates.
    menuModules->clear();
    TCmSQLGlobals *context = UserContext();
    const QString folder = TOrvSystemSingleton::GetInstance()->GetProgramFolder();
    const QString running = QFileInfo(TOrvSystem::ProgramFilePath()).fileName();
    if (context && ModuleRowHook()) {
        for (const QString &text : context->UserModules()) {
            // A text that is not a number becomes module 0 and is looked up as such.
            const int module = text.toInt();
            const auto row = ModuleRowHook()(module);
            const QString file = row.second;
            // Folder and file name are joined with nothing between them, so the folder must end in
            // its separator. A module is offered only if it has a file name, that file exists
            // there and it is not the running program.
            if (file.isEmpty() || !QFileInfo::exists(folder + file) || file == running)
                continue;
            const int dot = file.lastIndexOf(QLatin1Char('.'));
            // The running program may also be a module's "Core" file, which must not be offered
            // either. "Abc.exe" gives "AbcCore.exe" and then "AbcCore.dll"; a name without a dot,
            // "abc", gives "abcCore".
            QString core = dot < 0 ? file + QStringLiteral("Core") : file.left(dot) + QStringLiteral("Core") + file.mid(dot);
            if (core.endsWith(QStringLiteral(".exe")))
                core = core.left(core.size() - 3) + QStringLiteral("dll");
            if (core == running)
                continue;
            QAction *item = menuModules->addAction(row.first);
            item->setData(module);
            ConnectTrigger(item, this, [this, module] { RunModule(module); });
        }
    }
    // Hides the title in the menu bar when nothing was added, which includes having no globals or
    // no module table.
    menuModules->menuAction()->setVisible(!menuModules->actions().isEmpty());
}

void TClsMenuForm::RunModule(int module)
{
    if (!ModuleRowHook())
        return;
    const QString file = TOrvSystemSingleton::GetInstance()->GetProgramFolder() + ModuleRowHook()(module).second;
    // Checked again because the file may have gone since the menu was built.
    if (!QFileInfo::exists(file))
        return;
    TCmSQLGlobals *context = UserContext();
    // The user's name travels encoded as the only argument; without globals an empty name is
    // encoded.
    StartProgramHook()(file, {EncodeUserParam(context ? context->Usuario() : QString())});
    Close();
}

void TClsMenuForm::About1Click()
{
    // An empty class given to SetAboutClass makes the menu item do nothing.
    if (!aboutClass_)
        return;
    TFormPtr<TForm> about(aboutClass_.Create(this));
    about->ShowModal();
}

void TClsMenuForm::OpenChildForm(QPointer<TForm> &formRef, const TFormClass &formClass)
{
    // A child the user closed and freed is current no more: its item opens it anew.
    if (currentRef_ && !*currentRef_)
        currentRef_ = nullptr;
    // Children are told apart by the address of the caller's QPointer, so each window needs one
    // variable that outlives its time as current child. If the current child refuses to close,
    // currentRef_ stays set and the block that creates a window is skipped.
    if (&formRef != currentRef_)
        CloseChildForm();
    if (!currentRef_) {
        if (!formRef) {
            if (!formClass)
                return;
            formRef = formClass.Create(this);
            // Makes the form a top-level window even if it has a parent widget, instead of drawing
            // it inside the strip.
            formRef->setWindowFlag(Qt::Window, true);
        }
        // Set before Show, so that code running while the child appears already finds it through
        // CurrentChild.
        currentRef_ = &formRef;
        if (auto *cls = qobject_cast<TClsForm *>(formRef.data()))
            cls->SetComeFromWeb(false);
        if (formRef->isVisible()) {
            formRef->raise();
            formRef->activateWindow();
        } else {
            formRef->Show();
        }
        return;
    }
    if (formRef && !formRef->isVisible())
        formRef->Show();
}

void TClsMenuForm::CloseChildForm()
{
    if (!currentRef_)
        return;
    TForm *child = currentRef_->data();
    // The child was destroyed elsewhere, which emptied the QPointer; only the stale reference is
    // left to drop.
    if (!child) {
        currentRef_ = nullptr;
        return;
    }
    if (child->isVisible())
        child->Close();
    if (child->isVisible())
        return; // it refused to close: it stays the current child
    if (KeptByMenu(child)) {
        currentRef_ = nullptr; // hidden; its reference keeps it for the next opening
        return;
    }
    *currentRef_ = nullptr;
    // The caller's pointer is emptied before the form is freed, so the next opening makes a new
    // window even if the deletion itself comes later.
    currentRef_ = nullptr;
    FreeForm(child);
}

bool TClsMenuForm::CloseQuery()
{
    closing_ = true;
    // The destructor lowers the flag on every way out, exceptions included, so a refused close
    // does not leave Closing() true.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{closing_};
    return TClsForm::CloseQuery();
}

// A kept child is hidden and another one freed, as on a switch; the action is left as it came.
void TClsMenuForm::FormClose(TCloseAction &action) { CloseChildForm(); }

void SetKeptByMenu(QWidget *form, bool kept)
{
    // The mark is a dynamic property on the widget itself, so a form of any class can carry it,
    // and it goes when the widget does.
    if (form)
        form->setProperty("tarvixKeptByMenu", kept);
}

bool KeptByMenu(const QWidget *form)
{
    // A form that was never marked has no such property, which reads as false: by default a child
    // is freed when it closes.
    return form && form->property("tarvixKeptByMenu").toBool();
}

} // namespace tarvix
