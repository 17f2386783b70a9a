// The Easy System worksheet: the exact BIFF stream (beginning of file, one LABEL per cell in
// Windows-1252, end of file), read back into its grid.

#include <map>

#include <gtest/gtest.h>

#include "writers_fixture.h"

namespace tarvix::test {
namespace {

QByteArray Word(int v)
{
    QByteArray w;
    w.append(char(v & 0xFF));
    w.append(char((v >> 8) & 0xFF));
    return w;
}

QByteArray Label(int row, int col, const QByteArray &text)
{
    return Word(0x0204) + Word(8 + int(text.size())) + Word(row) + Word(col) + Word(0) + Word(int(text.size())) + text;
}

const QByteArray kBof = QByteArray::fromHex("090808000000100000000000");
const QByteArray kEof = QByteArray::fromHex("0a000000");

// The cells of a stream of records, the later record of a cell winning; empty when the stream
// is not BOF, LABELs, EOF.
std::map<std::pair<int, int>, QByteArray> ReadBack(const QByteArray &bytes)
{
    const auto word = [&](qsizetype at) { return int(quint8(bytes[at])) | int(quint8(bytes[at + 1])) << 8; };
    std::map<std::pair<int, int>, QByteArray> cells;
    if (!bytes.startsWith(kBof) || !bytes.endsWith(kEof))
        return {};
    for (qsizetype at = kBof.size(); at < bytes.size() - kEof.size();) {
        if (word(at) != 0x0204 || word(at + 2) != 8 + word(at + 10))
            return {};
        cells[{word(at + 4), word(at + 6)}] = bytes.mid(at + 12, word(at + 10));
        at += 4 + word(at + 2);
    }
    return cells;
}

TEST_F(WritersTest, EasySystemWorksheet)
{
    Exec(QString::fromLatin1("update EVENTO_FOLHA set CODIGO = 'F\xC9R' where ID = 905"));
    const QStringList written = Export(7);
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written[0].endsWith("/ApontamentoFolha/EasySystem/00000012/2024/ApontamentosFolha_032024.xls"));
    const QByteArray bytes = Read(written[0]);
    // Captions are the events' own codes (103, not its export code 7).
    const QByteArray expected = kBof + Label(0, 0, "MATRICULA") + Label(0, 1, "COD_101") + Label(0, 2, "COD_102") +
                                Label(0, 3, "COD_103") + Label(0, 4, "COD_1040") + Label(0, 5, "COD_F\xC9R") +
                                Label(1, 0, "15") + Label(1, 1, "1,50") + Label(1, 2, "1234,56") +
                                Label(2, 0, "16") + Label(2, 3, "3,00") + Label(2, 4, "12,50") + Label(2, 5, "0,00") +
                                Label(3, 0, "17") + Label(3, 2, "500,00") + kEof;
    EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));

    const auto cells = ReadBack(bytes);
    EXPECT_EQ(cells.size(), 15u);
    EXPECT_EQ(cells.at({2, 4}), "12,50");
    EXPECT_EQ(cells.count({3, 1}), 0u) << "an employee without the event leaves the cell absent";
}

TEST_F(WritersTest, EasySystemRepeatedEventAndEmptyMonth)
{
    Exec("insert into MOV_FOL (ID, CLIENTEID, FUNCIONARIOID, EVENTO_FOLHAID, COMPETENCIA, LOCAL, VALOR) "
         "values (7, 12, 35, 902, '2024-03-01', '0', '7,00')");
    const auto cells = ReadBack(Read(Export(7).value(0)));
    EXPECT_EQ(cells.at({3, 2}), "7,00") << "the later record of the cell is the one read";

    Exec("delete from MOV_FOL");
    EXPECT_EQ(Read(Export(7).value(0)), kBof + Label(0, 0, "MATRICULA") + kEof)
        << "a month without rows still gets its sheet";
}

} // namespace
} // namespace tarvix::test
