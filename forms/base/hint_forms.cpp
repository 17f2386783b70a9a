#include "forms/base/hint_forms.h"

#include <QLabel>

#include <QDate>
#include <QHBoxLayout>
#include <QMenu>
#include <QTabWidget>

#include "controls/buttons/cm_bevel.h"
#include "controls/buttons/cm_button.h"
#include "controls/common/common_properties.h"
#include "controls/labels/cm_panel.h"
#include "controls/simple/cm_status_bar.h"
#include "forms/core/window_focus.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/db_module_hooks.h"
#include "framework/ui/window_messages.h"
#include "platform/core/formats.h"

namespace tarvix {

namespace {

TCmPanel *MakePanel(QWidget *parent, const QString &name, bool bold)
{
    auto *panel = new TCmPanel(parent);
    panel->setObjectName(name);
    if (bold) {
        QFont font = panel->font();
        font.setBold(true);
        panel->setFont(font);
    }
    return panel;
}

// A panel that only holds a row of buttons draws no bevel: its lines would show in the gaps
// between the buttons.
TCmPanel *MakeButtonHolder(QWidget *parent, const QString &name)
{
    TCmPanel *panel = MakePanel(parent, name, true);
    panel->SetBevelOuter(bvNone);
    return panel;
}

TCmButton *MakeButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new TCmButton(parent);
    button->setObjectName(name);
    button->SetCaption(caption);
    button->SetFlat(true);
    return button;
}

// Buttons laid right-aligned in a row.
QHBoxLayout *RightRow(QWidget *panel)
{
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 4, 4, 4);
    row->addStretch(1);
    return row;
}

} // namespace

// ---------------------------------------------------------------- TClsHintForm

TClsHintForm::TClsHintForm(QWidget *owner) : TClsForm(owner)
{
    bvlSepBottom = new TCmBevel(this);
    bvlSepBottom->setObjectName(QStringLiteral("bvlSepBottom"));
    bvlSepBottom->SetShape(bsSpacer);
    bvlSepBottom->setFixedHeight(2);
    Info = new TCmStatusBar(this);
    Info->setObjectName(QStringLiteral("Info"));
    Info->AddPanel(92);
    // The hint panel, the last one, reaches the window's right edge so a hint shows whole.
    Info->Panel(Info->AddPanel(0))->setMinimumWidth(50);
    AddBottomWidget(Info);
    AddBottomWidget(bvlSepBottom);
}

void TClsHintForm::DoShow()
{
    TClsForm::DoShow();
    QString mask = QStringLiteral("dd/mm/yyyy");
    if (IDBModuleHooks *hooks = DBModuleHooks(); hooks && hooks->MainSQLGlobals())
        mask = hooks->MainSQLGlobals()->DataAtual().Mascara();
    const QString today = QStringLiteral("Hoje: ") + FormatDateTime(mask, QDateTime::currentDateTime());
    // The panel's width is a minimum: the whole date shows whatever the font. Measured on the
    // whole text before it is set, since a panel of fixed width shows a longer text cut.
    if (QLabel *panel = Info->Panel(0)) {
        const int needed = panel->fontMetrics().horizontalAdvance(today) + 2 * panel->frameWidth() +
                           2 * panel->margin() + std::max(panel->indent(), 0) + 8;
        if (panel->width() < needed || panel->minimumWidth() < needed)
            panel->setFixedWidth(qMax(needed, panel->minimumWidth()));
    }
    Info->SetPanelText(0, today);
}

// ---------------------------------------------------------------- TClsCustomDialog

TClsCustomDialog::TClsCustomDialog(QWidget *owner) : TClsHintForm(owner)
{
    // A dialog's title bar has the close button only: no minimise, no maximise.
    SetBorderIcons(biSystemMenu);
    pnArea = MakePanel(this, QStringLiteral("pnArea"), false);
    pnlBottom = MakePanel(this, QStringLiteral("pnlBottom"), true);
    SetWindowTag(pnlBottom, 1);
    pnlButtons = MakeButtonHolder(pnlBottom, QStringLiteral("pnlButtons"));
    auto *bottomRow = new QHBoxLayout(pnlBottom);
    bottomRow->setContentsMargins(0, 0, 0, 0);
    bottomRow->addStretch(1);
    bottomRow->addWidget(pnlButtons);
    QHBoxLayout *row = RightRow(pnlButtons);
    btnOK = MakeButton(pnlButtons, QStringLiteral("btnOK"), QStringLiteral("&OK"));
    btnCancel = MakeButton(pnlButtons, QStringLiteral("btnCancel"), QStringLiteral("&Cancelar"));
    row->addWidget(btnOK);
    row->addWidget(btnCancel);
    AddClientWidget(pnArea);
    AddBottomWidget(pnlBottom);
}

void TClsCustomDialog::DoShow()
{
    // The buttons are made before the dialog's contents, so the toolkit's tab chain starts at
    // them: the dialog opens in its first field instead, and Tab goes on from there through the
    // contents to the buttons. Before the show handler, which may place the focus its own way.
    QWidget *first = FirstFocusableControl(pnArea);
    // A dialog with pages opens on the page shown.
    for (QWidget *w = first; w && w != pnArea; w = w->parentWidget())
        if (auto *tabs = qobject_cast<QTabWidget *>(w))
            if (QWidget *onPage = FirstFocusableControl(tabs->currentWidget()))
                first = onPage;
    if (first)
        first->setFocus(Qt::ActiveWindowFocusReason);
    TClsHintForm::DoShow();
}

// Esc answers as the dialog's Cancelar does. A dialog opened on its own (from the menu) whose
// Cancelar is off or absent (nothing being edited, OK its only answer) is left by Esc as by its
// close box: no dialog keeps a keyboard user in it.
bool TClsCustomDialog::DialogKey(int key, Qt::KeyboardModifiers shift)
{
    if (TClsHintForm::DialogKey(key, shift))
        return true;
    if (key != Qt::Key_Escape || (shift & ~Qt::KeypadModifier) || IsModal())
        return false;
    Close();
    return true;
}

// ---------------------------------------------------------------- TClsTavinForm

TClsTavinForm::TClsTavinForm(QWidget *owner) : TClsHintForm(owner)
{
    SetBorderIcons(biSystemMenu);
    Tool = MakePanel(this, QStringLiteral("Tool"), true);
    SetWindowTag(Tool, 1);
    auto *toolRow = new QHBoxLayout(Tool);
    toolRow->setObjectName(QStringLiteral("ToolLayout"));
    toolRow->setContentsMargins(2, 2, 2, 2);
    toolRow->addStretch(1);
    pnlButtons = MakeButtonHolder(Tool, QStringLiteral("pnlButtons"));
    toolRow->addWidget(pnlButtons);
    QHBoxLayout *row = RightRow(pnlButtons);
    bbtOptions = MakeButton(pnlButtons, QStringLiteral("bbtOptions"), QStringLiteral("&Opções"));
    bbtClose = MakeButton(pnlButtons, QStringLiteral("bbtClose"), QStringLiteral("Sai&r"));
    row->addWidget(bbtOptions);
    row->addWidget(bbtClose);
    bvlSepTool = new TCmBevel(this);
    bvlSepTool->setObjectName(QStringLiteral("bvlSepTool"));
    bvlSepTool->SetShape(bsSpacer);
    bvlSepTool->setFixedHeight(2);
    AddTopWidget(Tool);
    AddTopWidget(bvlSepTool);

    mnuOptions = new QMenu(this);
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    mnuAtivaEmpresa = mnuOptions->addAction(QStringLiteral("Ativar &Empresa"));
    mnuAtivaEmpresa->setObjectName(QStringLiteral("mnuAtivaEmpresa"));
    mnuAtivaEmpresa->setEnabled(false);
    mnuAtivaEmpresa->setVisible(false);

    POPUP_SHORTCUT = new QMenu(this);
    POPUP_SHORTCUT->setObjectName(QStringLiteral("POPUP_SHORTCUT"));
    AtivarEmpresa1 = AddShortcutAction(QStringLiteral("AtivarEmpresa1"), QStringLiteral("Ativar Empresa"), {});
    AtivarEmpresa1->setEnabled(false);
    bbtClose1 = AddShortcutAction(QStringLiteral("bbtClose1"), QStringLiteral("Sair"),
                                  QKeySequence(Qt::CTRL | Qt::Key_R));
    N1 = POPUP_SHORTCUT->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));

    ConnectClick(bbtOptions, this, [this] { bbtOptionsClick(); });
    ConnectClick(bbtClose, this, [this] { bbtCloseClick(); });
    ConnectTrigger(bbtClose1, this, [this] { bbtClose1Click(); });
    ConnectTrigger(mnuAtivaEmpresa, this, [this] { mnuAtivaEmpresaClick(); });
}

QAction *TClsTavinForm::AddShortcutAction(const QString &name, const QString &text, const QKeySequence &shortcut)
{
    QAction *action = POPUP_SHORTCUT->addAction(text);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    return action;
}

void TClsTavinForm::SetDisableTavin(bool value)
{
    disableTavin_ = value;
    mnuAtivaEmpresa->setEnabled(!value);
}

void TClsTavinForm::DoShow()
{
    if (ComeFromWeb())
        bbtClose->SetCancel(true);
    TClsHintForm::DoShow();
}

void TClsTavinForm::SetCaptions(const QString &singular, const QString &plural, TOrvGender gender)
{
    TClsHintForm::SetCaptions(singular, plural, gender);
    SetControlHint(bbtClose, QStringLiteral("Abandonar|Sai do ") + CaptionPrefix() + plural + QStringLiteral(" <Ctrl+R>"));
}

void TClsTavinForm::bbtOptionsClick()
{
    mnuOptions->popup(bbtOptions->mapToGlobal(QPoint(0, bbtOptions->height())));
}

void TClsTavinForm::bbtCloseClick()
{
    Close();
}

void TClsTavinForm::bbtClose1Click()
{
    ClickIfFocusable(bbtClose);
}

void TClsTavinForm::ClickIfFocusable(QAbstractButton *button)
{
    if (button && button->isEnabled() && button->isVisible() && button->window()->isEnabled())
        button->click();
}

} // namespace tarvix
