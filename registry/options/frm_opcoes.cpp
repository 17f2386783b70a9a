/*
 * Shows the office's options in a tabbed window, with one settings dialog per import system that
 * has one, and saves those that changed. Each option is a binding: a stored parameter name, a
 * function that puts the stored text into a control, one that reads it back, and the control
 * itself. Loading goes through all the bindings and remembers both the stored text and what the
 * control gave back. On OK the second record tells which options the user changed, and the first
 * tells whether another workstation changed them meanwhile. The changes are then written in one
 * transaction, after which the upload queue reloads, the AfterSave hook runs and the window
 * closes.
 */
#include "registry/options/frm_opcoes.h"

#include <algorithm>

#include "framework/app/guarded_slots.h"
#include "framework/http/portal_key.h"
#include "registry/attachments/attachment_store.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QUrl>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/reconnect_once.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "framework/util/orvexception.h"
#include "framework/log/orv_log.h"
#include "framework/util/orvutils.h"
#include "platform/core/formats.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/importer_systems.h"
#include "registry/core/options.h"
#include "registry/core/upload_queue.h"
#include "registry/options/frm_linha_conexao.h"
#include "registry/options/options_store.h"

namespace tarvix {

namespace {

// The stored form of a check box. The loaders test for exactly "T", so an empty or other text
// shows as unchecked.
QString Flag(bool on) { return on ? QStringLiteral("T") : QStringLiteral("F"); }

// Shared by the GPS check boxes of systems 1 and 8, which store it under different parameters.
const QString kGpsText = QStringLiteral(
    "Caso não houver expediente bancário no vencto GPS transferir para o dia útil anterior. ( Por padrão o sistema "
    "transfere o vencto para o próximo dia últil. )");

// What the user sees naming the option: the text of its check box, the label beside its field or
// the tab of its page, without the mnemonic's "&" or a closing ":"; the stored key when none.
QString OptionFieldCaption(const TOptionBinding &binding)
{
    QWidget *field = binding.Field;
    QWidget *parent = field ? field->parentWidget() : nullptr;
    QString text;
    if (auto *button = qobject_cast<QAbstractButton *>(field))
        text = button->text();
    else if (auto *form = parent ? qobject_cast<QFormLayout *>(parent->layout()) : nullptr) {
        // A row added without a label gives null here, and the text stays empty for the next
        // attempts.
        if (auto *label = qobject_cast<QLabel *>(form->labelForField(field)))
            text = label->text();
    }
    // A QTabWidget keeps its pages inside a stacked widget, so the tab widget is the page's
    // grandparent. This serves DIR_SISTEMA, whose field is the whole first page and which is
    // therefore named by its tab.
    auto *tabs = parent ? qobject_cast<QTabWidget *>(parent->parentWidget()) : nullptr;
    if (text.isEmpty() && tabs)
        text = tabs->tabText(tabs->indexOf(field));
    QString plain; // "&&" shows as "&", a lone "&" marks the mnemonic
    // On '&' the index moves to the next character, which is copied whatever it is: "&Senha" gives
    // "Senha" and "A && B" gives "A & B". A lone '&' at the very end stops the loop before reading
    // past the text.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && ++i == text.size())
            break;
        plain += text.at(i);
    }
    plain = plain.trimmed();
    // "Conexão do:" becomes "Conexão do"; the trim inside the loop also handles blanks before the
    // colon.
    while (plain.endsWith(QLatin1Char(':')))
        plain = plain.chopped(1).trimmed();
    if (plain.isEmpty())
        return binding.Parameter;
    // Where it lies, since several pages and import systems have a "Senha" or a "Usuário": the
    // page of the window's tabs, or the import system's own window.
    for (QWidget *w = field; w; w = w->parentWidget()) {
        // The climb matches once w is the page itself, since its grandparent is then the tab
        // widget. The web page's password comes out as "Senha exportação (Exportação Web)", while
        // DIR_SISTEMA, already named by its tab, is returned without repeating it.
        QWidget *stack = w->parentWidget();
        if (auto *pages = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr) {
            const QString page = pages->tabText(pages->indexOf(w));
            if (page.isEmpty() || page == plain)
                return plain;
            return plain + QStringLiteral(" (") + page + QLatin1Char(')');
        }
        if (auto *system = qobject_cast<TfrmOpcoesSistema *>(w))
            return plain + QStringLiteral(" (") + system->windowTitle() + QLatin1Char(')');
    }
    return plain;
}

// The width an edit needs to show a path as long as an option stores (in mixed case, with the
// upper-case folder names offices give their servers and systems), within the screen.
int StoredPathRoom(const QLineEdit *edit)
{
    // Repeated and then cut to exactly kParamValueSize characters, so the width measured is that
    // of a full-length value in the edit's own font.
    static const QString sample = QStringLiteral("\\\\SERVIDOR\\Contabilidade\\Sistemas Contábeis\\SCI\\DADOS\\Empresas\\");
    QString path;
    while (path.size() < kParamValueSize)
        path += sample;
    path.truncate(kParamValueSize);
    QStyleOptionFrame frame;
    frame.initFrom(edit);
    frame.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit);
    // The edit's frame and the margins it keeps around its text.
    const int room = edit->fontMetrics().horizontalAdvance(path) + 2 * frame.lineWidth + 8;
    // An edit with no screen of its own is measured against the primary one, and with no screen at
    // all the width is not capped. With 1920 pixels available, the edit asks for at most 960.
    const QScreen *screen = edit->screen() ? edit->screen() : QGuiApplication::primaryScreen();
    return screen ? std::min(room, screen->availableGeometry().width() / 2) : room;
}

// Brings a stored attachment limit to plain digits for its edit. Empty gives the default "1500"; a
// Brazilian number loses its separators and fraction, so "2.000,75" gives "2000". Text that is no
// number is shown as it is, and the limit's reader refuses it at OK when the limits are switched
// on.
QString LimitText(const QString &stored)
{
    if (stored.trimmed().isEmpty())
        return QStringLiteral("1500");
    bool ok = false;
    const double value = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(stored.trimmed(), &ok);
    return ok ? QString::number(qint64(value)) : stored;
}

} // namespace

// ---------------------------------------------------------------- TfrmOpcoesSistema

namespace {
// Each system's settings dialog as Opções makes it, with its fields and the office's stored values.
[[maybe_unused]] const bool systemDialogKindsRecorded =
    (RecordWindowKinds(&TfrmOpcoesSistema::staticMetaObject,
                       [](const std::function<void(QWidget *)> &each) {
                           // The options window's constructor makes the dialogs and LoadOptions
                           // fills them. It is called directly because the window is not shown
                           // here, and FormShow is what would otherwise call it. The dialogs are
                           // handed over while `options` is still alive, as it is their owner.
                           TFormPtr<TfrmOpcoes> options(CreateForm<TfrmOpcoes>(nullptr));
                           options->LoadOptions();
                           for (const TfrmOpcoes::TSystem &system : options->SystemList())
                               if (system.Dialog)
                                   each(system.Dialog);
                       }),
     true);
} // namespace

// Starts as an empty form that the Add methods fill row by row, most of them also appending a
// binding. OK and Cancel just end the modal run and write nothing to the store: the values stay in
// the controls until the options window collects them through Bindings().
TfrmOpcoesSistema::TfrmOpcoesSistema(QWidget *owner, const QString &objectName, const QString &systemName)
    : TClsCustomDialog(owner)
{
    setObjectName(objectName);
    SetCaption(QStringLiteral("Configuração Importação ") + systemName);
    auto *layout = new QFormLayout(pnArea);
    layout->setObjectName(QStringLiteral("layout"));
    ConnectGuarded(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    ConnectGuarded(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    // Kept in a member so that another way of asking can be put in its place. A false result means
    // the user cancelled, and the number is then ignored.
    AskCompanyNumber = [this](QString &number) {
        bool ok = false;
        number = QInputDialog::getText(this, QStringLiteral("Adicionando empresa"),
                                       QStringLiteral("Digite o número da Empresa ( Exemplo: 00 )"), QLineEdit::Normal,
                                       QString(), &ok);
        return ok;
    };
}

// Adds one line to the dialog and returns the control. With an empty label the control takes the
// full width and gets no entry in labels_, so LabelOf finds nothing for check boxes, texts and
// buttons.
QWidget *TfrmOpcoesSistema::Row(const QString &label, QWidget *control)
{
    // The cast is unchecked: it relies on the constructor having given pnArea a QFormLayout.
    auto *layout = static_cast<QFormLayout *>(pnArea->layout());
    if (label.isEmpty()) {
        layout->addRow(control);
    } else {
        auto *caption = new QLabel(label, pnArea);
        // A caption stays on one line as wide as it is; only one wider than the column may be
        // wraps, at the column's width and with the height of all its lines, which its row
        // (an edit's height) would otherwise cut.
        constexpr int kWidestCaption = 360;
        if (caption->fontMetrics().horizontalAdvance(label) > kWidestCaption) {
            caption->setWordWrap(true);
            caption->setFixedWidth(kWidestCaption);
            caption->setMinimumHeight(caption->heightForWidth(kWidestCaption));
        }
        labels_[control] = caption;
        layout->addRow(caption, control);
    }
    return control;
}

// Returns null for a control added without a label. The callers in BuildSystemDialogs use the
// result untested, which holds because the edits they ask for were added with labels.
QLabel *TfrmOpcoesSistema::LabelOf(QWidget *control) const
{
    const auto it = labels_.find(control);
    return it == labels_.end() ? nullptr : it->second;
}

// The binding's functions hold the raw edit pointer, and the edit belongs to pnArea, so a binding
// must not be used after its dialog is gone. The text is read back as typed, without trimming.
QLineEdit *TfrmOpcoesSistema::AddEdit(const QString &name, const QString &parameter, const QString &label, bool password)
{
    auto *edit = new QLineEdit(pnArea);
    edit->setObjectName(name);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    // The edits hold folders, database paths and connection lines: each shows a stored value of
    // its whole length at the dialog's opening size, not only its start.
    edit->setMinimumWidth(StoredPathRoom(edit));
    Row(label, edit);
    bindings_.push_back(
        {parameter, [edit](const QString &v) { edit->setText(v); }, [edit] { return edit->text(); }, edit});
    return edit;
}

// The caption sits on the box itself, so the row has no label, and OptionFieldCaption takes the
// name from the box's text.
QCheckBox *TfrmOpcoesSistema::AddCheck(const QString &name, const QString &parameter, const QString &caption)
{
    auto *box = new QCheckBox(caption, pnArea);
    box->setObjectName(name);
    Row(QString(), box);
    bindings_.push_back({parameter, [box](const QString &v) { box->setChecked(v == QLatin1String("T")); },
                         [box] { return Flag(box->isChecked()); }, box});
    return box;
}

// A combo box whose items carry their stored code before " - ". What is saved is that code and not
// the position, so items can be reordered without changing the meaning of stored values.
QComboBox *TfrmOpcoesSistema::AddList(const QString &name, const QString &parameter, const QString &label,
                                      const QStringList &items, int fallback)
{
    auto *list = new QComboBox(pnArea);
    list->setObjectName(name);
    list->addItems(items);
    Row(label, list);
    // "2 - Advantage Database Server (ADS)" gives "2". With nothing selected the item text is
    // empty, and so is the code.
    const auto codeOf = [list](int index) { return list->itemText(index).section(QStringLiteral(" - "), 0, 0).trimmed(); };
    bindings_.push_back({parameter,
                         [list, codeOf, fallback](const QString &v) {
                             // Compared as a number, so a stored "02" still finds item "2". A code
                             // that no item has falls back: "7" in a list of 1 and 2 with fallback
                             // 1 selects item "1". If the fallback is missing too, nothing is
                             // selected.
                             const int value = StrToIntDef(v, fallback);
                             int found = -1;
                             for (int i = 0; i < list->count(); ++i)
                                 if (codeOf(i) == QString::number(value))
                                     found = i;
                             if (found < 0)
                                 for (int i = 0; i < list->count(); ++i)
                                     if (codeOf(i) == QString::number(fallback))
                                         found = i;
                             list->setCurrentIndex(found);
                         },
                         [list, codeOf] { return codeOf(list->currentIndex()); }, list});
    return list;
}

QSpinBox *TfrmOpcoesSistema::AddNumber(const QString &name, const QString &parameter, const QString &label)
{
    auto *number = new QSpinBox(pnArea);
    number->setObjectName(name);
    // Must come before a value is loaded: a QSpinBox starts with a maximum of 99 and would cut a
    // stored port such as 5432 down to it. Values outside 0 to 65535 are clamped to the nearest
    // end.
    number->setRange(0, 65535);
    Row(label, number);
    bindings_.push_back({parameter, [number](const QString &v) { number->setValue(StrToIntDef(v, 0)); },
                         [number] { return QString::number(number->value()); }, number});
    return number;
}

// Unlike AddList, this stores the position of the chosen item, so the order of `items` is part of
// the stored format: a new item belongs at the end.
QComboBox *TfrmOpcoesSistema::AddIndexChoice(const QString &name, const QString &parameter, const QString &label,
                                             const QStringList &items)
{
    auto *choice = new QComboBox(pnArea);
    choice->setObjectName(name);
    choice->addItems(items);
    Row(label, choice);
    bindings_.push_back({parameter,
                         [choice](const QString &v) {
                             const int index = StrToIntDef(v, 0);
                             // A position outside the list selects nothing and reads back as "-1".
                             // LoadOption records that same "-1", so the option is not rewritten
                             // unless the user picks an item.
                             choice->setCurrentIndex(index >= 0 && index < choice->count() ? index : -1);
                         },
                         [choice] { return QString::number(choice->currentIndex()); }, choice});
    return choice;
}

// Lets the user keep up to ten company numbers, stored in ten parameters, PROSOFT_EMP0 to
// PROSOFT_EMP9, one per list position. The list widget is the one holder of the values; the
// buttons change it and the bindings read it.
QListWidget *TfrmOpcoesSistema::AddCompanyList()
{
    companies_ = new QListWidget(pnArea);
    companies_->setObjectName(QStringLiteral("LstEmp"));
    Row(QStringLiteral("Empresas ( Ex: 00 )"), companies_);
    auto *buttons = new QWidget(pnArea);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    auto *add = new QPushButton(QStringLiteral("Adicionar Empresa"), buttons);
    add->setObjectName(QStringLiteral("CmButton1"));
    auto *remove = new QPushButton(QStringLiteral("Excluir Empresa"), buttons);
    remove->setObjectName(QStringLiteral("CmButton2"));
    row->addWidget(add);
    row->addWidget(remove);
    Row(QString(), buttons);
    ConnectGuarded(add, &QPushButton::clicked, this, [this] {
        // Tested before asking, so that the user is not made to type a number that cannot be
        // added. AddCompany tests again because it can be called without this button.
        if (companies_->count() >= 10) {
            ShowMessageBox(QStringLiteral("Aviso"), QStringLiteral("A quantidade de empresa já está em seu limite(10)."),
                           BoxIcon::Warning);
            return;
        }
        QString number;
        if (AskCompanyNumber && AskCompanyNumber(number))
            AddCompany(number);
    });
    ConnectGuarded(remove, &QPushButton::clicked, this, [this] { DeleteCompany(); });
    // A full load runs the slots from 0 to 9: slot 0 empties the list and each non-blank value is
    // appended. Reading goes by position, so with "00", "05" and "12" in the list, slots 0 to 2
    // give those and slots 3 to 9 give empty text, which clears numbers stored there before.
    for (int i = 0; i < 10; ++i)
        bindings_.push_back({QStringLiteral("PROSOFT_EMP%1").arg(i),
                             [this, i](const QString &v) {
                                 if (i == 0)
                                     companies_->clear();
                                 if (!v.trimmed().isEmpty())
                                     companies_->addItem(v);
                             },
                             [this, i] { return i < companies_->count() ? companies_->item(i)->text() : QString(); },
                             companies_});
    return companies_;
}

// Adds a company number after checking the limit of ten, the range 0 to 99 and duplicates. Each
// refusal shows a message, leaves the list as it was and returns false.
bool TfrmOpcoesSistema::AddCompany(const QString &number)
{
    if (companies_->count() >= 10) {
        ShowMessageBox(QStringLiteral("Aviso"), QStringLiteral("A quantidade de empresa já está em seu limite(10)."),
                       BoxIcon::Warning);
        return false;
    }
    bool ok = false;
    const int value = number.trimmed().toInt(&ok);
    if (!ok || value < 0 || value > 99) {
        ShowMessage(QStringLiteral("Número de empresa inválido."));
        return false;
    }
    // Compared as numbers, so "5" is refused when "05" is already listed.
    for (int i = 0; i < companies_->count(); ++i)
        if (companies_->item(i)->text().trimmed().toInt() == value) {
            ShowMessage(QStringLiteral("Esta empresa já está configurada."));
            return false;
        }
    // Stored with two digits: 5 becomes "05" and 12 stays "12".
    companies_->addItem(QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')));
    return true;
}

// Removes the selected company. Those below it move up one position, and so one PROSOFT_EMP slot,
// at the next save.
void TfrmOpcoesSistema::DeleteCompany()
{
    const int row = companies_->currentRow();
    if (row < 0) {
        ShowMessage(QStringLiteral("Escolha uma empresa para excluir."));
        return;
    }
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete companies_->takeItem(row);
    // Selects the row above the deleted one: after row 2 goes, row 1 is current. After row 0 goes,
    // the new first row is, so repeated deletes need no new click.
    if (companies_->count() > 0)
        companies_->setCurrentRow(qMax(0, row - 1));
}

// Explanatory text without a binding, so nothing of it is loaded or saved.
QLabel *TfrmOpcoesSistema::AddText(const QString &text)
{
    auto *label = new QLabel(text, pnArea);
    label->setWordWrap(true);
    Row(QString(), label);
    return label;
}

QPushButton *TfrmOpcoesSistema::AddBuildButton(QLineEdit *target)
{
    auto *button = new QPushButton(QStringLiteral("Construir linha de conexão..."), pnArea);
    button->setObjectName(QStringLiteral("btnBuild"));
    Row(QString(), button);
    // The result is not needed: on OK the built line is already in the target edit, whose own
    // binding saves it. The target is held by raw pointer and has to live as long as the button.
    ConnectGuarded(button, &QPushButton::clicked, this, [this, target] { EditConnectionString(this, target); });
    return button;
}

// Hides or shows the control together with its label. The binding of a hidden row stays in use, so
// its value is still loaded, compared and, if changed, saved.
void TfrmOpcoesSistema::SetRowVisible(QWidget *control, bool visible)
{
    static_cast<QFormLayout *>(pnArea->layout())->setRowVisible(control, visible);
}

// ---------------------------------------------------------------- TfrmOpcoes

std::function<void()> &TfrmOpcoes::AfterSave()
{
    // One hook shared by all options windows. The caller assigns to the returned reference; until
    // then the function is empty, which btnOKClick tests for.
    static std::function<void()> hook;
    return hook;
}

// Builds all pages and dialogs but loads no values; that is left to LoadOptions.
TfrmOpcoes::TfrmOpcoes(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmOpcoes"));
    SetCaption(QStringLiteral("Opções"));
    auto *layout = new QVBoxLayout(pnArea);
    CmPageArea1 = new QTabWidget(pnArea);
    CmPageArea1->setObjectName(QStringLiteral("CmPageArea1"));
    // Every page's tab in view: the window is as wide as its tabs.
    CmPageArea1->setUsesScrollButtons(false);
    CmPageArea1->setElideMode(Qt::ElideNone);
    layout->addWidget(CmPageArea1);
    // Has to be first, because OptionBindings takes tab 0 as the field of DIR_SISTEMA. It also
    // fills systems_ and makes the buttons that BuildSystemDialogs connects.
    BuildSystemsPage();
    BuildWebPage();
    BuildAuthorisationPage();
    BuildAttachmentsPage();
    BuildProxyPage();
    BuildSystemDialogs();
    CmPageArea1->setCurrentIndex(0);
    // Connected after the pages are built: adding the first tab already changes the current one,
    // and both update methods need controls that would not exist yet.
    ConnectGuarded(CmPageArea1, &QTabWidget::currentChanged, this, [this] {
        UpdateConfigureButtons();
        UpdateLimitEdits();
    });
    ConnectGuarded(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    ConnectGuarded(btnCancel, &QPushButton::clicked, this, [this] { Close(); });
}

TfrmOpcoes::~TfrmOpcoes() = default;

// Makes one radio button per import system, plus a settings button where the system has a dialog.
// Entries go into systems_ in the order of ImporterSystems(), and BuildSystemDialogs counts on
// equal positions in both.
void TfrmOpcoes::BuildSystemsPage()
{
    auto *page = new QWidget(CmPageArea1);
    page->setObjectName(QStringLiteral("tabImportacao"));
    auto *grid = new QGridLayout(page);
    Systems = new QButtonGroup(this);
    int row = 0;
    for (const TImporterSystem &s : ImporterSystems()) {
        TSystem system;
        system.Code = QLatin1String(s.Code);
        system.Radio = new QRadioButton(QString::fromUtf8(s.Caption), page);
        system.Radio->setObjectName(QLatin1String(s.Radio));
        Systems->addButton(system.Radio);
        grid->addWidget(system.Radio, row, 0);
        if (s.Dialog) {
            system.Configure = new QPushButton(QStringLiteral("Configurações..."), page);
            // The name is "btnConf" followed by the radio's name without its first five
            // characters: a radio named "abcdeXyz" would give "btnConfXyz".
            system.Configure->setObjectName(QStringLiteral("btnConf") + QLatin1String(s.Radio).mid(5));
            grid->addWidget(system.Configure, row, 1);
        }
        // Choosing another system toggles two radios, the old one off and the new one on, so this
        // runs for both; the last run leaves just the chosen system's button enabled.
        ConnectGuarded(system.Radio, &QRadioButton::toggled, this, [this] { UpdateConfigureButtons(); });
        systems_.push_back(system);
        ++row;
    }
    CmPageArea1->addTab(page, QStringLiteral("Importação Cadastro/Movimento"));
}

// Creates the settings dialog of each system that has one and fills it by system code. The second
// text given to each Add call is the parameter name in the store; changing one would make the
// dialog read and write a different option. The dialogs are made once and reused, so values typed
// in them stay until the options are loaded again.
void TfrmOpcoes::BuildSystemDialogs()
{
    for (size_t i = 0; i < systems_.size(); ++i) {
        const TImporterSystem &s = ImporterSystems()[i];
        if (!s.Dialog)
            continue;
        // The name passed here becomes the dialog's object name, by which SystemDialog finds it
        // again for OptionBindings.
        auto *d = CreateForm<TfrmOpcoesSistema>(this, QLatin1String(s.Dialog), QString::fromUtf8(s.OptionsName));
        d->setWindowFlag(Qt::Window, true);
        systems_[i].Dialog = d;
        // `d` is captured by value because it is a local of this loop turn; a reference would
        // dangle by the time the button is pressed.
        ConnectGuarded(systems_[i].Configure, &QPushButton::clicked, this, [d] { d->ShowModal(); });
        const QString code = QLatin1String(s.Code);
        // The four edits shared by several systems, told apart by the prefix: "SUPER_" gives
        // SUPER_SERVER, SUPER_PATH, SUPER_USER and SUPER_PASS. The object names are the same in
        // each dialog, so they have to be looked up within one dialog.
        const auto serverPathUserPass = [d](const QString &prefix, const QString &serverLabel) {
            d->AddEdit(QStringLiteral("edtServidor"), prefix + QStringLiteral("SERVER"), serverLabel);
            d->AddEdit(QStringLiteral("edtCaminho"), prefix + QStringLiteral("PATH"), QStringLiteral("Caminho"));
            d->AddEdit(QStringLiteral("edtUsuario"), prefix + QStringLiteral("USER"), QStringLiteral("Usuário"));
            d->AddEdit(QStringLiteral("edtSenha"), prefix + QStringLiteral("PASS"), QStringLiteral("Senha"), true);
        };
        const QString server = QStringLiteral("Servidor ( IP ou Nome )");
        if (code == QLatin1String("1")) {
            d->AddEdit(QStringLiteral("edtDirExec"), QStringLiteral("DIR_EXEC"),
                       QStringLiteral("Diretório programa executável ( contmatic )"));
            d->AddCheck(QStringLiteral("chbImportaTipoLog"), QStringLiteral("TIPO_LOG_CONT"),
                        QStringLiteral("Importar o \"Tipo de Logradouro\" do cadastro de clientes"));
            d->AddCheck(QStringLiteral("chbImportaEncerramento"), QStringLiteral("DATA_ENC_CONT"),
                        QStringLiteral("Importar a data de \"Encerramento\" do cliente."));
            d->AddText(QStringLiteral("Atenção! Ao ativar essa opção, o controle de encerramento deverá todo ser "
                                      "realizado dentro do Contmatic."));
            d->AddCheck(QStringLiteral("chbUsaRecFin"), QStringLiteral("USA_REC_FIN"),
                        QStringLiteral("Usar \"Receita Financeira\"  para base de cálculo PIS/COFINS"));
            d->AddCheck(QStringLiteral("chbGPS"), QStringLiteral("GPS_CONT"), kGpsText);
        } else if (code == QLatin1String("2")) {
            d->AddEdit(QStringLiteral("edtDirAsplan"), QStringLiteral("DIR_ASPLAN"), QStringLiteral("Diretório Asplan"));
            d->AddEdit(QStringLiteral("edtAsplanMov"), QStringLiteral("DIR_ASPLAN_MOV"),
                       QStringLiteral("Diretório movimento Asplan"));
            // Saved as "1" or "2"; an unset option shows as 1.
            d->AddList(QStringLiteral("edtTipoBD"), QStringLiteral("DIR_TIPO_ASPLAN"), QStringLiteral("Tipo Base de Dados"),
                       {QStringLiteral("1 - DBF"), QStringLiteral("2 - Advantage Database Server (ADS)")}, 1);
            // tables whose header names no code page (the DOS-era ones) are read in this one
            d->AddEdit(QStringLiteral("edtPaginaCodigo"), QStringLiteral("ASPLAN_PAGINA_CODIGO"),
                       QStringLiteral("Página de código das tabelas sem página definida (padrão 850)"));
        } else if (code == QLatin1String("3")) {
            d->AddEdit(QStringLiteral("edtServidor"), QStringLiteral("PROSOFT_SERVER"), QStringLiteral("Servidor"));
            d->AddEdit(QStringLiteral("edtDrive"), QStringLiteral("PROSOFT_DATABASE"),
                       QStringLiteral("Drive Prosoft ( montagem Base de Dados ) + PROEMP"));
            // where that drive is mounted on this computer: the Btrieve files are read from there
            d->AddEdit(QStringLiteral("edtPastaProsoft"), QStringLiteral("PROSOFT_PASTA"),
                       QStringLiteral("Pasta onde o drive Prosoft está montado"));
            d->AddEdit(QStringLiteral("edtDriver"), QStringLiteral("PROSOFT_DRIVER"), QStringLiteral("Driver Pervasive"));
            d->AddEdit(QStringLiteral("edtUsuario"), QStringLiteral("PROSOFT_USER"), QStringLiteral("Usuário"));
            d->AddEdit(QStringLiteral("edtSenha"), QStringLiteral("PROSOFT_PASS"), QStringLiteral("Senha"), true);
            d->AddCompanyList();
        } else if (code == QLatin1String("4")) {
            serverPathUserPass(QStringLiteral("SUPER_"), server);
        } else if (code == QLatin1String("5")) {
            serverPathUserPass(QStringLiteral("CONTROL_"), server);
        } else if (code == QLatin1String("6")) {
            d->AddEdit(QStringLiteral("edtMastermaqClientes"), QStringLiteral("MASTERMAQ_CLIENTES"),
                       QStringLiteral("Diretório raiz onde fica o arquivo cadastro clientes 'CLIENTES.DBF'"));
        } else if (code == QLatin1String("7")) {
            d->AddEdit(QStringLiteral("edtDirFolha"), QStringLiteral("FOLHAMATIC_CLIENTES"),
                       QStringLiteral("Diretório raiz onde fica o arquivo cadastro clientes 'EMPRESAS.SQL'"));
        } else if (code == QLatin1String("8")) {
            d->AddEdit(QStringLiteral("edtServidor"), QStringLiteral("GLANDATA_SERVER"), server);
            d->AddEdit(QStringLiteral("edtDataBase"), QStringLiteral("GLANDATA_PATH"), QStringLiteral("Nome Base de Dados"));
            d->AddEdit(QStringLiteral("edtUsuario"), QStringLiteral("GLANDATA_USER"), QStringLiteral("Usuário"));
            d->AddEdit(QStringLiteral("edtSenha"), QStringLiteral("GLANDATA_PASS"), QStringLiteral("Senha"), true);
            d->AddCheck(QStringLiteral("chbGPS"), QStringLiteral("GPS_GLANDATA"), kGpsText);
        } else if (code == QLatin1String("9")) {
            // Saved by position: 0 NexusDB, 1 PostgreSQL, 2 SQLServer. groupBancoClick below tests
            // the same positions, so the two must change together.
            d->AddIndexChoice(QStringLiteral("groupBanco"), QStringLiteral("ALTERDATA_BANCO"),
                              QStringLiteral("Escolha o Banco de Dados"),
                              {QStringLiteral("NexusDB"), QStringLiteral("PostgreSQL"), QStringLiteral("SQLServer")});
            d->AddEdit(QStringLiteral("edtServidor"), QStringLiteral("ALTERDATA_SERVER"), QStringLiteral("Servidor"));
            d->AddEdit(QStringLiteral("edtDirAlterdata"), QStringLiteral("ALTERDATA_DIR"),
                       QStringLiteral("Diretório onde se encontra as pastas ( WPHD e WGUIAS)"));
            d->AddEdit(QStringLiteral("edtUsuario"), QStringLiteral("ALTERDATA_USER"), QStringLiteral("Usuário"));
            d->AddEdit(QStringLiteral("edtSenha"), QStringLiteral("ALTERDATA_PASS"), QStringLiteral("Senha"), true);
            QSpinBox *port = d->AddNumber(QStringLiteral("edtPorta"), QStringLiteral("ALTERDATA_PORT"), QStringLiteral("Porta"));
            // Looks the edit up by object name, so it has to run after the AddEdit that made it.
            // The same directory option doubles as the connection line when SQLServer is chosen.
            QPushButton *build = d->AddBuildButton(d->findChild<QLineEdit *>(QStringLiteral("edtDirAlterdata")));
            auto *bank = d->findChild<QComboBox *>(QStringLiteral("groupBanco"));
            // groupBancoClick: labels and visible controls by the chosen database. No default
            // password is ever shown.
            const auto groupBancoClick = [d, bank, port, build] {
                // Anything but 1 and 2, including -1 for no selection, gets the NexusDB labels.
                const int kind = bank->currentIndex();
                auto *path = d->findChild<QLineEdit *>(QStringLiteral("edtDirAlterdata"));
                auto *server = d->findChild<QLineEdit *>(QStringLiteral("edtServidor"));
                auto *user = d->findChild<QLineEdit *>(QStringLiteral("edtUsuario"));
                d->LabelOf(path)->setText(kind == 1   ? QStringLiteral("Nome da Base de Dados ( Padrão: ALTERDATA )")
                                          : kind == 2 ? QStringLiteral("Linha de conexão")
                                                      : QStringLiteral("Diretório onde se encontra as pastas ( WPHD e WGUIAS)"));
                d->LabelOf(user)->setText(kind == 1   ? QStringLiteral("Usuário ( Padrão: postgres )")
                                          : kind == 2 ? QStringLiteral("Usuário ( Padrão: sa )")
                                                      : QStringLiteral("Usuário"));
                // NexusDB shows the server, PostgreSQL the server and the port, SQLServer the
                // button that builds the connection line. Hidden fields keep their values, so
                // switching back and forth loses nothing.
                d->SetRowVisible(server, kind != 2);
                d->SetRowVisible(build, kind == 2);
                d->SetRowVisible(port, kind == 1);
            };
            ConnectGuarded(bank, &QComboBox::currentIndexChanged, d, groupBancoClick);
            // Called once by hand because the signal comes only with a change of index. The list
            // already stands at item 0, so loading a stored 0 would emit nothing and leave all
            // rows visible.
            groupBancoClick();
        } else if (code == QLatin1String("10")) {
            d->AddEdit(QStringLiteral("edtSufixo"), QStringLiteral("DOMINIO_SUFIXO"), QStringLiteral("DSN ( fixo ) TARVIX + Sufixo"));
            d->AddEdit(QStringLiteral("edtDataBaseName"), QStringLiteral("DOMINIO_DATABASE"), QStringLiteral("Nome Banco de Dados"));
            d->AddEdit(QStringLiteral("edtServidor"), QStringLiteral("DOMINIO_SERVER"), QStringLiteral("Nome Servidor"));
            d->AddEdit(QStringLiteral("edtUsuario"), QStringLiteral("DOMINIO_USER"), QStringLiteral("Usuário"));
            d->AddEdit(QStringLiteral("edtSenha"), QStringLiteral("DOMINIO_PASS"), QStringLiteral("Senha"), true);
            d->AddList(QStringLiteral("edtConexaoDo"), QStringLiteral("DOMINIO_CONEXAO"), QStringLiteral("Conexão do:"),
                       {QStringLiteral("1 - Usuário"), QStringLiteral("2 - Sistema")}, 1);
            QComboBox *access = d->AddList(QStringLiteral("edtTpAcesso"), QStringLiteral("DOMINIO_TP_ASESSO"),
                                           QStringLiteral("Tipo Acesso:"),
                                           {QStringLiteral("1 - Local"), QStringLiteral("2 - Remoto")}, 2);
            // edtTpAcessoChange: the server edit holds a server name for remote access, else the
            // database file.
            QLabel *serverLabel = d->LabelOf(d->findChild<QLineEdit *>(QStringLiteral("edtServidor")));
            const auto edtTpAcessoChange = [access, serverLabel] {
                // No selection counts as remote, in line with the fallback of 2 given to the list
                // above.
                const bool remote = access->currentIndex() < 0 || access->currentText().startsWith(QLatin1Char('2'));
                serverLabel->setText(remote ? QStringLiteral("Nome Servidor")
                                            : QStringLiteral("Caminho completo para o arquivo banco de dados (*.db)"));
            };
            ConnectGuarded(access, &QComboBox::currentIndexChanged, d, edtTpAcessoChange);
            // Sets the label for the state at creation: the list stands at item 0, local access,
            // so the label asks for the database file until a stored "2" is loaded and the signal
            // changes it. Messages about this option use whichever label is showing.
            edtTpAcessoChange();
        } else if (code == QLatin1String("11")) {
            serverPathUserPass(QStringLiteral("QUESTOR_"), server);
        } else if (code == QLatin1String("12")) {
            serverPathUserPass(QStringLiteral("DEXION_"), QStringLiteral("Servidor ( IP ou Nome ) / Porta padrão 3090"));
        } else if (code == QLatin1String("13")) {
            serverPathUserPass(QStringLiteral("INTSYS_"), server);
        } else if (code == QLatin1String("14")) {
            d->AddEdit(QStringLiteral("edtDirFolha"), QStringLiteral("NETSPEED_PATH"),
                       QStringLiteral("Diretório raiz onde fica o arquivo cadastro clientes 'impostos.dbf' (preencha "
                                      "essa campo somente se for tentar importar os impostos)"));
            d->AddEdit(QStringLiteral("edtServidor"), QStringLiteral("NETSPEED_SERVER_IB"), server);
            d->AddEdit(QStringLiteral("edtCaminho"), QStringLiteral("NETSPEED_PATH_IB"),
                       QStringLiteral("Caminho Base de Dados (NETSPEED.FDB)"));
            d->AddEdit(QStringLiteral("edtUsuario"), QStringLiteral("NETSPEED_USER_IB"), QStringLiteral("Usuário"));
            d->AddEdit(QStringLiteral("edtSenha"), QStringLiteral("NETSPEED_PASS_IB"), QStringLiteral("Senha"), true);
        } else if (code == QLatin1String("15")) {
            serverPathUserPass(QStringLiteral("SCI_"), QStringLiteral("Servidor ( IP ou Nome ) / Porta padrão 3050"));
        } else if (code == QLatin1String("16") || code == QLatin1String("17")) {
            // Systems 16 and 17 have the same fields and differ in the prefix and the first edit's
            // name: FORTES_LINHA, FORTES_USER and FORTES_PASS against the CORDILHEIRA_ ones.
            const QString prefix = code == QLatin1String("16") ? QStringLiteral("FORTES_") : QStringLiteral("CORDILHEIRA_");
            // The inner AddEdit runs first, so the button's row lies right below the edit it
            // fills.
            d->AddBuildButton(
                d->AddEdit(code == QLatin1String("16") ? QStringLiteral("edtDirFortes") : QStringLiteral("edtDirCordilheira"),
                           prefix + QStringLiteral("LINHA"), QStringLiteral("Linha de conexão")));
            d->AddEdit(QStringLiteral("edtUsuario"), prefix + QStringLiteral("USER"), QStringLiteral("Usuário"));
            d->AddEdit(QStringLiteral("edtSenha"), prefix + QStringLiteral("PASS"), QStringLiteral("Senha"), true);
        } else if (code == QLatin1String("18")) {
            d->AddEdit(QStringLiteral("edtServidor"), QStringLiteral("ATHENAS_SERVER_IB"), server);
            d->AddEdit(QStringLiteral("edtCaminho"), QStringLiteral("ATHENAS_PATH_IB"),
                       QStringLiteral("Caminho Base de Dados (ex: ATHENAS.FDB)"));
            d->AddEdit(QStringLiteral("edtUsuario"), QStringLiteral("ATHENAS_USER_IB"), QStringLiteral("Usuário"));
            d->AddEdit(QStringLiteral("edtSenha"), QStringLiteral("ATHENAS_PASS_IB"), QStringLiteral("Senha"), true);
        }
    }
}

// Builds the page with the export key and password, the second-copy link and the button that opens
// the portal's notification settings.
void TfrmOpcoes::BuildWebPage()
{
    auto *page = new QWidget(CmPageArea1);
    page->setObjectName(QStringLiteral("tabWeb"));
    auto *form = new QFormLayout(page);
    edtChave = new QLineEdit(page);
    edtChave->setObjectName(QStringLiteral("edtChave"));
    edtSenha = new QLineEdit(page);
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setEchoMode(QLineEdit::Password);
    memURL2via = new QPlainTextEdit(page);
    memURL2via->setObjectName(QStringLiteral("memURL2via"));
    memURL2via->setReadOnly(true);
    form->addRow(QStringLiteral("Chave exportação"), edtChave);
    form->addRow(QStringLiteral("Senha exportação"), edtSenha);
    form->addRow(QStringLiteral("Link 2ª via"), memURL2via);
    CmButton1 = new QPushButton(QStringLiteral("Configurar..."), page);
    CmButton1->setObjectName(QStringLiteral("CmButton1"));
    form->addRow(QStringLiteral("Política de notificações (e-mail e WhatsApp)"), CmButton1);
    ConnectGuarded(CmButton1, &QPushButton::clicked, this, [this] { CmButton1Click(); });
    // Kept in a member so that another way of opening the address can be put in its place;
    // CmButton1Click does nothing with the address when it is empty.
    OpenBrowser = [](const QString &address) { return OpenURL(address); };
    // The link follows the key as it is typed, and also when loading sets a different text. It is
    // derived from the key alone, so it has no binding and is not stored.
    ConnectGuarded(edtChave, &QLineEdit::textChanged, this,
            [this](const QString &text) { memURL2via->setPlainText(SecondCopyLink(text)); });
    pageBindings_.push_back({QStringLiteral("CHAVE_EXP"), [this](const QString &v) { edtChave->setText(v); },
                             [this] { return edtChave->text(); }, edtChave});
    pageBindings_.push_back({QStringLiteral("SENHA_EXP"), [this](const QString &v) { edtSenha->setText(v); },
                             [this] { return edtSenha->text(); }, edtSenha});
    CmPageArea1->addTab(page, QStringLiteral("Exportação Web"));
}

void TfrmOpcoes::BuildAuthorisationPage()
{
    // Kept as a member because LoadOptions shows or hides this page according to the user.
    tabAutorizacao = new QWidget(CmPageArea1);
    tabAutorizacao->setObjectName(QStringLiteral("tabAutorizacao"));
    auto *box = new QVBoxLayout(tabAutorizacao);
    chbGrupoAutorizacao = new QCheckBox(QStringLiteral("Utilizar Grupo de Autorização"), tabAutorizacao);
    chbGrupoAutorizacao->setObjectName(QStringLiteral("chbGrupoAutorizacao"));
    chbBloquearApuracao = new QCheckBox(QStringLiteral("Bloquear competência de imposto divergente com a tela"), tabAutorizacao);
    chbBloquearApuracao->setObjectName(QStringLiteral("chbBloquearApuracao"));
    box->addWidget(chbGrupoAutorizacao);
    box->addWidget(chbBloquearApuracao);
    box->addStretch(1);
    // `check` is copied into the two functions, so each binding keeps its own box after the loop
    // moves on.
    for (auto [param, check] : {std::pair{QStringLiteral("USA_GRUPO_AUT"), chbGrupoAutorizacao},
                                std::pair{QStringLiteral("BLOQ_APURA"), chbBloquearApuracao}})
        pageBindings_.push_back({param, [check](const QString &v) { check->setChecked(v == QLatin1String("T")); },
                                 [check] { return Flag(check->isChecked()); }, check});
    CmPageArea1->addTab(tabAutorizacao, QStringLiteral("Autorização Impostos"));
}

void TfrmOpcoes::BuildAttachmentsPage()
{
    auto *page = new QWidget(CmPageArea1);
    page->setObjectName(QStringLiteral("tabAnexos"));
    auto *form = new QFormLayout(page);
    rgbExpira = new QComboBox(page);
    rgbExpira->setObjectName(QStringLiteral("rgbExpira"));
    // The position is what ANEXO_EXPIRA stores: 0 is 2 months, 3 is no expiry, 4 is 60 months.
    // That makes the order part of the stored format, and a new period belongs at the end even if
    // it is out of sequence.
    rgbExpira->addItems({QStringLiteral("Excluir do servidor após 2 meses"), QStringLiteral("Excluir do servidor após 4 meses"),
                         QStringLiteral("Excluir do servidor após 12 meses"), QStringLiteral("Nunca Expira"),
                         QStringLiteral("Excluir do servidor após 60 meses ( 5 anos )")});
    chbAlterarLimite = new QCheckBox(QStringLiteral("Alterar limite de tamanho dos anexos (KB)"), page);
    chbAlterarLimite->setObjectName(QStringLiteral("chbAlterarLimite"));
    edtLimiteImposto = new QLineEdit(page);
    edtLimiteImposto->setObjectName(QStringLiteral("edtLimiteImposto"));
    edtLimiteArquivo = new QLineEdit(page);
    edtLimiteArquivo->setObjectName(QStringLiteral("edtLimiteArquivo"));
    chbDefaultArquivo = new QCheckBox(QStringLiteral("Selecionar todos os usuários ao adicionar um novo arquivo"), page);
    chbDefaultArquivo->setObjectName(QStringLiteral("chbDefaultArquivo"));
    // What can never be attached, for reading only.
    CmExtensao = new QListWidget(page);
    CmExtensao->setObjectName(QStringLiteral("CmExtensao"));
    for (const QString &extension : ForbiddenAttachmentExtensions())
        CmExtensao->addItem(QStringLiteral("*.") + extension);
    CmExtensao->setSelectionMode(QAbstractItemView::NoSelection);
    CmExtensao->setFocusPolicy(Qt::NoFocus);
    CmExtensao->setFlow(QListView::LeftToRight);
    CmExtensao->setWrapping(true);
    // Room for two lines of text plus 12 pixels: a font 16 pixels high gives 44. More extensions
    // than fit are reached by scrolling.
    CmExtensao->setFixedHeight(CmExtensao->fontMetrics().height() * 2 + 12);
    form->addRow(QStringLiteral("Extensões não permitidas"), CmExtensao);
    form->addRow(QStringLiteral("Expiração de Anexos em Impostos"), rgbExpira);
    form->addRow(chbAlterarLimite);
    form->addRow(QStringLiteral("Impostos"), edtLimiteImposto);
    form->addRow(QStringLiteral("Arquivos"), edtLimiteArquivo);
    form->addRow(chbDefaultArquivo);
    ConnectGuarded(chbAlterarLimite, &QCheckBox::toggled, this, [this] { UpdateLimitEdits(); });
    pageBindings_.push_back({QStringLiteral("ANEXO_EXPIRA"),
                             [this](const QString &v) {
                                 const int index = StrToIntDef(v, 0);
                                 // A stored position outside the list leaves nothing selected,
                                 // rather than showing a period the office did not choose.
                                 rgbExpira->setCurrentIndex(index >= 0 && index < rgbExpira->count() ? index : -1);
                             },
                             [this] { return QString::number(rgbExpira->currentIndex()); }, rgbExpira});
    // Makes the function that reads one of the two limit edits. `edit` is copied into the inner
    // function, which outlives this call.
    const auto limit = [this](QLineEdit *edit) {
        return [this, edit] {
            // With the box unchecked both limits read as the default, whatever the edits show.
            // Unchecking it after custom limits were loaded thus makes "1500" the value saved at
            // the next OK.
            if (!chbAlterarLimite->isChecked())
                return QStringLiteral("1500");
            bool ok = false;
            const qint64 value = edit->text().trimmed().toLongLong(&ok);
            // Raising here stops SaveOptions while it is still collecting values, before anything
            // is written. LoadOption catches the same exception, so a stored limit that cannot be
            // used does not keep the window from loading.
            if (!ok || value <= 0)
                throw EOrvException(QStringLiteral("Informe o limite dos anexos em KB, um número inteiro maior que zero."));
            return QString::number(value);
        };
    };
    // Placed before the two limits because their readers look at this box, and LoadOption reads
    // each value back right after setting it. With "T" and "3000" stored, the reverse order would
    // record "1500" for the limit and take the untouched 3000 for a change at OK.
    pageBindings_.push_back({QStringLiteral("ANEXO_LIMITE"), [this](const QString &v) { chbAlterarLimite->setChecked(v == QLatin1String("T")); },
                             [this] { return Flag(chbAlterarLimite->isChecked()); }, chbAlterarLimite});
    pageBindings_.push_back({QStringLiteral("ANEXO_LIM_IMP"), [this](const QString &v) { edtLimiteImposto->setText(LimitText(v)); },
                             limit(edtLimiteImposto), edtLimiteImposto});
    pageBindings_.push_back({QStringLiteral("ANEXO_LIM_ARQ"), [this](const QString &v) { edtLimiteArquivo->setText(LimitText(v)); },
                             limit(edtLimiteArquivo), edtLimiteArquivo});
    pageBindings_.push_back({QStringLiteral("ANEXO_PADRAO_ARQ"), [this](const QString &v) { chbDefaultArquivo->setChecked(v == QLatin1String("T")); },
                             [this] { return Flag(chbDefaultArquivo->isChecked()); }, chbDefaultArquivo});
    CmPageArea1->addTab(page, QStringLiteral("Tratamento de Anexos"));
}

// Builds the proxy page. The two check boxes do not enable or clear the other fields, so address,
// port, user and password are kept while the proxy is switched off.
void TfrmOpcoes::BuildProxyPage()
{
    auto *page = new QWidget(CmPageArea1);
    page->setObjectName(QStringLiteral("tabProxy"));
    auto *form = new QFormLayout(page);
    chbUsaProxy = new QCheckBox(QStringLiteral("Usar servidor proxy"), page);
    chbUsaProxy->setObjectName(QStringLiteral("chbUsaProxy"));
    chbProxyAuth = new QCheckBox(QStringLiteral("Autenticação Básica"), page);
    chbProxyAuth->setObjectName(QStringLiteral("chbProxyAuth"));
    edtEndereco = new QLineEdit(page);
    edtEndereco->setObjectName(QStringLiteral("edtEndereco"));
    edtPorta = new QSpinBox(page);
    edtPorta->setObjectName(QStringLiteral("edtPorta"));
    // Set before loading, as in AddNumber, so that a port above 99 is not cut.
    edtPorta->setRange(0, 65535);
    edtUser = new QLineEdit(page);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtPass = new QLineEdit(page);
    edtPass->setObjectName(QStringLiteral("edtPass"));
    edtPass->setEchoMode(QLineEdit::Password);
    form->addRow(chbUsaProxy);
    form->addRow(chbProxyAuth);
    form->addRow(QStringLiteral("Endereço"), edtEndereco);
    form->addRow(QStringLiteral("Porta"), edtPorta);
    form->addRow(QStringLiteral("Usuário"), edtUser);
    form->addRow(QStringLiteral("Senha"), edtPass);
    for (auto [param, check] : {std::pair{QStringLiteral("USA_PROXY"), chbUsaProxy},
                                std::pair{QStringLiteral("PROXY_AUTH"), chbProxyAuth}})
        pageBindings_.push_back({param, [check](const QString &v) { check->setChecked(v == QLatin1String("T")); },
                                 [check] { return Flag(check->isChecked()); }, check});
    pageBindings_.push_back({QStringLiteral("PROXY_SERVER"), [this](const QString &v) { edtEndereco->setText(v); },
                             [this] { return edtEndereco->text(); }, edtEndereco});
    // Text that is not a number shows as port 0, and that 0 is then the recorded value, so the
    // stored text stays until the user changes the port.
    pageBindings_.push_back({QStringLiteral("PROXY_PORTA"), [this](const QString &v) { edtPorta->setValue(StrToIntDef(v, 0)); },
                             [this] { return QString::number(edtPorta->value()); }, edtPorta});
    pageBindings_.push_back({QStringLiteral("PROXY_USER"), [this](const QString &v) { edtUser->setText(v); },
                             [this] { return edtUser->text(); }, edtUser});
    pageBindings_.push_back({QStringLiteral("PROXY_PASS"), [this](const QString &v) { edtPass->setText(v); },
                             [this] { return edtPass->text(); }, edtPass});
    CmPageArea1->addTab(page, QStringLiteral("Servidor Proxy"));
}

// Finds a dialog by the object name it was created with. Returns null for an unknown name, and
// systems without a dialog are passed over.
TfrmOpcoesSistema *TfrmOpcoes::SystemDialog(const QString &objectName) const
{
    for (const TSystem &s : systems_)
        if (s.Dialog && s.Dialog->objectName() == objectName)
            return s.Dialog;
    return nullptr;
}

// Returns null when no system has this code.
QRadioButton *TfrmOpcoes::SystemRadio(const QString &code) const
{
    for (const TSystem &s : systems_)
        if (s.Code == code)
            return s.Radio;
    return nullptr;
}

// Returns an empty text when no radio is checked, as happens after loading a stored code that no
// system has. SaveOptions then leaves DIR_SISTEMA alone.
QString TfrmOpcoes::SelectedSystem() const
{
    for (const TSystem &s : systems_)
        if (s.Radio->isChecked())
            return s.Code;
    return QString();
}

// Allows settings just for the chosen system; the other dialogs keep their values and are still
// part of what is loaded and saved.
void TfrmOpcoes::UpdateConfigureButtons()
{
    for (const TSystem &s : systems_)
        if (s.Configure)
            s.Configure->setEnabled(s.Radio->isChecked());
}

// Makes the two limit edits usable only while the limits are switched on. It runs after loading as
// well as on the toggle, because loading a value equal to the box's state emits no signal.
void TfrmOpcoes::UpdateLimitEdits()
{
    const bool on = chbAlterarLimite->isChecked();
    for (QLineEdit *edit : {edtLimiteImposto, edtLimiteArquivo}) {
        edit->setEnabled(on);
        edit->setReadOnly(!on);
        edit->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    }
}

void TfrmOpcoes::FormShow()
{
    // Each showing starts from the stored values, so anything typed in an earlier showing and not
    // saved is replaced.
    LoadOptions();
}

// Puts together the full list of options, the one order in which loading, reloading and saving go:
// the chosen system, the system dialogs by SaveRank, then the pages. The list is made anew at each
// call, but its functions act on the same controls.
std::vector<TOptionBinding> TfrmOpcoes::OptionBindings()
{
    std::vector<TOptionBinding> all;
    all.push_back({QStringLiteral("DIR_SISTEMA"),
                   [this](const QString &stored) {
                       // An office that has not chosen a system yet starts with system "1".
                       const QString code = stored.isEmpty() ? QStringLiteral("1") : stored;
                       // An exclusive group refuses to uncheck its checked button. Without lifting
                       // that, a stored code that no system has would leave the earlier radio
                       // checked and looking like the stored choice.
                       Systems->setExclusive(false);
                       for (const TSystem &s : systems_)
                           s.Radio->setChecked(s.Code == code);
                       Systems->setExclusive(true);
                   },
                   [this] { return SelectedSystem(); },
                   CmPageArea1->widget(0)});
    // Each system's dialog from the one table of systems, in the order its options are saved.
    std::vector<const TImporterSystem *> systems;
    for (const TImporterSystem &s : ImporterSystems())
        if (s.Dialog)
            systems.push_back(&s);
    // Systems with the same SaveRank stay in the order of the table, which a plain sort would not
    // promise.
    std::stable_sort(systems.begin(), systems.end(),
                     [](const TImporterSystem *a, const TImporterSystem *b) { return a->SaveRank < b->SaveRank; });
    for (const TImporterSystem *s : systems)
        if (TfrmOpcoesSistema *d = SystemDialog(QLatin1String(s->Dialog)))
            for (const TOptionBinding &b : d->Bindings())
                all.push_back(b);
    for (const TOptionBinding &b : pageBindings_)
        all.push_back(b);
    return all;
}

// Puts one stored value into its control and records it twice: loadedStored_ holds the raw text,
// to notice changes by others, and loadedShown_ what the control gives back, to notice changes by
// this user. A limit stored as "1.500" is recorded as shown "1500", so opening the window and
// pressing OK does not rewrite it.
void TfrmOpcoes::LoadOption(const TOptionBinding &binding, const QString &stored)
{
    binding.Load(stored);
    loadedStored_.insert(binding.Parameter, stored);
    try {
        loadedShown_.insert(binding.Parameter, binding.Value());
    } catch (const std::exception &) {
        // A stored value the control cannot give back: any value at OK counts as a change.
        loadedShown_.remove(binding.Parameter);
    }
}

void TfrmOpcoes::LoadOptions()
{
    // OK stays disabled and loaded_ false until the last line. If a read raises halfway, the
    // window cannot save controls that were not filled.
    btnOK->setEnabled(false);
    loaded_ = false;
    // Both records are emptied so that nothing from an earlier showing takes part in the next
    // comparison.
    loadedStored_.clear();
    loadedShown_.clear();
    TOptionsStore store(ClsDBDataModule);
    for (const TOptionBinding &b : OptionBindings())
        LoadOption(b, store.Read(b.Parameter));
    UpdateConfigureButtons();
    UpdateLimitEdits();
    TCmSQLGlobals *g = ClsDBDataModule->CmSQLGlobals();
    // Without the globals the user counts as no supervisor, and the authorisation page stays
    // hidden.
    const bool supervisor = g && g->IsSupervisor();
    const int tab = CmPageArea1->indexOf(tabAutorizacao);
    // Hiding the tab does not take its options out: they are still loaded and compared, and since
    // the user cannot change them, they are not written.
    CmPageArea1->setTabVisible(tab, supervisor);
    tabAutorizacao->setEnabled(supervisor);
    loaded_ = true;
    btnOK->setEnabled(true);
}

// Runs after a conflict at OK. An option is loaded again only if its stored text differs from the
// one recorded, so what the user typed in the others stays. Where both changed the same option,
// the other workstation's value replaces the typed one.
void TfrmOpcoes::ReloadChangedOptions()
{
    TOptionsStore store(ClsDBDataModule);
    for (const TOptionBinding &b : OptionBindings()) {
        const QString stored = store.Read(b.Parameter);
        if (stored != loadedStored_.value(b.Parameter))
            LoadOption(b, stored);
    }
    UpdateConfigureButtons();
    UpdateLimitEdits();
}

// Collects what the user changed, checks it against the store and writes it in one transaction.
// Returns false, with nothing written, when another workstation changed one of the same options.
// With no changes it still returns true, so OK closes the window.
bool TfrmOpcoes::SaveOptions()
{
    // Before is the value the control showed after loading, and Caption is the name the user knows
    // the option by, used in messages and passed along with the write.
    struct Change {
        QString Parameter, Value, Before, Caption;
    };
    // Every value first: one that cannot be stored raises before anything is written.
    QList<Change> changes;
    for (const TOptionBinding &b : OptionBindings()) {
        const QString value = b.Value();
        // No system chosen means the stored code was not recognised; skipping it keeps that code
        // instead of overwriting it with an empty one.
        if (b.Parameter == u"DIR_SISTEMA" && value.isEmpty())
            continue;
        const auto shown = loadedShown_.constFind(b.Parameter);
        // An option with no recorded value, because its control could not give one back, passes
        // this test and counts as changed.
        if (shown != loadedShown_.constEnd() && *shown == value)
            continue;
        const QString caption = OptionFieldCaption(b);
        // Called for its refusal alone; the values it returns are not used here.
        StoredOptionValues(b.Parameter.toUpper(), value, caption);
        changes.append({b.Parameter, value, shown != loadedShown_.constEnd() ? *shown : QString(), caption});
    }
    TOptionsStore store(ClsDBDataModule);
    QStringList elsewhere;
    // Just the options about to be written are compared, so a change made elsewhere to another
    // option does not block this save.
    for (const Change &c : changes)
        if (store.Read(c.Parameter) != loadedStored_.value(c.Parameter))
            elsewhere << QLatin1Char('"') + c.Caption + QLatin1Char('"');
    if (!elsewhere.isEmpty()) {
        const QString text =
            (elsewhere.size() == 1 ? QStringLiteral("A opção %1 foi alterada") : QStringLiteral("As opções %1 foram alteradas"))
                .arg(elsewhere.join(QStringLiteral(", "))) +
            QStringLiteral(" por outra estação de trabalho depois que você abriu as Opções. Nada foi gravado e as suas "
                           "alterações continuam na tela: recarregue as opções para trazer o que a outra estação gravou "
                           "(as opções que só você alterou são mantidas) e grave novamente.\n\nDeseja recarregar as "
                           "opções agora?");
        if (ShowMessageBox(QStringLiteral("Aviso"), text, BoxIcon::Warning, BoxButtons::YesNo, 1) == BoxResult::Yes)
            ReloadChangedOptions();
        // Returned for either answer: even after a reload the user has to look at the values and
        // press OK again.
        return false;
    }
    // All the options and their log rows are one save: a refusal of any (a trigger of the office,
    // a lost connection) takes back the others, and the window stays with what was typed.
    TOrvIBTransaction transaction;
    transaction.SetDefaultDatabase(ClsDBDataModule->dbMain());
    transaction.SetParams(ReadCommittedParams());
    // Without the Commit below the writes are rolled back, for instance when an exception leaves
    // this method.
    transaction.SetDefaultAction(TARollback);
    // The body holds all the writes and changes nothing else, so running it a second time repeats
    // the complete save.
    RunInTransactionReconnectingOnce(&transaction, [&] {
        for (const Change &c : changes)
            store.WriteChangeIn(&transaction, c.Parameter, c.Value, c.Before, c.Caption);
    });
    transaction.Commit();
    for (const Change &c : changes) {
        // Done after the commit, so that a failed save leaves the old records and its changes
        // still count as changes. The stored text is read again because it may differ in form from
        // the control's value.
        loadedStored_.insert(c.Parameter, store.Read(c.Parameter));
        loadedShown_.insert(c.Parameter, c.Value);
    }
    return true;
}

// Saves and, if that worked, lets the rest of the program know before closing. A false result or
// an exception from SaveOptions leaves the window open with the typed values and skips the steps
// below.
void TfrmOpcoes::btnOKClick()
{
    // Covers a call that does not come from a click on an enabled button, such as a direct one
    // while the options are not fully loaded.
    if (!loaded_ || !btnOK->isEnabled())
        return;
    if (!SaveOptions())
        return;
    // whatever sends to the portal takes the new address and password from now on
    UploadQueue().RecarregaOpcoes();
    // The hook may be empty. It runs after the upload queue has reloaded its options and while
    // this window still exists.
    if (AfterSave())
        AfterSave()();
    Close();
}

// Asks the portal for a key and opens its notification settings page with it. Address and password
// come from the edits, so what is typed is used even before it is saved. Failures end up in the
// log and no page is opened.
void TfrmOpcoes::CmButton1Click()
{
    const QString base = edtChave->text();
    QString key;
    try {
        TOption option;
        http_ = THttpRequestOptions(); // no proxy left over from an earlier press
        // Without the data module the request goes out with the default settings made just above.
        if (dmTarvix) {
            dmTarvix->ReadOptions(option);
            dmTarvix->ConfigureHttpClient(option, http_);
        }
        // With no data module or no globals the request carries user id 0.
        TCmSQLGlobals *g = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
        const THttpResult reply = HttpPostForm(base + QStringLiteral("/tvx_opcao_disparos.php"),
                                               {{QStringLiteral("method"), QStringLiteral("getkey")},
                                                {QStringLiteral("chave"), edtSenha->text()},
                                                {QStringLiteral("usuarioid"), QString::number(g ? g->UsuarioID() : 0)}},
                                               http_);
        // A failed request is logged but not ended here: the body still goes through
        // ExtractPortalKey, and an empty key stops the method below.
        if (!reply.Ok)
            TOrvLogSingleton::GetInstance()->LogText(QStringLiteral("frm_opcoes"), QStringLiteral("CmButton1Click"),
                                                     kLogWarning, reply.Error);
        key = ExtractPortalKey(QString::fromUtf8(reply.Body));
    } catch (const std::exception &e) {
        TOrvLogSingleton::GetInstance()->LogError(kLogWarning, QStringLiteral("CmButton1Click"), e);
        // No exception leaves this method; clearing the key makes a failure end like an empty
        // reply.
        key.clear();
    }
    if (key.isEmpty())
        return;
    // The key is percent-encoded because '&', '+' or '=' in it would change the query: "a+b=" is
    // sent as "a%2Bb%3D".
    const QString address = ForceHttpsScheme(base + QStringLiteral("/tvx_opcao_disparos.php?key=") +
                                             QString::fromLatin1(QUrl::toPercentEncoding(key)) +
                                             QStringLiteral("&method=form"));
    if (OpenBrowser)
        OpenBrowser(address);
}

} // namespace tarvix
