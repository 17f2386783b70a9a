/*
 * Edits a process type and its check list as one record. The list lives in two places tied by the
 * key CHAVE: CHECKLIST holds the values of the items, and the rows of CmListView hold their order.
 * LoadCheckList fills both through ShowCheckList; adding, editing, removing, moving and copying
 * then change this pair, and ShownCheckList joins the two again when checkListRows_ asks for the
 * items. After a save, a delete or a change of record the stored items are read again in browse
 * state alone, so unsaved items survive while the type is being edited.
 */
#include "registry/processes/frm_cad_tipo_processo.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "controls/areas/cm_area.h"
#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/labels/key_link.h"
#include "controls/simple/cm_list_view.h"
#include "forms/locate/locate_form.h"
#include "forms/search/find_form.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_datasource.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/sql_values.h"
#include "framework/ui/orvmessage.h"
#include "platform/data/datasource.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"
#include "registry/core/dm_tarvix.h"
#include "registry/processes/frm_cad_proc_script.h"
#include "registry/processes/process_controls.h"

namespace tarvix {

namespace {

void TypeError(TCmErrors &errors, const QString &message, const QString &field, const QString &control)
{
    AddEvalError(errors, message, {}, kEvalCode, kEvalError, field, control, &TfrmCadTipoProcesso::staticMetaObject);
}

void WarnCheckList(const QString &text) { ShowMessageBox(QStringLiteral("Aviso"), text, BoxIcon::Warning); }

} // namespace

TEvalCadTipoProcesso::TEvalCadTipoProcesso()
{
    AddRule(QStringLiteral("ID"), [](TEvalInfo &info, TCmErrors &errors) {
        if (EvalInfoText(info).trimmed().isEmpty()) {
            TypeError(errors, QStringLiteral("< TIPO PROCESSO > - Falta informar o código!"), QStringLiteral("ID"),
                      QStringLiteral("edtID"));
            return;
        }
        // A new type's number is the one the program gave it at Novo (the field takes no typing):
        // when another workstation saved that number meanwhile, the save takes the next free one
        // and says so, so only a changed number of a stored type is refused here.
        auto *data = qobject_cast<TCmDataSet *>(info.DataSet);
        // True for a stored type (dsEdit) whose number differs from the one it was read with.
        // Without the comparison, a type kept at number 7 could be found in PROC as itself and
        // refused as a duplicate.
        const bool changed = info.DataSet && info.DataSet->State() == dsEdit && info.Field &&
                             info.Field->OldValue() != info.Field->Value();
        if (data && changed &&
            RecordExistsInTable(data, QStringLiteral("ID"), QStringLiteral("PROC"), QStringLiteral("ID")))
            TypeError(errors, QStringLiteral("< TIPO PROCESSO > - Este código de Tipo de Processo já existe!"),
                      QStringLiteral("ID"), QStringLiteral("edtID"));
    });
    AddRule(QStringLiteral("NOME"), [](TEvalInfo &info, TCmErrors &errors) {
        if (EvalInfoText(info).trimmed().isEmpty())
            TypeError(errors, QStringLiteral("< TIPO PROCESSO > - Falta informar o nome.!"), QStringLiteral("NOME"),
                      QStringLiteral("edtNome"));
    });
}

TfrmCadTipoProcesso::TfrmCadTipoProcesso(QWidget *owner) : TClsAreaDBForm(owner)
{
    SetName(QStringLiteral("frmCadTipoProcesso"));
    PROC = new TCmDataSet(this);
    PROC->SetName(QStringLiteral("PROC"));
    // Types without items are left out, as copying from one would add nothing.
    PROC->SetSelectSQL(QStringLiteral("select * from PROC P where exists (select 1 from PROC_SCRIPT S where S.PROCID "
                                      "= P.ID) order by P.NOME"));
    CHECKLIST = new TCmMemoryData(this);
    CHECKLIST->setObjectName(QStringLiteral("CHECKLIST"));
    CHECKLIST->FieldDefs().Add(QStringLiteral("CHAVE"), ftInteger);
    CHECKLIST->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    CHECKLIST->FieldDefs().Add(QStringLiteral("TITULO"), ftString, 128);
    CHECKLIST->FieldDefs().Add(QStringLiteral("PRIORIDADE"), ftInteger);
    CHECKLIST->FieldDefs().Add(QStringLiteral("DESCRICAO_AUTOMATICO"), ftString, 1);
    CHECKLIST->FieldDefs().Add(QStringLiteral("DESCRICAO_ANDAMENTO"), ftString, 255);
    CHECKLIST->FieldDefs().Add(QStringLiteral("DESCRICAO_TP_ANDAMENTO"), ftInteger);
    CHECKLIST->Open();

    auto *layout = new QVBoxLayout(Area);
    auto *fields = new QFormLayout;
    layout->addLayout(fields);
    edtID = AddFieldEdit(Area, fields, QStringLiteral("Cód. Tipo Processo"), dmTarvix->dsPROC, QStringLiteral("ID"),
                         QStringLiteral("edtID"));
    ShowAsReadOnly(edtID);
    edtNome = AddFieldEdit(Area, fields, QStringLiteral("Tipo Processo"), dmTarvix->dsPROC, QStringLiteral("NOME"),
                           QStringLiteral("edtNome"));

    auto *listRow = new QHBoxLayout;
    CmListView = new TCmListView(Area);
    CmListView->setObjectName(QStringLiteral("CmListView"));
    CmListView->AddColumn(QStringLiteral("Lista"), 420);
    // The one column reaches the list's right edge; widened to a longer item, it scrolls.
    CmListView->header()->setStretchLastSection(true);
    // A type's items carry no tick of their own (a process's ticks are the manager's): boxes here
    // would take a tick that nothing stores.
    CmListView->SetCheckboxes(false);
    // Titles are changed through the item window, which works on CHECKLIST; typing into a row
    // would alter the text on screen while the record kept the old title.
    CmListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    CmListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listRow->addWidget(CmListView, 1);
    auto *buttons = new QVBoxLayout;
    const auto button = [this, buttons](const QString &name, const QString &caption) {
        auto *b = new TCmButton(Area);
        b->setObjectName(name);
        b->setText(caption);
        buttons->addWidget(b);
        return b;
    };
    CmButton1 = button(QStringLiteral("CmButton1"), QStringLiteral("Adicionar..."));
    CmButton2 = button(QStringLiteral("CmButton2"), QStringLiteral("Editar..."));
    CmButton3 = button(QStringLiteral("CmButton3"), QStringLiteral("Remover..."));
    CmButton4 = button(QStringLiteral("CmButton4"), QString());
    CmButton4->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    CmButton5 = button(QStringLiteral("CmButton5"), QString());
    CmButton5->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    buttons->addStretch(1);
    listRow->addLayout(buttons);
    layout->addLayout(listRow, 1);
    Label1 = new QLabel(QStringLiteral("<a href=\"#\">Copiar check list de outro tipo de processo </a>"), Area);
    Label1->setObjectName(QStringLiteral("Label1"));
    MakeLinkKeyable(Label1);
    layout->addWidget(Label1);

    ConnectGuarded(CmButton1, &QAbstractButton::clicked, this, [this] { OpenItem(false); });
    ConnectGuarded(CmButton2, &QAbstractButton::clicked, this, [this] { OpenItem(true); });
    ConnectGuarded(CmButton3, &QAbstractButton::clicked, this, [this] { RemoveItem(); });
    ConnectGuarded(CmButton4, &QAbstractButton::clicked, this, [this] { MoveCheckListItem(-1); });
    ConnectGuarded(CmButton5, &QAbstractButton::clicked, this, [this] { MoveCheckListItem(+1); });
    ConnectGuarded(Label1, &QLabel::linkActivated, this, [this] { CopyCheckList(); });
    resize(640, 480);
}

// The type is edited through dmTarvix->dsPROC, while the check list takes part in the save through
// checkListRows_. Shown hands over the items as they stand on screen and Show puts a list of items
// back; both are set before DeclareRecordRows makes the rows known to the base class.
void TfrmCadTipoProcesso::FormCreate()
{
    SetUseIDPrimaryKey(true);
    SetCaptions(QStringLiteral("Tipo Processo"), QStringLiteral("Tipos Processos"), gnMale);
    SetActiveDataSource(dmTarvix->dsPROC);
    AddDataSets({dmTarvix->PROC_SCRIPT, PROC});
    CMEVALUATE->GetEvalClass = [](TEvalClass &cls) { cls = EvalClassOf<TEvalCadTipoProcesso>(); };
    CmListView->Clear();
    checkListRows_.Shown = [this] { return ShownCheckList(); };
    checkListRows_.Show = [this](const QList<TCheckListItem> &items) { ShowCheckList(items); };
    checkListRows_.Tela = CaptionPrefix() + QStringLiteral("Check List's");
    checkListRows_.FormName = QStringLiteral("frmCadProcScript");
    DeclareRecordRows(&checkListRows_);
}

int TfrmCadTipoProcesso::RowItemId(const QTreeWidgetItem *row) { return row ? row->data(0, Qt::UserRole).toInt() : 0; }

int TfrmCadTipoProcesso::TypeOnScreen() const
{
    // This is the shared PROC of dmTarvix, with the type being edited, and not this window's own
    // PROC member, which lists the types to copy from. A closed or empty set gives 0.
    TDataSet *types = dmTarvix->PROC;
    return types->Active() && !types->IsEmpty() ? types->FieldByName(QStringLiteral("ID"))->AsInteger() : 0;
}

// Replaces what is on screen by the stored items, so callers that may hold unsaved ones test for
// dsBrowse first. Without a transaction and its database nothing can be read, and the list is
// shown empty.
void TfrmCadTipoProcesso::LoadCheckList()
{
    TOrvIBTransaction *transaction = ActiveTransaction();
    if (!transaction || !transaction->DefaultDatabase()) {
        checkListRows_.ForgetRead();
        ShowCheckList({});
        return;
    }
    ShowCheckList(checkListRows_.Read(transaction, TypeOnScreen()));
}

// Makes one record and one row for each item, in the order given, sharing a key. A stored item
// uses its ID; a new one takes the next number below lastNewKey_. With IDs 12, 0 and 0 and the
// counter at 0, the keys are 12, -1 and -2, and the next new item gets -3. The counter keeps
// running from call to call, so new items added later don't clash with these.
void TfrmCadTipoProcesso::ShowCheckList(const QList<TCheckListItem> &items)
{
    const TControlsHold hold(CHECKLIST);
    CHECKLIST->EmptyTable();
    CmListView->Clear();
    for (const TCheckListItem &item : items) {
        const int key = item.ID > 0 ? item.ID : --lastNewKey_;
        CHECKLIST->Append();
        CHECKLIST->FieldByName(QStringLiteral("CHAVE"))->SetAsInteger(key);
        CHECKLIST->FieldByName(QStringLiteral("ID"))->SetAsInteger(item.ID);
        CHECKLIST->FieldByName(QStringLiteral("TITULO"))->SetAsString(item.TITULO);
        CHECKLIST->FieldByName(QStringLiteral("PRIORIDADE"))->SetValue(item.PRIORIDADE);
        CHECKLIST->FieldByName(QStringLiteral("DESCRICAO_AUTOMATICO"))->SetValue(item.DESCRICAO_AUTOMATICO);
        CHECKLIST->FieldByName(QStringLiteral("DESCRICAO_ANDAMENTO"))->SetValue(item.DESCRICAO_ANDAMENTO);
        CHECKLIST->FieldByName(QStringLiteral("DESCRICAO_TP_ANDAMENTO"))->SetValue(item.DESCRICAO_TP_ANDAMENTO);
        CHECKLIST->Post();
        CmListView->AddItem(item.TITULO)->setData(0, Qt::UserRole, key);
    }
}

// Walks the rows and not CHECKLIST, because moving an item changes its row alone. The row's index
// becomes PRIORIDADE: with B moved above A, B gets 0 and A gets 1, whatever was loaded. The
// lookups move the cursor of CHECKLIST, although the method is const.
QList<TCheckListItem> TfrmCadTipoProcesso::ShownCheckList() const
{
    QList<TCheckListItem> items;
    const auto value = [this](const char *field) {
        TField *f = CHECKLIST->FieldByName(QLatin1String(field));
        return f->IsNull() ? QVariant() : f->Value();
    };
    for (int i = 0; i < CmListView->ItemCount(); ++i) {
        if (!CHECKLIST->Locate(QStringLiteral("CHAVE"), RowItemId(CmListView->Item(i))))
            continue;
        TCheckListItem item;
        item.ID = CHECKLIST->FieldByName(QStringLiteral("ID"))->AsInteger();
        item.TITULO = CHECKLIST->FieldByName(QStringLiteral("TITULO"))->AsString();
        item.PRIORIDADE = i;
        item.DESCRICAO_AUTOMATICO = value("DESCRICAO_AUTOMATICO");
        item.DESCRICAO_ANDAMENTO = value("DESCRICAO_ANDAMENTO");
        item.DESCRICAO_TP_ANDAMENTO = value("DESCRICAO_TP_ANDAMENTO");
        items << item;
    }
    return items;
}

// Indexes the rows by key first, so a known item gets its title refreshed and keeps its place, and
// an unknown one gets a row at the end. Refilling the list in record order would lose the moves
// made by the user, which CHECKLIST doesn't hold.
void TfrmCadTipoProcesso::SyncListWithItems()
{
    QHash<int, TListItem *> rows;
    for (int i = 0; i < CmListView->ItemCount(); ++i)
        rows.insert(RowItemId(CmListView->Item(i)), CmListView->Item(i));
    const TControlsHold hold(CHECKLIST);
    for (CHECKLIST->First(); !CHECKLIST->Eof(); CHECKLIST->Next()) {
        TField *key = CHECKLIST->FieldByName(QStringLiteral("CHAVE"));
        if (key->IsNull() || key->AsInteger() == 0) {
            // An item the item window has just added.
            CHECKLIST->Edit();
            // The key has to be set before a row is made: two new items left at 0 could not be
            // told apart when a row's record is located.
            key->SetAsInteger(--lastNewKey_);
            CHECKLIST->FieldByName(QStringLiteral("ID"))->SetAsInteger(0);
            CHECKLIST->Post();
        }
        const QString title = CHECKLIST->FieldByName(QStringLiteral("TITULO"))->AsString();
        if (TListItem *row = rows.value(key->AsInteger()))
            row->setText(0, title);
        else
            CmListView->AddItem(title)->setData(0, Qt::UserRole, key->AsInteger());
    }
}

void TfrmCadTipoProcesso::NewRecord()
{
    TClsAreaDBForm::NewRecord();
    ShowCheckList({});
}

void TfrmCadTipoProcesso::PostRecord()
{
    // The items go with the type (its record rows), under its final number.
    TClsAreaDBForm::PostRecord();
    // A type still in insert or edit state was not stored, and reading now would replace its
    // unsaved items. After a completed save the reading brings the new items back with their
    // stored IDs as keys.
    if (State() == dsBrowse)
        LoadCheckList();
}

// There is no state test here: cancelling means dropping the unsaved items, so the stored list is
// read in either case.
void TfrmCadTipoProcesso::CancelRecord()
{
    TClsAreaDBForm::CancelRecord();
    LoadCheckList();
}

void TfrmCadTipoProcesso::DeleteRecord()
{
    TClsAreaDBForm::DeleteRecord();
    if (State() == dsBrowse)
        LoadCheckList();
}

void TfrmCadTipoProcesso::AfterOpenDataSets()
{
    TClsAreaDBForm::AfterOpenDataSets();
    LoadCheckList();
}

void TfrmCadTipoProcesso::RecordChanged()
{
    TClsAreaDBForm::RecordChanged();
    // While a type is typed its items are the ones on screen.
    if (State() == dsBrowse)
        LoadCheckList();
}

// Moves the row and leaves CHECKLIST alone; the new order counts once ShownCheckList numbers the
// rows. The selection is tested apart from the target, because without one index is -1 and moving
// down would give 0, a position that may exist. In a list of three, index 2 and +1 give 3, past
// the end, so nothing moves.
void TfrmCadTipoProcesso::MoveCheckListItem(int direction)
{
    TListItem *selected = CmListView->Selected();
    const int index = selected ? CmListView->indexOfTopLevelItem(selected) : -1;
    const int target = index + direction;
    if (index < 0 || target < 0 || target >= CmListView->ItemCount()) {
        CmListView->setFocus();
        return;
    }
    // The row belongs to this code until the insert gives it back to the list, and its key travels
    // with it. The target needs no correction: of three rows, moving index 1 down leaves two, and
    // inserting at 2 puts it last.
    TListItem *row = CmListView->takeTopLevelItem(index);
    CmListView->insertTopLevelItem(target, row);
    CmListView->setFocus();
    CmListView->setCurrentItem(row);
}

void TfrmCadTipoProcesso::OpenItem(bool edit)
{
    if (edit) {
        if (!CmListView->Selected()) {
            WarnCheckList(QStringLiteral("Selecione um item na lista para editar."));
            return;
        }
        if (CHECKLIST->IsEmpty()) {
            WarnCheckList(QStringLiteral("Não existe check list para alterar."));
            return;
        }
        if (!CHECKLIST->Locate(QStringLiteral("CHAVE"), RowItemId(CmListView->Selected())))
            return;
    }
    TFormPtr<TfrmCadProcScript> item(CreateForm<TfrmCadProcScript>(this));
    item->SetActiveTransaction(ActiveTransaction());
    // The item window works inside this window's transaction and may not end it, since the items
    // are committed together with the type.
    item->SetAllowCommit_RollBack(false);
    item->SetItem(edit ? RowItemId(CmListView->Selected()) : 0, edit);
    item->ShowModal();
    item.reset();
    SyncListWithItems();
}

void TfrmCadTipoProcesso::RemoveItem()
{
    TListItem *selected = CmListView->Selected();
    if (!selected) {
        WarnCheckList(QStringLiteral("Selecione um item na lista para remover."));
        return;
    }
    if (CHECKLIST->IsEmpty()) {
        WarnCheckList(QStringLiteral("Não existe check list para remover."));
        return;
    }
    // The record goes before the row, because its key is read from the row. Deleting a tree item
    // also takes it out of the list.
    if (CHECKLIST->Locate(QStringLiteral("CHAVE"), RowItemId(selected)))
        CHECKLIST->Delete();
    delete selected;
}

void TfrmCadTipoProcesso::CopyCheckList(int fromType)
{
    if (fromType <= 0) {
        PROC->Close();
        PROC->Open();
        if (!TClsFindForm::Execute(PROC, QStringLiteral("ID;NOME"),
                                   QStringLiteral("Selecione Tipo Processo que deseja copiar"),
                                   &TClsLocateForm::staticMetaObject, nullptr))
            return;
        fromType = PROC->FieldByName(QStringLiteral("ID"))->AsInteger();
    }
    // Appended after the last item, in the source's order, as new items of this type.
    QList<TCheckListItem> items = ShownCheckList();
    const QList<TCheckListItem> copies = CheckListCopies(ActiveTransaction(), fromType);
    items += copies;
    // The joined list is shown anew, so items with ID 0 get fresh negative keys. With three items
    // on screen and two copies, the copies land on rows 3 and 4, which ShownCheckList later makes
    // their PRIORIDADE.
    ShowCheckList(items);
    ShowMessageBox(QStringLiteral("Confirmação"),
                   QStringLiteral("Foram copiados (") + QString::number(copies.size()) +
                       QStringLiteral(") itens com sucesso."),
                   BoxIcon::Warning);
}

} // namespace tarvix
