/*
 * Reads a dBASE or Visual FoxPro table straight from disk and hands its records to TDataSet one at
 * a time. InternalOpen finds the file, lets ReadHeader turn the header into columns_, opens the
 * memo file when a column needs one, builds the text decoder and publishes the field definitions.
 * FetchRecord then walks the records in file order through a read-ahead buffer, and ReadValue
 * converts the bytes of each visible column. The order of opening matters: the memo file depends
 * on the parsed columns, and the decoder on the code page the header names.
 */
#include "importers/core/sources/dbf_table.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

#include "importers/core/sources/dbf_code_page.h"
#include "importers/core/sources/dbf_memo.h"
#include "importers/core/sources/exact_decimal.h"
#include "importers/core/sources/source_files.h"
#include "platform/core/currency.h"
#include "platform/core/exceptions.h"

namespace tarvix {

// One field as the header describes it. The first field has offset 1, since byte 0 of the record
// is the deletion flag. A hidden column still takes up its bytes in the record, but gets no field
// definition and no slot in the fetched values.
struct TDbfTable::Column {
    QString name;
    char type = 'C';
    quint32 offset = 0; // in the record, after the deletion flag
    quint32 length = 0;
    int decimals = 0;
    TFieldType fieldType = ftString;
    bool hidden = false; // Visual FoxPro's _NullFlags
};

namespace {

// Assembles little-endian bytes one by one, so neither the machine's byte order nor the alignment
// of the address matters: 2C 01 00 00 gives 300.
quint32 DbfU32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

quint16 DbfU16(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint16(u[0] | (u[1] << 8));
}

bool IsDbfVersion(int version)
{
    switch (version) {
    case 0x02: case 0x03: case 0x04: case 0x05: case 0x30: case 0x31: case 0x32: case 0x43: case 0x63: case 0x83:
    case 0x8B: case 0x8C: case 0xCB: case 0xF5: case 0xFB:
        return true;
    default:
        return false;
    }
}

bool IsLevel7Version(int version) { return version == 0x04 || version == 0x8C; }

// dBASE 7 headers hold a 36-byte language-driver name before 48-byte field descriptors; some
// writers mark dBASE IV tables 0x04 with the 32-byte layout. The descriptors tell which.
bool HasLevel7Layout(int version, const QByteArray &header)
{
    if (!IsLevel7Version(version))
        return false;
    static const QByteArray kTypes("CNFDLMIO+@BGPYTVQ0");
    for (int k = 0;; ++k) {
        // The first descriptor sits at 32 + 36 = 68 and the next at 116. Each must show a known
        // type letter at its byte 32 until 0x0D ends the list.
        const int at = 68 + 48 * k;
        if (at >= header.size())
            return false;
        // An end mark at the very first position means that no 48-byte descriptor was seen, so it
        // proves nothing about the layout.
        if (header[at] == '\x0D')
            return k > 0;
        if (at + 48 > header.size() || !kTypes.contains(header[at + 32]))
            return false;
    }
}
bool IsVisualFoxPro(int version) { return version == 0x30 || version == 0x31 || version == 0x32; }

// dBASE 7 stores integers big-endian with the sign bit flipped, so that they sort as bytes.
qint32 Level7Integer(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    const quint32 v = (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
    // 80 00 00 05 gives 5 and 7F FF FF FF gives -1.
    return qint32(v ^ 0x80000000u);
}

// Undoes a byte-sortable encoding of a double. Positive numbers are stored with the sign bit set
// and negative ones with every bit inverted: BF F0 followed by zeros gives 1.0, and 40 0F followed
// by FF bytes gives -1.0.
double Level7Double(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    quint64 v = 0;
    for (int k = 0; k < 8; ++k)
        v = (v << 8) | u[k];
    v = (v & (quint64(1) << 63)) ? (v ^ (quint64(1) << 63)) : ~v;
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

} // namespace

TDbfTable::TDbfTable(QObject *owner) : TDataSet(owner) {}

// Closing has to happen here: once the base destructor runs, a virtual call no longer reaches this
// class's InternalClose.
TDbfTable::~TDbfTable()
{
    Close();
}

void TDbfTable::SetFilePath(const QString &folder)
{
    Close();
    folder_ = folder;
}

void TDbfTable::SetTableName(const QString &name)
{
    Close();
    tableName_ = name;
}

QString TDbfTable::FileName() const
{
    return path_.isEmpty() ? FindSourceFile(folder_, tableName_) : path_;
}

// SetCodePage wins over the header, and the header over the default. InternalOpen asks once, after
// ReadHeader, to build the decoder, so a change made while the table is open leaves its text as it
// was until the next open.
int TDbfTable::CodePage() const
{
    if (codePage_ != 0)
        return codePage_;
    return headerCodePage_ != 0 ? headerCodePage_ : defaultCodePage_;
}

// Takes the file name from path_, so it has to be called before InternalClose clears it.
void TDbfTable::Damaged(const QString &why) const
{
    throw Exception(QStringLiteral("O arquivo \"%1\" não é uma tabela dBASE válida ou está danificado (%2).")
                        .arg(QFileInfo(path_).fileName(), why));
}

void TDbfTable::InternalOpen()
{
    path_ = FindSourceFile(folder_, tableName_);
    const QString shown = QFileInfo(path_).fileName();
    if (!QFileInfo::exists(path_))
        throw Exception(QStringLiteral("O arquivo \"%1\" não foi encontrado em \"%2\".").arg(shown, folder_));
    file_.setFileName(path_);
    if (!file_.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível abrir o arquivo \"%1\": sem permissão de leitura ou em uso "
                                       "por outro programa.")
                            .arg(shown));
    // A failure in either step must not leave the file open. The exception already holds its
    // finished message, so InternalClose may clear path_ before the rethrow.
    try {
        ReadHeader();
        OpenMemoFile();
    } catch (...) {
        InternalClose();
        throw;
    }
    decoder_ = std::make_unique<TDbfTextDecoder>(CodePage());
    FieldDefs().Clear();
    // Definitions follow the column order without the hidden ones. FetchRecord numbers its values
    // by the same rule, so both loops must skip the same columns.
    for (const Column &column : columns_) {
        if (column.hidden)
            continue;
        TFieldDef &def = FieldDefs().Add(column.name, column.fieldType,
                                         column.fieldType == ftString ? int(column.length) : 0);
        // ParseExactDecimal keeps four decimals, so a column with six is declared with a Size of
        // 4.
        if (column.fieldType == ftBCD) {
            def.Size = std::min(column.decimals, 4);
            def.Precision = int(column.length);
        }
    }
    next_ = 0;
    bufferFirst_ = bufferCount_ = 0;
}

void TDbfTable::ReadHeader()
{
    const QByteArray head = file_.read(32);
    if (head.size() < 32)
        Damaged(QStringLiteral("cabeçalho incompleto"));
    version_ = quint8(head[0]);
    if (!IsDbfVersion(version_))
        Damaged(QStringLiteral("versão 0x%1 desconhecida").arg(version_, 2, 16, QLatin1Char('0')));
    visualFoxPro_ = IsVisualFoxPro(version_);
    recordCount_ = DbfU32(head.constData() + 4);
    headerLength_ = DbfU16(head.constData() + 8);
    recordLength_ = DbfU16(head.constData() + 10);
    headerCodePage_ = DbfCodePageOfLanguageDriver(quint8(head[29]));
    // 33 is the fixed 32 bytes plus the end mark. A record length of zero must stop here, because
    // later steps divide by it.
    if (recordLength_ < 1 || headerLength_ < 33 || headerLength_ > quint32(file_.size()))
        Damaged(QStringLiteral("cabeçalho inconsistente"));

    file_.seek(0);
    const QByteArray header = file_.read(headerLength_);
    level7_ = HasLevel7Layout(version_, header);
    const bool level7 = level7_;
    const int first = level7 ? 68 : 32;
    const int step = level7 ? 48 : 32;
    columns_.clear();
    // Starts behind the deletion flag. Fields of 10 and 8 bytes get offsets 1 and 11, and offset
    // ends at 19, the shortest record that can hold them.
    quint32 offset = 1;
    int at = first;
    for (; at + step <= header.size() && header[at] != '\x0D'; at += step) {
        const char *d = header.constData() + at;
        const int nameLength = level7 ? 32 : 11;
        // A name may fill all its bytes without a closing zero, so the search for one is bounded.
        const QByteArray rawName(d, int(qstrnlen(d, uint(nameLength))));
        Column column;
        column.name = QString::fromLatin1(rawName).trimmed();
        column.type = level7 ? d[32] : d[11];
        column.length = quint8(level7 ? d[33] : d[16]);
        column.decimals = quint8(level7 ? d[34] : d[17]);
        // Here the decimals byte is the high byte of the text length: length 44 with decimals 1
        // means 44 + 256 = 300.
        if (column.type == 'C' && !visualFoxPro_ && !level7) {
            column.length += quint32(column.decimals) << 8; // long text fields
            column.decimals = 0;
        }
        column.hidden = visualFoxPro_ && (quint8(d[18]) & 0x01);
        column.offset = offset;
        if (column.name.isEmpty() || column.length == 0)
            Damaged(QStringLiteral("descrição de campo inválida"));
        switch (column.type) {
        case 'C': column.fieldType = ftString; break;
        case 'N':
        case 'F':
            // Nine digits fit in 32 bits (at most 999,999,999) and eighteen in 64. Longer columns,
            // and those with decimals, become exact BCD.
            column.fieldType = column.decimals == 0 && column.length <= 9    ? ftInteger
                               : column.decimals == 0 && column.length <= 18 ? ftLargeint
                                                                             : ftBCD;
            break;
        case 'D': column.fieldType = ftDate; break;
        case 'L': column.fieldType = ftBoolean; break;
        case 'M': column.fieldType = ftMemo; break;
        case 'G':
        case 'P': column.fieldType = ftBlob; break;
        // B is a double in Visual FoxPro and a memo reference elsewhere; OpenMemoFile and
        // ReadValue must draw the same line.
        case 'B': column.fieldType = visualFoxPro_ ? ftFloat : ftBlob; break;
        case 'I':
        case '+': column.fieldType = ftInteger; break;
        case 'Y': column.fieldType = ftCurrency; break;
        case 'T':
        case '@': column.fieldType = ftDateTime; break;
        case 'O': column.fieldType = ftFloat; break;
        default: column.fieldType = ftString; break;
        }
        offset += column.length;
        columns_.push_back(column);
    }
    // The field list ends with 0x0D inside the header. Without it the header was cut short,
    // as when its length passed 65,535 bytes and wrapped: the rows would be read misaligned.
    if (at >= header.size() || header[at] != '\x0D' || columns_.empty())
        Damaged(QStringLiteral("lista de campos sem a marca de fim; o cabeçalho pode ter mais de 65.535 bytes"));
    if (offset > recordLength_)
        Damaged(QStringLiteral("os campos não cabem no registro"));
    // Computed in 64 bits, because the product can pass 32. With a 100-byte header, 50-byte
    // records and a count of 10, 600 bytes are needed; a file of 420 bytes holds (420 - 100) / 50
    // = 6 whole records, which is the number reported.
    const quint64 needed = quint64(headerLength_) + quint64(recordCount_) * recordLength_;
    if (needed > quint64(file_.size())) {
        const quint64 present = (quint64(file_.size()) - headerLength_) / recordLength_;
        throw Exception(QStringLiteral("O arquivo \"%1\" está incompleto: o cabeçalho indica %2 registro(s), mas o "
                                       "arquivo só tem %3.")
                            .arg(QFileInfo(path_).fileName())
                            .arg(recordCount_)
                            .arg(present));
    }
}

void TDbfTable::OpenMemoFile()
{
    memo_.reset();
    bool hasMemoField = false;
    for (const Column &column : columns_)
        hasMemoField = hasMemoField || column.type == 'M' || column.type == 'G' || column.type == 'P' ||
                       (column.type == 'B' && !visualFoxPro_);
    // Without a memo-type column the table opens even if its memo file is absent.
    if (!hasMemoField)
        return;
    const bool fox = visualFoxPro_ || version_ == 0xF5 || version_ == 0xFB;
    const QFileInfo table(path_);
    // Only the last extension is replaced, so "a.b.dbf" leads to "a.b.dbt" or "a.b.fpt".
    const QString memoName = table.completeBaseName() + (fox ? QStringLiteral(".fpt") : QStringLiteral(".dbt"));
    const QString memoPath = FindSourceFile(table.absolutePath(), memoName);
    if (!QFileInfo::exists(memoPath))
        throw Exception(QStringLiteral("O arquivo de memorandos \"%1\" da tabela \"%2\" não foi encontrado.")
                            .arg(memoName, table.fileName()));
    const auto kind = fox ? TDbfMemoFile::Kind::FoxPro
                      : version_ == 0x83 ? TDbfMemoFile::Kind::DBase3
                                          : TDbfMemoFile::Kind::DBase4;
    memo_ = std::make_unique<TDbfMemoFile>(memoPath, kind);
}

// Also runs after a failed open, when only some members are set. The version, record count and
// lengths keep the values of the last header read.
void TDbfTable::InternalClose()
{
    file_.close();
    buffer_.clear();
    bufferFirst_ = bufferCount_ = 0;
    memo_.reset();
    decoder_.reset();
    columns_.clear();
    path_.clear();
}

bool TDbfTable::FetchRecord(RecordValues &out)
{
    while (next_ < recordCount_) {
        // The first test keeps the unsigned subtraction from wrapping. With 200-byte records one
        // read asks for up to 65536 / 200 = 327 of them, so record index 327 is the first to need
        // another read.
        if (next_ < bufferFirst_ || next_ - bufferFirst_ >= bufferCount_) {
            // about 64 KiB of whole records at a time (at least the one asked for)
            const quint32 wanted = std::min(recordCount_ - next_, std::max<quint32>(1, 65536 / recordLength_));
            bufferFirst_ = next_;
            // Stays zero until the read succeeds, so a failure leaves no old records that would
            // pass for the new ones.
            bufferCount_ = 0;
            if (!file_.seek(qint64(headerLength_) + qint64(next_) * recordLength_))
                Damaged(QStringLiteral("registro %1 ilegível").arg(next_ + 1));
            buffer_.resize(qsizetype(wanted) * recordLength_);
            const qint64 got = file_.read(buffer_.data(), buffer_.size());
            // A short read keeps only its whole records, and the walk asks again for the rest.
            bufferCount_ = got > 0 ? quint32(got / recordLength_) : 0;
            if (bufferCount_ == 0)
                Damaged(QStringLiteral("registro %1 incompleto").arg(next_ + 1));
        }
        const char *record = buffer_.constData() + qsizetype(next_ - bufferFirst_) * recordLength_;
        // Advancing before the deletion test makes skipped records count, so LastRecordRead gives
        // the place of the record just returned.
        ++next_;
        if (record[0] == '*' && !showDeleted_)
            continue;
        size_t k = 0;
        for (const Column &column : columns_) {
            if (column.hidden)
                continue;
            out[k++] = ReadValue(column, record + column.offset);
        }
        return true;
    }
    return false;
}

// Converts one field by its type letter; an invalid QVariant stands for null. The data may lie at
// any alignment in the buffer, hence memcpy instead of a cast, and the fixed-size binary types are
// read only when the column has the expected length.
QVariant TDbfTable::ReadValue(const Column &column, const char *data)
{
    const int n = int(column.length);
    switch (column.type) {
    case 'C': {
        int end = n;
        while (end > 0 && (data[end - 1] == ' ' || data[end - 1] == '\0'))
            --end;
        return decoder_->Decode(data, end);
    }
    case 'N':
    case 'F': {
        qint64 value = 0;
        if (!ParseExactDecimal(QByteArray(data, n), value))
            return {};
        // Goes from ten-thousandths back to units: "42" is parsed as 420000 and returned as 42. A
        // stray fraction is cut off, so "12.7" gives 12.
        if (column.fieldType == ftInteger)
            return int(value / 10000);
        if (column.fieldType == ftLargeint)
            return qlonglong(value / 10000);
        return QVariant::fromValue(Currency::FromRaw(value));
    }
    case 'D': {
        const QDate date = QDate::fromString(QString::fromLatin1(data, std::min(n, 8)), QStringLiteral("yyyyMMdd"));
        // Blanks, or digits that form no calendar day, end up here as null.
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case 'L':
        switch (data[0]) {
        case 'T': case 't': case 'Y': case 'y': return true;
        case 'F': case 'f': case 'N': case 'n': return false;
        default: return {};
        }
    case 'I':
    case '+':
        if (n != 4)
            return {};
        return level7_ ? Level7Integer(data) : qint32(DbfU32(data));
    case 'Y': {
        if (n != 8)
            return {};
        qint64 raw;
        std::memcpy(&raw, data, 8);
        // The eight bytes already count ten-thousandths: 125000 is 12.50.
        return QVariant::fromValue(Currency::FromRaw(raw));
    }
    case 'T':
    case '@': {
        if (n != 8)
            return {};
        // dBASE 7 timestamps are a big-endian double of milliseconds since 1 January 4713 BC.
        if (column.type == '@') {
            const double total = Level7Double(data);
            // Whole days become a Julian day number and the remainder the time:
            // 211,813,491,600,000 ms gives day 2,451,545 (1 January 2000) and 3,600,000 ms, which
            // is 01:00.
            const qint64 days = qint64(total / 86400000.0);
            const QDate date = QDate::fromJulianDay(days);
            return date.isValid() ? QVariant(QDateTime(date, QTime(0, 0).addMSecs(int(total - double(days) * 86400000.0))))
                                  : QVariant();
        }
        // A Julian day number, then the milliseconds of that day. The clamp matters because QTime
        // wraps at midnight: 86,400,000 would turn into 00:00 of the same day instead of its last
        // millisecond.
        const qint32 day = qint32(DbfU32(data));
        const qint32 ms = qint32(DbfU32(data + 4));
        if (day <= 0)
            return {};
        const QDate date = QDate::fromJulianDay(day);
        return date.isValid() ? QVariant(QDateTime(date, QTime(0, 0).addMSecs(std::clamp(ms, 0, 86399999))))
                              : QVariant();
    }
    case 'O':
        return n == 8 ? QVariant(Level7Double(data)) : QVariant();
    case 'B':
        if (visualFoxPro_) {
            if (n != 8)
                return {};
            double d;
            std::memcpy(&d, data, 8);
            return d;
        }
        [[fallthrough]];
    case 'M':
    case 'G':
    case 'P': {
        quint32 block = 0;
        // Four bytes hold the block number in binary, other widths hold it as digits. Blank or
        // unreadable digits count as block 0, which means no memo.
        if (n == 4) {
            block = DbfU32(data);
        } else {
            const QByteArray digits = QByteArray(data, n).trimmed();
            bool ok = true;
            block = digits.isEmpty() ? 0 : digits.toUInt(&ok);
            if (!ok)
                block = 0;
        }
        if (block == 0 || !memo_)
            return {};
        const QByteArray bytes = memo_->Read(block);
        if (column.fieldType == ftBlob)
            return bytes;
        return decoder_->Decode(bytes.constData(), bytes.size());
    }
    default:
        // A type without a rule of its own is decoded as text over the full field width, without
        // the trimming done for C.
        return decoder_->Decode(data, n);
    }
}

} // namespace tarvix
