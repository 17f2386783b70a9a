#include "platform/export/xls_writer.h"

#include <QtEndian>

#include "platform/core/win1252.h"

namespace tarvix {
namespace {

void putWord(QByteArray &out, int value)
{
    const quint16 v = static_cast<quint16>(value);
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
}

// The record length is a 16-bit count that also holds the 8 bytes before the text.
constexpr int kMaxLabelBytes = 0xFFFF - 8;

} // namespace

QByteArray XlsBeginRecord()
{
    static const char bof[] = {0x09, 0x08, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00};
    return QByteArray(bof, sizeof bof);
}

QByteArray XlsEndRecord()
{
    static const char eof[] = {0x0A, 0x00, 0x00, 0x00};
    return QByteArray(eof, sizeof eof);
}

QByteArray XlsLabelRecord(int row, int col, const QString &text)
{
    QByteArray bytes = ToWin1252(text);
    if (bytes.size() > kMaxLabelBytes)
        bytes.truncate(kMaxLabelBytes);
    QByteArray out;
    out.reserve(bytes.size() + 12);
    putWord(out, 0x0204);
    putWord(out, static_cast<int>(bytes.size()) + 8);
    putWord(out, row);
    putWord(out, col);
    putWord(out, 0);
    putWord(out, static_cast<int>(bytes.size()));
    out.append(bytes);
    return out;
}

TXlsLabelWriter::TXlsLabelWriter(const QString &fileName) : file_(fileName) {}

TXlsLabelWriter::~TXlsLabelWriter()
{
    if (file_.isOpen())
        file_.close();
}

bool TXlsLabelWriter::put(const QByteArray &bytes)
{
    if (!ok_)
        return false;
    ok_ = file_.write(bytes) == bytes.size();
    return ok_;
}

bool TXlsLabelWriter::Begin()
{
    ok_ = file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
    return ok_ && put(XlsBeginRecord());
}

bool TXlsLabelWriter::WriteXlsLabel(int row, int col, const QString &text)
{
    return put(XlsLabelRecord(row, col, text));
}

bool TXlsLabelWriter::End()
{
    put(XlsEndRecord());
    if (file_.isOpen()) {
        ok_ = file_.flush() && ok_;
        file_.close();
        ok_ = ok_ && file_.error() == QFileDevice::NoError;
    }
    return ok_;
}

void TXlsLabelWriter::Discard()
{
    if (file_.isOpen())
        file_.close();
    file_.remove();
}

} // namespace tarvix
