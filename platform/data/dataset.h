#pragma once
// The data set: a cursor over records with states, fields, events and notifications to the
// data sources bound to it. Back ends (the office database, the in-memory table, the other
// sources) derive from it and implement the protected Internal* hooks; everything a window or
// an importer calls is here and behaves the same whatever the back end.

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include "platform/core/component.h"
#include "platform/core/exceptions.h"
#include "platform/data/fields.h"
#include "platform/data/large_pages.h"
#include "platform/data/params.h"
#include "platform/data/record_values.h"

namespace tarvix {

class TDataSource;
class TDataLink;
class FilterExpression;

enum class TDataSetState {
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert,
    dsSetKey,
    dsCalcFields,
    dsFilter,
    dsNewValue,
    dsOldValue,
    dsCurValue,
    dsBlockRead,
    dsInternalCalc,
    dsOpening,
};
using enum TDataSetState;

// What a data set tells its data sources (and they their links).
enum class TDataEvent {
    deFieldChange,      // info: the TField
    deRecordChange,     // info: the TField or null
    deDataSetChange,
    deDataSetScroll,    // info: the distance moved
    deLayoutChange,
    deUpdateRecord,
    deUpdateState,
    deCheckBrowseMode,
    dePropertyChange,
    deFieldListChange,
    deFocusControl,     // info: the TField
};
using enum TDataEvent;

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;

enum TFilterOption { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = int;

enum class TDataAction { daFail, daAbort, daRetry };
using enum TDataAction;

// A record's identity, stable while records around it are inserted, deleted or sorted.
// 0 is no bookmark.
using TBookmark = quint64;

using TDataSetNotifyEvent = std::function<void(TDataSet *)>;
using TFilterRecordEvent = std::function<void(TDataSet *, bool &accept)>;
using TDataSetErrorEvent = std::function<void(TDataSet *, const Exception &, TDataAction &)>;

class TDataSet : public TComponent {
    Q_OBJECT
public:
    explicit TDataSet(QObject *owner = nullptr);
    ~TDataSet() override;

    // ---- opening and state
    void Open();
    void Close();
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const;
    bool Modified() const { return modified_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    virtual bool CanModify() const { return !readOnly_; }
    // Keeps only the current record in memory; moving back is then refused.
    bool UniDirectional() const { return uniDirectional_; }
    void SetUniDirectional(bool value) { uniDirectional_ = value; }
    bool AutoCalcFields() const { return autoCalcFields_; }
    void SetAutoCalcFields(bool value) { autoCalcFields_ = value; }

    // ---- navigation
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);   // the distance actually moved
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const;
    int RecNo() const;          // 1-based position in the (filtered) records; -1 when none
    void SetRecNo(int recNo);
    int RecordCount();          // fetches every record of the source

    // ---- editing
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Re-reads every record and stays on the one the user was on (its "ID", or every value it
    // holds), whatever row it has now; on the same row number when it is gone.
    void Refresh();
    void RefreshRecord();       // re-reads the current record from the source
    void CheckBrowseMode();     // posts a modified record, cancels an unmodified one
    void UpdateRecord();        // data links write their pending edits into the fields
    void ClearFields();

    // ---- fields
    TFieldDefs &FieldDefs() { return fieldDefs_; }
    const QList<TField *> &Fields() const { return fields_; }
    int FieldCount() const { return int(fields_.size()); }
    TField *FindField(const QString &name) const;        // case-insensitive
    TField *FieldByName(const QString &name) const;      // raises EDatabaseError
    // Several fields named in a ";"-separated list (each must exist).
    QList<TField *> GetFieldList(const QString &names) const;
    QVariant FieldValues(const QString &name) const { return FieldByName(name)->Value(); }
    void SetFieldValues(const QString &name, const QVariant &value) { FieldByName(name)->SetValue(value); }
    // Makes the default fields of FieldDefs without opening (forms that set labels first).
    void CreateFieldsFromDefs();
    // The labels (and coded values' lines) the fields take: those there now and those an open
    // makes, so a field reads the same in every window, search, history and log.
    void SetFieldLabels(const QList<TFieldLabel> &labels);
    const QList<TFieldLabel> &FieldLabels() const { return fieldLabels_; }

    // ---- searching and filtering
    // Values: one QVariant for one field, a QVariantList for several.
    bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = 0);
    // The result field(s) of the first record matching, without moving; null when none.
    QVariant Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);
    QString Filter() const { return filterText_; }
    void SetFilter(const QString &text);   // raises EDatabaseError on a malformed expression
    TFilterOptions FilterOptions() const { return filterOptions_; }
    void SetFilterOptions(TFilterOptions options);

    // ---- bookmarks
    TBookmark GetBookmark() const;
    TBookmark Bookmark() const { return GetBookmark(); }
    // Raises EDatabaseError when the record is gone; the bookmark of no row (0, as an empty
    // data set gives) goes to the first row, or stays on none.
    void GotoBookmark(TBookmark bookmark);
    bool BookmarkValid(TBookmark bookmark) const;
    void FreeBookmark(TBookmark) {}
    int CompareBookmarks(TBookmark a, TBookmark b) const;

    // ---- bound controls
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // ---- rows for grids: read any row of the current (filtered) view without moving.
    // While inserting, the pending record is one of the rows (at CurrentRow()).
    int VisibleRowCount() const;
    int CurrentRow() const;
    // Fetches until `count` rows are available or the source ends; the number available.
    int EnsureRows(int count);
    bool AllRowsFetched() const { return fetchedAll_; }
    QVariant RowValue(int row, int fieldIndex) const;
    QString DisplayTextAt(int row, int fieldIndex) const;
    TBookmark RowBookmark(int row) const;

    // ---- master-detail
    TParams &Params() { return params_; }
    const TParams &Params() const { return params_; }
    TParam &ParamByName(const QString &name) { return params_.ParamByName(name); }
    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *source);
    TDataSource *MasterSource() const { return DataSource(); }
    void SetMasterSource(TDataSource *source) { SetDataSource(source); }
    bool IsLinkedTo(TDataSource *source) const;

    // ---- events
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll, BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;
    TFilterRecordEvent OnFilterRecord;
    TDataSetErrorEvent OnPostError, OnDeleteError, OnEditError;

    // Sends an event to the bound data sources (and through them to their links). Nothing to
    // do, and no call, for a data set with no source bound and controls enabled.
    void DataEvent(TDataEvent event, qintptr info = 0)
    {
        if (disableCount_ > 0 || !sources_.isEmpty())
            SendDataEvent(event, info);
    }

protected:
    // ---- back-end hooks
    // Open the source and describe its columns in FieldDefs() (persistent fields are bound to
    // them by name afterwards). Records are then pulled with FetchRecord.
    virtual void InternalOpen() {}
    // The next record of the source into `out` (already sized to RecordSize(), values in
    // FieldDefs order); false at the end. Called as the cursor needs more records.
    virtual bool FetchRecord(RecordValues &out) { return false; }
    // The next record into `out`, an empty record the data set keeps: sized to `size` and filled
    // as FetchRecord does. A back end may lay the record out itself, cut from NewRecordPool();
    // by default it is sized and handed to FetchRecord.
    virtual bool FetchNewRecord(RecordValues &out, int size)
    {
        out.resize(size_t(size));
        return FetchRecord(out);
    }
    // True when FetchRecord writes every data column: a one-way cursor then hands it the
    // values of an earlier record to overwrite, instead of nulls.
    virtual bool FetchWritesEveryColumn() const { return false; }
    // Store a posted record. `values` may be changed (generated keys, server defaults).
    virtual void InternalPost(bool inserting, RecordValues &values, const RecordValues &oldValues) {}
    virtual void InternalDelete(const RecordValues &values) {}
    // Called as Edit begins (a back end may re-read or lock the record).
    virtual void InternalEdit(RecordValues &values) {}
    // Re-read the current record from the source.
    virtual void InternalRefreshRecord(RecordValues &values) {}
    virtual void InternalClose() {}
    // Default: close the source and fetch again, back to the same record number.
    virtual void InternalRefresh();
    // Defaults of a new record before OnNewRecord.
    virtual void InternalInitRecord(RecordValues &values) {}
    // The master's current record changed: copies its fields into the parameters of the same
    // name and, when any changed, re-opens.
    virtual void MasterChanged();
    // Copies the master's fields into the parameters; true when a value changed.
    bool SetParamsFromMaster();

    // Event runners, virtual so that back ends can add their own steps.
    virtual void DoBeforeOpen();
    virtual void DoAfterOpen();
    virtual void DoBeforeClose();
    virtual void DoAfterClose();
    virtual void DoBeforeInsert();
    virtual void DoAfterInsert();
    virtual void DoBeforeEdit();
    virtual void DoAfterEdit();
    virtual void DoBeforePost();
    virtual void DoAfterPost();
    virtual void DoBeforeCancel();
    virtual void DoAfterCancel();
    virtual void DoBeforeDelete();
    virtual void DoAfterDelete();
    virtual void DoBeforeScroll();
    virtual void DoAfterScroll();
    virtual void DoOnNewRecord();

    int RecordSize() const { return recordSize_; }
    RecordPool &NewRecordPool() { return recordPool_; }
    // Where a field's value sits in a record.
    int SlotOf(const TField *field) const;
    // While editing: the value the edit started from at `slot` becomes `value`, as if the record
    // had been read so (a back end that re-read it mid-edit). The edit itself is left as it is.
    void SetOldFieldValue(int slot, const QVariant &value);
    // Replaces the buffered records (in-memory back ends); the cursor goes to the first.
    void ClearRecords();
    void AddRecord(RecordValues values);
    // Reorders the buffered records; the current record stays current.
    void SortRecords(const std::function<bool(const RecordValues &, const RecordValues &)> &less);
    void FetchAll();
    void CheckActive() const;
    void CheckInactive() const;
    [[noreturn]] void DatabaseError(const QString &message, const QString &detail = {}) const;
    // Compares two values of one field: <0, 0, >0 (nulls first).
    static int CompareValues(const TField *field, const QVariant &a, const QVariant &b, bool caseInsensitive);

private:
    friend class TField;
    friend class TDataSource;
    friend class FilterExpression;
    class MasterLink;
    struct Row {
        RecordValues values;
        TBookmark id = 0;
    };
    class BufferScope;

    void SendDataEvent(TDataEvent event, qintptr info);

    // Field plumbing.
    void AddField(TField *field);
    void RemoveField(TField *field);
    void MoveField(TField *field, int index);
    void BindFields();
    // Inline: every read of a field's value goes through these two.
    const QVariant &FieldValueRef(const TField *field) const
    {
        const RecordValues *buf = ActiveBuffer();
        const int slot = field->slot_;
        if (!buf || slot < 0 || slot >= int(buf->size()))
            return NullValue();
        return buf->Peek(size_t(slot), readScratch_);
    }
    bool FieldPackedText(const TField *field, QString &out) const
    {
        const RecordValues *buf = ActiveBuffer();
        const int slot = field->slot_;
        return buf && slot >= 0 && slot < int(buf->size()) && buf->PackedText(size_t(slot), out);
    }
    bool FieldIsNull(const TField *field) const
    {
        const RecordValues *buf = ActiveBuffer();
        const int slot = field->slot_;
        return !buf || slot < 0 || slot >= int(buf->size()) || buf->IsNull(size_t(slot));
    }
    const RecordValues *ActiveBuffer() const
    {
        if (tempBuffer_)
            return tempBuffer_;
        if (state_ == dsEdit || state_ == dsInsert)
            return &editBuffer_;
        if (state_ == dsInactive || cur_ < 0 || cur_ >= RowCount())
            return nullptr;
        return &rows_[size_t(RowIndex(cur_))].values;
    }
    static const QVariant &NullValue();
    void SetFieldValue(TField *field, const QVariant &value);
    QVariant OldFieldValue(const TField *field) const;

    // Records.
    int RowCount() const { return filterActive() ? int(view_.size()) : int(rows_.size()); }
    int RowIndex(int viewPos) const { return filterActive() ? view_[size_t(viewPos)] : viewPos; }
    bool filterActive() const { return filtered_ && (filterExpr_ || OnFilterRecord); }
    bool FetchNext();              // one more record of the source into the view; false at the end
    bool FetchNextOneWay();        // replaces the only record by the next visible one
    bool FetchUntil(int viewCount);
    bool PassesFilter(const RecordValues &values);
    void ComputeCalcFields(RecordValues &values);
    void RebuildView();
    int ViewPosOfRow(int rowIndex) const;
    int RowIndexOfBookmark(TBookmark bookmark) const;
    const RecordValues &ViewRowValues(int row) const;
    void InvalidateRowIndex() { rowIndexValid_ = false; }
    void SetState(TDataSetState state);
    void EndEditing(bool post);
    void DoOperation(const std::function<void()> &operation, const TDataSetErrorEvent &onError);
    void BeginInsertAppend(bool append);
    void GoToViewPos(int pos);
    void CheckRequiredFields();
    void CheckCanModify() const;
    void CheckNotUniDirectional() const;
    void AfterMove(int distance, bool changed);
    bool MatchRecord(const RecordValues &values, const QList<TField *> &fields, const QVariantList &keys,
                     TLocateOptions options);
    int FindRecord(const QList<TField *> &fields, const QVariantList &keys, TLocateOptions options);
    void AddDataSource(TDataSource *source) { sources_.append(source); }
    void RemoveDataSource(TDataSource *source) { sources_.removeAll(source); }

    TFieldDefs fieldDefs_;
    QList<TField *> fields_;
    QList<TFieldLabel> fieldLabels_;
    void LabelField(TField *field) const;
    TParams params_;
    QList<TDataSource *> sources_;
    std::unique_ptr<MasterLink> masterLink_;

    RecordPool recordPool_; // the slab new records are cut from
    // A long read's list of records grows in large pages (no fault for each 4 KiB of it).
    std::vector<Row, LargePageAllocator<Row>> rows_;
    // A field's text made from a record's kept characters, for the read that asked for it.
    mutable QVariant readScratch_;
    std::vector<int> view_;        // row indices passing the filter, in order
    int cur_ = -1;                 // view position of the current record
    TBookmark nextId_ = 1;
    mutable QHash<TBookmark, int> rowIndexById_;
    mutable bool rowIndexValid_ = false;
    int recordSize_ = 0;
    int discarded_ = 0;            // records dropped by a one-way cursor
    bool fetchedAll_ = true;
    bool bof_ = true, eof_ = true;

    TDataSetState state_ = dsInactive;
    TDataSetState tempState_ = dsInactive;
    RecordValues *tempBuffer_ = nullptr;
    RecordValues scratch_;
    bool orderedIds_ = true;       // ids ascend along rows_ (bookmarks found by binary search)
    RecordValues editBuffer_;
    int insertPos_ = -1;           // view position of the pending inserted record
    bool appending_ = false;
    TBookmark beforeInsert_ = 0;
    bool modified_ = false;
    bool readOnly_ = false;
    bool uniDirectional_ = false;
    bool autoCalcFields_ = true;
    bool hasCalcFields_ = false;

    bool filtered_ = false;
    QString filterText_;
    TFilterOptions filterOptions_ = 0;
    std::unique_ptr<FilterExpression> filterExpr_;

    int disableCount_ = 0;
    bool heldEvent_ = false;
    TDataEvent enableEvent_ = deDataSetChange;
    TDataSetState disableState_ = dsInactive;
};

// Holds a data set's bound controls while a fill appends its rows or a walk moves over them:
// a grid shown over it hears one change at the end (one model reset, its columns measured
// once), not one for each row.
class TControlsHold {
public:
    explicit TControlsHold(TDataSet *dataSet) : dataSet_(dataSet), unwinding_(std::uncaught_exceptions())
    {
        if (dataSet_)
            dataSet_->DisableControls();
    }
    ~TControlsHold() noexcept(false)
    {
        if (!dataSet_)
            return;
        try {
            dataSet_->EnableControls();
        } catch (...) {
            // leaving by an exception already: that one is the one to report
            if (std::uncaught_exceptions() == unwinding_)
                throw;
        }
    }
    TControlsHold(const TControlsHold &) = delete;
    TControlsHold &operator=(const TControlsHold &) = delete;

private:
    TDataSet *dataSet_;
    int unwinding_;
};

inline const QVariant &TField::ValueRef() const
{
    return dataSet_ ? dataSet_->FieldValueRef(this) : TDataSet::NullValue();
}

} // namespace tarvix
