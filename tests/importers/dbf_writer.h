/*
 * BuildDbf lays out header, field descriptors, records and end mark in memory, gathers the memo
 * blocks while it writes the records, and hands both files back as bytes for WriteBytes to save.
 * Nothing is validated: values that are too long are cut and lengths that are too large wrap, so a
 * test can make files that a reader must refuse.
 */
#pragma once
// Writes small dBASE / Visual FoxPro tables (and their memo files) for the reader's tests.
// Values are given as the bytes each field holds; memo fields take their text and the writer
// places it in the memo file of the table's kind.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <cstring>

namespace tarvix::test {

struct DbfField {
    // Up to 10 bytes are stored; the zero after them ends the name.
    QByteArray name;
    char type;
    // In a memo field 4 means a binary block number; other lengths hold it as digits.
    int length;
    int decimals = 0;
};

struct DbfRow {
    // Matched to the fields by position. Fields past the end of a shorter list are left blank.
    QList<QByteArray> values; // per field; memo fields: the memo's text
    bool deleted = false;
};

enum class DbfMemoKind { None, DBase3, DBase4, FoxPro };

// Writes in place, low byte first, so `out` must already reach `at + bytes`. Higher bytes that do
// not fit are dropped: 65,601 in two bytes is stored as 65.
inline void PutLe(QByteArray &out, int at, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + i] = char((value >> (8 * i)) & 0xFF);
}

// As PutLe, but high byte first: 64 in two bytes is 00 40.
inline void PutBe(QByteArray &out, int at, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + i] = char((value >> (8 * (bytes - 1 - i))) & 0xFF);
}

// The table's bytes; `memo` receives the memo file's bytes when the kind has one.
inline QByteArray BuildDbf(unsigned char version, unsigned char languageDriver, const QList<DbfField> &fields,
                           const QList<DbfRow> &rows, DbfMemoKind memoKind = DbfMemoKind::None,
                           QByteArray *memo = nullptr)
{
    // Visual FoxPro headers have 263 more bytes after the end mark, so seven fields take 257 bytes
    // in a dBASE table and 520 here.
    const bool fox = version == 0x30 || version == 0x31 || version == 0x32;
    const int headerLength = 32 + 32 * int(fields.size()) + 1 + (fox ? 263 : 0);
    int recordLength = 1;
    for (const DbfField &f : fields)
        recordLength += f.length;
    QByteArray out(headerLength, '\0');
    out[0] = char(version);
    out[1] = char(126);
    out[2] = 12;
    out[3] = 14;
    PutLe(out, 4, quint32(rows.size()), 4);
    PutLe(out, 8, quint32(headerLength), 2);
    PutLe(out, 10, quint32(recordLength), 2);
    // These versions keep one version byte with or without memos, so this flag tells the two
    // apart.
    if (fox && memoKind != DbfMemoKind::None)
        out[28] = 0x02;
    out[29] = char(languageDriver);
    int offset = 1;
    for (int i = 0; i < fields.size(); ++i) {
        const DbfField &f = fields[i];
        const int at = 32 + 32 * i;
        std::memcpy(out.data() + at, f.name.constData(), size_t(std::min<qsizetype>(f.name.size(), 10)));
        out[at + 11] = f.type;
        PutLe(out, at + 12, quint32(offset), 4);
        out[at + 16] = char(f.length & 0xFF);
        // A character field of a dBASE table uses the decimals byte as the high byte of its
        // length: 300 is stored as 44 and 1.
        out[at + 17] = char(f.type == 'C' && !fox ? (f.length >> 8) : f.decimals);
        offset += f.length;
    }
    out[32 + 32 * int(fields.size())] = '\x0D';

    // Memo file: block 0 is the header.
    const int blockSize = memoKind == DbfMemoKind::FoxPro ? 64 : 512;
    // With blocks of 64 bytes the header takes numbers 0 to 7 and the first FoxPro memo is block
    // 8; with blocks of 512 the first memo is block 1.
    QByteArray memoBytes(memoKind == DbfMemoKind::FoxPro ? 512 : 512, '\0');
    if (memoKind == DbfMemoKind::FoxPro)
        PutBe(memoBytes, 6, quint32(blockSize), 2);
    if (memoKind == DbfMemoKind::DBase4)
        PutLe(memoBytes, 20, quint32(blockSize), 2);
    // Appends one memo and returns the block it starts at, taken before the text is added. The
    // padding keeps the file a whole number of blocks, so the division is exact.
    auto addMemo = [&](const QByteArray &text) -> quint32 {
        const quint32 block = quint32(memoBytes.size() / blockSize);
        QByteArray entry;
        if (memoKind == DbfMemoKind::DBase3) {
            entry = text + "\x1A\x1A";
        } else if (memoKind == DbfMemoKind::DBase4) {
            entry = QByteArray(8, '\0');
            entry[0] = char(0xFF);
            entry[1] = char(0xFF);
            entry[2] = 0x08;
            // The dBASE 4 length counts the 8 bytes before the text; the FoxPro one below counts
            // the text alone.
            PutLe(entry, 4, quint32(text.size() + 8), 4);
            entry += text;
        } else {
            entry = QByteArray(8, '\0');
            PutBe(entry, 0, 1, 4);
            PutBe(entry, 4, quint32(text.size()), 4);
            entry += text;
        }
        // Rounds up to whole blocks: 31 bytes of text with the 8 before them are 39, padded to 64
        // in a FoxPro file.
        const int padded = (int(entry.size()) + blockSize - 1) / blockSize * blockSize;
        entry.append(padded - entry.size(), '\0');
        memoBytes += entry;
        return block;
    };

    for (const DbfRow &row : rows) {
        QByteArray record(recordLength, ' ');
        record[0] = row.deleted ? '*' : ' ';
        int at = 1;
        for (int i = 0; i < fields.size(); ++i) {
            const DbfField &f = fields[i];
            QByteArray value = i < row.values.size() ? row.values[i] : QByteArray();
            if (f.type == 'M' && memoKind != DbfMemoKind::None) {
                // An empty text gets no block: its pointer is zero or blank.
                if (value.isEmpty()) {
                    value = f.length == 4 ? QByteArray(4, '\0') : QByteArray(f.length, ' ');
                } else {
                    const quint32 block = addMemo(value);
                    if (f.length == 4) {
                        value = QByteArray(4, '\0');
                        PutLe(value, 0, block, 4);
                    } else {
                        value = QByteArray::number(block).rightJustified(f.length, ' ');
                    }
                }
            }
            // Short values keep the record's spaces on their right, so numbers must arrive already
            // aligned.
            std::memcpy(record.data() + at, value.constData(), size_t(std::min<qsizetype>(value.size(), f.length)));
            at += f.length;
        }
        out += record;
    }
    out += '\x1A';
    if (memo)
        *memo = memoKind == DbfMemoKind::None ? QByteArray() : memoBytes;
    return out;
}

// Replaces an existing file; false when it cannot be opened or fewer bytes are accepted.
inline bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace tarvix::test
