#pragma once
// Builds the shared data sets of the registry's data modules: a TCmDataSet with its select,
// the editing statements of its table keyed by ID, an optional generator and a "ds" + name
// data source; and persistent fields declared by a short list.

#include <initializer_list>

#include <QList>
#include <QString>
#include <QStringList>

#include "framework/data/cm_dataset.h"
#include "framework/data/cm_datasource.h"
#include "platform/data/fields.h"

namespace tarvix {

struct TDataSetSpec {
    QString Name;          // the data set's name ("CLIENTE")
    QString Table;         // the table its rows are saved to
    QString Select;
    QStringList Columns;   // the table's editable columns, ID first; empty: read-only
    QString Generator;     // GEN_..._ID, or empty
    TGeneratorApplyEvent GeneratorEvent = gaeOnPostRecord;
};

// The data set and its data source "ds" + Name (both owned by `owner`).
TCmDataSet *BuildDataSet(QObject *owner, const TDataSetSpec &spec, TCmDataSource **source = nullptr);

// Whether a record may be saved with the field empty.
enum TFieldNeed { fnOptional, fnRequired };

// One field's words: its label and, for a coded value, its lines ("1 - um mês após a apuração");
// and whether the register requires it.
struct TLabelSpec {
    const char *Field;
    const char *Label;
    std::initializer_list<const char *> Lines = {};
    TFieldNeed Need = fnOptional;
};

// The data set's table of labels: its fields take them now and whenever an open makes them.
void LabelFields(TDataSet *dataSet, std::initializer_list<TLabelSpec> labels);
QList<TFieldLabel> FieldLabels(std::initializer_list<TLabelSpec> labels);

// "NAME" (text of 20), "NAME:i" integer, "NAME:s" small integer, "NAME:f" float, "NAME:d"
// date, "NAME:b" blob, "NAME:m" memo, "NAME:40" text of 40, "NAME:c40" calculated text of 40.
void DeclareFields(TDataSet *dataSet, const QStringList &fields);

} // namespace tarvix
