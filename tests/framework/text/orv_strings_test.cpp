/*
 * Checks how text files are read and written through the string list interface, and how such a
 * list behaves sorted, unsorted or laid over a plain one. File tests put known bytes in a
 * temporary folder and load them through a fresh list, so detection, line splitting and error
 * reporting are exercised as one path. The list tests build up state step by step: later
 * expectations depend on the order and the duplicate rule set before them.
 */
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

#include "framework/system/orv_object.h"
#include "framework/text/orv_strings.h"
#include "framework/util/orvexception.h"
#include "platform/core/win1252.h"
#include "support/temp_dir.h"

using namespace tarvix;

namespace {

// Splits each 16-bit unit by shifting, so the byte order does not depend on the machine. The
// explicit length of 1 matters because the high byte of a Latin letter is 0: ç (U+00E7) gives E7
// 00, or 00 E7 with bigEndian.
QByteArray Utf16(const QString &text, bool bigEndian)
{
    QByteArray out;
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out += bigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1} : QByteArray{&lo, 1} + QByteArray{&hi, 1};
    }
    return out;
}

} // namespace

TEST(OrvTextFile, DetectsAndReadsEveryEncoding)
{
    test::TempDir dir;
    const QString withBreak = QStringLiteral("Ação São\r\nJoão\r\n");
    const QString noBreak = QStringLiteral("Ação São\r\nJoão");
    const QStringList expected{QStringLiteral("Ação São"), QStringLiteral("João")};
    // Detected encoding and outcome are separate columns. Both UTF-16 rows without a mark are
    // detected as teAnsi, and only the final break makes one load and the other fail.
    const struct { const char *name; QByteArray bytes; int encoding; bool loads; } cases[] = {
        {"utf8 mark", QByteArray("\xEF\xBB\xBF") + withBreak.toUtf8(), teUtf8, true},
        {"utf8 mark, no final break", QByteArray("\xEF\xBB\xBF") + noBreak.toUtf8(), teUtf8, true},
        {"utf8 no mark", withBreak.toUtf8(), teUtf8, true},
        {"utf8 no mark, LF only", QStringLiteral("Ação São\nJoão\n").toUtf8(), teUtf8, true},
        {"windows-1252", ToWin1252(withBreak), teAnsi, true},
        {"utf16le mark", QByteArray("\xFF\xFE") + Utf16(withBreak, false), teUtf16LE, true},
        {"utf16be mark", QByteArray("\xFE\xFF") + Utf16(withBreak, true), teUtf16BE, true},
        {"utf16le no mark, final break", Utf16(withBreak, false), teAnsi, true},
        {"utf16le no mark, no final break", Utf16(noBreak, false), teAnsi, false},
        {"empty", QByteArray(), teAnsi, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TOrvTextFile::DetectEncoding(c.bytes), c.encoding) << c.name;
        const QString path = dir.File(QStringLiteral("f.txt"));
        QFile f(path);
        // The rows share one file name; Truncate keeps the tail of a longer earlier row out of a
        // shorter one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        IOrvStrings list = TOrvStrings::Create();
        if (c.loads) {
            EXPECT_NO_THROW(list->LoadFromFile(path)) << c.name;
            EXPECT_EQ(list->GetStrings()->ToStringList(), expected) << c.name;
        } else {
            try {
                list->LoadFromFile(path);
                ADD_FAILURE() << c.name << ": loaded";
            } catch (const EOSError &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Uma chamada a uma função do sistema operacional falhou")) << c.name;
                EXPECT_TRUE(e.Detail().contains(QStringLiteral("File encoding unknown"))) << c.name;
            }
        }
    }
    IOrvStrings list = TOrvStrings::Create();
    try {
        list->LoadFromFile(dir.File(QStringLiteral("nada.txt")));
        FAIL() << "expected an OS error";
    } catch (const EOSError &e) {
        EXPECT_EQ(e.ErrorCode(), ENOENT);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Erro do sistema. Código: 2.\n")));
    }
}

TEST(OrvTextFile, OddUtf16LengthReadsNothingAndTheRetriesDecide)
{
    // Two bytes of mark, eight for the four units and one extra make 11, which cannot be split
    // into whole units.
    const QByteArray odd = QByteArray("\xFF\xFE") + Utf16(QStringLiteral("ab\r\n"), false) + "x";
    QString text;
    EXPECT_EQ(TOrvTextFile::ReadText(odd, text, -1, teUtf16LE), -1);
    EXPECT_EQ(TOrvTextFile::ReadText(odd, text, 0, 7), 0);
}

TEST(OrvStrings, SavesAsWindows1252AndRoundTrips)
{
    test::TempDir dir;
    IOrvStrings list = TOrvStrings::Create();
    list->SetText(QStringLiteral("primeira\nação\r\núltima"));
    EXPECT_EQ(list->Count(), 3);
    list->SaveToFile(dir.File(QStringLiteral("s.txt")));
    QFile f(dir.File(QStringLiteral("s.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The lone line feed comes out as CRLF, and the last line, given without a break, gains one.
    EXPECT_EQ(f.readAll(), ToWin1252(QStringLiteral("primeira\r\nação\r\núltima\r\n")));
    IOrvStrings back = TOrvStrings::Create();
    back->LoadFromFile(f.fileName());
    EXPECT_EQ(back->GetText(), list->GetText());

    list->SetText(QStringLiteral("a\nb") + QChar(0) + QStringLiteral("c"));
    EXPECT_EQ(list->Count(), 2); // a NUL ends the text
}

TEST(OrvStrings, SortedListsAndObjects)
{
    IOrvStrings list = TOrvStrings::Create();
    QObject one, two;
    list->AddObject(QStringLiteral("Beta"), &one);
    list->AddObject(QStringLiteral("alfa"), &two);
    EXPECT_EQ(list->IndexOf(QStringLiteral("BETA")), 0);
    EXPECT_EQ(list->GetStringOfObject(&two), QStringLiteral("alfa"));
    list->SetStringOfObject(&two, QStringLiteral("Alfa"));
    EXPECT_THROW(list->GetStringOfObject(nullptr), EStringListError);

    // Sorting reorders what is already there: Beta, Alfa becomes Alfa, Beta. So gama lands at 2,
    // and ALFA, equal but for case, returns the index of the existing entry.
    list->SetSorted(true);
    EXPECT_EQ(list->Get(0), QStringLiteral("Alfa"));
    EXPECT_EQ(list->Add(QStringLiteral("gama")), 2);
    EXPECT_EQ(list->Add(QStringLiteral("ALFA")), 0); // duplicates ignored
    EXPECT_EQ(list->Count(), 3);
    list->SetDuplicates(TDuplicates::dupError);
    EXPECT_THROW(list->Add(QStringLiteral("beta")), EStringListError);
    int index = -1;
    // For an absent string Find returns false but still sets index to the insertion point: delta
    // belongs between Beta at 1 and gama at 2.
    EXPECT_FALSE(list->Find(QStringLiteral("delta"), index));
    EXPECT_EQ(index, 2);

    IOrvStrings copy = TOrvStrings::Create();
    copy->AssignFrom(list); // the sorted rules come along
    // The copied rule is dupError, so the first repeated string throws. The six entries expected
    // below, three twice, also show that the refused call added nothing.
    EXPECT_THROW(copy->AddStringsOf(list), EStringListError);
    copy->SetDuplicates(TDuplicates::dupAccept);
    copy->AddStringsOf(list);
    EXPECT_EQ(copy->GetStrings()->ToStringList(),
              (QStringList{QStringLiteral("Alfa"), QStringLiteral("Alfa"), QStringLiteral("Beta"),
                           QStringLiteral("Beta"), QStringLiteral("gama"), QStringLiteral("gama")}));
}

TEST(OrvStrings, SortOnlyOperationsNameThemselvesOnAPlainList)
{
    // Declared before the list so that it outlives the list working on it.
    TStrings plain;
    IOrvStrings list = TOrvStrings::CreateOn(&plain);
    list->Add(QStringLiteral("x"));
    EXPECT_EQ(plain.Count(), 1);
    int index = 0;
    // The name also fills %1 in the expected message; Sorted and Duplicates appear there as
    // property names, not as the C++ methods called.
    const struct { const char *name; std::function<void()> call; } cases[] = {
        {"Find", [&] { list->Find(QStringLiteral("x"), index); }},
        {"Sorted", [&] { list->SetSorted(true); }},
        {"Duplicates", [&] { list->GetDuplicates(); }},
        {"Sort", [&] { list->Sort(); }},
    };
    for (const auto &c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.name;
        } catch (const EOrvException &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("TStrings class used at construction does not support %1 method")
                                       .arg(QString::fromLatin1(c.name)));
        }
    }
    EXPECT_THROW(list->AsStringList(), EInvalidCast);
}
