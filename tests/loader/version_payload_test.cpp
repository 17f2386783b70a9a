// Version stamps, the write decision and the carried-files package.
#include <QFile>

#include <gtest/gtest.h>

#include "loader/core/carried_files.h"
#include "loader/core/payload.h"
#include "loader/core/version_stamp.h"
#include "support/temp_dir.h"

using namespace tarvix::loader;
using tarvix::test::TempDir;

namespace {

QString StampedLibrary(const char *version)
{
    return QStringLiteral(TARVIX_LOADER_TEST_DIR "libStamped_%1.so").arg(QString::fromLatin1(version));
}

void WriteText(const QString &file, const QByteArray &bytes)
{
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

} // namespace

TEST(VersionStamp, ReadsTheStampOfABuiltLibraryAndZeroForAnythingElse)
{
    // The flag chooses the form: false gives the plain text, true pads each part to five digits,
    // the form that ShouldWrite compares.
    EXPECT_EQ(FileVersionText(StampedLibrary("1_0_0_77"), false), QStringLiteral("1.0.0.77"));
    EXPECT_EQ(FileVersionText(StampedLibrary("1_0_0_76"), true), QStringLiteral("00001.00000.00000.00076"));

    TempDir dir;
    WriteText(dir.File(QStringLiteral("text")), "not a program");
    // The literal is split after \x7f because E is a hexadecimal digit and would otherwise be
    // taken into the escape. The file holds the ELF signature and two more bytes, six in all, far
    // short of a full header.
    WriteText(dir.File(QStringLiteral("short-elf")), "\x7f" "ELF\x02\x01");
    // Not a program, cut short or absent: each gives version zero and no error, so the write
    // decision can treat such a file as the oldest possible.
    for (const QString &name : {QStringLiteral("text"), QStringLiteral("short-elf"), QStringLiteral("missing")})
        EXPECT_EQ(FileVersionText(dir.File(name), true), QStringLiteral("00000.00000.00000.00000")) << name.toStdString();
    // An ELF file without a stamp: the test program itself.
    EXPECT_EQ(FileVersionText(QStringLiteral("/proc/self/exe"), false), QStringLiteral("0.0.0.0"));
}

TEST(VersionStamp, WriteDecisionByModeExistenceAndPaddedVersion)
{
    struct Case {
        TWriteMode mode;
        bool exists;
        const char *expected, *present;
        bool write;
    };
    // Padding makes the order of the texts the order of the numbers: 00010 is above 00009, whereas
    // 10 would sort below 9. Parts count from the left, so 24.16298 is newer than 23.65535.
    // OnlyMissing leaves an existing file alone even if it is older, and OnlyReplace does not
    // create an absent one.
    const Case cases[] = {
        {TWriteMode::MissingOrOlder, false, "00001.00000.00000.00077", "00000.00000.00000.00000", true},
        {TWriteMode::MissingOrOlder, true, "00001.00000.00000.00077", "00001.00000.00000.00076", true},
        {TWriteMode::MissingOrOlder, true, "00001.00000.00000.00077", "00001.00000.00000.00077", false},
        {TWriteMode::MissingOrOlder, true, "00001.00000.00000.00077", "00001.00000.00000.00078", false},
        {TWriteMode::MissingOrOlder, true, "00009.00001.00024.16298", "00009.00001.00023.65535", true},
        {TWriteMode::MissingOrOlder, true, "00001.00000.00000.00010", "00001.00000.00000.00009", true},
        // unversioned present file: replaced by any versioned copy, never by a 0.0.0.0 one
        {TWriteMode::MissingOrOlder, true, "00001.00000.00000.00001", "00000.00000.00000.00000", true},
        {TWriteMode::MissingOrOlder, true, "00000.00000.00000.00000", "00000.00000.00000.00000", false},
        {TWriteMode::OnlyMissing, false, "00001.00000.00000.00001", "00000.00000.00000.00000", true},
        {TWriteMode::OnlyMissing, true, "00001.00000.00000.00002", "00001.00000.00000.00001", false},
        {TWriteMode::OnlyReplace, false, "00001.00000.00000.00010", "00000.00000.00000.00000", false},
        {TWriteMode::OnlyReplace, true, "00001.00000.00000.00010", "00001.00000.00000.00009", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ShouldWrite(c.mode, c.exists, QString::fromLatin1(c.expected), QString::fromLatin1(c.present)),
                  c.write)
            << int(c.mode) << " " << c.exists << " " << c.expected << " vs " << c.present;
}

TEST(CarriedPackage, RoundTripKeepsBytesVersionsAndOrder)
{
    TempDir dir;
    WriteText(dir.File(QStringLiteral("stub")), "#!program");
    // The size is 3,145,745 bytes: the 17 beyond 3 MiB leave a short last piece for a copy made in
    // blocks of a round size.
    WriteText(dir.File(QStringLiteral("data")), QByteArray(3 * 1024 * 1024 + 17, 'x'));
    WritePayload(dir.File(QStringLiteral("stub")),
                 {{QStringLiteral("TARVIXCORE_dll"), StampedLibrary("1_0_0_77")},
                  {QStringLiteral("VENDREL_DLL"), dir.File(QStringLiteral("data"))}},
                 dir.File(QStringLiteral("carrier")));
    // The stub was written without an execute bit, so WritePayload itself must set it on the
    // carrier.
    EXPECT_TRUE(QFile::permissions(dir.File(QStringLiteral("carrier"))) & QFileDevice::ExeOwner);

    const TPayload payload = TPayload::Read(dir.File(QStringLiteral("carrier")));
    ASSERT_EQ(payload.Entries().size(), 2u);
    EXPECT_EQ(payload.Entries()[0].Resource, QStringLiteral("TARVIXCORE_dll"));
    EXPECT_EQ(FormatVersion(payload.Entries()[0].Version, false), QStringLiteral("1.0.0.77"));
    // Packed as VENDREL_DLL and found as vendrel_dll: the search ignores case. The version is zero
    // because it comes from the file's stamp, and this file has none.
    EXPECT_EQ(FormatVersion(payload.Find(QStringLiteral("vendrel_dll"))->Version, false), QStringLiteral("0.0.0.0"));

    QFile copy(dir.File(QStringLiteral("copy")));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    payload.CopyTo(*payload.Find(QStringLiteral("VENDREL_DLL")), copy);
    copy.close();
    QFile data(dir.File(QStringLiteral("data")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly) && data.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), data.readAll());
}

TEST(CarriedPackage, DamagedPackagesAreRefused)
{
    TempDir dir;
    WriteText(dir.File(QStringLiteral("stub")), "#!program");
    WriteText(dir.File(QStringLiteral("plain")), "a program with nothing appended");
    // A file without a package and a file that is absent both end in EPayloadError, so a caller
    // has one type to catch.
    EXPECT_THROW(TPayload::Read(dir.File(QStringLiteral("plain"))), EPayloadError);
    EXPECT_THROW(TPayload::Read(dir.File(QStringLiteral("missing"))), EPayloadError);

    WriteText(dir.File(QStringLiteral("data")), QByteArray(1000, 'y'));
    WritePayload(dir.File(QStringLiteral("stub")), {{QStringLiteral("X"), dir.File(QStringLiteral("data"))}},
                 dir.File(QStringLiteral("carrier")));
    {
        QFile carrier(dir.File(QStringLiteral("carrier")));
        ASSERT_TRUE(carrier.open(QIODevice::ReadWrite));
        // The stub "#!program" is 9 bytes long, so the 1000 carried bytes start at offset 9 and
        // the changed one is at 509. Writing z over y is sure to alter it.
        carrier.seek(9 + 500); // inside the carried bytes
        carrier.write("z");
    }
    // Reading still succeeds, since the damage to the carried bytes comes to light only in CopyTo.
    const TPayload payload = TPayload::Read(dir.File(QStringLiteral("carrier")));
    QFile sink(dir.File(QStringLiteral("sink")));
    ASSERT_TRUE(sink.open(QIODevice::WriteOnly));
    EXPECT_THROW(payload.CopyTo(payload.Entries().front(), sink), EPayloadError);
}
