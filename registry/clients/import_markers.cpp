/*
 * Marks the edits whose content comes from another system. ImportMarkerSource turns the stored
 * code into a name and a bit, CreateImportMarkers makes a hidden label inside each edit whose mask
 * has that bit, and ShowImportMarkers later gives the labels their hint and position and shows
 * them. The field name travels between the last two as the label's "field" property.
 */
#include "registry/clients/import_markers.h"

#include <iterator>

#include <QLabel>

#include "controls/edits/tavin_custom.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/data/dataset.h"
#include "platform/data/fields.h"

namespace tarvix {

namespace {

// A code is a place in the table, counted from 1, so entries must not be reordered. The bits do
// not follow that order: code 2 has bit 4.
struct TSourceEntry {
    const char *Name;
    int Bit;
};
// By the code kept in "DIR_SISTEMA".
const TSourceEntry kImportSources[] = {
    {"Contmatic Phoenix", 1}, {"Asplan", 4},       {"Prosoft", 128},         {"SuperSoft", 256},
    {"Controller Plus", 8},   {"Mastermaq", 64},   {"Folhamatic", 16},       {"Glandata", 32},
    {"Alterdata", 2},         {"Domínio Sistemas", 512}, {"Questor", 1024},   {"Dexion", 2048},
    {"IntSys/Grupo Modulos", 4096}, {"NetSpeed", 8192}, {"SCI", 16384},      {"Fortes", 32768},
    {"Sage-Cordilheira", 65536}, {"Athenas", 131072},
};

} // namespace

TImportMarkerSource ImportMarkerSource(int lastCode)
{
    if (!ClsDBDataModule)
        return {};
    bool ok = false;
    const int code =
        ClsDBDataModule->GetParamFor(QStringLiteral("DIR_SISTEMA"), QString(), QStringLiteral("8")).trimmed().toInt(&ok);
    // Code 8 reads index 7, whose bit is 32. Text that is no number, or a code past either limit,
    // gives the empty source.
    if (!ok || code < 1 || code > lastCode || code > int(std::size(kImportSources)))
        return {};
    return {QString::fromUtf8(kImportSources[code - 1].Name), kImportSources[code - 1].Bit};
}

QList<QLabel *> CreateImportMarkers(const TImportMarkerSource &source, const QList<TImportMarkedEdit> &edits)
{
    QList<QLabel *> markers;
    if (source.Name.isEmpty())
        return markers;
    for (const TImportMarkedEdit &m : edits) {
        if (!(m.Mask & source.Bit))
            continue;
        auto *marker = new QLabel(m.Edit);
        marker->setObjectName(QStringLiteral("imp") + m.Edit->objectName());
        marker->setFixedSize(7, 7);
        marker->setStyleSheet(QStringLiteral("background: #1f6fd0; border-radius: 3px"));
        // 7 pixels of marker and 2 of margin make the 9.
        marker->move(m.Edit->width() - 9, 2);
        marker->setProperty("field", m.Edit->DataField());
        markers.append(marker);
    }
    return markers;
}

void ShowImportMarkers(const QList<QLabel *> &markers, TDataSet *dataSet, const QString &sourceName)
{
    for (QLabel *marker : markers) {
        const QString name = marker->property("field").toString();
        TField *field = dataSet ? dataSet->FindField(name) : nullptr;
        marker->setToolTip((field ? field->DisplayLabel() : name) + QStringLiteral(" é importado do Software ") +
                           sourceName);
        // Placed again because the edit may have changed its width since the marker was created.
        marker->move(marker->parentWidget()->width() - 9, 2);
        marker->show();
    }
}

} // namespace tarvix
