#pragma once
// The flags that mark the edits an importer overwrites: the office's source system is read from
// "DIR_SISTEMA" (codes 1 to 18), each source has one bit, and an edit is marked when its mask
// holds that bit. A marker is a small label inside its edit, so it hides and shows with it.

#include <QList>
#include <QString>

class QLabel;

namespace tarvix {

class TCmTavinCustom;
class TDataSet;

struct TImportMarkerSource {
    QString Name; // empty: no source system, nothing is marked
    int Bit = 0;
};

// The source of the stored "DIR_SISTEMA" among codes 1 to `lastCode`; empty for any other value.
TImportMarkerSource ImportMarkerSource(int lastCode = 18);

struct TImportMarkedEdit {
    TCmTavinCustom *Edit;
    int Mask;
};
// One marker per edit whose mask holds the source's bit.
QList<QLabel *> CreateImportMarkers(const TImportMarkerSource &source, const QList<TImportMarkedEdit> &edits);
// Places the markers at their edits' right edge with the hint "<label> é importado do Software <name>".
void ShowImportMarkers(const QList<QLabel *> &markers, TDataSet *dataSet, const QString &sourceName);

} // namespace tarvix
