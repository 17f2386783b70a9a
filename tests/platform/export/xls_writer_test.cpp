/*
 * Checks the spreadsheet label writer byte for byte: a whole small file, the size limit of one
 * label record, and the failure path when the file cannot be created.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "platform/export/xls_writer.h"
#include "support/temp_dir.h"

namespace tarvix {
namespace {

TEST(XlsWriter, WritesBeginLabelsAndEndAsBiffRecords)
{
    test::TempDir dir;
    const QString name = dir.File("a.xls");
    TXlsLabelWriter w(name);
    ASSERT_TRUE(w.Begin());
    ASSERT_TRUE(w.WriteXlsLabel(1, 2, QStringLiteral("Ação")));
    ASSERT_TRUE(w.End());

    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray expected = QByteArray::fromHex("090808000000100000000000"
                                                    "04020c00010002000000040041e7e36f"
                                                    "0a000000");
    EXPECT_EQ(f.readAll().toHex(), expected.toHex());
}

TEST(XlsWriter, CutsTextThatALabelCannotCarry)
{
    const QByteArray rec = XlsLabelRecord(0, 0, QString(70000, QLatin1Char('x')));
    // Both lengths are 16 bits with the low byte first; quint8 keeps a byte such as 0xFF from
    // turning negative. The record length tops out at 65535, which leaves 65535 - 8 = 65527 of the
    // 70000 characters.
    const int textLength = quint8(rec[10]) | (quint8(rec[11]) << 8);
    const int recordLength = quint8(rec[2]) | (quint8(rec[3]) << 8);
    EXPECT_EQ(recordLength, textLength + 8);
    EXPECT_EQ(rec.size(), textLength + 12);
    EXPECT_EQ(recordLength, 0xFFFF);
}

TEST(XlsWriter, FailsOnAFolderThatDoesNotExist)
{
    TXlsLabelWriter w(QStringLiteral("/nonexistent-folder/x.xls"));
    EXPECT_FALSE(w.Begin());
    // After a failed Begin the later calls return false as well instead of throwing.
    EXPECT_FALSE(w.WriteXlsLabel(0, 0, "a"));
    EXPECT_FALSE(w.End());
}

} // namespace
} // namespace tarvix
