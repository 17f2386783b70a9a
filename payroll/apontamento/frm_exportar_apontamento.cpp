/*
 * Shows the clients' payroll entries for one month and lets the user sync, export, print and
 * reopen them. Opening reads the server date, then SetCompetencia loads the month: CarregarLista
 * fills `linhas_` from the database and builds one tree item per row, each holding its index into
 * that vector. IniciarSincronizacao asks TThreadBuscarApontamento for a download, whose progress
 * comes back through the TAvisosApontamento signals and ends in a reload. Exports work on the
 * ticked rows, printing and reopening on the current one. The queries here share the transaction
 * from Transacao, which Fechar commits.
 */
#include "payroll/apontamento/frm_exportar_apontamento.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <iterator>
#include <memory>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "controls/simple/orv_date_edit.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/exception_message.h"
#include "platform/core/formats.h"
#include "payroll/apontamento/apontamento_status.h"
#include "payroll/apontamento/reabrir_apontamento.h"
#include "payroll/apontamento/sistemas_exportacao.h"
#include "payroll/download/progressos.h"
#include "payroll/reports/rel_apontamento.h"
#include "payroll/download/sincronizar_apontamento.h"
#include "payroll/download/thread_buscar_apontamento.h"
#include "payroll/writers/exportacao_apontamento.h"
#include "registry/core/dm_tarvix.h"

namespace tarvix {

namespace {

// The order must match the header labels and the width table in BuildArea. The last two columns
// are hidden, so the widths cover only the first nine.
enum Coluna { cIcone, cCodigo, cNome, cFunc, cApontados, cPrazo, cStatus, cEnviado, cIp, cStatusCode, cClienteId };
// Item data under this role is the row's index in `linhas_`. It stays right when the user sorts
// the tree, which the item's position does not.
constexpr int kRowRole = Qt::UserRole + 1;
const QString kTelaApontamento = QStringLiteral("Exportação Apontamento");
const QString kFormName = QStringLiteral("frmExportarApontamento");

// Sorts numbers as numbers and "dd/mm/yyyy" as dates.
class ApontamentoItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QString a = text(column), b = other.text(column);
        // The "-" that traco writes for zero does not parse as a number, so it sorts as 0.
        if (column == cFunc || column == cApontados)
            return a.toInt() < b.toInt();
        if (column == cPrazo || column == cEnviado) {
            // Turns "05/03/2005" into "20050305", so that text order is date order. Any time after
            // the date is ignored, and "-" gives an empty key, which sorts before the dates.
            const auto key = [](const QString &t) {
                return t.size() < 10 ? QString() : t.mid(6, 4) + t.mid(3, 2) + t.mid(0, 2);
            };
            return key(a) < key(b);
        }
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }
};

QString traco(int n) { return n == 0 ? QStringLiteral("-") : QString::number(n); }

// Without the data module the entry is dropped and the caller goes on.
void registrarLog(const QString &text)
{
    if (ClsDBDataModule)
        ClsDBDataModule->LogUserAction(nullptr, kTelaApontamento, kFormName, text, 0);
}

} // namespace

// Builds the widgets first, since the notice handlers below use them. The handlers compare the
// notice's month with the one on screen, because a download may belong to a month the user has
// since left.
TfrmExportarApontamento::TfrmExportarApontamento(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(kFormName);
    SetCaption(QStringLiteral("Apontamento Folha"));
    BuildArea();
    if (dmTarvix)
        dmTarvix->ReadOptions(option_);
    TAvisosApontamento &avisos = TAvisosApontamento::Instance();
    ConnectGuarded(&avisos, &TAvisosApontamento::Iniciada, this, [this](QDate month) {
        // A new run wipes what the last run for the same month left behind; messages kept for
        // another month stay.
        if (month == falhaMes_)
            falha_.clear();
        if (month == parcialMes_)
            parcial_.clear();
        if (isVisible() && month == Competencia()) {
            btnSincronizar->setVisible(false);
            MostrarSincronizando();
        }
    });
    ConnectGuarded(&avisos, &TAvisosApontamento::Concluida, this, [this](QDate month) {
        if (isVisible() && month == Competencia()) {
            btnSincronizar->setVisible(true);
            SincronizacaoConcluida();
        }
    });
    // A partial download, like a failure, comes before the run's end, which shows it.
    ConnectGuarded(&avisos, &TAvisosApontamento::Parcial, this, [this](QDate month, QString message) {
        parcialMes_ = month;
        // The text is kept even while the window is hidden or shows another month, so that
        // MostrarUltimaSincronizacao can show it later. simplified() folds line breaks into spaces
        // for the label.
        parcial_ = message.simplified();
    });
    // The failure comes before the run's end, which shows it in the sync status.
    ConnectGuarded(&avisos, &TAvisosApontamento::Falhou, this, [this](QDate month, QString message) {
        falhaMes_ = month;
        falha_ = message.simplified();
        if (month == Competencia()) {
            if (isVisible())
                MostrarUltimaSincronizacao();
            // Goes out even when the window is hidden, as long as it holds the failed month, and
            // carries the message with its line breaks.
            emit FalhaSincronizacao(message);
        }
    });
}

TfrmExportarApontamento::~TfrmExportarApontamento()
{
    // The transaction is created with new in Transacao and belongs to this form; it is still null
    // when nothing ever asked for it.
    delete transacao_;
}

// Creates the widgets and menus, then connects them. The list's handlers find their row through
// kRowRole and `linhas_`, so both must be kept in step by whoever fills the tree.
void TfrmExportarApontamento::BuildArea()
{
    resize(1150, 580);
    btnOK->setVisible(false);
    btnCancel->setText(QStringLiteral("&Fechar"));
    ConnectGuarded(btnCancel, &QPushButton::clicked, this, [this] { Close(); });

    auto *layout = new QVBoxLayout(pnArea);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Competência:"), pnArea));
    edtData = new TOrvDateEdit(pnArea);
    edtData->setObjectName(QStringLiteral("edtData"));
    edtData->SetDateRequired(true);
    top->addWidget(edtData);
    lblMes = new QLabel(pnArea);
    lblMes->setObjectName(QStringLiteral("lblMes"));
    QFont bold = lblMes->font();
    bold.setBold(true);
    lblMes->setFont(bold);
    top->addWidget(lblMes);
    // The sync's state takes the row's free room and wraps there: a failure's reason never
    // widens the window past the screen.
    lblUltimaSinc = new QLabel(pnArea);
    lblUltimaSinc->setObjectName(QStringLiteral("lblUltimaSinc"));
    lblUltimaSinc->setWordWrap(true);
    lblUltimaSinc->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblUltimaSinc->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(lblUltimaSinc, 1);
    btnSincronizar = new QPushButton(QStringLiteral("Sincronizar web site..."), pnArea);
    btnSincronizar->setObjectName(QStringLiteral("btnSincronizar"));
    top->addWidget(btnSincronizar);
    lblSincronizando = new QLabel(QStringLiteral("Sincronizando..."), pnArea);
    lblSincronizando->setVisible(false);
    top->addWidget(lblSincronizando);
    lblTempo = new QLabel(QStringLiteral("00:00"), pnArea);
    lblTempo->setObjectName(QStringLiteral("lblTempo"));
    lblTempo->setVisible(false);
    top->addWidget(lblTempo);
    layout->addLayout(top);

    auto *legend = new QLabel(QStringLiteral("■ Apontamento Fechado    ✎ Observação do Cliente    □ Apontamento Aberto"),
                              pnArea);
    layout->addWidget(legend);

    auto *splitter = new QSplitter(Qt::Vertical, pnArea);
    ListApontamento = new QTreeWidget(splitter);
    ListApontamento->setObjectName(QStringLiteral("ListApontamento"));
    ListApontamento->setRootIsDecorated(false);
    ListApontamento->setAllColumnsShowFocus(true);
    ListApontamento->setHeaderLabels({QString(), QStringLiteral("Código"), QStringLiteral("Razão Social/Nome"),
                                      QStringLiteral("Qtd. Func."), QStringLiteral("Apontados"),
                                      QStringLiteral("Prazo"), QStringLiteral("Status"),
                                      QStringLiteral("Enviado em"), QStringLiteral("Através do IP"), QString(),
                                      QString()});
    ListApontamento->setColumnHidden(cStatusCode, true);
    ListApontamento->setColumnHidden(cClienteId, true);
    const int widths[] = {44, 80, 230, 70, 75, 85, 330, 130, 100};
    for (int c = 0; c < int(std::size(widths)); ++c)
        ListApontamento->setColumnWidth(c, widths[c]);
    ListApontamento->setSortingEnabled(true);
    ListApontamento->sortByColumn(cCodigo, Qt::AscendingOrder);
    ListApontamento->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *obsPanel = new QWidget(splitter);
    obsPanel->setObjectName(QStringLiteral("pnlObs"));
    auto *obsLayout = new QVBoxLayout(obsPanel);
    obsLayout->setContentsMargins(0, 0, 0, 0);
    obsLayout->addWidget(new QLabel(QStringLiteral("Observação enviada pelo cliente"), obsPanel));
    memObs = new QPlainTextEdit(obsPanel);
    memObs->setReadOnly(true);
    obsLayout->addWidget(memObs);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    auto *bottom = new QHBoxLayout;
    chbMarcarTodos = new QCheckBox(QStringLiteral("Marcar todos"), pnArea);
    chbMarcarTodos->setObjectName(QStringLiteral("chbMarcarTodos"));
    bottom->addWidget(chbMarcarTodos);
    bottom->addStretch();
    btnExportar = new QPushButton(QStringLiteral("Exportar selecionados..."), pnArea);
    btnExportar->setObjectName(QStringLiteral("btnExportar"));
    bottom->addWidget(btnExportar);
    layout->addLayout(bottom);

    mnuExportar = new QMenu(QStringLiteral("Exportar apontamento"), this);
    for (const TSistemaExportacao &s : SistemasExportacao()) {
        // A negative tag stands for a separator, not a system. It carries -1 as its data, which
        // OrdemSistemas then reports in its place.
        if (s.Tag < 0) {
            mnuExportar->addSeparator()->setData(-1);
            continue;
        }
        QAction *action = mnuExportar->addAction(s.Caption);
        action->setData(s.Tag);
        const int tag = s.Tag;
        ConnectGuarded(action, &QAction::triggered, this, [this, tag] {
            // An error in one row ends the whole export: the rows after it are not written and the
            // closing message does not appear, while the rows before it have already been logged.
            try {
                ExportarPara(tag);
            } catch (const std::exception &e) {
                QGuiApplication::restoreOverrideCursor();
                ShowMessageBox(QStringLiteral("Erro"), ExceptionMessage(e), BoxIcon::Error);
            }
        });
    }
    // The export menu sits inside this one as a submenu, so the popup under the button shows its
    // title first.
    auto *popupExportar = new QMenu(this);
    popupExportar->addMenu(mnuExportar);

    mnuLista = new QMenu(this);
    QAction *imprimir = mnuLista->addAction(QStringLiteral("Imprimir apontamento..."));
    imprimir->setObjectName(QStringLiteral("mnuImprimir"));
    ConnectGuarded(imprimir, &QAction::triggered, this, [this] { ImprimirApontamento(); });
    QAction *reabrir = mnuLista->addAction(QStringLiteral("Reabrir apontamento..."));
    reabrir->setObjectName(QStringLiteral("mnuReabrir"));
    ConnectGuarded(reabrir, &QAction::triggered, this, [this] {
        // Only an explicit Yes goes on, since reopening also deletes the month's local data.
        if (ShowMessageBox(QStringLiteral("Confirmação de Reabertura!"),
                           QStringLiteral("Deseja realmente reabrir o apontamento?"), BoxIcon::Question,
                           BoxButtons::YesNo, 2) == BoxResult::Yes)
            ReabrirApontamento();
    });

    animacao_ = new QTimer(this);
    // The clock shows whole seconds; a tick every 75 ms keeps each change of second less than a
    // tenth of a second late.
    animacao_->setInterval(75);
    ConnectGuarded(animacao_, &QTimer::timeout, this, [this] { AtualizarTempo(); });

    ConnectGuarded(edtData, &QDateEdit::dateChanged, this, [this](const QDate &date) {
        // SetCompetencia sets the editor's date itself. Without this test that change would come
        // back here and load the month a second time.
        if (carregando_)
            return;
        SetCompetencia(date);
    });
    ConnectGuarded(btnSincronizar, &QPushButton::clicked, this, [this] { IniciarSincronizacao(true); });
    ConnectGuarded(ListApontamento, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) { ItemAlterado(item); });
    ConnectGuarded(ListApontamento, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item, QTreeWidgetItem *) {
        // No current item gives -1 and an empty note. The range test keeps an index that does not
        // fit `linhas_` from being used.
        const int row = item ? item->data(cIcone, kRowRole).toInt() : -1;
        memObs->setPlainText(row >= 0 && row < int(linhas_.size()) ? linhas_[size_t(row)].Observacao : QString());
    });
    ConnectGuarded(ListApontamento, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { mnuLista->popup(ListApontamento->viewport()->mapToGlobal(pos)); });
    ConnectGuarded(chbMarcarTodos, &QCheckBox::toggled, this, [this](bool on) { MarcarTodos(on); });
    ConnectGuarded(btnExportar, &QPushButton::clicked, this, [this, popupExportar] {
        // The systems can be chosen only while at least one row is ticked. This is worked out at
        // each click, so no tick handler has to keep the menu up to date.
        bool any = false;
        for (int i = 0; i < ListApontamento->topLevelItemCount(); ++i)
            any = any || ListApontamento->topLevelItem(i)->checkState(cIcone) == Qt::Checked;
        for (QAction *a : mnuExportar->actions())
            a->setEnabled(any);
        popupExportar->popup(btnExportar->mapToGlobal(QPoint(0, btnExportar->height())));
    });
}

// Creates the transaction on first use and starts it whenever none is active, so callers can run a
// query at once, even after Fechar has committed. The first call needs ClsDBDataModule to be set.
// Under read committed, a later query also sees what other transactions have committed since this
// one began, which a reload after a sync relies on.
TOrvIBTransaction *TfrmExportarApontamento::Transacao()
{
    if (!transacao_) {
        transacao_ = new TOrvIBTransaction;
        transacao_->SetDefaultDatabase(ClsDBDataModule->dbMain());
        transacao_->SetParams(ReadCommittedParams());
    }
    if (!transacao_->InTransaction())
        transacao_->StartTransaction();
    return transacao_;
}

void TfrmExportarApontamento::FormShow()
{
    Abrir();
}

void TfrmExportarApontamento::FormClose(TCloseAction &action)
{
    Q_UNUSED(action);
    GravarSistema();
    Fechar();
}

// The order matters: the server date must be known before SetCompetencia, which opens on that
// date's month and whose list compares `agora_` with each deadline. The last system used is moved
// to the top of the menu before the list loads.
void TfrmExportarApontamento::Abrir()
{
    Transacao();
    LerDataServidor();
    bool ok = false;
    const QString stored = ClsDBDataModule && ClsDBDataModule->CmSQLGlobals()
        ? ClsDBDataModule->GetParamFor(QStringLiteral("APONTA_SISTEMA"), ClsDBDataModule->CmSQLGlobals()->Usuario(),
                                       QString::number(ClsDBDataModule->CmSQLGlobals()->ModuloID()))
        : QString();
    sistema_ = stored.toInt(&ok);
    // A missing or unreadable setting becomes 0; if no menu entry has that tag, the menu keeps its
    // order.
    if (!ok)
        sistema_ = 0;
    MoverSistemaParaTopo(sistema_);
    SetCompetencia(agora_);
}

void TfrmExportarApontamento::Fechar()
{
    // The timer would otherwise go on updating a clock in a closed window.
    animacao_->stop();
    if (transacao_ && transacao_->InTransaction())
        transacao_->Commit();
}

// The date comes from the database server, so a wrong clock on the workstation does not change a
// client's status. It is read once per opening: a window left open past midnight keeps the earlier
// day.
void TfrmExportarApontamento::LerDataServidor()
{
    TCmIBSQL st;
    st.SetDatabase(ClsDBDataModule->dbMain());
    st.SetTransaction(Transacao());
    st.SetSQL(QStringLiteral("select current_date as DATA_SERVER from rdb$database"));
    st.ExecQuery();
    agora_ = st.FieldByName(QStringLiteral("DATA_SERVER")).AsDate();
}

QDate TfrmExportarApontamento::Competencia() const
{
    const QDate d = edtData->date();
    // Any day picked in the editor counts as its month: 17/03/2005 gives 01/03/2005. Queries, sync
    // and notices all compare this first day.
    return QDate(d.year(), d.month(), 1);
}

// Makes `date` the shown month and reloads everything for it, whether the call comes from the
// editor or from Abrir. The flag is up only around setDate, so later changes by the user get
// through.
void TfrmExportarApontamento::SetCompetencia(const QDate &date)
{
    carregando_ = true;
    edtData->setDate(date);
    carregando_ = false;
    lblMes->setText(MesPorExtenso(date));
    Atualizar();
}

// Shows what the local database already holds before it asks for a sync, so the list need not wait
// for the portal. A finished sync reloads the list through SincronizacaoConcluida.
void TfrmExportarApontamento::Atualizar()
{
    CarregarLista();
    MostrarUltimaSincronizacao();
    IniciarSincronizacao(false);
    mnuExportar->setEnabled(!linhas_.empty());
}

// Reads the month's clients into `linhas_` and rebuilds the tree from them. The selected client is
// found again by its code; ticks are not kept.
void TfrmExportarApontamento::CarregarLista()
{
    const QDate competencia = Competencia();
    QString selected;
    // The code is copied because the row it belongs to disappears when `linhas_` is cleared below.
    if (TLinha *row = LinhaSelecionada())
        selected = row->Codigo;

    TCmIBSQL st;
    st.SetDatabase(ClsDBDataModule->dbMain());
    st.SetTransaction(Transacao());
    // The left joins keep clients with no MOV_FOL_CLIENTE row for the month. CLIENTEID comes from
    // that joined row, not from CLIENTE, so it is empty for them. The start date is compared with
    // the first of the month: a client starting on 15/03/2005 is first listed for April.
    st.SetSQL(QStringLiteral(
        "select C.CODIGO, C.NOME, C.APONTAMENTO_UTILIZA, C.APONTAMENTO_INICIO, C.APONTAMENTO_DIA_LIMITE, "
        "MFC.OBSERVACAO, MFC.ENVIO_POR_ID, MFC.ENVIO_DATA, MFC.ENVIO_HORA, MFC.ENVIO_IP, MFC.DOWN_CONFIRMADO, "
        "MFC.CLIENTEID, NU.USUARIO, NU.EMAIL, "
        "(select count(*) from FUNCIONARIO where CLIENTEID = C.ID ) as FUNCIONARIOS, "
        "(select count(distinct MF.FUNCIONARIOID) from MOV_FOL MF where MF.CLIENTEID = C.ID and MF.COMPETENCIA = "
        ":COMPETENCIA) as FUNCIONARIOS_APONTADOS "
        "from CLIENTE C left join MOV_FOL_CLIENTE MFC on (MFC.CLIENTEID = C.ID and MFC.COMPETENCIA = :COMPETENCIA) "
        "left join TARVIX_USUARIO NU on (NU.ID = MFC.ENVIO_POR_ID) "
        "where C.APONTAMENTO_UTILIZA = 'S' and C.APONTAMENTO_INICIO <= :COMPETENCIA order by C.CODIGO"));
    st.ParamByName(QStringLiteral("COMPETENCIA")).SetAsDate(competencia);
    linhas_.clear();
    for (st.ExecQuery(); !st.Eof(); st.Next()) {
        const auto f = [&](const char *name) { return st.FieldByName(QLatin1String(name)); };
        TLinha l;
        l.ClienteId = f("CLIENTEID").AsInteger();
        l.Codigo = f("CODIGO").AsString();
        l.Nome = f("NOME").AsString();
        l.Observacao = f("OBSERVACAO").AsString();
        l.Ip = f("ENVIO_IP").AsString();
        l.Funcionarios = f("FUNCIONARIOS").AsInteger();
        l.Apontados = f("FUNCIONARIOS_APONTADOS").AsInteger();
        l.Prazo = PrazoApontamento(competencia, f("APONTAMENTO_DIA_LIMITE").AsInteger());
        TDadosStatus dados;
        dados.Utiliza = f("APONTAMENTO_UTILIZA").AsString();
        dados.DownConfirmado = f("DOWN_CONFIRMADO").AsString();
        dados.Inicio = f("APONTAMENTO_INICIO").AsDate();
        dados.EnvioPorId = f("ENVIO_POR_ID").AsInteger();
        dados.Usuario = f("USUARIO").AsString();
        dados.Email = f("EMAIL").AsString();
        dados.Competencia = competencia;
        dados.DiaLimite = f("APONTAMENTO_DIA_LIMITE").AsInteger();
        // The status is fixed here, with the date read at opening. ItemAlterado, MarcarTodos and
        // ReabrirApontamento use this stored code and do not work it out again.
        const TStatus status = CalcularStatus(dados, agora_);
        l.Status = status.Codigo;
        l.StatusTexto = status.Texto;
        if (!f("ENVIO_DATA").IsNull())
            l.Enviado = QDateTime(f("ENVIO_DATA").AsDate(), f("ENVIO_HORA").AsDateTime().time());
        linhas_.push_back(l);
    }
    st.Close();

    // Filling the items would otherwise call ItemAlterado for each text and tick, and clearing the
    // tree would report a changed selection. With the signals blocked, the note has to be set by
    // hand at the end.
    const QSignalBlocker blocker(ListApontamento);
    // With sorting on, an item could move each time one of its texts is set. Turning it back on
    // after the loop sorts once by the user's chosen column.
    ListApontamento->setSortingEnabled(false);
    ListApontamento->clear();
    QTreeWidgetItem *toSelect = nullptr;
    for (int i = 0; i < int(linhas_.size()); ++i) {
        const TLinha &l = linhas_[size_t(i)];
        auto *item = new ApontamentoItem(ListApontamento);
        // The index is stored before sorting moves the item, and it is the only link from the item
        // back to its row.
        item->setData(cIcone, kRowRole, i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(cIcone, Qt::Unchecked);
        const bool closed = l.Status == 3 || l.Status == 4;
        // A closed month shows the pencil when the client sent a note that is more than blanks,
        // else the full square; every other status shows the empty square.
        item->setText(cIcone, closed ? (l.Observacao.trimmed().isEmpty() ? QStringLiteral("■") : QStringLiteral("✎"))
                                     : QStringLiteral("□"));
        item->setText(cCodigo, l.Codigo);
        item->setText(cNome, l.Nome);
        item->setText(cFunc, traco(l.Funcionarios));
        item->setText(cApontados, traco(l.Apontados));
        item->setText(cPrazo, l.Prazo.isValid() ? l.Prazo.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("-"));
        item->setText(cStatus, l.StatusTexto);
        // A sent date of 31/12/1899 is shown as "-", just like a missing one.
        item->setText(cEnviado, l.Enviado.isValid() && l.Enviado.date() != QDate(1899, 12, 31)
                                    ? DateToStr(l.Enviado.date()) + QLatin1Char(' ') + TimeToStr(l.Enviado.time())
                                    : QStringLiteral("-"));
        item->setText(cIp, l.Ip.isEmpty() ? QStringLiteral("-") : l.Ip);
        item->setText(cStatusCode, QString::number(l.Status));
        item->setText(cClienteId, QString::number(l.ClienteId));
        if (!selected.isEmpty() && l.Codigo == selected && !toSelect)
            toSelect = item;
    }
    ListApontamento->setSortingEnabled(true);
    memObs->clear();
    if (toSelect) {
        ListApontamento->setCurrentItem(toSelect);
        memObs->setPlainText(linhas_[size_t(toSelect->data(cIcone, kRowRole).toInt())].Observacao);
    }
}

// Takes back a tick the row may not have, so the user sees the box clear again at once. Runs for
// any change to an item, which is why the row is looked up and checked first.
void TfrmExportarApontamento::ItemAlterado(QTreeWidgetItem *item)
{
    const int row = item->data(cIcone, kRowRole).toInt();
    if (row < 0 || row >= int(linhas_.size()))
        return;
    const TLinha &l = linhas_[size_t(row)];
    if (item->checkState(cIcone) == Qt::Checked && !PodeMarcar(l.Status, l.Apontados)) {
        // Clearing the tick is itself a change and would call this method again.
        const QSignalBlocker blocker(ListApontamento);
        item->setCheckState(cIcone, Qt::Unchecked);
    }
    memObs->setPlainText(l.Observacao);
}

// With the signals blocked ItemAlterado does not run, so PodeMarcar is asked here for each row.
// Rows that may not be exported stay unticked even when everything is marked.
void TfrmExportarApontamento::MarcarTodos(bool marcar)
{
    const QSignalBlocker blocker(ListApontamento);
    for (int i = 0; i < ListApontamento->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ListApontamento->topLevelItem(i);
        const TLinha &l = linhas_[size_t(item->data(cIcone, kRowRole).toInt())];
        item->setCheckState(cIcone, marcar && PodeMarcar(l.Status, l.Apontados) ? Qt::Checked : Qt::Unchecked);
    }
}

bool TfrmExportarApontamento::Sincronizando() const
{
    const QDate m = Competencia();
    // A month with no progress entry counts as not running.
    const auto entry = Progressos().Localizar(m.year(), m.month());
    return entry && entry->Executando;
}

void TfrmExportarApontamento::IniciarSincronizacao(bool forcar)
{
    // The portal's address, password and proxy as the options hold them now: a failure the
    // user mended in Opções while this window stayed open is not sent the old way again.
    if (dmTarvix)
        dmTarvix->ReadOptions(option_);
    const QDate m = Competencia();
    // When Iniciar returns false the running state is shown from here; otherwise the Iniciada
    // notice brings it up.
    if (!TThreadBuscarApontamento::Iniciar(option_, forcar, m))
        MostrarSincronizando();
}

void TfrmExportarApontamento::MostrarSincronizando()
{
    btnSincronizar->setVisible(false);
    lblSincronizando->setVisible(true);
    lblTempo->setVisible(true);
    lblTempo->setText(QStringLiteral("00:00"));
    const QDate m = Competencia();
    const auto entry = Progressos().Localizar(m.year(), m.month());
    // Counts from the start kept in the progress entry, so a window opened in the middle of a run
    // shows the run's real age. With no entry, the count starts now.
    inicioSinc_ = entry ? entry->Inicio : TProgressos::Tick();
    animacao_->start();
}

void TfrmExportarApontamento::AtualizarTempo()
{
    // Ticks are milliseconds: 125000 gives 125000 / 60000 = 2 minutes and 125 % 60 = 5 seconds,
    // shown as "02:05".
    const qint64 elapsed = TProgressos::Tick() - inicioSinc_;
    lblTempo->setText(QStringLiteral("%1:%2")
                          .arg(elapsed / 60000, 2, 10, QLatin1Char('0'))
                          .arg((elapsed / 1000) % 60, 2, 10, QLatin1Char('0')));
}

// Ends the running display, then reads the sync state and the list again, since the download may
// have changed both. A failure or partial message has been stored by now, because those notices
// come before the end of the run.
void TfrmExportarApontamento::SincronizacaoConcluida()
{
    btnSincronizar->setVisible(true);
    lblSincronizando->setVisible(false);
    lblTempo->setVisible(false);
    animacao_->stop();
    MostrarUltimaSincronizacao();
    CarregarLista();
}

void TfrmExportarApontamento::MostrarUltimaSincronizacao()
{
    // A failure takes the whole label and hides the date of the last good sync until a new run for
    // that month starts. A failure kept for another month is passed over.
    if (!falha_.isEmpty() && falhaMes_ == Competencia()) {
        lblUltimaSinc->setStyleSheet(QStringLiteral("color: #c00000;"));
        lblUltimaSinc->setText(QStringLiteral("Falha na sincronização: ") + falha_);
        return;
    }
    // Removes the red that an earlier failure or partial download left on the label.
    lblUltimaSinc->setStyleSheet(QString());
    TCmIBSQL st;
    st.SetDatabase(ClsDBDataModule->dbMain());
    st.SetTransaction(Transacao());
    st.SetSQL(QStringLiteral("select LAST_SINC_DATE, LAST_SINC_TIME from SINC where TYPE_SINC = :TYPE_SINC"));
    // SINC holds one kind of row per TYPE_SINC; the number is derived from the month, so each
    // lookup concerns the shown month only.
    st.ParamByName(QStringLiteral("TYPE_SINC")).SetAsInteger(TipoSincApontamento(Competencia()));
    st.ExecQuery();
    if (st.Eof() || st.FieldByName(QStringLiteral("LAST_SINC_DATE")).IsNull()) {
        lblUltimaSinc->setText(QStringLiteral("Nenhuma sincronização realizada para este mês."));
    } else {
        const QDateTime when(st.FieldByName(QStringLiteral("LAST_SINC_DATE")).AsDate(),
                             st.FieldByName(QStringLiteral("LAST_SINC_TIME")).AsDateTime().time());
        lblUltimaSinc->setText(QStringLiteral("Última sincronização realizada em ") +
                               when.toString(QStringLiteral("dd/MM/yyyy - hh:mm:ss")));
    }
    st.Close();
    // A partial download does not replace the date but follows it, in red, so the user sees both
    // when the sync ran and what it lacks.
    if (!parcial_.isEmpty() && parcialMes_ == Competencia()) {
        lblUltimaSinc->setStyleSheet(QStringLiteral("color: #c00000;"));
        lblUltimaSinc->setText(lblUltimaSinc->text() + QStringLiteral(". ") + parcial_);
    }
}

QList<int> TfrmExportarApontamento::OrdemSistemas() const
{
    QList<int> tags;
    for (QAction *a : mnuExportar->actions())
        tags.append(a->data().toInt());
    return tags;
}

// Puts the chosen system first, the separator right after it and the others below in their old
// order. From A, B, separator, C, choosing C gives C, separator, A, B; choosing B next gives B,
// separator, C, A.
void TfrmExportarApontamento::MoverSistemaParaTopo(int tag)
{
    QList<QAction *> actions = mnuExportar->actions();
    QAction *chosen = nullptr, *separator = nullptr;
    for (QAction *a : actions) {
        if (a->isSeparator())
            separator = a;
        else if (a->data().toInt() == tag)
            chosen = a;
    }
    // Nothing moves for an unknown tag or for the system already on top.
    if (!chosen || actions.first() == chosen)
        return;
    mnuExportar->removeAction(chosen);
    if (separator)
        mnuExportar->removeAction(separator);
    // Taken after both removals, so it is the first of the remaining entries. If none remain it is
    // null, and insertAction then appends.
    QAction *first = mnuExportar->actions().value(0);
    mnuExportar->insertAction(first, chosen);
    if (separator)
        mnuExportar->insertAction(first, separator);
}

void TfrmExportarApontamento::GravarSistema()
{
    // Stored per user and module, under the same key that Abrir reads.
    if (ClsDBDataModule && ClsDBDataModule->CmSQLGlobals())
        ClsDBDataModule->SetParamFor(QStringLiteral("APONTA_SISTEMA"), QString::number(sistema_),
                                     ClsDBDataModule->CmSQLGlobals()->Usuario(),
                                     QString::number(ClsDBDataModule->CmSQLGlobals()->ModuloID()));
}

// Exports the ticked rows one by one, in the order the list shows them, each with its own writer
// for the chosen system. The options are read afresh for the run, and each row is logged once its
// writer has finished.
void TfrmExportarApontamento::ExportarPara(int tag)
{
    const TSistemaExportacao *sistema = SistemaExportacao(tag);
    if (!sistema)
        return;
    // Set before the export runs, so the choice is remembered at closing even if the export fails.
    sistema_ = tag;
    MoverSistemaParaTopo(tag);
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // Restores the cursor when the block ends, also when a writer throws. The block closes
        // before the message box, which therefore appears with the normal cursor.
        const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
        TOption option;
        if (dmTarvix)
            dmTarvix->ReadOptions(option);
        const QDate competencia = Competencia();
        for (int i = 0; i < ListApontamento->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = ListApontamento->topLevelItem(i);
            if (item->checkState(cIcone) != Qt::Checked)
                continue;
            const TLinha &l = linhas_[size_t(item->data(cIcone, kRowRole).toInt())];
            std::unique_ptr<TExportacaoApontamento> writer = CriarExportacao(tag, l.ClienteId, competencia);
            writer->Opcoes = option;
            writer->Executar();
            writer.reset();
            // The three texts go in through one arg call, so a client name that contains "%4" is
            // not taken for a placeholder.
            registrarLog(QStringLiteral("%1/%2 Apontamento Exportado para %3. (Cód.:%4 Nome:%5)")
                             .arg(competencia.month(), 2, 10, QLatin1Char('0'))
                             .arg(competencia.year(), 4, 10, QLatin1Char('0'))
                             .arg(sistema->NomeLog, l.Codigo, l.Nome));
        }
    }
    ShowMessageBox(QStringLiteral("Exportação Apontamento Folha"),
                   QStringLiteral("Exportação do apontamento de folha para %1 concluída.").arg(sistema->NomeMensagem),
                   BoxIcon::Information);
}

// Gives the row of the current item, ticked or not, or null when there is none. The pointer leads
// into `linhas_` and is valid only until CarregarLista runs again.
TfrmExportarApontamento::TLinha *TfrmExportarApontamento::LinhaSelecionada()
{
    QTreeWidgetItem *item = ListApontamento ? ListApontamento->currentItem() : nullptr;
    if (!item)
        return nullptr;
    const int row = item->data(cIcone, kRowRole).toInt();
    return row >= 0 && row < int(linhas_.size()) ? &linhas_[size_t(row)] : nullptr;
}

void TfrmExportarApontamento::ImprimirApontamento()
{
    const TLinha *row = LinhaSelecionada();
    // A client with nothing downloaded for the month has no CLIENTEID, so there is nothing to
    // print.
    if (!row || row->ClienteId <= 0)
        return;
    TFormPtr<TfrmSelApontamento> selecao(CreateForm<TfrmSelApontamento>(this));
    selecao->ClienteId = row->ClienteId;
    selecao->Referencia = Competencia();
    selecao->ShowModal();
}

// Asks the portal to reopen the current row's month and, only after it agrees, deletes the local
// copy. A refusal or failed request leaves the local data as it was.
void TfrmExportarApontamento::ReabrirApontamento()
{
    TLinha *row = LinhaSelecionada();
    if (!row)
        return;
    if (row->Status != 3 && row->Status != 4) {
        ShowMessageBox(QStringLiteral("Aviso"),
                       QStringLiteral("Essa operação não pode ser realizada pois o apontamento ainda não está fechado."),
                       BoxIcon::Warning);
        return;
    }
    // A copy, because a reload of the list would leave `row` pointing at a row that is gone.
    const TLinha linha = *row;
    const QDate competencia = Competencia();
    TOption option;
    if (dmTarvix)
        dmTarvix->ReadOptions(option);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const TResultadoReabertura result = PedirReabertura(option, linha.ClienteId, competencia, agora_);
    QGuiApplication::restoreOverrideCursor();
    const QString erro = QStringLiteral("Erro");
    if (result == TResultadoReabertura::Sucesso) {
        try {
            ExcluirApontamentoLocal(Transacao(), linha.ClienteId, competencia);
            // Makes the deletion permanent but keeps the transaction active, so the reload below
            // goes on using it.
            transacao_->CommitRetaining();
            registrarLog(QStringLiteral("%1/%2 Apontamento Reaberto. Cliente: %3-%4")
                             .arg(competencia.month(), 2, 10, QLatin1Char('0'))
                             .arg(competencia.year(), 4, 10, QLatin1Char('0'))
                             .arg(linha.Codigo, linha.Nome));
        } catch (const std::exception &e) {
            // Undoes a deletion that stopped halfway and keeps the transaction usable for the
            // window's next queries.
            if (transacao_->InTransaction())
                transacao_->RollbackRetaining();
            ShowMessageBox(erro, ExceptionMessage(e), BoxIcon::Error);
            return;
        }
        // Reloaded before the box opens, so the list behind it already reflects the deletion.
        CarregarLista();
        ShowMessageBox(QStringLiteral("Aviso"), QStringLiteral("Apontamento foi reaberto com sucesso.\n"
                                                               "Seu cliente tem dois dias para realizar o apontamento."),
                       BoxIcon::Information);
    } else if (result == TResultadoReabertura::SenhaInvalida) {
        ShowMessageBox(erro, QStringLiteral("Senha de exportação inválida.\n"
                                            "Verifique sua senha de conexão e tente novamente."),
                       BoxIcon::Error);
    } else {
        // Every result other than success or a wrong password ends here, whatever its cause.
        ShowMessageBox(erro, QStringLiteral("Não foi possível reabrir o apontamento.\n"
                                            "Verifique sua conexão com a internet e tente novamente."),
                       BoxIcon::Error);
    }
}

} // namespace tarvix
