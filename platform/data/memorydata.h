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

class TCmMemoryData : public TOrvMemoryData {
    Q_OBJECT
public:
    using TOrvMemoryData::TOrvMemoryData;
};

} // namespace tarvix
