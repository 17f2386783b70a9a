/*
 * Builds data sets and their fields from short descriptions, so that a data module lists tables
 * and columns instead of writing each statement. BuildDataSet derives the SQL from a spec, while
 * DeclareFields and LabelFields work on a data set that already exists.
 */
#include "registry/core/dataset_builder.h"

#include "platform/data/dataset.h"
#include "platform/data/fields.h"

namespace tarvix {

TCmDataSet *BuildDataSet(QObject *owner, const TDataSetSpec &spec, TCmDataSource **source)
{
    auto *dataSet = new TCmDataSet(owner);
    dataSet->setObjectName(spec.Name);
    dataSet->SetTableName(spec.Table);
    dataSet->SetSelectSQL(spec.Select);
    // For table UNIDADE with ID, SIGLA and TITULO this gives "insert into UNIDADE (ID, SIGLA,
    // TITULO) values (:ID, :SIGLA, :TITULO)" and "update UNIDADE set SIGLA = :SIGLA, TITULO =
    // :TITULO where ID = :OLD_ID". Names go into the SQL as they are, so they must come from the
    // program. ID is matched in capitals, and at least one other column is needed for the update
    // to have something to set.
    if (!spec.Columns.isEmpty()) {
        const QStringList &c = spec.Columns;
        QStringList values, sets;
        for (const QString &column : c) {
            values << QLatin1Char(':') + column;
            if (column != QLatin1String("ID"))
                sets << column + QStringLiteral(" = :") + column;
        }
        dataSet->SetInsertSQL(QStringLiteral("insert into %1 (%2) values (%3)")
                                  .arg(spec.Table, c.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
        dataSet->SetModifySQL(QStringLiteral("update %1 set %2 where ID = :OLD_ID")
                                  .arg(spec.Table, sets.join(QStringLiteral(", "))));
        dataSet->SetDeleteSQL(QStringLiteral("delete from %1 where ID = :OLD_ID").arg(spec.Table));
    }
    // Independent of the columns: a set without editing statements can still have a generator for
    // its ID.
    if (!spec.Generator.isEmpty())
        dataSet->SetGeneratorField(QStringLiteral("ID"), spec.Generator, spec.GeneratorEvent);
    auto *ds = new TCmDataSource(owner);
    ds->setObjectName(QStringLiteral("ds") + spec.Name);
    ds->SetDataSet(dataSet);
    if (source)
        *source = ds;
    return dataSet;
}

// Labels and lines are decoded as UTF-8 because they hold accented words; field names are plain
// Latin-1.
QList<TFieldLabel> FieldLabels(std::initializer_list<TLabelSpec> labels)
{
    QList<TFieldLabel> out;
    for (const TLabelSpec &spec : labels) {
        TFieldLabel label{QLatin1String(spec.Field), QString::fromUtf8(spec.Label)};
        for (const char *line : spec.Lines)
            label.Lines << QString::fromUtf8(line);
        label.Required = spec.Need == fnRequired;
        out << label;
    }
    return out;
}

void LabelFields(TDataSet *dataSet, std::initializer_list<TLabelSpec> labels)
{
    dataSet->SetFieldLabels(FieldLabels(labels));
}

void DeclareFields(TDataSet *dataSet, const QStringList &fields)
{
    for (const QString &entry : fields) {
        const int colon = entry.indexOf(QLatin1Char(':'));
        const QString name = colon < 0 ? entry : entry.left(colon);
        QString kind = colon < 0 ? QString() : entry.mid(colon + 1);
        bool calculated = false;
        // The "c" is taken off first and the rest is read as usual: "c40" becomes calculated with
        // kind "40", and a lone "c" is calculated text of 20.
        if (kind.startsWith(QLatin1Char('c'))) {
            calculated = true;
            kind = kind.mid(1);
        }
        TFieldType type = ftString;
        int size = 20;
        if (kind == QLatin1String("i"))
            type = ftInteger;
        else if (kind == QLatin1String("s"))
            type = ftSmallint;
        else if (kind == QLatin1String("f"))
            type = ftFloat;
        else if (kind == QLatin1String("d"))
            type = ftDate;
        else if (kind == QLatin1String("b"))
            type = ftBlob;
        else if (kind == QLatin1String("m"))
            type = ftMemo;
        else if (!kind.isEmpty())
            size = kind.toInt();
        TField *field = CreateField(type, dataSet);
        // The object name starts with the data set's own, so the data set must be named before its
        // fields are declared.
        field->setObjectName(dataSet->objectName() + name);
        field->SetFieldName(name);
        if (type == ftString)
            field->SetSize(size);
        if (calculated)
            field->SetFieldKind(fkCalculated);
        // The field joins the data set last, once its name, size and kind are set.
        field->SetDataSet(dataSet);
    }
}

} // namespace tarvix
