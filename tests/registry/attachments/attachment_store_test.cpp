/*
 * Checks how attachments are stored in, extracted from and deleted from the ANEXO table, together
 * with the helpers for file names, extensions, expiry dates and locked files. Most tests write a
 * file to a scratch directory, hand it to store_ with the transaction trMain, and compare both the
 * returned TInfoAnexo and the table row read back by a query. Limits and the expiry option come
 * from host_, so a test sets them before it calls the store. A deletion stays pending until the
 * caller commits. Failure cases also look for leftover rows, files or open connections.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "attachment_fixture.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "registry/attachments/attachment_store.h"

using namespace tarvix;

namespace tarvix::test {
namespace {

// A file that cannot be opened reads as empty, just like an empty file, so tests that care about a
// file's absence ask QFile::exists as well.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(AttachmentSupport, NamesExtensionsAndExpiryDates)
{
    // Each space, punctuation mark or accented letter becomes one underscore and runs are not
    // merged: "d/é" ends as "d__", so the length stays the same.
    EXPECT_EQ(SanitizeFileName(QStringLiteral("Relatório Março")), QStringLiteral("Relat_rio_Mar_o"));
    EXPECT_EQ(SanitizeFileName(QStringLiteral("a-b.c d/é")), QStringLiteral("a_b_c_d__"));

    // Only the text after the last dot counts, in either case and as a whole: "x.exe.pdf" passes
    // as pdf, and "x.wsf" passes although "ws" is refused. A dot in a directory name is no
    // extension, so "pasta.exe/nota" passes.
    const struct {
        const char *name;
        bool allowed;
    } extensions[] = {{"virus.EXE", false}, {"x.scr", false}, {"x.com", false}, {"x.bat", false},
                      {"x.Cmd", false},     {"x.vbs", false}, {"x.vb", false},  {"x.ws", false},
                      {"x.pif", false},     {"README", true}, {"x.pdf", true},  {"x.exe.pdf", true},
                      {"x.wsf", true},      {"pasta.exe/nota", true}};
    for (const auto &e : extensions)
        EXPECT_EQ(IsAllowedAttachmentExtension(QString::fromUtf8(e.name)), e.allowed) << e.name;

    // Option 0 adds 2 months, 1 adds 4, 2 adds 12 and 4 adds 60. A day the target month lacks
    // falls back to its last day: 2023-12-31 plus 2 months gives 2024-02-29. Options 3 and 7 give
    // no expiry, stored as zeros.
    const struct {
        int option;
        QDate today;
        QString stored;
    } expiries[] = {
        {0, QDate(2023, 12, 31), QStringLiteral("2024-02-29")}, {1, QDate(2024, 10, 31), QStringLiteral("2025-02-28")},
        {2, QDate(2024, 2, 29), QStringLiteral("2025-02-28")},  {4, QDate(2024, 5, 15), QStringLiteral("2029-05-15")},
        {3, QDate(2024, 5, 15), QStringLiteral("0000-00-00")},  {7, QDate(2024, 5, 15), QStringLiteral("0000-00-00")},
    };
    for (const auto &e : expiries)
        EXPECT_EQ(FormatExpiryDate(AttachmentExpiryFor(e.option, e.today)), e.stored) << e.option;
    // This is a valid QDate, yet it has to be written as "no date" too.
    EXPECT_EQ(FormatExpiryDate(QDate(1899, 12, 30)), QStringLiteral("0000-00-00"));
}

// Store, then write out unpacked, packed to a file and packed to memory: byte for byte.
TEST_F(AttachmentStoreTest, StoresAndExtractsByteForByte)
{
    // The name is split at the last dot before it is sanitized, so "backup.tar.gz" becomes
    // "backup_tar" and "gz". The extension keeps its case, and it is empty when there is no dot.
    const struct {
        QString file, storedName, storedExtension;
    } names[] = {
        {QStringLiteral("Relatório Março.PDF"), QStringLiteral("Relat_rio_Mar_o"), QStringLiteral("PDF")},
        {QStringLiteral("backup.tar.gz"), QStringLiteral("backup_tar"), QStringLiteral("gz")},
        {QStringLiteral("README"), QStringLiteral("README"), QString()},
    };
    int seed = 1;
    for (const auto &n : names) {
        // The seed changes both length and content (70001, 70002 and 70003 bytes), so bytes left
        // from an earlier round cannot pass for the current ones.
        const QByteArray original = SampleBytes(70000 + seed, seed);
        ++seed;
        const TInfoAnexo info = Store(WriteFile(n.file, original));
        ASSERT_GT(info.ID, 0);
        EXPECT_EQ(info.FILENAME, n.storedName);
        EXPECT_EQ(info.EXTENSION, n.storedExtension);
        EXPECT_EQ(info.FILESIZE, original.size());
        EXPECT_EQ(info.EXPIRA, QStringLiteral("2025-01-31"));

        const auto row = Rows(QStringLiteral("select IDMD5, USUARIOID, FILENAME, EXTENSION, FILESIZE, FILESIZEPACK, "
                                             "EXPIRA, CONTENT from ANEXO where ID = %1")
                                  .arg(info.ID));
        // Fatal on purpose: the next line takes the first row and must not run on an empty result.
        ASSERT_EQ(row.size(), 1);
        const QVariantList &r = row.first();
        // IDMD5 hashes the decimal ID directly followed by the stored name, so ID 7 with README
        // would hash "7README". The original file name plays no part.
        const QByteArray key = QByteArray::number(info.ID) + n.storedName.toLatin1();
        EXPECT_EQ(r[0].toString(), QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex()));
        EXPECT_EQ(r[1].toInt(), UserId());
        EXPECT_EQ(r[2].toString(), n.storedName);
        EXPECT_EQ(r[3].toString(), n.storedExtension);
        EXPECT_EQ(r[4].toInt(), original.size());
        EXPECT_EQ(r[6].toString(), QStringLiteral("2025-01-31"));
        const QByteArray content = r[7].toByteArray();
        // FILESIZEPACK has to equal the length of the stored blob, while FILESIZE is the length
        // before packing.
        EXPECT_EQ(r[5].toInt(), content.size());
        EXPECT_EQ(info.FILESIZEPACK, content.size());
        EXPECT_EQ(quint8(content[3]), 0) << "no optional gzip header field";
        // Unpacking with the system's gunzip keeps the check independent of the project's own
        // decompressor.
        EXPECT_EQ(SystemGunzip(content), original);

        const QString out = dir_.File(QStringLiteral("saida.bin"));
        store_->ExtractAttachment(info.ID, out, nullptr, nullptr, nullptr, true);
        EXPECT_EQ(readFile(out), original);
        // With the last argument false the packed bytes are written as stored. The same path is
        // used again, so this also shows that an existing file is replaced.
        store_->ExtractAttachment(info.ID, out, nullptr, nullptr, nullptr, false);
        EXPECT_EQ(readFile(out), content);
        QByteArray stream;
        // When a stream is given it receives the content and the path is ignored, which is why no
        // ".nao" file may appear.
        store_->ExtractAttachment(info.ID, out + QStringLiteral(".nao"), &stream, module_->trMain(), nullptr, false);
        EXPECT_EQ(stream, content);
        EXPECT_FALSE(QFile::exists(out + QStringLiteral(".nao")));
    }
    // The extractions to a file were given neither transaction nor database, so no connection may
    // remain open after them.
    EXPECT_EQ(module_->OpenConnectionCount(), 0);
    EXPECT_TRUE(StrayTempFiles().isEmpty()) << StrayTempFiles().join(u' ').toStdString();
}

// The size limits with their message; a file exactly at the limit is stored.
TEST_F(AttachmentStoreTest, SizeLimitsOfTaxesAndFiles)
{
    // The messages show the limit in units of 1024 bytes, rounded to one decimal with a comma:
    // 2560 / 1024 is 2,5 and 4198 / 1024 is about 4.0996, shown as 4,1. Cutting off the digits
    // would show 4,0.
    host_.TaxLimit = 2560;
    host_.FileLimit = 4198;
    const struct {
        bool isTax;
        int size;
        QString error;
    } cases[] = {
        {true, 2560, {}},
        {true, 2561,
         QStringLiteral("Limite do arquivo anexado ultrapassou o limite de 2,5Kb.\rPara alterar o limite, vá até o menu "
                        "\"Ferramentas\", no item \"Opções\" aba \"Tratamento de Anexo\" e altere o limite em Kbytes dos "
                        "Impostos.")},
        {false, 4198, {}},
        {false, 4199,
         QStringLiteral("Limite do arquivo anexado ultrapassou o limite de 4,1Kb.\rPara alterar o limite, vá até o menu "
                        "\"Ferramentas\", no item \"Opções\" aba \"Tratamento de Anexo\" e altere o limite em Kbytes dos "
                        "Arquivos.")},
    };
    // The 4198-byte file exceeds the tax limit but is stored, which shows that isTax selects the
    // limit that applies.
    for (const auto &c : cases) {
        // Rows from earlier cases stay in the table, so each case compares against its own
        // starting count.
        const int before = Scalar(QStringLiteral("select count(*) from ANEXO")).toInt();
        const QString path = WriteFile(QStringLiteral("guia.pdf"), SampleBytes(c.size));
        if (c.error.isEmpty()) {
            EXPECT_GT(Store(path, c.isTax).ID, 0);
            EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ANEXO")).toInt(), before + 1);
            continue;
        }
        TInfoAnexo info;
        info.ID = 99;
        try {
            store_->AddAttachment(UserId(), path, info, c.isTax, {}, module_->trMain());
            ADD_FAILURE() << "no error for " << c.size;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.error);
        }
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ANEXO")).toInt(), before);
    }
}

// A missing file stores nothing quietly; a locked file and a failed insert raise and leave
// neither a row nor a temporary file.
TEST_F(AttachmentStoreTest, MissingLockedAndRejectedFiles)
{
    TInfoAnexo info;
    // A stale ID from an earlier use must be reset to 0, because that is how the caller learns
    // that nothing was stored.
    info.ID = 5;
    store_->AddAttachment(UserId(), dir_.File(QStringLiteral("nao-existe.pdf")), info, true, {}, module_->trMain());
    EXPECT_EQ(info.ID, 0);

    const QString path = WriteFile(QStringLiteral("aberto.xls"), "planilha");
    EXPECT_FALSE(IsFileInUse(path));
    EXPECT_FALSE(IsFileInUse(dir_.File(QStringLiteral("nao-existe.pdf"))));
    // flock locks belong to the open file description, so this lock also conflicts with a second
    // open of the file inside the same process. LOCK_NB makes a refused lock fail at once instead
    // of hanging the test.
    const int holder = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(IsFileInUse(path));
    try {
        store_->AddAttachment(UserId(), path, info, true, {}, module_->trMain());
        ADD_FAILURE() << "a locked file was stored";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Não foi possível anexar o arquivo. Verifique:\r1. Se o arquivo possui "
                                              "restrições de acesso. \r2. Se o arquivo que está sendo anexado está "
                                              "aberto por outro programa."));
    }
    ::close(holder);
    // Closing the only descriptor released the lock, so the file counts as free again.
    EXPECT_FALSE(IsFileInUse(path));

    // An extension longer than the column: the insert fails after the packing.
    const QString longName = WriteFile(QStringLiteral("dados.extensaomuitolonga"), "conteudo");
    info.ID = 5;
    EXPECT_THROW(store_->AddAttachment(UserId(), longName, info, true, {}, module_->trMain()), std::exception);
    EXPECT_EQ(info.ID, 0);
    // Ends whatever the failed call left open in trMain before the rows are counted.
    module_->trMain()->Rollback();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ANEXO")).toInt(), 0);
    EXPECT_TRUE(StrayTempFiles().isEmpty()) << StrayTempFiles().join(u' ').toStdString();
}

TEST_F(AttachmentStoreTest, ExpiryFollowsTheOptionFromTheServerDate)
{
    const QString path = WriteFile(QStringLiteral("darf.pdf"), "darf");
    // The base date is read from the database server, as its day may differ from that of the
    // machine running the test.
    const QDate today = Scalar(QStringLiteral("select current_date from RDB$DATABASE")).toDate();
    const struct {
        int option;
        QString expected;
    } cases[] = {{0, today.addMonths(2).toString(Qt::ISODate)},
                 {4, today.addMonths(60).toString(Qt::ISODate)},
                 {3, QStringLiteral("0000-00-00")}};
    for (const auto &c : cases) {
        host_.ExpiryOption = c.option;
        TInfoAnexo info;
        store_->AddAttachmentWithExpiry(UserId(), path, info, module_->trMain());
        // The row is committed here, by the caller, before the query below reads it.
        module_->trMain()->Commit();
        EXPECT_EQ(info.EXPIRA, c.expected);
        EXPECT_EQ(Scalar(QStringLiteral("select EXPIRA from ANEXO where ID = %1").arg(info.ID)).toString(), c.expected);
    }
}

// A child row serves its parent's content; a missing row or a damaged content raises and
// leaves the file at the path as it was.
TEST_F(AttachmentStoreTest, ExtractFollowsTheParentAndFailsCleanly)
{
    const QByteArray parentBytes = SampleBytes(3000, 11);
    const TInfoAnexo parent = Store(WriteFile(QStringLiteral("pai.pdf"), parentBytes));
    // Row 900 has no content of its own and points to the stored parent, 901 holds bytes that are
    // not gzip, and 902 names a parent that does not exist.
    Exec({QStringLiteral("insert into ANEXO (ID, IDMD5, FILENAME, EXTENSION, PAI_ANEXOID) values (900, 'x', 'filho', "
                         "'pdf', %1)")
              .arg(parent.ID),
          QStringLiteral("insert into ANEXO (ID, IDMD5, FILENAME, EXTENSION, CONTENT) values (901, 'y', 'ruim', 'pdf', "
                         "'isto nao e gzip')"),
          QStringLiteral("insert into ANEXO (ID, IDMD5, FILENAME, EXTENSION, PAI_ANEXOID) values (902, 'z', 'orfao', "
                         "'pdf', 12345)")});
    const QString out = dir_.File(QStringLiteral("saida.pdf"));
    store_->ExtractAttachment(900, out, nullptr, nullptr, module_->dbMain(), true);
    EXPECT_EQ(readFile(out), parentBytes);

    // The successful extraction left this file behind; without removing it, the check that
    // failures create nothing could not hold.
    QFile::remove(out);
    // 4444 has no row at all, so the loop covers damaged content, a missing parent and a missing
    // attachment.
    for (int id : {901, 902, 4444})
        EXPECT_THROW(store_->ExtractAttachment(id, out, nullptr, nullptr, nullptr, true), Exception) << id;
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral(".gz")));

    WriteFile(QStringLiteral("saida.pdf"), "anterior");
    EXPECT_THROW(store_->ExtractAttachment(901, out, nullptr, nullptr, nullptr, true), Exception);
    EXPECT_EQ(readFile(out), QByteArray("anterior"));
    // Looks for partial output next to the destination, hidden files included, under any suffix.
    EXPECT_TRUE(QDir(dir_.Path()).entryList({QStringLiteral("saida.pdf.*")}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(module_->OpenConnectionCount(), 0);
}

TEST_F(AttachmentStoreTest, LocalDeletions)
{
    const TInfoAnexo a = Store(WriteFile(QStringLiteral("a.txt"), "a"));
    const TInfoAnexo b = Store(WriteFile(QStringLiteral("b.txt"), "b"));
    Exec(QStringLiteral("insert into ARQUIVO (ID, ANEXOID, DESCRICAO) values (70, %1, 'contrato')").arg(b.ID));

    TOrvIBTransaction *tr = module_->trMain();
    // The transaction must be idle here, or the later check could not show that DeleteAttachment
    // started it.
    ASSERT_FALSE(tr->InTransaction());
    EXPECT_TRUE(store_->DeleteAttachment(a.ID, tr));
    EXPECT_TRUE(tr->InTransaction()); // started, not committed
    // The count still sees the row because the deletion is not yet committed.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ANEXO where ID = %1").arg(a.ID)).toInt(), 1);
    // Removes both the ARQUIVO row 70 and the attachment it refers to; after the commit both
    // tables are empty.
    store_->DeleteFileRecord(70, b.ID, tr);
    tr->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ANEXO")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ARQUIVO")).toInt(), 0);

    // A deletion that cannot run reports false.
    TOrvIBTransaction orphan;
    // This transaction was given no database. The failure has to come back as false, since an
    // exception would fail the test.
    EXPECT_FALSE(store_->DeleteAttachment(a.ID, &orphan));
}

} // namespace tarvix::test
