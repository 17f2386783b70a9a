/*
 * Lets the user search protocols by period, client, tax and status, and act on the row chosen:
 * view, copy its address, resend, cancel or see its history. Every filter widget ends in
 * Pesquisar, which has Filtro turn the widgets into a TFiltroProtocolo, reads rows_ through
 * transaction_ and has fillGrid rebuild the list. The actions find their row through Atual, which
 * ties a grid line to rows_ by protocol ID. FormShow must attach the database and read the
 * server's date before a search can work. A signature synchronisation runs elsewhere and reports
 * through WindowMessage, which drives the clock and reads the list again.
 */
#include "taxes/search/frm_pesquisa_protocolo.h"

#include "controls/areas/flow_layout.h"
#include "controls/edits/tavin_custom.h"
#include "controls/simple/tree_fill.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_dataset.h"
#include "registry/core/dataset_builder.h"
#include "taxes/common/client_picker.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QGuiApplication>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/reconnect_once.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "framework/ui/window_messages.h"
#include "forms/base/cls_form.h"
#include "forms/nav/nav_db_form.h"
#include "platform/core/exception_message.h"
#include "platform/fb/fb_statement.h"
#include "registry/core/dm_tarvix.h"
#include "taxes/common/protocol_icons.h"
#include "registry/core/options.h"
#include "registry/core/portal_sync_seam.h"
#include "taxes/eprotocol/frm_cancelar_protocolo.h"
#include "taxes/eprotocol/movement_resend.h"
#include "taxes/search/frm_protocolo_detalhe.h"

namespace tarvix {

namespace {

// The order is that of the titles given to setHeaderLabels in the constructor; a column added or
// moved has to change in both places.
enum GridColumn { ColStatus, ColNumero, ColEmissao, ColEmpresa, ColTelefone, ColCelulares, ColDocs, ColVencimento,
                  ColGeradoPor, ColNotificacao };

const QColor kAssinado(0xC4, 0xFF, 0xC4);
const QColor kCancelado(0xFF, 0x40, 0x40);
// Posted by the signature synchronisation: wParam 0 running, 1 ended.
constexpr int kProtocolSyncMessage = tarvix::WindowMessage::User + 2000;

QString searchParam(const QString &name)
{
    TCmSQLGlobals *g = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
    if (!g)
        return QString();
    const QString v = ClsDBDataModule->GetParamFor(name, g->Usuario(), QString::number(g->ModuloID()));
    // A failed read comes back as a marker text, not as an exception; it becomes an empty string
    // so that it is not taken for a stored value.
    return v == TClsDBDataModule::ParamReadFailure() ? QString() : v;
}

} // namespace

// Builds the widgets, sets the starting filter, then connects the signals, and reads no protocols:
// the database is attached only in FormShow. pronto_ is set last, and until then Pesquisar returns
// at once.
TfrmPesquisaProtocolo::TfrmPesquisaProtocolo(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmPesquisaProtocolo"));
    SetCaption(QStringLiteral("Pesquisar e-Protocolos"));
    resize(1100, 640);
    auto *layout = new QVBoxLayout(pnArea);
    // The grid reaches the window's sides: at 1280 pixels its ten columns need all of that width.
    layout->setContentsMargins(2, layout->contentsMargins().top(), 2, layout->contentsMargins().bottom());
    auto *filters = new QHBoxLayout();

    auto *gbPeriodo = new QGroupBox(QStringLiteral("Protocolos do(s)"), pnArea);
    auto *periodoLayout = new QVBoxLayout(gbPeriodo);
    rgPeriodo = new QButtonGroup(this);
    const QStringList periodos = {QStringLiteral("Último mês"), QStringLiteral("Últimos dois meses"),
                                  QStringLiteral("Últimos três meses"), QStringLiteral("Todos os meses")};
    for (int i = 0; i < periodos.size(); ++i) {
        auto *radio = new QRadioButton(periodos[i], gbPeriodo);
        // The button's id is its position in the list, and this number is what Periodo gives to
        // the search and to the synchronisation.
        rgPeriodo->addButton(radio, i);
        periodoLayout->addWidget(radio);
    }
    filters->addWidget(gbPeriodo);

    auto *gbClientes = new QGroupBox(QStringLiteral("Opção clientes"), pnArea);
    auto *clientesLayout = new QVBoxLayout(gbClientes);
    rgClientes = new QButtonGroup(this);
    auto *todos = new QRadioButton(QStringLiteral("Todos"), gbClientes);
    auto *individual = new QRadioButton(QStringLiteral("Individual"), gbClientes);
    // Id 1, "Individual", is what Filtro and the click handler test for.
    rgClientes->addButton(todos, 0);
    rgClientes->addButton(individual, 1);
    todos->setChecked(true);
    clientesLayout->addWidget(todos);
    clientesLayout->addWidget(individual);
    filters->addWidget(gbClientes);

    gbIndividual = new QGroupBox(QStringLiteral("Individual - Escolha o cliente"), pnArea);
    auto *indLayout = new QVBoxLayout(gbIndividual);
    // Client and tax by code or through the find window (Ctrl+Enter or the button).
    pkCliente = new TClientePicker(gbIndividual);
    edtApelido = pkCliente->Edit;
    edtApelido->setObjectName(QStringLiteral("edtApelido"));
    edtApelido->setPlaceholderText(QStringLiteral("Código"));
    // The tax list is prepared here but opened in FormShow, once there is a transaction to read
    // with.
    impostos_ = BuildDataSet(this, {QStringLiteral("IMPOSTO"), QStringLiteral("IMPOSTO"),
                                    QStringLiteral("select ID, TITULO, CODIGO_RECEITA from IMPOSTO order by ID"), {}, {}});
    pkImposto = new TLookUpPicker(gbIndividual);
    pkImposto->setObjectName(QStringLiteral("pkImposto"));
    pkImposto->SetUp(impostos_, QStringLiteral("ID"), QStringLiteral("ID;TITULO;CODIGO_RECEITA"),
                     QStringLiteral("TITULO"), QStringLiteral("Pesquisa Impostos"));
    pkImposto->SetLabels({{QStringLiteral("ID"), QStringLiteral("Código")},
                          {QStringLiteral("TITULO"), QStringLiteral("Imposto")},
                          {QStringLiteral("CODIGO_RECEITA"), QStringLiteral("Cód. Receita")}});
    edtImposto = pkImposto->Edit;
    edtImposto->setObjectName(QStringLiteral("edtImposto"));
    edtImposto->setPlaceholderText(QStringLiteral("Código"));
    edtObs = new QLineEdit(gbIndividual);
    edtObs->setObjectName(QStringLiteral("edtObs"));
    indLayout->addWidget(new QLabel(QStringLiteral("Cliente"), gbIndividual));
    indLayout->addWidget(pkCliente);
    indLayout->addWidget(new QLabel(QStringLiteral("Imposto"), gbIndividual));
    indLayout->addWidget(pkImposto);
    indLayout->addWidget(new QLabel(QStringLiteral("Observação Imposto"), gbIndividual));
    indLayout->addWidget(edtObs);
    gbIndividual->hide();
    filters->addWidget(gbIndividual);

    auto *gbStatus = new QGroupBox(QStringLiteral("Escolha o Status"), pnArea);
    auto *statusLayout = new QVBoxLayout(gbStatus);
    chkAssinado = new QCheckBox(QStringLiteral("e-Protocolo Assinado"), gbStatus);
    chkNaoAssinado = new QCheckBox(QStringLiteral("e-Protocolo Não Assinado"), gbStatus);
    chkCancelado = new QCheckBox(QStringLiteral("e-Protocolo Cancelado"), gbStatus);
    chkNaoEnviado = new QCheckBox(QStringLiteral("Email não enviado"), gbStatus);
    chkAssinado->setObjectName(QStringLiteral("chkAssinado"));
    chkNaoAssinado->setObjectName(QStringLiteral("chkNaoAssinado"));
    chkCancelado->setObjectName(QStringLiteral("chkCancelado"));
    chkNaoEnviado->setObjectName(QStringLiteral("chkNaoEnviado"));
    for (QCheckBox *box : {chkAssinado, chkNaoAssinado, chkCancelado, chkNaoEnviado})
        statusLayout->addWidget(box);
    filters->addWidget(gbStatus);
    filters->addStretch(1);
    layout->addLayout(filters);

    Grid = new QTreeWidget(pnArea);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setRootIsDecorated(false);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // "Qtd. Celular(es)" on two lines: its figures take two digits, its title would take the room
    // the last column needs beside a full-length company and user.
    Grid->setHeaderLabels({QString(), QStringLiteral("Nº"), QStringLiteral("Emissão"), QStringLiteral("Empresa"),
                           QStringLiteral("Telefone"), QStringLiteral("Qtd.\nCelular(es)"), QStringLiteral("Doc(s)"),
                           QStringLiteral("Vencimento"), QStringLiteral("Gerado por"), QStringLiteral("Última notificação")});
    // Each column takes the wider of its title and the longest text it shows, measured as the
    // list measures them (a column given more would be room lost to the others); the company
    // gets room for a long name. Together they fit a 1280-pixel screen beside full-length texts,
    // and the window opens that wide.
    const QFontMetrics cells(Grid->font());
    // The style's focus margin plus one pixel, on both sides of the text: a margin of 2 gives 2 *
    // (2 + 1) = 6 pixels.
    const int cellMargins = 2 * (Grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Grid) + 1);
    const std::pair<GridColumn, QString> samples[] = {
        {ColNumero, QStringLiteral("000000")},
        {ColEmissao, QStringLiteral("00/00/0000")},
        {ColTelefone, QStringLiteral("(00)00000-0000")},
        {ColCelulares, QStringLiteral("00")},
        {ColDocs, QStringLiteral("000")},
        {ColVencimento, QStringLiteral("00/00/0000 [restam 00 dias]")},
        {ColGeradoPor, QStringLiteral("Administrador Sistema")},
        {ColNotificacao, QStringLiteral("Desnecessário email")},
    };
    Grid->header()->resizeSection(ColStatus, Grid->header()->sectionSizeHint(ColStatus));
    Grid->header()->resizeSection(ColEmpresa, 300);
    for (const auto &[column, sample] : samples)
        Grid->header()->resizeSection(
            column, std::max(Grid->header()->sectionSizeHint(column), cells.horizontalAdvance(sample) + cellMargins));
    // The company takes what the other columns leave, its name elided with the whole as tooltip:
    // a full-length user in "Gerado por" and the other columns stay in view at 1280 pixels. The
    // window opens with room for such a user, as wide as the screen allows.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // The 16 pixels are left free beside the window; with no screen known, 1264 is the same sum
    // for a width of 1280.
    const int widest = screen ? screen->availableGeometry().width() - 16 : 1264;
    constexpr int kRoomForLongerTexts = 250;
    // Header length is taken while the company still has its fixed 300 pixels, so this must come
    // before the Stretch mode below. For a header of 900 pixels the wish is 900 + 48 + 250 = 1198;
    // on a 1280-pixel screen the limit of 1264 lets it through, while a header of 1000 would be
    // held at 1264.
    resize(std::max(width(), std::min(widest, Grid->header()->length() + 48 + kRoomForLongerTexts)), height());
    Grid->header()->setStretchLastSection(false);
    // The last section must stop stretching first, or it would share the spare width with the
    // company.
    Grid->header()->setSectionResizeMode(ColEmpresa, QHeaderView::Stretch);
    Grid->setTextElideMode(Qt::ElideRight);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(Grid, 1);
    // The legend: each picture of the grid with its meaning.
    // On a narrow screen its entries wrap onto more lines.
    auto *legend = new TFlowLayout(nullptr, 8);
    legend->addWidget(new QLabel(QStringLiteral("Verde: Assinado   Amarelo: Não Assinado   Vermelho: Cancelado"), pnArea));
    // Pictures and meanings come from the functions that know each kind, so the legend shows the
    // same pictures as fillGrid.
    for (TIconeProtocolo kind : {TIconeProtocolo::Assinado, TIconeProtocolo::NaoAssinado, TIconeProtocolo::Cancelado,
                                 TIconeProtocolo::Vencendo, TIconeProtocolo::Vencido, TIconeProtocolo::EmailEnviado,
                                 TIconeProtocolo::EmailNaoEnviado}) {
        // The picture and its meaning stay together.
        auto *entry = new QWidget(pnArea);
        auto *entryLayout = new QHBoxLayout(entry);
        entryLayout->setContentsMargins(0, 0, 0, 0);
        auto *picture = new QLabel(entry);
        picture->setPixmap(IconeProtocolo(kind).pixmap(16, 16));
        entryLayout->addWidget(picture);
        entryLayout->addWidget(new QLabel(LegendaIcone(kind), entry));
        legend->addWidget(entry);
    }
    layout->addLayout(legend);

    auto *sync = new QHBoxLayout();
    btnSincronizar = new TCmButton(pnArea);
    btnSincronizar->setObjectName(QStringLiteral("btnSincronizar"));
    btnSincronizar->setText(QStringLiteral("Sincronizar web site..."));
    // Button, running text and clock start hidden; WindowMessage shows the one or the others as
    // the synchronisation ends or runs.
    btnSincronizar->hide();
    lblSincronizando = new QLabel(QStringLiteral("Sincronizando..."), pnArea);
    lblSincronizando->hide();
    pnlTempo = new QLabel(QStringLiteral("00:00"), pnArea);
    pnlTempo->hide();
    lblUltimaSincronizacao = new QLabel(pnArea);
    lblUltimaSincronizacao->setObjectName(QStringLiteral("lblUltimaSincronizacao"));
    sync->addWidget(btnSincronizar);
    sync->addWidget(lblSincronizando);
    sync->addWidget(pnlTempo);
    sync->addStretch(1);
    sync->addWidget(lblUltimaSincronizacao);
    layout->addLayout(sync);
    // The dialog has nothing to confirm, so just the cancel button stays, as "Fechar".
    btnOK->hide();
    btnCancel->setText(QStringLiteral("&Fechar"));

    PopupMenu = new QMenu(this);
    ConnectTrigger(PopupMenu->addAction(QStringLiteral("Visualizar e-Protocolo...")), this,
                   [this] { VisualizarClick(); });
    ConnectTrigger(PopupMenu->addAction(QStringLiteral("Copiar endereço para assinar/visualizar e-Protocolo")), this,
                   [this] { GerarUrlClick(); });
    ConnectTrigger(PopupMenu->addAction(QStringLiteral("Exportar movimento web...")), this,
                   [this] { ExportarMovimentoClick(); });
    QAction *cancelar = PopupMenu->addAction(QStringLiteral("Cancelar e-Protocolo..."));
    ConnectTrigger(cancelar, this, [this] { CancelarClick(); });
    ConnectTrigger(PopupMenu->addAction(QStringLiteral("Histórico do e-Protocolo...")), this,
                   [this] { HistoricoClick(); });
    ConnectGuarded(Grid, &QWidget::customContextMenuRequested, this, [this, cancelar](const QPoint &pos) {
        const TProtocoloPesquisa *p = Atual();
        // With no row chosen the entry stays enabled, so that a click on it reaches the warning in
        // CancelarClick. It is greyed only for a protocol without documents, which CancelarClick
        // would ignore.
        cancelar->setEnabled(!p || p->QtdDoc > 0);
        PopupMenu->exec(Grid->viewport()->mapToGlobal(pos));
    });
    ConnectGuarded(Grid, &QTreeWidget::itemDoubleClicked, this, [this] { VisualizarClick(); });

    animacao_ = new QTimer(this);
    animacao_->setInterval(75);
    // Elapsed time is worked out from the start at each tick, not counted up, so late ticks add no
    // error. 125000 ms gives 125 seconds, shown as 02:05. Without a TickCount callback the clock
    // stays at 00:00, and qMax does the same for a start later than now.
    ConnectGuarded(animacao_, &QTimer::timeout, this, [this] {
        TPortalSyncSeam &seam = PortalSyncSeam();
        const qint64 now = seam.TickCount ? seam.TickCount() : inicioSinc_;
        const qint64 seconds = qMax<qint64>(0, now - inicioSinc_) / 1000;
        pnlTempo->setText(QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10,
                                                                                                 QLatin1Char('0')));
    });

    // One transaction serves all the window's own reads and is left running between them. It has
    // no database until FormShow, and its default action is to roll back.
    transaction_ = new TOrvIBTransaction(this);
    transaction_->SetParams(ReadCommittedParams());
    transaction_->SetDefaultAction(TARollback);

    // Index 2 is "Últimos três meses". Checking buttons from code emits no clicked signal, so the
    // starting choices set off no search.
    SetPeriodo(2);
    chkNaoAssinado->setChecked(true);
    if (dmTarvix) {
        // The options supply the first part of the signing address. If they cannot be read the
        // window opens all the same, since the search does not need them.
        try {
            TOption option;
            dmTarvix->ReadOptions(option);
            chaveExp_ = option.Exportacao.CHAVE_EXP;
        } catch (const std::exception &) {
        }
    }
    // A read that fails goes to the program's handler from here, never up through the toolkit's
    // frames of the click or the edit (which would leave their own records behind).
    const auto search = [this] { RunGuarded(this, [this] { Pesquisar(); }); };
    ConnectGuarded(rgPeriodo, &QButtonGroup::idClicked, this, search);
    ConnectGuarded(rgClientes, &QButtonGroup::idClicked, this, [this, search](int id) {
        // The panel follows the choice before the search runs; Filtro reads the client, tax and
        // note fields only under "Individual".
        gbIndividual->setVisible(id == 1);
        search();
    });
    // Connected to clicked and not to toggled, because Filtro itself may check a box during a
    // search; toggled would start a second search inside the first.
    for (QCheckBox *box : {chkAssinado, chkNaoAssinado, chkCancelado, chkNaoEnviado})
        ConnectGuarded(box, &QAbstractButton::clicked, this, search);
    ConnectGuarded(edtApelido, &QLineEdit::editingFinished, this, search);
    ConnectGuarded(edtImposto, &QLineEdit::editingFinished, this, search);
    // A choice made in the find window does not pass through the keyboard, so Chosen is connected
    // beside editingFinished.
    ConnectGuarded(pkCliente, &TLookUpPicker::Chosen, this, search);
    ConnectGuarded(pkImposto, &TLookUpPicker::Chosen, this, search);
    // editingFinished also comes when the field merely loses the focus. Comparing with the text of
    // the last successful search avoids reading the list again for an unchanged note.
    ConnectGuarded(edtObs, &QLineEdit::editingFinished, this, [this, search] {
        if (edtObs->text() != lastObs_)
            search();
    });
    // The button asks for a forced synchronisation, while opening the window asks for one without
    // force.
    ConnectGuarded(btnSincronizar, &QAbstractButton::clicked, this, [this] { SincronizarAssinaturas(true); });
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { Close(); });
    // From here on Pesquisar may run and FormClose may store the client.
    pronto_ = true;
}

// An index without a button changes nothing. No search follows from this call, so the caller
// starts one or shows the window afterwards.
void TfrmPesquisaProtocolo::SetPeriodo(int index)
{
    if (QAbstractButton *b = rgPeriodo->button(index))
        b->setChecked(true);
}

int TfrmPesquisaProtocolo::Periodo() const
{
    // checkedId is -1 when no button is checked; that counts as period 0.
    return qMax(0, rgPeriodo->checkedId());
}

// Attaches the connection, then prepares what the search depends on: the server's date, the two
// look-ups and the last client. The search comes before the synchronisation is asked for, so the
// list is filled from what the database already holds without waiting for it.
void TfrmPesquisaProtocolo::FormShow()
{
    transaction_->SetDefaultDatabase(ClsDBDataModule ? ClsDBDataModule->dbMain() : nullptr);
    // Without an open connection the window shows with an empty list and no synchronisation is
    // asked for.
    if (!transaction_->DefaultDatabase() || !transaction_->DefaultDatabase()->InUse())
        return;
    if (!transaction_->InTransaction())
        transaction_->StartTransaction();
    FbStatement st(&transaction_->Handle());
    // The date comes from the server, so the remaining days and the period do not depend on the
    // workstation's clock. It is read once per showing and kept in dataServidor_.
    st.Prepare(QStringLiteral("select current_date as DATA_SERVER from rdb$database"));
    st.Execute();
    st.Fetch();
    dataServidor_ = st.AsDate(0);
    st.Close();
    pkCliente->Carrega(transaction_);
    // Closed first because a window shown again may still have the dataset open from before; its
    // transaction is set while it is closed.
    impostos_->Close();
    impostos_->SetTransaction(transaction_);
    impostos_->Open();
    // The last client chosen.
    st.Prepare(QStringLiteral("select CODIGO from CLIENTE where ID = :ID"));
    // The stored parameter is an ID, and the edit shows a code. A missing or unreadable parameter
    // becomes 0.
    st.SetInt64(QStringLiteral("ID"), searchParam(QStringLiteral("APELIDO")).toInt());
    st.Execute();
    // setText does not emit editingFinished, so filling the edit starts no search of its own.
    if (st.Fetch())
        edtApelido->setText(st.AsString(0).trimmed());
    st.Close();
    // Tax and note start empty at each showing; just the client is remembered.
    edtImposto->clear();
    edtObs->clear();
    Pesquisar();
    updateLastSync();
    SincronizarAssinaturas(false);
}

// Stops the clock, stores the client for the next showing and ends the reading transaction. The
// order matters: turning the code into an ID still needs that transaction.
void TfrmPesquisaProtocolo::FormClose(TCloseAction &action)
{
    animacao_->stop();
    if (pronto_ && transaction_->DefaultDatabase()) {
        int cliente = 0;
        try {
            RunInTransactionReconnectingOnce(
                transaction_, [&] { cliente = ClientePorCodigo(transaction_->Handle(), edtApelido->text()); });
        } catch (const std::exception &) {
            // The last client is only remembered for the next opening: the window closes all the same.
        }
        TCmSQLGlobals *g = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
        // An empty or unknown code leaves cliente at 0 and keeps the client stored before.
        if (cliente > 0 && g)
            ClsDBDataModule->SetParamFor(QStringLiteral("APELIDO"), QString::number(cliente), g->Usuario(),
                                         QString::number(g->ModuloID()));
    }
    if (transaction_->InTransaction())
        transaction_->Rollback();
}

// Reads the widgets into a filter and also corrects them, so that the boxes show what is really
// searched. It is called inside the reading transaction, because the typed codes are looked up
// there.
TFiltroProtocolo TfrmPesquisaProtocolo::Filtro()
{
    TFiltroProtocolo f;
    f.Periodo = Periodo();
    // With no status ticked, "Não Assinado" is ticked again. This holds under "Email não enviado"
    // too, so a usable choice is there when that box is cleared.
    if (!chkAssinado->isChecked() && !chkNaoAssinado->isChecked() && !chkCancelado->isChecked())
        chkNaoAssinado->setChecked(true);
    // "Email não enviado" replaces the three status boxes: they are greyed and passed as false but
    // keep their ticks. With "Assinado" ticked and greyed, f.Assinado is false; clearing the box
    // makes it true again at the next search.
    const bool outros = !chkNaoEnviado->isChecked();
    chkAssinado->setEnabled(outros);
    chkNaoAssinado->setEnabled(outros);
    chkCancelado->setEnabled(outros);
    f.NaoEnviado = chkNaoEnviado->isChecked();
    f.Assinado = outros && chkAssinado->isChecked();
    f.NaoAssinado = outros && chkNaoAssinado->isChecked();
    f.Cancelado = outros && chkCancelado->isChecked();
    f.DataServidor = dataServidor_;
    if (rgClientes->checkedId() == 1 && transaction_->InTransaction()) {
        f.ClienteID = ClientePorCodigo(transaction_->Handle(), edtApelido->text());
        f.ImpostoID = ImpostoExistente(transaction_->Handle(), edtImposto->text());
        f.Obs = edtObs->text();
    }
    return f;
}

// The single way the list is read. If the read fails, rows_, lastObs_ and the grid keep the
// previous search, and the exception goes on to the caller.
void TfrmPesquisaProtocolo::Pesquisar()
{
    if (!pronto_ || !transaction_->DefaultDatabase())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The window's reading transaction, started again on a new connection when the server
        // went away since the last read, as the register windows' reads are.
        RunInTransactionReconnectingOnce(transaction_, [&] {
            // The filter is built inside the block because it looks up codes on the transaction's
            // handle; if the block runs again after a reconnection, those look-ups must use the
            // new one.
            const TFiltroProtocolo f = Filtro();
            rows_ = PesquisaProtocolos(transaction_->Handle(), f);
        });
        // Set only after a successful read, so a note whose search failed is searched again when
        // the field is left once more.
        lastObs_ = edtObs->text();
    } catch (...) {
        // The wait cursor is taken off before the exception leaves; override cursors are stacked,
        // and one left behind would stay over the whole program.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    fillGrid();
}

// The first state that applies wins: cancelled, signed, expired, expiring, then plainly not
// signed. An unsigned protocol with one expired and two expiring documents therefore shows as
// Vencido, and a signed one shows as Assinado whatever its due dates.
TIconeProtocolo IconeEstadoProtocolo(const TProtocoloPesquisa &p)
{
    if (p.Cancelado())
        return TIconeProtocolo::Cancelado;
    if (p.Assinado)
        return TIconeProtocolo::Assinado;
    if (p.QtdExpirou >= 1)
        return TIconeProtocolo::Vencido;
    return p.QtdExpirando >= 1 ? TIconeProtocolo::Vencendo : TIconeProtocolo::NaoAssinado;
}

// Rebuilds the grid from rows_. Row colour has three cases while the status picture has five:
// expired and expiring protocols share the tooltip colour of the unsigned ones, and the picture
// tells them apart.
void TfrmPesquisaProtocolo::fillGrid()
{
    FillTreeList(Grid, rows_, [this](const TProtocoloPesquisa &p, QTreeWidgetItem &item) {
        QTreeWidgetItem *line = &item;
        const TIconeProtocolo icon = IconeEstadoProtocolo(p);
        const QColor colour = p.Cancelado()  ? kCancelado
                              : p.Assinado ? kAssinado
                                           : palette().color(QPalette::ToolTipBase);
        line->setIcon(ColStatus, IconeProtocolo(icon));
        // The kind is stored beside the picture, since a QIcon cannot tell which kind it was made
        // from.
        line->setData(ColStatus, Qt::UserRole, int(icon));
        line->setToolTip(ColStatus, p.Status());
        // The e-mail's picture: sent, or still due for a protocol that waits for its signature.
        if (p.EmailEnviado())
            line->setIcon(ColNotificacao, IconeProtocolo(TIconeProtocolo::EmailEnviado));
        else if (!p.Assinado && p.QtdDoc > 0)
            line->setIcon(ColNotificacao, IconeProtocolo(TIconeProtocolo::EmailNaoEnviado));
        line->setText(ColNumero, QString::number(p.ID));
        line->setText(ColEmissao, p.Emissao.toString(QStringLiteral("dd/MM/yyyy")));
        line->setText(ColEmpresa, p.Nome);
        line->setToolTip(ColEmpresa, p.Nome);
        line->setText(ColTelefone, p.Telefone);
        line->setText(ColCelulares, QString::number(p.Celulares));
        line->setText(ColDocs, QString::number(p.QtdDoc));
        // Remaining days are counted from the server's date read in FormShow.
        line->setText(ColVencimento, p.VencimentoTexto(dataServidor_));
        line->setText(ColGeradoPor, p.GeradoPor);
        line->setText(ColNotificacao, p.EnviadoTexto());
        // The key of the row: Atual and the loops that choose a row again after a search read the
        // protocol's ID from here, so it must stay on ColNumero.
        line->setData(ColNumero, Qt::UserRole, p.ID);
        for (int c = 0; c < Grid->columnCount(); ++c)
            line->setBackground(c, colour);
    });
}

// Finds the row by ID and not by position, so it does not depend on the order of the grid's lines.
// The pointer leads into rows_ and is no longer valid once Pesquisar replaces them; copy what is
// needed before searching again.
const TProtocoloPesquisa *TfrmPesquisaProtocolo::Atual() const
{
    const QTreeWidgetItem *line = Grid->currentItem();
    if (!line)
        return nullptr;
    const int id = line->data(ColNumero, Qt::UserRole).toInt();
    for (const TProtocoloPesquisa &p : rows_)
        if (p.ID == id)
            return &p;
    return nullptr;
}

// Returns true, after warning the user, when there is no current protocol. The click handlers
// leave on true, which is what allows them to use Atual() afterwards without a null check.
bool TfrmPesquisaProtocolo::emptyList(const QString &message)
{
    if (!rows_.isEmpty() && Atual())
        return false;
    ShowMessageBox(QStringLiteral("Atenção!"), message, BoxIcon::Warning);
    return true;
}

// Joins the prefix from the options with the IDMD5 and the ID of the current protocol; empty when
// no row is chosen.
QString TfrmPesquisaProtocolo::UrlAssinatura() const
{
    const TProtocoloPesquisa *p = Atual();
    if (!p)
        return QString();
    return chaveExp_ + QStringLiteral("/tvx_assinar_protocolo.php?idmd5=") + p->IDMD5 + QStringLiteral("&protid=") +
           QString::number(p->ID);
}

// Opens the current protocol: a cancelled one shows its history and nothing is read again, any
// other opens its detail, after which the list is refreshed.
void TfrmPesquisaProtocolo::VisualizarClick()
{
    if (emptyList(QStringLiteral("Desculpe, não existe nenhum e-Protocolo para ser detalhado.")))
        return;
    // A copy, because the search below replaces rows_ while the ID is still needed.
    const TProtocoloPesquisa p = *Atual();
    if (p.Cancelado()) {
        MostraHistoricoCancelado(p, transaction_, this);
        return;
    }
    const bool signers = MostraDetalheProtocolo(p, dataServidor_, chaveExp_, transaction_, this);
    // What the detail saved (a signer's cellphones, the signers) shows in the list at once, on
    // the same protocol.
    Pesquisar();
    // The search rebuilt the lines, so the protocol is looked for by ID. If the filter no longer
    // lists it, this loop chooses nothing.
    for (int i = 0; i < Grid->topLevelItemCount(); ++i)
        if (Grid->topLevelItem(i)->data(ColNumero, Qt::UserRole).toInt() == p.ID)
            Grid->setCurrentItem(Grid->topLevelItem(i));
    // Comes after the row is chosen again, because the export works on the current row and not on
    // the copy held here.
    if (signers)
        ExportarMovimentoClick();  // its signers changed: the portal must learn of them
}

void TfrmPesquisaProtocolo::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    // Enter on a row of the list opens it, as a double click does.
    const bool inGrid = ActiveControl() == Grid || Grid->isAncestorOf(ActiveControl());
    // Enter with Ctrl, Shift or Alt, or with no current row, goes on to the base dialog. So does
    // the keypad's Enter, which Qt reports as a different key.
    if (key == Qt::Key_Return && !(shift & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) && inGrid &&
        Grid->currentItem()) {
        // Clearing the key marks it as used before the detail window opens.
        key = 0;
        VisualizarClick();
        return;
    }
    TClsCustomDialog::KeyDown(key, shift);
}

// Sends the current protocol again through ReenviaMovimento, as a list of one entry. Reached from
// the menu and from VisualizarClick when the signers have changed.
void TfrmPesquisaProtocolo::ExportarMovimentoClick()
{
    if (emptyList(QStringLiteral("Desculpe, não existe nenhum e-Protocolo para ser detalhado.")))
        return;
    const TProtocoloPesquisa *p = Atual();
    ReenviaMovimento({TReenvioProtocolo{p->Ano, p->Mes, p->ClienteID, p->ID, p->Codigo, p->Nome}}, this, false);
}

void TfrmPesquisaProtocolo::GerarUrlClick()
{
    // With no row chosen the clipboard keeps what it held.
    if (Atual())
        QApplication::clipboard()->setText(UrlAssinatura());
}

// Checks come in order: a current row, documents left to cancel, the user's permission, and then
// the cancellation itself. The list is read again only when ExecutaCancelamento returns true.
void TfrmPesquisaProtocolo::CancelarClick()
{
    if (emptyList(QStringLiteral("Desculpe, não existe nenhum e-Protocolo para ser cancelado.")))
        return;
    const TProtocoloPesquisa *p = Atual();
    // The same condition that greys the menu entry, tested again here so the handler does not
    // depend on how it was reached.
    if (p->QtdDoc <= 0)
        return;
    TCmSQLGlobals *g = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
    if (!g || !ClsDBDataModule->CheckUserPermission(3, g->UsuarioID(), nullptr, true, g->ModuloID()))
        return;
    // The ID is kept by value because p points into rows_, which the search below replaces.
    const int id = p->ID;
    if (!ExecutaCancelamento(id, this))
        return;
    // The cancellation (this one's, or another workstation's it found) committed on another
    // transaction: read again with a fresh snapshot.
    novaLeitura();
    Pesquisar();
    // If the filter leaves cancelled protocols out, the row is gone after the search and this loop
    // finds nothing to choose.
    for (int i = 0; i < Grid->topLevelItemCount(); ++i)
        if (Grid->topLevelItem(i)->data(ColNumero, Qt::UserRole).toInt() == id)
            Grid->setCurrentItem(Grid->topLevelItem(i));
}

void TfrmPesquisaProtocolo::HistoricoClick()
{
    if (emptyList(QStringLiteral("Desculpe, não existe nenhum e-Protocolo para ver histórico.")))
        return;
    ShowRecordHistory(QStringLiteral("frmManutencaoProtocolo"), Atual()->ID);
}

// Ends the reading transaction and starts another, then loads both look-ups again. It starts with
// a commit, so it needs a running transaction; WindowMessage checks for one before calling.
void TfrmPesquisaProtocolo::novaLeitura()
{
    transaction_->Commit();
    transaction_->StartTransaction();
    // The commit closed the client and tax look-ups of the filter: they read again, their
    // choices kept.
    pkCliente->Carrega(transaction_);
    impostos_->Close();
    impostos_->SetTransaction(transaction_);
    impostos_->Open();
}

// Asks for a synchronisation of the chosen period, or joins one already running. The seam's
// callbacks may be unset, so each is tested before use; without them nothing happens.
void TfrmPesquisaProtocolo::SincronizarAssinaturas(bool forcar)
{
    TPortalSyncSeam &seam = PortalSyncSeam();
    if (seam.SincronizandoProtocolos && seam.SincronizandoProtocolos()) {
        // A run already under way has sent its starting message earlier, so the window gives
        // itself the same message, wParam 0, to show the running text and the clock.
        WindowMessage(TWindowMessageEvent(kProtocolSyncMessage, 0, 0));
        return;
    }
    if (seam.IniciarSincronizacaoProtocolos)
        seam.IniciarSincronizacaoProtocolos(Periodo(), forcar);
}

// Follows the synchronisation: wParam 0 shows the clock, another value hides it and reads the list
// again. Other messages go to the base dialog.
bool TfrmPesquisaProtocolo::WindowMessage(const TWindowMessageEvent &message)
{
    if (message.Msg() != kProtocolSyncMessage)
        return TClsCustomDialog::WindowMessage(message);
    // A hidden window, or a message with another lParam, counts as handled but changes nothing;
    // FormShow reads everything afresh at the next showing.
    if (!isVisible() || message.LParam() != 0)
        return true;
    // The button is offered once a run has ended and is hidden while one is going on.
    btnSincronizar->setVisible(message.WParam() != 0);
    if (message.WParam() == 0) {
        lblSincronizando->show();
        pnlTempo->show();
        pnlTempo->setText(QStringLiteral("00:00"));
        TPortalSyncSeam &seam = PortalSyncSeam();
        // The start is asked from the seam and not taken as now, so a window opened in the middle
        // of a run shows the whole time elapsed.
        inicioSinc_ = seam.InicioSincronizacaoProtocolos ? seam.InicioSincronizacaoProtocolos() : 0;
        animacao_->start();
    } else {
        animacao_->stop();
        lblSincronizando->hide();
        pnlTempo->hide();
        updateLastSync();
        // The synchronisation committed signatures on its own connection.
        if (transaction_->InTransaction())
            novaLeitura();
        // Searched even when no transaction was running, since the read goes through
        // RunInTransactionReconnectingOnce.
        Pesquisar();
    }
    return true;
}

// Reads the stamps of the last run and puts them in the caption with the current state. Without a
// database, or when the query gives no row, the stamps stay at their defaults and the caption is
// still written.
void TfrmPesquisaProtocolo::updateLastSync()
{
    constexpr int kind = 1; // protocol signatures
    TSyncStamps stamps;
    if (transaction_->DefaultDatabase())
        RunInTransactionReconnectingOnce(transaction_, [&] {
            FbStatement st(&transaction_->Handle());
            st.Prepare(SyncStampsSql(kind));
            st.Execute();
            if (st.Fetch()) {
                // A null column becomes an invalid QDate or QTime, which keeps "no stamp" apart
                // from a real date.
                const auto date = [&](int i) { return st.IsNull(i) ? QDate() : st.AsDate(i); };
                const auto time = [&](int i) { return st.IsNull(i) ? QTime() : st.AsTime(i); };
                stamps.StartDate = date(0);
                stamps.StartTime = time(1);
                // Column 2 only tells whether a successful run was found; its date and time are
                // read separately and may be null on their own.
                stamps.SuccessRow = !st.IsNull(2);
                stamps.SuccessDate = date(3);
                stamps.SuccessTime = time(4);
                stamps.Reason = st.IsNull(5) ? QString() : st.AsString(5);
            }
            st.Close();
        });
    const TPortalSyncSeam &seam = PortalSyncSeam();
    lblUltimaSincronizacao->setText(
        SyncCaption(stamps, seam.SincronizandoProtocolos && seam.SincronizandoProtocolos(), SyncFailure(kind),
                    SyncChanges(kind)));
}

// Visibility is tested as well as existence, because a form opened by OpenProtocolSearchNotSent
// stays in memory after it is closed.
bool IsProtocolSearchOpen()
{
    TForm *form = FindFormByName(QStringLiteral("frmPesquisaProtocolo"));
    return form && form->isVisible();
}

// Shows the search set to protocols whose e-mail was not sent, in the window already there if one
// exists. Without a connection module or the permission it does nothing more.
void OpenProtocolSearchNotSent()
{
    TCmSQLGlobals *g = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
    if (!g || !ClsDBDataModule->CheckUserPermission(4, g->UsuarioID(), nullptr, true, g->ModuloID()))
        return;
    auto *form = qobject_cast<TfrmPesquisaProtocolo *>(FindFormByName(QStringLiteral("frmPesquisaProtocolo")));
    if (!form) {
        form = CreateForm<TfrmPesquisaProtocolo>(nullptr);
        // The form is kept when closed, so the next call finds it by name and reuses it instead of
        // building another.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    // Neither setter starts a search, as both change the widgets from code. A visible window
    // therefore needs the explicit Pesquisar below, while a hidden one searches in FormShow with
    // the filter already in place.
    form->SetPeriodo(0);
    form->chkNaoEnviado->setChecked(true);
    if (form->isVisible()) {
        form->Pesquisar();
        form->raise();
        form->activateWindow();
    } else {
        form->Show();
    }
}

} // namespace tarvix
