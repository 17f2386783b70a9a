#pragma once
// The spreadsheet files of the grid, the list view and the report preview: a bare BIFF stream
// of LABEL cells, text in Windows-1252, which every spreadsheet program opens as a worksheet.

#include <QFile>
#include <QString>

namespace tarvix {

class TXlsLabelWriter {
public:
    explicit TXlsLabelWriter(const QString &fileName);
    ~TXlsLabelWriter();

    // Creates the file and writes the beginning-of-file record.
    bool Begin();
    // One LABEL record. Texts longer than a record can carry are cut (the length is 16 bits).
    bool WriteXlsLabel(int row, int col, const QString &text);
    // The end-of-file record; closes the file.
    bool End();
    // Closes and deletes what was written, after a failure.
    void Discard();

    QString ErrorString() const { return file_.errorString(); }

private:
    bool put(const QByteArray &bytes);

    QFile file_;
    bool ok_ = true;
};

// The record bytes, exposed for the golden-byte tests.
QByteArray XlsBeginRecord();
QByteArray XlsEndRecord();
QByteArray XlsLabelRecord(int row, int col, const QString &text);

} // namespace tarvix
