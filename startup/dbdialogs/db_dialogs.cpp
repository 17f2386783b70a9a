/*
 * Puts windows in front of the backup, version-control and database-creation logic: the dialogs
 * collect choices and show progress or messages, while the logic classes do the work. Each
 * constructor lays out its widgets in the base dialog's pnArea and reuses its btnOK and btnCancel.
 * The hosted, skip-backup and database settings are taken up in FormShow, so the caller sets them
 * before showing the window and reads the outcome from the getters afterwards. In the
 * version-control window one logic object serves the backup, the readiness test and the attachment
 * list. The login dialog opens the creation dialog on top of itself and takes over the location
 * entered there.
 */
#include "startup/dbdialogs/db_dialogs.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "framework/app/guarded_slots.h"
#include "framework/config/orv_config.h"
#include "framework/data/orv_ib_database.h"
#include "framework/schema/orv_db_version.h"
#include "framework/ui/orvmessage.h"

namespace tarvix {

namespace {

// The parent owns the memo, so callers keep a plain pointer and never delete it.
QPlainTextEdit *ReadOnlyMemo(QWidget *parent, const QString &name)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    return memo;
}

// Ties the busy cursor to a scope. Qt stacks override cursors, so every set needs exactly one
// restore; the destructor gives it even when an exception leaves the scope.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// A configuration that raises an error yields an empty string, so the login dialog can still open
// and let the user type a location.
QString ConfiguredDatabaseName()
{
    try {
        return TOrvConfigBasesSingleton::GetInstance()->GetDatabaseName()->GetValue();
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace

// ---------------------------------------------------------------- TClsBackupAuth

TClsBackupAuth::TClsBackupAuth(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("ClsBackupAuth"));
    SetCaption(TOrvBackupAuthLogic::Caption());
    auto *column = new QVBoxLayout(pnArea);
    auto *attention = new QLabel(QStringLiteral("ATENÇÃO!"), pnArea);
    auto *heading = new QLabel(QStringLiteral("Banco de Dados"), pnArea);
    QFont bold = attention->font();
    bold.setBold(true);
    attention->setFont(bold);
    heading->setFont(bold);
    Memo1 = ReadOnlyMemo(pnArea, QStringLiteral("Memo1"));
    // The hosted flag cannot be set before construction, so this is the text for the non-hosted
    // case; FormShow writes the final one.
    Memo1->setPlainText(TOrvBackupAuthLogic(false).MemoLines().join(QLatin1Char('\n')));
    chbMakeBackup = new QCheckBox(TOrvBackupAuthLogic::CheckBoxCaption(), pnArea);
    chbMakeBackup->setObjectName(QStringLiteral("chbMakeBackup"));
    // Ticked from the start, so a user who just continues gets the backup: SkipBackup() is true
    // only once the box is unticked.
    chbMakeBackup->setChecked(true);
    column->addWidget(attention);
    column->addWidget(heading);
    column->addWidget(Memo1, 1);
    column->addWidget(chbMakeBackup);
    btnOK->setText(QStringLiteral("&Continuar"));
    btnOK->SetDefault(true);
    btnCancel->setVisible(false);
    SetButtonModalResult(btnOK, mrOk);
    resize(560, 320);
}

// Takes up the flag from SetHosted. For a hosted database the box is unticked and locked, so
// SkipBackup() returns true and the user cannot change that.
void TClsBackupAuth::FormShow()
{
    TOrvBackupAuthLogic logic(hosted_);
    Memo1->setPlainText(logic.MemoLines().join(QLatin1Char('\n')));
    if (hosted_) {
        chbMakeBackup->setChecked(false);
        chbMakeBackup->setEnabled(false);
    }
}

bool TClsBackupAuth::SkipBackup() const { return !chbMakeBackup->isChecked(); }

// ---------------------------------------------------------------- TClsControlVersionBackup

TClsControlVersionBackup::TClsControlVersionBackup(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("ClsControlVersionBackup"));
    SetCaption(TOrvBackupAuthLogic::Caption());
    auto *column = new QVBoxLayout(pnArea);
    column->addWidget(new QLabel(QStringLiteral("Aguarde enquanto o backup é realizado..."), pnArea));
    Memo = ReadOnlyMemo(pnArea, QStringLiteral("Memo"));
    column->addWidget(Memo, 1);
    // There is no choice to confirm here: the window closes by its one visible button, or by
    // TClsControlVersion::FormShow when the backup returns.
    btnOK->setVisible(false);
    btnCancel->setText(QStringLiteral("&Fechar"));
    ConnectClick(btnCancel, this, [this] { Close(); });
    resize(480, 300);
}

// ---------------------------------------------------------------- TClsControlVersion

TClsControlVersion::TClsControlVersion(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("ClsControlVersion"));
    SetCaption(TOrvBackupAuthLogic::Caption());
    auto *column = new QVBoxLayout(pnArea);
    memMensagem = ReadOnlyMemo(pnArea, QStringLiteral("memMensagem"));
    // The pieces are joined with nothing between them, so any space or line break has to be part
    // of the pieces themselves.
    memMensagem->setPlainText(TOrvControlVersionLogic::MessageLines().join(QString()));
    memMensagem->setMaximumHeight(90);
    column->addWidget(memMensagem);
    pnlComputador = new TCmPanel(pnArea);
    pnlComputador->setObjectName(QStringLiteral("pnlComputador"));
    auto *panelColumn = new QVBoxLayout(pnlComputador);
    CmListView = new QTreeWidget(pnlComputador);
    CmListView->setObjectName(QStringLiteral("CmListView"));
    CmListView->setRootIsDecorated(false);
    CmListView->setHeaderLabels({QStringLiteral("Nome Computador"), QStringLiteral("IP"), QStringLiteral("Nome Aplicativo")});
    CmListView->setColumnWidth(0, 150);
    CmListView->setColumnWidth(1, 100);
    CmListView->setColumnWidth(2, 250);
    // With this policy Qt emits customContextMenuRequested instead of handling the click itself;
    // the connection below depends on it.
    CmListView->setContextMenuPolicy(Qt::CustomContextMenu);
    CmPopupMenu = new QMenu(this);
    QAction *end = CmPopupMenu->addAction(QStringLiteral("Encerrar conexão deste usuário..."));
    ConnectTrigger(end, this, [this] { EndSelectedAttachment(); });
    // A scroll area reports the position in viewport coordinates, so the viewport, not the tree
    // widget, must map it; otherwise the menu would be off by the header's height.
    ConnectGuarded(CmListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { CmPopupMenu->popup(CmListView->viewport()->mapToGlobal(pos)); });
    panelColumn->addWidget(CmListView);
    column->addWidget(pnlComputador, 1);
    btnOK->setText(QStringLiteral("&Atualizar"));
    btnCancel->setText(QStringLiteral("&Fechar"));
    // No modal result is bound to this button: a click runs the readiness test, and the window
    // stays open until the test passes.
    ConnectClick(btnOK, this, [this] { btnOKClick(); });
    ConnectClick(btnCancel, this, [this] { btnCancelClick(); });
    resize(560, 200);
    pnlComputador->setVisible(false);
}

TClsControlVersion::~TClsControlVersion() = default;

// Keeps only the pointer. A logic object receives it when it is created, so a call made after the
// window is shown does not reach the object already in use.
void TClsControlVersion::SetDatabase(TOrvIBDatabase *database) { database_ = database; }

// Grows or shrinks the window along with the panel, for example from 200 to 400 pixels high and
// back to 200. The early return matters: without it, a repeated call with the same value would
// change the height again.
void TClsControlVersion::ShowPanel(bool show)
{
    if (pnlComputador->isVisible() == show)
        return;
    const int delta = 200;
    pnlComputador->setVisible(show);
    resize(width(), height() + (show ? delta : -delta));
}

void TClsControlVersion::FormShow()
{
    // Built at show time because only now are the database and the skip choice final.
    logic_ = std::make_unique<TOrvControlVersionLogic>(database_, skipBackup_);
    if (skipBackup_ || backupDone_)
        return;
    // Set before the work starts, so a backup that ends in an exception is not started again by a
    // later show.
    backupDone_ = true;
    WaitCursor wait;
    TFormPtr<TClsControlVersionBackup> progress(CreateForm<TClsControlVersionBackup>(this));
    progress->Memo->clear();
    progress->Show();
    // The callback pumps events, so the memo could be destroyed while the backup still reports
    // lines; the guarded pointer then turns null and the line is dropped.
    QPointer<QPlainTextEdit> memo = progress->Memo;
    logic_->RunBackup([memo](const QString &line) {
        if (memo) {
            memo->appendPlainText(line);
            // Draws the new line at once instead of waiting for the next paint event; the
            // processEvents call after it lets the windows react between two lines.
            memo->repaint();
        }
        QCoreApplication::processEvents();
    });
    progress->Close();
}

// Runs the readiness test afresh on each click, so the user can retry after others have left.
// Success sets the result and closes; failure shows the reason and keeps the window open, adding
// the attachment list only when other users are the cause.
void TClsControlVersion::btnOKClick()
{
    if (!logic_)
        logic_ = std::make_unique<TOrvControlVersionLogic>(database_, skipBackup_);
    const TOrvReadyResult ready = logic_->ReadyTest();
    if (ready.Passed) {
        result_ = true;
        SetModalResult(mrOk);
        return;
    }
    ShowMessage(ready.Message);
    if (ready.OtherUsers > 0) {
        // Opened before the list is filled, because FillAttachments closes it again when nobody is
        // left. If the test counted 2 others and both disconnect before the query, the panel ends
        // up hidden.
        ShowPanel(true);
        FillAttachments();
    }
}

void TClsControlVersion::btnCancelClick()
{
    result_ = false;
    SetModalResult(mrCancel);
}

// Rebuilds the list from a fresh query. Rows appear at once with address and program; computer
// names arrive later, one lookup per row.
void TClsControlVersion::FillAttachments()
{
    CmListView->clear();
    // Lets the emptied list be painted before the query runs.
    QCoreApplication::processEvents();
    if (!logic_)
        return;
    const QList<TOrvAttachmentInfo> list = logic_->ListAttachments();
    for (const TOrvAttachmentInfo &a : list) {
        auto *item = new QTreeWidgetItem(CmListView, {QString(), a.RemoteAddress, a.RemoteProcess});
        // The attachment id travels with the row: the name lookup uses it to find the row again,
        // and EndSelectedAttachment uses it to know what to end.
        item->setData(0, Qt::UserRole, a.Id);
        // Keeps the part before the first slash: "host/3050" becomes "host", and text without a
        // slash stays whole. An empty address leaves the name column blank and starts no lookup.
        const QString address = a.RemoteAddress.section(QLatin1Char('/'), 0, 0);
        if (address.isEmpty())
            continue;
        // The answer lands on this thread; once the window is gone it is dropped.
        QPointer<QTreeWidget> view = CmListView;
        // The id is captured rather than the item pointer, because a refill deletes the items
        // while lookups are pending. A late answer then finds the row with the same id or changes
        // nothing.
        const qint64 id = a.Id;
        QHostInfo::lookupHost(address, this, [view, id](const QHostInfo &info) {
            if (!view || info.error() != QHostInfo::NoError || info.hostName().isEmpty())
                return;
            for (int i = 0; i < view->topLevelItemCount(); ++i)
                if (view->topLevelItem(i)->data(0, Qt::UserRole).toLongLong() == id)
                    view->topLevelItem(i)->setText(0, info.hostName());
        });
    }
    if (list.isEmpty())
        ShowPanel(false);
}

// Ends one attachment of the list after a confirmation; without a current row, or on any answer
// but yes, nothing is ended.
void TClsControlVersion::EndSelectedAttachment()
{
    QTreeWidgetItem *item = CmListView->currentItem();
    if (!item) {
        ShowMessageBox(QStringLiteral("Atenção!"), QStringLiteral("Selecione uma máquina para encerrar a conexão!"),
                       BoxIcon::Warning);
        return;
    }
    const int answer = ShowMessageBox(
        QStringLiteral("Confirmar"),
        QStringLiteral("Atenção!\nEsse encerramento é realizado sem o consentimento do usuário.\nSe possível, peça ao "
                       "usuário que encerre as aplicações da Dravemont.\n\nDeseja realmente encerrar a conexão sem "
                       "consentimento deste usuário?"),
        BoxIcon::Question, BoxButtons::YesNo, 2);
    if (answer != BoxResult::Yes)
        return;
    const qint64 id = item->data(0, Qt::UserRole).toLongLong();
    // toLongLong gives 0 for a row without a usable id, so such a row ends nothing.
    if (id > 0 && logic_)
        logic_->EndAttachment(id);
    QCoreApplication::processEvents();
    // The list is queried again rather than the row removed, so it shows what the database now
    // reports; if that was the last attachment, the panel closes too.
    FillAttachments();
}

// ---------------------------------------------------------------- TClsCreateDataBase

TClsCreateDataBase::TClsCreateDataBase(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("ClsCreateDataBase"));
    SetCaption(QStringLiteral("Criar Banco de Dados"));
    auto *form = new QFormLayout(pnArea);
    edtServerName = new QLineEdit(pnArea);
    edtServerName->setObjectName(QStringLiteral("edtServerName"));
    edtFile = new QLineEdit(pnArea);
    edtFile->setObjectName(QStringLiteral("edtFile"));
    form->addRow(QStringLiteral("Nome Servidor"), edtServerName);
    form->addRow(QStringLiteral("Arquivo Base de Dados Firebird ( *.gdb )"), edtFile);
    btnOK->setText(QStringLiteral("&Criar"));
    btnCancel->setText(QStringLiteral("&Fechar"));
    btnCancel->SetCancel(true);
    SetButtonModalResult(btnCancel, mrCancel);
    // Unlike the cancel button, this one has no modal result, so bad input or a failed creation
    // leaves the dialog open with the text still in it.
    ConnectClick(btnOK, this, [this] { btnOKClick(); });
    resize(480, 160);
}

void TClsCreateDataBase::FormShow() { edtServerName->setFocus(); }

void TClsCreateDataBase::btnOKClick()
{
    const QString server = edtServerName->text().trimmed();
    const QString file = edtFile->text().trimmed();
    const QString missing = TOrvCreateDatabaseLogic::Validate(server, file);
    if (!missing.isEmpty()) {
        ShowMessage(missing);
        return;
    }
    QString message;
    bool ok = false;
    {
        // The inner block ends the wait cursor before the message box below opens.
        WaitCursor wait;
        ok = TOrvCreateDatabaseLogic::Create(server, file, &message);
    }
    // Create fills the message for the user in either case; only success closes the dialog and
    // makes Created() true.
    ShowMessage(message);
    if (ok) {
        created_ = true;
        SetModalResult(mrOk);
    }
}

// ---------------------------------------------------------------- TClsLoginServer

TClsLoginServer::TClsLoginServer(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("ClsLoginServer"));
    SetCaption(QStringLiteral("Login"));
    auto *form = new QFormLayout(pnArea);
    lblServerCaption = new QLabel(QStringLiteral("Servidor:"), pnArea);
    lblServerName = new QLabel(pnArea);
    lblServerName->setObjectName(QStringLiteral("lblServerName"));
    edtServidor = new QLineEdit(pnArea);
    edtServidor->setObjectName(QStringLiteral("edtServidor"));
    edtServidor->setToolTip(QStringLiteral("<nome servidor>:<caminho do banco de dados>"));
    edtServidor->setMinimumWidth(360);
    lblMotivo = new QLabel(pnArea);
    lblMotivo->setObjectName(QStringLiteral("lblMotivo"));
    lblMotivo->setWordWrap(true);
    lblMotivo->setVisible(false);
    lblServerName->setWordWrap(true);
    form->addRow(lblMotivo);
    form->addRow(lblServerCaption, lblServerName);
    form->addRow(QStringLiteral("Servidor"), edtServidor);
    // An alias, not a second button: btConectar and the base's btnOK are the same object, now
    // under a new object name. The same holds for btCancelar and btnCancel.
    btConectar = btnOK;
    btConectar->setObjectName(QStringLiteral("btConectar"));
    btConectar->setText(QStringLiteral("C&onectar"));
    btConectar->setToolTip(QStringLiteral("Conectar-se ao banco de dados"));
    btConectar->SetDefault(true);
    btCancelar = btnCancel;
    btCancelar->setObjectName(QStringLiteral("btCancelar"));
    btCancelar->setToolTip(QStringLiteral("Cancelar Conexão"));
    btCancelar->SetCancel(true);
    btCreateDB = new TCmButton(pnlBottom);
    btCreateDB->setObjectName(QStringLiteral("btCreateDB"));
    btCreateDB->setText(QStringLiteral("Criar Banco de Dados..."));
    // Places the button first in the bottom row. The cast gives null if the base uses another kind
    // of layout, and the insertion is then skipped.
    if (auto *row = qobject_cast<QHBoxLayout *>(pnlBottom->layout()))
        row->insertWidget(0, btCreateDB);
    SetButtonModalResult(btConectar, mrOk);
    SetButtonModalResult(btCancelar, mrCancel);
    ConnectClick(btCreateDB, this, [this] { btCreateDBClick(); });
}

// Returns the text exactly as typed, without trimming.
QString TClsLoginServer::ServerText() const { return edtServidor->text(); }

// May be called before or after showing, since it writes straight to the label. Windows line ends
// become single newlines first, and an empty reason hides the label again.
void TClsLoginServer::SetFailureReason(const QString &reason)
{
    QString text = reason;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lblMotivo->setText(WrappableText(text));
    lblMotivo->setVisible(!reason.isEmpty());
}

void TClsLoginServer::FormShow()
{
    const QString name = ConfiguredDatabaseName();
    lblServerName->setText(WrappableText(name));
    lblServerName->setToolTip(name);
    // A long path wraps: its lines get their room in the row, as wide as the field below it.
    lblServerName->setMinimumHeight(
        lblServerName->heightForWidth(std::max(lblServerName->width(), edtServidor->minimumWidth())));
    // Each show replaces the field's content with the configured location, so text put there
    // before showing is lost.
    edtServidor->setText(name);
    // Creation is offered only when a database version class is registered.
    btCreateDB->setVisible(!TOrvDBVersionCommonSingleton::RegisteredClass().isEmpty());
    edtServidor->setFocus();
}

// If the creation dialog closes without success, the location and the failure reason stay as they
// were.
void TClsLoginServer::btCreateDBClick()
{
    TFormPtr<TClsCreateDataBase> form(CreateForm<TClsCreateDataBase>(this));
    form->ShowModal();
    if (!form->Created())
        return;
    // Joins both parts in the form the field's tooltip describes: "srv" and "/data/a.fdb" give
    // "srv:/data/a.fdb". The values are trimmed as they were for Create.
    edtServidor->setText(form->edtServerName->text().trimmed() + QLatin1Char(':') + form->edtFile->text().trimmed());
    // The reason shown was about the database tried before: the new one is ready to connect to.
    SetFailureReason({});
    // Nothing is connected yet; with the focus here, the user only has to press the button.
    btConectar->setFocus();
}

} // namespace tarvix
