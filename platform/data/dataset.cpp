/*
 * Holds the records read from a back end and lets fields, controls and grids move through, edit,
 * filter and search them. Open binds the fields to record slots, after which records are fetched
 * on demand into rows_; with a filter in force, view_ lists the rows it lets through. The current
 * position cur_ counts in that view, not in rows_. Edits and inserts work on editBuffer_, which
 * EndEditing stores or drops. Fields read the record the data set points them at, so BufferScope
 * can lend them another one for a calculation, a filter test or a grid cell.
 */
#include "platform/data/dataset.h"

#include <algorithm>
#include <utility>

#include "platform/core/background_release.h"
#include "platform/data/datasource.h"
#include "platform/data/filter_p.h"
#include "platform/data/values_p.h"

namespace tarvix {

namespace {
// Returned by reference where there is no value or no record, so they have to outlive the calls.
// DisplayTextAt also compares the address of kNoValues to recognise a missing row.
const QVariant kNull;
const RecordValues kNoValues;
// Fewer records than this are freed in place (a few milliseconds at most).
constexpr std::size_t kRowsReleasedInBackground = 4096;

bool isEditing(TDataSetState s)
{
    return s == dsEdit || s == dsInsert;
}
} // namespace

// Points the fields at another record (calculated fields, filters, grid rows) for a while.
class TDataSet::BufferScope {
public:
    // The former buffer and state are saved instead of being reset to none, so scopes nest: a
    // DisplayTextAt called inside an OnCalcFields handler gives the handler its own record back.
    // The destructor restores them when a handler raises, too.
    BufferScope(const TDataSet *ds, RecordValues *buffer, TDataSetState state)
        : ds_(const_cast<TDataSet *>(ds)), savedBuffer_(ds_->tempBuffer_), savedState_(ds_->tempState_)
    {
        ds_->tempBuffer_ = buffer;
        ds_->tempState_ = state;
    }
    ~BufferScope()
    {
        ds_->tempBuffer_ = savedBuffer_;
        ds_->tempState_ = savedState_;
    }

private:
    TDataSet *ds_;
    RecordValues *savedBuffer_;
    TDataSetState savedState_;
};

// The detail's link to its master's data source.
class TDataSet::MasterLink : public TDataLink {
public:
    explicit MasterLink(TDataSet *detail) : detail_(detail) {}

protected:
    void ActiveChanged() override { detail_->MasterChanged(); }
    void DataSetChanged() override { detail_->MasterChanged(); }
    void DataSetScrolled(int) override { detail_->MasterChanged(); }
    void LayoutChanged() override { detail_->MasterChanged(); }
    void RecordChanged(TField *field) override
    {
        // A change to one master field matters to the detail when a parameter carries that field's
        // name; the reload is spared otherwise.
        if (field && detail_->params_.FindParam(field->FieldName()))
            detail_->MasterChanged();
    }
    void CheckBrowseMode() override
    {
        // An open detail posts or drops its own pending record when the master's links are asked
        // to leave editing.
        if (detail_->Active())
            detail_->CheckBrowseMode();
    }

private:
    TDataSet *detail_;
};

TDataSet::TDataSet(QObject *owner) : TComponent(owner) {}

TDataSet::~TDataSet()
{
    // Back ends close themselves in their own destructors; here only the links are undone.
    masterLink_.reset();
    // The list is copied and the members emptied first, so that whatever UpdateState or a field's
    // destructor calls back finds a closed data set with nothing left to unlink.
    const QList<TDataSource *> sources = sources_;
    sources_.clear();
    state_ = dsInactive;
    for (TDataSource *s : sources) {
        s->dataSet_ = nullptr;
        s->UpdateState();
    }
    const QList<TField *> fields = fields_;
    fields_.clear();
    for (TField *f : fields) {
        f->dataSet_ = nullptr;
        // The data set owns the fields it made from the column definitions; persistent fields are
        // just detached.
        if (f->defaultField_)
            delete f;
    }
}

// ---------------------------------------------------------------- errors and checks

void TDataSet::DatabaseError(const QString &message, const QString &detail) const
{
    // This raises on each call, and FieldByName relies on it not coming back. Without a detail
    // text, the detail becomes the component's name, a colon and the message.
    throw EDatabaseError(message, detail.isEmpty() ? Name() + QStringLiteral(": ") + message : detail);
}

void TDataSet::CheckActive() const
{
    if (!Active())
        DatabaseError(QStringLiteral("Operação não permitida: o conjunto de dados está fechado"));
}

void TDataSet::CheckInactive() const
{
    if (Active())
        DatabaseError(QStringLiteral("Operação não permitida: o conjunto de dados está aberto"));
}

void TDataSet::CheckCanModify() const
{
    if (!CanModify())
        DatabaseError(QStringLiteral("Não é possível modificar um conjunto de dados somente leitura"));
}

void TDataSet::CheckNotUniDirectional() const
{
    if (uniDirectional_)
        DatabaseError(QStringLiteral("Operação não permitida em um conjunto de dados unidirecional"));
}

TDataSetState TDataSet::State() const
{
    // A tempState_ of dsInactive means that no scope has set one; during a calculation or filter
    // test the temporary state hides the real one.
    return tempState_ != dsInactive ? tempState_ : state_;
}

void TDataSet::SetState(TDataSetState state)
{
    if (state_ == state)
        return;
    // The state is stored before the event goes out, so listeners that ask for it see the new one.
    // A real change of state also clears modified_; a call with the present state does nothing.
    state_ = state;
    modified_ = false;
    DataEvent(deUpdateState);
}

// ---------------------------------------------------------------- notifications

void TDataSet::SendDataEvent(TDataEvent event, qintptr info)
{
    // While controls are disabled the sources are still told, with the flag set, and what has to
    // be repeated on enabling is remembered here. The three events excluded below ask for
    // something at once and leave nothing to redraw later.
    const bool disabled = disableCount_ > 0;
    if (disabled) {
        if (event != deCheckBrowseMode && event != deUpdateRecord && event != deFocusControl)
            heldEvent_ = true;
        // A layout change, or a close, outweighs plain data changes: the fields may differ
        // afterwards, so a mere repaint on enabling would not be enough.
        if (event == deLayoutChange || (event == deUpdateState && state_ == dsInactive))
            enableEvent_ = deLayoutChange;
    }
    if (sources_.isEmpty())
        return;
    // A handler may unbind sources: each one is still checked before it is told.
    const QList<TDataSource *> sources = sources_;
    for (TDataSource *s : sources)
        if (sources_.contains(s))
            s->DataEvent(event, info, disabled);
}

void TDataSet::DisableControls()
{
    // Calls nest. The outermost one records the state and starts with nothing held; inner ones
    // just raise the count.
    if (disableCount_++ == 0) {
        disableState_ = state_;
        enableEvent_ = deDataSetChange;
        heldEvent_ = false;
    }
}

void TDataSet::EnableControls()
{
    // An unmatched call is ignored, and an inner one just lowers the count. At the last one the
    // count is already 0 when the events below go out, so the sources get them as enabled.
    if (disableCount_ == 0 || --disableCount_ > 0)
        return;
    bool held = heldEvent_;
    // MasterChanged closes and reopens between the two calls: the state is dsBrowse at both ends,
    // so no state event is repeated, and the close in between leaves one deLayoutChange to send.
    if (disableState_ != state_) {
        DataEvent(deUpdateState);
        // Opened meanwhile: each link took the whole data set as it became active, so the
        // layout it would be told of now is the one it has (a grid is reset once).
        if (disableState_ == dsInactive && enableEvent_ == deLayoutChange)
            held = false;
    }
    if (state_ != dsInactive && held)
        DataEvent(enableEvent_);
    heldEvent_ = false;
}

// ---------------------------------------------------------------- fields

void TDataSet::AddField(TField *field)
{
    if (!field->defaultField_) {
        // A persistent field replaces the default ones.
        const QList<TField *> old = fields_;
        for (TField *f : old)
            if (f->defaultField_) {
                // The field is taken out and detached before it is deleted, so its destructor
                // finds no data set to return to.
                fields_.removeAll(f);
                f->dataSet_ = nullptr;
                delete f;
            }
    }
    fields_.append(field);
    field->dataSet_ = this;
    LabelField(field);
}

void TDataSet::RemoveField(TField *field)
{
    fields_.removeAll(field);
    field->dataSet_ = nullptr;
    if (Active())
        DataEvent(deFieldListChange);
}

void TDataSet::MoveField(TField *field, int index)
{
    const int from = int(fields_.indexOf(field));
    if (from < 0)
        return;
    // An index outside the list is brought to the nearest end: with 5 fields, 9 means 4. The slots
    // are not touched, so the stored records stay valid.
    index = std::clamp(index, 0, int(fields_.size()) - 1);
    if (from == index)
        return;
    fields_.move(from, index);
    if (Active())
        DataEvent(deLayoutChange);
}

TField *TDataSet::FindField(const QString &name) const
{
    // (names of another length never match: the length check spares most comparisons of a
    // wide table's names, which a report makes for every field of every record)
    for (TField *f : fields_)
        if (f->fieldName_.size() == name.size() && f->fieldName_.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TField *TDataSet::FieldByName(const QString &name) const
{
    // The first field of that name wins, whatever its letter case. Use FindField where a missing
    // field is a normal outcome.
    if (TField *f = FindField(name))
        return f;
    DatabaseError(QStringLiteral("Campo '%1' não encontrado").arg(name),
                  QStringLiteral("%1: Campo '%2' não encontrado").arg(Name(), name));
}

QList<TField *> TDataSet::GetFieldList(const QString &names) const
{
    QList<TField *> out;
    // "ID; NOME;" gives two fields: blanks around names are trimmed and empty parts skipped. An
    // empty text gives an empty list, which Locate and Lookup refuse.
    for (const QString &n : names.split(QLatin1Char(';')))
        if (!n.trimmed().isEmpty())
            out.append(FieldByName(n.trimmed()));
    return out;
}

void TDataSet::SetFieldLabels(const QList<TFieldLabel> &labels)
{
    fieldLabels_ = labels;
    for (TField *f : fields_)
        LabelField(f);
}

void TDataSet::LabelField(TField *field) const
{
    // The first label for the field wins. Empty Lines and a false Required leave the field as it
    // is, so a label can make a field required but cannot lift that.
    for (const TFieldLabel &label : fieldLabels_)
        if (label.Field.compare(field->FieldName(), Qt::CaseInsensitive) == 0) {
            field->SetDisplayLabel(label.Label);
            if (!label.Lines.isEmpty())
                field->SetValueLines(label.Lines);
            if (label.Required)
                field->SetRequired(true);
            return;
        }
}

void TDataSet::CreateFieldsFromDefs()
{
    // One persistent field is enough to stop here: the form then decides which columns have
    // fields, and none are added for the others.
    for (TField *f : fields_)
        if (!f->defaultField_)
            return;
    // The fields of the last open are kept when the result has the same columns, in whatever
    // order the fields were put since (controls and grids hold them across a reopen).
    bool same = fields_.size() == fieldDefs_.Count();
    for (int i = 0; same && i < fieldDefs_.Count(); ++i) {
        // With the counts equal, it is enough that each field finds a column of its name and type;
        // the position does not matter, since BindFields looks the slots up again.
        const int at = fieldDefs_.IndexOf(fields_[i]->fieldName_);
        same = at >= 0 && fieldDefs_[at].DataType == fields_[i]->dataType_;
    }
    if (same)
        return;
    const QList<TField *> old = fields_;
    fields_.clear();
    for (TField *f : old) {
        f->dataSet_ = nullptr;
        delete f;
    }
    for (int i = 0; i < fieldDefs_.Count(); ++i) {
        const TFieldDef &def = fieldDefs_[i];
        TField *f = CreateField(def.DataType, this);
        f->defaultField_ = true;
        f->SetFieldName(def.Name);
        f->SetRequired(def.Required);
        if (def.DataType == ftBCD || def.DataType == ftCurrency) {
            f->SetSize(def.Size);
            // The cast needs CreateField to return a TBCDField, or a class derived from it, for
            // both types.
            static_cast<TBCDField *>(f)->SetPrecision(def.Precision);
        } else if (def.DataType == ftString || def.DataType == ftFixedChar) {
            f->SetSize(def.Size);
        }
        fields_.append(f);
        f->dataSet_ = this;
        LabelField(f);
    }
}

// Gives each field its slot in a record. Data fields take the index of their column; the other
// kinds follow behind the columns in field order. With 5 columns and 2 calculated fields those get
// slots 5 and 6, and recordSize_ is 7.
void TDataSet::BindFields()
{
    CreateFieldsFromDefs();
    const int nDefs = fieldDefs_.Count();
    int extra = 0;
    hasCalcFields_ = false;
    for (TField *f : fields_) {
        if (f->kind_ == fkData) {
            const int idx = fieldDefs_.IndexOf(f->fieldName_);
            // A persistent field whose column is gone from the result stops the opening; Open then
            // closes the back end again.
            if (idx < 0)
                DatabaseError(QStringLiteral("Campo '%1' não encontrado").arg(f->fieldName_),
                              QStringLiteral("%1: Campo '%2' não encontrado").arg(Name(), f->fieldName_));
            f->slot_ = idx;
            // A size of 0 means that none was given, so the column's size is taken.
            if ((f->dataType_ == ftString || f->dataType_ == ftFixedChar) && f->size_ == 0)
                f->size_ = fieldDefs_[idx].Size;
            // The source's origin of the column, unless one was given to a persistent field.
            if (f->defaultField_ || f->origin_.isEmpty())
                f->origin_ = fieldDefs_[idx].Origin;
        } else {
            f->slot_ = nDefs + extra++;
            // This covers lookup and internally calculated fields as well, so each of them causes
            // ComputeCalcFields to run for a record.
            hasCalcFields_ = true;
        }
    }
    recordSize_ = nDefs + extra;
}

int TDataSet::SlotOf(const TField *field) const
{
    return field->slot_;
}

const QVariant &TDataSet::NullValue()
{
    return kNull;
}

// The value before the pending change: nothing for an insert, the stored row for an edit. Under a
// BufferScope, or when not editing, it is simply the field's present value.
QVariant TDataSet::OldFieldValue(const TField *field) const
{
    if (state_ == dsInsert)
        return {};
    if (state_ == dsEdit && !tempBuffer_ && cur_ >= 0 && cur_ < RowCount()) {
        const RecordValues &row = rows_[size_t(RowIndex(cur_))].values;
        return field->slot_ >= 0 && field->slot_ < int(row.size()) ? row.Value(size_t(field->slot_)) : QVariant();
    }
    return FieldValueRef(field);
}

void TDataSet::SetOldFieldValue(int slot, const QVariant &value)
{
    // This writes to the stored row, not to the edit buffer. Post hands that row to the back end
    // as the old values, and a Cancel does not take the change back.
    if (state_ != dsEdit || tempBuffer_ || cur_ < 0 || cur_ >= RowCount())
        DatabaseError(QStringLiteral("O conjunto de dados não está em modo de edição"));
    RecordValues &row = rows_[size_t(RowIndex(cur_))].values;
    if (slot >= 0 && slot < int(row.size()))
        row[size_t(slot)] = value;
}

// Takes one of two paths. During a calculation the value goes straight into the lent record, with
// no events and no change to modified_. Otherwise it goes into editBuffer_, is validated, and is
// announced after the calculated fields have followed.
void TDataSet::SetFieldValue(TField *field, const QVariant &value)
{
    const TDataSetState st = State();
    const bool calc = field->kind_ != fkData;
    if (st == dsCalcFields) {
        // An OnCalcFields handler may set calculated fields but not the record's own data.
        if (!calc)
            DatabaseError(QStringLiteral("O campo '%1' não pode ser modificado").arg(field->DisplayName()));
        (*tempBuffer_)[size_t(field->slot_)] = field->Coerce(value);
        return;
    }
    // A lent buffer, as in a filter test or a grid cell, is for reading; writing there would
    // change a stored record behind the edit buffer's back.
    if (!isEditing(st) || tempBuffer_)
        DatabaseError(QStringLiteral("O conjunto de dados não está em modo de edição ou inclusão"));
    if (field->ReadOnly() || (calc && field->kind_ != fkInternalCalc))
        DatabaseError(QStringLiteral("O campo '%1' não pode ser modificado").arg(field->DisplayName()));
    if (field->slot_ < 0 || field->slot_ >= int(editBuffer_.size()))
        DatabaseError(QStringLiteral("Campo '%1' não encontrado").arg(field->fieldName_));
    // The conversion comes before the slot is touched, so a value of the wrong type raises and
    // leaves the field as it was.
    QVariant converted = field->Coerce(value);
    QVariant &slot = editBuffer_[size_t(field->slot_)];
    if (field->OnValidate) {
        // The old value comes back when validation refuses the new one.
        QVariant old = std::exchange(slot, std::move(converted));
        // OnValidate runs with the new value already in place, so the handler reads it through the
        // field as usual.
        try {
            field->OnValidate(field);
        } catch (...) {
            // The slot is looked up again, since a handler that replaced editBuffer_ would have
            // left the reference above dangling.
            editBuffer_[size_t(field->slot_)] = std::move(old);
            throw;
        }
    } else {
        slot = std::move(converted);
    }
    modified_ = true;
    // Done before the change is announced, so controls that repaint on deFieldChange already read
    // the new totals. Setting a non-data field does not start another round.
    if (autoCalcFields_ && hasCalcFields_ && !calc)
        ComputeCalcFields(editBuffer_);
    DataEvent(deFieldChange, reinterpret_cast<qintptr>(field));
    if (field->OnChange)
        field->OnChange(field);
}

// Fills the non-data slots of one record. The scope makes the fields read and write this record,
// so lookup keys are taken from it and OnCalcFields can assign through the fields.
void TDataSet::ComputeCalcFields(RecordValues &values)
{
    BufferScope scope(this, &values, dsCalcFields);
    for (TField *f : fields_) {
        if (f->kind_ == fkData || f->slot_ < 0 || f->slot_ >= int(values.size()))
            continue;
        QVariant v;
        // A lookup whose data set is closed gives a null value instead of an error.
        if (f->kind_ == fkLookup && f->lookupDataSet_ && f->lookupDataSet_->Active()) {
            // Fields are worked out in field order: a lookup keyed on another lookup field sees
            // its new value when that field comes earlier in the list.
            const QList<TField *> keys = GetFieldList(f->keyFields_);
            QVariantList keyValues;
            for (TField *k : keys)
                keyValues.append(k->Value());
            v = f->lookupDataSet_->Lookup(f->lookupKeyFields_,
                                          keyValues.size() == 1 ? keyValues.first() : QVariant(keyValues),
                                          f->lookupResultField_);
        }
        // The slot is overwritten even when v is null, so a value calculated for the record before
        // cannot linger.
        values[size_t(f->slot_)] = v;
    }
    // The handler comes last and can use the lookup results or replace them.
    if (OnCalcFields)
        OnCalcFields(this);
}

// ---------------------------------------------------------------- records and the view

bool TDataSet::PassesFilter(const RecordValues &values)
{
    if (!filterActive())
        return true;
    // The const_cast serves the scope, which takes a writable buffer; SetFieldValue refuses writes
    // in the dsFilter state.
    BufferScope scope(this, const_cast<RecordValues *>(&values), dsFilter);
    bool accept = true;
    if (filterExpr_)
        accept = filterExpr_->Evaluate(filterOptions_);
    // The handler can narrow what the expression accepted but is not asked about a record the
    // expression turned down.
    if (accept && OnFilterRecord)
        OnFilterRecord(this, accept);
    return accept;
}

// Reads one more record to the end of rows_. True means that a record was read, not that it is
// visible: the filter may have kept it out of view_, so FetchUntil checks RowCount again after
// each call.
bool TDataSet::FetchNext()
{
    if (fetchedAll_ || state_ == dsInactive)
        return false;
    // A one-way set keeps a single record; FetchNextOneWay replaces it from here on.
    if (uniDirectional_ && !rows_.empty())
        return false;
    // Once in large pages, the list reserves far ahead: the pages it does not reach cost
    // nothing, while each growth copies it into fresh memory.
    if (rows_.size() == rows_.capacity() && rows_.capacity() * sizeof(Row) >= kLargePageBytes)
        rows_.reserve(rows_.capacity() * 8);
    // The record is fetched straight into its place in the list, and taken out again when the back
    // end raises or has no more, so no half-read row remains.
    rows_.emplace_back();
    Row &row = rows_.back();
    bool got = false;
    try {
        got = FetchNewRecord(row.values, recordSize_);
    } catch (...) {
        rows_.pop_back();
        throw;
    }
    if (!got) {
        rows_.pop_back();
        fetchedAll_ = true;
        return false;
    }
    row.id = nextId_++;
    const int index = int(rows_.size()) - 1;
    // An index already built is kept up to date, since appending moves no other row.
    if (rowIndexValid_)
        rowIndexById_.insert(row.id, index);
    // Calculated fields come before the filter test because a filter may refer to them.
    if (hasCalcFields_)
        ComputeCalcFields(rows_[size_t(index)].values);
    if (filterActive() && PassesFilter(rows_[size_t(index)].values))
        view_.push_back(index);
    return true;
}

// Moves a one-way set to its next visible record, which sits in rows_[0]. The first record goes
// through FetchNext; if the filter rejects it, the call goes on into the loop below, and at the
// end of the data fetchedAll_ ends it.
bool TDataSet::FetchNextOneWay()
{
    if (fetchedAll_)
        return false;
    if (rows_.empty())
        return FetchNext() && RowCount() > 0 ? true : FetchNextOneWay();
    for (;;) {
        // The record before last is the buffer for the next one. A back end that writes every
        // column overwrites its values in place (and may reuse their storage); calculated and
        // lookup fields are computed again below.
        if (FetchWritesEveryColumn())
            scratch_.resize(size_t(recordSize_));
        else
            scratch_.assign(size_t(recordSize_), QVariant());
        // At the end rows_[0] is left alone, so without a filter the last record stays current.
        if (!FetchRecord(scratch_)) {
            fetchedAll_ = true;
            return false;
        }
        // Counts the records already passed, including those the filter rejected. After the third
        // record discarded_ is 2 and cur_ 0, so RecNo gives 3.
        ++discarded_;
        std::swap(rows_[0].values, scratch_);
        rows_[0].id = nextId_++;
        InvalidateRowIndex();
        if (hasCalcFields_)
            ComputeCalcFields(rows_[0].values);
        if (!filterActive())
            return true;
        view_.clear();
        if (PassesFilter(rows_[0].values)) {
            view_.push_back(0);
            return true;
        }
    }
}

// Reads until the view has viewCount rows; false when the data ends sooner. With a filter, one
// more visible row may cost many fetched ones.
bool TDataSet::FetchUntil(int viewCount)
{
    while (RowCount() < viewCount)
        if (!FetchNext())
            return false;
    return true;
}

void TDataSet::FetchAll()
{
    if (uniDirectional_) {
        while (FetchNextOneWay()) {}
        return;
    }
    while (FetchNext()) {}
}

void TDataSet::RebuildView()
{
    // Without a filter view_ stays empty and view positions are row indexes. With one, the loop
    // adds the indexes in ascending order, which ViewPosOfRow needs for its binary search.
    view_.clear();
    if (!filterActive())
        return;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (PassesFilter(rows_[i].values))
            view_.push_back(int(i));
}

int TDataSet::ViewPosOfRow(int rowIndex) const
{
    if (rowIndex < 0 || rowIndex >= int(rows_.size()))
        return -1;
    if (!filterActive())
        return rowIndex;
    // With view_ holding 0, 3 and 7, row 3 gives position 1; row 4 stops at 7, which is another
    // row, and gives -1.
    auto it = std::lower_bound(view_.begin(), view_.end(), rowIndex);
    return it != view_.end() && *it == rowIndex ? int(it - view_.begin()) : -1;
}

int TDataSet::RowIndexOfBookmark(TBookmark bookmark) const
{
    // GetBookmark gives 0 where there is no record, so it is answered here without a search.
    if (bookmark == 0)
        return -1;
    // Ids are handed out in rising order, so as long as rows were only added at the end a binary
    // search will do. A sort or an insert in the middle clears orderedIds_.
    if (orderedIds_) {
        auto it = std::lower_bound(rows_.begin(), rows_.end(), bookmark,
                                   [](const Row &r, TBookmark b) { return r.id < b; });
        return it != rows_.end() && it->id == bookmark ? int(it - rows_.begin()) : -1;
    }
    // The hash is built on the first search after a change, so a run of inserts or deletes does
    // not rebuild it each time.
    if (!rowIndexValid_) {
        rowIndexById_.clear();
        rowIndexById_.reserve(qsizetype(rows_.size()));
        for (size_t i = 0; i < rows_.size(); ++i)
            rowIndexById_.insert(rows_[i].id, int(i));
        rowIndexValid_ = true;
    }
    return rowIndexById_.value(bookmark, -1);
}

// The record a grid shows at a row, with pending changes. While inserting, the new record takes a
// row of its own: with insertPos_ 2, row 2 is the edit buffer and row 3 is the stored record at
// view position 2.
const RecordValues &TDataSet::ViewRowValues(int row) const
{
    if (state_ == dsInsert) {
        if (row == insertPos_)
            return editBuffer_;
        if (row > insertPos_)
            --row;
    } else if (state_ == dsEdit && row == cur_) {
        return editBuffer_;
    }
    if (row < 0 || row >= RowCount())
        return kNoValues;
    return rows_[size_t(RowIndex(row))].values;
}

void TDataSet::ClearRecords()
{
    // The records go, and with them the slabs they were cut from; a record list grown into
    // large pages is given back too, not kept for a next read that may be small. A long read's
    // records are freed on the releasing worker: giving back 100,000 of them one by one would
    // hold the window that closes them.
    if (rows_.size() >= kRowsReleasedInBackground)
        ReleaseInBackground(std::exchange(rows_, decltype(rows_)()));
    else if (rows_.capacity() * sizeof(Row) >= kLargePageBytes)
        decltype(rows_)().swap(rows_);
    else
        rows_.clear();
    scratch_.clear();
    recordPool_.Restart();
    view_.clear();
    rowIndexById_.clear();
    rowIndexValid_ = false;
    // An empty list is in order again. nextId_ is left running, so a bookmark from before the
    // clearing finds no record instead of a different one.
    orderedIds_ = true;
    cur_ = -1;
    discarded_ = 0;
    bof_ = eof_ = true;
}

// For back ends that supply records themselves. Missing columns become null and surplus ones are
// cut off; the fields must be bound first, since recordSize_ comes from BindFields. No event is
// sent.
void TDataSet::AddRecord(RecordValues values)
{
    values.resize(size_t(recordSize_));
    rows_.push_back(Row{std::move(values), nextId_++});
    const int index = int(rows_.size()) - 1;
    InvalidateRowIndex();
    if (hasCalcFields_)
        ComputeCalcFields(rows_.back().values);
    if (filterActive() && PassesFilter(rows_[size_t(index)].values))
        view_.push_back(index);
    // The first visible record becomes the current one; later ones leave the position alone.
    if (cur_ < 0 && RowCount() > 0) {
        cur_ = 0;
        bof_ = eof_ = false;
    }
}

// Sorts the rows fetched so far and stays on the same record. Rows fetched later are added behind
// them, so a caller that needs the whole result in order calls FetchAll first.
void TDataSet::SortRecords(const std::function<bool(const RecordValues &, const RecordValues &)> &less)
{
    CheckActive();
    CheckBrowseMode();
    const TBookmark keep = GetBookmark();
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Row &a, const Row &b) { return less(a.values, b.values); });
    // Ids no longer rise along the list, so bookmarks must go through the hash, and the view's row
    // indexes are out of date.
    orderedIds_ = false;
    InvalidateRowIndex();
    RebuildView();
    const int pos = ViewPosOfRow(RowIndexOfBookmark(keep));
    cur_ = pos >= 0 ? pos : (RowCount() > 0 ? 0 : -1);
    DataEvent(deDataSetChange);
}

int TDataSet::CompareValues(const TField *field, const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    return values::Compare(field->DataType(), a, b, caseInsensitive);
}

// ---------------------------------------------------------------- open and close

void TDataSet::Open()
{
    if (Active())
        return;
    DoBeforeOpen();
    // The state is set directly, without SetState, so the controls hear nothing until the first
    // record is in place.
    state_ = dsOpening;
    try {
        // The master's values must be in the parameters before InternalOpen runs the query with
        // them.
        if (masterLink_ && masterLink_->DataSource())
            SetParamsFromMaster();
        ClearRecords();
        fetchedAll_ = false;
        InternalOpen();
        BindFields();
        // The expression refers to fields, so it is bound after BindFields and before the first
        // record is tested.
        if (filtered_ && filterExpr_)
            filterExpr_->Bind(this);
        state_ = dsBrowse;
        if (uniDirectional_)
            FetchNextOneWay();
        else
            FetchUntil(1);
    } catch (...) {
        state_ = dsInactive;
        ClearRecords();
        fetchedAll_ = true;
        // A second error while closing is swallowed so that the caller gets the one that stopped
        // the opening.
        try {
            InternalClose();
        } catch (...) {
        }
        throw;
    }
    cur_ = RowCount() > 0 ? 0 : -1;
    bof_ = true;
    eof_ = cur_ < 0;
    modified_ = false;
    // Put back to dsInactive so that SetState sees a change and sends its event, now that cur_,
    // bof_ and eof_ are right.
    state_ = dsInactive;
    SetState(dsBrowse);
    DoAfterOpen();
    if (!IsEmpty())
        DoAfterScroll();
}

void TDataSet::Close()
{
    if (!Active())
        return;
    DoBeforeClose();
    // The data set ends up closed even when the back end fails to close; the error is passed on
    // and AfterClose does not run.
    try {
        InternalClose();
    } catch (...) {
        ClearRecords();
        editBuffer_.clear();
        SetState(dsInactive);
        throw;
    }
    ClearRecords();
    fetchedAll_ = true;
    editBuffer_.clear();
    SetState(dsInactive);
    DoAfterClose();
}

// Runs the query again and returns to the record the user was on. When it cannot be found the row
// number decides: from record 12, with 10 left, the last one, position 9, becomes current.
void TDataSet::InternalRefresh()
{
    const int recNo = std::max(cur_ + 1, 1);
    // The record the user is on, found again by its "ID" (or, without one, by every value it
    // holds): rows another workstation inserted or deleted meanwhile move the row numbers.
    QStringList keyNames;
    QVariantList keys;
    if (!uniDirectional_ && cur_ >= 0 && cur_ < RowCount()) {
        TField *id = FindField(QStringLiteral("ID"));
        if (id && id->FieldKind() == fkData) {
            keyNames << id->FieldName();
        } else {
            for (TField *f : Fields())
                if (f->FieldKind() == fkData && !f->IsBlob())
                    keyNames << f->FieldName();
        }
        for (const QString &name : keyNames)
            keys << FieldByName(name)->Value();
    }
    InternalClose();
    ClearRecords();
    fetchedAll_ = false;
    InternalOpen();
    BindFields();
    if (filtered_ && filterExpr_)
        filterExpr_->Bind(this);
    // The fields are looked up again by name because BindFields may have deleted the old ones and
    // made new.
    QList<TField *> keyFields;
    for (const QString &name : keyNames)
        if (TField *f = FindField(name))
            keyFields << f;
    // If a key column has disappeared the lists differ in size and the search is skipped. The
    // search reads on until it finds the record or the data ends.
    const int found = !keyFields.isEmpty() && keyFields.size() == keys.size() ? FindRecord(keyFields, keys, 0) : -1;
    if (found >= 0) {
        cur_ = found;
    } else {
        FetchUntil(recNo);
        cur_ = RowCount() > 0 ? std::min(recNo, RowCount()) - 1 : -1;
    }
    bof_ = cur_ <= 0;
    eof_ = cur_ < 0;
}

void TDataSet::Refresh()
{
    CheckActive();
    CheckBrowseMode();
    if (BeforeRefresh)
        BeforeRefresh(this);
    InternalRefresh();
    DataEvent(deDataSetChange);
    if (AfterRefresh)
        AfterRefresh(this);
}

void TDataSet::RefreshRecord()
{
    CheckActive();
    CheckBrowseMode();
    if (cur_ < 0)
        return;
    RecordValues &values = rows_[size_t(RowIndex(cur_))].values;
    InternalRefreshRecord(values);
    // The back end has overwritten the stored row in place, so what is derived from it is worked
    // out again before the controls are told.
    if (hasCalcFields_)
        ComputeCalcFields(values);
    DataEvent(deRecordChange);
}

// ---------------------------------------------------------------- navigation

bool TDataSet::IsEmpty() const
{
    if (!Active())
        return true;
    // A record being inserted counts, even when nothing is stored yet.
    if (state_ == dsInsert)
        return false;
    // The view may be empty because the rows fetched so far were rejected or deleted, so one more
    // visible row is sought before answering.
    if (RowCount() == 0 && !uniDirectional_)
        const_cast<TDataSet *>(this)->FetchUntil(1);
    return RowCount() == 0;
}

int TDataSet::RecNo() const
{
    // Counted from 1: the place the new record takes in the view, or -1 below when there is no
    // current record.
    if (state_ == dsInsert)
        return insertPos_ + 1;
    return cur_ < 0 ? -1 : discarded_ + cur_ + 1;
}

int TDataSet::RecordCount()
{
    CheckActive();
    // The exact count needs the whole result, which is costly on a long one. A one-way set would
    // lose its place, so there the count covers what has been read up to now.
    if (!uniDirectional_)
        FetchAll();
    return discarded_ + RowCount();
}

// The position must already be fetched and visible. Both end flags are cleared, so a jump to the
// first row does not report Bof.
void TDataSet::GoToViewPos(int pos)
{
    DoBeforeScroll();
    cur_ = pos;
    bof_ = eof_ = false;
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

void TDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    // A one-way set may still be sent to its first record while that record is the one it holds.
    if (uniDirectional_ && discarded_ > 0)
        CheckNotUniDirectional();
    DoBeforeScroll();
    FetchUntil(1);
    cur_ = RowCount() > 0 ? 0 : -1;
    bof_ = true;
    eof_ = cur_ < 0;
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    FetchAll();
    cur_ = RowCount() - 1;
    // Last sets Eof while staying on the last record, so a Next after it does not move.
    eof_ = true;
    bof_ = cur_ < 0;
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

// Moves by up to distance records and returns how many it really moved. From position 8 of 10
// rows, MoveBy(5) aims at 13, stops at 9, sets eof_ and returns 1. Eof is set on trying to pass
// the last record, not on reaching it, which is what a loop of Next until Eof depends on.
int TDataSet::MoveBy(int distance)
{
    CheckActive();
    CheckBrowseMode();
    if (distance == 0)
        return 0;
    if (distance < 0)
        CheckNotUniDirectional();
    DoBeforeScroll();
    if ((distance > 0 && eof_) || (distance < 0 && bof_))
        return 0;
    bof_ = eof_ = false;
    int moved = 0;
    if (uniDirectional_) {
        // Each step replaces the record held, so the ones passed over cannot be returned to.
        while (moved < distance && FetchNextOneWay())
            ++moved;
        if (moved < distance)
            eof_ = true;
        // With a filter, the search for a next record empties the view before it reaches the end,
        // so there may be no current record left.
        if (RowCount() == 0)
            bof_ = eof_ = true, cur_ = -1;
    } else {
        int target = cur_ + distance;
        if (distance > 0) {
            // Position 13 needs 14 rows. On a filtered view this may read to the end of the data.
            FetchUntil(target + 1);
            if (target >= RowCount()) {
                target = RowCount() - 1;
                eof_ = true;
            }
        } else if (target < 0) {
            target = 0;
            bof_ = true;
        }
        if (RowCount() == 0) {
            target = -1;
            bof_ = eof_ = true;
        }
        moved = target - cur_;
        cur_ = target;
    }
    if (moved != 0)
        DataEvent(deDataSetScroll, moved);
    DoAfterScroll();
    return moved;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckActive();
    CheckBrowseMode();
    if (recNo < 1)
        return;
    if (uniDirectional_) {
        // A one-way set goes by the difference: from record 3, SetRecNo(8) moves 5 ahead, while a
        // smaller number raises an error.
        MoveBy(recNo - RecNo());
        return;
    }
    FetchUntil(recNo);
    // A number past the end means the last record.
    const int pos = std::min(recNo, RowCount()) - 1;
    if (pos < 0 || pos == cur_)
        return;
    GoToViewPos(pos);
}

// ---------------------------------------------------------------- editing

void TDataSet::DoOperation(const std::function<void()> &operation, const TDataSetErrorEvent &onError)
{
    // Runs the back end's step until it succeeds or the handler gives up. An action other than
    // daFail and daAbort tries again, so the operation must bear being repeated after a failure.
    // EAbort goes through without asking the handler.
    for (;;) {
        try {
            operation();
            return;
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &e) {
            if (!onError)
                throw;
            // daFail is the default, so a handler that merely logs the error lets it through.
            TDataAction action = daFail;
            onError(this, e, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                Abort();
        }
    }
}

void TDataSet::Edit()
{
    CheckActive();
    if (isEditing(state_))
        return;
    // With no record to change, editing begins a new one.
    if (IsEmpty()) {
        Insert();
        return;
    }
    CheckCanModify();
    DoBeforeEdit();
    // A copy is prepared and moved into editBuffer_ once InternalEdit has accepted it; a refusal
    // leaves the data set browsing with its row untouched.
    RecordValues buffer = rows_[size_t(RowIndex(cur_))].values;
    DoOperation([&] { InternalEdit(buffer); }, OnEditError);
    editBuffer_ = std::move(buffer);
    SetState(dsEdit);
    DataEvent(deRecordChange);
    DoAfterEdit();
}

// Starts a new record in editBuffer_; nothing enters rows_ until Post. CheckBrowseMode first posts
// or drops a record that is still pending.
void TDataSet::BeginInsertAppend(bool append)
{
    CheckActive();
    CheckBrowseMode();
    CheckCanModify();
    CheckNotUniDirectional();
    DoBeforeInsert();
    DoBeforeScroll();
    // The new record goes behind the last one, so the rest has to be read first.
    if (append)
        FetchAll();
    // Remembered so that a Cancel can return to this record.
    beforeInsert_ = GetBookmark();
    appending_ = append || RowCount() == 0;
    // Insert places the record before the current one: with cur_ 3 it takes position 3 and the old
    // row moves to 4.
    insertPos_ = appending_ ? RowCount() : std::max(cur_, 0);
    editBuffer_.clear();
    editBuffer_.resize(size_t(recordSize_));
    InternalInitRecord(editBuffer_);
    SetState(dsInsert);
    try {
        // The state is already dsInsert so that the handler can assign defaults through the
        // fields. If it raises, the new record is dropped and the data set is browsing again.
        DoOnNewRecord();
    } catch (...) {
        editBuffer_.clear();
        SetState(dsBrowse);
        DataEvent(deDataSetChange);
        throw;
    }
    // Defaults do not count as the user's changes, so CheckBrowseMode cancels a new record nobody
    // has touched instead of posting it.
    modified_ = false;
    bof_ = eof_ = false;
    if (hasCalcFields_)
        ComputeCalcFields(editBuffer_);
    DataEvent(deDataSetChange);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::Append()
{
    BeginInsertAppend(true);
}

void TDataSet::Insert()
{
    BeginInsertAppend(false);
}

void TDataSet::CheckRequiredFields()
{
    // Read-only fields are left out, since the user could not fill them in. The field gets the
    // focus before the error, which puts the user where the value is missing.
    for (TField *f : fields_)
        if (f->Required() && !f->ReadOnly() && f->kind_ == fkData && f->IsNull()) {
            f->FocusControl();
            DatabaseError(QStringLiteral("O campo '%1' deve ter um valor").arg(f->DisplayName()));
        }
}

void TDataSet::UpdateRecord()
{
    if (!isEditing(state_))
        DatabaseError(QStringLiteral("O conjunto de dados não está em modo de edição ou inclusão"));
    // Asks the linked controls to hand over text that is typed but not yet assigned to its field.
    DataEvent(deUpdateRecord);
}

// Saves the pending record. An error in a step before EndEditing leaves the data set editing, so
// the user can correct the record and post again.
void TDataSet::Post()
{
    CheckActive();
    if (!isEditing(state_))
        return;
    UpdateRecord();
    DataEvent(deCheckBrowseMode);
    DoBeforePost();
    // Checked after BeforePost, which may fill in required fields such as a number or a date.
    CheckRequiredFields();
    const bool inserting = state_ == dsInsert;
    // The stored row is not replaced until EndEditing, so the back end can compare old and new
    // values.
    const RecordValues &old = inserting ? kNoValues : rows_[size_t(RowIndex(cur_))].values;
    DoOperation([&] { InternalPost(inserting, editBuffer_, old); }, OnPostError);
    EndEditing(true);
    DoAfterPost();
}

// Stores (post) or drops (cancel) the pending record and returns to browsing.
void TDataSet::EndEditing(bool post)
{
    const bool inserting = state_ == dsInsert;
    if (post && inserting) {
        int rowIndex = int(rows_.size());
        if (!appending_ && insertPos_ < RowCount())
            rowIndex = RowIndex(insertPos_);
        // The new id is the highest so far, so anywhere but at the end it breaks the rising order
        // that bookmark searches use.
        if (rowIndex != int(rows_.size()))
            orderedIds_ = false;
        rows_.insert(rows_.begin() + rowIndex, Row{std::move(editBuffer_), nextId_++});
        InvalidateRowIndex();
        if (hasCalcFields_)
            ComputeCalcFields(rows_[size_t(rowIndex)].values);
        if (filterActive()) {
            // Rows behind the new one have shifted by one, so the view's indexes are stale. If the
            // filter hides the new record, the row now at its position becomes current, or the
            // last one.
            RebuildView();
            const int pos = ViewPosOfRow(rowIndex);
            cur_ = pos >= 0 ? pos : std::min(insertPos_, RowCount() - 1);
        } else {
            cur_ = rowIndex;
        }
    } else if (post) {
        const int rowIndex = RowIndex(cur_);
        rows_[size_t(rowIndex)].values = std::move(editBuffer_);
        if (hasCalcFields_)
            ComputeCalcFields(rows_[size_t(rowIndex)].values);
        // When the edited record no longer passes, it leaves the view and the next visible one
        // takes its position.
        if (filterActive() && !PassesFilter(rows_[size_t(rowIndex)].values)) {
            RebuildView();
            cur_ = std::min(cur_, RowCount() - 1);
        }
    } else if (inserting) {
        // Back to the record that was current before the insert, found by its bookmark.
        const int pos = ViewPosOfRow(RowIndexOfBookmark(beforeInsert_));
        cur_ = pos >= 0 ? pos : std::min(cur_, RowCount() - 1);
    }
    editBuffer_ = RecordValues();
    insertPos_ = -1;
    SetState(dsBrowse);
    modified_ = false;
    bof_ = eof_ = RowCount() == 0;
    DataEvent(deDataSetChange);
}

void TDataSet::Cancel()
{
    CheckActive();
    if (!isEditing(state_))
        return;
    DataEvent(deCheckBrowseMode);
    DoBeforeCancel();
    EndEditing(false);
    DoAfterCancel();
}

// Removes the current record in the back end first and then here, so a refusal there leaves the
// list as it was.
void TDataSet::Delete()
{
    CheckActive();
    // A record still being inserted is not stored yet, so deleting it means dropping it.
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        DatabaseError(QStringLiteral("Não é possível excluir: o conjunto de dados está vazio"));
    CheckCanModify();
    DataEvent(deCheckBrowseMode);
    DoBeforeDelete();
    DoBeforeScroll();
    // The index in rows_ is taken now, while cur_ and the view still agree.
    const int rowIndex = RowIndex(cur_);
    DoOperation([&] { InternalDelete(rows_[size_t(rowIndex)].values); }, OnDeleteError);
    rows_.erase(rows_.begin() + rowIndex);
    InvalidateRowIndex();
    RebuildView();
    bool wasLast = false;
    // When the last fetched row goes, the next one is read to take its place, so a delete in a
    // half-read set does not look like its end.
    if (cur_ >= RowCount() && !uniDirectional_)
        FetchUntil(cur_ + 1);
    if (cur_ >= RowCount()) {
        cur_ = RowCount() - 1;
        wasLast = true;
    }
    // An edit that was pending on the deleted record goes with it.
    editBuffer_ = RecordValues();
    SetState(dsBrowse);
    modified_ = false;
    bof_ = RowCount() == 0;
    // If nothing followed the deleted record, the one before it becomes current and Eof is
    // reported.
    eof_ = RowCount() == 0 || wasLast;
    DataEvent(deDataSetChange);
    DoAfterDelete();
    DoAfterScroll();
}

// Ends pending editing before the data set moves, sorts or refreshes. modified_ is tested after
// UpdateRecord, because the text handed over by the controls may be the only change. A changed
// record is posted, and an error from Post stops the caller too; an unchanged one is cancelled.
void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(deCheckBrowseMode);
    if (isEditing(state_)) {
        UpdateRecord();
        if (modified_)
            Post();
        else
            Cancel();
    }
}

void TDataSet::ClearFields()
{
    if (!isEditing(state_))
        DatabaseError(QStringLiteral("O conjunto de dados não está em modo de edição ou inclusão"));
    for (TField *f : fields_)
        if (f->kind_ == fkData && f->slot_ >= 0)
            editBuffer_[size_t(f->slot_)] = QVariant();
    modified_ = true;
    if (hasCalcFields_)
        ComputeCalcFields(editBuffer_);
    DataEvent(deDataSetChange);
}

// ---------------------------------------------------------------- searching

bool TDataSet::MatchRecord(const RecordValues &values, const QList<TField *> &fields, const QVariantList &keys,
                           TLocateOptions options)
{
    const bool ci = options & loCaseInsensitive;
    const bool partial = options & loPartialKey;
    for (int i = 0; i < fields.size(); ++i) {
        const TField *f = fields[i];
        QVariant made;
        const QVariant &v = f->slot_ >= 0 && f->slot_ < int(values.size()) ? values.Peek(size_t(f->slot_), made) : kNull;
        const QVariant &k = keys[i];
        // A null key matches a null value and nothing else, also with loPartialKey.
        if (values::IsNull(k) || values::IsNull(v)) {
            if (values::IsNull(k) != values::IsNull(v))
                return false;
            continue;
        }
        const TFieldType t = f->DataType();
        if (t == ftString || t == ftFixedChar || t == ftMemo || t == ftFmtMemo) {
            QString a = v.toString();
            const QString b = k.toString();
            // A fixed-width column comes padded, so a stored "AB   " has to equal the key "AB".
            // The key itself is not trimmed.
            if (t == ftFixedChar)
                while (a.endsWith(QLatin1Char(' ')))
                    a.chop(1);
            const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
            // A partial key matches at the start of a text; for other types the option has no
            // effect.
            if (partial ? !a.startsWith(b, cs) : a.compare(b, cs) != 0)
                return false;
        } else if (values::Compare(t, v, k, ci) != 0) {
            return false;
        }
    }
    return true;
}

// Searches from the first visible record and returns the view position of the first match, or -1.
// It reads further records as it goes, so a search without a match fetches the whole result.
int TDataSet::FindRecord(const QList<TField *> &fields, const QVariantList &keys, TLocateOptions options)
{
    // Keys take the fields' types; a key no field value could equal matches nothing.
    QVariantList coerced;
    for (int i = 0; i < fields.size(); ++i) {
        const TFieldType t = fields[i]->DataType();
        const bool text = t == ftString || t == ftFixedChar || t == ftMemo || t == ftFmtMemo;
        try {
            // Text keys skip the field's Coerce and are just turned into text.
            coerced.append(text ? (values::IsNull(keys[i]) ? QVariant() : QVariant(values::ToText(keys[i])))
                                : fields[i]->Coerce(keys[i]));
        } catch (const EConvertError &) {
            return -1;
        } catch (const EDatabaseError &) {
            return -1;
        }
    }
    for (int i = 0;; ++i) {
        if (i >= RowCount() && !FetchUntil(i + 1))
            return -1;
        if (MatchRecord(rows_[size_t(RowIndex(i))].values, fields, coerced, options))
            return i;
    }
}

namespace {
QVariantList keyList(const QVariant &keyValues, int count)
{
    // For several fields the value must be a list; a plain number gives an empty one, which the
    // callers refuse by its size. For one field a list of one is unwrapped, and a list of another
    // length is taken as a single value.
    if (count > 1 || keyValues.metaType().id() == QMetaType::QVariantList) {
        QVariantList list = keyValues.toList();
        if (count == 1 && list.size() != 1)
            list = {keyValues};
        return list;
    }
    return {keyValues};
}
} // namespace

// Moves to the first matching record. Without a match the current record stays, though a pending
// edit has been posted or dropped by then.
bool TDataSet::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    CheckActive();
    CheckNotUniDirectional();
    const QList<TField *> fields = GetFieldList(keyFields);
    const QVariantList keys = keyList(keyValues, int(fields.size()));
    if (keys.size() != fields.size() || fields.isEmpty())
        DatabaseError(QStringLiteral("Número de campos diferente do número de valores"));
    // Comes after the checks on the names and values, so a wrong call does not post the user's
    // record.
    CheckBrowseMode();
    const int pos = FindRecord(fields, keys, options);
    if (pos < 0)
        return false;
    GoToViewPos(pos);
    return true;
}

// Like Locate, but reads the result from the stored row and leaves the current record and a
// pending edit alone, which lets another data set's lookup fields use it.
QVariant TDataSet::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    CheckActive();
    CheckNotUniDirectional();
    const QList<TField *> fields = GetFieldList(keyFields);
    const QVariantList keys = keyList(keyValues, int(fields.size()));
    if (keys.size() != fields.size() || fields.isEmpty())
        DatabaseError(QStringLiteral("Número de campos diferente do número de valores"));
    const QList<TField *> results = GetFieldList(resultFields);
    const int pos = FindRecord(fields, keys, 0);
    if (pos < 0)
        return {};
    const RecordValues &values = rows_[size_t(RowIndex(pos))].values;
    auto valueOf = [&](const TField *f) {
        return f->slot_ >= 0 && f->slot_ < int(values.size()) ? values.Value(size_t(f->slot_)) : QVariant();
    };
    // One result field gives its value, several give a list in the order named. No match gives an
    // invalid QVariant.
    if (results.size() == 1)
        return valueOf(results.first());
    QVariantList out;
    for (const TField *f : results)
        out.append(valueOf(f));
    return out;
}

// The new expression is parsed, and bound when in use, before the old one is replaced: an error in
// the text leaves the present filter working.
void TDataSet::SetFilter(const QString &text)
{
    std::unique_ptr<FilterExpression> expr;
    if (!text.trimmed().isEmpty())
        expr = FilterExpression::Parse(text);
    // On a closed or unfiltered data set the expression is just kept; Open or SetFiltered binds it
    // later.
    const bool live = Active() && filtered_;
    if (live) {
        if (expr)
            expr->Bind(this);
        CheckBrowseMode();
    }
    filterExpr_ = std::move(expr);
    filterText_ = text;
    if (live) {
        RebuildView();
        First();
    }
}

void TDataSet::SetFiltered(bool filtered)
{
    // Setting true again on an open data set goes on to bind the expression anew, but keeps the
    // view and position.
    if (filtered_ == filtered) {
        if (!Active() || !filtered)
            return;
    }
    if (!Active()) {
        filtered_ = filtered;
        return;
    }
    CheckBrowseMode();
    if (filtered && filterExpr_)
        filterExpr_->Bind(this);
    const bool changed = filtered_ != filtered;
    filtered_ = filtered;
    if (!changed)
        return;
    // The view must be rebuilt before First, which takes its first row from it.
    RebuildView();
    First();
}

void TDataSet::SetFilterOptions(TFilterOptions options)
{
    if (filterOptions_ == options)
        return;
    filterOptions_ = options;
    if (Active() && filtered_) {
        CheckBrowseMode();
        RebuildView();
        First();
    }
}

// ---------------------------------------------------------------- bookmarks

TBookmark TDataSet::GetBookmark() const
{
    // A record being inserted has no id yet, so it has no bookmark either.
    if (!Active() || state_ == dsInsert || cur_ < 0 || cur_ >= RowCount())
        return 0;
    return rows_[size_t(RowIndex(cur_))].id;
}

void TDataSet::GotoBookmark(TBookmark bookmark)
{
    CheckActive();
    CheckBrowseMode();
    // The bookmark of no row (an empty data set) goes back to no row: the start of the view,
    // which is empty unless rows came since.
    if (bookmark == 0) {
        First();
        return;
    }
    const int pos = ViewPosOfRow(RowIndexOfBookmark(bookmark));
    // The record may be gone, or still there but hidden by the filter; both raise an error.
    if (pos < 0)
        DatabaseError(QStringLiteral("Registro não encontrado"));
    GoToViewPos(pos);
}

bool TDataSet::BookmarkValid(TBookmark bookmark) const
{
    return Active() && ViewPosOfRow(RowIndexOfBookmark(bookmark)) >= 0;
}

int TDataSet::CompareBookmarks(TBookmark a, TBookmark b) const
{
    if (a == b)
        return 0;
    // Compares places in rows_, so records hidden by the filter still have an order. A bookmark
    // that is not found has index -1 and sorts first.
    const int ia = RowIndexOfBookmark(a), ib = RowIndexOfBookmark(b);
    return ia < ib ? -1 : (ia > ib ? 1 : 0);
}

// ---------------------------------------------------------------- rows for grids

int TDataSet::VisibleRowCount() const
{
    if (!Active())
        return 0;
    // The pending new record takes a row of its own in a grid, hence the extra one.
    return RowCount() + (state_ == dsInsert ? 1 : 0);
}

int TDataSet::CurrentRow() const
{
    return state_ == dsInsert ? insertPos_ : cur_;
}

int TDataSet::EnsureRows(int count)
{
    // During an insert one of the rows asked for is the pending record: 20 rows need 19 from the
    // back end.
    if (Active() && !uniDirectional_)
        FetchUntil(count - (state_ == dsInsert ? 1 : 0));
    return VisibleRowCount();
}

QVariant TDataSet::RowValue(int row, int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= fields_.size())
        return {};
    const RecordValues &values = ViewRowValues(row);
    const int slot = fields_[fieldIndex]->slot_;
    return slot >= 0 && slot < int(values.size()) ? values.Value(size_t(slot)) : QVariant();
}

QString TDataSet::DisplayTextAt(int row, int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= fields_.size())
        return {};
    const RecordValues &values = ViewRowValues(row);
    // Compared by address: a row that does not exist has no text, while a stored record goes
    // through its field even when its values are null.
    if (&values == &kNoValues)
        return {};
    // The field formats whatever record it is pointed at, so the row is lent to it for this call.
    // The temporary state is passed on unchanged, so State() answers as before.
    BufferScope scope(this, const_cast<RecordValues *>(&values), tempState_);
    return fields_[fieldIndex]->DisplayText();
}

TBookmark TDataSet::RowBookmark(int row) const
{
    if (state_ == dsInsert) {
        // The pending record answers 0, and rows below it are one further down than their stored
        // positions, as in ViewRowValues.
        if (row == insertPos_)
            return 0;
        if (row > insertPos_)
            --row;
    }
    if (row < 0 || row >= RowCount())
        return 0;
    return rows_[size_t(RowIndex(row))].id;
}

// ---------------------------------------------------------------- master-detail

TDataSource *TDataSet::DataSource() const
{
    return masterLink_ ? masterLink_->DataSource() : nullptr;
}

void TDataSet::SetDataSource(TDataSource *source)
{
    if (source == DataSource())
        return;
    // A data set that is, even through others, its own master would reload itself without end.
    if (source && IsLinkedTo(source))
        DatabaseError(QStringLiteral("Referência circular entre conjuntos de dados"));
    if (!masterLink_)
        masterLink_ = std::make_unique<MasterLink>(this);
    masterLink_->SetDataSource(source);
}

bool TDataSet::IsLinkedTo(TDataSource *source) const
{
    return source && source->IsLinkedTo(const_cast<TDataSet *>(this));
}

// Copies the master's values into the parameters that bear the names of its fields, and tells
// whether one of them changed. Parameters without such a field keep what they have.
bool TDataSet::SetParamsFromMaster()
{
    TDataSource *src = DataSource();
    TDataSet *master = src ? src->DataSet() : nullptr;
    if (!master)
        return false;
    const bool hasRecord = master->Active() && !master->IsEmpty();
    bool changed = false;
    for (int i = 0; i < params_.Count(); ++i) {
        TParam &p = params_[i];
        TField *f = master->FindField(p.Name());
        if (!f)
            continue;
        // Without a master record the parameters become null, so the detail does not go on showing
        // the previous master's rows.
        const QVariant v = hasRecord ? f->Value() : QVariant();
        if (p.DataType() == ftUnknown)
            p.SetDataType(f->DataType());
        if (!values::SameValue(p.Value(), v)) {
            p.SetValue(v);
            changed = true;
        }
    }
    return changed;
}

void TDataSet::MasterChanged()
{
    // A detail in the middle of an edit is not reloaded, as closing it would throw the user's
    // record away.
    if (!Active() || isEditing(state_))
        return;
    // Moving between master records with the same key value changes no parameter, and the query is
    // not run again.
    if (!SetParamsFromMaster())
        return;
    // Hides the moment between close and open from the controls; EnableControls must follow on the
    // error path as well, or they would stay frozen.
    DisableControls();
    try {
        Close();
        Open();
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
}

// ---------------------------------------------------------------- events

#define TARVIX_RUN(event) \
    if (event)            \
        event(this);

// An event with no handler is skipped. A Before handler refuses the operation by raising: its call
// comes ahead of the back end's step, so nothing has been stored or deleted by then.
void TDataSet::DoBeforeOpen() { TARVIX_RUN(BeforeOpen) }
void TDataSet::DoAfterOpen() { TARVIX_RUN(AfterOpen) }
void TDataSet::DoBeforeClose() { TARVIX_RUN(BeforeClose) }
void TDataSet::DoAfterClose() { TARVIX_RUN(AfterClose) }
void TDataSet::DoBeforeInsert() { TARVIX_RUN(BeforeInsert) }
void TDataSet::DoAfterInsert() { TARVIX_RUN(AfterInsert) }
void TDataSet::DoBeforeEdit() { TARVIX_RUN(BeforeEdit) }
void TDataSet::DoAfterEdit() { TARVIX_RUN(AfterEdit) }
void TDataSet::DoBeforePost() { TARVIX_RUN(BeforePost) }
void TDataSet::DoAfterPost() { TARVIX_RUN(AfterPost) }
void TDataSet::DoBeforeCancel() { TARVIX_RUN(BeforeCancel) }
void TDataSet::DoAfterCancel() { TARVIX_RUN(AfterCancel) }
void TDataSet::DoBeforeDelete() { TARVIX_RUN(BeforeDelete) }
void TDataSet::DoAfterDelete() { TARVIX_RUN(AfterDelete) }
void TDataSet::DoBeforeScroll() { TARVIX_RUN(BeforeScroll) }
void TDataSet::DoAfterScroll() { TARVIX_RUN(AfterScroll) }
void TDataSet::DoOnNewRecord() { TARVIX_RUN(OnNewRecord) }

#undef TARVIX_RUN

} // namespace tarvix
