#include "framework/schema/isql_script_file.h"

#include <cstring>

#include <QStringDecoder>

#include "platform/core/win1252.h"

namespace tarvix {

namespace {

constexpr qint64 kBlockBytes = 1024 * 1024;

// The splitter sees a line byte for byte: a byte of 0x80 or more stands for itself as a
// private-use character, which no rule of the splitter takes for a blank, a quote or a
// terminator, so that a statement gives its own bytes back whole to be decoded.
constexpr char16_t kHighByteBase = 0xF700;

QString scriptBytesAsText(const char *data, qsizetype size)
{
    QString text(size, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        out[i] = b < 0x80 ? QChar(char16_t(b)) : QChar(char16_t(kHighByteBase + b));
    }
    return text;
}

QByteArray scriptTextAsBytes(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        bytes[i] = char(c >= kHighByteBase + 0x80 ? c - kHighByteBase : c);
    }
    return bytes;
}

// Whether the bytes hold a whole UTF-8 sequence of two or more bytes (an accent written as UTF-8).
bool holdsUtf8Sequence(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        const int more = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
        if (more == 0 || i + more >= bytes.size())
            continue;
        bool whole = true;
        for (int k = 1; k <= more && whole; ++k)
            whole = (static_cast<unsigned char>(bytes.at(i + k)) & 0xC0) == 0x80;
        if (whole)
            return true;
    }
    return false;
}

} // namespace

TIsqlScriptFile::TDecoded TIsqlScriptFile::DecodeStatement(const QString &bytesAsText)
{
    const QByteArray bytes = scriptTextAsBytes(bytesAsText);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return {text, true};
    // Not UTF-8 as a whole: the Windows code page, unless UTF-8 accents sit beside the other
    // bytes, where either reading would change a value.
    text = FromWin1252(bytes);
    return {text, !holdsUtf8Sequence(bytes)};
}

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
    failedStatement_.clear();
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
            *line = scriptBytesAsText(start, length);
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
    const TDecoded decoded = DecodeStatement(ready_.takeFirst());
    if (!decoded.Sure) {
        failedStatement_ = decoded.Text;
        return Fail(QStringLiteral("o comando tem acentos em UTF-8 ao lado de caracteres do Windows-1252, e "
                                   "qualquer das leituras mudaria um valor"));
    }
    *statement = decoded.Text;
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
