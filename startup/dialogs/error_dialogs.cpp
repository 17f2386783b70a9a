/*
 * Shows a list of database errors one at a time, and tells a user that a routine is blocked. In
 * the error window every change of entry goes through GoTo, which records the index, fills both
 * the short message and the detail fields, and then lets UpdateButtons match the navigation
 * buttons to the position. FormShow starts at the last entry, and the detail panel stays hidden
 * until asked for. The two free functions at the end of each part create a window without an
 * owner, run it modally and return once it is closed.
 */
#include "startup/dialogs/error_dialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "platform/core/formats.h"

namespace tarvix {

namespace {

// Read-only still lets the user select and copy the text, which a label would not offer by
// default.
QLineEdit *ReadOnlyEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    return edit;
}

TCmButton *Button(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new TCmButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    return button;
}

// The database's errors as a refused save shows them: two of them (the window walks between
// them), the office's database on a server by its path, the engine's lines under the message.
[[maybe_unused]] const bool errorKindsRecorded = (RecordWindowKinds(
    &TClsErrorHandler::staticMetaObject,
    [](const std::function<void(QWidget *)> &each) {
        TLogErrorDataBase error;
        error.SQLCODE = -803;
        error.Message = QStringLiteral("Já existe um registro em \"Clientes\" com \"Código\" igual a \"99999\". "
                                       "Escolha outro valor e grave novamente.");
        error.Detail = QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"UNQ_CLIENTE_CODIGO\" on "
                                      "table \"CLIENTE\"\nProblematic key value is (\"CODIGO\" = '99999')");
        error.Time = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59));
        error.ServerName = QStringLiteral("servidor-contabilidade:/srv/firebird/escritorio/dados/TARVIX.FDB");
        error.ComputerName = QStringLiteral("ESTACAO-RECEPCAO-01");
        // Copied before the changes below, so both samples share time, server and computer and
        // differ only in code and texts.
        TLogErrorDataBase lost = error;
        lost.SQLCODE = -902;
        lost.Message = QStringLiteral("A conexão com o banco de dados foi perdida.");
        lost.Detail = QStringLiteral("Error reading data from the connection.");
        // The order decides what is seen first: the window opens on the last entry, so the -803
        // error shows and the lost connection is reached by going back.
        TFormPtr<TClsErrorHandler> form(CreateForm<TClsErrorHandler>(nullptr, QList<TLogErrorDataBase>{lost, error}));
        // The form belongs to this lambda and goes away when it returns, so the callback must
        // finish with the pointer during the call.
        each(form.get());
    }), true);

} // namespace

TClsErrorHandler::TClsErrorHandler(QWidget *owner, const QList<TLogErrorDataBase> &errors)
    : TClsForm(owner), errors_(errors)
{
    setObjectName(QStringLiteral("ClsErrorHandler"));
    SetCaption(QStringLiteral("Erro no Banco de Dados"));
    // Replaces the default flags: the window gets a title, a system menu and a close button, but
    // no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto *top = new TCmPanel(this);
    auto *topRow = new QHBoxLayout(top);
    auto *icon = new QLabel(top);
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    memMensagem = new QPlainTextEdit(top);
    memMensagem->setObjectName(QStringLiteral("memMensagem"));
    memMensagem->setReadOnly(true);
    memMensagem->setFrameShape(QFrame::NoFrame);
    topRow->addWidget(icon, 0, Qt::AlignTop);
    topRow->addWidget(memMensagem, 1);

    pnlBckGround = new TCmPanel(this);
    pnlBckGround->setObjectName(QStringLiteral("pnlBckGround"));
    auto *details = new QFormLayout(pnlBckGround);
    auto *nav = new QHBoxLayout();
    bbtAnterior = Button(pnlBckGround, QStringLiteral("bbtAnterior"), QStringLiteral("&Anterior"));
    bbtProximo = Button(pnlBckGround, QStringLiteral("bbtProximo"), QStringLiteral("&Próximo"));
    nav->addWidget(bbtAnterior);
    nav->addWidget(bbtProximo);
    nav->addStretch(1);
    // A layout added without a label spans both columns of the form.
    details->addRow(nav);
    edtComputerName = ReadOnlyEdit(pnlBckGround, QStringLiteral("edtComputerName"));
    edtDataHora = ReadOnlyEdit(pnlBckGround, QStringLiteral("edtDataHora"));
    edtServidor = ReadOnlyEdit(pnlBckGround, QStringLiteral("edtServidor"));
    edtCodigo = ReadOnlyEdit(pnlBckGround, QStringLiteral("edtCodigo"));
    memMensagemLog = new QPlainTextEdit(pnlBckGround);
    memMensagemLog->setObjectName(QStringLiteral("memMensagemLog"));
    memMensagemLog->setReadOnly(true);
    details->addRow(QStringLiteral("Nome Computador"), edtComputerName);
    details->addRow(QStringLiteral("Data/Hora"), edtDataHora);
    details->addRow(QStringLiteral("Servidor"), edtServidor);
    details->addRow(QStringLiteral("Código"), edtCodigo);
    details->addRow(QStringLiteral("Mensagem:"), memMensagemLog);
    // Starts hidden to match details_ being false; bbtDetailsClick changes both together and
    // adjusts the window's height.
    pnlBckGround->setVisible(false);

    auto *bottom = new TCmPanel(this);
    auto *bottomRow = new QHBoxLayout(bottom);
    bbtDetails = Button(bottom, QStringLiteral("bbtDetails"), QStringLiteral("Detalhes >>"));
    bbtOk = Button(bottom, QStringLiteral("bbtOk"), QStringLiteral("&Ok"));
    bbtOk->SetDefault(true);
    bottomRow->addWidget(bbtDetails);
    bottomRow->addStretch(1);
    bottomRow->addWidget(bbtOk);

    AddClientWidget(top);
    AddClientWidget(pnlBckGround, 0);
    AddBottomWidget(bottom);
    SetButtonModalResult(bbtOk, mrOk);
    ConnectClick(bbtAnterior, this, [this] { bbtAnteriorClick(); });
    ConnectClick(bbtProximo, this, [this] { bbtProximoClick(); });
    ConnectClick(bbtDetails, this, [this] { bbtDetailsClick(); });
    resize(480, 200);
}

// Opens on the last entry: with 2 errors that is index 1. An empty list gives -1, which GoTo
// ignores.
void TClsErrorHandler::FormShow() { GoTo(int(errors_.size()) - 1); }

// The one place where the shown entry changes. An index outside 0 to size - 1 is ignored, so the
// fields and index_ keep the entry shown before.
void TClsErrorHandler::GoTo(int index)
{
    if (index < 0 || index >= errors_.size())
        return;
    index_ = index;
    const TLogErrorDataBase &e = errors_.at(index);
    // The upper memo carries the message alone, while the one in the detail panel also has the
    // engine's text.
    memMensagem->setPlainText(e.Message);
    memMensagemLog->setPlainText(e.MessageWithDetail());
    edtCodigo->setText(QString::number(e.SQLCODE));
    edtComputerName->setText(e.ComputerName);
    edtDataHora->setText(DateToStr(e.Time.date()) + QLatin1Char(' ') + TimeToStr(e.Time.time()));
    edtServidor->setText(e.ServerName);
    // Must come after index_ is set, because the button states are worked out from it.
    UpdateButtons();
}

// Enables each direction only where an entry exists. With 3 errors, index 0 allows only next,
// index 1 both, and index 2 only previous.
void TClsErrorHandler::UpdateButtons()
{
    const int count = int(errors_.size());
    // Tested first because a single entry is both the first and the last; the branches below would
    // leave one button enabled.
    if (count <= 1) {
        bbtAnterior->setEnabled(false);
        bbtProximo->setEnabled(false);
    } else if (index_ == 0) {
        // The focus is read before the button is disabled, since Qt takes the focus away from a
        // disabled widget. It is handed to the other button only after that one is enabled, as a
        // disabled widget cannot receive it. Keyboard users can thus turn around at the end of the
        // list.
        const bool moveFocus = bbtAnterior->hasFocus();
        bbtAnterior->setEnabled(false);
        bbtProximo->setEnabled(true);
        if (moveFocus)
            bbtProximo->setFocus();
    } else if (index_ == count - 1) {
        // The same hand-over at the other end, from next to previous.
        const bool moveFocus = bbtProximo->hasFocus();
        bbtAnterior->setEnabled(true);
        bbtProximo->setEnabled(false);
        if (moveFocus)
            bbtAnterior->setFocus();
    } else {
        bbtAnterior->setEnabled(true);
        bbtProximo->setEnabled(true);
    }
}

// Flips the detail state and changes the window's height by the room the panel needs, so the
// message above keeps its space.
void TClsErrorHandler::bbtDetailsClick()
{
    details_ = !details_;
    bbtDetails->setText(details_ ? QStringLiteral("<< Detalhes") : QStringLiteral("Detalhes >>"));
    // The size hint is used rather than the current height, because a panel that has not been
    // shown yet has no laid-out height to rely on.
    const int delta = pnlBckGround->sizeHint().height();
    pnlBckGround->setVisible(details_);
    resize(width(), height() + (details_ ? delta : -delta));
}

// Blocks until the user closes the window. The list should hold at least one error, as an empty
// one opens the window with blank fields.
void ShowDatabaseErrors(const QList<TLogErrorDataBase> &errors)
{
    TFormPtr<TClsErrorHandler> form(CreateForm<TClsErrorHandler>(nullptr, errors));
    form->ShowModal();
}

// A notice with a single button and no decision to return. Both fields start empty and are filled
// by ShowNoPermissionDialog.
TClsCmUserNotPermission::TClsCmUserNotPermission(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("ClsCmUserNotPermission"));
    SetCaption(QStringLiteral("Permissões de Usuários"));
    auto *form = new QFormLayout(pnArea);
    auto *heading = new QLabel(QStringLiteral("Controle Permissão de Usuários"), pnArea);
    // font() returns a copy, so making it bold changes nothing on screen until setFont hands it
    // back.
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto *warning = new QLabel(QStringLiteral("ATENÇÃO!"), pnArea);
    warning->setFont(bold);
    auto *text = new QLabel(QStringLiteral("Você não possui permissão para utilizar  esta rotina. Solicite a "
                                           "permissão ao seu supervisor:"),
                            pnArea);
    text->setWordWrap(true);
    edtRotina = ReadOnlyEdit(pnArea, QStringLiteral("edtRotina"));
    // Disabled as well as read-only, so the field cannot take the focus and the button stays the
    // only thing to act on.
    edtRotina->setEnabled(false);
    edtSupervisor = ReadOnlyEdit(pnArea, QStringLiteral("edtSupervisor"));
    edtSupervisor->setEnabled(false);
    form->addRow(heading);
    form->addRow(warning);
    form->addRow(text);
    form->addRow(QStringLiteral("Rotina bloqueada"), edtRotina);
    form->addRow(QStringLiteral("Seu supervisor"), edtSupervisor);
    btnCancel->setVisible(false);
    btnOK->SetDefault(true);
    SetButtonModalResult(btnOK, mrOk);
}

void ShowNoPermissionDialog(const QString &routine, const QString &supervisor)
{
    TFormPtr<TClsCmUserNotPermission> form(CreateForm<TClsCmUserNotPermission>(nullptr));
    // The texts have to be set before ShowModal, which returns only after the window has closed.
    form->edtRotina->setText(routine);
    form->edtSupervisor->setText(supervisor);
    form->ShowModal();
}

} // namespace tarvix
