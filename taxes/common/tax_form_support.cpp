/*
 * Holds small helpers for the tax windows: a duplicate-value check, access to the logged-in user's
 * context and a builder for bound edits.
 */
#include "taxes/common/tax_form_support.h"

#include <QFormLayout>

#include "controls/edits/tavin_custom.h"
#include "controls/grid/cm_column.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/lookup/tavin_list.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/sql_values.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/data/fields.h"

namespace tarvix {

bool CodigoJaExiste(TDataSet *dataSet, const QString &field, const QString &table)
{
    auto *ds = qobject_cast<TCmDataSet *>(dataSet);
    if (!ds)
        return false;
    // A missing field or a null value counts as not taken, so a required-value check has to be
    // made elsewhere.
    TField *f = ds->FindField(field);
    if (!f || f->IsNull())
        return false;
    // An edited record that keeps its value skips the query, because the value in the table is its
    // own.
    if (ds->State() != dsInsert && f->OldValue() == f->Value())
        return false;
    return RecordExistsInTable(ds, field, table, field);
}

TCmSQLGlobals *UsuarioAtual()
{
    return ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
}

TCmTavinEdit *AddFieldEdit(QFormLayout *layout, QWidget *parent, const QString &name, const QString &caption,
                           TDataSource *source, const QString &field)
{
    auto *edit = new TCmTavinEdit(parent);
    edit->setObjectName(name);
    edit->SetDataSource(source);
    edit->SetDataField(field);
    layout->addRow(caption, edit);
    return edit;
}

} // namespace tarvix
