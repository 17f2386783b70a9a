#pragma once
// The gzip file compressor of the main data module: compresses Source into Destination as a
// gzip file with the given level and strategy, writing no optional header field (no file
// name, no comment, no extra field), and expands gzip files and bytes. Destination files are
// written whole or not at all: a failure leaves the previous file (or none) in place.

#include <QByteArray>
#include <QString>

namespace tarvix {

enum class TGzipStrategy { Standard, Filtered, HuffmanOnly };

class TGzipCompressor {
public:
    QString Source() const { return source_; }
    void SetSource(const QString &path) { source_ = path; }
    QString Destination() const { return destination_; }
    void SetDestination(const QString &path) { destination_ = path; }
    int Level() const { return level_; }
    void SetLevel(int level) { level_ = level; }
    TGzipStrategy Strategy() const { return strategy_; }
    void SetStrategy(TGzipStrategy strategy) { strategy_ = strategy; }

    // The most DecompressFile writes; 0 for no bound (files of the office's own making only).
    qint64 MaxOutput() const { return maxOutput_; }
    void SetMaxOutput(qint64 bytes) { maxOutput_ = bytes; }

    // Source into Destination. Raises with a Portuguese message when a file cannot be read
    // or written.
    void CompressFile() const;
    // The gzip file Source expanded into Destination. A damaged gzip raises, and so does one
    // that expands past MaxOutput: the expansion stops there and Destination is not written.
    void DecompressFile() const;

    QByteArray Compress(const QByteArray &data) const;
    // Every member of the gzip stream, expanded. A damaged or truncated stream raises.
    static QByteArray Decompress(const QByteArray &gzip);
    // The same, refusing (with a Portuguese message) a stream that expands beyond maxBytes:
    // for replies of a peer, which must not fill the memory.
    static QByteArray Decompress(const QByteArray &gzip, qsizetype maxBytes);

private:
    QString source_;
    QString destination_;
    int level_ = 6;
    TGzipStrategy strategy_ = TGzipStrategy::HuffmanOnly;
    qint64 maxOutput_ = 0;
};

// "O conteúdo descompactado excede o limite de N MB.": the error of an expansion past its bound.
QString GzipTooLargeText(qint64 maxBytes);

} // namespace tarvix
