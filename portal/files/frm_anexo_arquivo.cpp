/*
 * Gathers what a client's file needs before it is stored: path, description, expiry and the users
 * who may see it. The file manager sets the public fields and then shows the dialog; DoShow reads
 * the preferences and the users and builds the tick list, so line i of ListUsuarios stands for
 * entry i of users_. The month box drives the date field through ExpiraChanged, and Validate
 * judges both together. OK sets Confirmed only when Validate has no message, after which the
 * caller reads the controls. The user's two switches are stored when the dialog hides, confirmed
 * or not.
 */
#include "portal/files/frm_anexo_arquivo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/data_atual.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "forms/validation/errors_form.h"
#include "portal/files/file_choice.h"
#include "registry/attachments/attachment_store.h"

namespace tarvix {

namespace {

// Built once, at first use. An entry's position equals its month count from 0 to 12, and the
// 60-month entry is last, at index 13; SetMonths relies on that order, and monthsOf on the number
// standing before the first space.
const QStringList &expiryChoices()
{
    static const QStringList choices = [] {
        QStringList list{QStringLiteral("0 - Nunca expira"), QStringLiteral("1 - Mês")};
        for (int m = 2; m <= 12; ++m)
            list << QStringLiteral("%1 - Meses").arg(m);
        list << QStringLiteral("60 - Meses ( 5 anos )");
        return list;
    }();
    return choices;
}

// Reads the number before the first space: "3 - Meses" gives 3 and "60 - Meses ( 5 anos )" gives
// 60. An empty text, or one that starts with no number, gives -1, which means the date is typed by
// hand.
int monthsOf(const QString &text)
{
    bool ok = false;
    const int months = text.section(QLatin1Char(' '), 0, 0).trimmed().toInt(&ok);
    return ok ? months : -1;
}

// 0 (never expires) is not a valid count here: ExpiraChanged tests for it first, and Validate
// skips the date comparison for it.
bool validMonths(int months) { return (months >= 1 && months <= 12) || months == 60; }

// Uses the same key as GravarPreferencias: name, user ID and "8". Without a data module or SQL
// globals the result is empty, which LerPreferencias treats like a preference that was never
// stored.
QString userParam(const QString &name)
{
    if (!ClsDBDataModule || !ClsDBDataModule->CmSQLGlobals())
        return {};
    const TCmSQLGlobals *globals = ClsDBDataModule->CmSQLGlobals();
    return ClsDBDataModule->GetParamFor(name, QString::number(globals->UsuarioID()), QStringLiteral("8"));
}

} // namespace

// Builds and wires the controls only. Users, folder and dates wait for DoShow, because the file
// manager fills FolderId, ClientId, AddMode and Transaction after construction.
TfrmAnexoArquivo::TfrmAnexoArquivo(QWidget *owner) : TClsCustomDialog(owner)
{
    SetName(QStringLiteral("frmAnexoArquivo"));
    SetCaption(QStringLiteral("Adicionar Arquivo"));
    auto *layout = new QVBoxLayout(pnArea);
    auto *form = new QFormLayout;
    auto *fileRow = new QHBoxLayout;
    edtArquivo = new QLineEdit(pnArea);
    edtArquivo->setObjectName(QStringLiteral("edtArquivo"));
    btnAnexo = new TCmButton(pnArea);
    btnAnexo->setText(QStringLiteral("Procurar..."));
    fileRow->addWidget(edtArquivo, 1);
    fileRow->addWidget(btnAnexo);
    form->addRow(QStringLiteral("Arquivo"), fileRow);
    edtDescricao = new QLineEdit(pnArea);
    edtDescricao->setObjectName(QStringLiteral("edtDescricao"));
    edtDescricao->setMaxLength(255);
    form->addRow(QStringLiteral("Descrição"), edtDescricao);
    edtExpira = new QComboBox(pnArea);
    edtExpira->setObjectName(QStringLiteral("edtExpira"));
    // Editable so that the text can be emptied: an empty month box is the state in which the date
    // is typed by hand.
    edtExpira->setEditable(true);
    edtExpira->addItems(expiryChoices());
    form->addRow(QStringLiteral("Expira em"), edtExpira);
    edtDataExpira = new QLineEdit(pnArea);
    edtDataExpira->setObjectName(QStringLiteral("edtDataExpira"));
    edtDataExpira->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    form->addRow(QStringLiteral("Data expiração"), edtDataExpira);
    edtPastaSel = new QLineEdit(pnArea);
    edtPastaSel->setReadOnly(true);
    form->addRow(QStringLiteral("Pasta"), edtPastaSel);
    edtDataRef = new QLineEdit(pnArea);
    edtDataRef->setReadOnly(true);
    form->addRow(QStringLiteral("Data Publicação"), edtDataRef);
    layout->addLayout(form);
    chbAutoEnvio = new QCheckBox(QStringLiteral("Enviar para web automaticamente assim que inserir o arquivo"), pnArea);
    layout->addWidget(chbAutoEnvio);
    auto *usersHead = new QHBoxLayout;
    chbAll = new QCheckBox(QStringLiteral("Usuários"), pnArea);
    auto *marcar = new QPushButton(QStringLiteral("Marcar todos"), pnArea);
    auto *desmarcar = new QPushButton(QStringLiteral("Desmarcar todos"), pnArea);
    marcar->setFlat(true);
    desmarcar->setFlat(true);
    usersHead->addWidget(chbAll);
    usersHead->addStretch(1);
    usersHead->addWidget(marcar);
    usersHead->addWidget(desmarcar);
    layout->addLayout(usersHead);
    ListUsuarios = new QListWidget(pnArea);
    ListUsuarios->setObjectName(QStringLiteral("ListUsuarios"));
    layout->addWidget(ListUsuarios, 1);
    chbDesabilitaUserFat = new QCheckBox(QStringLiteral("Desabilitar usuários que recebem  Fatura/Boleto"), pnArea);
    layout->addWidget(chbDesabilitaUserFat);

    ConnectGuarded(btnAnexo, &QAbstractButton::clicked, this, [this] {
        const QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("Arquivo"), QString(),
                                                                QStringLiteral("Todos arquivos (*)"));
        if (!files.isEmpty())
            ChooseFiles(files);
    });
    // Runs at each keystroke as well as at each pick. Typing 60 passes through 6, and both give a
    // date; typing 13 passes through 1 and is then blanked.
    ConnectGuarded(edtExpira, &QComboBox::currentTextChanged, this, &TfrmAnexoArquivo::ExpiraChanged);
    ConnectGuarded(marcar, &QPushButton::clicked, this, [this] { SetAllLines(true); });
    ConnectGuarded(desmarcar, &QPushButton::clicked, this, [this] { SetAllLines(false); });
    // Connected to clicked, not toggled, so only the user's own click ticks the lines. Unlike the
    // two buttons it goes through MarcarUsuarios and so respects the invoice-receiver switch.
    ConnectGuarded(chbAll, &QCheckBox::clicked, this, [this](bool on) { MarcarUsuarios(on); });
    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, &TfrmAnexoArquivo::btnOKClick);
    SetButtonModalResult(btnCancel, mrCancel);
    resize(560, 520);
}

// 0 to 12 pick the entry at that index and 60 the last one. Another value, such as the -1 the file
// manager passes for a stored date, empties the box and opens the date field.
void TfrmAnexoArquivo::SetMonths(int months)
{
    const int index = months == 60 ? int(expiryChoices().size()) - 1 : months;
    if (months >= 0 && (months <= 12 || months == 60))
        edtExpira->setCurrentIndex(index);
    else
        edtExpira->setEditText(QString());
    // Called directly too, since no signal comes when the text stays the same: 0 on a new dialog,
    // where the first entry is already current, would otherwise leave the date field enabled.
    ExpiraChanged();
}

// Puts the date field in one of three states: cleared and locked for 0, computed and locked for a
// valid count, open for typing otherwise. The count runs from Publicacao, not from today; a file
// published on 31 January with 1 month expires on the last day of February, as addMonths falls
// back to the last valid day.
void TfrmAnexoArquivo::ExpiraChanged()
{
    const int months = monthsOf(edtExpira->currentText());
    if (months == 0) {
        edtDataExpira->clear();
        edtDataExpira->setEnabled(false);
    } else if (validMonths(months)) {
        edtDataExpira->setText(Publicacao.addMonths(months).toString(QStringLiteral("dd/MM/yyyy")));
        edtDataExpira->setEnabled(false);
    } else {
        if (!edtExpira->currentText().isEmpty()) {
            // Keeps the emptied text from entering this method again through currentTextChanged.
            const QSignalBlocker block(edtExpira);
            edtExpira->setEditText(QString());
        }
        // A date already in the field is kept and can be edited from there.
        edtDataExpira->setEnabled(true);
    }
}

// An empty field and a text that is not dd/MM/yyyy both give an invalid date, so the caller needs
// the month count to tell "never" from a mistyped date.
QDate TfrmAnexoArquivo::ExpiryDate() const
{
    return QDate::fromString(edtDataExpira->text().trimmed(), QStringLiteral("dd/MM/yyyy"));
}

// Depends on the list and users_ having the same order. Sorting or filtering one without the other
// would give access to the wrong users.
QList<int> TfrmAnexoArquivo::CheckedUsers() const
{
    QList<int> ids;
    for (int i = 0; i < ListUsuarios->count(); ++i)
        if (ListUsuarios->item(i)->checkState() == Qt::Checked)
            ids << users_.at(i).ID;
    return ids;
}

void TfrmAnexoArquivo::SetAllLines(bool ticked)
{
    for (int i = 0; i < ListUsuarios->count(); ++i)
        ListUsuarios->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// Ticks everybody first and then unticks the invoice receivers, so the order of the two passes
// matters. The switch counts only while it is enabled, that is, when DoShow found at least one
// receiver.
void TfrmAnexoArquivo::MarcarUsuarios(bool ticked)
{
    SetAllLines(ticked);
    if (chbDesabilitaUserFat->isEnabled() && chbDesabilitaUserFat->isChecked())
        for (int i = 0; i < ListUsuarios->count(); ++i)
            if (users_.at(i).RecebeFatura)
                ListUsuarios->item(i)->setCheckState(Qt::Unchecked);
}

// The check comes before any change: refused files leave path, description and Merged as they
// were.
bool TfrmAnexoArquivo::ChooseFiles(const QStringList &files)
{
    const TFileChoiceError error = CheckChosenFiles(files, FileLimit);
    if (!error.Text.isEmpty()) {
        ShowMessageBox(error.Caption, error.Text, BoxIcon::Error);
        return false;
    }
    if (files.size() == 1) {
        edtArquivo->setText(files.first());
        // Must be reset here: SolicitarArquivo deletes the file named in edtArquivo when Merged is
        // set, and a single chosen file is the user's own.
        Merged = false;
    } else {
        edtArquivo->setText(MergePdfs(files, this));
        Merged = true;
    }
    // Also for a merge the description comes from the first file chosen, and it replaces what was
    // typed before.
    if (AddMode)
        edtDescricao->setText(DescriptionFromFile(files.first()));
    return true;
}

// Collects the messages instead of stopping at the first, so the user sees the problems together.
// The checks on the file itself apply to adding only; when editing, edtArquivo holds just the
// stored name, not a path on this disk.
QStringList TfrmAnexoArquivo::Validate() const
{
    QStringList errors;
    const QString path = edtArquivo->text().trimmed();
    if (AddMode && !QFileInfo(path).isFile())
        errors << QStringLiteral("Arquivo não existe.");
    // A file of exactly FileLimit bytes still passes.
    if (AddMode && QFileInfo(path).isFile() && QFileInfo(path).size() > FileLimit)
        errors << QStringLiteral("Arquivo maior que o limite de ") + LimitKbText(FileLimit) + QStringLiteral("Kb.");
    if (edtDescricao->text().trimmed().isEmpty())
        errors << QStringLiteral("Falta preencher a descrição");
    const int typed = std::max(0, monthsOf(edtExpira->currentText()));
    if (typed > 12 && typed != 60)
        errors << QStringLiteral("Meses de expiração inválido. Prencha de 1 até 12 meses ou 0 para nunca expirar.");
    if (AddMode && !IsAllowedAttachmentExtension(path))
        errors << QStringLiteral("Tipo de arquivo não permitido ( ") + QFileInfo(path).suffix() + QStringLiteral(").");
    const int months = monthsOf(edtExpira->currentText());
    if (validMonths(months) && !(ExpiryDate() > Publicacao))
        errors << QStringLiteral("Data de expiração não pode ser menor que a data de hoje ( ")
                      + Publicacao.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(").");
    // The expiry is missing when both fields are empty, or when no month count is given and the
    // typed date does not parse. 0 months passes with an empty date.
    if (edtDataExpira->text().trimmed().isEmpty() && edtExpira->currentText().trimmed().isEmpty())
        errors << QStringLiteral("Informe a Data de expiração.");
    else if (months < 0 && !ExpiryDate().isValid())
        errors << QStringLiteral("Informe a Data de expiração.");
    // Having no users at all gets its own message, because ticking lines in this dialog cannot
    // cure it.
    if (users_.isEmpty())
        errors << QStringLiteral("Não existe usuário do cliente codastrado com permissão.");
    else if (CheckedUsers().isEmpty())
        errors << QStringLiteral("Escolha pelo menos um usuário que poderá visualizar o arquivo.");
    return errors;
}

// Confirmed is what the file manager tests after ShowModal; it stays false when the dialog is
// closed in another way.
void TfrmAnexoArquivo::btnOKClick()
{
    if (ShowErrorLines(&staticMetaObject, Validate(), this))
        return;
    Confirmed = true;
    SetModalResult(mrOk);
}

void TfrmAnexoArquivo::LerPreferencias()
{
    // Asked for without a user ID, unlike the two switches below, which belong to the logged-in
    // user.
    checkAllAtShow_ = ClsDBDataModule && ClsDBDataModule->GetParam(QStringLiteral("ANEXO_PADRAO_ARQ")) == QLatin1String("T");
    autoSendRead_ = userParam(QStringLiteral("ENVI_WEB_ARQ_AUTO"));
    disableInvoiceRead_ = userParam(QStringLiteral("DESAB_USUARIO_FATURA"));
    chbDesabilitaUserFat->setVisible(Gate157);
    // Automatic sending is on until the user switches it off: a value never stored counts as "S".
    // The invoice switch works the other way round and needs a stored "S".
    chbAutoEnvio->setChecked(autoSendRead_.isEmpty() || autoSendRead_ == QLatin1String("S"));
    chbDesabilitaUserFat->setChecked(disableInvoiceRead_ == QLatin1String("S"));
}

// Stores both switches at each hiding of the dialog, but logs only those that differ from what
// LerPreferencias read.
void TfrmAnexoArquivo::GravarPreferencias()
{
    if (!ClsDBDataModule || !ClsDBDataModule->CmSQLGlobals())
        return;
    const TCmSQLGlobals *globals = ClsDBDataModule->CmSQLGlobals();
    const QString user = QString::number(globals->UsuarioID());
    const QString autoSend = chbAutoEnvio->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
    const QString disable = chbDesabilitaUserFat->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
    ClsDBDataModule->SetParamFor(QStringLiteral("ENVI_WEB_ARQ_AUTO"), autoSend, user, QStringLiteral("8"));
    ClsDBDataModule->SetParamFor(QStringLiteral("DESAB_USUARIO_FATURA"), disable, user, QStringLiteral("8"));
    // A value never stored counts as "S", as it does when read; otherwise the first showing would
    // log a change nobody made.
    const QString before = autoSendRead_.isEmpty() ? QStringLiteral("S") : autoSendRead_;
    try {
        if (before != autoSend)
            ClsDBDataModule->LogUserAction(nullptr, ScreenCaption, ScreenForm,
                                           (autoSend == QLatin1String("S") ? QStringLiteral("Envio automático habilitado por ")
                                                                           : QStringLiteral("Envio automático desabilitado por "))
                                               + globals->Usuario(),
                                           0);
        // Compared as on or off rather than as text, since a missing value and "N" both mean off.
        if ((disableInvoiceRead_ == QLatin1String("S")) != (disable == QLatin1String("S")))
            ClsDBDataModule->LogUserAction(
                nullptr, ScreenCaption, ScreenForm,
                (disable == QLatin1String("S") ? QStringLiteral("Desabilitar usuário que recebe fatura foi marcado por ")
                                               : QStringLiteral("Desabilitar usuário que recebe fatura foi desmarcado por "))
                    + globals->Usuario(),
                0);
    } catch (const std::exception &) {
        // The preference is stored; a log row that failed does not undo it.
    }
}

void TfrmAnexoArquivo::DoShow()
{
    TClsCustomDialog::DoShow();
    // Must run first: checkAllAtShow_ and the invoice switch decide further down which lines are
    // ticked.
    LerPreferencias();
    edtDataRef->setText(Publicacao.toString(QStringLiteral("dd/MM/yyyy")));
    if (ClsDBDataModule && ClsDBDataModule->CmSQLGlobals())
        ClsDBDataModule->CmSQLGlobals()->DataAtual().SetData(Publicacao);
    if (Transaction) {
        auto *completer = new QCompleter(LoadFolderDescriptions(Transaction, FolderId), edtDescricao);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        edtDescricao->setCompleter(completer);
        // Adding asks for file 0, as nothing is stored yet; editing passes the file so that
        // TemArquivo can mark who already has it.
        users_ = LoadFileUsers(Transaction, ClientId, AddMode ? 0 : ArquivoId);
    }
    ListUsuarios->clear();
    bool receivers = false;
    for (const TTarvixUsuario &user : users_) {
        auto *line = new QListWidgetItem(user.Usuario + QStringLiteral(" - ") + user.Email, ListUsuarios);
        line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
        // Adding starts with no tick; editing ticks the users who have the file, or everybody when
        // TudoS is set.
        line->setCheckState(!AddMode && (user.TemArquivo || TudoS) ? Qt::Checked : Qt::Unchecked);
        receivers = receivers || user.RecebeFatura;
    }
    // Must come before the MarcarUsuarios call below, which ignores the switch while it is
    // disabled.
    chbDesabilitaUserFat->setEnabled(receivers);
    SetCaption(AddMode ? QStringLiteral("Adicionar Arquivo") : QStringLiteral("Editar Arquivo"));
    // Editing changes only the information about a file, never its content, so the path and its
    // button are locked and the focus goes to the description.
    edtArquivo->setEnabled(AddMode);
    btnAnexo->setEnabled(AddMode);
    (AddMode ? edtArquivo : edtDescricao)->setFocus();
    if (checkAllAtShow_)
        MarcarUsuarios(true);
}

void TfrmAnexoArquivo::DoHide()
{
    GravarPreferencias();
    TClsCustomDialog::DoHide();
}

} // namespace tarvix
