#pragma once
// The export text file every portal upload carries, and its gzip copy.
//
//   Arquivo gerado em: dd/mm/yyyy
//   <%TAG%>
//   NAME<%%>NAME<%%><%TAG%>
//   VALUE<%%>VALUE<%%><%TAG%>          (one line per record)
//
// Windows-1252, every line ending in CR LF. A section without records writes nothing. Values
// are written as they are except for CR, LF and "<%", each of which becomes one blank: any of
// them would split a record or open a tag, and the portal's counts would then never match.
//
// TExportFile is shared by every export builder (register, e-Protocol, files, employees,
// processes): a builder runs its queries on its own connection, hands each executed query to
// AddSection and writes the file with SaveGzip.

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tarvix {

class FbStatement;
class TCmIBSQL;
struct FbGroupedRows;

// Which CNPJ/CPF text the register export writes: the client's kind decides the mask.
struct TExportColumnRules {
    QChar DecimalSeparator = QLatin1Char('.');
    // Register export: the column CNPJ is shown by the row's TIPOPESSOA, and TIPOPESSOA itself
    // is left out.
    bool ClientDocument = false;
    // Columns whose stored text is enciphered and must reach the portal deciphered.
    QStringList CipheredColumns;
    // Keep the values as text too (TExportSection::Rows).
    bool KeepRows = false;
};

struct TExportSection {
    QString Tag;
    QStringList Names;
    int Count = 0;
    // The records in Windows-1252, each ending with a CR (values never hold one).
    QByteArray Records;
    // The values as text, kept only when the rules ask for them (small tables).
    QList<QStringList> Rows;
    // Tag line, header and records, each line ending with `lineEnd`; empty without records.
    QByteArray Text(QByteArrayView lineEnd) const;
    void AppendText(QByteArray &out, QByteArrayView lineEnd) const;
    // The tag line and the header.
    QByteArray Head(QByteArrayView lineEnd) const;
};

// Copies CR-ended text to `out` (room made by the caller) with each CR made `lineEnd`;
// returns the end of what it wrote.
char *CopyWithLineEnds(char *out, QByteArrayView text, QByteArrayView lineEnd);

// A value as the export writes it: CR, LF and "<%" each turned into one blank.
QString CleanExportValue(const QString &value);
// The text of column `index` of the current row, by its type (dates "yyyy-mm-dd", null dates
// "1899-12-30", decimals rounded to two places with `decimal`, null decimals zero).
QString ExportValueText(const FbStatement &statement, int index, QChar decimal);
// 2 decimals, half away from zero, no thousands separator.
QString ExportDecimalText(double value, QChar decimal);

// A record's place in a batch and the value of its select's first column.
struct TExportRecordKey {
    qint64 Key = 0;
    qsizetype Start = 0;
    qsizetype Size = 0;
};

// A section's records (CR-ended, Windows-1252) made from rows copied out of an executed query
// (FbStatement::RowBytes, one after another), on another thread than the one fetching them:
// the thread that fetches does nothing but fetch and copy. Made on the fetching thread once
// the query is executed; with `grouped`, the query runs `grouped->Sql` and each of its rows
// carries several of the select's rows.
class TExportRowFormatter {
public:
    TExportRowFormatter(const QString &tag, TCmIBSQL &query, const TExportColumnRules &rules,
                        const FbGroupedRows *grouped = nullptr);
    ~TExportRowFormatter();
    TExportRowFormatter(const TExportRowFormatter &) = delete;
    TExportRowFormatter &operator=(const TExportRowFormatter &) = delete;

    const QStringList &Names() const;
    // The bytes of one copied row.
    qsizetype RowBytes() const;
    // Appends the records of the copied `rows` to `records` (with `kept`, each record's values
    // as text too; with `keys`, each record's place and the value of the select's first
    // column, a number); returns the records written.
    int Format(QByteArrayView rows, QByteArray &records, QList<QStringList> *kept = nullptr,
               std::vector<TExportRecordKey> *keys = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

class TExportFile {
public:
    // The first line carries today's date.
    TExportFile();

    // Reads every row of the executed query into a section named `tag`; `columns`, when given,
    // are the result's columns to write, in that order. Returns the number of records.
    int AddSection(const QString &tag, TCmIBSQL &query, const TExportColumnRules &rules,
                   const QStringList &columns = {});
    const QList<TExportSection> &Sections() const { return sections_; }
    const TExportSection *Section(const QString &tag) const;
    // Records written for the tag (0 for an absent or left-out section).
    int Count(const QString &tag) const;

    QString FirstLine() const { return firstLine_; }
    // Sections left out of the file (the register's unchanged tables).
    void SetOmitted(const QString &tag, bool omitted);
    bool Omitted(const QString &tag) const { return omitted_.contains(tag); }

    // The whole file, Windows-1252 with CR LF line ends.
    QByteArray Bytes() const;

private:
    QString firstLine_;
    QList<TExportSection> sections_;
    QStringList omitted_;
};

// Writes `data` gzip-compressed into `destination` (written whole or not at all): deflate level
// 6, with the header's file name (base name) and comment when given. A failure raises with a
// Portuguese message.
enum class TExportGzipStrategy { HuffmanOnly, Default };
void WriteGzipFile(const QString &destination, const QByteArray &data, const QString &fileName,
                   const QString &comment, TExportGzipStrategy strategy);
QByteArray GzipBytes(const QByteArray &data, const QString &fileName, const QString &comment,
                     TExportGzipStrategy strategy);
// Writes bytes already compressed into `destination` (written whole or not at all).
void WritePackedFile(const QString &destination, const QByteArray &packed);

} // namespace tarvix
