#pragma once
// The memo file beside a dBASE or Visual FoxPro table: dBASE III ".dbt" (512-byte blocks, text
// up to 0x1A), dBASE IV ".dbt" (block size in the header, blocks that start FF FF 08 00 and
// their length) and FoxPro ".fpt" (big-endian block size, type and length). A block number
// that points outside the file, or a length that runs past it, raises naming the file.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tarvix {

class TDbfMemoFile {
public:
    enum class Kind { DBase3, DBase4, FoxPro };

    // Opens `path`; raises Exception with a Portuguese line naming it when it cannot be read
    // or its header is damaged.
    TDbfMemoFile(const QString &path, Kind kind);

    // The bytes of the memo in block `block` (0: no memo, an empty value).
    QByteArray Read(quint32 block);

private:
    [[noreturn]] void Damaged(const QString &why) const;

    QFile file_;
    Kind kind_;
    quint32 blockSize_ = 512;
};

} // namespace tarvix
