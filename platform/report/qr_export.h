#pragma once
// The save formats of prepared graphic reports besides PDF: text, CSV, spreadsheet and RTF.
// They keep the report's texts, not its drawing: the text items of a page that stand on the
// same height make one line, read from left to right.

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>

#include "platform/report/qr_prepared.h"

namespace tarvix {

enum class TQRExportFormat { Pdf, Text, Csv, Spreadsheet, Rtf };

// One save format that the preview offers (a report's export filter).
struct TQRExportFilter {
    TQRExportFormat Format = TQRExportFormat::Pdf;
    QChar Separator = QLatin1Char(','); // between the cells of a CSV line

    // "Arquivo texto (*.txt)", for the save dialog.
    QString Caption() const;
    // "txt", without the dot.
    QString Extension() const;
};

// The file contents, lines ending in CR LF. Text and CSV are Windows-1252; the text format
// places each text near its column on the page (pages apart by a form feed); CSV and the
// spreadsheet give each text of a line its own cell; RTF keeps fonts and the positions as
// tab stops, one paragraph a line and a page break between pages.
QByteArray PreparedToText(const TQRPreparedReport &report);
QByteArray PreparedToCsv(const TQRPreparedReport &report, QChar separator = QLatin1Char(','));
QByteArray PreparedToSpreadsheet(const TQRPreparedReport &report, QString *error = nullptr);
QByteArray PreparedToRtf(const TQRPreparedReport &report);

// Writes the report in the filter's format: the whole file or, on failure, none of it (an
// existing file of that name is left as it was). `error` gets the reason in Portuguese.
bool ExportPrepared(const TQRPreparedReport &report, const TQRExportFilter &filter, const QString &fileName,
                    QString *error = nullptr);

} // namespace tarvix
