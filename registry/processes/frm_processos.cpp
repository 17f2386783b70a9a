/*
 * Runs the process manager: a filtered list of processes with the check list and progress entries
 * of the current one. The data sets belong to dmTarvix and are borrowed: DoShow opens them in this
 * window's transaction, and FormClose gives them back with PROCESSO's own SQL. A filter change
 * goes through RefreshProcessList, which rebuilds the query, and then CurrentProcessChanged, which
 * loads the check list and sets the buttons. Closing, reopening and ticking write in the window's
 * transaction, commit it while keeping it open, read the data again and may send the process to
 * the web.
 */
#include "registry/processes/frm_processos.h"

#include <algorithm>

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/grid/column_fit.h"
#include "controls/edits/tavin_custom.h"
#include "controls/grid/cm_column.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/labels/cm_panel.h"
#include "controls/simple/cm_list_view.h"
#include "controls/simple/cm_radio_group.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_datasource.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/db_module_hooks.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "forms/locate/lookup_picker.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/exception_message.h"
#include "platform/data/datasource.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"
#include "registry/processes/frm_cad_andamento_proc.h"
#include "registry/processes/frm_cad_processo.h"
#include "registry/processes/frm_sel_processos.h"
#include "registry/processes/process_grids.h"
#include "registry/processes/process_upload.h"

namespace tarvix {

namespace {
// Within an office's 1280-px screen.
constexpr int kOpeningWidth = 1240;
} // namespace

namespace {

const TOrvUnitLog processesLog(QStringLiteral("frm_processos"));

TCmSQLGlobals *ManagerGlobals() { return ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr; }

TCmButton *ManagerButton(QWidget *parent, QLayout *layout, const QString &name, const QString &caption)
{
    auto *button = new TCmButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    layout->addWidget(button);
    return button;
}

void WarnManager(const QString &text) { ShowMessageBox(QStringLiteral("Aviso"), text, BoxIcon::Warning); }

bool ConfirmManager(const QString &text)
{
    return ShowMessageBox(QStringLiteral("Confirmar"), text, BoxIcon::Question, BoxButtons::YesNo, 2) ==
           BoxResult::Yes;
}

} // namespace

TfrmProcessos::TfrmProcessos(QWidget *owner) : TClsCustomDialog(owner)
{
    SetName(QStringLiteral("frmProcessos"));
    SetCaption(QStringLiteral("Gerenciador de Processos"));
    SetBorderIcons(biSystemMenu | biMaximize);

    OrvIBTransaction = new TOrvIBTransaction(this);
    OrvIBTransaction->setObjectName(QStringLiteral("OrvIBTransaction"));
    if (IDBModuleHooks *hooks = DBModuleHooks())
        OrvIBTransaction->SetDefaultDatabase(hooks->MainDatabase());
    OrvIBTransaction->SetDefaultAction(TARollbackRetaining);
    OrvIBTransaction->SetParams(ReadCommittedParams());

    USUARIO = new TCmDataSet(this);
    USUARIO->SetName(QStringLiteral("USUARIO"));
    // DESATIVADO is tested for null as well, because in SQL a comparison with null isn't true and
    // such users would drop out of the list. MODULOID has to be set before the set is opened,
    // which DoShow does.
    USUARIO->SetSelectSQL(QStringLiteral(
        "select U.ID, U.USUARIO, ( U.PRIMEIRO_NOME || ' ' || U.ULTIMO_NOME ) as NOME_COMPLETO from USUARIO U where "
        "U.ID <> 1 and exists (select 1 from USUARIO_MODULO M where M.USUARIOID = U.ID and M.MODULOID = :MODULOID) "
        "and (U.DESATIVADO <> 'T' or U.DESATIVADO is null) order by U.USUARIO"));
    dsPROCESSO_EVE = new TDataSource(this);
    dsPROCESSO_EVE->SetDataSet(dmTarvix->PROCESSO_EVE);
    dsProcessos_ = new TDataSource(this);
    dsProcessos_->SetDataSet(dmTarvix->PROCESSO);
    // A null field means that the record as a whole changed, as when the user moves to another
    // row. Changes of a single field and states other than browse are passed over, since the check
    // list is read from the database each time.
    dsProcessos_->OnDataChange = [this](TDataSource *, TField *field) {
        if (!field && dmTarvix->PROCESSO->State() == dsBrowse)
            CurrentProcessChanged();
    };

    auto *layout = new QVBoxLayout(pnArea);
    pnlFilter = new TCmPanel(pnArea);
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    auto *filter = new QGridLayout(pnlFilter);
    auto *filterTitle = new QLabel(QStringLiteral("<b>Filtro para Pesquisa Processos</b>"), pnlFilter);
    filter->addWidget(filterTitle, 0, 0, 1, 3);
    rdgProcesso = new TCmRadioGroup(pnlFilter);
    rdgProcesso->setObjectName(QStringLiteral("rdgProcesso"));
    rdgProcesso->SetCaption(QStringLiteral(" Processos "));
    rdgProcesso->SetItems({QStringLiteral("Todos"), QStringLiteral("Encerrado"), QStringLiteral("Em andamento")});
    rdgProcesso->SetItemIndex(2);
    rdgProcesso->OnClick = [this](QObject *) { RefreshProcessList(); };
    filter->addWidget(rdgProcesso, 1, 0, 3, 1);
    // Builds one filter line and returns its edit; the label and the picker come back through the
    // references. The picker's name is made from the edit's: edtApelido loses its first three
    // letters and becomes pkApelido. The textEdited signal comes from typing and not from setText,
    // so filling the edits in LoadStoredFilters doesn't start a refresh.
    const auto filterEdit = [this, filter](int row, const QString &name, const QString &caption, QLabel *&result,
                                           TLookUpPicker *&picker) {
        picker = new TLookUpPicker(pnlFilter);
        picker->setObjectName(QStringLiteral("pk") + name.mid(3));
        picker->Edit->setObjectName(name);
        filter->addWidget(new QLabel(caption, pnlFilter), row, 1);
        filter->addWidget(picker, row, 2, 1, 2);
        result = picker->Panel;
        ConnectGuarded(picker->Edit, &QLineEdit::editingFinished, this, [this] { RefreshProcessList(); });
        ConnectGuarded(picker, &TLookUpPicker::Chosen, this, [this] { RefreshProcessList(); });
        // Typing in a filter refreshes the list while no client is chosen by code.
        ConnectGuarded(picker->Edit, &QLineEdit::textEdited, this, [this] {
            if (edtApelido && edtApelido->text().trimmed().isEmpty())
                RefreshProcessList();
        });
        return picker->Edit;
    };
    edtApelido = filterEdit(1, QStringLiteral("edtApelido"), QStringLiteral("Escolha Cliente"), lblApelido, pkApelido);
    edtTipoProcesso = filterEdit(2, QStringLiteral("edtTipoProcesso"), QStringLiteral("Escolha Tipo Processo"),
                                 lblTipoProcesso, pkTipoProcesso);
    edtUsuario = filterEdit(3, QStringLiteral("edtUsuario"), QStringLiteral("Escolha Responsável"), lblUsuario, pkUsuario);
    auto *toggle = new QHBoxLayout;
    btnEsconder = ManagerButton(pnlFilter, toggle, QStringLiteral("btnEsconder"), QStringLiteral("Esconder"));
    btnMostrar = ManagerButton(pnlFilter, toggle, QStringLiteral("btnMostrar"), QStringLiteral("Mostrar    "));
    filter->addLayout(toggle, 0, 4);
    filter->setColumnStretch(3, 1);
    ConnectGuarded(btnEsconder, &QAbstractButton::clicked, this, [this] { SetFilterExpanded(false); });
    ConnectGuarded(btnMostrar, &QAbstractButton::clicked, this, [this] { SetFilterExpanded(true); });
    layout->addWidget(pnlFilter);
    SetFilterExpanded(true);

    auto *commands = new QHBoxLayout;
    bbtNew = ManagerButton(pnArea, commands, QStringLiteral("bbtNew"), QStringLiteral("&Novo"));
    bbtModify = ManagerButton(pnArea, commands, QStringLiteral("bbtModify"), QStringLiteral("A&lterar"));
    bbtEncerrar = ManagerButton(pnArea, commands, QStringLiteral("bbtEncerrar"), QStringLiteral("Encerrar"));
    btnNovoAnd = ManagerButton(pnArea, commands, QStringLiteral("btnNovoAnd"), QStringLiteral("&Editar andamentos"));
    btnEnviar = ManagerButton(pnArea, commands, QStringLiteral("btnEnviar"), QStringLiteral("Enviar processo para web"));
    btnImpressora = ManagerButton(pnArea, commands, QStringLiteral("btnImpressora"), QStringLiteral("Imprimir"));
    commands->addStretch(1);
    layout->addLayout(commands);

    auto *split = new QSplitter(Qt::Horizontal, pnArea);
    auto *left = new QWidget(split);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    CmDBGrid1 = new TCmDBGrid(left);
    CmDBGrid1->setObjectName(QStringLiteral("CmDBGrid1"));
    CmDBGrid1->SetReadOnly(true);
    SetUpProcessGrid(CmDBGrid1);
    CmDBGrid1->SetDataSource(dsProcessos_);
    leftLayout->addWidget(CmDBGrid1, 1);
    leftLayout->addWidget(MakeProcessLegend(left));
    auto *right = new QWidget(split);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    CmListView = new TCmListView(right);
    CmListView->setObjectName(QStringLiteral("CmListView"));
    CmListView->AddColumn(QStringLiteral("Check List Processo"), 280);
    CmListView->AddColumn(QStringLiteral("Checado por"), 140);
    CmListView->AddColumn(QStringLiteral("Data/Hora"),
                          CellTextWidth(CmListView->font(), QStringLiteral("31/12/2026 - 23:59:59")) + 8);
    CmListView->SetCheckboxes(true);
    // The item's title takes what the name and the time leave, elided with the whole as tooltip;
    // the name and the time keep their widths (a login of 128 characters, cut with its tooltip,
    // never leaves the items nothing but "…").
    CmListView->header()->setStretchLastSection(false);
    CmListView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    CmListView->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    CmListView->header()->setSectionResizeMode(2, QHeaderView::Fixed);
    CmListView->setTextElideMode(Qt::ElideRight);
    // This signal also comes when code changes an item, its user data included, which is why
    // loadingCheckList_ is set around such changes. Ticks are in column 0, so the name and time
    // columns are ignored.
    ConnectGuarded(CmListView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (column == 0)
            CheckListClicked(item);
    });
    rightLayout->addWidget(CmListView, 1);
    pnlCmdCheckList = new TCmPanel(right);
    pnlCmdCheckList->setObjectName(QStringLiteral("pnlCmdCheckList"));
    auto *checkCommands = new QHBoxLayout(pnlCmdCheckList);
    checkCommands->addStretch(1);
    CmButton1 = ManagerButton(pnlCmdCheckList, checkCommands, QStringLiteral("CmButton1"), QStringLiteral("Gravar"));
    CmButton2 = ManagerButton(pnlCmdCheckList, checkCommands, QStringLiteral("CmButton2"), QStringLiteral("Cancelar"));
    pnlCmdCheckList->setVisible(false);
    rightLayout->addWidget(pnlCmdCheckList);
    CmDBGrid2 = new TCmDBGrid(right);
    CmDBGrid2->setObjectName(QStringLiteral("CmDBGrid2"));
    CmDBGrid2->SetReadOnly(true);
    SetUpProgressGrid(CmDBGrid2);
    CmDBGrid2->SetDataSource(dsPROCESSO_EVE);
    rightLayout->addWidget(CmDBGrid2, 1);
    split->setStretchFactor(1, 1);
    // The process list opens wide enough for its columns beside a scroll bar; the rest goes to
    // the check list and the progress entries.
    int processColumns = 2 * CmDBGrid1->frameWidth() + CmDBGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Hidden columns take no room. The right side gets what is left of kOpeningWidth, but at least
    // half the width of the left: columns of 700 leave 540, while columns of 900 would leave 340
    // and so give 450.
    for (int i = 0; i < CmDBGrid1->Columns().Count(); ++i)
        if (CmDBGrid1->Columns()[i]->Visible())
            processColumns += CmDBGrid1->Columns()[i]->Width();
    // (The sizes are the window's opening width shared out: proportional ones would give the
    // list a third of it, cutting a process type's name.)
    split->setSizes({processColumns, std::max(kOpeningWidth - processColumns, processColumns / 2)});
    layout->addWidget(split, 1);

    btnOK->setVisible(false);
    btnCancel->setText(QStringLiteral("&Fechar"));
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { Close(); });
    // Nothing to edit or send until the list has a process.
    btnNovoAnd->setEnabled(false);
    btnEnviar->setEnabled(false);
    ConnectGuarded(bbtNew, &QAbstractButton::clicked, this, [this] { NewProcess(); });
    ConnectGuarded(bbtModify, &QAbstractButton::clicked, this, [this] { ModifyProcess(); });
    ConnectGuarded(bbtEncerrar, &QAbstractButton::clicked, this, [this] { CloseOrReopen(); });
    ConnectGuarded(btnNovoAnd, &QAbstractButton::clicked, this, [this] { EditProgress(); });
    ConnectGuarded(btnEnviar, &QAbstractButton::clicked, this, [this] { SendCurrentProcess(); });
    ConnectGuarded(btnImpressora, &QAbstractButton::clicked, this, [this] { PrintProcesses(); });
    ConnectGuarded(CmButton1, &QAbstractButton::clicked, this, [this] { SaveCheckList(); });
    ConnectGuarded(CmButton2, &QAbstractButton::clicked, this, [this] { CancelCheckList(); });

    if (dmTarvix) {
        try {
            dmTarvix->ReadOptions(option_);
        } catch (const std::exception &error) {
            processesLog.Write(kLogError, QStringLiteral("ReadOptions"), ExceptionMessage(error));
        }
    }
    resize(kOpeningWidth, 680);
}

// Covers a window destroyed without FormClose, which clears opened_ once it has given the data
// sets back.
TfrmProcessos::~TfrmProcessos()
{
    if (opened_)
        shared_.RestoreDataSets();
}

// With dialog false the question is silent and serves to choose a path; with true a refusal is
// also shown to the user. Callers often ask silently first and repeat the call with true just to
// show the refusal. Without the data module or its globals the answer is no.
bool TfrmProcessos::Permitted(int routine, bool dialog) const
{
    TCmSQLGlobals *g = ManagerGlobals();
    return ClsDBDataModule && g &&
           ClsDBDataModule->CheckUserPermission(routine, g->UsuarioID(), nullptr, dialog, g->ModuloID());
}

// The setup runs at the first showing and is skipped while opened_ stays set. The shared sets are
// closed before they are opened again in this window's transaction, which must have been started
// by then.
void TfrmProcessos::DoShow()
{
    TClsCustomDialog::DoShow();
    if (opened_)
        return;
    opened_ = true;
    // Kept before RefreshProcessList puts the filtered query in its place; FormClose needs it to
    // give PROCESSO back as it was.
    defaultSQL_ = dmTarvix->PROCESSO->SelectSQL();
    dmTarvix->PROCESSO->Close();
    dmTarvix->PROCESSO_EVE->Close();
    if (!OrvIBTransaction->InTransaction())
        OrvIBTransaction->StartTransaction();
    TCmSQLGlobals *g = ManagerGlobals();
    USUARIO->ParamByName(QStringLiteral("MODULOID")).SetAsInteger(g ? g->ModuloID() : 8);
    shared_.AddDataSets({dmTarvix->PROCESSO, dmTarvix->PROCESSO_EVE, USUARIO, dmTarvix->PROC,
                         dmTarvix->CLIENTE_COMPLEMENTO});
    shared_.OpenDataSets(OrvIBTransaction);
    pkApelido->SetUp(dmTarvix->CLIENTE_COMPLEMENTO, QStringLiteral("CODIGO"),
                     ClientLookupFields(),
                     QStringLiteral("NOME"), QStringLiteral("Pesquisa Clientes"));
    pkTipoProcesso->SetUp(dmTarvix->PROC, QStringLiteral("ID"), QStringLiteral("ID;NOME"), QStringLiteral("NOME"),
                          QStringLiteral("Pesquisa Tipo Processos"));
    pkTipoProcesso->SetLabels({{QStringLiteral("ID"), QStringLiteral("Código")},
                               {QStringLiteral("NOME"), QStringLiteral("Tipo Processo")}});
    pkUsuario->SetUp(USUARIO, QStringLiteral("USUARIO"), QStringLiteral("USUARIO;NOME_COMPLETO"),
                     QStringLiteral("NOME_COMPLETO"), QStringLiteral("Pesquisa Usuários"));
    pkUsuario->SetLabels({{QStringLiteral("USUARIO"), QStringLiteral("Usuário")},
                          {QStringLiteral("NOME_COMPLETO"), QStringLiteral("Nome")}});
    // Asked once and kept for the clicks in the check list; the buttons ask again at each use.
    may11_ = Permitted(11, false);
    // Has to come before the refresh: it sets filtersLive_, without which RefreshProcessList
    // returns at once, and it fills the edits that the first query is built from.
    LoadStoredFilters();
    RefreshProcessList();
}

// Looks the code up in the database and, as a side effect, shows the client's name beside the
// edit. A code that isn't found gives 0 and an empty name.
int TfrmProcessos::ClientIdOf(const QString &code) const
{
    if (code.trimmed().isEmpty())
        return 0;
    auto sql = std::make_unique<TCmIBSQL>();
    sql->SetDatabase(OrvIBTransaction->DefaultDatabase());
    sql->SetTransaction(OrvIBTransaction);
    sql->SetSQL(QStringLiteral("select ID, NOME from CLIENTE where CODIGO = :CODIGO"));
    sql->ParamByName(QStringLiteral("CODIGO")).SetAsString(code.trimmed());
    sql->ExecQuery();
    const int id = sql->Eof() ? 0 : sql->FieldByName(QStringLiteral("ID")).AsInteger();
    lblApelido->setText(sql->Eof() ? QString() : sql->FieldByName(QStringLiteral("NOME")).AsString());
    sql->Close();
    return id;
}

// Searches the open USUARIO set, so a user it leaves out, such as a disabled one, gives 0 and no
// name, like an empty login.
int TfrmProcessos::UserIdOf(const QString &user) const
{
    if (user.trimmed().isEmpty() || !USUARIO->Active() || !USUARIO->Locate(QStringLiteral("USUARIO"), user.trimmed())) {
        lblUsuario->clear();
        return 0;
    }
    lblUsuario->setText(USUARIO->FieldByName(QStringLiteral("NOME_COMPLETO"))->AsString());
    return USUARIO->FieldByName(QStringLiteral("ID"))->AsInteger();
}

int TfrmProcessos::TypeIdOf(const QString &text) const
{
    bool ok = false;
    const int id = text.trimmed().toInt(&ok);
    TCmDataSet *types = dmTarvix->PROC;
    if (!ok || id <= 0 || !types->Active() || !types->LocateByID(id)) {
        lblTipoProcesso->clear();
        return 0;
    }
    lblTipoProcesso->setText(types->FieldByName(QStringLiteral("NOME"))->AsString());
    return id;
}

// Turns the texts into IDs, which also brings the names beside the three edits up to date. It
// needs PROC and USUARIO open, as TypeIdOf and UserIdOf give 0 on a closed set.
TProcessFilter TfrmProcessos::CurrentFilter() const
{
    TProcessFilter filter;
    filter.Status = rdgProcesso->ItemIndex();
    filter.ClienteId = ClientIdOf(edtApelido->text());
    filter.ProcId = TypeIdOf(edtTipoProcesso->text());
    filter.ResponsavelId = UserIdOf(edtUsuario->text());
    return filter;
}

void TfrmProcessos::LoadStoredFilters()
{
    const TProcessFilter stored = ReadStoredProcessFilters();
    // Goes the opposite way from CurrentFilter: the stored ID becomes the text the user would
    // type. The edit is cleared first, so an ID of 0 or one that no longer exists leaves it empty.
    // The queries must return the text as their first column.
    const auto fill = [this](int id, const QString &sql, QLineEdit *edit) {
        edit->clear();
        if (id <= 0)
            return;
        auto q = std::make_unique<TCmIBSQL>();
        q->SetDatabase(OrvIBTransaction->DefaultDatabase());
        q->SetTransaction(OrvIBTransaction);
        q->SetSQL(sql);
        q->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        q->ExecQuery();
        if (!q->Eof())
            edit->setText(q->Fields(0).AsString());
        q->Close();
    };
    fill(stored.ClienteId, QStringLiteral("select CODIGO from CLIENTE where ID = :ID"), edtApelido);
    fill(stored.ResponsavelId, QStringLiteral("select USUARIO from USUARIO where ID = :ID"), edtUsuario);
    fill(stored.ProcId, QStringLiteral("select ID from PROC where ID = :ID"), edtTipoProcesso);
    filtersLive_ = true;
}

void TfrmProcessos::SaveStoredFilters()
{
    TProcessFilter filter = CurrentFilter();
    WriteStoredProcessFilters(filter);
}

// Does nothing before the stored filters are in place or while PROCESSO is closed. The query is
// replaced with the set closed, and the parameters are bound after the SQL because they belong to
// the new text. The current process is looked for again afterwards, so it stays selected if the
// new filter still includes it. A failure is logged, and the buttons then follow whatever state
// the set was left in.
void TfrmProcessos::RefreshProcessList()
{
    TCmDataSet *process = dmTarvix->PROCESSO;
    if (!filtersLive_ || !process->Active())
        return;
    const int current = CurrentProcessId();
    try {
        const TProcessFilter filter = CurrentFilter();
        process->Close();
        process->SetSelectSQL(BuildProcessSQL(filter));
        BindProcessFilter(process->Params(), filter);
        process->Open();
        if (current > 0)
            process->LocateByID(current);
    } catch (const std::exception &error) {
        processesLog.Write(kLogError, QStringLiteral("RefreshProcessList"), ExceptionMessage(error));
    }
    const bool rows = process->Active() && !process->IsEmpty();
    btnNovoAnd->setEnabled(rows);
    btnEnviar->setEnabled(rows);
    // Called outright, so that the check list and the buttons also follow an empty list or a
    // failed query.
    CurrentProcessChanged();
}

int TfrmProcessos::CurrentProcessId() const
{
    TCmDataSet *process = dmTarvix->PROCESSO;
    return process->Active() && !process->IsEmpty() ? process->FieldByName(QStringLiteral("ID"))->AsInteger() : 0;
}

bool TfrmProcessos::CurrentClosed() const
{
    // The first test keeps the field from being read on a closed or empty set. A null ENCERRADO
    // reads as an empty text and so counts as open.
    return CurrentProcessId() > 0 &&
           dmTarvix->PROCESSO->FieldByName(QStringLiteral("ENCERRADO"))->AsString() == QLatin1String("T");
}

// Sets the buttons for the current process. With no process CurrentClosed is false, so "Alterar"
// stays enabled and ModifyProcess answers with a notice. The caption of bbtEncerrar is more than a
// label: CloseOrReopen reads it to know which of the two to do, so both places must use the same
// text.
void TfrmProcessos::CurrentProcessChanged()
{
    LoadProcessCheckList();
    const bool rows = CurrentProcessId() > 0;
    bbtNew->setEnabled(true);
    btnEnviar->setEnabled(rows);
    if (!CurrentClosed()) {
        bbtModify->setEnabled(true);
        btnNovoAnd->setEnabled(rows);
        bbtEncerrar->setText(QStringLiteral("Encerrar"));
    } else {
        bbtModify->setEnabled(false);
        btnNovoAnd->setEnabled(false);
        bbtEncerrar->setText(QStringLiteral("Reabrir"));
    }
}

void TfrmProcessos::SetFilterExpanded(bool expanded)
{
    pnlFilter->setFixedHeight(expanded ? 160 : 48);
    btnMostrar->setVisible(!expanded);
    btnEsconder->setVisible(expanded);
    // Hidden filters stay in force, since CurrentFilter reads them whether they are visible or
    // not.
    for (QWidget *w : std::initializer_list<QWidget *>{rdgProcesso, pkApelido, pkTipoProcesso, pkUsuario})
        w->setVisible(expanded);
}

// Rebuilds the list from the database, dropping unsaved ticks. The flag is held for the whole of
// it, because adding and ticking items raises itemChanged, which would otherwise pass for clicks
// by the user. Hiding the panel at the end marks the list as having nothing to save.
void TfrmProcessos::LoadProcessCheckList()
{
    loadingCheckList_ = true;
    CmListView->Clear();
    const int id = CurrentProcessId();
    CmListView->headerItem()->setText(0, QStringLiteral("Check List Processo No. ") + QString::number(id));
    if (id > 0) {
        try {
            // The tarvix:: prefix is needed: without it the name would mean this method, which
            // hides the function of the namespace.
            for (const TCheckListRow &row : tarvix::LoadProcessCheckList(OrvIBTransaction, id)) {
                TListItem *item = CmListView->AddItem(row.Titulo, {row.NomeCompleto, row.DataHora()});
                CmListView->SetChecked(item, row.Ticked());
                item->setToolTip(0, row.Titulo);
                item->setToolTip(1, row.NomeCompleto);
                item->setToolTip(2, row.DataHora());
                // Each row keeps three values for SaveCheckList: the item's ID, whether it was
                // ticked when loaded, and the ID of that tick. The middle one is compared with the
                // box later to find what changed.
                item->setData(0, Qt::UserRole, row.ProcScriptId);
                item->setData(0, Qt::UserRole + 1, row.Ticked());
                item->setData(0, Qt::UserRole + 2, row.TickId);
            }
        } catch (const std::exception &error) {
            processesLog.Write(kLogError, QStringLiteral("LoadProcessCheckList"), ExceptionMessage(error));
        }
    }
    pnlCmdCheckList->setVisible(false);
    loadingCheckList_ = false;
}

// The box has already changed when this runs. Without permission it is turned back, under the
// loading flag so that the correction doesn't call this method again. With permission the save
// panel appears, except for a closed process, which SaveCheckList would turn away.
void TfrmProcessos::CheckListClicked(QTreeWidgetItem *item)
{
    if (loadingCheckList_)
        return;
    if (!may11_) {
        Permitted(11, true);  // the no-permission dialog
        loadingCheckList_ = true;
        CmListView->SetChecked(item, !CmListView->Checked(item));
        loadingCheckList_ = false;
        return;
    }
    if (!CurrentClosed())
        pnlCmdCheckList->setVisible(true);
}

void TfrmProcessos::CancelCheckList()
{
    if (ConfirmManager(QStringLiteral("Deseja realmente cancelar as alterações?")))
        LoadProcessCheckList();
}

// Logs the conflict and returns the user's answer; reloading is left to the caller, which rolls
// back before asking.
bool TfrmProcessos::OfferReload(const ERecordChanged &changed, const QString &what)
{
    processesLog.Write(kLogWarning, QStringLiteral("OfferReload"), changed.Message() + QLatin1Char(' ') + changed.Detail());
    return ShowMessageBox(QStringLiteral("Aviso"),
                          changed.Message() + QStringLiteral("\n\nDeseja recarregar ") + what + QStringLiteral(" agora?"),
                          BoxIcon::Warning, BoxButtons::YesNo, 1) == BoxResult::Yes;
}

// Compares each box with its state at loading and passes on the differences. A new tick is named
// by its item, an undone one by the tick's own ID: item 12 newly ticked puts 12 in tick, and a row
// loaded with tick 57 and now empty puts 57 in untick. A box changed and changed back appears in
// neither.
void TfrmProcessos::SaveCheckList()
{
    const int id = CurrentProcessId();
    if (id <= 0 || CurrentClosed())
        return;
    // Only what the user changed: the items ticked since the load and the ticks then shown that
    // are unticked now.
    QList<int> tick, untick;
    for (int i = 0; i < CmListView->ItemCount(); ++i) {
        TListItem *item = CmListView->Item(i);
        const bool before = item->data(0, Qt::UserRole + 1).toBool();
        const bool now = CmListView->Checked(item);
        if (now && !before)
            tick << item->data(0, Qt::UserRole).toInt();
        else if (!now && before)
            untick << item->data(0, Qt::UserRole + 2).toInt();
    }
    // Taken before the save, to be compared with the count after PROCESSO_EVE is read again. A
    // save that leaves the number of progress entries the same sends nothing.
    const int entriesBefore = dmTarvix->PROCESSO_EVE->RecordCount();
    try {
        TCmSQLGlobals *g = ManagerGlobals();
        SaveProcessTicks(OrvIBTransaction, id, g ? g->UsuarioID() : 0, tick, untick);
        // The retaining commit stores the ticks but keeps the transaction going, so the data sets
        // opened in it can still be used.
        OrvIBTransaction->CommitRetaining();
    } catch (const ERecordChanged &changed) {
        OrvIBTransaction->RollbackRetaining();
        if (OfferReload(changed, QStringLiteral("o check list")))
            LoadProcessCheckList();
        return;  // not reloaded: the user's ticks and the panel stay
    } catch (const std::exception &error) {
        OrvIBTransaction->RollbackRetaining();
        processesLog.Write(kLogError, QStringLiteral("SaveCheckList"), ExceptionMessage(error));
        ShowMessageBox(QStringLiteral("Aviso"),
                       QStringLiteral("Não foi possível gravar o check list:\n") + ExceptionMessage(error),
                       BoxIcon::Warning);
        return;  // the panel stays shown
    }
    // Needed after a save as well: the new ticks now have IDs, and the state at loading must match
    // what is stored, or the next save would send the same changes again.
    LoadProcessCheckList();
    dmTarvix->PROCESSO_EVE->Close();
    dmTarvix->PROCESSO_EVE->Open();
    if (dmTarvix->PROCESSO_EVE->RecordCount() != entriesBefore)
        Send(id);
    pnlCmdCheckList->setVisible(false);
}

// The new process's ID is read before the form is destroyed, and the list is refreshed before it
// is searched. A new process that the filter excludes isn't found, so the list then stays where
// the refresh left it.
void TfrmProcessos::NewProcess()
{
    if (!Permitted(10, false)) {
        Permitted(10, true);
        return;
    }
    // The process window posts in a transaction of its own; PROCESSO goes back to this window's
    // transaction when it closes, and is read again here.
    TFormPtr<TfrmCadProcesso> form(CreateForm<TfrmCadProcesso>(this));
    form->SetProcess(true, 0, false);
    form->ShowModal();
    const int id = form->ProcessId();
    form.reset();
    RefreshProcessList();
    if (id > 0)
        dmTarvix->PROCESSO->LocateByID(id);
}

// Permission 10 opens the process for changes and 12 for viewing; either is enough to get in, and
// mayEdit tells the window which it is. The refusal dialog names 10 when both are missing.
void TfrmProcessos::ModifyProcess()
{
    const bool mayEdit = Permitted(10, false);
    const bool mayView = Permitted(12, false);
    if (!mayEdit && !mayView) {
        Permitted(10, true);
        return;
    }
    const int id = CurrentProcessId();
    if (id <= 0) {
        WarnManager(QStringLiteral("Não existe processo para alterar."));
        return;
    }
    // Remembered to tell whether the window changed it. Going from empty to "T", or back, sends
    // the process; other changes made there don't.
    const QString web = dmTarvix->PROCESSO->FieldByName(QStringLiteral("ENVIAR_WEB"))->AsString();
    TFormPtr<TfrmCadProcesso> form(CreateForm<TfrmCadProcesso>(this));
    form->SetActiveTransaction(OrvIBTransaction);
    form->SetProcess(mayEdit, id, true);
    form->ShowModal();
    form.reset();
    dmTarvix->PROCESSO->LocateByID(id);
    if (dmTarvix->PROCESSO->FieldByName(QStringLiteral("ENVIAR_WEB"))->AsString() != web)
        Send(id);
}

// Closing needs permission 10 or 11, reopening needs 10, so a user with 11 alone can close a
// process but not reopen it. The refusal dialog asks for 11 in the first case and 10 in the
// second.
void TfrmProcessos::CloseOrReopen()
{
    const bool closing = bbtEncerrar->text() == QLatin1String("Encerrar");
    const bool may10 = Permitted(10, false);
    const bool may11 = Permitted(11, false);
    if (closing ? !(may10 || may11) : !may10) {
        Permitted(closing ? 11 : 10, true);
        return;
    }
    const int id = CurrentProcessId();
    if (id <= 0) {
        WarnManager(closing ? QStringLiteral("Não existe processo para efetuar o encerramento.")
                     : QStringLiteral("Não existe processo para reabrir."));
        return;
    }
    if (!ConfirmManager(closing ? QStringLiteral("Deseja realmente encerrar este processo?")
                         : QStringLiteral("Deseja realmente reabrir este processo?")))
        return;
    TCmDataSet *process = dmTarvix->PROCESSO;
    // Each way out below must enable the controls again. The error paths do so before they show a
    // message, and the normal one after the list is back in place.
    process->DisableControls();
    try {
        SetProcessClosed(OrvIBTransaction, id, closing);
        OrvIBTransaction->CommitRetaining();
    } catch (const ERecordChanged &changed) {
        process->EnableControls();
        OrvIBTransaction->RollbackRetaining();
        if (OfferReload(changed, QStringLiteral("a lista de processos")))
            RefreshProcessList();
        return;
    } catch (const std::exception &error) {
        process->EnableControls();
        OrvIBTransaction->RollbackRetaining();
        processesLog.Write(kLogError, QStringLiteral("CloseOrReopen"), ExceptionMessage(error));
        ShowMessageBox(QStringLiteral("Aviso"),
                       (closing ? QStringLiteral("Não foi possível encerrar o processo:\n")
                                : QStringLiteral("Não foi possível reabrir o processo:\n")) +
                           ExceptionMessage(error),
                       BoxIcon::Warning);
        return;
    }
    process->Close();
    process->Open();
    // With the filter on "Em andamento" a process just closed is no longer in the list, so this
    // may find nothing. The sending below therefore uses the ID taken at the start and not the
    // current record.
    process->LocateByID(id);
    process->EnableControls();
    CurrentProcessChanged();
    Send(id);
}

// The inner block destroys the window before the commit, so nothing of it is still at work on the
// transaction. An exception undoes the entries and goes on to the caller. Otherwise whatever was
// done there is committed, and the process is sent without a test for changes.
void TfrmProcessos::EditProgress()
{
    if (!Permitted(11, true))
        return;
    const int id = CurrentProcessId();
    if (id <= 0)
        return;
    {
        TFormPtr<TfrmCadAndamentoProc> form(CreateForm<TfrmCadAndamentoProc>(this));
        form->SetActiveTransaction(OrvIBTransaction);
        try {
            form->ShowModal();
        } catch (...) {
            form.reset();
            OrvIBTransaction->RollbackRetaining();
            throw;
        }
    }
    OrvIBTransaction->CommitRetaining();
    LoadProcessCheckList();
    Send(id);
}

void TfrmProcessos::SendCurrentProcess()
{
    const int id = CurrentProcessId();
    if (id >= 1)
        Send(id);
}

// Each sending of this window passes here, with the options read in the constructor.
void TfrmProcessos::Send(int processId) { UploadProcess(processId, option_, this); }

void TfrmProcessos::PrintProcesses()
{
    TFormPtr<TfrmSelProcessos> dialog(CreateForm<TfrmSelProcessos>(this));
    TProcessFilter filter = CurrentFilter();
    filter.Status = rdgProcesso->ItemIndex();
    dialog->SetFromManager(filter);
    dialog->ShowModal();
}

// The visible save panel stands for unsaved ticks: CheckListClicked shows it, and loading the list
// hides it. Even after a yes the base class can still keep the window open.
bool TfrmProcessos::CloseQuery()
{
    if (pnlCmdCheckList->isVisible() &&
        ShowMessageBox(QStringLiteral("ATENÇÃO"),
                       QStringLiteral("Você alterou o check list e não gravou.\nDeseja realmente abandonar a tela sem "
                                      "gravar?"),
                       BoxIcon::Question, BoxButtons::YesNo) != BoxResult::Yes)
        return false;
    return TClsCustomDialog::CloseQuery();
}

// The filters are saved first, while the data sets are open; afterwards their IDs would come out
// as 0. A failure there is logged and doesn't stop the closing. PROCESSO is closed to take back
// its own SQL, and the sets are restored before the transaction they used is ended.
void TfrmProcessos::FormClose(TCloseAction &action)
{
    try {
        SaveStoredFilters();
    } catch (const std::exception &error) {
        processesLog.Write(kLogError, QStringLiteral("SaveStoredFilters"), ExceptionMessage(error));
    }
    if (opened_) {
        dmTarvix->PROCESSO->Close();
        dmTarvix->PROCESSO->SetSelectSQL(defaultSQL_);
        shared_.RestoreDataSets();
        opened_ = false;
    }
    // Saved work was committed as it was done, so this ends the reading and drops what was left
    // uncommitted.
    if (OrvIBTransaction->InTransaction())
        OrvIBTransaction->Rollback();
    action = TCloseAction::caFree;
}

} // namespace tarvix
