/*
 * Runs a window that edits the records of one active data set, from opening to closing. Showing it
 * opens the first registered data set directly and the others through TCmThread, whose busy flag
 * the record operations wait on. Hooks on the active data set validate a post, build its log text
 * and have the text written with the record. Posting, cancelling and deleting end in a commit or
 * rollback when the window manages its own transaction. Closing returns the borrowed data sets to
 * the transactions they came with, and so does destruction when the window was never closed.
 */
#include "forms/data/tavin_db_form.h"

#include <optional>
#include <utility>

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QMenu>
#include <QRegularExpression>

#include "controls/areas/cm_area.h"
#include "controls/buttons/cm_button.h"
#include "controls/common/typing_fields.h"
#include "controls/edits/tavin_custom.h"
#include "forms/data/find_seam.h"
#include "forms/data/reload_offer.h"
#include "forms/validation/cm_evaluate.h"
#include "forms/validation/errors_form.h"
#include "framework/app/guarded_slots.h"
#include "framework/app/orv_application.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/cm_timer.h"
#include "framework/data/db_module_hooks.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/record_rows.h"
#include "framework/data/sql_text.h"
#include "framework/data/sql_values.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "framework/util/orvexception.h"
#include "framework/util/orvutils.h"
#include "platform/core/exception_message.h"
#include "platform/data/datasource.h"
#include "platform/data/fields.h"

namespace tarvix {

namespace {

void LogError(const QString &text)
{
    if (ClsDBDataModule)
        ClsDBDataModule->LogError(text);
}

bool MainConnected()
{
    IDBModuleHooks *hooks = DBModuleHooks();
    // A connection the server dropped connects again at the next action.
    return hooks && hooks->MainDatabase() && hooks->MainDatabase()->InUse();
}

// The text of a field's stored value: the value itself outside editing.
// A coded value is logged by its line, as the lists show it.
QString OldText(TField *field)
{
    return field->LineOfText(field->FormatValue(field->OldValue(), false));
}

QString NewText(TField *field)
{
    return field->LineOfText(field->FormatValue(field->Value(), false));
}

// The fields a record's log line names: those the table stores. A calculated or looked-up field
// only shows what a stored one holds; so does a column the query computes (a count of other
// rows), which is the one column without a table where the others name theirs.
bool Logged(const TField *field)
{
    if (!field->Visible() || field->FieldKind() != fkData)
        return false;
    if (!field->Origin().isEmpty())
        return true;
    // One field with an origin is enough to shut out those without. Where no field names an
    // origin, that test tells nothing, so the visible data fields are all logged.
    for (const TField *other : field->DataSet()->Fields())
        if (!other->Origin().isEmpty())
            return false;
    return true;
}

// 0 means there is no record to name: no data set, a closed one, no ID field, or an ID still null.
int RecordIdOf(TDataSet *dataSet)
{
    if (!dataSet || !dataSet->Active())
        return 0;
    TField *id = dataSet->FindField(QStringLiteral("ID"));
    return id && !id->IsNull() ? id->AsInteger() : 0;
}

// A savepoint around a deletion and its log row: Undo takes the deletion back when the log row
// is refused. Set in the transaction's own connection, so a connection taken up again on the
// way sets it anew.
class TDeletionSavepoint {
public:
    // A savepoint can only live inside a transaction, so one is started when none runs. If the
    // statement fails the constructor throws, and the destructor then never runs for this object.
    explicit TDeletionSavepoint(TOrvIBTransaction *transaction) : transaction_(transaction)
    {
        if (!transaction_->InTransaction())
            transaction_->StartTransaction();
        Run(QStringLiteral("savepoint TARVIX_DELETION"));
        set_ = true;
    }
    ~TDeletionSavepoint()
    {
        // Covers the paths that did not call Release. After Undo the flag is still up, because
        // rolling back to a savepoint keeps the savepoint itself, which is released here. An
        // exception must not leave a destructor, so a failure is swallowed.
        if (set_ && transaction_ && transaction_->InTransaction() && !transaction_->Died()) {
            try {
                Run(QStringLiteral("release savepoint TARVIX_DELETION only"));
            } catch (const std::exception &) {
                // The savepoint goes with the transaction's end anyway.
            }
        }
    }
    TDeletionSavepoint(const TDeletionSavepoint &) = delete;
    TDeletionSavepoint &operator=(const TDeletionSavepoint &) = delete;

    // Whether the deletion was taken back.
    bool Undo()
    {
        // False means nothing was taken back here: the transaction is gone, has ended or died, or
        // the statement failed. DeleteRecord uses the answer to decide whether the data sets need
        // reading again.
        if (!set_ || !transaction_ || !transaction_->InTransaction() || transaction_->Died())
            return false;
        try {
            Run(QStringLiteral("rollback to savepoint TARVIX_DELETION"));
        } catch (const std::exception &) {
            return false;
        }
        return true;
    }
    void Release()
    {
        // The flag drops before the statement runs, so a failing release is reported once to the
        // caller and the destructor does not try it a second time.
        if (std::exchange(set_, false))
            Run(QStringLiteral("release savepoint TARVIX_DELETION only"));
    }

private:
    void Run(const QString &sql)
    {
        TCmIBSQL statement;
        statement.SetDatabase(transaction_->DefaultDatabase());
        statement.SetTransaction(transaction_);
        statement.ExecuteText(sql);
        statement.Close();
    }

    // Turns null if the transaction is destroyed first, which the destructor and Undo test before
    // using it.
    QPointer<TOrvIBTransaction> transaction_;
    bool set_ = false;
};

// The log text of a record saved under another number than the one it was begun with: the key
// field's entry names the number it got.
QString LogWithFinalNumber(const QString &text, TDataSet *dataSet)
{
    // Only the insert form of the log text can match here. With a null value formatted as empty
    // text, a record begun as 120 and saved as 121 has "|Código:>>120" turned into
    // "|Código:>>121".
    auto *cm = qobject_cast<TCmDataSet *>(dataSet);
    if (!cm || !cm->RenumberedKey() || text.isEmpty())
        return text;
    const auto [begun, saved] = *cm->RenumberedKey();
    QString result = text;
    for (TField *field : dataSet->Fields()) {
        const TFieldType type = field->DataType();
        // The key field is found by its value: a visible whole-number field that now holds the
        // saved number. Another field that happens to hold the same number keeps its entry,
        // because the text searched for carries the number the record was begun with.
        if (!field->Visible() || field->IsNull() || (type != ftSmallint && type != ftInteger && type != ftLargeint) ||
            field->AsLargeInt() != saved)
            continue;
        const QString entry = QLatin1Char('|') + field->DisplayLabel() + QLatin1Char(':');
        result.replace(entry + field->FormatValue(QVariant(), false) + QStringLiteral(">>") +
                           field->FormatValue(field->Coerce(begun), false),
                       entry + field->FormatValue(QVariant(), false) + QStringLiteral(">>") +
                           field->FormatValue(field->Value(), false));
    }
    return result;
}

// The fields a deletion names its record by (its statement's OLD_ parameters), else ID, with the
// record's values of them: what finds the record again after the data set was read anew.
QPair<QString, QVariantList> RecordKeyOf(TDataSet *dataSet)
{
    // A delete statement ending in "where ID = :OLD_ID and ITEM = :OLD_ITEM" gives "ID;ITEM" and
    // two values, provided both fields exist in the data set. With no such parameter and no ID
    // field the names stay empty, which ShowRecordAgain takes as nothing to look for.
    QStringList names;
    if (auto *cm = qobject_cast<TCmDataSet *>(dataSet)) {
        static const QRegularExpression oldParam(QStringLiteral(":OLD_(\\w+)"), QRegularExpression::CaseInsensitiveOption);
        for (auto it = oldParam.globalMatch(cm->DeleteSQL()); it.hasNext();)
            if (const QString name = it.next().captured(1); dataSet->FindField(name) && !names.contains(name))
                names << name;
    }
    if (names.isEmpty() && dataSet->FindField(QStringLiteral("ID")))
        names << QStringLiteral("ID");
    QVariantList values;
    for (const QString &name : names)
        values << dataSet->FieldByName(name)->Value();
    return {names.join(QLatin1Char(';')), values};
}

// Shows the record named by `key` again, when the data set still has it.
void ShowRecordAgain(TDataSet *dataSet, const QPair<QString, QVariantList> &key)
{
    if (key.first.isEmpty() || !dataSet->Active() || dataSet->IsEmpty())
        return;
    // The data set may already stand on the record, and then it is not moved. A single key value
    // is passed bare, several as a list in the order of the names.
    const QPair<QString, QVariantList> now = RecordKeyOf(dataSet);
    if (now != key)
        dataSet->Locate(key.first, key.second.size() == 1 ? key.second.first() : QVariant(key.second));
}

// Opens a data set of the office database on `transaction` (shared open).
void OpenShared(TCmDataSet *dataSet, TOrvIBTransaction *transaction)
{
    // The transaction is changed only while the data set is closed, so an open one is closed
    // first.
    if (dataSet->Active())
        dataSet->Close();
    dataSet->SetTransaction(transaction);
    dataSet->OpenShared();
}

} // namespace

// ---------------------------------------------------------------- TCmControllerDataSets

void TCmControllerDataSets::AddDataSets(std::initializer_list<TDataSet *> dataSets)
{
    // The transaction noted here is the one RestoreDataSets puts back, so a data set has to be
    // added before it is opened on another. One that is not a TCmDataSet gets a null transaction
    // and is passed over by both opening and restoring.
    for (TDataSet *ds : dataSets) {
        auto *cm = qobject_cast<TCmDataSet *>(ds);
        entries_.append({ds, cm ? cm->Transaction() : nullptr});
    }
}

void TCmControllerDataSets::OpenDataSets(TOrvIBTransaction *transaction)
{
    transaction_ = transaction;
    OpenDataSets();
}

void TCmControllerDataSets::OpenDataSets()
{
    for (const TDataSetTransaction &e : entries_)
        if (e.DataSet)
            e.DataSet->DisableControls();
    // Run on both ways out of the loop, so that the disabling above is always matched and no
    // control stays frozen after a failed open.
    auto enableAll = [this] {
        for (const TDataSetTransaction &e : entries_)
            if (e.DataSet)
                e.DataSet->EnableControls();
    };
    for (const TDataSetTransaction &e : entries_) {
        auto *cm = qobject_cast<TCmDataSet *>(e.DataSet.data());
        if (!cm)
            continue;
        try {
            OpenShared(cm, transaction_);
        } catch (const std::exception &error) {
            LogError(QStringLiteral("Origem: TCmControllerDataSets.OpenDataSets DataSet: ") + cm->Name() +
                     QStringLiteral(" Erro: ") + ExceptionMessage(error));
            // The data sets opened before the failing one stay open on the shared transaction
            // until RestoreDataSets is called.
            enableAll();
            throw;
        }
    }
    enableAll();
}

void TCmControllerDataSets::RestoreDataSets()
{
    for (const TDataSetTransaction &e : entries_)
        if (e.DataSet)
            e.DataSet->DisableControls();
    for (const TDataSetTransaction &e : entries_) {
        auto *cm = qobject_cast<TCmDataSet *>(e.DataSet.data());
        if (!cm)
            continue;
        // The shared hold is given up first, and whether the data set is still active afterwards
        // decides the rest. In both branches the old transaction is set while the data set is
        // closed.
        cm->CloseShared();
        if (cm->Active()) {
            // Another user still holds it: it goes on in its own transaction.
            cm->Close();
            cm->SetTransaction(e.Transaction);
            cm->Open();
        } else {
            cm->SetTransaction(e.Transaction);
        }
    }
    for (const TDataSetTransaction &e : entries_)
        if (e.DataSet)
            e.DataSet->EnableControls();
}

// ---------------------------------------------------------------- TCmThread

TCmThread::TCmThread(bool *busyFlag, TMethod method, TClsTavinDBForm *form)
    : QObject(form), busy_(busyFlag), method_(std::move(method)), form_(form)
{
    *busy_ = true;
    // The flag is raised before Execute is handed over, so a WaitForLoader that follows already
    // sees it. The object is a child of the form and deletes itself at the end of Execute, which
    // is why the caller keeps no pointer to it.
    InvokeGuarded(this, &TCmThread::Execute);
}

void TCmThread::Execute()
{
    try {
        // The class itself starts no thread: the method is simply called from here, and not at all
        // once the form is gone.
        if (form_ && method_)
            method_();
    } catch (...) {
        // OpenActiveDataSet passes a flag that is a member of the form, so it may be written only
        // while the form exists. It drops before the error is handed on, so nothing that runs
        // during the error handling waits for a loader that has already ended.
        if (form_)
            *busy_ = false;
        deleteLater();
        TOrvApplication::HandleCurrentException(form_);
        return;
    }
    if (form_)
        *busy_ = false;
    deleteLater();
}

// ---------------------------------------------------------------- TClsTavinDBForm

TClsTavinDBForm::TClsTavinDBForm(QWidget *owner) : TClsTavinForm(owner)
{
    CMEVALUATE = new TCmEvaluate(this);
    CMEVALUATE->setObjectName(QStringLiteral("CMEVALUATE"));
}

TClsTavinDBForm::~TClsTavinDBForm()
{
    // BeforeDestruction normally has unhooked already and left the pointer null. This covers a
    // window destroyed without it, whose handlers would otherwise stay on the data set.
    if (hookedDataSet_)
        UnhookDataSet(hookedDataSet_);
}

void TClsTavinDBForm::Constructed()
{
    TClsTavinForm::Constructed();
    // While this is on, posting, cancelling, deleting, refreshing and closing end the transaction
    // themselves. A window that turns it off leaves the commit or rollback to whoever owns the
    // transaction.
    allowCommitRollBack_ = true;
}

void TClsTavinDBForm::AfterConstruction()
{
    TClsTavinForm::AfterConstruction();
    recordTimer_ = new TCmTimer(this);
    recordTimer_->setObjectName(QStringLiteral("RecordChangeTimer"));
    // The timer stays off until ScrollHandler starts it, so RecordChanged does not run through it
    // before the first scroll.
    recordTimer_->SetEnabled(false);
    recordTimer_->SetInterval(int(pendingInterval_ = 280));
    recordTimer_->OnTimer = [this](TCmTimer *) { TimerTick(); };
}

void TClsTavinDBForm::BeforeDestruction()
{
    // The order matters: the timer stops first so that no tick reaches a window being taken down,
    // and the handlers come off before the data sets are given back, since giving back can close
    // and reopen them. A window that was closed normally has an empty moved_ list, because
    // RestoreDataSets cleared it.
    if (recordTimer_)
        recordTimer_->SetEnabled(false);
    if (hookedDataSet_)
        UnhookDataSet(hookedDataSet_);
    hookedDataSet_ = nullptr;
    if (!moved_.isEmpty())
        GiveBackMoved();
    TClsTavinForm::BeforeDestruction();
}

TDataSetState TClsTavinDBForm::State() const
{
    TDataSet *ds = ActiveDataSet();
    return ds ? ds->State() : dsInactive;
}

void TClsTavinDBForm::SetAreaActive(bool value)
{
    // The flag also governs posting: DataSetBeforePost checks permission and validates only while
    // the area is active. Activating it over a data set that is merely browsing changes the flag
    // and nothing else.
    areaActive_ = value;
    if (!value) {
        LeaveEditMode();
    } else {
        const TDataSetState st = State();
        if (st == dsInsert || st == dsEdit) {
            // Typing, Enter, Tab and Esc go on from a field, whatever key started the editing: the
            // first field, unless the window's own EnterEditMode puts the focus in another.
            if (QWidget *first = FirstEditControl())
                first->setFocus(Qt::OtherFocusReason);
            EnterEditMode();
            // EnterEditMode may have moved the focus. Its choice stands if that control takes
            // typing; otherwise the first field gets the focus again.
            QWidget *placed = focusWidget();
            if (!placed || !TakesTyping(placed))
                if (QWidget *first = FirstEditControl())
                    first->setFocus(Qt::OtherFocusReason);
        }
    }
}

QWidget *TClsTavinDBForm::FirstEditControl()
{
    return FirstTypingField(this);
}

unsigned TClsTavinDBForm::IntervalRecordChange() const
{
    return recordTimer_ ? unsigned(recordTimer_->Interval()) : pendingInterval_;
}

void TClsTavinDBForm::SetIntervalRecordChange(unsigned ms)
{
    // The value is kept as well as passed on, so that IntervalRecordChange has an answer before
    // the timer exists.
    pendingInterval_ = ms;
    if (recordTimer_)
        recordTimer_->SetInterval(int(ms));
}

void TClsTavinDBForm::SetEnabledEvaluate(bool value)
{
    // Turning evaluation off also blocks ordinary posts, since DataSetBeforePost aborts while
    // enabledPost_ is false. ValidateFieldExit raises enabledPost_ just for the length of its own
    // post.
    enabledEvaluate_ = value;
    enabledPost_ = value;
}

TDataSet *TClsTavinDBForm::GetActiveDataSet() const
{
    return activeDataSource_ ? activeDataSource_->DataSet() : nullptr;
}

TClsTavinDBForm *TClsTavinDBForm::ChildOwner() const
{
    // Null for a window that is not a child form, or whose owner is not a data window. The logging
    // code takes a non-null result as the order to write under the owner's screen and record
    // number.
    if (!inherits("tarvix::TClsNavChildDBForm"))
        return nullptr;
    return qobject_cast<TClsTavinDBForm *>(Owner());
}

// ---------------------------------------------------------------- hooks

void TClsTavinDBForm::HookDataSet(TDataSet *ds)
{
    // The handlers found here are kept so that the window's own can call them and UnhookDataSet
    // can put them back. A handler assigned to the data set after this point is lost at unhooking.
    // The lambdas hold a guarded pointer because the data set can outlive the window.
    hookedDataSet_ = ds;
    previousBeforeEdit_ = ds->BeforeEdit;
    previousBeforePost_ = ds->BeforePost;
    previousAfterPost_ = ds->AfterPost;
    previousAfterScroll_ = ds->AfterScroll;
    QPointer<TClsTavinDBForm> self(this);
    ds->BeforeEdit = [self](TDataSet *d) {
        if (self)
            self->DataSetBeforeEdit(d);
    };
    ds->BeforePost = [self](TDataSet *d) {
        if (self)
            self->DataSetBeforePost(d);
    };
    ds->AfterPost = [self](TDataSet *d) {
        if (!self)
            return;
        // A data set of the office database wrote the line with the record (WriteRecordLog);
        // another has no database to refuse it.
        if (!qobject_cast<TCmDataSet *>(d))
            if (const QString text = LogWithFinalNumber(self->pendingPostLog_, d); !text.isEmpty())
                self->WriteChangeLog(text);
        // Cleared only after a successful post, so that the text of one record cannot be written
        // again with another.
        self->pendingPostLog_.clear();
        // Stored: the next change starts from what was just saved.
        self->blobSnapshot_.clear();
        self->DataSetAfterPost(d);
    };
    ds->AfterScroll = [self](TDataSet *d) {
        if (self)
            self->ScrollHandler(d);
    };
    // Rows declared before the data source was set are attached here; those declared later attach
    // themselves in DeclareRecordRows.
    if (auto *cm = qobject_cast<TCmDataSet *>(ds)) {
        for (TRecordRows *rows : recordRows_)
            cm->AddRecordRows(rows);
        previousWrittenWithRecord_ = cm->WrittenWithRecord();
        cm->SetWrittenWithRecord([self](TOrvIBTransaction *transaction) {
            if (self)
                self->WriteRecordLog(transaction);
        });
    }
}

// Called with the transaction of the save, so record and log line are stored or lost together. The
// number is corrected here and not when the text is built, because DataSetBeforePost runs before
// the record has its final number.
void TClsTavinDBForm::WriteRecordLog(TOrvIBTransaction *transaction)
{
    // Not taken: a save run again on a new connection writes it again.
    const QString text = LogWithFinalNumber(pendingPostLog_, hookedDataSet_);
    if (!text.isEmpty())
        WriteChangeLog(text, transaction);
}

void TClsTavinDBForm::DeclareRecordRows(TRecordRows *rows)
{
    // A null or repeated declaration is ignored, so rows are not attached to the data set twice.
    if (!rows || recordRows_.contains(rows))
        return;
    recordRows_.append(rows);
    // The rows' lines go beside the record's, under the screen and number it is logged by.
    QPointer<TClsTavinDBForm> self(this);
    rows->SetRowLog([self](TOrvIBTransaction *transaction, qint64 owner, const QString &text) {
        if (self)
            self->WriteChangeLog(text, transaction, owner);
    });
    if (auto *cm = qobject_cast<TCmDataSet *>(hookedDataSet_.data()))
        cm->AddRecordRows(rows);
}

void TClsTavinDBForm::UnhookDataSet(TDataSet *ds)
{
    ds->BeforeEdit = previousBeforeEdit_;
    ds->BeforePost = previousBeforePost_;
    ds->AfterPost = previousAfterPost_;
    ds->AfterScroll = previousAfterScroll_;
    if (auto *cm = qobject_cast<TCmDataSet *>(ds)) {
        for (TRecordRows *rows : recordRows_)
            cm->RemoveRecordRows(rows);
        cm->SetWrittenWithRecord(std::exchange(previousWrittenWithRecord_, {}));
    }
    // Emptied so that a later call through the window's own handlers cannot reach one belonging to
    // a data set it has let go.
    previousBeforeEdit_ = previousBeforePost_ = previousAfterPost_ = previousAfterScroll_ = nullptr;
}

void TClsTavinDBForm::SetActiveDataSource(TDataSource *value)
{
    // The old hooks must come off before new ones go on, even for the same data set. Otherwise
    // HookDataSet would save the window's own handlers as the previous ones, and ScrollHandler,
    // for one, would call itself without end.
    if (hookedDataSet_)
        UnhookDataSet(hookedDataSet_);
    hookedDataSet_ = nullptr;
    activeDataSource_ = value;
    if (value && value->DataSet())
        HookDataSet(value->DataSet());
    if (TDataSet *ds = ActiveDataSet()) {
        CMEVALUATE->SetDataSet(ds);
        TCmPageArea *area = ActivePageArea();
        bool known = false;
        for (const TDataSetTransaction &e : registered_)
            known = known || e.DataSet == ds;
        // The data set registers itself only if it is not listed yet, since a second entry would
        // have it opened and given back twice. With a page area that does not change pages by
        // itself, registering is left to the window.
        if ((!area || area->AutoChangePages()) && !known)
            AddDataSets({ds});
    }
}

void TClsTavinDBForm::ScrollHandler(TDataSet *ds)
{
    // Switching the timer off and on restarts its wait, so a run of moves ends in one
    // RecordChanged. At 280 ms, scrolls at 0, 100 and 200 ms lead to a single call at about 480
    // ms. Scrolling in any state but browse does not start it.
    if (State() == dsBrowse && recordTimer_) {
        recordTimer_->SetEnabled(false);
        recordTimer_->SetEnabled(true);
    }
    if (previousAfterScroll_)
        previousAfterScroll_(ds);
}

void TClsTavinDBForm::TimerTick()
{
    // Switched off first, so it fires once per run of scrolls. The data set may have been closed
    // or replaced while the timer was waiting, hence the check.
    recordTimer_->SetEnabled(false);
    TDataSet *ds = ActiveDataSet();
    if (ds && ds->Active())
        RecordChanged();
}

void TClsTavinDBForm::DataSetBeforeEdit(TDataSet *dataSet)
{
    if (previousBeforeEdit_)
        previousBeforeEdit_(dataSet);
    // GetPostLogText compares long texts with this copy instead of the field's old value, so it
    // has to be taken before the user changes anything.
    blobSnapshot_.clear();
    if (TDataSet *ds = ActiveDataSet())
        for (TField *f : ds->Fields())
            if (f->IsBlob())
                blobSnapshot_.append({f, f->AsString()});
}

void TClsTavinDBForm::DataSetBeforePost(TDataSet *dataSet)
{
    // The earlier handler runs first, so whatever it changes in the record is seen by the
    // validation and by the log text.
    if (previousBeforePost_)
        previousBeforePost_(dataSet);
    // With the area inactive the post goes through unchecked, though its log text is still built
    // below. With it active, the post needs enabledPost_, and with evaluation on also a record in
    // insert or edit and a yes from GetCanPost.
    if (ActiveDataSet() && areaActive_) {
        if (!enabledPost_)
            Abort();
        if (enabledEvaluate_) {
            const TDataSetState st = State();
            if (st != dsEdit && st != dsInsert)
                Abort();
            if (!GetCanPost())
                Abort();
        }
    }
    // The long texts' "before" stays as read until the record is stored: a refused save is
    // followed by another that compares with it.
    pendingPostLog_ = GetPostLogText();
}

void TClsTavinDBForm::DataSetAfterPost(TDataSet *dataSet)
{
    if (previousAfterPost_)
        previousAfterPost_(dataSet);
}

// ---------------------------------------------------------------- opening

void TClsTavinDBForm::AddDataSets(std::initializer_list<TDataSet *> dataSets)
{
    // The order of registering counts: OpenActiveDataSet opens entry 0 at once, and the loader
    // opens the others in sequence. The transaction noted is the one GiveBack returns the data set
    // to, so it must be read before the window opens it on its own.
    for (TDataSet *ds : dataSets) {
        auto *cm = qobject_cast<TCmDataSet *>(ds);
        registered_.append({ds, cm ? cm->Transaction() : nullptr});
    }
}

void TClsTavinDBForm::DisableRegistered(int first)
{
    for (int i = first; i < registered_.size(); ++i)
        if (registered_[i].DataSet)
            registered_[i].DataSet->DisableControls();
}

void TClsTavinDBForm::EnableRegistered(int first)
{
    for (int i = first; i < registered_.size(); ++i)
        if (registered_[i].DataSet)
            registered_[i].DataSet->EnableControls();
}

void TClsTavinDBForm::OpenOnActiveTransaction(TDataSet *dataSet, const QString &origin)
{
    auto *cm = qobject_cast<TCmDataSet *>(dataSet);
    if (!cm)
        return;
    try {
        OpenShared(cm, activeTransaction_);
    } catch (const std::exception &error) {
        LogError(QStringLiteral("Origem: ") + origin + QStringLiteral(" Tela: ") + Caption() +
                 QStringLiteral(" DataSet: ") + cm->Name() + QStringLiteral(" Erro: ") + ExceptionMessage(error));
        throw;
    }
    // Listed only once it has opened, and listed once however often it is reopened. GiveBackMoved
    // reads this list to know which data sets the window still holds when it is destroyed
    // unclosed.
    if (!moved_.contains(dataSet))
        moved_.append(dataSet);
}

void TClsTavinDBForm::DoShow()
{
    if (!IsModal())
        TClsTavinForm::DoShow();
    if (MainConnected()) {
        // Raised before the opening and lowered again if that fails. While it is false, as it also
        // stays without a connection, NewRecord, EditRecord and DeleteRecord return without
        // touching the data set.
        dataOpened_ = true;
        try {
            OpenActiveDataSet();
        } catch (...) {
            dataOpened_ = false;
            throw;
        }
        SetAreaActive(false);
    } else {
        ShowMessageBox(QStringLiteral("Aviso"),
                       QStringLiteral("Você não está conectado ao servidor! Saia e entre no sistema novamente!"),
                       BoxIcon::None, BoxButtons::Ok);
    }
    if (IsModal())
        TClsTavinForm::DoShow();
}

void TClsTavinDBForm::OpenActiveDataSet()
{
    if (!activeTransaction_)
        ShowMessage(QStringLiteral("Transação não definida."));
    else if (!activeTransaction_->InTransaction())
        activeTransaction_->StartTransaction();
    if (!registered_.isEmpty() && registered_[0].DataSet) {
        TDataSet *first = registered_[0].DataSet;
        // On success the controls stay disabled past this method: OpenDataSets enables them
        // together with the others. On failure the loader is never started, so they have to be
        // enabled right here.
        first->DisableControls();
        try {
            OpenOnActiveTransaction(first, QStringLiteral("OpenDataSets"));
        } catch (...) {
            first->EnableControls();
            throw;
        }
    }
    new TCmThread(&loaderBusy_, [this] { OpenDataSets(); }, this);
}

void TClsTavinDBForm::OpenDataSets()
{
    // Starts at 1 because OpenActiveDataSet has already disabled and opened entry 0. Enabling from
    // 0 afterwards, on success and on failure alike, balances both.
    DisableRegistered(1);
    try {
        for (int i = 1; i < registered_.size(); ++i)
            OpenOnActiveTransaction(registered_[i].DataSet, QStringLiteral("OpenDataSets"));
    } catch (...) {
        EnableRegistered(0);
        throw;
    }
    EnableRegistered(0);
    AfterOpenDataSets();
}

void TClsTavinDBForm::AfterOpenDataSets()
{
    UpdateButtons();
    // Grids over the data sets opened now know their columns.
    FitToGrids();
}

void TClsTavinDBForm::ForceOpenDataSets(TDataSet *dataSet)
{
    if (!activeTransaction_ || !dataSet)
        return;
    dataSet->DisableControls();
    if (auto *cm = qobject_cast<TCmDataSet *>(dataSet)) {
        // The transaction is noted before the data set is moved, since afterwards the original one
        // could no longer be read from it.
        forced_.append({cm, cm->Transaction()});
        try {
            OpenOnActiveTransaction(cm, QStringLiteral("ForceOpenDataSets"));
        } catch (...) {
            dataSet->EnableControls();
            throw;
        }
    }
    dataSet->EnableControls();
}

void TClsTavinDBForm::GiveBack(const TDataSetTransaction &entry)
{
    auto *cm = qobject_cast<TCmDataSet *>(entry.DataSet.data());
    if (!cm)
        return;
    cm->DisableControls();
    cm->CloseShared();
    // Still active means that somebody else holds the data set open, so it is closed and opened
    // again on its former transaction instead of being left closed for them.
    if (cm->Active()) {
        cm->Close();
        cm->SetTransaction(entry.Transaction);
        cm->Open();
    } else {
        cm->SetTransaction(entry.Transaction);
    }
    cm->EnableControls();
}

QString TClsTavinDBForm::OrderParamName() const
{
    // A window named "FrmCustomerOrdersList" gives "FrmCustomerOrderOI". Windows whose names agree
    // in the first 16 characters share one stored value.
    return Name().left(16) + QStringLiteral("OI");
}

void TClsTavinDBForm::RestoreDataSets()
{
    if (ClsDBDataModule && MainConnected() && ClsDBDataModule->CmSQLGlobals()) {
        TCmSQLGlobals *g = ClsDBDataModule->CmSQLGlobals();
        ClsDBDataModule->SetParamFor(OrderParamName(), QString::number(orderFieldsIndex_), g->Usuario(),
                                     QString::number(g->ModuloID()));
    }
    // The loader may still be opening the very data sets about to be given back, so it has to
    // finish first.
    WaitForLoader();
    // Forced entries go back before registered ones. A data set that is in both lists may have
    // been forced after it was moved, and its forced entry then names the window's transaction;
    // the registered entry, applied last, brings it back to the original.
    for (const TDataSetTransaction &e : forced_)
        GiveBack(e);
    forced_.clear();
    for (const TDataSetTransaction &e : registered_)
        GiveBack(e);
    moved_.clear();
}

void TClsTavinDBForm::GiveBackMoved()
{
    // A window freed without being closed (with its owner, or by its caller) still holds shared
    // data sets on its own transaction, which goes with it: each goes back to the transaction it
    // had, so that the next window finds it usable.
    const QList<QPointer<TDataSet>> moved = std::exchange(moved_, {});
    // Only data sets this window really opened are touched. A failure is logged and not passed on,
    // so that the others still go back and the destruction can continue.
    const auto giveBack = [this, &moved](const TDataSetTransaction &e) {
        if (!e.DataSet || !moved.contains(e.DataSet))
            return;
        try {
            GiveBack(e);
        } catch (const std::exception &error) {
            LogError(QStringLiteral("Origem: BeforeDestruction Tela: ") + Caption() + QStringLiteral(" DataSet: ") +
                     e.DataSet->objectName() + QStringLiteral(" Erro: ") + ExceptionMessage(error));
        }
    };
    for (const TDataSetTransaction &e : std::exchange(forced_, {}))
        giveBack(e);
    for (const TDataSetTransaction &e : registered_)
        giveBack(e);
}

void TClsTavinDBForm::WaitForLoader()
{
    // Events are processed in turns of up to 50 ms until the flag drops. User input is handled
    // meanwhile, so callers should read the active data set after this wait and not before it, as
    // the record operations do.
    while (loaderBusy_)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// ---------------------------------------------------------------- record operations

int TClsTavinDBForm::NextID()
{
    auto *cm = qobject_cast<TCmDataSet *>(ActiveDataSet());
    const QString table = cm ? cm->TableName() : QString();
    // The table name is pasted into the SQL below, where a parameter cannot stand for a
    // generator's name. It therefore has to be a plain identifier, and an empty name is refused
    // the same way as a malformed one.
    if (!IsPlainIdentifier(table))
        RaiseOrvError(QStringLiteral("Não foi possível obter o código do novo registro: tabela inválida (") + table +
                      QStringLiteral(")."));
    IDBModuleHooks *hooks = DBModuleHooks();
    TCmIBSQL sql(this);
    if (hooks)
        sql.SetDatabase(hooks->MainDatabase());
    sql.SetTransaction(activeTransaction_ ? activeTransaction_.data() : (hooks ? hooks->MainTransaction() : nullptr));
    int id = 0;
    try {
        // For a table CLIENTE this asks gen_CLIENTE_id for its next value. Generators stand
        // outside transactions, so a cancelled insert does not return its number and leaves a gap.
        sql.SetSQL(QStringLiteral("select gen_id(gen_%1_id, 1) as ID from rdb$database").arg(table));
        sql.ExecQuery();
        id = sql.FieldByName(QStringLiteral("ID")).AsInteger();
        sql.Close();
    } catch (const std::exception &error) {
        sql.Close();
        throw EOrvException(QStringLiteral("Não foi possível obter o código do novo registro de ") + table +
                                QStringLiteral("."),
                            ExceptionMessage(error));
    }
    if (id <= 0)
        RaiseOrvError(QStringLiteral("Não foi possível obter o código do novo registro de ") + table +
                      QStringLiteral("."));
    return id;
}

void TClsTavinDBForm::NewRecord()
{
    WaitForLoader();
    if (!DisableTavin())
        return;
    TDataSet *ds = ActiveDataSet();
    if (!ds || !ds->Active() || !dataOpened_)
        return;
    ds->Append();
    if (useIDPrimaryKey_) {
        try {
            ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(NextID());
            if (auto *cm = qobject_cast<TCmDataSet *>(ds))
                cm->NoteGeneratedKey(QStringLiteral("ID"), QStringLiteral("gen_%1_id").arg(cm->TableName()));
        } catch (...) {
            // No record is left half-made without its ID.
            ds->Cancel();
            throw;
        }
    }
    // Nothing of the new record is stored yet, so a cancel has no need to read the data sets
    // again.
    autoPosted_ = false;
}

void TClsTavinDBForm::EditRecord()
{
    WaitForLoader();
    TDataSet *ds = ActiveDataSet();
    if (ds && ds->Active() && dataOpened_)
        ds->Edit();
}

void TClsTavinDBForm::PostRecord()
{
    WaitForLoader();
    TDataSet *ds = ActiveDataSet();
    // Posts only through the data set the window is hooked to, since the validation and the log
    // text depend on those hooks.
    if (ds && ds->Active() && hookedDataSet_ == ds && dataOpened_) {
        try {
            ds->Post();
        } catch (const ERecordChanged &changed) {
            OfferReload(qobject_cast<TCmDataSet *>(ds), changed);
            throw EAbort(); // still editing: the steps after a save do not run
        }
    }
    if (allowCommitRollBack_)
        CommitTransaction();
    // Told only after the commit, so the saved record does not wait on the user closing the box. A
    // record begun as 120 and stored as 123 is reported with both numbers.
    if (auto *cm = qobject_cast<TCmDataSet *>(ds))
        if (const auto renumbered = cm->TakeRenumberedKey())
            ShowMessageBox(Caption(),
                           QStringLiteral("O número %1, dado a este registro ao incluí-lo, foi usado por outro registro "
                                          "enquanto este era digitado. O registro foi gravado com o número %2.")
                               .arg(renumbered->first)
                               .arg(renumbered->second),
                           BoxIcon::Information);
}

void TClsTavinDBForm::OfferReload(TCmDataSet *dataSet, const ERecordChanged &changed)
{
    // The question is asked in any case, but only a record being edited is reloaded; a new one has
    // no stored version to fetch.
    if (AskToReloadAfterRefusal(Caption(), changed) && dataSet && dataSet->State() == dsEdit) {
        ReloadEditedRecord(dataSet);
        // The field the user is in may now hold the other workstation's value: entered again.
        if (auto *edit = qobject_cast<TCmTavinCustom *>(focusWidget()))
            edit->EnterAgain();
    }
}

void TClsTavinDBForm::ReloadEditedRecord(TCmDataSet *dataSet)
{
    dataSet->ReloadRecord();
    // The record's rows come back with it, the user's own changes kept where nobody else's are.
    if (dataSet == hookedDataSet_)
        for (TRecordRows *rows : recordRows_)
            if (TField *key = dataSet->FindField(rows->KeyField()))
                rows->ReloadKeepingEdits(dataSet->Transaction(), key->Value());
    // The log's "before" of a long text is what was reloaded, as for every other field.
    for (auto &[field, before] : blobSnapshot_)
        if (field && field->DataSet() == dataSet)
            before = field->OldValue().toString();
}

void TClsTavinDBForm::CancelRecord()
{
    WaitForLoader();
    TDataSet *ds = ActiveDataSet();
    if (ds && ds->Active() && dataOpened_)
        ds->Cancel();
    // Cancelling the data set drops only what was not posted. If ValidateFieldExit already posted
    // the record, the rollback removes it from the database while the data set still shows it, so
    // everything is read again. The flag is cleared before that refresh.
    if (allowCommitRollBack_) {
        RollbackTransaction();
        if (autoPosted_) {
            autoPosted_ = false;
            RefreshDataSets();
        }
    }
}

void TClsTavinDBForm::RefreshDataSets()
{
    WaitForLoader();
    if (!DisableTavin())
        return;
    if (allowCommitRollBack_)
        CommitTransaction();
    std::exception_ptr firstFailure;
    for (const TDataSetTransaction &e : registered_) {
        TDataSet *ds = e.DataSet;
        if (!ds)
            continue;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ds->DisableControls();
        try {
            ds->Close();
            ds->Open();
            // Closing loses the position, so the record that was current at that moment is looked
            // up again by its ID.
            if (auto *cm = qobject_cast<TCmDataSet *>(ds))
                cm->LocateByID(cm->ClosedID());
            ds->EnableControls();
        } catch (...) {
            try {
                ds->Close();
            } catch (...) {
                // Already failing; closing is best effort.
            }
            // The failure can come from any step above, the enabling included, so the count is run
            // down to zero instead of lowered once. Otherwise the controls could stay frozen.
            while (ds->ControlsDisabled())
                ds->EnableControls();
            // The others are still refreshed; the failure is reported once they are.
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
        QApplication::restoreOverrideCursor();
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

void TClsTavinDBForm::DeleteRecord()
{
    WaitForLoader();
    TDataSet *ds = ActiveDataSet();
    if (!ds || !dataOpened_)
        return;
    // The log row is written once the deletion succeeded, in the deletion's transaction, and
    // the two go together: a refused deletion logs nothing, and a log row the database refuses
    // undoes the deletion (a savepoint), so no deletion is ever stored unlogged.
    const QString text = GetDeleteLogText();
    // Screen owner, record number and log text are all gathered before the deletion, because
    // afterwards the data set no longer stands on the record.
    TClsTavinDBForm *owner = ChildOwner();
    const int recordId = owner ? RecordIdOf(owner->ActiveDataSet()) : RecordIdOf(ds);
    auto *cm = qobject_cast<TCmDataSet *>(ds);
    // The data set's own transaction comes first, since the deletion runs there and the savepoint
    // and log row must share it. The window's transaction is the fallback.
    TOrvIBTransaction *transaction = cm && cm->Transaction() ? cm->Transaction() : activeTransaction_.data();
    const bool logged = !text.isEmpty() && ClsDBDataModule;
    // After any refusal the window shows the record the user tried to delete.
    const QPair<QString, QVariantList> record = RecordKeyOf(ds);
    std::optional<TDeletionSavepoint> savepoint;
    if (logged && transaction)
        savepoint.emplace(transaction);
    try {
        ds->Delete();
    } catch (const ERecordChanged &changed) {
        // The savepoint is released before the question, so it is not held while the box waits for
        // an answer.
        savepoint.reset();
        // Nothing deleted: "Sim" shows the record as the other workstation stored it.
        if (AskToReloadAfterRefusal(Caption(), changed) && ds->Active() && !ds->IsEmpty())
            ds->RefreshRecord();
        ShowRecordAgain(ds, record);
        throw EAbort(); // the steps after a deletion do not run
    } catch (...) {
        savepoint.reset();
        if (ds->Active())
            ShowRecordAgain(ds, record);
        throw;
    }
    if (cm && cm->DeletedNothing()) {
        // Another workstation deleted it: the deletion is its, and so is its line in the log.
        savepoint.reset();
        if (allowCommitRollBack_)
            CommitTransaction();
        UpdateButtons();
        ShowMessageBox(Caption(), QStringLiteral("Registro não encontrado: pode ter sido excluído por outro usuário."),
                       BoxIcon::Information);
        throw EAbort(); // the steps after a deletion do not run
    }
    if (logged) {
        const QString screen = owner ? owner->CaptionPrefix() + owner->CaptionPlur() : CaptionPrefix() + CaptionPlur();
        try {
            ClsDBDataModule->LogUserAction(transaction, screen, owner ? owner->Name() : Name(), text, recordId);
        } catch (...) {
            // The record is stored again as it was, and shown again; a window that keeps its
            // own transaction takes back what it did before the deletion with it (a portal
            // user's rights).
            const bool undone = savepoint && savepoint->Undo();
            savepoint.reset();
            try {
                // The rollback has to come before RefreshDataSets, which starts with a commit: in
                // the other order, a deletion that Undo could not take back would be stored
                // without its log row. A window that does not manage its transaction reads again
                // only if Undo succeeded.
                if (allowCommitRollBack_)
                    RollbackTransaction();
                if (undone || allowCommitRollBack_)
                    RefreshDataSets();
                ShowRecordAgain(ds, record);
            } catch (const std::exception &) {
                // The log's refusal is the one to tell.
            }
            throw;
        }
        // Released by hand and not left to the destructor, which would hide a failure and would
        // run only after the commit.
        if (savepoint)
            savepoint->Release();
    }
    if (allowCommitRollBack_)
        CommitTransaction();
}

void TClsTavinDBForm::SearchRecord()
{
    if (TDataSet *ds = ActiveDataSet())
        RunSearchWindow(ds, fields_, QStringLiteral("Pesquisar ") + CaptionPlur());
}

void TClsTavinDBForm::CommitTransaction()
{
    // The retaining commit keeps the transaction's context, so the open data sets stay usable and
    // the window goes on in the same transaction. A transaction that is neither running nor dead
    // is left alone.
    WaitForLoader();
    // One that died with the connection ends too: it goes on in a new transaction, or tells
    // that the work it held is lost.
    if (activeTransaction_ && (activeTransaction_->InTransaction() || activeTransaction_->Died()))
        activeTransaction_->CommitRetaining();
}

void TClsTavinDBForm::RollbackTransaction()
{
    WaitForLoader();
    if (activeTransaction_ && (activeTransaction_->InTransaction() || activeTransaction_->Died()))
        activeTransaction_->RollbackRetaining();
}

void TClsTavinDBForm::EnterEditMode()
{
    mnuAtivaEmpresa->setEnabled(false);
}

void TClsTavinDBForm::LeaveEditMode()
{
    mnuAtivaEmpresa->setEnabled(!DisableTavin());
}

// ---------------------------------------------------------------- validation

bool TClsTavinDBForm::GetCanPost()
{
    TClsErrorsForm *errorsForm = EnsureErrorsForm(MainForm());
    CMEVALUATE->Evaluate();
    // Runs before the messages are counted, so what a window's own rules add to CMEVALUATE can
    // hold back the post too.
    CustomEvaluate();
    if (CMEVALUATE->Errors().MessageCount() == 0)
        return true;
    errorsForm->bbtYes->setEnabled(true);
    errorsForm->ClearMessages();
    errorsForm->LoadEvaluateMessages(CMEVALUATE);
    // Messages do not forbid the post by themselves: the user sees them, and mrOk lets the record
    // be saved all the same. Any other answer makes DataSetBeforePost abort.
    return errorsForm->ShowMessages(this) == mrOk;
}

void TClsTavinDBForm::ValidateFieldExit(QWidget *edit, QWidget *giveUpControl, bool autoPost)
{
    TDataSet *ds = ActiveDataSet();
    auto *tavin = qobject_cast<TCmTavinCustom *>(edit);
    if (!ds || !tavin) {
        ShowMessage(QStringLiteral("Propriedade ActiveDataSet não foi determinada, ou Controle Ativo não é CmTavinCustom"));
        return;
    }
    TField *field = tavin->Field();
    const TDataSetState st = ds->State();
    // In a new record leaving the field always counts as a change. In an edited one the value has
    // to differ from the stored one, so merely passing through a field triggers no question and no
    // post.
    const bool changed = st == dsInsert || (st == dsEdit && field && field->OldValue() != field->Value());
    // Cancels before leaving the area, so that LeaveEditMode meets a data set no longer being
    // edited. The focus moves only to a control that can take it.
    auto giveUp = [&] {
        CancelRecord();
        SetAreaActive(false);
        if (giveUpControl && giveUpControl->isEnabled() && giveUpControl->isVisible())
            giveUpControl->setFocus();
    };
    if (changed && field && field->IsNull() && autoPost) {
        const int answer = ShowMessageBox(QStringLiteral("Confirmar"),
                                          QStringLiteral("O campo: ") + field->DisplayLabel() +
                                              QStringLiteral(" não foi preenchido.\rDeseja tentar novamente?"),
                                          BoxIcon::Question, BoxButtons::YesNo, 2);
        if (answer == BoxResult::Yes)
            edit->setFocus();
        else
            giveUp();
        return;
    }
    // A duplicate is looked for before the automatic post, so the user hears about it in plain
    // words while the record is still unsaved.
    auto *cm = qobject_cast<TCmDataSet *>(ds);
    // A data set without unique keys has nothing to check.
    if (changed && cm && !cm->UniqueKeys().isEmpty() && CheckUniqueKeys(cm)) {
        const bool female = GenderCad() == gnFemale;
        const QString text = QStringLiteral("Já existe ") + (female ? QStringLiteral(" essa ") : QStringLiteral(" esse ")) +
                             CaptionSing() + (female ? QStringLiteral(" cadastrada.") : QStringLiteral(" cadastrado.")) +
                             QStringLiteral("\rDeseja tentar novamente ?");
        const int answer = ShowMessageBox(QStringLiteral("Confirmar"), text, BoxIcon::Question, BoxButtons::YesNo, 1);
        if (answer == BoxResult::Yes) {
            if (edit->isEnabled() && edit->isVisible())
                edit->setFocus();
        } else {
            giveUp();
        }
        return;
    }
    if (changed && autoPost) {
        // Set before the post so that a later CancelRecord knows the record is already written and
        // reads the data sets again. The post is not committed here, which is what lets that
        // cancel roll it back.
        autoPosted_ = true;
        enabledPost_ = true;
        ds->DisableControls();
        try {
            ds->Post();
        } catch (...) {
            // The permission ends with this one post, whether it worked or not, and the controls
            // are enabled on both paths.
            enabledPost_ = false;
            ds->EnableControls();
            throw;
        }
        enabledPost_ = false;
        // Posting leaves the data set browsing, so editing is resumed for the remaining fields.
        // The controls are still disabled here and do not follow the change of state in between.
        ds->Edit();
        ds->EnableControls();
    }
}

// ---------------------------------------------------------------- change log

QString TClsTavinDBForm::GetPostLogText()
{
    TDataSet *ds = ActiveDataSet();
    if (!ds)
        return {};
    const bool child = ChildOwner() != nullptr;
    QString head;
    QString details;
    if (ds->State() == dsInsert) {
        head = child ? QStringLiteral("Item Inserido:") : QStringLiteral("Registro Inserido");
        // A new record has no stored values: every visible field that was filled is listed.
        for (TField *f : ds->Fields()) {
            if (!Logged(f))
                continue;
            // A city filled in as Santos gives "Registro Inserido|Cidade:>>Santos." when the old
            // value formats as empty. LogWithFinalNumber searches for exactly this shape, so the
            // two must change together.
            const QString now = NewText(f);
            if (!now.isEmpty())
                details += QLatin1Char('|') + f->DisplayLabel() + QLatin1Char(':') + OldText(f) +
                           QStringLiteral(">>") + now;
        }
    } else {
        head = child ? QStringLiteral("Item Modificado:") : QStringLiteral("Modificado:");
        for (TField *f : ds->Fields()) {
            if (!Logged(f))
                continue;
            QString before, now;
            if (f->IsBlob()) {
                // A long text missing from the snapshot keeps an empty "before", and is then
                // logged as if it had been blank.
                for (const auto &entry : blobSnapshot_)
                    if (entry.first == f)
                        before = entry.second;
                now = f->AsString();
            } else {
                before = OldText(f);
                now = NewText(f);
            }
            // Changing a city from Santos to Recife gives: Modificado: | "Cidade": "Santos" >>
            // "Recife". Fields whose texts are equal are left out.
            if (before != now)
                details = details + QStringLiteral(" | \"") + f->DisplayLabel() + QStringLiteral("\": \"") + before +
                          QStringLiteral("\" >> \"") + now + QLatin1Char('"');
        }
    }
    // An empty text means no log line, so saving without a logged change leaves no trace.
    if (details.isEmpty())
        return {};
    return ReplaceLineBreaks(head + details + QLatin1Char('.'), QStringLiteral("</br>"));
}

QString TClsTavinDBForm::GetDeleteLogText()
{
    TDataSet *ds = ActiveDataSet();
    if (!ds)
        return {};
    QString text = ChildOwner() ? QStringLiteral("Item Excluído:") : QStringLiteral("Excluído:");
    for (TField *f : ds->Fields()) {
        if (!Logged(f))
            continue;
        // Takes the stored value, so edits that were never saved do not appear as what was
        // deleted. Empty fields are left out, but the heading is returned even if all are, and the
        // deletion is still logged.
        const QString before = OldText(f);
        if (!before.isEmpty())
            text += QLatin1Char('|') + f->DisplayLabel() + QLatin1Char(':') + before;
    }
    return text + QLatin1Char('.');
}

void TClsTavinDBForm::WriteChangeLog(const QString &text, TOrvIBTransaction *transaction, qint64 recordId)
{
    if (!ClsDBDataModule)
        return;
    // Callers without a transaction at hand, such as the hook for data sets outside the database,
    // write on the window's own.
    if (!transaction)
        transaction = activeTransaction_;
    // A child window logs under its owner's screen and record, and the number passed in is not
    // used. Otherwise a positive number wins, and 0 or less falls back to the ID of the active
    // record.
    if (TClsTavinDBForm *owner = ChildOwner())
        ClsDBDataModule->LogUserAction(transaction, owner->CaptionPrefix() + owner->CaptionPlur(), owner->Name(),
                                       text, RecordIdOf(owner->ActiveDataSet()));
    else
        ClsDBDataModule->LogUserAction(transaction, CaptionPrefix() + CaptionPlur(), Name(), text,
                                       recordId > 0 ? int(recordId) : RecordIdOf(ActiveDataSet()));
}

// ---------------------------------------------------------------- closing

void TClsTavinDBForm::FormClose(TCloseAction &action)
{
    TClsTavinForm::FormClose(action);
    // The base class runs first because it may change the action, and only hiding or freeing
    // really ends the window's use of its data. The commit comes before the data sets are given
    // back, while they are still on the transaction that holds their changes.
    if (action == caHide || action == caFree) {
        if (allowCommitRollBack_)
            CommitTransaction();
        RestoreDataSets();
    }
}

} // namespace tarvix
