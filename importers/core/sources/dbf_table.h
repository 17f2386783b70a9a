#pragma once
// A dBASE or Visual FoxPro table read in place, as a data set of the family: open it, walk it
// (First/Next/Eof), find rows with Locate and read fields by name, as with any other source.
//
//     TDbfTable table;
//     table.SetFilePath(folder);            // the data folder
//     table.SetTableName("CadCli.DBF");     // matched without regard to case
//     table.Open();
//     for (table.First(); !table.Eof(); table.Next())
//         code = table.FieldByName("CL_REDUZ")->AsString();
//
// Versions 0x02/0x03 (dBASE III/IV, FoxBASE), 0x83 (dBASE III with ".dbt"), 0x8B (dBASE IV
// with ".dbt"), 0x04/0x8C (dBASE 7), 0x30/0x31/0x32 (Visual FoxPro) and 0xF5 (FoxPro with
// ".fpt"). Field types and what they read as:
//   C text (blanks at the end trimmed)           N, F numbers: integer or exact BCD, never
//   D date ("yyyymmdd"; blank is null)            through a double (F reads as N)
//   L Boolean (T/Y, F/N; "?" and blank null)      M memo text; G, P, binary B memo: bytes
//   I integer, Y currency, T date and time, B (Visual FoxPro) double, O double
// Deleted records ("*") are skipped unless ShowDeleted. Text is decoded in the code page of the
// header's language-driver byte (0: SetDefaultCodePage, Windows-1252 unless set) unless SetCodePage overrides it.
// A file that is missing, unreadable, damaged or shorter than its header says raises one
// Portuguese line naming it; the table is read only.

#include <memory>
#include <vector>

#include <QFile>
#include <QString>

#include "platform/data/dataset.h"

namespace tarvix {

class TDbfMemoFile;
class TDbfTextDecoder;

class TDbfTable : public TDataSet {
    Q_OBJECT
public:
    explicit TDbfTable(QObject *owner = nullptr);
    ~TDbfTable() override;

    QString FilePath() const { return folder_; }
    void SetFilePath(const QString &folder);
    QString TableName() const { return tableName_; }
    void SetTableName(const QString &name);
    // The table's full path (after the case-insensitive lookup).
    QString FileName() const;

    // 0 (default): the header's code page.
    void SetCodePage(int codePage) { codePage_ = codePage; }
    // The code page of a table whose header names none (1252 unless set).
    void SetDefaultCodePage(int codePage) { defaultCodePage_ = codePage; }
    int CodePage() const;
    bool ShowDeleted() const { return showDeleted_; }
    void SetShowDeleted(bool value) { showDeleted_ = value; }
    // The header's version byte, once open.
    int Version() const { return version_; }
    // The number of records the header gives (deleted ones included).
    quint32 PhysicalRecordCount() const { return recordCount_; }
    // The place in the file (from 1, deleted ones counted) of the record read last: the current
    // record of a table read one way.
    quint32 LastRecordRead() const { return next_; }

    bool CanModify() const override { return false; }

protected:
    void InternalOpen() override;
    bool FetchRecord(RecordValues &out) override;
    bool FetchWritesEveryColumn() const override { return true; }
    void InternalClose() override;

private:
    struct Column;
    [[noreturn]] void Damaged(const QString &why) const;
    void ReadHeader();
    void OpenMemoFile();
    QVariant ReadValue(const Column &column, const char *data);

    QString folder_;
    QString tableName_;
    QString path_;
    int codePage_ = 0;
    int defaultCodePage_ = 1252;
    bool showDeleted_ = false;

    QFile file_;
    int version_ = 0;
    int headerCodePage_ = 0;
    bool visualFoxPro_ = false;
    bool level7_ = false;
    quint32 recordCount_ = 0;
    quint32 headerLength_ = 0;
    quint32 recordLength_ = 0;
    quint32 next_ = 0;
    // The records read ahead: a block of whole records from the file, records
    // [bufferFirst_, bufferFirst_ + bufferCount_), read again only when the walk leaves it.
    QByteArray buffer_;
    quint32 bufferFirst_ = 0;
    quint32 bufferCount_ = 0;
    std::vector<Column> columns_;
    std::unique_ptr<TDbfMemoFile> memo_;
    std::unique_ptr<TDbfTextDecoder> decoder_;
};

} // namespace tarvix
