#include "framework/schema/isql_script_file.h"

#include <cstring>

#include <QStringDecoder>

#include "platform/core/win1252.h"

namespace tarvix {

namespace {

constexpr qint64 kBlockBytes = 1024 * 1024;

} // namespace

TIsqlScriptFile::TIsqlScriptFile(QString fileName) : fileName_(std::move(fileName)) {}

bool TIsqlScriptFile::Fail(const QString &reason)
{
    failed_ = true;
    why_ = reason;
    return false;
}

bool TIsqlScriptFile::Open()
{
    file_.setFileName(fileName_);
    if (!file_.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("não foi possível ler o arquivo \"%1\"").arg(fileName_));
    QStringDecoder decoder(QStringDecoder::Utf8);
    QByteArray block;
    // The decoder's result converts lazily: it must become a string for the bytes to be checked.
    // A character split over two blocks is carried by the decoder into the next one.
    while (!(block = file_.read(kBlockBytes)).isEmpty()) {
        const QString text = decoder.decode(block);
        if (decoder.hasError())
            break;
    }
    // A sequence left open at the end of the file is no UTF-8 either: a plain byte after it
    // makes the decoder see it.
    if (!decoder.hasError()) {
        const QString end = decoder.decode(QByteArrayView("\n", 1));
    }
    utf8_ = !decoder.hasError();
    return Rewind();
}

bool TIsqlScriptFile::Rewind()
{
    if (!file_.isOpen() || !file_.seek(0))
        return Fail(QStringLiteral("não foi possível ler o arquivo \"%1\"").arg(fileName_));
    block_.clear();
    at_ = 0;
    atEnd_ = false;
    finished_ = false;
    splitter_ = TIsqlStatementSplitter();
    ready_.clear();
    failed_ = false;
    why_.clear();
    return true;
}

void TIsqlScriptFile::ReadBlock()
{
    const QByteArray more = file_.read(kBlockBytes);
    if (more.isEmpty()) {
        atEnd_ = true;
        return;
    }
    block_ = block_.mid(at_) + more;
    at_ = 0;
}

// The next line of the file without its line break; `have` false at the end of the file.
bool TIsqlScriptFile::TakeLine(QString *line, bool *have)
{
    *have = false;
    for (;;) {
        const char *start = block_.constData() + at_;
        const qsizetype left = block_.size() - at_;
        const void *newline = left > 0 ? std::memchr(start, '\n', size_t(left)) : nullptr;
        if (newline || (atEnd_ && left > 0)) {
            const qsizetype length = newline ? static_cast<const char *>(newline) - start : left;
            if (length > kMaxLineBytes)
                return Fail(QStringLiteral("linha com mais de %1 bytes").arg(kMaxLineBytes));
            *line = utf8_ ? QString::fromUtf8(start, length) : FromWin1252(start, length);
            at_ += newline ? length + 1 : length;
            *have = true;
            return true;
        }
        if (atEnd_)
            return true;
        if (left > kMaxLineBytes)
            return Fail(QStringLiteral("linha com mais de %1 bytes").arg(kMaxLineBytes));
        ReadBlock();
    }
}

bool TIsqlScriptFile::Next(QString *statement)
{
    while (ready_.isEmpty()) {
        if (failed_ || finished_)
            return false;
        QString line;
        bool have = false;
        if (!TakeLine(&line, &have))
            return false;
        if (!have) {
            finished_ = true;
            if (!splitter_.Finish(&ready_))
                return Fail(splitter_.Why());
            continue;
        }
        // A blank line changes nothing outside a literal (a script of bare line breaks costs
        // only its reading).
        if ((line.isEmpty() || line == QLatin1String("\r")) && !splitter_.InLiteral())
            continue;
        if (!splitter_.AddLine(std::move(line), &ready_))
            return Fail(splitter_.Why());
        if (splitter_.Pending() > kMaxStatementChars)
            return Fail(QStringLiteral("comando com mais de %1 caracteres").arg(kMaxStatementChars));
    }
    *statement = ready_.takeFirst();
    return true;
}

bool FileContainsBytes(const QString &fileName, const QByteArray &needle)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || needle.isEmpty())
        return false;
    // Each block is searched with the end of the one before, so a needle across the seam is found.
    QByteArray tail;
    QByteArray block;
    while (!(block = file.read(kBlockBytes)).isEmpty()) {
        const QByteArray window = tail + block;
        if (window.contains(needle))
            return true;
        tail = window.right(needle.size() - 1);
    }
    return false;
}

} // namespace tarvix
