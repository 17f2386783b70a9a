/*
 * Exercises two operations of the attachment store against an office database: deleting a file
 * published on the web portal and exporting a client's attachments to a folder. The deletion tests
 * script the portal's answer through portal_, then compare the returned flags, the posted form,
 * the rows left and the log. The export tests insert rows whose names are awkward as paths and
 * then look at what is on disk. File contents differ in size and seed, so a comparison tells which
 * attachment was written where.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include "attachment_fixture.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "registry/attachments/attachment_store.h"

using namespace tarvix;

namespace tarvix::test {
namespace {

const QString kUrl = QStringLiteral("https://portal.exemplo/tvx_delete_arquivo.php");
// The answer counted as a confirmation by these tests: an anexo element holding true, inside an
// item under the root.
const QByteArray kConfirmed = "<?xml version=\"1.0\"?><retorno><item><anexo>true</anexo></item></retorno>";

// Starts each test with one client, 10, and one file, 70, tied to one stored attachment. The
// counts of ARQUIVO and ANEXO are therefore 1 before a deletion and 0 after a complete one.
class DeleteWebFileTest : public AttachmentStoreTest {
protected:
    void SetUp() override
    {
        AttachmentStoreTest::SetUp();
        // The store already exists at this point, so it has to ask the host for the sender when
        // deleting, not when it is built.
        host_.Deleter = &portal_;
        Exec(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME) values (10, 'C10', 'Padaria')"));
        // Stored before the ARQUIVO row is inserted, because that row needs the attachment's ID.
        anexo_ = Store(WriteFile(QStringLiteral("boleto.pdf"), "boleto"), false);
        Exec(QStringLiteral("insert into ARQUIVO (ID, ANEXOID, CLIENTEID, DESCRICAO) values (70, %1, 10, 'Boleto "
                            "maio')")
                 .arg(anexo_.ID));
    }
    // The default condition 1 = 1 keeps the where clause valid when a test wants the whole table.
    int Count(const QString &table, const QString &where = QStringLiteral("1 = 1"))
    {
        return Scalar(QStringLiteral("select count(*) from %1 where %2").arg(table, where)).toInt();
    }
    QList<QVariantList> Logs()
    {
        // The filter on FORMNAME keeps log rows of other forms out of the count, and the order by
        // ID lets the tests address the rows by position.
        return Rows(QStringLiteral("select TELA, TABLEID, LOG from USUARIO_LOG where FORMNAME = 'frmLancamentoFatura' "
                                   "order by ID"));
    }
    // The invoicing tables' batch, which only some office databases have.
    void CreateBatch(int faturaId)
    {
        // Puts file 70 in the batch as row 3. The invoice number given here is the one expected as
        // TABLEID in the log of a batch deletion.
        Exec(QStringLiteral("create table LOTE_TARVIX (ID integer not null primary key, ANEXOID integer, ARQUIVOID "
                            "integer, FATURAID integer)"));
        Exec(QStringLiteral("insert into LOTE_TARVIX (ID, ANEXOID, ARQUIVOID, FATURAID) values (3, %1, 70, %2)")
                 .arg(anexo_.ID)
                 .arg(faturaId));
    }
    TInfoAnexo anexo_;
};

} // namespace

// Confirmed by the portal and never seen by a client user: the rows go, committed, and the log
// says what went; the form carries the portal password, the key and the file number.
TEST_F(DeleteWebFileTest, ConfirmedDeletesLocallyAndLogs)
{
    portal_.Reply = kConfirmed;
    TOrvIBTransaction *tr = module_->trMain();
    // Read before the call, since a successful deletion removes the ANEXO row and the key with it.
    const QString key = Scalar(QStringLiteral("select IDMD5 from ANEXO where ID = %1").arg(anexo_.ID)).toString();
    ASSERT_EQ(key.size(), 32);
    // The flags are compared as a whole, so this also checks that dwfRemovedFromBatch stays off
    // when the last argument is false.
    EXPECT_EQ(store_->DeleteWebFile(kUrl, 70, tr, QStringLiteral("segredo"), false), dwfConfirmed | dwfDeletedLocally);
    ASSERT_EQ(portal_.Forms.size(), 1);
    EXPECT_EQ(portal_.Urls.first(), kUrl);
    // Comparing the lists checks the order too: pass, md5, arquivo_id, and nothing else.
    EXPECT_EQ(portal_.Forms.first(), (TFormFields{{QStringLiteral("pass"), QStringLiteral("segredo")},
                                                  {QStringLiteral("md5"), key},
                                                  {QStringLiteral("arquivo_id"), QStringLiteral("70")}}));
    // Committed: another attachment no longer sees the rows.
    EXPECT_EQ(Count(QStringLiteral("ARQUIVO")), 0);
    EXPECT_EQ(Count(QStringLiteral("ANEXO")), 0);
    const auto logs = Logs();
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs[0][0].toString(), QStringLiteral("Gerenciador de Arquivos"));
    EXPECT_EQ(logs[0][1].toInt(), 70);
    EXPECT_EQ(logs[0][2].toString(), QStringLiteral("Excluído: Cód.Cli:C10 | Desc.:Boleto maio"));
    EXPECT_TRUE(tr->InTransaction()); // committed retaining
}

// Replies that do not confirm, a sender that fails, a file a client user has seen, a file that
// is not there and an installation without a sender: the local rows stay.
TEST_F(DeleteWebFileTest, WhatKeepsTheLocalRows)
{
    // viewer goes into LAST_TARVIX_USUARIOID, with 0 for a file no client user has seen. box is
    // the message to expect, empty when none may appear, and posts is how many forms must reach
    // the portal. It is 0 for an unknown file or a missing sender, where the store stops before
    // sending. Only the seen file returns dwfConfirmed: the portal agreed, yet the local rows
    // stay.
    const struct {
        const char *name;
        QByteArray reply;
        bool failure;
        int viewer;
        int arquivoId;
        bool withSender;
        QString box;
        int expected;
        int posts;
    } cases[] = {
        {"empty reply", "  \n", false, 0, 70, true, {}, 0, 1},
        {"refused", "<r><i><anexo>false</anexo><arquivo>no</arquivo></i></r>", false, 0, 70, true,
         QStringLiteral("Não foi possível apagar esse arquivo no servidor web.\rO número do arquivo é 70"), 0, 1},
        {"last child decides", "<r><a><arquivo>true</arquivo></a><b><anexo>false</anexo></b></r>", false, 0, 70, true,
         QStringLiteral("O número do arquivo é 70"), 0, 1},
        {"malformed", "<r><i><anexo>true</anexo></r>", false, 0, 70, true, {}, 0, 1},
        {"transport failure", kConfirmed, true, 0, 70, true, {}, 0, 1},
        {"seen by a client user", kConfirmed, false, 4, 70, true, {}, dwfConfirmed, 1},
        {"unknown file", kConfirmed, false, 0, 71, true, {}, 0, 0},
        {"no sender", kConfirmed, false, 0, 70, false, QStringLiteral("não está disponível"), 0, 0},
    };
    // In "last child decides" the arquivo element says true and the later anexo says false; the
    // result is 0 with a message box, so an early true is not enough.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Written for each case, so the 4 of the seen file does not carry over to the next one.
        // All the cases can share file 70 because none of them deletes it.
        Exec(QStringLiteral("update ANEXO set LAST_TARVIX_USUARIOID = %1").arg(c.viewer));
        // Assigning a new object empties Urls and Forms, so posts counts this case alone, while
        // the address held by the host stays valid.
        portal_ = FakePortalDeleter();
        portal_.Reply = c.reply;
        portal_.Failure = c.failure;
        host_.Deleter = c.withSender ? &portal_ : nullptr;
        ScriptedMessages boxes;
        if (!c.box.isEmpty())
            boxes.Expect(c.box, BoxResult::Ok);
        EXPECT_EQ(store_->DeleteWebFile(kUrl, c.arquivoId, module_->trMain(), QStringLiteral("s"), false), c.expected);
        // A deletion left pending in the main transaction would become permanent here and show in
        // the counts below.
        module_->trMain()->Commit();
        boxes.VerifyAllShown();
        EXPECT_EQ(portal_.Forms.size(), c.posts);
        EXPECT_EQ(Count(QStringLiteral("ARQUIVO")), 1);
        EXPECT_EQ(Count(QStringLiteral("ANEXO")), 1);
        EXPECT_TRUE(Logs().isEmpty());
    }
}

// A file of an invoice batch leaves the batch as well, with both log rows of the invoice.
TEST_F(DeleteWebFileTest, BatchFileLeavesTheBatch)
{
    CreateBatch(55);
    portal_.Reply = kConfirmed;
    EXPECT_EQ(store_->DeleteWebFile(kUrl, 70, module_->trMain(), QStringLiteral("s"), true),
              dwfConfirmed | dwfDeletedLocally | dwfRemovedFromBatch);
    EXPECT_EQ(Count(QStringLiteral("LOTE_TARVIX")), 0);
    EXPECT_EQ(Count(QStringLiteral("ARQUIVO")), 0);
    const auto logs = Logs();
    // A batch deletion logs against the invoice: both rows carry 55, where the plain deletion logs
    // one row with the file number 70.
    ASSERT_EQ(logs.size(), 2);
    EXPECT_EQ(logs[0], (QVariantList{QStringLiteral("Emissão Fatura/Boleto"), 55,
                                     QStringLiteral("Tarvix: Arquivo enviado anteriormente foi excluído.")}));
    EXPECT_EQ(logs[1], (QVariantList{QStringLiteral("Emissão Fatura/Boleto"), 55,
                                     QStringLiteral("Tarvix: Fatura excluída do Lote de Envio.")}));
}

// When a local step fails after the portal confirmed, none of the local changes survive, even
// when the caller commits afterwards; without the batch tables a batch deletion still works.
TEST_F(DeleteWebFileTest, LocalFailureUndoesEveryLocalChange)
{
    portal_.Reply = kConfirmed;
    // LOTE_TARVIX does not exist yet and file 71 is unknown, so the result is 0 even with a
    // confirming reply prepared.
    EXPECT_EQ(store_->DeleteWebFile(kUrl, 71, module_->trMain(), QStringLiteral("s"), true), 0);

    CreateBatch(0);
    Exec(QStringLiteral("create exception E_LOTE 'lote bloqueado'"));
    // The trigger makes the database itself refuse the batch deletion, which happens only after
    // the portal has confirmed. That is why the next call returns dwfConfirmed alone.
    Exec(QStringLiteral("create trigger TG_LOTE_BLOQUEIO for LOTE_TARVIX before delete as begin exception E_LOTE; end"));
    EXPECT_EQ(store_->DeleteWebFile(kUrl, 70, module_->trMain(), QStringLiteral("s"), true), dwfConfirmed);
    module_->trMain()->Commit();
    EXPECT_EQ(Count(QStringLiteral("ARQUIVO")), 1);
    EXPECT_EQ(Count(QStringLiteral("ANEXO")), 1);
    EXPECT_EQ(Count(QStringLiteral("LOTE_TARVIX")), 1);
    EXPECT_TRUE(Logs().isEmpty());

    // Dropping the table takes its trigger along. The same call now finds no batch and succeeds
    // without dwfRemovedFromBatch.
    Exec(QStringLiteral("drop table LOTE_TARVIX"));
    EXPECT_EQ(store_->DeleteWebFile(kUrl, 70, module_->trMain(), QStringLiteral("s"), true),
              dwfConfirmed | dwfDeletedLocally);
}

// The export lays files out per client, category and tax period; names from the database
// cannot leave the chosen folder; a later file of the same name replaces the earlier one.
TEST_F(AttachmentStoreTest, ExportStaysInsideTheFolder)
{
    const QByteArray first = SampleBytes(4000, 1), second = SampleBytes(4100, 2), tax = SampleBytes(900, 3),
                     loose = SampleBytes(10, 4);
    // Both attachments come from the same path, so the first must be stored before the second
    // WriteFile overwrites it. They end up as two rows with one name, 4000 and 4100 bytes long.
    const TInfoAnexo a = Store(WriteFile(QStringLiteral("contrato.pdf"), first), false);
    const TInfoAnexo b = Store(WriteFile(QStringLiteral("contrato.pdf"), second), false);
    const TInfoAnexo other = Store(WriteFile(QStringLiteral("outro.pdf"), "outro"), false);
    const TInfoAnexo t = Store(WriteFile(QStringLiteral("DARF 03.pdf"), tax), true);
    const TInfoAnexo n = Store(WriteFile(QStringLiteral("nota"), loose), false);
    // The client code and the category title are chosen to climb out of the folder. Taken
    // literally, the four ".." of the title would lead from destino/Exportar/__/Arquivos up to the
    // test folder, where "fora" would appear.
    Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME) values (10, '..', 'Cliente ponto')"),
          QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME) values (11, 'OUTRO', 'Outro')"),
          QStringLiteral("insert into CATEGORIA (ID, TITULO) values (1, '../../../../fora/x')"),
          QStringLiteral("insert into ARQUIVO (ID, ANEXOID, CLIENTEID, CATEGORIAID) values (1, %1, 10, 1)").arg(a.ID),
          QStringLiteral("insert into ARQUIVO (ID, ANEXOID, CLIENTEID, CATEGORIAID) values (2, %1, 10, 1)").arg(b.ID),
          QStringLiteral("insert into ARQUIVO (ID, ANEXOID, CLIENTEID, CATEGORIAID) values (3, %1, 11, 1)").arg(other.ID),
          QStringLiteral("insert into ARQUIVO (ID, ANEXOID, CLIENTEID) values (4, %1, 10)").arg(n.ID),
          QStringLiteral("insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, ANOREFERENCIA, MESREFERENCIA, ANEXOID, "
                         "PERIODO_APURACAO) values (1, 10, 2024, 3, %1, '2024-03-01')")
              .arg(t.ID)});

    const QString root = dir_.File(QStringLiteral("destino"));
    store_->ExportClientAttachments(10, root, true, true); // missing folder: nothing
    EXPECT_FALSE(QFile::exists(root));
    ASSERT_TRUE(QDir().mkpath(root));
    store_->ExportClientAttachments(10, root, true, true);

    QStringList written;
    // The category folder's name begins with a dot, which counts as hidden on Unix; without
    // QDir::Hidden the iterator would not enter it and contrato.pdf would be missing from the
    // list.
    for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        written << QDir(root).relativeFilePath(it.next());
    // The iterator promises no order, and the comparison below depends on one.
    written.sort();
    // The code ".." turns into "__", each slash of the title into "_" with its dots kept, and the
    // space of "DARF 03.pdf" into "_". Client 11's outro.pdf must not appear.
    EXPECT_EQ(written, (QStringList{QStringLiteral("Exportar/__/Arquivos/.._.._.._.._fora_x/contrato.pdf"),
                                    QStringLiteral("Exportar/__/Arquivos/nota"),
                                    QStringLiteral("Exportar/__/Impostos/2024-03/DARF_03.pdf")}));
    // A file that cannot be opened reads as an empty array, so the comparison fails and the test
    // goes on.
    const auto read = [&](const QString &relative) {
        QFile file(QDir(root).filePath(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(read(QStringLiteral("Exportar/__/Arquivos/.._.._.._.._fora_x/contrato.pdf")), second);
    EXPECT_EQ(read(QStringLiteral("Exportar/__/Impostos/2024-03/DARF_03.pdf")), tax);
    EXPECT_EQ(read(QStringLiteral("Exportar/__/Arquivos/nota")), loose);
    EXPECT_FALSE(QFile::exists(dir_.File(QStringLiteral("fora"))));
    EXPECT_EQ(module_->OpenConnectionCount(), 0);

    // Only the taxes this time, into a fresh folder.
    const QString taxesOnly = dir_.File(QStringLiteral("so-impostos"));
    ASSERT_TRUE(QDir().mkpath(taxesOnly));
    // The last two arguments choose files and taxes separately. In the first folder the Arquivos
    // left by the earlier export would hide a mistake here.
    store_->ExportClientAttachments(10, taxesOnly, false, true);
    EXPECT_TRUE(QFile::exists(taxesOnly + QStringLiteral("/Exportar/__/Impostos/2024-03/DARF_03.pdf")));
    EXPECT_FALSE(QFile::exists(taxesOnly + QStringLiteral("/Exportar/__/Arquivos")));
}

// A stored name longer than the file system allows (200 × "ç", 400 bytes) is cut short keeping
// its extension, and a second one of the same name gets a name of its own; a file that cannot
// be written (its place is taken by a folder) is listed at the end while every other file,
// before and after it, is written.
TEST_F(AttachmentStoreTest, ExportShortensOverlongNamesAndListsWhatItCouldNotWrite)
{
    const QByteArray first = SampleBytes(300, 11), second = SampleBytes(310, 12), blocked = SampleBytes(20, 13),
                     last = SampleBytes(40, 14);
    // Stored under short names, because the test could not create a file with the overlong one
    // either; the update below then lengthens the name in the database.
    const TInfoAnexo a = Store(WriteFile(QStringLiteral("longo1.pdf"), first), false);
    const TInfoAnexo b = Store(WriteFile(QStringLiteral("longo2.pdf"), second), false);
    const TInfoAnexo c = Store(WriteFile(QStringLiteral("bloqueado.pdf"), blocked), false);
    const TInfoAnexo d = Store(WriteFile(QStringLiteral("ultimo.pdf"), last), false);
    const QString longName = QString(200, QChar(0x00E7));
    Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME) values (10, 'C10', 'Padaria')"),
          QStringLiteral("update ANEXO set FILENAME = '%1', EXTENSION = 'pdf' where ID in (%2, %3)")
              .arg(longName)
              .arg(a.ID)
              .arg(b.ID),
          QStringLiteral("update ANEXO set FILENAME = 'bloqueado', EXTENSION = 'pdf' where ID = %1").arg(c.ID),
          QStringLiteral("update ANEXO set FILENAME = 'ultimo', EXTENSION = 'pdf' where ID = %1").arg(d.ID)});
    // The order a, c, b, d gives the IDs 1 to 4, placing the blocked file between the two long
    // names and leaving one more after it.
    int id = 1;
    for (const TInfoAnexo &info : {a, c, b, d})
        Exec(QStringLiteral("insert into ARQUIVO (ID, ANEXOID, CLIENTEID) values (%1, %2, 10)").arg(id++).arg(info.ID));
    const QString root = dir_.File(QStringLiteral("destino"));
    const QString folder = root + QStringLiteral("/Exportar/C10/Arquivos");
    // A folder standing at the file's path makes the write fail whatever the permissions of the
    // user running the test.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/bloqueado.pdf")));

    const QStringList failed = store_->ExportClientAttachments(10, root, true, false);

    ASSERT_EQ(failed.size(), 1) << qPrintable(failed.join(QLatin1Char('\n')));
    EXPECT_TRUE(failed.first().startsWith(QStringLiteral("Exportar/C10/Arquivos/bloqueado.pdf")))
        << qPrintable(failed.first());
    // QDir::Files leaves out the blocking folder, so the three names are ultimo.pdf and the two
    // shortened ones.
    const QStringList written = QDir(folder).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(written.size(), 3) << qPrintable(written.join(QLatin1Char('\n')));
    const auto read = [&](const QString &name) {
        QFile file(QDir(folder).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(read(QStringLiteral("ultimo.pdf")), last);
    QStringList shortened = written.filter(QChar(0x00E7));
    ASSERT_EQ(shortened.size(), 2);
    // Puts the numbered name first, as its suffix is longer. For names filling the limit, 123 "ç"
    // and " (2).pdf" make 131 characters, against 129 for 125 "ç" and ".pdf"; each takes 254
    // bytes.
    std::sort(shortened.begin(), shortened.end(), [](const QString &x, const QString &y) { return x.size() > y.size(); });
    for (const QString &name : shortened) {
        EXPECT_TRUE(name.endsWith(QStringLiteral(".pdf"))) << qPrintable(name);
        // The limit counts encoded bytes, not characters, and "ç" takes two in UTF-8.
        EXPECT_LE(QFile::encodeName(name).size(), 255) << qPrintable(name);
    }
    EXPECT_TRUE(shortened.at(0).endsWith(QStringLiteral(" (2).pdf"))) << qPrintable(shortened.at(0));
    // Unlike contrato.pdf in the previous test, where the later file replaced the earlier, both
    // contents survive here: the first keeps the plain name and the second gets the number.
    EXPECT_EQ(read(shortened.at(1)), first);
    EXPECT_EQ(read(shortened.at(0)), second);
}

} // namespace tarvix::test
