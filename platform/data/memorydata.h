#pragma once
// The in-memory table: fields defined in code (FieldDefs or field objects), records kept in
// memory only. Closing empties it; Post and Delete change only the memory.

#include "platform/data/dataset.h"

namespace tarvix {

class TOrvMemoryData : public TDataSet {
    Q_OBJECT
public:
    explicit TOrvMemoryData(QObject *owner = nullptr);
    ~TOrvMemoryData() override;

    void EmptyTable();
    // Orders the records by the ";"-separated fields; the current record stays current.
    void SortOnFields(const QString &fieldNames, bool caseInsensitive = true, bool descending = false);
    // The data fields of `source` become this table's FieldDefs (the table must be closed).
    void CopyStructure(TDataSet *source);
    // Appends up to `maxRecords` records of `source` (0: all), fields matched by name; opens the
    // table (copying the structure when it has none). Returns the number of records copied.
    int LoadFromDataSet(TDataSet *source, int maxRecords = 0);

protected:
    void InternalOpen() override;
    void InternalRefresh() override {}
};

// Fills `table` anew, one row for each of `rows`, set by `fill(row)` between its Append and its
// Post, and leaves it on its first row. The table's controls are held meanwhile: a grid shown
// over it takes the rows at once (one model reset, its columns measured once). A read-only table
// (a browse the user only reads) is filled all the same and stays read-only.
// Lets the program write a read-only table while it lives; the table is read-only again after.
class TReadOnlyLift {
public:
    explicit TReadOnlyLift(TDataSet *table) : table_(table), readOnly_(table->ReadOnly()) { table->SetReadOnly(false); }
    ~TReadOnlyLift() { table_->SetReadOnly(readOnly_); }
    TReadOnlyLift(const TReadOnlyLift &) = delete;
    TReadOnlyLift &operator=(const TReadOnlyLift &) = delete;

private:
    TDataSet *table_;
    bool readOnly_;
};

template <class Rows, class Fill>
void FillTable(TOrvMemoryData *table, const Rows &rows, Fill fill)
{
    const TControlsHold hold(table);
    const TReadOnlyLift lift(table);
    table->Close();
    table->Open();
    table->EmptyTable();
    for (const auto &row : rows) {
        table->Append();
        fill(row);
        table->Post();
    }
    table->First();
}

class TCmMemoryData : public TOrvMemoryData {
    Q_OBJECT
public:
    using TOrvMemoryData::TOrvMemoryData;
};

} // namespace tarvix
