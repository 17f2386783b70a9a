/*
 * Searches a data set for the next or previous record that fits a set of field values. Both public
 * functions call locate, which pairs each field with its wanted value, then moves the data set's
 * own cursor and tests record after record through recordMatches and fieldMatches. The cursor is
 * the search state, so the starting position is kept as a bookmark and restored when nothing is
 * found.
 */
#include "framework/util/locate_next.h"

#include <QStringList>

namespace tarvix {
namespace {

// With loCaseInsensitive a text value is already upper-cased here, so that only the field's text
// needs converting for each record.
struct Criterion {
    TField *field;
    QVariant value;
};

bool fieldMatches(const Criterion &c, TLocateOptions options)
{
    // An empty criterion matches no record, not even one whose field is empty.
    if (c.value.isNull() || !c.value.isValid())
        return false;
    const bool caseless = options & loCaseInsensitive;
    const bool memo = c.field->DataType() == ftMemo || c.field->DataType() == ftFmtMemo;
    QString text = memo ? c.field->AsString() : c.field->DisplayText();
    if (c.value.typeId() != QMetaType::QString) {
        // The shown text has to read as the value's type (a number against a number column).
        QVariant converted(text);
        if (!converted.convert(c.value.metaType()))
            return false;
        // Exact searches compare typed values, so a shown "5.00" equals the number 5. With
        // loPartialKey the conversion is only a filter and the texts are compared below: 5 is
        // found in "15".
        if (!(options & loPartialKey))
            return converted == c.value;
    }
    const QString wanted = c.value.toString();
    if (caseless)
        text = text.toUpper();
    return (options & loPartialKey) ? text.contains(wanted) : text == wanted;
}

bool recordMatches(const QList<Criterion> &criteria, TLocateOptions options, bool anyField)
{
    // Without this test an empty list would pass the all-fields check on every record.
    if (criteria.isEmpty())
        return false;
    for (const Criterion &c : criteria) {
        const bool m = fieldMatches(c, options);
        if (anyField && m)
            return true;
        if (!anyField && !m)
            return false;
    }
    return !anyField;
}

bool locate(TDataSet *ds, const QString &fieldNames, const QVariant &values, TLocateOptions options,
            bool &wrapped, bool anyField, bool forward)
{
    wrapped = false;
    if (!ds || !ds->Active())
        return false;
    const QList<TField *> fields = ds->GetFieldList(fieldNames);
    QVariantList list;
    if (fields.size() == 1 && values.typeId() != QMetaType::QVariantList)
        list << values;
    else
        list = values.toList();
    QList<Criterion> criteria;
    for (int i = 0; i < fields.size(); ++i) {
        // A field without a value in the list gets an invalid one, which never matches; unless
        // anyField is set, the search then finds nothing.
        QVariant v = i < list.size() ? list.at(i) : QVariant();
        // Texts compare upper-cased in any column (the shown text of a number holds no letters).
        if ((options & loCaseInsensitive) && v.typeId() == QMetaType::QString)
            v = v.toString().toUpper();
        criteria.append({fields[i], v});
    }
    if (ds->IsEmpty())
        return false;

    // Stays outside the try and after the early returns, so that each disable is paired with
    // exactly one enable, including when an exception passes through.
    ds->DisableControls();
    try {
        const TBookmark start = ds->GetBookmark();
        bool found = false;
        while (true) {
            // Skips the starting record both at the outset and when the search comes round to it
            // again.
            if (ds->GetBookmark() != start && recordMatches(criteria, options, anyField)) {
                found = true;
                break;
            }
            if (forward) {
                ds->Next();
                if (ds->Eof()) {
                    // The second time the end is reached, every record has been visited, so the
                    // loop stops here rather than at the starting record.
                    if (wrapped)
                        break;
                    wrapped = true;
                    ds->First();
                }
            } else {
                ds->Prior();
                if (ds->Bof()) {
                    if (wrapped)
                        break;
                    wrapped = true;
                    ds->Last();
                }
            }
        }
        bool result = found;
        if (!found) {
            ds->GotoBookmark(start);
            // Passes false instead of anyField, so the starting record must match in every field.
            result = recordMatches(criteria, options, false);
        }
        ds->EnableControls();
        return result;
    } catch (...) {
        ds->EnableControls();
        throw;
    }
}

} // namespace

bool LocateNext(TDataSet *dataSet, const QString &fieldNames, const QVariant &values, TLocateOptions options,
                bool &wrapped, bool anyField)
{
    return locate(dataSet, fieldNames, values, options, wrapped, anyField, true);
}

bool LocatePrior(TDataSet *dataSet, const QString &fieldNames, const QVariant &values, TLocateOptions options,
                 bool &wrapped, bool anyField)
{
    return locate(dataSet, fieldNames, values, options, wrapped, anyField, false);
}

} // namespace tarvix
