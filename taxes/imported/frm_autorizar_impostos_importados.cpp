/*
 * Drives a dialog where one client's imported taxes of a month are ticked as authorised, given
 * attachments and saved. FormShow opens the transaction, restores the last date and client and
 * fills the list; a new date or client, a cancel or an import fills it again through
 * CarregaListaImpostos, which first rolls back unsaved work. Attachments reach the database at
 * once but uncommitted, while ticks live in the list until GravaAutorizacoes compares both with
 * impostos_ and commits the differences. List rows, impostos_ and confirmados_ share one index,
 * and checking_ mutes the list's change event while code sets ticks.
 */
#include "taxes/imported/frm_autorizar_impostos_importados.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/simple/orv_date_edit.h"
#include "forms/base/cls_form.h"
#include "forms/data/reload_offer.h"
#include "forms/menu/cls_menu_form.h"
#include "controls/labels/cm_panel.h"
#include "controls/simple/cm_check_box.h"
#include "controls/simple/cm_list_view.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/reconnect_once.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "framework/util/orvutils.h"
#include "platform/core/exception_message.h"
#include "platform/core/formats.h"
#include "platform/fb/fb_statement.h"
#include "registry/attachments/attachment_store.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/movement_import.h"
#include "taxes/common/client_picker.h"
#include "taxes/common/frm_visualizar_guia.h"
#include "taxes/common/protocol_icons.h"
#include "taxes/eprotocol/movement_resend.h"
#include "taxes/pdfmerge/pdf_merge.h"
#include "controls/edits/tavin_custom.h"

namespace tarvix {

namespace {

TCmSQLGlobals *authUser()
{
    return ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
}

// Reads a parameter under the current user's name when ofUser is set, otherwise under an empty
// name. Without globals the module number falls back to "8".
QString authParam(const QString &name, bool ofUser)
{
    if (!ClsDBDataModule)
        return QString();
    TCmSQLGlobals *g = authUser();
    const QString value = ClsDBDataModule->GetParamFor(name, ofUser && g ? g->Usuario() : QString(),
                                                       g ? QString::number(g->ModuloID()) : QStringLiteral("8"));
    // The read-failure marker becomes an empty string, so a failed read looks like an unset value:
    // no valid date, client 0.
    return value == TClsDBDataModule::ParamReadFailure() ? QString() : value;
}

} // namespace

TfrmAutorizarImpostosImportados::TfrmAutorizarImpostosImportados(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmAutorizarImpostosImportados"));
    SetKeptByMenu(this, true);
    SetCaption(QStringLiteral("Autorizar Impostos"));
    resize(1100, 600);
    auto *layout = new QVBoxLayout(pnArea);
    auto *top = new QHBoxLayout();
    top->addWidget(new QLabel(QStringLiteral("Data Competência"), pnArea));
    edtDataRef = new TOrvDateEdit(pnArea);
    edtDataRef->setObjectName(QStringLiteral("edtDataRef"));
    edtDataRef->SetDateRequired(true);
    top->addWidget(edtDataRef);
    top->addWidget(new QLabel(QStringLiteral("Cliente"), pnArea));
    edtCliente = new TClientePicker(pnArea);
    top->addWidget(edtCliente, 1);
    CmButton3 = new TCmButton(pnArea);
    CmButton3->setObjectName(QStringLiteral("CmButton3"));
    CmButton3->setText(QStringLiteral("Importar movimento"));
    top->addWidget(CmButton3);
    layout->addLayout(top);
    chbMarcarDesmarcar = new TCmCheckBox(pnArea);
    chbMarcarDesmarcar->setObjectName(QStringLiteral("chbMarcarDesmarcar"));
    chbMarcarDesmarcar->setText(QStringLiteral("Marcar/Desmarcar todos"));
    layout->addWidget(chbMarcarDesmarcar);
    ListImposto = new TCmListView(pnArea);
    ListImposto->setObjectName(QStringLiteral("ListImposto"));
    ListImposto->SetCheckboxes(true);
    ListImposto->setRootIsDecorated(false);
    ListImposto->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The order must follow the Column enum, since handlers fetch cells by those indexes: "Valor"
    // is sixth here and ColValor is 5, counted from zero.
    const std::pair<const char *, int> columns[] = {
        {"", 30}, {"Código", 45}, {"Imposto", 290}, {"Cód. Receita", 68}, {"Vencimento", 70}, {"Valor", 70},
        {"e-Protocolo", 70}, {"Observação", 350}, {"ID", 0}, {"Anexo", 0}, {"Arquivo", 0}, {"Guia", 0}};
    for (const auto &[caption, width] : columns)
        ListImposto->AddColumn(QString::fromUtf8(caption), width);
    // Hidden columns still hold text: ColAnexoID and ColAnexoNome keep a line's current
    // attachment, which may differ from the one loaded in impostos_.
    for (int c = ColID; c <= ColGuia; ++c)
        ListImposto->setColumnHidden(c, true);
    layout->addWidget(ListImposto, 3);
    layout->addWidget(new QLabel(QStringLiteral(" Log importação"), pnArea));
    memLog = new QPlainTextEdit(pnArea);
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setReadOnly(true);
    layout->addWidget(memLog, 1);
    CmPopupMenu = new QMenu(this);
    ConnectTrigger(CmPopupMenu->addAction(IconeProtocolo(TIconeProtocolo::Anexo), QStringLiteral("Anexar Arquivo...")),
                   this, [this] { AnexarArquivo1Click(); });
    ConnectTrigger(CmPopupMenu->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                          QStringLiteral("Restaurar Arquivo...")),
                   this, [this] { RestaurarArquivo1Click(); });
    CmPopupMenu->addSeparator();
    ConnectTrigger(CmPopupMenu->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                          QStringLiteral("Visualizar Arquivo...")),
                   this, [this] { VisualizarArquivo1Click(); });
    ConnectTrigger(CmPopupMenu->addAction(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("Remover Anexo")),
                   this, [this] { RemoverAnexo1Click(); });
    ListImposto->SetPopupMenu(CmPopupMenu);
    btnOK->setText(QStringLiteral("&Gravar"));
    btnCancel->setText(QStringLiteral("C&ancelar"));
    btnFechar = new TCmButton(pnlButtons);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    btnFechar->setText(QStringLiteral("&Fechar"));
    pnlButtons->layout()->addWidget(btnFechar);
    setDirty(false);

    transaction_ = new TOrvIBTransaction(this);
    // Read committed lets a reload in this long-lived transaction see what other transactions have
    // committed meanwhile.
    transaction_->SetParams(ReadCommittedParams());
    transaction_->SetDefaultAction(TARollback);

    // Ticks set by code while checking_ is on must not start another round of checks; otherwise
    // checkLine, putting a tick back, could end up calling itself.
    ListImposto->OnChange = [this](QObject *, TListItem *) {
        if (!checking_)
            ListImpostoClick();
    };
    ConnectGuarded(chbMarcarDesmarcar, &QAbstractButton::clicked, this, [this] { chbMarcarDesmarcarClick(); });
    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, [this] {
        try {
            GravaAutorizacoes();
        } catch (const std::exception &e) {
            ShowMessageBox(QStringLiteral("Erro encontrado"),
                           QStringLiteral("As autorizações não foram gravadas.\n") + ExceptionMessage(e), BoxIcon::Error);
        }
    });
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { bbtCancelClick(); });
    ConnectGuarded(btnFechar, &QAbstractButton::clicked, this, [this] { Close(); });
    ConnectGuarded(CmButton3, &QAbstractButton::clicked, this, [this] { CmButton3Click(); });
    // A read that fails goes to the program's handler from here, not up through the toolkit.
    ConnectGuarded(edtDataRef, &QDateEdit::dateChanged, this, [this] {
        if (ClsDBDataModule && authUser())
            authUser()->DataAtual().SetData(QDateTime(DataReferencia(), QTime(0, 0)));
        RunGuarded(this, [this] { CarregaListaImpostos(); });
    });
    ConnectGuarded(edtCliente, &TLookUpPicker::Chosen, this, [this] {
        RunGuarded(this, [this] { CarregaListaImpostos(); });
        // The log belongs to the previous client's import. The reload after an import doesn't pass
        // here, so its log stays readable.
        memLog->clear();
    });
}

// The enabled state of the buttons is itself the record of unsaved changes: Alterado reads it back
// from btnOK, so enabling that button elsewhere would change its answer.
void TfrmAutorizarImpostosImportados::setDirty(bool dirty)
{
    btnOK->setEnabled(dirty);
    btnCancel->setEnabled(dirty);
}

bool TfrmAutorizarImpostosImportados::Alterado() const
{
    return btnOK->isEnabled();
}

int TfrmAutorizarImpostosImportados::ClienteID() const
{
    return edtCliente->ClienteID();
}

void TfrmAutorizarImpostosImportados::SetClienteID(int id)
{
    edtCliente->SetClienteID(id);
}

QDate TfrmAutorizarImpostosImportados::DataReferencia() const
{
    return edtDataRef->date();
}

void TfrmAutorizarImpostosImportados::SetDataReferencia(const QDate &date)
{
    edtDataRef->setDate(date);
}

// Fills the fields with pronto_ off, so nothing is read before date and client are both in place.
// With no database in use it returns early, pronto_ stays false and CarregaListaImpostos does
// nothing.
void TfrmAutorizarImpostosImportados::FormShow()
{
    pronto_ = false;
    transaction_->SetDefaultDatabase(ClsDBDataModule ? ClsDBDataModule->dbMain() : nullptr);
    if (!transaction_->DefaultDatabase() || !transaction_->DefaultDatabase()->InUse())
        return;
    if (!transaction_->InTransaction())
        transaction_->StartTransaction();
    usaGrupoAut_ = authParam(QStringLiteral("USA_GRUPO_AUT"), false) == QLatin1String("T");
    edtCliente->Carrega(transaction_);
    const QString saved = authParam(QStringLiteral("DATA_REFERENCIA"), true);
    const QDate date = IsValidDateText(saved, 1) ? QDate::fromString(saved, QStringLiteral("dd/MM/yyyy")) : QDate();
    {
        // Setting the date would emit dateChanged and run its handler. This blocker, and the one
        // for the picker below, leave a single read of the list, after both values are set.
        const QSignalBlocker block(edtDataRef);
        edtDataRef->setDate(date.isValid() ? date : QDate::currentDate());
    }
    {
        const QSignalBlocker block(edtCliente);
        // APELIDO holds the client's numeric id, as FormClose writes it; text that is no number
        // gives 0.
        SetClienteID(authParam(QStringLiteral("APELIDO"), true).toInt());
    }
    pronto_ = true;
    CarregaListaImpostos();
    edtDataRef->setFocus();
}

// Stores date and client under the names, user and module that FormShow reads them with. The
// rollback then undoes attachments added or removed since the last save.
void TfrmAutorizarImpostosImportados::FormClose(TCloseAction &action)
{
    pronto_ = false;
    if (ClsDBDataModule && authUser()) {
        const QString user = authUser()->Usuario(), module = QString::number(authUser()->ModuloID());
        ClsDBDataModule->SetParamFor(QStringLiteral("DATA_REFERENCIA"), DataReferencia().toString(QStringLiteral("dd/MM/yyyy")),
                                     user, module);
        ClsDBDataModule->SetParamFor(QStringLiteral("APELIDO"), QString::number(ClienteID()), user, module);
    }
    if (transaction_->InTransaction())
        transaction_->Rollback();
}

// Rebuilds the list from the database, once FormShow has set pronto_, and marks the form
// unchanged. Unsaved ticks, attachments and confirmations are lost, so bbtCancelClick asks before
// calling it.
void TfrmAutorizarImpostosImportados::CarregaListaImpostos()
{
    if (!pronto_ || !transaction_->DefaultDatabase())
        return;
    // Every unsaved attachment and write goes back to the last save (on a transaction that went
    // with the server, they went with it).
    if (transaction_->InTransaction())
        transaction_->RollbackRetaining();
    // Loading stored ticks must neither run the checks nor mark the form as changed.
    checking_ = true;
    ListImposto->Clear();
    impostos_.clear();
    confirmados_.clear();
    TCmSQLGlobals *g = authUser();
    const QDate ref = DataReferencia();
    // Read as the register windows read: on a new connection once the server went away.
    RunInTransactionReconnectingOnce(transaction_, [&] {
        // The result is assigned, not appended, so a second run of this lambda after a reconnect
        // can't double the rows. User id 0 lifts the group filter.
        impostos_ = CarregaImpostosImportados(transaction_->Handle(), ClienteID(), ref.year(), ref.month(),
                                              edtCliente->UsaQuota(), usaGrupoAut_ && g ? g->UsuarioID() : 0);
    });
    // A user in no group sees nothing when the groups are in use.
    if (usaGrupoAut_ && !g)
        impostos_.clear();
    // Adds one line and one false confirmation per tax, in the same order, which lets later code
    // use a row number as index in all three; sorting the list on screen would break that. Ids of
    // 0 become blank cells, which toInt reads as 0 again.
    for (const TImpostoImportado &t : impostos_) {
        TListItem *item = ListImposto->AddItem(
            QString(), {QString::number(t.ImpostoID), t.Titulo, t.CodReceita, t.Vencimento.toString(QStringLiteral("dd/MM/yyyy")),
                        FormatFloat(QStringLiteral("#,##0.00"), t.Total.ToDouble()),
                        t.ProtocoloID > 0 ? QString::number(t.ProtocoloID) : QString(), t.Obs, QString::number(t.ID),
                        t.AnexoID > 0 ? QString::number(t.AnexoID) : QString(), t.AnexoNome, QString::number(t.Guia)});
        item->setTextAlignment(ColValor, Qt::AlignRight | Qt::AlignVCenter);
        if (t.AnexoID > 0)
            item->setIcon(ColTick, IconeProtocolo(TIconeProtocolo::Anexo));
        ListImposto->SetChecked(item, t.Autorizado);
        confirmados_ << false;
    }
    checking_ = false;
    setDirty(false);
}

// Applies the rules to one line and may put its tick back, so callers set checking_ first. False
// means the row has no item or no tax; a refused tick still returns true.
bool TfrmAutorizarImpostosImportados::checkLine(int row)
{
    TListItem *item = ListImposto->Item(row);
    if (!item || row >= impostos_.size())
        return false;
    const TImpostoImportado &t = impostos_[row];
    const bool ticked = ListImposto->Checked(item);
    // Taken from the list and not from t.AnexoID, so a guide attached since the last load already
    // counts.
    const bool temAnexo = item->text(ColAnexoID).toInt() > 0;
    if (ticked) {
        const QString motivo = MotivoNaoAutorizavel(t, temAnexo);
        if (!motivo.isEmpty()) {
            ShowMessageBox(QStringLiteral("Erro ao autorizar imposto."), motivo, BoxIcon::Error);
            // Returning right after this keeps the withdrawn tick from being taken for the user's
            // own cancelling of an authorised tax.
            ListImposto->SetChecked(item, false);
            return true;
        }
    }
    // Unticking a stored authorisation that belongs to an e-Protocol needs a permission and a yes.
    // The answer is kept because each click checks every line again: once protocol 52's tax is
    // unticked and confirmed, a click on another line doesn't repeat the question.
    if (t.Autorizado && !ticked && t.ProtocoloID > 0 && !confirmados_[row]) {
        TCmSQLGlobals *g = authUser();
        const bool allowed = ClsDBDataModule && g &&
                             ClsDBDataModule->CheckUserPermission(3, g->UsuarioID(), nullptr, true, g->ModuloID());
        if (allowed &&
            ShowMessageBox(QStringLiteral("Atenção!"),
                           QStringLiteral("Deseja realmente desautorizar/cancelar o imposto \r") + item->text(ColImposto) +
                               QStringLiteral(" com vencto.: ") + item->text(ColVencimento) + QStringLiteral(" e valor: ") +
                               item->text(ColValor) + QStringLiteral("\rque já pertence ao e-Protocolo Nº: ") +
                               QString::number(t.ProtocoloID) + QLatin1Char('?'),
                           BoxIcon::Question, BoxButtons::YesNo, 2) == mrYes) {
            confirmados_[row] = true;
        } else {
            ListImposto->SetChecked(item, true);
        }
    }
    return true;
}

// Checks the whole list, as the event handler passes no line on. The form counts as changed even
// when checkLine puts the tick back; the save writes just the lines that differ.
void TfrmAutorizarImpostosImportados::ListImpostoClick()
{
    setDirty(true);
    checking_ = true;
    for (int row = 0; row < ListImposto->ItemCount(); ++row)
        checkLine(row);
    checking_ = false;
}

// Each line gets the same checks as after a single click, so a bulk tick can show one message per
// refused line.
void TfrmAutorizarImpostosImportados::chbMarcarDesmarcarClick()
{
    checking_ = true;
    const bool tick = chbMarcarDesmarcar->isChecked();
    bool changed = false;
    for (int row = 0; row < ListImposto->ItemCount(); ++row) {
        TListItem *item = ListImposto->Item(row);
        // Compared before SetChecked overwrites the old tick. With lines ticked, ticked, unticked
        // and the box now on, the third differs and the form becomes changed; with all three
        // already ticked it doesn't.
        changed = changed || ListImposto->Checked(item) != tick;
        ListImposto->SetChecked(item, tick);
        checkLine(row);
    }
    checking_ = false;
    if (changed)
        setDirty(true);
}

// Returns an empty string for an accepted choice, otherwise the message, with its title in caption
// when given. Several files must all be PDFs, since they are to be merged; a single one needs a
// permitted extension. An empty list is accepted.
QString TfrmAutorizarImpostosImportados::ValidaArquivosAnexo(const QStringList &files, qint64 limit, QString *caption)
{
    if (caption)
        *caption = QStringLiteral("Erro ao adicionar um arquivo.");
    const QString limite = FormatFloat(QStringLiteral("0.0"), double(limit) / 1024.0);
    qint64 total = 0;
    // Adds up the source files, not the merged result. With a limit of 1048576 bytes, two PDFs of
    // 600000 each make 1200000 and are refused, though either alone would pass; a total equal to
    // the limit passes.
    for (const QString &f : files)
        total += qMax<qint64>(0, QFileInfo(f).size());
    if (files.size() > 1) {
        for (const QString &f : files)
            if (!f.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
                return QStringLiteral("Um dos arquivos selecionados não é um PDF.");
        if (total > limit) {
            if (caption)
                *caption = QStringLiteral("Erro ao adicionar um arquivo combinado.");
            return QStringLiteral("Arquivo combinado maior que o limite de ") + limite + QStringLiteral("Kb.");
        }
        return QString();
    }
    if (files.size() == 1) {
        if (!IsAllowedAttachmentExtension(files.first()))
            return QStringLiteral("O arquivo selecionado possui uma extensão não permitida para envio.");
        if (total > limit)
            return QStringLiteral("Arquivo maior que o limite de ") + limite + QStringLiteral("Kb.");
    }
    return QString();
}

void TfrmAutorizarImpostosImportados::AnexarArquivo1Click()
{
    if (!ListImposto->Selected() || !dmTarvix)
        return;
    QStringList files;
    for (;;) {
        files = QFileDialog::getOpenFileNames(this, QStringLiteral("Anexar Arquivo"), QString(),
                                              QStringLiteral("Todos arquivos (*.*)"));
        if (files.isEmpty())
            return;
        QString caption;
        const QString refusal = ValidaArquivosAnexo(files, dmTarvix->GetTaxAttachmentLimit(), &caption);
        if (refusal.isEmpty())
            break;
        ShowMessageBox(caption, refusal, BoxIcon::Error);
    }
    AnexarArquivos(files);
}

// Stores one attachment and notes it on the selected line. The files aren't validated here, so
// ValidaArquivosAnexo has to come first. impostos_ stays untouched: the save finds the change by
// comparing the line with it.
void TfrmAutorizarImpostosImportados::AnexarArquivos(const QStringList &files)
{
    TListItem *item = ListImposto->Selected();
    if (!item || files.isEmpty() || !dmTarvix)
        return;
    QString file = files.first();
    bool merged = false;
    if (files.size() > 1) {
        // The merged PDF has to be deleted here, on success and on failure; the merged flag keeps
        // a single chosen file, the user's own, from being deleted. An empty name means nothing
        // can be attached.
        file = MergePdfFiles(files, this);
        merged = true;
        if (file.isEmpty())
            return;
    }
    TInfoAnexo info;
    TCmSQLGlobals *g = authUser();
    try {
        // Runs in the form's transaction, so the attachment stays uncommitted until the save, and
        // a reload or closing the window rolls it back.
        dmTarvix->Attachments().AddAttachmentWithExpiry(g ? g->UsuarioID() : 0, file, info, transaction_);
    } catch (...) {
        if (merged)
            QFile::remove(file);
        throw;
    }
    if (merged)
        QFile::remove(file);
    // A file that vanished before it was stored leaves the line as it was.
    if (info.ID <= 0) {
        ShowMessageBox(QStringLiteral("Erro ao adicionar um arquivo."),
                       QStringLiteral("O arquivo \"%1\" não foi anexado.").arg(QFileInfo(files.first()).fileName()),
                       BoxIcon::Error);
        return;
    }
    setDirty(true);
    item->setText(ColAnexoID, QString::number(info.ID));
    // For several files this is the merged file's name. QFileInfo takes it from the path text, so
    // the file may already be gone.
    item->setText(ColAnexoNome, QFileInfo(file).fileName());
    item->setIcon(ColTick, IconeProtocolo(TIconeProtocolo::Anexo));
}

void TfrmAutorizarImpostosImportados::RemoverAnexo1Click()
{
    TListItem *item = ListImposto->Selected();
    if (!item || !dmTarvix)
        return;
    // Otherwise a ticked line could end up without the guide that MotivoNaoAutorizavel demands.
    if (ListImposto->Checked(item)) {
        ShowMessageBox(QStringLiteral("Erro ao remover anexo do imposto."),
                       QStringLiteral("Para remover o anexo deste imposto é necessário desautoriza-lo."), BoxIcon::Error);
        return;
    }
    const int anexo = item->text(ColAnexoID).toInt();
    if (anexo <= 0)
        return;
    setDirty(true);
    item->setIcon(ColTick, QIcon());
    dmTarvix->Attachments().DeleteAttachment(anexo, transaction_);
    // A blank cell counts as 0 at save time. For a tax loaded with attachment 31, 0 differs and
    // ANEXOID becomes null; for one loaded with none, where 45 was added and removed again, 0
    // equals 0 and there is no attachment change to write.
    item->setText(ColAnexoID, QString());
    item->setText(ColAnexoNome, QString());
}

void TfrmAutorizarImpostosImportados::VisualizarArquivo1Click()
{
    TListItem *item = ListImposto->Selected();
    if (!item || item->text(ColAnexoID).toInt() <= 0)
        return;
    // The form's own transaction is passed because another one can't see an attachment that isn't
    // committed yet.
    MostraAnexoGuia(item->text(ColAnexoID).toInt(), item->text(ColAnexoNome), transaction_, this);
}

void TfrmAutorizarImpostosImportados::RestaurarArquivo1Click()
{
    TListItem *item = ListImposto->Selected();
    if (!item || item->text(ColAnexoID).toInt() <= 0 || !dmTarvix)
        return;
    // The file dialog asks before replacing an existing file.
    const QString target = QFileDialog::getSaveFileName(this, QStringLiteral("Salvar"), item->text(ColAnexoNome));
    if (target.isEmpty())
        return;
    // Override cursors stack, so this one must come off on both paths, or the wait cursor would
    // stay after a failed extraction.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        dmTarvix->Attachments().ExtractAttachment(item->text(ColAnexoID).toInt(), target, nullptr, transaction_,
                                                  transaction_->DefaultDatabase(), true);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

// Turns the screen into one TAutorizacaoLinha per tax, lets the free function of the same name
// write the differences, and commits once it has gone through. That function matches the two lists
// by position, so both must keep the list's order.
void TfrmAutorizarImpostosImportados::GravaAutorizacoes()
{
    const QDate ref = DataReferencia();
    QList<TAutorizacaoLinha> linhas;
    for (int row = 0; row < ListImposto->ItemCount() && row < impostos_.size(); ++row) {
        TListItem *item = ListImposto->Item(row);
        linhas << TAutorizacaoLinha{ListImposto->Checked(item), item->text(ColAnexoID).toInt(), confirmados_.value(row)};
    }
    TCmSQLGlobals *g = authUser();
    TGravacaoAutorizacao result;
    try {
        result = tarvix::GravaAutorizacoes(transaction_, ClienteID(), edtCliente->Codigo(),
                                           ref.year(), ref.month(), ref.toString(QStringLiteral("dd/MM/yyyy")), impostos_,
                                           linhas, g ? g->UsuarioID() : 0, Caption(), objectName());
        // Ticks and attachments become permanent together; retaining keeps the transaction open
        // for the next reads and attachments.
        transaction_->CommitRetaining();
    } catch (const ERecordChanged &changed) {
        // Nothing written; "Sim" shows the taxes as stored, "Não" keeps the screen.
        if (transaction_->InTransaction())
            transaction_->RollbackRetaining();
        if (AskToReloadAfterRefusal(Caption(), changed))
            CarregaListaImpostos();
        return;
    } catch (...) {
        if (transaction_->InTransaction())
            transaction_->RollbackRetaining();
        setDirty(false);
        throw;
    }
    // What is saved is now what the lines were loaded with.
    for (int row = 0; row < linhas.size(); ++row) {
        // The next save compares with these values and puts them in its update condition. If a tax
        // just saved as authorised stayed false here, that save would see a difference again, look
        // for a stored 0, match no row and be refused.
        impostos_[row].Autorizado = linhas[row].Marcado;
        impostos_[row].AnexoID = linhas[row].AnexoID;
    }
    setDirty(false);
    QList<TReenvioProtocolo> reenvio;
    // Reached only after the commit, so what is sent again is what was stored. The list stays
    // empty when no authorisation within an e-Protocol changed.
    for (int protocolo : result.Protocolos)
        reenvio << TReenvioProtocolo{ref.year(), ref.month(), ClienteID(), protocolo,
                                     edtCliente->Codigo(), edtCliente->Nome()};
    ReenviaMovimento(reenvio, this);
}

void TfrmAutorizarImpostosImportados::bbtCancelClick()
{
    if (ConfirmYesNo(QStringLiteral("Deseja realmente cancelar as alterações?"))) {
        CarregaListaImpostos();
        ListImposto->setFocus();
    }
}

void TfrmAutorizarImpostosImportados::CmButton3Click()
{
    // The code typed in the selector must be the chosen client's.
    if (!edtCliente->HasChoice() ||
        edtCliente->Edit->text().trimmed().compare(edtCliente->Codigo(), Qt::CaseInsensitive) != 0) {
        ShowMessageBox(QStringLiteral("Consistência"),
                       QStringLiteral("Escolha uma empresa para realizar a importação do movimento."), BoxIcon::Error);
        return;
    }
    if (!edtCliente->ImportarDados()) {
        ShowMessageBox(QStringLiteral("Consistência"),
                       QStringLiteral("A empresa selecionada não está liberada para acessar a área restrita.\nVá até o "
                                      "menu \"Cadastro\", \"Configuração Clientes\" no item \"Importação\" e libere o "
                                      "acesso para esta empresa."),
                       BoxIcon::Error);
        return;
    }
    if (!dmTarvix)
        return;
    const QDate ref = DataReferencia();
    TInfoImportMov info;
    info.Mes = ref.month();
    info.Ano = ref.year();
    info.Escolha = 3;
    info.Individual = true;
    info.InstituicaoFinanceira = edtCliente->InstituicaoFinanceira();
    info.Codigo = edtCliente->Codigo();
    dmTarvix->ImportMovement(this, info, memLog, nullptr);
    // The reload goes back to the last save (unsaved ticks and attachments are dropped) and
    // reads what the importer committed.
    CarregaListaImpostos();
    ShowMessageBox(QString(), QStringLiteral("Processo terminado."));
}

} // namespace tarvix
