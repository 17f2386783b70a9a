/*
 * Stores one file for many clients and sends it to the portal. TfrmArquivoEmpresas lists the
 * stored documents and lends its transaction to TfrmAnexoArquivoEmpresas, which collects path,
 * folder, expiry and clients and validates them before OK closes it. GravarArquivoEmpresas then
 * writes, commits, lists again and queues the upload. Opening, restoring, resending and deleting
 * work on the current grid row, from the data Listar leaves on it. The add dialog needs
 * Transaction and Publicacao set before SetMonths and BuildTree, which read them.
 */
#include "portal/manyclients/frm_arquivo_empresas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QToolButton>
#include <QLineEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "forms/nav/nav_db_form.h"
#include "forms/validation/errors_form.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/data_atual.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/exception_message.h"
#include "platform/core/exceptions.h"
#include "portal/files/file_choice.h"
#include "portal/files/file_dialogs.h"
#include "portal/files/file_list.h"
#include "portal/files/file_sql.h"
#include "portal/files/file_store.h"
#include "portal/files/file_upload_panel.h"
#include "portal/files/folder_icons.h"
#include "portal/files/window_placement.h"
#include "portal/files/portal_file_deleter.h"
#include "portal/invoices/frm_visualizar_lote_fatura.h"
#include "registry/attachments/attachment_store.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/upload_queue.h"

namespace tarvix {

namespace {

const QString kManyCaption = QStringLiteral("Enviar arquivo para várias empresas");

// Without a data module or its globals the answer is 0, so the permission checks and stores still
// run, with 0 as the user.
int userId()
{
    return ClsDBDataModule && ClsDBDataModule->CmSQLGlobals() ? ClsDBDataModule->CmSQLGlobals()->UsuarioID() : 0;
}

// Takes the text before the first space: "60 - Meses ( 5 anos )" gives 60 and a typed "6" gives 6.
// Blank or non-numeric text gives -1, kept apart from 0, the choice that never expires.
int monthsOfChoice(const QString &text)
{
    bool ok = false;
    const int months = text.section(QLatin1Char(' '), 0, 0).trimmed().toInt(&ok);
    return ok ? months : -1;
}

// 0 is not accepted here; ExpiraChanged and Validate treat it on their own as "never expires".
// Values such as 13 or 24 fail, as the list does not offer them.
bool validMonthChoice(int months) { return (months >= 1 && months <= 12) || months == 60; }

} // namespace

// ---------------------------------------------------------------- choice of clients

TfrmArquivoEmpresasSeleciona::TfrmArquivoEmpresasSeleciona(QWidget *owner) : TClsCustomDialog(owner)
{
    SetName(QStringLiteral("frmArquivoEmpresasSeleciona"));
    SetCaption(QStringLiteral("Selecione as empresas que deseja enviar o arquivo"));
    auto *layout = new QVBoxLayout(pnArea);
    auto *all = new QCheckBox(QStringLiteral("Marcar/Desmarcar todos"), pnArea);
    layout->addWidget(all);
    List = new QTreeWidget(pnArea);
    List->setRootIsDecorated(false);
    List->setHeaderLabels({QString(), QStringLiteral("Código"), QStringLiteral("CNPJ/CPF"),
                           QStringLiteral("Razão Social/Nome")});
    List->setColumnWidth(0, 22);
    List->setColumnWidth(1, 90);
    List->setColumnWidth(2, 135);
    List->setSortingEnabled(true);
    List->sortByColumn(1, Qt::AscendingOrder);
    layout->addWidget(List, 1);
    // The marks live in List and Chosen reads them however the window was closed, so there is
    // nothing a Cancel button could undo.
    btnCancel->setVisible(false);
    SetButtonModalResult(btnOK, mrOk);
    ConnectGuarded(all, &QCheckBox::clicked, this, &TfrmArquivoEmpresasSeleciona::SetAll);
    resize(700, 480);
}

// Rebuilds the list unmarked, so the marks of an earlier fill are lost. The client's ID is kept on
// the item itself, so it stays with its row when the user sorts by another column.
void TfrmArquivoEmpresasSeleciona::Fill(const QList<TEligibleClient> &clients)
{
    List->clear();
    for (const TEligibleClient &client : clients) {
        auto *item = new QTreeWidgetItem(List, {QString(), client.Codigo, client.Documento, client.Nome});
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, Qt::UserRole, client.ID);
    }
}

void TfrmArquivoEmpresasSeleciona::SetAll(bool checked)
{
    for (int i = 0; i < List->topLevelItemCount(); ++i)
        List->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// The IDs come in the order shown, which follows the user's sorting. With nothing marked the list
// is empty, and the add dialog's Validate reports that as an error.
QList<int> TfrmArquivoEmpresasSeleciona::Chosen() const
{
    QList<int> ids;
    for (int i = 0; i < List->topLevelItemCount(); ++i)
        if (List->topLevelItem(i)->checkState(0) == Qt::Checked)
            ids << List->topLevelItem(i)->data(0, Qt::UserRole).toInt();
    return ids;
}

// ---------------------------------------------------------------- folder drop-down

TSelectFolderForm::TSelectFolderForm(QTreeWidget *tree, QWidget *field)
    : QWidget(field->window(), Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), tree_(tree),
      home_(tree->parentWidget())
{
    setObjectName(QStringLiteral("SelectFolderForm"));
    // Closing destroys this form, and Qt destroys children with their parent. The borrowed tree
    // must therefore be handed back before that, which giveBack does.
    setAttribute(Qt::WA_DeleteOnClose);
    // The position is taken before setParent, because Qt removes a widget from its layout as soon
    // as it gets another parent; afterwards indexOf would find nothing.
    if (home_ && home_->layout())
        homeIndex_ = home_->layout()->indexOf(tree_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tree_->setParent(this);
    layout->addWidget(tree_);
    // The tree was hidden by the dialog and setParent hides a widget as well, so it has to be
    // shown explicitly.
    tree_->show();
    // The form is a window of its own, so the field's position is turned into screen coordinates:
    // 2 pixels below the field, as wide as the field and 250 high.
    setGeometry(QRect(field->mapToGlobal(QPoint(0, field->height() + 2)), QSize(field->width(), 250)));
    show();
    raise();
    tree_->setFocus();
    if (QTreeWidgetItem *current = tree_->currentItem())
        tree_->scrollToItem(current, QAbstractItemView::PositionAtCenter);
}

// Covers destruction without a close event, for instance when the window that owns the field is
// deleted while the list is open.
TSelectFolderForm::~TSelectFolderForm() { giveBack(); }

// Runs twice on a normal close, from closeEvent and from the destructor; the parent test makes the
// second run do nothing. The tree returns hidden to its old place in the layout, or to the end
// when no place was recorded.
void TSelectFolderForm::giveBack()
{
    if (!tree_ || !home_ || tree_->parentWidget() != this)
        return;
    tree_->hide();
    tree_->setParent(home_);
    if (auto *box = home_ ? qobject_cast<QBoxLayout *>(home_->layout()) : nullptr)
        box->insertWidget(homeIndex_ < 0 ? box->count() : homeIndex_, tree_, 1);
}

// Enter and Escape do the same. The choice is already the tree's current item, so Escape keeps the
// folder last moved to and does not bring back the earlier one.
void TSelectFolderForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TSelectFolderForm::closeEvent(QCloseEvent *event)
{
    giveBack();
    QWidget::closeEvent(event);
}

// ---------------------------------------------------------------- add dialog

TfrmAnexoArquivoEmpresas::TfrmAnexoArquivoEmpresas(QWidget *owner) : TClsCustomDialog(owner)
{
    SetName(QStringLiteral("frmAnexoArquivoEmpresas"));
    SetCaption(QStringLiteral("Adicionar Arquivo"));
    auto *layout = new QVBoxLayout(pnArea);
    auto *form = new QFormLayout;
    auto *fileRow = new QHBoxLayout;
    edtArquivo = new QLineEdit(pnArea);
    auto *browse = new TCmButton(pnArea);
    browse->setText(QStringLiteral("Procurar..."));
    fileRow->addWidget(edtArquivo, 1);
    fileRow->addWidget(browse);
    form->addRow(QStringLiteral("Arquivo"), fileRow);
    edtDescricao = new QLineEdit(pnArea);
    edtDescricao->setMaxLength(255);
    form->addRow(QStringLiteral("Descrição"), edtDescricao);
    edtExpira = new QComboBox(pnArea);
    edtExpira->setEditable(true);
    // The position of an entry equals its months from 0 to 12, and 60 comes last, at position 13.
    // SetMonths selects by position, so a new entry in between would shift its choices.
    edtExpira->addItem(QStringLiteral("0 - Nunca expira"));
    edtExpira->addItem(QStringLiteral("1 - Mês"));
    for (int m = 2; m <= 12; ++m)
        edtExpira->addItem(QStringLiteral("%1 - Meses").arg(m));
    edtExpira->addItem(QStringLiteral("60 - Meses ( 5 anos )"));
    form->addRow(QStringLiteral("Expira em"), edtExpira);
    edtDataExpira = new QLineEdit(pnArea);
    edtDataExpira->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    form->addRow(QStringLiteral("Data expiração"), edtDataExpira);
    edtDataPublicacao = new QLineEdit(pnArea);
    edtDataPublicacao->setObjectName(QStringLiteral("edtDataPublicacao"));
    edtDataPublicacao->setReadOnly(true);
    edtDataPublicacao->setFocusPolicy(Qt::NoFocus);
    form->addRow(QStringLiteral("Data Publicação"), edtDataPublicacao);
    edtPastaAtiva = new QLineEdit(pnArea);
    edtPastaAtiva->setObjectName(QStringLiteral("edtPastaAtiva"));
    edtPastaAtiva->setReadOnly(true);
    btnVoltar = new QToolButton(pnArea);
    btnVoltar->setObjectName(QStringLiteral("btnVoltar"));
    btnVoltar->setArrowType(Qt::DownArrow);
    btnVoltar->setToolTip(QStringLiteral("Voltar"));
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(edtPastaAtiva, 1);
    folderRow->addWidget(btnVoltar);
    form->addRow(QStringLiteral("Adicionar na pasta:"), folderRow);
    layout->addLayout(form);
    Tree = new QTreeWidget(pnArea);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setHeaderHidden(true);
    layout->addWidget(Tree, 1);
    Tree->hide();  // shown in the folder drop-down
    ConnectGuarded(btnVoltar, &QToolButton::clicked, this, [this] { ToggleFolders(); });
    // A click on a folder closes the drop-down, while moving with the arrow keys changes the
    // current folder and leaves it open.
    ConnectGuarded(Tree, &QTreeWidget::itemClicked, this, [this] {
        if (dropDown_)
            dropDown_->close();
    });
    auto *choose = new TCmButton(pnArea);
    choose->setText(QStringLiteral("Selecionar empresas..."));
    layout->addWidget(choose);
    // Created once with the dialog, so the marks survive when the user opens the client list
    // again; Validate and Adicionar read them from here.
    Selecao = CreateForm<TfrmArquivoEmpresasSeleciona>(this);
    ConnectGuarded(browse, &QAbstractButton::clicked, this, [this] {
        const QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("Arquivo"), QString(),
                                                                QStringLiteral("Todos arquivos (*)"));
        if (!files.isEmpty())
            ChooseFiles(files);
    });
    ConnectGuarded(choose, &QAbstractButton::clicked, this, [this] { Selecao->ShowModal(); });
    // The combo box is editable and this signal also fires while the user types, so the date field
    // follows typed months too.
    ConnectGuarded(edtExpira, &QComboBox::currentTextChanged, this, &TfrmAnexoArquivoEmpresas::ExpiraChanged);
    // Follows the current item, not clicks, so keyboard moves and SelectFolder update the path as
    // well. The value read is the position in tree_, not the folder's ID.
    ConnectGuarded(Tree, &QTreeWidget::currentItemChanged, this, [this] {
        const QTreeWidgetItem *item = Tree->currentItem();
        edtPastaAtiva->setText(item ? FolderPath(tree_, item->data(0, Qt::UserRole + 1).toInt()) : QString());
    });
    // OK gets no modal result here, unlike Cancel: btnOKClick sets it once Validate finds no
    // error, so a faulty entry keeps the dialog open.
    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, &TfrmAnexoArquivoEmpresas::btnOKClick);
    SetButtonModalResult(btnCancel, mrCancel);
    resize(600, 560);
}

// Publicacao is set by the caller after construction, so the constructor could not show it yet.
void TfrmAnexoArquivoEmpresas::DoShow()
{
    TClsCustomDialog::DoShow();
    edtDataPublicacao->setText(Publicacao.toString(QStringLiteral("dd/MM/yyyy")));
}

// The same button opens and closes the list. A new TSelectFolderForm takes the tree and shows
// itself from its constructor, so nothing more is needed here.
void TfrmAnexoArquivoEmpresas::ToggleFolders()
{
    if (dropDown_) {
        dropDown_->close();
        return;
    }
    dropDown_ = new TSelectFolderForm(Tree, edtPastaAtiva);
}

// Values other than 0 to 12 and 60 leave the current choice as it is. Publicacao must already be
// set, since the expiry date is counted from it.
void TfrmAnexoArquivoEmpresas::SetMonths(int months)
{
    if (months == 60)
        edtExpira->setCurrentIndex(edtExpira->count() - 1);
    else if (months >= 0 && months <= 12)
        edtExpira->setCurrentIndex(months);
    // The combo box sends no signal when the index does not change, as with 0 on a new dialog,
    // whose first entry is already current. This direct call still clears and locks the date then.
    ExpiraChanged();
}

// 0 empties and locks the date; 1 to 12 and 60 compute and lock it; other text, blank included,
// unlocks it and keeps its content for editing. From 31/01/2023, 1 month gives 28/02/2023, because
// addMonths falls back to the last day of a shorter month.
void TfrmAnexoArquivoEmpresas::ExpiraChanged()
{
    const int months = monthsOfChoice(edtExpira->currentText());
    if (months == 0) {
        edtDataExpira->clear();
        edtDataExpira->setEnabled(false);
    } else if (validMonthChoice(months)) {
        edtDataExpira->setText(Publicacao.addMonths(months).toString(QStringLiteral("dd/MM/yyyy")));
        edtDataExpira->setEnabled(false);
    } else {
        edtDataExpira->setEnabled(true);
    }
}

// Blank or malformed text gives an invalid QDate. With the choice 0 the field is blank, so an
// invalid date is what travels to the store for "never expires".
QDate TfrmAnexoArquivoEmpresas::ExpiryDate() const
{
    return QDate::fromString(edtDataExpira->text().trimmed(), QStringLiteral("dd/MM/yyyy"));
}

// Fills the client list first, which needs no database here. Without a Transaction it stops with
// an empty tree, and Validate then asks for a folder.
void TfrmAnexoArquivoEmpresas::BuildTree(const QList<TEligibleClient> &clients)
{
    Selecao->Fill(clients);
    if (ClsDBDataModule && ClsDBDataModule->CmSQLGlobals())
        ClsDBDataModule->CmSQLGlobals()->DataAtual().SetData(Publicacao);
    Tree->clear();
    if (!Transaction)
        return;
    TFolderStore store(Transaction);
    const int user = userId();
    tree_ = BuildFolderTree(store.Load(), [&](int rotina) { return store.AcessoPastaProtegida(user, rotina); });
    auto *root = new QTreeWidgetItem(Tree, {kFolderRootText});
    // The root carries ID 0 and position -1, which mark it as no real folder: FolderId returns 0
    // for it and Validate refuses it.
    root->setData(0, Qt::UserRole, 0);
    root->setData(0, Qt::UserRole + 1, -1);
    ShowFolderPicture(root, TFolderAccess::Open);
    QList<QTreeWidgetItem *> nodes;
    // nodes grows in step with tree_, so a Parent position finds its item directly. This needs a
    // parent to stand before its children in tree_; otherwise nodes.at would be asked for an item
    // not yet created.
    for (int i = 0; i < tree_.size(); ++i) {
        QTreeWidgetItem *parent = tree_.at(i).Parent < 0 ? root : nodes.at(tree_.at(i).Parent);
        auto *item = new QTreeWidgetItem(parent, {tree_.at(i).Row.TITULO});
        item->setData(0, Qt::UserRole, tree_.at(i).Row.ID);
        item->setData(0, Qt::UserRole + 1, i);
        ShowFolderPicture(item, tree_.at(i).Access);
        nodes << item;
    }
    Tree->expandAll();
    // The folder of this user's last stored document, written by GravarArquivoEmpresas under the
    // same name, user and "8". A blank value becomes 0, which SelectFolder rejects; then, as for a
    // folder no longer in the tree, the root becomes current and the user has to choose.
    const QString stored = ClsDBDataModule && ClsDBDataModule->CmSQLGlobals()
                               ? ClsDBDataModule->GetParamFor(QStringLiteral("VELNOR_FOLDER"), QString::number(user),
                                                              QStringLiteral("8"))
                               : QString();
    if (!SelectFolder(stored.toInt()))
        Tree->setCurrentItem(root);
}

// The root has ID 0, so without this guard a missing ID would match it and count as found.
bool TfrmAnexoArquivoEmpresas::SelectFolder(int id)
{
    if (id <= 0)
        return false;
    for (QTreeWidgetItemIterator it(Tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == id) {
            Tree->setCurrentItem(*it);
            return true;
        }
    return false;
}

// 0 stands both for the root and for no current item; Validate tells the two apart by the position
// kept beside the ID.
int TfrmAnexoArquivoEmpresas::FolderId() const
{
    return Tree->currentItem() ? Tree->currentItem()->data(0, Qt::UserRole).toInt() : 0;
}

// A refused choice leaves the earlier path and description in place. Several files become one
// through MergePdfs, and the description then comes from the name of the first. The list must hold
// at least one file, which the browse button checks before calling.
bool TfrmAnexoArquivoEmpresas::ChooseFiles(const QStringList &files)
{
    const TFileChoiceError error = CheckChosenFiles(files, FileLimit);
    if (!error.Text.isEmpty()) {
        ShowMessageBox(error.Caption, error.Text, BoxIcon::Error);
        return false;
    }
    Merged = files.size() > 1;
    edtArquivo->setText(Merged ? MergePdfs(files, this) : files.first());
    edtDescricao->setText(DescriptionFromFile(files.first()));
    return true;
}

// Collects the errors instead of stopping at the first, so the user can correct them in one go.
// One cause can give two lines: the root folder fails both the permission test and the position
// test.
QStringList TfrmAnexoArquivoEmpresas::Validate() const
{
    QStringList errors;
    const QString path = edtArquivo->text().trimmed();
    if (!QFileInfo(path).isFile())
        errors << QStringLiteral("Arquivo não existe.");
    else if (QFileInfo(path).size() > FileLimit)
        errors << QStringLiteral("Arquivo maior que o limite de ") + LimitKbText(FileLimit) + QStringLiteral("Kb.");
    const QTreeWidgetItem *node = Tree->currentItem();
    const int index = node ? node->data(0, Qt::UserRole + 1).toInt() : -1;
    // Tests the path shown, not the tree item: a trailing asterisk in the text from FolderPath
    // marks a folder the client does not see.
    if (edtPastaAtiva->text().trimmed().endsWith(QLatin1Char('*')))
        errors << QStringLiteral("Esta pasta não está visível para o cliente.");
    if (node) {
        // The root has no entry in tree_ and is taken as Open, then denied by the position test.
        // Protected passes directly, Open also needs CheckUserPermission, and other access values
        // are refused.
        const TFolderAccess access = index >= 0 ? tree_.at(index).Access : TFolderAccess::Open;
        const bool permitted = access == TFolderAccess::Protected
                               || (access == TFolderAccess::Open && index >= 0 && ClsDBDataModule
                                   && ClsDBDataModule->CheckUserPermission(8, userId(), Transaction, false, 8));
        if (!permitted)
            errors << QStringLiteral("Você não tem permissão para trabalhar com esta pasta.");
    }
    if (edtPastaAtiva->text().trimmed().isEmpty())
        errors << QStringLiteral("Escolha uma pasta para o destino do arquivo.");
    if (node && index < 0)
        errors << QStringLiteral("Pasta selecionada inválida.");
    if (!node)
        errors << QStringLiteral("Selecione uma pasta.");
    if (edtDescricao->text().trimmed().isEmpty())
        errors << QStringLiteral("Falta preencher a descrição");
    // Blank months give -1 but are accepted here, because the user may type the date instead. "13"
    // or "abc" is reported.
    const int months = monthsOfChoice(edtExpira->currentText());
    if (!edtExpira->currentText().trimmed().isEmpty() && months != 0 && !validMonthChoice(months))
        errors << QStringLiteral("Meses de expiração inválido. Prencha de 1 até 12 meses ou 0 para nunca expirar.");
    if (!IsAllowedAttachmentExtension(path))
        errors << QStringLiteral("Tipo de arquivo não permitido ( ") + QFileInfo(path).suffix() + QStringLiteral(").");
    if (validMonthChoice(months) && !(ExpiryDate() > Publicacao))
        errors << QStringLiteral("Data de expiração não pode ser menor que a data de hoje ( ")
                      + Publicacao.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(").");
    // Applies to every choice except 0. A date that does not exist, such as 31/02/2024, fails to
    // parse and is reported just like a blank one.
    if (months != 0 && !ExpiryDate().isValid())
        errors << QStringLiteral("Informe a Data de expiração.");
    if (Selecao->Chosen().isEmpty())
        errors << QStringLiteral("Selecione as empresas que deseja enviar o arquivo.");
    return errors;
}

// Adicionar tests Confirmed, not the modal result, so it is set here once there are no errors to
// show; Cancel leaves it unset.
void TfrmAnexoArquivoEmpresas::btnOKClick()
{
    if (ShowErrorLines(&staticMetaObject, Validate(), this))
        return;
    Confirmed = true;
    SetModalResult(mrOk);
}

// ---------------------------------------------------------------- the window

TfrmArquivoEmpresas::TfrmArquivoEmpresas(QWidget *owner) : TClsCustomDialog(owner)
{
    SetName(QStringLiteral("frmArquivoEmpresas"));
    SetCaption(kManyCaption);
    // One transaction serves the grid, the add dialog, the store and the file extraction. Being
    // read-committed, it lets a new statement see what other users have committed since, without
    // reopening the window.
    transaction_ = new TOrvIBTransaction(this);
    transaction_->SetParams(ReadCommittedParams());
    if (ClsDBDataModule)
        transaction_->SetDefaultDatabase(ClsDBDataModule->dbMain());
    auto *layout = new QVBoxLayout(pnArea);
    auto *add = new TCmButton(pnArea);
    add->setText(QStringLiteral("+ Adicionar"));
    auto *top = new QHBoxLayout;
    top->addWidget(add);
    top->addStretch(1);
    layout->addLayout(top);
    auto *split = new QSplitter(Qt::Vertical, pnArea);
    Grid = new QTreeWidget(split);
    Grid->setRootIsDecorated(false);
    Grid->setHeaderLabels({QStringLiteral("Publicação"), QStringLiteral("Clientes"), QStringLiteral("Descrição"),
                           QStringLiteral("Pasta"), QStringLiteral("Expira em")});
    // The date, the count and the expiry as wide as they need; the description and the folder
    // share the rest, elided with the whole text as tooltip.
    Grid->header()->setStretchLastSection(false);
    for (const int column : {0, 1, 4})
        Grid->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    for (const int column : {2, 3})
        Grid->header()->setSectionResizeMode(column, QHeaderView::Stretch);
    Grid->setTextElideMode(Qt::ElideRight);
    Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    Uploads = new TFileUploadPanel({QStringLiteral("Clientes"), QStringLiteral("Arquivo"), QStringLiteral("Tamanho"),
                                    QStringLiteral("Progresso Upload")},
                                   split);
    split->addWidget(Grid);
    split->addWidget(Uploads);
    Uploads->setObjectName(QStringLiteral("pnlUpload"));
    layout->addWidget(split, 1);
    btnOK->setVisible(false);
    btnCancel->setText(QStringLiteral("&Fechar"));
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { Close(); });
    ConnectGuarded(add, &QAbstractButton::clicked, this, &TfrmArquivoEmpresas::Adicionar);
    // The helper refers to local variables and is used just inside this constructor, but run is
    // moved into the connection and outlives it. The entries below therefore capture this and no
    // locals.
    const auto addGuardedItem = [&](const QString &text, std::function<void()> run) {
        auto *action = new QAction(text, Grid);
        Grid->addAction(action);
        ConnectGuarded(action, &QAction::triggered, this, std::move(run));
    };
    addGuardedItem(QStringLiteral("Excluir arquivo"), [this] { ExcluirArquivoEmpresas(); });
    // Queues a document that is already stored, for instance one whose upload was held back by the
    // storage check when it was added.
    addGuardedItem(QStringLiteral("Enviar arquivo para web"), [this] {
        const int id = Selected();
        if (id <= 0)
            return;
        const QTreeWidgetItem *item = Grid->currentItem();
        if (!FolderPermitted(item->data(0, Qt::UserRole + 2).toInt()))
            return;
        // Rebuilds the stored record from the row instead of reading the database again. The
        // number of clients comes from the text of column 1, so changing the order of the columns
        // affects this entry.
        TManyClientsStored stored{id, item->data(0, Qt::UserRole + 1).toInt(), item->text(1).toInt(),
                                  item->data(0, Qt::UserRole + 3).toString(), item->data(0, Qt::UserRole + 4).toLongLong()};
        EnfileirarArquivoEmpresas(stored, item->text(2));
    });
    addGuardedItem(QStringLiteral("Abrir arquivo..."), [this] { AbrirArquivo(); });
    addGuardedItem(QStringLiteral("Restaurar arquivo..."), [this] {
        const int id = Selected();
        if (id <= 0 || !dmTarvix || !FolderPermitted(Grid->currentItem()->data(0, Qt::UserRole + 2).toInt()))
            return;
        const QString target = QFileDialog::getSaveFileName(this, QStringLiteral("Salvar"),
                                                            Grid->currentItem()->data(0, Qt::UserRole + 3).toString());
        if (target.isEmpty())
            return;
        try {
            dmTarvix->ExtractAttachment(Grid->currentItem()->data(0, Qt::UserRole + 1).toInt(), target, nullptr,
                                        transaction_, transaction_->DefaultDatabase(), true);
        } catch (const std::exception &error) {
            ShowMessageBox(QStringLiteral("Atenção"), ExceptionMessage(error), BoxIcon::Error);
        }
    });
    addGuardedItem(QStringLiteral("Listagem dos Arquivos..."), [this] {
        if (Selected() <= 0)
            return;
        TFormPtr<TfrmVisualizarLoteFatura> viewer(CreateForm<TfrmVisualizarLoteFatura>(this));
        // Passes the attachment's ID, not the document's: the copies sent to the clients point to
        // that attachment as their parent, the same link Listar uses to count them.
        viewer->MostrarArquivosDoPai(Grid->currentItem()->data(0, Qt::UserRole + 1).toInt());
        viewer->ShowModal();
    });
    addGuardedItem(QStringLiteral("Histório do arquivo..."), [this] {
        if (Selected() > 0)
            ShowRecordHistory(Name(), Selected());
    });
    // An upload changes the space used, and EnfileirarArquivoEmpresas decides by this information,
    // so it is read again when an upload finishes.
    Uploads->OnUploadFinished = [this] { Uploads->RefreshServerInfo(option_); };
    InstallPortalFileDeleter();
    UploadQueue().RecarregaOpcoes();
    // A failure to read the options does not keep the window from opening; the stored documents
    // can still be listed. Without CHAVE_EXP the server is not asked for its information below.
    if (dmTarvix) {
        try {
            dmTarvix->ReadOptions(option_);
        } catch (const std::exception &) {
        }
    }
    if (!option_.Exportacao.CHAVE_EXP.isEmpty())
        Uploads->RefreshServerInfo(option_);
    resize(960, 620);
}

// "pnlUpload" is the object name the constructor gives to Uploads, so the two have to be changed
// together or the saved height no longer finds its panel.
void TfrmArquivoEmpresas::FormCreate()
{
    TClsCustomDialog::FormCreate();
    KeepWindowPlacement(this, {QStringLiteral("pnlUpload.Height")});
}

void TfrmArquivoEmpresas::DoShow()
{
    TClsCustomDialog::DoShow();
    // The computer's date is a fallback; the database's date replaces it when the query works, so
    // that publication and expiry do not depend on the clock of the workstation. If just the
    // client list fails to load, the database's date is kept and clients_ stays as it was.
    today_ = QDate::currentDate();
    try {
        auto sql = FileStatement(transaction_, QStringLiteral("select current_date as HOJE from RDB$DATABASE"));
        sql->ExecQuery();
        today_ = sql->FieldByName(QStringLiteral("HOJE")).AsDate();
        sql->Close();
        clients_ = LoadEligibleClients(transaction_);
    } catch (const std::exception &) {
    }
    Listar();
}

// Answers no while the upload queue has pending files, so the window and its progress rows stay
// until the queue is done.
bool TfrmArquivoEmpresas::CloseQuery()
{
    if (UploadQueue().HaPendentes())
        return false;
    return TClsCustomDialog::CloseQuery();
}

// CommitRetaining keeps the transaction open after a save or a deletion, so it has to be ended
// here. The rollback does not undo that work, which was committed on the spot.
void TfrmArquivoEmpresas::FormClose(TCloseAction &action)
{
    if (transaction_->InTransaction())
        transaction_->Rollback();
    action = caFree;
}

void TfrmArquivoEmpresas::Listar()
{
    // The ID is taken before clear() destroys the rows, so the same document can be selected again
    // at the end.
    const int selected = Selected();
    Grid->clear();
    // CLIENTES counts the attachments whose parent is the document's own attachment, that is, the
    // copies for the clients. The outer joins keep a document listed even when its folder or
    // attachment row is gone, with those columns blank.
    auto sql = FileStatement(
        transaction_,
        QStringLiteral("select E.*, C.TITULO, C.ROTINAID, A.EXPIRA, A.FILESIZE, A.FILESIZEPACK, A.FILENAME, A.EXTENSION, "
                       "( select count(*) from ANEXO F where F.PAI_ANEXOID = E.ANEXOID ) as CLIENTES from ARQUIVO_EMP E "
                       "left outer join CATEGORIA C on ( C.ID = E.CATEGORIAID ) left outer join ANEXO A on ( A.ID = "
                       "E.ANEXOID ) order by E.DATAREF desc, E.ID desc"));
    for (sql->ExecQuery(); !sql->Eof(); sql->Next()) {
        const auto text = [&](const char *name) { return sql->FieldByName(QString::fromLatin1(name)).AsString(); };
        auto *item = new QTreeWidgetItem(
            Grid, QStringList{sql->FieldByName(QStringLiteral("DATAREF")).AsDate().toString(QStringLiteral("dd/MM/yyyy")),
                              text("CLIENTES"), text("DESCRICAO"), text("TITULO"), ExpiryText(text("EXPIRA"))});
        item->setToolTip(2, text("DESCRICAO"));
        item->setToolTip(3, text("TITULO"));
        // The menu commands read these roles by number: the document's ID, then +1 attachment ID,
        // +2 folder ID, +3 file name with extension and +4 size. A change here must be repeated in
        // the constructor's menu entries, ExcluirArquivoEmpresas and AbrirArquivo.
        item->setData(0, Qt::UserRole, sql->FieldByName(QStringLiteral("ID")).AsInteger());
        item->setData(0, Qt::UserRole + 1, sql->FieldByName(QStringLiteral("ANEXOID")).AsInteger());
        item->setData(0, Qt::UserRole + 2, sql->FieldByName(QStringLiteral("CATEGORIAID")).AsInteger());
        item->setData(0, Qt::UserRole + 3, text("FILENAME") + QLatin1Char('.') + text("EXTENSION"));
        item->setData(0, Qt::UserRole + 4, sql->FieldByName(QStringLiteral("FILESIZE")).AsInt64());
    }
    sql->Close();
    Select(selected);
}

// 0 means no current row, which is why the commands test the ID before they touch currentItem().
int TfrmArquivoEmpresas::Selected() const
{
    return Grid->currentItem() ? Grid->currentItem()->data(0, Qt::UserRole).toInt() : 0;
}

// An ID that is no longer listed matches nothing; after Listar has cleared the grid this leaves no
// selected row.
void TfrmArquivoEmpresas::Select(int arquivoEmpId)
{
    for (int i = 0; i < Grid->topLevelItemCount(); ++i)
        if (Grid->topLevelItem(i)->data(0, Qt::UserRole).toInt() == arquivoEmpId)
            Grid->setCurrentItem(Grid->topLevelItem(i));
}

// Just a folder that is found and has a ROTINAID above 0 is checked against the user; the others
// pass. The refusal message is shown here, so callers simply return.
bool TfrmArquivoEmpresas::FolderPermitted(int folderId)
{
    TFolderRow row;
    TFolderStore store(transaction_);
    if (!store.Find(folderId, row) || row.ROTINAID <= 0 || store.AcessoPastaProtegida(userId(), row.ROTINAID))
        return true;
    ShowMessageBox(QStringLiteral("Atenção"), QStringLiteral("Você não possui permissão para trabalhar com esta Pasta."),
                   BoxIcon::Error);
    return false;
}

void TfrmArquivoEmpresas::Adicionar()
{
    TFormPtr<TfrmAnexoArquivoEmpresas> dialog(CreateForm<TfrmAnexoArquivoEmpresas>(this));
    // Transaction and Publicacao come first because SetMonths counts the expiry from Publicacao,
    // and BuildTree reads the folders through Transaction.
    dialog->Transaction = transaction_;
    dialog->Publicacao = today_;
    // The fallback of 1536000 bytes is 1500 × 1024, in the same unit Validate compares with the
    // file's size.
    dialog->FileLimit = dmTarvix ? dmTarvix->GetFileAttachmentLimit() : 1536000;
    dialog->SetMonths(ExpiryMonthsForOption(option_.ANEXO_EXPIRA == 3 ? -1 : option_.ANEXO_EXPIRA));
    dialog->BuildTree(clients_);
    // When set, this hook gets the dialog already filled, just before it is shown, so what it
    // changes is what the user sees.
    if (PrepareAddDialog)
        PrepareAddDialog(dialog.get());
    dialog->ShowModal();
    if (!dialog->Confirmed)
        return;
    TManyClientsDocument document;
    document.Clients = dialog->Selecao->Chosen();
    document.FolderId = dialog->FolderId();
    document.Publicacao = dialog->Publicacao;
    // An invalid date is passed on as it is when the choice was "0 - Nunca expira".
    document.Expira = dialog->ExpiryDate();
    document.Path = dialog->edtArquivo->text();
    document.Descricao = dialog->edtDescricao->text().trimmed();
    // By the time an error arrives here GravarArquivoEmpresas has rolled back what was not yet
    // committed; this just shows the message.
    try {
        GravarArquivoEmpresas(document);
    } catch (const std::exception &error) {
        ShowMessageBox(QStringLiteral("Atenção"), ExceptionMessage(error), BoxIcon::Error);
    }
    if (dialog->Merged)
        QFile::remove(document.Path);
}

// Raises an exception on failure instead of showing a message, so the caller decides how to report
// it. On success it returns the IDs, client count, file name and size that the upload needs.
TManyClientsStored TfrmArquivoEmpresas::GravarArquivoEmpresas(const TManyClientsDocument &document)
{
    if (!dmTarvix)
        throw Exception(QStringLiteral("O módulo de dados principal não está disponível."));
    TManyClientsStored stored;
    try {
        stored = TManyClientsStore(transaction_, dmTarvix->Attachments()).Gravar(userId(), document);
        // Committed before the upload is queued, so a document held back by the storage check
        // stays stored and can be sent later from the menu.
        transaction_->CommitRetaining();
    } catch (...) {
        // The error may come before a transaction was started, hence the test. The retaining
        // rollback keeps the window's transaction usable for the next command, and the error goes
        // on to the caller.
        if (transaction_->InTransaction())
            transaction_->RollbackRetaining();
        throw;
    }
    // Remembered after the commit, so a failed save does not change the folder the next add dialog
    // starts with.
    if (ClsDBDataModule)
        ClsDBDataModule->SetParamFor(QStringLiteral("VELNOR_FOLDER"), QString::number(document.FolderId),
                                     QString::number(userId()), QStringLiteral("8"));
    // Listar brings back the earlier selection, so the new document has to be selected after it.
    Listar();
    Select(stored.ArquivoEmpId);
    EnfileirarArquivoEmpresas(stored, document.Descricao);
    return stored;
}

void TfrmArquivoEmpresas::EnfileirarArquivoEmpresas(const TManyClientsStored &stored, const QString &descricao)
{
    // Both missing server information and a full quota stop here with a warning, before anything
    // enters the queue.
    if (!Uploads->ServerInfo().valid || !Uploads->ServerInfo().withinQuota) {
        ShowStorageWarning(Uploads->ServerInfo());
        return;
    }
    // Keeps a document from being queued twice when the user sends it again while its row is still
    // in the panel.
    if (Uploads->HasRow(stored.ArquivoEmpId))
        return;
    // The queue comes first because the panel's row needs the index it returns to follow the
    // progress of that entry.
    const int index = UploadQueue().AdicionaArquivos(descricao, stored.ArquivoEmpId, QString::number(stored.Clientes),
                                                     stored.AnexoId);
    Uploads->AddRow(stored.ArquivoEmpId, index,
                    {QString::number(stored.Clientes), stored.FileName, SizeText(stored.FileSize)});
}

void TfrmArquivoEmpresas::ExcluirArquivoEmpresas()
{
    const int id = Selected();
    if (id <= 0 || !dmTarvix)
        return;
    const QTreeWidgetItem *item = Grid->currentItem();
    if (!FolderPermitted(item->data(0, Qt::UserRole + 2).toInt()))
        return;
    // A document being sent at this moment is left alone, and the command ends without a message.
    if (Uploads->Sending(id))
        return;
    if (ShowMessageBox(QStringLiteral("Excluir arquivo"), QStringLiteral("Deseja realmente apagar este arquivo?"),
                       BoxIcon::Question, BoxButtons::YesNo)
        != mrYes)
        return;
    const int anexoId = item->data(0, Qt::UserRole + 1).toInt();
    const QString clientes = item->text(1);
    const QString descricao = item->text(2);
    TManyClientsStore store(transaction_, dmTarvix->Attachments());
    // The portal's copy goes first: if the server refuses or the connection fails, the method
    // returns with the local record untouched, and the user can try again later.
    switch (store.DeleteOnPortal(dmTarvix->PortalFileDeleter(),
                                 option_.Exportacao.CHAVE_EXP + QStringLiteral("/tvx_delete_arquivos.php"),
                                 option_.Exportacao.SENHA_EXP, anexoId)) {
    case TPortalDeletion::Refused:
        ShowMessageBox(QStringLiteral("Atenção"),
                       QStringLiteral("Não foi possível apagar esse arquivo no servidor web.\rO número do arquivo é ")
                           + QString::number(id),
                       BoxIcon::Error);
        return;
    case TPortalDeletion::Failed:
        ShowMessageBox(QStringLiteral("Atenção"),
                       QStringLiteral("Não foi possível realizar essa operação. \rVerifique sua conexão com a internet e "
                                      "tente novamente."),
                       BoxIcon::Warning);
        return;
    case TPortalDeletion::Deleted:
        break;
    }
    QString reason;
    if (!AskLocalDeletionReason(this, reason))
        return;
    // The deletion and its log entry share one commit, so an error in either undoes both.
    try {
        store.Apagar(id, anexoId);
        if (ClsDBDataModule)
            ClsDBDataModule->LogUserAction(transaction_, Caption(), Name(),
                                           QStringLiteral("Excluído: Clientes: ") + clientes + QStringLiteral("|Desc.:")
                                               + descricao,
                                           id);
        transaction_->CommitRetaining();
    } catch (const std::exception &error) {
        transaction_->RollbackRetaining();
        ShowMessageBox(QStringLiteral("Atenção"), ExceptionMessage(error), BoxIcon::Error);
    }
    // Also runs after an error, so the grid shows what the database really holds. A deleted
    // document finds no row to select again.
    Listar();
}

// Returns the path of the extracted copy, even when the desktop does not open that type and the
// warning is shown. The result is empty without a selection, without permission for the folder or
// when the extraction fails.
QString TfrmArquivoEmpresas::AbrirArquivo()
{
    const int id = Selected();
    if (id <= 0 || !dmTarvix || !FolderPermitted(Grid->currentItem()->data(0, Qt::UserRole + 2).toInt()))
        return {};
    try {
        const QString path = ExtractToPrivateTemp(dmTarvix->Attachments(), Grid->currentItem()->data(0, Qt::UserRole + 1).toInt(),
                                                  Grid->currentItem()->data(0, Qt::UserRole + 3).toString(), transaction_);
        if (!OpenWithDesktop(path))
            ShowMessageBox(QStringLiteral("Atenção"),
                           QStringLiteral("Este tipo de arquivo não é aberto pelo programa. Use \"Restaurar arquivo...\" "
                                          "para salvá-lo."),
                           BoxIcon::Warning);
        return path;
    } catch (const std::exception &error) {
        ShowMessageBox(QStringLiteral("Atenção"), ExceptionMessage(error), BoxIcon::Error);
    }
    return {};
}

} // namespace tarvix
