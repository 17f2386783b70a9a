/*
 * Builds dBASE and FoxPro tables byte by byte, writes them to a temporary folder, opens them
 * through TDbfTable by folder and file name, and compares the decoded fields with known values.
 * ClientFields and ClientRows give the tests a common table whose values match its fields by
 * position, so the two must change together. BuildDbf makes the bytes except for the dBASE 7
 * table, whose layout is written out by hand. Damaged input is made by changing or cutting good
 * bytes, and there the text of the exception is the result under test.
 */
#include <QDir>
#include <QTemporaryDir>

#include <random>

#include <gtest/gtest.h>

#include "dbf_writer.h"
#include "importers/core/sources/dbf_table.h"
#include "platform/core/currency.h"
#include "platform/core/exceptions.h"

using namespace tarvix;
using namespace tarvix::test;

namespace {

// The order here is the order of the values in ClientRows. The memo field goes last so that the
// rows without it still line up. `memoLength` also picks how the block number is stored: 4 gives a
// binary number, any other length gives digits as text.
QList<DbfField> ClientFields(bool withMemo, int memoLength = 10)
{
    // With the deletion flag these fields make a record of 71 bytes: 1 + 6 + 30 + 12 + 8 + 5 + 8 +
    // 1. The cut used in the truncation test depends on that width.
    QList<DbfField> fields = {{"CL_REDUZ", 'C', 6}, {"CL_NOME", 'C', 30}, {"VALOR", 'N', 12, 2},
                              {"ALIQ", 'F', 8, 4},   {"QTDE", 'N', 5},    {"INICIO", 'D', 8},
                              {"ATIVO", 'L', 1}};
    if (withMemo)
        fields.append({"OBS", 'M', memoLength});
    return fields;
}

// One full row, one deleted row and one that is nearly empty. Numbers come already aligned to the
// right, since BuildDbf fills short values with spaces on the right. Accented letters are bytes of
// code page 1252, so a table holding these rows needs a language driver that selects it.
QList<DbfRow> ClientRows(bool withMemo)
{
    // The third row holds the edge cases: a number with five decimals in a field declared with
    // two, blank numbers, a date of eight spaces and the "?" that dBASE uses for a logical value
    // not yet set.
    QList<DbfRow> rows = {
        {{"000123", "PADARIA S\xC3O JO\xC3O", "     1234.56", "  0.0325", "   42", "20240131", "T"}},
        {{"000999", "APAGADA", "        1.00", "  1.0000", "    1", "20240101", "F"}, true},
        {{"77", "", "    -0.05000", "", "", "        ", "?"}},
    };
    // Adds one value to each row, at the position OBS takes in ClientFields. The first text has a
    // line break and accents; the empty ones make BuildDbf store a pointer to no block.
    if (withMemo) {
        rows[0].values.append("linha 1\r\nlinha 2 com acentua\xE7\xE3o");
        rows[1].values.append("");
        rows[2].values.append("");
    }
    return rows;
}

} // namespace

// Every version the office's source systems write, with and without memo files: the same rows
// read back the same, deleted rows skipped, numbers exact, text in the table's code page.
TEST(DbfTable, ReadsEachVersionWithItsMemoFile)
{
    // The block number is ten digits of text in these dBASE and 0xF5 tables and four binary bytes
    // in 0x30. Version 0x30 is listed with and without a memo file because its version byte is the
    // same in both; without one, `memoLength` is not used.
    const struct {
        unsigned char version;
        DbfMemoKind memo;
        const char *memoFile; // as the source system names it: the lookup ignores case
        int memoLength;
    } cases[] = {
        {0x03, DbfMemoKind::None, nullptr, 10},   {0x04, DbfMemoKind::None, nullptr, 10},
        {0x83, DbfMemoKind::DBase3, "CADCLI.DBT", 10}, {0x8B, DbfMemoKind::DBase4, "cadcli.dbt", 10},
        {0xF5, DbfMemoKind::FoxPro, "CadCli.FPT", 10}, {0x30, DbfMemoKind::FoxPro, "cadcli.fpt", 4},
        {0x30, DbfMemoKind::None, nullptr, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "version 0x" << std::hex << int(c.version));
        const bool withMemo = c.memo != DbfMemoKind::None;
        // A new folder for each case, so that a memo file left by one version cannot be found by
        // the next.
        QTemporaryDir dir;
        QByteArray memo;
        // BuildDbf fills `memo` as it builds the records, so this must come before the memo file
        // is written below.
        ASSERT_TRUE(WriteBytes(dir.filePath(QStringLiteral("CadCli.DBF")),
                               BuildDbf(c.version, 0x03, ClientFields(withMemo, c.memoLength), ClientRows(withMemo),
                                        c.memo, &memo)));
        if (withMemo) {
            ASSERT_TRUE(WriteBytes(dir.filePath(QString::fromLatin1(c.memoFile)), memo));
        }

        TDbfTable table;
        table.SetFilePath(dir.path());
        // Differs in case from the "CadCli.DBF" written above, so opening it on a case-sensitive
        // file system needs a search of the folder that ignores case.
        table.SetTableName(QStringLiteral("cadcli.dbf"));
        table.Open();
        EXPECT_EQ(table.Version(), c.version);
        // The physical count is the header's and includes the deleted row.
        EXPECT_EQ(table.PhysicalRecordCount(), 3u);
        EXPECT_EQ(table.RecordCount(), 2); // the deleted row is skipped

        table.First();
        // Field names are found whatever their case: the table stores CL_REDUZ.
        EXPECT_EQ(table.FieldByName(QStringLiteral("cl_reduz"))->AsString(), QStringLiteral("000123"));
        EXPECT_EQ(table.FieldByName(QStringLiteral("CL_NOME"))->AsString(), QStringLiteral("PADARIA SÃO JOÃO"));
        // The raw value of a Currency counts ten-thousandths: 1234.56 is 12345600, and the rate
        // 0.0325 below is 325, so its four decimals survive.
        EXPECT_EQ(table.FieldByName(QStringLiteral("VALOR"))->AsCurrency(), Currency::FromRaw(12345600));
        EXPECT_EQ(table.FieldByName(QStringLiteral("ALIQ"))->AsCurrency(), Currency::FromRaw(325));
        EXPECT_EQ(table.FieldByName(QStringLiteral("QTDE"))->AsInteger(), 42);
        EXPECT_EQ(table.FieldByName(QStringLiteral("INICIO"))->AsDateTime().date(), QDate(2024, 1, 31));
        EXPECT_TRUE(table.FieldByName(QStringLiteral("ATIVO"))->AsBoolean());
        if (withMemo) {
            EXPECT_EQ(table.FieldByName(QStringLiteral("OBS"))->AsString(),
                      QStringLiteral("linha 1\r\nlinha 2 com acentuação"));
        }

        // Steps over the deleted row and lands on the third one.
        table.Next();
        EXPECT_EQ(table.FieldByName(QStringLiteral("CL_REDUZ"))->AsString(), QStringLiteral("77"));
        // The field declares two decimals, but the text "-0.05000" is read as written: -0.05 is
        // -500 ten-thousandths.
        EXPECT_EQ(table.FieldByName(QStringLiteral("VALOR"))->AsCurrency(), Currency::FromRaw(-500));
        // Blank numbers and dates, and the "?" of the logical field, are null rather than zero, an
        // empty date or false.
        EXPECT_TRUE(table.FieldByName(QStringLiteral("ALIQ"))->IsNull());
        EXPECT_TRUE(table.FieldByName(QStringLiteral("INICIO"))->IsNull());
        EXPECT_TRUE(table.FieldByName(QStringLiteral("ATIVO"))->IsNull());
        if (withMemo) {
            EXPECT_TRUE(table.FieldByName(QStringLiteral("OBS"))->AsString().isEmpty());
        }
        table.Next();
        EXPECT_TRUE(table.Eof());

        // Locate, as the importers find rows.
        EXPECT_TRUE(table.Locate(QStringLiteral("CL_REDUZ"), QStringLiteral("000123"), 0));
        // The row exists in the file, but a deleted row must stay out of reach of Locate while
        // deleted rows are hidden.
        EXPECT_FALSE(table.Locate(QStringLiteral("CL_REDUZ"), QStringLiteral("000999"), 0));
        // The table is closed and opened again before counting, so the new setting is checked on a
        // fresh read: 3 rows instead of 2.
        table.SetShowDeleted(true);
        table.Close();
        table.Open();
        EXPECT_EQ(table.RecordCount(), 3);
    }
}

// The language driver byte at offset 29 of the header selects the code page. The same word is
// stored with each page's own bytes, and a zero byte must fall back to 1252.
TEST(DbfTable, DecodesTheCodePageOfTheHeader)
{
    // "AÇÃO" in each page: CP437 has no Ã, so its row holds "AÇAO".
    const struct {
        unsigned char driver;
        // The first literal below is split after \x80 because the A that follows is a hex digit
        // and would otherwise be taken into the escape.
        QByteArray bytes;
        QString text;
        int codePage;
    } cases[] = {
        {0x01, QByteArray("A\x80" "AO"), QStringLiteral("AÇAO"), 437},
        {0x02, QByteArray("A\x80\xC7O"), QStringLiteral("AÇÃO"), 850},
        {0x03, QByteArray("A\xC7\xC3O"), QStringLiteral("AÇÃO"), 1252},
        {0x57, QByteArray("A\xC7\xC3O"), QStringLiteral("AÇÃO"), 1252},
        {0x00, QByteArray("A\xC7\xC3O"), QStringLiteral("AÇÃO"), 1252},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.driver));
        QTemporaryDir dir;
        ASSERT_TRUE(WriteBytes(dir.filePath(QStringLiteral("t.dbf")),
                               BuildDbf(0x03, c.driver, {{"NOME", 'C', 10}}, {{{c.bytes}}})));
        TDbfTable table;
        table.SetFilePath(dir.path());
        table.SetTableName(QStringLiteral("t.dbf"));
        table.Open();
        EXPECT_EQ(table.CodePage(), c.codePage);
        // Read with no call to First: opening a table already places it on its first row.
        EXPECT_EQ(table.FieldByName(QStringLiteral("NOME"))->AsString(), c.text);
    }
}

TEST(DbfTable, MissingDamagedOrTruncatedFilesGiveOneLineNamingThem)
{
    // All the cases share this folder, and each call that gives bytes replaces the file of that
    // name.
    QTemporaryDir dir;
    const QByteArray good = BuildDbf(0x03, 0x03, ClientFields(false), ClientRows(false));
    // Returns the message of the exception, or an empty text when the table opens and reads to its
    // end. With null `bytes` nothing is written, which is how a missing file is tried. An
    // exception of another type is not caught and fails the test.
    auto openMessage = [&](const QByteArray *bytes, const char *name = "CADCLI.DBF") -> QString {
        if (bytes) {
            EXPECT_TRUE(WriteBytes(dir.filePath(QString::fromLatin1(name)), *bytes));
        }
        TDbfTable table;
        table.SetFilePath(dir.path());
        table.SetTableName(QString::fromLatin1(name));
        try {
            table.Open();
            // Walks through all the rows because damage in a record or a memo may show only when
            // that row is read, not when the table opens.
            for (table.First(); !table.Eof(); table.Next()) {
            }
        } catch (const Exception &error) {
            return error.Message();
        }
        return {};
    };

    EXPECT_EQ(openMessage(nullptr, "NADA.DBF"),
              QStringLiteral("O arquivo \"NADA.DBF\" não foi encontrado em \"%1\".").arg(dir.path()));
    // The file has 471 bytes: 257 of header, three records of 71 and the end mark. Without the
    // last 30, 184 bytes of records remain, which is two whole records and 42 bytes of the third.
    const QByteArray truncated = good.left(good.size() - 30);
    EXPECT_EQ(openMessage(&truncated),
              QStringLiteral("O arquivo \"CADCLI.DBF\" está incompleto: o cabeçalho indica 3 registro(s), mas o "
                             "arquivo só tem 2."));
    const QByteArray notDbf("Isto não é uma tabela");
    EXPECT_TRUE(openMessage(&notDbf).startsWith(QStringLiteral("O arquivo \"CADCLI.DBF\" não é uma tabela dBASE")));

    // A memo table without its memo file.
    QByteArray memo;
    const QByteArray withMemo = BuildDbf(0x83, 0x03, ClientFields(true), ClientRows(true), DbfMemoKind::DBase3, &memo);
    // The message gives the memo file's name as the table's base name with a lower-case extension.
    EXPECT_EQ(openMessage(&withMemo, "MEMO.DBF"),
              QStringLiteral("O arquivo de memorandos \"MEMO.dbt\" da tabela \"MEMO.DBF\" não foi encontrado."));

    // Every truncation and random damage: a message or the rows, never a crash.
    for (int size = 0; size < good.size(); size += 3) {
        const QByteArray cut = good.left(size);
        const QString message = openMessage(&cut);
        // The limit leaves out a cut that drops just the final 0x1A, as the records are then still
        // complete.
        if (size < good.size() - 1) {
            EXPECT_FALSE(message.isEmpty()) << size;
        }
    }
    // A fixed seed makes the same 300 damaged files on each run, so a failure can be repeated.
    std::mt19937 random(1412);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = good;
        // The bound is drawn again on each pass, so a round changes between one and five bytes.
        for (int n = 0; n < 1 + int(random() % 5); ++n)
            bytes[int(random() % bytes.size())] = char(random());
        // The result is not checked: a changed letter in a name still gives a readable table,
        // while a changed length does not. What counts is that the call returns.
        openMessage(&bytes);
    }
    QByteArray damagedMemo = memo;
    // The first memo begins at 512, after the header block, so this leaves eight bytes of its text
    // and no end mark. The memo file now exists, so the message can no longer be the one about a
    // missing file.
    damagedMemo.truncate(520);
    ASSERT_TRUE(WriteBytes(dir.filePath(QStringLiteral("MEMO.DBT")), damagedMemo));
    EXPECT_FALSE(openMessage(&withMemo, "MEMO.DBF").isEmpty());
}

// A field list without its 0x0D end mark inside the header is refused naming the file, both
// when the mark was overwritten and when the header length passed 65,535 bytes and wrapped
// (2,049 fields: the stored length reads 65 and the list seems to hold one field).
TEST(DbfTable, AHeaderWithoutTheFieldListEndMarkIsRefused)
{
    QTemporaryDir dir;
    QByteArray noMark = BuildDbf(0x03, 0x03, ClientFields(false), ClientRows(false));
    // Bytes 8 and 9 hold the header length, low byte first: 257 here. In a 0x03 table the end mark
    // is the header's last byte, which the check below confirms before it is overwritten.
    const int headerLength = quint8(noMark[8]) | (quint8(noMark[9]) << 8);
    ASSERT_EQ(noMark[headerLength - 1], '\x0D');
    noMark[headerLength - 1] = 'X';
    QList<DbfField> many;
    // The real header is 32 + 32 * 2049 + 1 = 65,601 bytes. Less 65,536 that is 65, exactly the
    // header of a table with one field, but byte 64 is the "F" of the second name and not the
    // mark.
    for (int i = 0; i < 2049; ++i)
        many.append({"F" + QByteArray::number(i), 'C', 1});
    const QByteArray wrapped = BuildDbf(0x03, 0x03, many, {});
    ASSERT_EQ(quint8(wrapped[8]) | (quint8(wrapped[9]) << 8), 65);

    const struct {
        const char *name;
        const QByteArray &bytes;
    } cases[] = {{"SEMFIM.DBF", noMark}, {"LONGO.DBF", wrapped}};
    for (const auto &c : cases) {
        ASSERT_TRUE(WriteBytes(dir.filePath(QString::fromLatin1(c.name)), c.bytes));
        TDbfTable table;
        table.SetFilePath(dir.path());
        table.SetTableName(QString::fromLatin1(c.name));
        try {
            table.Open();
            // Reached when the damaged table opens after all; the field count shows how much of
            // the list was accepted.
            ADD_FAILURE() << c.name << " opened with " << table.FieldDefs().Count() << " field(s)";
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(),
                      QStringLiteral("O arquivo \"%1\" não é uma tabela dBASE válida ou está danificado (lista de "
                                     "campos sem a marca de fim; o cabeçalho pode ter mais de 65.535 bytes).")
                          .arg(QString::fromLatin1(c.name)));
        }
    }
}

// dBASE 7 tables (0x04): 48-byte field descriptors after the language-driver name, integers
// big-endian with the sign bit flipped.
TEST(DbfTable, ReadsDBase7Tables)
{
    // BuildDbf cannot make this table, as it writes descriptors of 32 bytes. It does so for
    // version 0x04 too in the first test, so the reader cannot tell the two layouts apart by the
    // version byte alone.
    const QList<DbfField> fields = {{"CODIGO", 'C', 6}, {"VALOR", 'N', 10, 2}, {"NUMERO", 'I', 4}};
    const int headerLength = 68 + 48 * int(fields.size()) + 1;
    const int recordLength = 1 + 6 + 10 + 4;
    QByteArray bytes(headerLength, '\0');
    bytes[0] = 0x04;
    PutLe(bytes, 4, 2, 4);
    PutLe(bytes, 8, quint32(headerLength), 2);
    PutLe(bytes, 10, quint32(recordLength), 2);
    bytes[29] = 0x03;
    // Within a descriptor the name starts at 0, the type is at 32, the length at 33 and the
    // decimals at 34. The buffer starts as zeros, which end the names.
    for (int i = 0; i < fields.size(); ++i) {
        const int at = 68 + 48 * i;
        std::memcpy(bytes.data() + at, fields[i].name.constData(), size_t(fields[i].name.size()));
        bytes[at + 32] = fields[i].type;
        bytes[at + 33] = char(fields[i].length);
        bytes[at + 34] = char(fields[i].decimals);
    }
    bytes[headerLength - 1] = '\x0D';
    auto record = [](const QByteArray &code, const QByteArray &value, qint32 number) {
        QByteArray r = " " + code.leftJustified(6, ' ') + value.rightJustified(10, ' ');
        QByteArray n(4, '\0');
        // Flipping the sign bit makes the stored bytes sort in numeric order: -7 becomes 7F FF FF
        // F9 and 1000 becomes 80 00 03 E8.
        PutBe(n, 0, quint32(number) ^ 0x80000000u, 4);
        return r + n;
    };
    // No 0x1A follows the records, so reading has to stop at the header's count of two.
    bytes += record("A1", "12.50", -7) + record("B2", "-3.25", 1000);
    QTemporaryDir dir;
    ASSERT_TRUE(WriteBytes(dir.filePath(QStringLiteral("nivel7.dbf")), bytes));
    TDbfTable table;
    table.SetFilePath(dir.path());
    table.SetTableName(QStringLiteral("NIVEL7.DBF"));
    table.Open();
    EXPECT_EQ(table.FieldByName(QStringLiteral("CODIGO"))->AsString(), QStringLiteral("A1"));
    EXPECT_EQ(table.FieldByName(QStringLiteral("VALOR"))->AsCurrency(), Currency::FromRaw(125000));
    EXPECT_EQ(table.FieldByName(QStringLiteral("NUMERO"))->AsInteger(), -7);
    table.Next();
    EXPECT_EQ(table.FieldByName(QStringLiteral("VALOR"))->AsCurrency(), Currency::FromRaw(-32500));
    EXPECT_EQ(table.FieldByName(QStringLiteral("NUMERO"))->AsInteger(), 1000);
}

// A table of many read blocks: every row once, in the file's order, deleted ones skipped on
// either side of a block's edge; opened again, read again from its start.
TEST(DbfTable, ATableOfManyReadBlocksGivesEveryRowOnceInOrder)
{
    QTemporaryDir dir;
    // The widths give the 216-byte record, with its flag, on which the deleted rows at the block's
    // edge depend. If a width changes, 302 and 303 below must be worked out again.
    const QList<DbfField> fields{{"CODIGO", 'C', 6}, {"NOME", 'C', 200}, {"VALOR", 'N', 9}};
    QList<DbfRow> rows;
    QStringList expected;
    for (int i = 0; i < 1500; ++i) {
        // Rows count from 0, so 302 is the last of the first block and 303 the first of the
        // second. The rule of sevens deletes neither of them, hence the two extra conditions.
        const bool deleted = i % 7 == 3 || i == 302 || i == 303; // a block holds 303 records of 216 bytes
        rows.append({{QByteArray::number(i).rightJustified(6, '0'), "Nome " + QByteArray::number(i),
                      QByteArray::number(i).rightJustified(9, ' ')},
                     deleted});
        if (!deleted)
            expected << QStringLiteral("%1:%2").arg(i, 6, 10, QLatin1Char('0')).arg(i);
    }
    ASSERT_TRUE(WriteBytes(dir.filePath(QStringLiteral("GRANDE.DBF")), BuildDbf(0x03, 0x03, fields, rows)));
    TDbfTable table;
    table.SetFilePath(dir.path());
    table.SetTableName(QStringLiteral("GRANDE.DBF"));
    // The same object is used twice, so a block or a position kept from the first reading would
    // show up as a difference in the second.
    for (int round = 0; round < 2; ++round) {
        table.Open();
        QStringList read;
        for (table.First(); !table.Eof(); table.Next())
            read << table.FieldByName(QStringLiteral("CODIGO"))->AsString() + QLatin1Char(':') +
                        QString::number(table.FieldByName(QStringLiteral("VALOR"))->AsInteger());
        EXPECT_EQ(read, expected) << round;
        table.Close();
    }
}
