#include "registry/processes/frm_cad_tipo_processo.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

#include "controls/areas/cm_area.h"
#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/labels/key_link.h"
#include "controls/simple/cm_list_view.h"
#include "forms/locate/locate_form.h"
#include "forms/search/find_form.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/generator_floor.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/reconnect_once.h"
#include "framework/data/cm_datasource.h"
#include "framework/data/sql_values.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "framework/util/orvexception.h"
#include "framework/util/orvutils.h"
#include "platform/data/datasource.h"
#include "platform/data/params.h"
#include "registry/core/dm_tarvix.h"
#include "registry/processes/frm_cad_proc_script.h"
#include "registry/processes/process_controls.h"
#include "registry/processes/process_store.h"

namespace tarvix {

namespace {

void TypeError(TCmErrors &errors, const QString &message, const QString &field, const QString &control)
{
    AddEvalError(errors, message, {}, kEvalCode, kEvalError, field, control, &TfrmCadTipoProcesso::staticMetaObject);
}

void WarnCheckList(const QString &text) { ShowMessageBox(QStringLiteral("Aviso"), text, BoxIcon::Warning); }

// Each row of the check list keeps the PRIORIDADE its item was loaded with (invalid: null).
constexpr int kLoadedPriorityRole = Qt::UserRole + 1;

// The columns of an item, as Novo's type writes them again after a restart.
const char *const kItemColumns[] = {"ID", "PROCID", "TITULO", "PRIORIDADE", "DESCRICAO_AUTOMATICO",
                                    "DESCRICAO_ANDAMENTO", "DESCRICAO_TP_ANDAMENTO"};

// Runs `text` on the window's transaction, its parameters set by `bind`; the rows it changed.
qint64 RunTypeStatement(TOrvIBTransaction *transaction, const QString &text,
                        const std::function<void(TCmIBSQL &)> &bind = {})
{
    TCmIBSQL sql;
    sql.SetDatabase(transaction->DefaultDatabase());
    sql.SetTransaction(transaction);
    sql.SetSQL(text);
    if (bind)
        bind(sql);
    sql.ExecQuery();
    const qint64 rows = sql.RowsAffected();
    sql.Close();
    return rows;
}

} // namespace

TEvalCadTipoProcesso::TEvalCadTipoProcesso()
{
    AddRule(QStringLiteral("ID"), [](TEvalInfo &info, TCmErrors &errors) {
        if (EvalInfoText(info).trimmed().isEmpty()) {
            TypeError(errors, QStringLiteral("< TIPO PROCESSO > - Falta informar o código!"), QStringLiteral("ID"),
                      QStringLiteral("edtID"));
            return;
        }
        auto *data = qobject_cast<TCmDataSet *>(info.DataSet);
        const bool changed = info.DataSet && (info.DataSet->State() == dsInsert ||
                                              (info.Field && info.Field->OldValue() != info.Field->Value()));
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
    PROC->SetSelectSQL(QStringLiteral("select * from PROC P where exists (select 1 from PROC_SCRIPT S where S.PROCID "
                                      "= P.ID) order by P.NOME"));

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
    CmListView->SetCheckboxes(true);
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

void TfrmCadTipoProcesso::FormCreate()
{
    SetUseIDPrimaryKey(true);
    SetCaptions(QStringLiteral("Tipo Processo"), QStringLiteral("Tipos Processos"), gnMale);
    SetActiveDataSource(dmTarvix->dsPROC);
    AddDataSets({dmTarvix->PROC_SCRIPT, PROC});
    CMEVALUATE->GetEvalClass = [](TEvalClass &cls) { cls = EvalClassOf<TEvalCadTipoProcesso>(); };
    CmListView->Clear();
}

int TfrmCadTipoProcesso::RowItemId(const QTreeWidgetItem *row) { return row ? row->data(0, Qt::UserRole).toInt() : 0; }

void TfrmCadTipoProcesso::LoadCheckList()
{
    CmListView->Clear();
    TCmDataSet *items = dmTarvix->PROC_SCRIPT;
    items->Close();
    items->Open();
    if (!items->Active())
        return;
    for (items->First(); !items->Eof(); items->Next()) {
        TListItem *row = CmListView->AddItem(items->FieldByName(QStringLiteral("TITULO"))->AsString());
        row->setData(0, Qt::UserRole, items->FieldByName(QStringLiteral("ID"))->AsInteger());
        TField *priority = items->FieldByName(QStringLiteral("PRIORIDADE"));
        row->setData(0, kLoadedPriorityRole, priority->IsNull() ? QVariant() : QVariant(priority->AsInteger()));
    }
}

void TfrmCadTipoProcesso::NewRecord()
{
    TClsAreaDBForm::NewRecord();
    CmListView->Clear();
    // Posted at once so that items can be attached to it before the user confirms.
    TDataSet *types = dmTarvix->PROC;
    if (types->State() != dsInsert)
        return;
    types->DisableControls();
    try {
        types->Post();
        earlyPostedId_ = types->FieldByName(QStringLiteral("ID"))->AsInteger();
        SetAutoPosted(true);  // Cancelar reads the types again: the posted one goes with the rollback
        types->Edit();
    } catch (const std::exception &) {
        // The user completes and posts the type the usual way.
    }
    types->EnableControls();
}

void TfrmCadTipoProcesso::PostRecord()
{
    RecoverWorkLostWithTheServer();
    TClsAreaDBForm::PostRecord();
    earlyPostedId_ = 0;
    if (const int begun = std::exchange(renumberedFrom_, 0))
        ShowMessageBox(Caption(),
                       QStringLiteral("O número %1, dado a este registro ao incluí-lo, foi usado por outro registro "
                                      "enquanto este era digitado. O registro foi gravado com o número %2.")
                           .arg(begun)
                           .arg(dmTarvix->PROC->FieldByName(QStringLiteral("ID"))->AsInteger()),
                       BoxIcon::Information);
    // The order the save wrote is what the items are read with from now on: the next Remover
    // or Gravar compares with it, not with the order they had before.
    LoadCheckList();
}

void TfrmCadTipoProcesso::RecoverWorkLostWithTheServer()
{
    TOrvIBTransaction *transaction = ActiveTransaction();
    if (!transaction || (earlyPostedId_ != 0 && dmTarvix->PROC->State() != dsEdit))
        return;
    bool lost = false;
    bool typeHeld = true;
    try {
        RunInTransactionReconnectingOnce(transaction, [&] {
            TCmIBSQL sql;
            sql.SetDatabase(transaction->DefaultDatabase());
            sql.SetTransaction(transaction);
            // This window's own uncommitted row, never another workstation's type stored under
            // the same number after the server gave it again.
            sql.SetSQL(QStringLiteral("select count(*) from PROC where ID = :ID and RDB$RECORD_VERSION = "
                                      "CURRENT_TRANSACTION"));
            sql.ParamByName(QStringLiteral("ID")).SetAsInteger(earlyPostedId_);
            sql.ExecQuery();
            typeHeld = earlyPostedId_ == 0 || sql.Fields(0).AsInteger() > 0;
            sql.Close();
        });
    } catch (const std::exception &error) {
        // The lost connection held the transaction's work: this error tells it.
        if (!IsConnectionLostError(error))
            throw;
        lost = true;
        typeHeld = earlyPostedId_ == 0;
    }
    if (!typeHeld) {
        RestoreEarlyPostedType();
        return;
    }
    if (!lost)
        return;
    LoadCheckList();
    ShowMessageBox(QStringLiteral("Aviso"),
                   QStringLiteral("A conexão com o servidor do banco de dados foi perdida e refeita. As alterações do "
                                  "check list ainda não gravadas (itens adicionados, alterados, removidos ou copiados) "
                                  "foram perdidas: a lista mostra agora o que está gravado. O tipo de processo continua "
                                  "em edição; confira o check list e grave novamente."),
                   BoxIcon::Warning);
    Abort();
}

void TfrmCadTipoProcesso::RestoreEarlyPostedType()
{
    // The items attached since Novo went with the type: all of the type's items on screen.
    TCmDataSet *items = dmTarvix->PROC_SCRIPT;
    QList<QVariantList> held;
    // The log rows of the items went with the server as well: each is written again with its item,
    // as the item's window writes an insertion.
    QStringList itemLogs;
    if (items->Active() && items->State() == dsBrowse)
        for (items->First(); !items->Eof(); items->Next()) {
            QVariantList values;
            for (const char *column : kItemColumns)
                values << items->FieldByName(QLatin1String(column))->Value();
            // Written in the order shown: an item written again under another number keeps its place.
            int shownAt = int(held.size());
            for (int i = 0; i < CmListView->ItemCount(); ++i)
                if (RowItemId(CmListView->Item(i)) == values[0].toInt())
                    shownAt = i;
            values[3] = shownAt;
            held << values;
            QString log = QStringLiteral("Item Inserido:");
            for (TField *f : items->Fields()) {
                const QString now = f->Visible() ? f->FormatValue(f->Value(), false) : QString();
                if (!now.isEmpty())
                    log += QLatin1Char('|') + f->DisplayLabel() + QStringLiteral(":>>") + now;
            }
            itemLogs << log + QLatin1Char('.');
        }
    const QVariant name = dmTarvix->PROC->FieldByName(QStringLiteral("NOME"))->OldValue();
    int type = earlyPostedId_;
    RunInTransactionReconnectingOnce(ActiveTransaction(), [&] {
        // Another workstation may have saved a type, or items, under the numbers this one was
        // given before the server went down: the next free ones are taken instead.
        const auto taken = [&](const QString &table, qint64 id) {
            TCmIBSQL sql;
            sql.SetDatabase(ActiveTransaction()->DefaultDatabase());
            sql.SetTransaction(ActiveTransaction());
            sql.SetSQL(QStringLiteral("select count(*) from %1 where ID = :ID").arg(table));
            sql.ParamByName(QStringLiteral("ID")).SetAsLargeInt(id);
            sql.ExecQuery();
            const bool there = sql.Fields(0).AsInteger() > 0;
            sql.Close();
            return there;
        };
        type = earlyPostedId_;
        if (taken(QStringLiteral("PROC"), type))
            type = int(NextFreeNumber(ActiveTransaction(), QStringLiteral("GEN_PROC_ID"), QStringLiteral("PROC"),
                                      QStringLiteral("ID")));
        RunTypeStatement(ActiveTransaction(), QStringLiteral("insert into PROC (ID, NOME) values (:ID, :NOME)"),
                         [&](TCmIBSQL &sql) {
                             sql.ParamByName(QStringLiteral("ID")).SetAsInteger(type);
                             sql.ParamByName(QStringLiteral("NOME")).SetValue(name);
                         });
        for (QVariantList &values : held) {
            if (taken(QStringLiteral("PROC_SCRIPT"), values[0].toLongLong()))
                values[0] = NextFreeNumber(ActiveTransaction(), QStringLiteral("GEN_PROC_SCRIPT_ID"),
                                           QStringLiteral("PROC_SCRIPT"), QStringLiteral("ID"));
            RunTypeStatement(ActiveTransaction(),
                             QStringLiteral("insert into PROC_SCRIPT (ID, PROCID, TITULO, PRIORIDADE, "
                                            "DESCRICAO_AUTOMATICO, DESCRICAO_ANDAMENTO, DESCRICAO_TP_ANDAMENTO) values "
                                            "(:ID, :PROCID, :TITULO, :PRIORIDADE, :DESCRICAO_AUTOMATICO, "
                                            ":DESCRICAO_ANDAMENTO, :DESCRICAO_TP_ANDAMENTO)"),
                             [&](TCmIBSQL &sql) {
                                 for (int c = 0; c < int(std::size(kItemColumns)); ++c) {
                                     TParam &param = sql.ParamByName(QLatin1String(kItemColumns[c]));
                                     if (values[c].isNull())
                                         param.Clear();
                                     else
                                         param.SetValue(values[c]);
                                 }
                                 sql.ParamByName(QStringLiteral("PROCID")).SetAsInteger(type);
                             });
        }
        if (ClsDBDataModule)
            for (const QString &log : itemLogs)
                ClsDBDataModule->LogUserAction(ActiveTransaction(), CaptionPrefix() + CaptionPlur(), Name(),
                                               ReplaceLineBreaks(log, QStringLiteral("</br>")), type);
        // The server that went down may give these numbers again: the next Novo and the next
        // item would meet the rows written here.
        RaiseGeneratorTo(ActiveTransaction(), QStringLiteral("GEN_PROC_ID"), type);
        qint64 lastItem = 0;
        for (const QVariantList &values : held)
            lastItem = std::max(lastItem, values[0].toLongLong());
        RaiseGeneratorTo(ActiveTransaction(), QStringLiteral("GEN_PROC_SCRIPT_ID"), lastItem);
    });
    if (type == earlyPostedId_) {
        LoadCheckList(); // the items as written again, in the order they were shown
        return;
    }
    // The type goes on being edited under its new number, with the name typed.
    TCmDataSet *types = dmTarvix->PROC;
    const QVariant typed = types->FieldByName(QStringLiteral("NOME"))->Value();
    types->DisableControls();
    try {
        types->Cancel();
        types->Close();
        types->Open();
        if (!types->LocateByID(type))
            RaiseOrvError(QStringLiteral("Não foi possível recuperar o tipo de processo gravado."));
        types->Edit();
        types->FieldByName(QStringLiteral("NOME"))->SetValue(typed);
    } catch (...) {
        types->EnableControls();
        throw;
    }
    types->EnableControls();
    if (renumberedFrom_ == 0)
        renumberedFrom_ = earlyPostedId_;
    earlyPostedId_ = type;
    LoadCheckList();
}

void TfrmCadTipoProcesso::CancelRecord()
{
    earlyPostedId_ = 0;
    renumberedFrom_ = 0;
    TClsAreaDBForm::CancelRecord();
    LoadCheckList();
}

void TfrmCadTipoProcesso::DeleteRecord()
{
    TClsAreaDBForm::DeleteRecord();
    if (dmTarvix->PROC->IsEmpty())
        CmListView->Clear();
}

void TfrmCadTipoProcesso::AfterOpenDataSets()
{
    TClsAreaDBForm::AfterOpenDataSets();
    LoadCheckList();
}

void TfrmCadTipoProcesso::RecordChanged()
{
    TClsAreaDBForm::RecordChanged();
    LoadCheckList();
}

bool TfrmCadTipoProcesso::GetCanPost()
{
    const bool can = TClsAreaDBForm::GetCanPost();
    if (can)
        RenumberCheckList();
    return can;
}

void TfrmCadTipoProcesso::RenumberCheckList()
{
    QList<int> moved;  // the rows whose position is not the priority they were loaded with
    for (int i = 0; i < CmListView->ItemCount(); ++i) {
        const QVariant loaded = CmListView->Item(i)->data(0, kLoadedPriorityRole);
        if (!loaded.isValid() || loaded.toInt() != i)
            moved << i;
    }
    TOrvIBTransaction *transaction = ActiveTransaction();
    if (moved.isEmpty() || !transaction)
        return;
    const QString savepoint = QStringLiteral("savepoint TIPO_PROCESSO_ORDEM");
    int refused = 0;  // the item another workstation changed or removed meanwhile
    RunInTransactionReconnectingOnce(transaction, [&] {
        refused = 0;
        RunTypeStatement(transaction, savepoint);
        try {
            for (int i : moved) {
                TListItem *row = CmListView->Item(i);
                const qint64 written = RunTypeStatement(
                    transaction,
                    QStringLiteral("update PROC_SCRIPT set PRIORIDADE = :PRIORIDADE where ID = :ID and PRIORIDADE is "
                                   "not distinct from :ANTERIOR"),
                    [&](TCmIBSQL &sql) {
                        sql.ParamByName(QStringLiteral("PRIORIDADE")).SetAsInteger(i);
                        sql.ParamByName(QStringLiteral("ID")).SetAsInteger(RowItemId(row));
                        const QVariant loaded = row->data(0, kLoadedPriorityRole);
                        TParam &before = sql.ParamByName(QStringLiteral("ANTERIOR"));
                        if (loaded.isValid())
                            before.SetAsInteger(loaded.toInt());
                        else
                            before.Clear();
                    });
                if (written == 0) {
                    refused = RowItemId(row);
                    break;
                }
            }
        } catch (...) {
            if (transaction->InTransaction()) {
                try {
                    RunTypeStatement(transaction, QStringLiteral("rollback to savepoint TIPO_PROCESSO_ORDEM"));
                } catch (const std::exception &) {
                    // The first failure is the one to tell.
                }
            }
            throw;
        }
        RunTypeStatement(transaction, refused != 0 ? QStringLiteral("rollback to savepoint TIPO_PROCESSO_ORDEM")
                                                   : QStringLiteral("release savepoint TIPO_PROCESSO_ORDEM only"));
    });
    if (refused != 0)
        RefuseCheckListChanged(QStringLiteral("PROC_SCRIPT %1: priority changed by another transaction").arg(refused));
    for (int i : moved)
        CmListView->Item(i)->setData(0, kLoadedPriorityRole, i);
}

void TfrmCadTipoProcesso::RefuseCheckListChanged(const QString &detail)
{
    const QString message = QStringLiteral(
        "O check list deste tipo de processo foi alterado por outra estação de trabalho depois que você o abriu. Nada "
        "foi gravado e a sua ordem continua na tela: recarregue o check list para trazer o que a outra estação gravou "
        "(o nome digitado é mantido) e grave novamente.");
    if (ClsDBDataModule)
        ClsDBDataModule->LogError(QStringLiteral("Tela: ") + Caption() + QStringLiteral(" Gravação recusada: ") +
                                  message + QLatin1Char(' ') + detail);
    if (ShowMessageBox(QStringLiteral("Aviso"), message + QStringLiteral("\n\nDeseja recarregar o check list agora?"),
                       BoxIcon::Warning, BoxButtons::YesNo, 1) == BoxResult::Yes)
        LoadCheckList();
    Abort();  // still editing
}

void TfrmCadTipoProcesso::MoveCheckListItem(int direction)
{
    TListItem *selected = CmListView->Selected();
    const int index = selected ? CmListView->indexOfTopLevelItem(selected) : -1;
    const int target = index + direction;
    if (index < 0 || target < 0 || target >= CmListView->ItemCount()) {
        CmListView->setFocus();
        return;
    }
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
        if (dmTarvix->PROC_SCRIPT->IsEmpty()) {
            WarnCheckList(QStringLiteral("Não existe check list para alterar."));
            return;
        }
    }
    RecoverWorkLostWithTheServer();
    TFormPtr<TfrmCadProcScript> item(CreateForm<TfrmCadProcScript>(this));
    item->SetActiveTransaction(ActiveTransaction());
    item->SetAllowCommit_RollBack(false);
    item->SetItem(edit ? RowItemId(CmListView->Selected()) : 0, edit);
    item->ShowModal();
    item.reset();
    LoadCheckList();
}

void TfrmCadTipoProcesso::RemoveItem()
{
    if (!CmListView->Selected()) {
        WarnCheckList(QStringLiteral("Selecione um item na lista para remover."));
        return;
    }
    TCmDataSet *items = dmTarvix->PROC_SCRIPT;
    if (items->IsEmpty()) {
        WarnCheckList(QStringLiteral("Não existe check list para remover."));
        return;
    }
    const int id = RowItemId(CmListView->Selected());
    RecoverWorkLostWithTheServer();
    if (items->LocateByID(id))
        items->Delete();
    LoadCheckList();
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
    RecoverWorkLostWithTheServer();
    const int count = tarvix::CopyCheckList(ActiveTransaction(), fromType,
                                            dmTarvix->PROC->FieldByName(QStringLiteral("ID"))->AsInteger());
    LoadCheckList();
    ShowMessageBox(QStringLiteral("Confirmação"),
                   QStringLiteral("Foram copiados (") + QString::number(count) + QStringLiteral(") itens com sucesso."),
                   BoxIcon::Warning);
}

} // namespace tarvix
