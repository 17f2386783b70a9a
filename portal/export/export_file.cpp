/*
 * Turns query rows into tagged Windows-1252 text sections and packs finished text with gzip. A
 * record layout settles once which columns are written and how; its Write then puts each row
 * through a RecordWriter, with CR, LF and "<%" cleaned out of text values so that these can mark
 * the ends of records and fields. TExportFile fills sections straight from open queries, while
 * TExportRowFormatter applies the same layout to blocks of raw row bytes. Records are held with CR
 * ends, and the wanted line end goes in only when a section's text is built.
 */
#include "portal/export/export_file.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cfloat>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <functional>

#include <zlib.h>

#include "framework/data/cm_ibsql.h"
#include "framework/util/orvexception.h"
#include "platform/core/formats.h"
#include "platform/core/win1252.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_grouped_rows.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "registry/core/dm_common.h"
#include "registry/core/options.h"

namespace tarvix {

namespace {

// Follows every name and every value, the last one too. It starts with "<%", which cleaning takes
// out of text values, so a record can be split on it without escapes.
const QByteArray kSeparator = QByteArrayLiteral("<%%>");

// Tells which columns are written with two decimals. Firebird stores NUMERIC and DECIMAL as
// integers with a negative scale: 12.50 in a column of scale -2 is held as 1250, so an integer
// type alone does not mean a whole number.
bool IsDecimalColumn(const FbColumnInfo &column)
{
    switch (column.sqlType) {
    case FbSqlType::Float:
    case FbSqlType::Double:
        return true;
    case FbSqlType::Short:
    case FbSqlType::Long:
    case FbSqlType::Int64:
        return column.scale < 0;
    default:
        return false;
    }
}

// A stored portal password, deciphered as the office options are.
QString DecipheredText(const QString &stored)
{
    return OptionValueFromStored(QStringLiteral("SENHA_EXP"), stored, QString());
}

// Writes a section's records into its byte array through a plain pointer: the array grows (by
// doubling) only when a value would not fit, and takes its final size at Finish. Values go in
// with one copy each, without the byte array's per-call bookkeeping.
class RecordWriter {
public:
    // `room`: the bytes made ready up front (more as values need them).
    explicit RecordWriter(QByteArray &out, qsizetype room = 256 * 1024) : out_(out), used_(out.size())
    {
        // From here to Finish the array's size is the room available, not the content; used_
        // counts the real bytes. Content already in the array is kept and written after.
        out_.resize(std::max<qsizetype>(out_.capacity(), used_ + room));
        base_ = out_.data();
    }
    // Room for `size` more bytes at Cursor().
    char *Room(qsizetype size)
    {
        // Growing may move the array, so base_ is fetched again and any pointer from an earlier
        // Room, Cursor or At call is dead. That is why callers remember offsets, not pointers.
        if (out_.size() - used_ < size) {
            out_.resize(std::max<qsizetype>(out_.size() * 2, used_ + size + 256 * 1024));
            base_ = out_.data();
        }
        return base_ + used_;
    }
    void Advance(qsizetype size) { used_ += size; }
    // The source must not lie inside the same array: Room could move it before the copy.
    void Put(const char *data, qsizetype size)
    {
        std::memcpy(Room(size), data, size_t(size));
        used_ += size;
    }
    void Put(const QByteArray &bytes) { Put(bytes.constData(), bytes.size()); }
    qsizetype Size() const { return used_; }
    const char *At(qsizetype offset) const { return base_ + offset; }
    void Truncate(qsizetype size) { used_ = size; }
    // Has to be called once writing is done; without it the array would keep its unused room as
    // content. Spare memory is given back only above 64 KB, so small leftovers do not cost another
    // copy.
    void Finish()
    {
        out_.resize(used_);
        if (out_.capacity() - used_ > 64 * 1024)
            out_.squeeze();
    }

private:
    QByteArray &out_;
    char *base_ = nullptr;
    qsizetype used_;
};

// Appends Windows-1252 text with CR and LF made blanks and each "<%" made one blank.
void AppendClean(RecordWriter &out, const char *data, qsizetype size)
{
    // The bytes are copied first and cleaned in place. Only a value that really holds "<%" takes
    // the slower way through a separate array, since the replacement shortens it: "a<%b" has 4
    // bytes and ends as the 3 bytes "a b".
    const qsizetype start = out.Size();
    char *p = out.Room(size);
    std::memcpy(p, data, size_t(size));
    out.Advance(size);
    char *const end = p + size;
    bool tagOpen = false;
    for (; p < end; ++p) {
        if (*p == '\r' || *p == '\n')
            *p = ' ';
        else if (*p == '<' && p + 1 < end && p[1] == '%')
            tagOpen = true;
    }
    if (tagOpen) {
        // A copy of its own, because Put below writes over the same place in the writer.
        QByteArray value(out.At(start), size);
        value.replace("<%", " ");
        out.Truncate(start);
        out.Put(value);
    }
}

void AppendInt(RecordWriter &out, qint64 value)
{
    // The longest 64-bit value takes 20 characters with its sign, so 24 always suffice and the
    // result of to_chars needs no test.
    char *p = out.Room(24);
    const auto result = std::to_chars(p, p + 24, value);
    out.Advance(result.ptr - p);
}

void AppendDate(RecordWriter &out, const QDate &date)
{
    const int year = date.year(), month = date.month(), day = date.day();
    char *p = out.Room(16);
    // The digit arithmetic below holds only for years of up to four digits; others take the slower
    // snprintf.
    if (year < 0 || year > 9999) {
        out.Advance(std::snprintf(p, 16, "%04d-%02d-%02d", year, month, day));
        return;
    }
    // For 2024 the four year digits come from 2024 / 1000 = 2, 20 % 10 = 0, 202 % 10 = 2 and 2024
    // % 10 = 4.
    const char digits[10] = {
        char('0' + year / 1000), char('0' + year / 100 % 10), char('0' + year / 10 % 10), char('0' + year % 10), '-',
        char('0' + month / 10),  char('0' + month % 10),      '-',                        char('0' + day / 10),
        char('0' + day % 10)};
    std::memcpy(p, digits, sizeof digits);
    out.Advance(sizeof digits);
}

// One value of the current row, as the export writes it.
void AppendValue(RecordWriter &out, const FbStatement &statement, int index, QChar decimal, bool rawText)
{
    const FbColumnInfo &column = statement.Column(index);
    const bool null = statement.IsNull(index);
    switch (column.sqlType) {
    case FbSqlType::Short:
    case FbSqlType::Long:
    case FbSqlType::Int64:
        // A scaled integer is a decimal number; ExportValueText writes it, and gives a null one as
        // zero with two decimals.
        if (column.scale < 0)
            break;
        if (!null)
            AppendInt(out, statement.AsInt64(index));
        return;
    case FbSqlType::Date:
        if (null)
            out.Put("1899-12-30", 10);
        else
            AppendDate(out, statement.AsDate(index));
        return;
    case FbSqlType::Text:
    case FbSqlType::Varying:
        if (null)
            return;
        if (rawText) {
            const QByteArrayView raw = statement.RawText(index);
            AppendClean(out, raw.data(), raw.size());
            return;
        }
        break;
    default:
        break;
    }
    out.Put(ToWin1252(ExportValueText(statement, index, decimal)));
}

} // namespace

// Builds the column line of a section. With tag CLI and names A and B it is the opening tag and a
// line end, then A<%%>B<%%> closed by the same tag and a line end. A section without records has
// no head, so it leaves no trace in the file.
QByteArray TExportSection::Head(QByteArrayView lineEnd) const
{
    if (Count == 0)
        return QByteArray();
    const QByteArray tag = "<%" + ToWin1252(Tag) + "%>";
    QByteArray head = tag + lineEnd.toByteArray();
    for (const QString &name : Names)
        head += ToWin1252(name) + kSeparator;
    return head + tag + lineEnd.toByteArray();
}

void TExportSection::AppendText(QByteArray &out, QByteArrayView lineEnd) const
{
    if (Count == 0)
        return;
    const QByteArray head = Head(lineEnd);
    // The records already end in CR, so they can be appended as they are.
    if (lineEnd == QByteArrayView("\r")) {
        out.reserve(out.size() + head.size() + Records.size());
        out += head;
        out += Records;
        return;
    }
    // Each record ends with its one CR (values never hold one): the text is the records with
    // every CR turned into `lineEnd`, copied a line at a time into the final room.
    const qsizetype start = out.size();
    // Exact room when each record holds one CR: for "\r\n" that is one extra byte per record.
    // CopyWithLineEnds does not check the room, so this sum must never come out too small.
    out.resize(start + head.size() + Records.size() + qsizetype(Count) * (lineEnd.size() - 1));
    char *w = out.data() + start;
    std::memcpy(w, head.constData(), size_t(head.size()));
    w += head.size();
    w = CopyWithLineEnds(w, Records, lineEnd);
    out.resize(w - out.constData());
}

// Copies text with each CR replaced by lineEnd and returns the position after the last byte
// written. The caller provides the room: the text's size plus lineEnd.size() - 1 for each CR. A
// last piece without a CR is copied too and gets no line end.
char *CopyWithLineEnds(char *out, QByteArrayView text, QByteArrayView lineEnd)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end) {
        const char *cr = static_cast<const char *>(std::memchr(p, '\r', size_t(end - p)));
        const char *lineEndAt = cr ? cr : end;
        std::memcpy(out, p, size_t(lineEndAt - p));
        out += lineEndAt - p;
        if (!cr)
            break;
        std::memcpy(out, lineEnd.data(), size_t(lineEnd.size()));
        out += lineEnd.size();
        p = cr + 1;
    }
    return out;
}

QByteArray TExportSection::Text(QByteArrayView lineEnd) const
{
    QByteArray text;
    AppendText(text, lineEnd);
    return text;
}

// The QString counterpart of AppendClean and bound to the same rules. A CR LF pair becomes two
// blanks, and a value with nothing to clean is returned without being rebuilt.
QString CleanExportValue(const QString &value)
{
    if (!value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n')) &&
        !value.contains(QLatin1String("<%")))
        return value;
    QString clean = value;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' '));
    clean.replace(QLatin1Char('\n'), QLatin1Char(' '));
    clean.replace(QLatin1String("<%"), QLatin1String(" "));
    return clean;
}

QString ExportDecimalText(double value, QChar decimal)
{
    // Half away from zero on the decimal value: 2.675 is stored as 2.67499999..., which the
    // small relative nudge brings back to the value that was typed.
    const double scaled = std::round(value * 100.0 * (1.0 + 4 * DBL_EPSILON));
    const qint64 cents = qint64(scaled);
    // The sign is set aside because whole / 100 would lose it on small amounts: -0.05 gives cents
    // -5, whole 5, the text 0,05 with a comma separator, and then the minus in front. -0.004
    // rounds to 0 cents and gets no minus.
    const qint64 whole = std::llabs(cents);
    QString text = QString::number(whole / 100) + decimal +
                   QStringLiteral("%1").arg(whole % 100, 2, 10, QLatin1Char('0'));
    return cents < 0 ? QLatin1Char('-') + text : text;
}

// The text of one value by column type. Nulls differ by type: a decimal column gives zero with two
// decimals, a date gives 1899-12-30, and the rest give empty text. The decimal test comes first so
// that scaled integers do not reach the whole number case below.
QString ExportValueText(const FbStatement &statement, int index, QChar decimal)
{
    const FbColumnInfo &column = statement.Column(index);
    if (IsDecimalColumn(column))
        return ExportDecimalText(statement.IsNull(index) ? 0.0 : statement.AsDouble(index), decimal);
    if (column.sqlType == FbSqlType::Date)
        return statement.IsNull(index) ? QStringLiteral("1899-12-30")
                                       : statement.AsDate(index).toString(QStringLiteral("yyyy-MM-dd"));
    if (statement.IsNull(index))
        return QString();
    switch (column.sqlType) {
    case FbSqlType::Short:
    case FbSqlType::Long:
    case FbSqlType::Int64:
        return QString::number(statement.AsInt64(index));
    case FbSqlType::Time:
        return statement.AsTime(index).toString(QStringLiteral("HH:mm:ss"));
    case FbSqlType::Timestamp:
        return statement.AsDateTime(index).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    default:
        return CleanExportValue(statement.AsString(index));
    }
}

// The date is taken when the object is made, not when Bytes builds the file.
TExportFile::TExportFile()
    : firstLine_(QStringLiteral("Arquivo gerado em: ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")))
{
}

namespace {

// How a section's records are made from its query's fetched rows: which columns in which
// order, the client document and ciphered columns, and, for grouped rows, how many columns
// each of the select's rows takes after the count.
struct TExportRecordLayout {
    // names, indexes and ciphered run in parallel, one entry per written column. The indexes count
    // within the select's own columns; Write adds the offset of the row.
    QStringList names;
    QList<int> indexes;
    QList<bool> ciphered;
    int kindIndex = -1, documentIndex = -1;
    bool rawText = false;
    QChar decimal;
    // Ends each record: the section's tag and the single CR that AppendText later turns into the
    // wanted line end.
    QByteArray close;
    int width = 0; // grouped rows: columns per row; 0: one row per fetch

    // `aliases`: the select's columns; `find` gives one by alias or name (-1 when absent).
    TExportRecordLayout(const FbStatement &statement, const QString &tag, const TExportColumnRules &rules,
                        const QStringList &aliases, const QStringList &columns,
                        const std::function<int(const QString &)> &find);

    // Writes the records of the select's rows `statement`'s current row carries (one, or the
    // group's count); returns how many.
    int Write(const FbStatement &statement, RecordWriter &out, QList<QStringList> *rows,
              std::vector<TExportRecordKey> *keys = nullptr) const;
};

TExportRecordLayout::TExportRecordLayout(const FbStatement &statement, const QString &tag,
                                         const TExportColumnRules &rules, const QStringList &aliases,
                                         const QStringList &columns, const std::function<int(const QString &)> &find)
{
    if (columns.isEmpty()) {
        for (int i = 0; i < aliases.size(); ++i) {
            const QString &name = aliases.at(i);
            // Without a column list the person type is taken out of the output and serves only to
            // format the document. When the caller lists it in columns, it is written like any
            // other column.
            if (rules.ClientDocument && name == QLatin1String("TIPOPESSOA")) {
                kindIndex = i;
                continue;
            }
            indexes << i;
            names << name;
        }
    } else {
        for (const QString &name : columns) {
            const int i = find(name);
            if (i < 0)
                RaiseOrvError(QStringLiteral("A coluna %1 não existe na consulta de %2.").arg(name, tag));
            indexes << i;
            names << name;
        }
    }
    if (rules.ClientDocument) {
        if (kindIndex < 0)
            kindIndex = find(QStringLiteral("TIPOPESSOA"));
        // When either column is absent its index stays -1, and Write then treats the document as
        // an ordinary value.
        documentIndex = find(QStringLiteral("CNPJ"));
    }
    // Text columns are copied as the engine's bytes when these are Windows-1252 already.
    const FbAttachment *attachment = statement.Transaction() ? statement.Transaction()->Attachment() : nullptr;
    rawText = attachment && attachment->Charset().compare(QLatin1String("WIN1252"), Qt::CaseInsensitive) == 0;
    // Matched by the select's alias, not by the name the caller asked for; aliases must therefore
    // follow the same numbering as indexes.
    for (int i : indexes)
        ciphered << rules.CipheredColumns.contains(aliases.at(i));
    decimal = rules.DecimalSeparator;
    close = "<%" + ToWin1252(tag) + "%>\r";
}

int TExportRecordLayout::Write(const FbStatement &statement, RecordWriter &out, QList<QStringList> *rows,
                               std::vector<TExportRecordKey> *keys) const
{
    // A grouped row starts with its count in column 0, followed by the select's rows side by side.
    const int count = width ? int(statement.AsInt64(0)) : 1;
    for (int r = 0; r < count; ++r) {
        // With a width of 3, the row r = 2 starts at 1 + 2 * 3 = 7 and takes columns 7 to 9.
        const int base = width ? 1 + r * width : 0;
        const qsizetype lineStart = out.Size();
        for (qsizetype c = 0; c < indexes.size(); ++c) {
            const int select = indexes.at(c);
            const int i = base + select;
            if (select == documentIndex && kindIndex >= 0) {
                const int kindAt = base + kindIndex;
                const int kind = statement.IsNull(kindAt) ? 0 : int(statement.AsInt64(kindAt));
                const QByteArray text =
                    ToWin1252(ClientDocumentText(kind, statement.IsNull(i) ? QString() : statement.AsString(i)));
                AppendClean(out, text.constData(), text.size());
            } else if (ciphered.at(c) && !statement.IsNull(i)) {
                const QByteArray text = ToWin1252(DecipheredText(statement.AsString(i)));
                AppendClean(out, text.constData(), text.size());
            } else {
                AppendValue(out, statement, i, decimal, rawText);
            }
            out.Put(kSeparator);
        }
        if (rows) {
            // Taken from the bytes just written, before the closing tag is added, so kept rows
            // hold the cleaned text of the file. The separator after the last value leaves an
            // empty last piece, which is removed.
            QStringList row =
                FromWin1252(out.At(lineStart), out.Size() - lineStart).split(QString::fromLatin1(kSeparator));
            row.removeLast();
            *rows << row;
        }
        out.Put(close);
        // The key is the first column of the select's row, whether it is written or not. The
        // offset counts from the start of the whole record array, and the length includes the
        // closing tag and CR.
        if (keys)
            keys->push_back({statement.AsInt64(base), lineStart, out.Size() - lineStart});
    }
    return count;
}

QStringList Aliases(const FbStatement &statement)
{
    QStringList aliases;
    for (int i = 0; i < statement.ColumnCount(); ++i)
        aliases << statement.ColumnAlias(i);
    return aliases;
}

// One record per fetched row. The lambda holds the statement by reference, which is enough because
// the layout uses it only while it is being built.
std::unique_ptr<TExportRecordLayout> PlainLayout(const FbStatement &statement, const QString &tag,
                                                 const TExportColumnRules &rules, const QStringList &columns)
{
    return std::make_unique<TExportRecordLayout>(statement, tag, rules, Aliases(statement), columns,
                                                 [&statement](const QString &name) { return statement.ColumnIndex(name); });
}

std::unique_ptr<TExportRecordLayout> GroupedLayout(const FbStatement &statement, const QString &tag,
                                                   const TExportColumnRules &rules, const FbGroupedRows &grouped)
{
    // The grouped aliases leave out the leading count column, which is why Write adds 1 to reach a
    // row's first column.
    auto layout = std::make_unique<TExportRecordLayout>(
        statement, tag, rules, grouped.Aliases, QStringList(),
        [&grouped](const QString &name) { return int(grouped.Aliases.indexOf(name)); });
    layout->width = grouped.Width();
    return layout;
}

} // namespace

struct TExportRowFormatter::Impl {
    std::unique_ptr<FbStatement> reader;
    std::unique_ptr<TExportRecordLayout> layout;
    qsizetype rowBytes = 0;
};

TExportRowFormatter::TExportRowFormatter(const QString &tag, TCmIBSQL &query, const TExportColumnRules &rules,
                                         const FbGroupedRows *grouped)
    : d_(std::make_unique<Impl>())
{
    FbStatement &statement = query.Statement();
    d_->layout = grouped ? GroupedLayout(statement, tag, rules, *grouped) : PlainLayout(statement, tag, rules, {});
    // A separate reader gets the row bytes, so Format does not use the query's own current row.
    d_->reader = statement.RowReader();
    d_->rowBytes = statement.RowBytes().size();
}

// Defined here because unique_ptr can only delete Impl where the type is complete.
TExportRowFormatter::~TExportRowFormatter() = default;

const QStringList &TExportRowFormatter::Names() const
{
    return d_->layout->names;
}

qsizetype TExportRowFormatter::RowBytes() const
{
    return d_->rowBytes;
}

int TExportRowFormatter::Format(QByteArrayView rows, QByteArray &records, QList<QStringList> *kept,
                                std::vector<TExportRecordKey> *keys)
{
    // Adds to what records already holds. Twice the size of the raw rows is a first guess; the
    // writer grows if the text needs more.
    RecordWriter out(records, std::max<qsizetype>(rows.size() * 2, 16 * 1024));
    int count = 0;
    // Rows lie back to back, RowBytes() apart; a tail shorter than one row is not read.
    for (qsizetype at = 0; at + d_->rowBytes <= rows.size(); at += d_->rowBytes) {
        d_->reader->SetRowBytes(rows.data() + at);
        count += d_->layout->Write(*d_->reader, out, kept, keys);
    }
    out.Finish();
    return count;
}

// Reads the query from its current row to the end, so it must be open and is left at Eof. The
// section is added even when no row came, and Section then finds it with a Count of 0. Returns the
// number of records written.
int TExportFile::AddSection(const QString &tag, TCmIBSQL &query, const TExportColumnRules &rules,
                            const QStringList &columns)
{
    const FbStatement &statement = query.Statement();
    const std::unique_ptr<TExportRecordLayout> layout = PlainLayout(statement, tag, rules, columns);
    TExportSection section;
    section.Tag = tag;
    section.Names = layout->names;
    {
        RecordWriter out(section.Records);
        while (!query.Eof()) {
            section.Count += layout->Write(statement, out, rules.KeepRows ? &section.Rows : nullptr);
            query.Next();
        }
        out.Finish();
    }
    const int count = section.Count;
    sections_ << std::move(section);
    return count;
}

// Gives the first section with the tag, omitted or not, or null. The pointer leads into the list
// itself, so it should not be kept across another AddSection.
const TExportSection *TExportFile::Section(const QString &tag) const
{
    for (const TExportSection &section : sections_)
        if (section.Tag == tag)
            return &section;
    return nullptr;
}

int TExportFile::Count(const QString &tag) const
{
    const TExportSection *section = Section(tag);
    return section && !Omitted(tag) ? section->Count : 0;
}

void TExportFile::SetOmitted(const QString &tag, bool omitted)
{
    // Removed first in both cases, so a tag is listed once at most and repeated calls do no harm.
    omitted_.removeAll(tag);
    if (omitted)
        omitted_ << tag;
}

QByteArray TExportFile::Bytes() const
{
    QByteArray bytes = ToWin1252(firstLine_) + "\r\n";
    qsizetype size = bytes.size();
    // Estimates the size to avoid regrowing: the records, one LF more for each, and 1024 bytes for
    // the head. A longer head costs only a reallocation.
    for (const TExportSection &section : sections_)
        if (!Omitted(section.Tag))
            size += section.Records.size() + section.Count + 1024;
    bytes.reserve(size);
    for (const TExportSection &section : sections_)
        if (!Omitted(section.Tag))
            section.AppendText(bytes, "\r\n");
    return bytes;
}

// Compresses the data in memory to one gzip stream, with the file name, comment and current time
// in its header. An empty name or comment is left out of the header.
QByteArray GzipBytes(const QByteArray &data, const QString &fileName, const QString &comment,
                     TExportGzipStrategy strategy)
{
    z_stream stream{};
    const int zStrategy = strategy == TExportGzipStrategy::HuffmanOnly ? Z_HUFFMAN_ONLY : Z_DEFAULT_STRATEGY;
    // Adding 16 to the window bits makes zlib write a gzip wrapper in place of its own; without it
    // deflateSetHeader would be refused.
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, zStrategy) != Z_OK)
        RaiseOrvError(QStringLiteral("Não foi possível iniciar a compressão do arquivo de exportação."));
    QByteArray name = ToWin1252(fileName);
    QByteArray note = ToWin1252(comment);
    gz_header header{};
    header.os = 3;
    header.time = uLong(QDateTime::currentSecsSinceEpoch());
    if (!name.isEmpty())
        header.name = reinterpret_cast<Bytef *>(name.data());
    if (!note.isEmpty())
        header.comment = reinterpret_cast<Bytef *>(note.data());
    // Must come after deflateInit2 and before the first deflate. zlib keeps the pointers, so
    // header, name and note have to stay alive and unchanged until deflate has written them.
    deflateSetHeader(&stream, &header);
    QByteArray out;
    // The whole stream is made by a single deflate call, so the output must have room for the
    // worst case plus the header texts.
    out.resize(qsizetype(deflateBound(&stream, uLong(data.size()))) + 64 + name.size() + note.size());
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const qsizetype written = qsizetype(stream.total_out);
    // Freed before the result is tested, so the error path leaves no zlib memory behind.
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        RaiseOrvError(QStringLiteral("Não foi possível comprimir o arquivo de exportação."));
    out.resize(written);
    return out;
}

void WriteGzipFile(const QString &destination, const QByteArray &data, const QString &fileName,
                   const QString &comment, TExportGzipStrategy strategy)
{
    WritePackedFile(destination, GzipBytes(data, fileName, comment, strategy));
}

// Writes bytes that are already packed. QSaveFile collects them in a temporary file that takes the
// destination's name only at commit, so a short or failed write never shows up as a half-written
// export. The error names the file without its directory.
void WritePackedFile(const QString &destination, const QByteArray &packed)
{
    QFile::remove(destination);
    QSaveFile file(destination);
    if (!file.open(QIODevice::WriteOnly) || file.write(packed) != packed.size() || !file.commit())
        RaiseOrvError(QStringLiteral("Não foi possível gravar o arquivo de exportação \"%1\".")
                          .arg(QFileInfo(destination).fileName()));
}

} // namespace tarvix
