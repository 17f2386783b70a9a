/*
 * Presents a Btrieve file as a dataset, read in the order of one key. Opening sends the open call,
 * reads record length and key segments from the file's statistics, checks the layout against them
 * and defines the fields; each fetch then gets one record and decodes it. The calls for one file
 * share its position block, which carries the engine's cursor. Ranges and key searches are only
 * stored as values and take effect when the table is opened again, at the first fetch.
 */
#include "importers/core/btrieve/btrieve_table.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cstring>
#include <memory>

#include "importers/core/btrieve/btrieve_library_requester.h"
#include "importers/core/btrieve/btrieve_status.h"
#include "importers/core/sources/source_files.h"
#include "platform/core/exceptions.h"
#include "platform/core/win1252.h"

namespace tarvix {

namespace {

// Guards the two pointers below, not the calls made through them: the lock is gone once
// BtrieveRequester returns.
QMutex gRequesterMutex;
// Not owned: whoever installs it must keep it alive while tables use it. Null means the client
// library is used.
btrieve::IRequester *gInstalledRequester = nullptr;
// Created at first need. If creation throws, it stays null and the next request tries again.
std::unique_ptr<btrieve::IRequester> gClientRequester;

// Reads a little-endian two's complement integer. The caller ensures that size is at least 1 and
// the bytes lie inside the record.
std::int64_t RecordSigned(const std::string &record, int offset, int size)
{
    std::uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(record[size_t(offset + i)]);
    // Extends the sign: FE FF reads as 0xFFFE, its top bit is set, and the result is -2. Size 8
    // needs no extension, and shifting by 64 bits would be undefined.
    if (size < 8 && (static_cast<unsigned char>(record[size_t(offset + size - 1)]) & 0x80))
        v |= ~std::uint64_t(0) << (8 * size);
    return std::int64_t(v);
}

void AppendLittleEndian(std::string &out, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

// Day-first text is tried before ISO, so "05/03/2024" is 5 March. Text in neither form gives an
// invalid date, which EncodeKey writes as zeros.
QDate KeyDate(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QDate>())
        return value.toDate();
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return value.toDateTime().date();
    const QString text = value.toString().trimmed();
    QDate date = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    return date.isValid() ? date : QDate::fromString(text, Qt::ISODate);
}

} // namespace

btrieve::IRequester &BtrieveRequester()
{
    QMutexLocker lock(&gRequesterMutex);
    if (gInstalledRequester)
        return *gInstalledRequester;
    if (!gClientRequester)
        gClientRequester = CreateBtrieveRequester();
    return *gClientRequester;
}

// Passing null returns to the client library. Swap only while no table on the shared requester is
// open: Requester() is resolved at each call, and a position block belongs to the engine that
// filled it.
void InstallBtrieveRequester(btrieve::IRequester *requester)
{
    QMutexLocker lock(&gRequesterMutex);
    gInstalledRequester = requester;
}

TBtrieveTable::TBtrieveTable(QObject *owner) : TDataSet(owner)
{
    block_.fill(' ');
}

TBtrieveTable::~TBtrieveTable()
{
    // Closed here because the base destructor can no longer reach this class's InternalClose.
    Close();
}

btrieve::IRequester &TBtrieveTable::Requester() const
{
    return requester_ ? *requester_ : BtrieveRequester();
}

// Like the two setters below, closes the table and leaves it closed, since the path, statistics
// and fields belong to the old source.
void TBtrieveTable::SetDatabaseName(const QString &folder)
{
    Close();
    folder_ = folder;
}

void TBtrieveTable::SetTableName(const QString &name)
{
    Close();
    tableName_ = name;
}

void TBtrieveTable::SetLayout(const TBtrieveLayout &layout)
{
    Close();
    layout_ = layout;
}

void TBtrieveTable::SetIndexNumber(int keyNumber)
{
    // The same number keeps the current position; another one reopens an active table. The number
    // is checked only in InternalOpen, when the file's keys are known.
    if (keyNumber == keyNumber_)
        return;
    keyNumber_ = keyNumber;
    Reopen();
}

void TBtrieveTable::SetIndexName(const QString &name)
{
    // Only the part before the first hyphen counts: "2-Name" selects key 2, and "-1" is rejected
    // because that part is empty.
    const QString number = name.section(QLatin1Char('-'), 0, 0).trimmed();
    bool ok = false;
    const int key = number.toInt(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("Índice inválido para a tabela %1: \"%2\".").arg(tableName_, name));
    SetIndexNumber(key);
}

// The values cover the leading key segments and may be fewer than the key has. On a closed table
// they wait for the next open.
void TBtrieveTable::SetRange(const QVariantList &low, const QVariantList &high)
{
    ranged_ = true;
    finding_ = false;
    low_ = low;
    high_ = high;
    Reopen();
}

void TBtrieveTable::CancelRange()
{
    ranged_ = false;
    Reopen();
}

bool TBtrieveTable::FindKey(const QVariantList &values)
{
    ranged_ = false;
    // The flag has to be set while Open runs, because it makes the first fetch seek these values
    // and reject anything else. Later fetches follow key order and do not stop at the last match.
    finding_ = true;
    find_ = values;
    Close();
    Open();
    finding_ = false;
    return !IsEmpty();
}

void TBtrieveTable::Reopen()
{
    if (Active()) {
        Close();
        Open();
    }
}

void TBtrieveTable::Fail(const QString &what, int status) const
{
    throw EDatabaseError(QStringLiteral("Não foi possível %1 o arquivo Btrieve \"%2\": %3 (status %4).")
                             .arg(what, QFileInfo(path_.isEmpty() ? tableName_ : path_).fileName(),
                                  QString::fromUtf8(btrieve::StatusText(status)))
                             .arg(status));
}

void TBtrieveTable::InternalOpen()
{
    path_ = FindSourceFile(folder_, tableName_);
    btrieve::IRequester &requester = Requester();
    const QByteArray name = QFile::encodeName(path_);
    // Counts encoded bytes, not characters; 254 leaves at least one blank after the name in the
    // 255-byte key buffer.
    if (name.size() > 254)
        Fail(QStringLiteral("abrir"), btrieve::StatusInvalidFileName);
    std::array<char, 255> key;
    key.fill(' ');
    std::memcpy(key.data(), name.constData(), size_t(name.size()));
    std::array<char, 256> data;
    data.fill(' ');
    std::uint16_t length = 255;
    block_.fill(' ');
    const std::int16_t status =
        requester.Call(btrieve::OpOpen, block_.data(), data.data(), &length, key.data(), 255, 0);
    if (status != 0)
        Fail(QStringLiteral("abrir"), status);
    // Set before the checks below, so InternalClose knows there is a file to close even if one of
    // them throws.
    fileOpen_ = true;
    ReadStatistics();

    for (const TBtrieveField &field : layout_.Fields) {
        // Decode reads without bounds checks and depends on this test.
        if (field.Offset < 0 || field.Size <= 0 || field.Offset + field.Size > recordLength_)
            throw EDatabaseError(QStringLiteral("O layout %1 não corresponde ao arquivo Btrieve \"%2\": o campo %3 "
                                                "fica fora do registro de %4 bytes.")
                                     .arg(layout_.TableName, QFileInfo(path_).fileName(), field.Name)
                                     .arg(recordLength_));
    }
    // Protects the indexing of keys_ in EncodeKey and FetchRecord.
    if (keyNumber_ < 0 || keyNumber_ >= int(keys_.size()))
        Fail(QStringLiteral("ler"), btrieve::StatusInvalidKeyNumber);

    FieldDefs().Clear();
    for (const TBtrieveField &field : layout_.Fields) {
        switch (field.Kind) {
        case TBtrieveFieldKind::Date: FieldDefs().Add(field.Name, ftDate); break;
        case TBtrieveFieldKind::Logical: FieldDefs().Add(field.Name, ftBoolean); break;
        case TBtrieveFieldKind::Int16:
        case TBtrieveFieldKind::Int32: FieldDefs().Add(field.Name, ftInteger); break;
        case TBtrieveFieldKind::Float: FieldDefs().Add(field.Name, ftFloat); break;
        default: FieldDefs().Add(field.Name, ftString, field.Size); break;
        }
    }
    started_ = false;
    highSegments_ = 0;
    // Encoded once per open, after the statistics supplied the segments. Only the given segments
    // are compared later; an empty upper list means no upper limit.
    if (ranged_) {
        highKey_ = EncodeKey(high_, true);
        highSegments_ = size_t(high_.size());
    }
}

void TBtrieveTable::ReadStatistics()
{
    std::array<unsigned char, btrieve::kStatBufferSize> stat{};
    std::array<char, 255> key;
    key.fill(' ');
    std::uint16_t length = btrieve::kStatBufferSize;
    const std::int16_t status =
        Requester().Call(btrieve::OpStat, block_.data(), stat.data(), &length, key.data(), 255, 0);
    if (status != 0)
        Fail(QStringLiteral("ler"), status);
    // Numbers are little-endian: 9C 01 is 412. Bytes 4 and 5 count keys, not segments, and the
    // 16-byte segment entries start at byte 16.
    recordLength_ = stat[0] | (stat[1] << 8);
    const int keyCount = stat[4] | (stat[5] << 8);
    keys_.clear();
    std::vector<btrieve::KeySegment> current;
    for (int i = 0; i < btrieve::kStatSegmentCount && int(keys_.size()) < keyCount; ++i) {
        const unsigned char *s = stat.data() + 16 + i * 16;
        btrieve::KeySegment segment;
        segment.position = std::uint16_t(s[0] | (s[1] << 8));
        segment.length = std::uint16_t(s[2] | (s[3] << 8));
        segment.flags = std::uint16_t(s[4] | (s[5] << 8));
        segment.type = s[10];
        current.push_back(segment);
        // A segment without this flag ends its key. With two keys, the first of two segments, the
        // loop reads three entries and stops.
        if (!(segment.flags & btrieve::KeyFlagSegmented)) {
            keys_.push_back(current);
            current.clear();
        }
    }
}

// Builds a key buffer in which each segment takes exactly its declared length, so later segments
// stay at their offsets.
std::string TBtrieveTable::EncodeKey(const QVariantList &values, bool highFill) const
{
    std::string key;
    const auto &segments = keys_[size_t(keyNumber_)];
    for (size_t i = 0; i < segments.size(); ++i) {
        const btrieve::KeySegment &s = segments[i];
        const int n = s.length;
        // Missing trailing segments get the lowest or highest byte. A value 7 for a 4-byte integer
        // plus a 4-byte string gives 07 00 00 00 and four filler bytes.
        if (i >= size_t(values.size())) {
            key.append(size_t(n), highFill ? '\xFF' : '\0');
            continue;
        }
        const QVariant &value = values[qsizetype(i)];
        std::string part;
        switch (s.type) {
        case btrieve::KeyInteger:
        case btrieve::KeyAutoIncrement:
        case btrieve::KeyUnsignedBinary:
        case btrieve::KeyLogical:
            AppendLittleEndian(part, std::uint64_t(value.toLongLong()), n);
            break;
        case btrieve::KeyFloat:
            if (n == 4) {
                const float f = value.toFloat();
                part.assign(reinterpret_cast<const char *>(&f), 4);
            } else {
                const double d = value.toDouble();
                part.assign(reinterpret_cast<const char *>(&d), 8);
                part.resize(size_t(n), '\0');
            }
            break;
        case btrieve::KeyDate: {
            const QDate date = KeyDate(value);
            if (date.isValid()) {
                part.push_back(char(date.day()));
                part.push_back(char(date.month()));
                AppendLittleEndian(part, std::uint64_t(date.year()), 2);
            }
            part.resize(size_t(n), '\0');
            break;
        }
        case btrieve::KeyLString: {
            // The first byte holds the text length, leaving n - 1 for text: "AB" in 5 bytes is 02
            // 41 42 00 00.
            const QByteArray text = ToWin1252(value.toString()).left(n - 1);
            part.push_back(char(text.size()));
            part.append(text.constData(), size_t(text.size()));
            part.resize(size_t(n), '\0');
            break;
        }
        default: {
            const QByteArray text = ToWin1252(value.toString()).left(n);
            part.assign(text.constData(), size_t(text.size()));
            // The padding takes part in comparisons, so it must match how the type is stored:
            // zeros for ZSTRING, blanks for the other text types.
            part.resize(size_t(n), s.type == btrieve::KeyZString ? '\0' : ' ');
            break;
        }
        }
        part.resize(size_t(n), '\0');
        key += part;
    }
    return key;
}

// Returns false at the end of the file or range, or when a search finds nothing; other statuses
// raise an error.
bool TBtrieveTable::FetchRecord(RecordValues &out)
{
    btrieve::IRequester &requester = Requester();
    std::string data(size_t(std::max(recordLength_, 1)), '\0');
    std::array<char, 255> keyBuffer;
    keyBuffer.fill('\0');
    std::uint16_t length = std::uint16_t(data.size());
    std::uint16_t operation = btrieve::OpGetNext;
    // The first fetch after an open positions the cursor; the others continue from the position
    // block.
    if (!started_) {
        started_ = true;
        const bool positioned = finding_ || ranged_;
        operation = positioned ? btrieve::OpGetGreaterOrEqual : btrieve::OpGetFirst;
        if (positioned) {
            const std::string start = EncodeKey(finding_ ? find_ : low_, false);
            std::memcpy(keyBuffer.data(), start.data(), std::min(start.size(), keyBuffer.size()));
        }
    }
    const std::int16_t status = requester.Call(operation, block_.data(), data.data(), &length, keyBuffer.data(),
                                               255, std::int8_t(keyNumber_));
    if (status == btrieve::StatusEndOfFile || status == btrieve::StatusKeyNotFound)
        return false;
    if (status != 0)
        Fail(QStringLiteral("ler"), status);
    const auto &segments = keys_[size_t(keyNumber_)];
    const auto *found = reinterpret_cast<const unsigned char *>(keyBuffer.data());
    // The engine stops at the first key not below the wanted one. Searching 5 among 3 and 7 lands
    // on 7, which is no match. Only the given segments must be equal.
    if (operation == btrieve::OpGetGreaterOrEqual && finding_) {
        const std::string wanted = EncodeKey(find_, false);
        if (btrieve::CompareKeyValues(segments, found, reinterpret_cast<const unsigned char *>(wanted.data()),
                                      size_t(find_.size())) != 0)
            return false;
    }
    // Only the upper bound needs a test, since the first fetch started at the lower one and keys
    // arrive in order.
    if (ranged_ && highSegments_ > 0 &&
        btrieve::CompareKeyValues(segments, found, reinterpret_cast<const unsigned char *>(highKey_.data()),
                                  highSegments_) > 0)
        return false;
    data.resize(std::max<size_t>(length, size_t(recordLength_)), '\0');
    // Values go out by layout position, the order in which InternalOpen defined the fields.
    for (size_t i = 0; i < layout_.Fields.size(); ++i)
        out[i] = Decode(layout_.Fields[i], data);
    return true;
}

QVariant TBtrieveTable::Decode(const TBtrieveField &field, const std::string &record) const
{
    const int at = field.Offset, n = field.Size;
    const auto byte = [&](int i) { return static_cast<unsigned char>(record[size_t(at + i)]); };
    switch (field.Kind) {
    case TBtrieveFieldKind::Date: {
        if (n < 4)
            return {};
        const QDate date(byte(2) | (byte(3) << 8), byte(1), byte(0));
        // An all-zero date has day 0, is invalid and becomes null.
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case TBtrieveFieldKind::Logical:
        return byte(0) != 0;
    case TBtrieveFieldKind::Int16:
    case TBtrieveFieldKind::Int32:
        // At most the low 4 bytes are used, to fit the integer field.
        return int(RecordSigned(record, at, std::min(n, 4)));
    case TBtrieveFieldKind::Float:
        if (n >= 8) {
            double d;
            std::memcpy(&d, record.data() + at, 8);
            return d;
        } else if (n >= 4) {
            float f;
            std::memcpy(&f, record.data() + at, 4);
            return double(f);
        }
        return {};
    default: {
        int end = 0;
        // Text ends at the first zero byte, then trailing blanks go; leading blanks stay.
        while (end < n && record[size_t(at + end)] != '\0')
            ++end;
        while (end > 0 && record[size_t(at + end - 1)] == ' ')
            --end;
        return FromWin1252(record.data() + at, end);
    }
    }
}

void TBtrieveTable::InternalClose()
{
    if (fileOpen_) {
        std::array<char, 255> key;
        key.fill(' ');
        std::uint16_t length = 0;
        // The destructor comes through here, so nothing may escape. The status is ignored, and the
        // file counts as closed either way.
        try {
            Requester().Call(btrieve::OpClose, block_.data(), nullptr, &length, key.data(), 255, 0);
        } catch (...) {
        }
        fileOpen_ = false;
    }
    block_.fill(' ');
    // With no path, Fail names the table instead.
    path_.clear();
}

} // namespace tarvix
