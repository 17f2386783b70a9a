/*
 * A data set that holds its records in memory and can be emptied, sorted or filled from another
 * data set. Its columns come from FieldDefs, which are taken from the persistent fields on opening
 * or copied from a source while closed. Loading opens the table if needed, then copies records
 * field by field, matching by name.
 */
#include "platform/data/memorydata.h"

#include "platform/data/values_p.h"

namespace tarvix {

TOrvMemoryData::TOrvMemoryData(QObject *owner) : TDataSet(owner) {}

TOrvMemoryData::~TOrvMemoryData() = default;

void TOrvMemoryData::InternalOpen()
{
    // Without FieldDefs the table's columns are its persistent data fields.
    if (FieldDefs().Count() > 0)
        return;
    for (TField *f : Fields()) {
        if (f->FieldKind() != fkData)
            continue;
        TFieldDef &def = FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
        if (auto *bcd = qobject_cast<TBCDField *>(f))
            def.Precision = bcd->Precision();
    }
}

void TOrvMemoryData::EmptyTable()
{
    if (!Active())
        return;
    // Ends a pending edit before the records it belongs to are cleared.
    Cancel();
    ClearRecords();
    DataEvent(deDataSetChange);
}

void TOrvMemoryData::SortOnFields(const QString &fieldNames, bool caseInsensitive, bool descending)
{
    const QList<TField *> fields = GetFieldList(fieldNames);
    if (fields.isEmpty())
        return;
    // Slots and types are looked up once, since the comparison below runs many times per sort.
    std::vector<std::pair<int, TFieldType>> keys;
    for (TField *f : fields)
        keys.emplace_back(SlotOf(f), f->DataType());
    SortRecords([&](const RecordValues &a, const RecordValues &b) {
        for (const auto &[slot, type] : keys) {
            const int c = values::Compare(type, a[size_t(slot)], b[size_t(slot)], caseInsensitive);
            // The first differing key decides. Full ties return false in both directions, as a
            // strict ordering requires.
            if (c != 0)
                return descending ? c > 0 : c < 0;
        }
        return false;
    });
}

void TOrvMemoryData::CopyStructure(TDataSet *source)
{
    // Checked before Clear, so an open table keeps its definitions.
    CheckInactive();
    FieldDefs().Clear();
    for (TField *f : source->Fields()) {
        if (f->FieldKind() != fkData)
            continue;
        TFieldDef &def = FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
        if (auto *bcd = qobject_cast<TBCDField *>(f))
            def.Precision = bcd->Precision();
    }
}

// Adds to the records already present and returns how many were copied. A maxRecords of zero or
// less means no limit; 100 stops after 100 records.
int TOrvMemoryData::LoadFromDataSet(TDataSet *source, int maxRecords)
{
    if (!Active()) {
        if (FieldDefs().Count() == 0 && Fields().isEmpty())
            CopyStructure(source);
        Open();
    }
    CheckBrowseMode();
    // Pairs of (source field, own field) by name.
    std::vector<std::pair<TField *, TField *>> map;
    for (TField *mine : Fields())
        if (mine->FieldKind() == fkData)
            if (TField *theirs = source->FindField(mine->FieldName()))
                map.emplace_back(theirs, mine);
    int copied = 0;
    source->DisableControls();
    const TBookmark keep = source->GetBookmark();
    try {
        source->First();
        while (!source->Eof() && (maxRecords <= 0 || copied < maxRecords)) {
            RecordValues record(static_cast<size_t>(RecordSize()));
            // Coerce converts each value to the receiving field's type; slots without a
            // counterpart in the source keep their default value.
            for (const auto &[theirs, mine] : map)
                record[size_t(SlotOf(mine))] = mine->Coerce(theirs->Value());
            AddRecord(std::move(record));
            ++copied;
            source->Next();
        }
        if (keep && source->BookmarkValid(keep))
            source->GotoBookmark(keep);
    } catch (...) {
        // Balances DisableControls on the error path too, before the exception goes on.
        source->EnableControls();
        throw;
    }
    source->EnableControls();
    DataEvent(deDataSetChange);
    return copied;
}

} // namespace tarvix
