// Times the register export (read the nine tables, format, gzip) over an office database with
// 2,000 clients and ten taxes each, against gzip of the same bytes alone, in interleaved pairs
// (median). Also times reading the nine queries through the program's statements alone
// (fetching every row and touching nothing), and the engine's floor: the same nine queries
// through the client's object interface, one statement per table in one transaction, each row
// fetched into the message buffer and nothing converted (one row per fetch, in ID order: the
// export itself reads its long table in groups and in the table's own order, so it can go
// below this figure). The export is timed again on a copy of the office whose CLIENTE_IMPOSTO
// is stored against ID order (every row inserted again in descending ID order), which the
// export must read again or sort. Prints each with its ratio to gzip (wall clock and processor
// time); the last line is "ratio export=X export_unordered=X read=Y floor=Z program_ms=T
// unordered_program_ms=T".
// Arguments: a database path, built once and reused by later runs (for profiling), the pairs
// per figure (5), the clients of a new database (2000; ten client taxes each) and "export" to
// time the export alone (no read or floor figure).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "bench/figure_bounds.h"
#include "bench/office_database.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/schema/orv_db_version.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "portal/export/export_file.h"
#include "portal/export/register_export.h"

#include "../pair_timing.h"

using namespace tarvix;
using namespace tarvix::bench;

namespace {

void BuildOffice(const QString &path, int clientCount)
{
    const int clientTaxes = clientCount * 10;
    CreateOfficeDatabase(path, 4096);

    FbAttachment attachment;
    attachment.Connect(path, {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")});
    FbTransaction transaction(&attachment);
    transaction.SetParams({QStringLiteral("write"), QStringLiteral("concurrency")});
    transaction.Start();
    FbStatement clients(&transaction);
    clients.Prepare(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF, ENDERECO, NUMERO, "
                                   "BAIRRO, CIDADE, UF, CEP, EMAIL) values (:ID, :CODIGO, :NOME, :TIPO, :DOC, :END, "
                                   ":NUM, :BAIRRO, :CIDADE, 'SP', '01000-000', :EMAIL)"));
    for (int i = 1; i <= clientCount; ++i) {
        clients.SetInt64(QStringLiteral("ID"), i);
        clients.SetString(QStringLiteral("CODIGO"), QStringLiteral("C%1").arg(i));
        clients.SetString(QStringLiteral("NOME"), QStringLiteral("Empresa Número %1 Comércio e Serviços Ltda").arg(i));
        clients.SetInt64(QStringLiteral("TIPO"), i % 2 + 1);
        clients.SetString(QStringLiteral("DOC"), QStringLiteral("%1").arg(qint64(i) * 7919, 14, 10, QLatin1Char('0')));
        clients.SetString(QStringLiteral("END"), QStringLiteral("Avenida Paulista"));
        clients.SetString(QStringLiteral("NUM"), QString::number(i % 3000));
        clients.SetString(QStringLiteral("BAIRRO"), QStringLiteral("Bela Vista"));
        clients.SetString(QStringLiteral("CIDADE"), QStringLiteral("São Paulo"));
        clients.SetString(QStringLiteral("EMAIL"), QStringLiteral("contato%1@empresa.com.br").arg(i));
        clients.Execute();
    }
    FbStatement taxes(&transaction);
    taxes.Prepare(QStringLiteral("insert into CLIENTE_IMPOSTO (ID, CLIENTEID, IMPOSTOID, COD_REC_NOVO) values (:ID, "
                                 ":C, :I, :R)"));
    for (int i = 1; i <= clientTaxes; ++i) {
        taxes.SetInt64(QStringLiteral("ID"), i);
        taxes.SetInt64(QStringLiteral("C"), (i - 1) % clientCount + 1);
        taxes.SetInt64(QStringLiteral("I"), i % 40 + 1);
        taxes.SetString(QStringLiteral("R"), QString::number(1000 + i % 9000));
        taxes.Execute();
    }
    transaction.Commit();
}

// Every row of CLIENTE_IMPOSTO deleted and inserted again in descending ID order, then the
// table read once (so that the deleted versions are gone before anything is timed).
void StoreClientTaxesAgainstIdOrder(const QString &path)
{
    FbAttachment attachment;
    attachment.Connect(path, {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")});
    FbTransaction transaction(&attachment);
    transaction.SetParams({QStringLiteral("write"), QStringLiteral("concurrency")});
    transaction.Start();
    FbStatement read(&transaction);
    read.Prepare(QStringLiteral("select * from CLIENTE_IMPOSTO order by ID desc"));
    read.Execute();
    const int columns = read.ColumnCount();
    std::vector<std::vector<QVariant>> rows;
    while (read.Fetch()) {
        std::vector<QVariant> row(static_cast<size_t>(columns));
        read.ReadRow(row.data(), columns);
        rows.push_back(std::move(row));
    }
    read.Close();
    FbStatement erase(&transaction);
    erase.Prepare(QStringLiteral("delete from CLIENTE_IMPOSTO"));
    erase.Execute();
    QStringList marks;
    for (int i = 0; i < columns; ++i)
        marks << QStringLiteral("?");
    FbStatement insert(&transaction);
    insert.Prepare(QStringLiteral("insert into CLIENTE_IMPOSTO values (%1)").arg(marks.join(QLatin1Char(','))));
    for (const std::vector<QVariant> &row : rows) {
        for (int i = 0; i < columns; ++i)
            insert.SetVariant(i, row[size_t(i)]);
        insert.Execute();
    }
    transaction.Commit();
    FbTransaction sweep(&attachment);
    sweep.Start();
    FbStatement all(&sweep);
    all.Prepare(QStringLiteral("select count(*), max(ID) from CLIENTE_IMPOSTO"));
    all.Execute();
    all.Fetch();
    const qint64 count = all.AsInt64(0), last = all.AsInt64(1);
    all.Close();
    FbStatement first(&sweep);
    first.Prepare(QStringLiteral("select first 1 ID from CLIENTE_IMPOSTO"));
    first.Execute();
    first.Fetch();
    printf("CLIENTE_IMPOSTO stored against ID order: %lld rows, the first stored ID %lld (the highest %lld)\n",
           qlonglong(count), qlonglong(first.AsInt64(0)), qlonglong(last));
    first.Close();
    sweep.Commit();
}

// Fetches every row of the nine queries.
qint64 ReadAlone(TOrvIBDatabase &database, TOrvIBTransaction &transaction)
{
    Stopwatch timer;
    for (const TRegisterTable &table : RegisterTables()) {
        TCmIBSQL sql;
        sql.SetDatabase(&database);
        sql.SetTransaction(&transaction);
        if (!transaction.InTransaction())
            transaction.StartTransaction();
        sql.SetSQL(table.Sql);
        sql.ExecQuery();
        while (!sql.Eof())
            sql.Next();
        sql.Close();
    }
    transaction.Commit();
    return timer.nsecsElapsed();
}

// The engine alone: its own attachment, one read-only snapshot, each query prepared and its rows
// fetched into one message buffer, no value looked at.
class EngineFloor {
public:
    explicit EngineFloor(const QString &path)
    {
        Firebird::IUtil *util = master_->getUtilInterface();
        Firebird::IXpbBuilder *dpb = util->getXpbBuilder(&status_, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status_, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&status_, isc_dpb_password, "masterkey");
        dpb->insertString(&status_, isc_dpb_lc_ctype, "WIN1252");
        const QByteArray file = QFile::encodeName(path);
        attachment_ = master_->getDispatcher()->attachDatabase(&status_, file.constData(), dpb->getBufferLength(&status_),
                                                               dpb->getBuffer(&status_));
        dpb->dispose();
        for (const TRegisterTable &table : RegisterTables())
            sql_ << table.Sql.toUtf8();
    }
    ~EngineFloor()
    {
        if (attachment_)
            attachment_->detach(&status_);
        status_.dispose();
    }

    qint64 Read()
    {
        Stopwatch timer;
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_nowait};
        Firebird::ITransaction *transaction = attachment_->startTransaction(&status_, sizeof tpb, tpb);
        std::vector<qint64> buffer;
        for (const QByteArray &sql : sql_) {
            Firebird::IStatement *statement =
                attachment_->prepare(&status_, transaction, 0, sql.constData(), 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
            Firebird::IMessageMetadata *meta = statement->getOutputMetadata(&status_);
            buffer.assign(meta->getMessageLength(&status_) / 8 + 1, 0);
            Firebird::IResultSet *cursor = statement->openCursor(&status_, transaction, nullptr, nullptr, meta, 0);
            while (cursor->fetchNext(&status_, buffer.data()) == Firebird::IStatus::RESULT_OK)
                ++rows_;
            cursor->close(&status_);
            meta->release();
            statement->free(&status_);
        }
        transaction->commit(&status_);
        return timer.nsecsElapsed();
    }
    qint64 Rows() const { return rows_; }

private:
    Firebird::IMaster *master_ = Firebird::fb_get_master_interface();
    Firebird::ThrowStatusWrapper status_{master_->getStatus()};
    Firebird::IAttachment *attachment_ = nullptr;
    QList<QByteArray> sql_;
    qint64 rows_ = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    // A database path as argument is built once and reused by later runs (for profiling).
    const QString path = argc > 1 && *argv[1] ? QString::fromLocal8Bit(argv[1]) : dir.filePath(QStringLiteral("office.fdb"));
    const int clients = argc > 3 ? std::max(1, atoi(argv[3])) : 2000;
    if (!QFile::exists(path))
        BuildOffice(path, clients);

    const int count = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const bool exportOnly = argc > 4 && QByteArray(argv[4]) == "export";
    // The export against gzip alone on one office; the other figures on the first only.
    const auto measure = [&](const QString &office, const char *name, bool all) {
        TOrvIBDatabase database;
        database.SetDatabaseName(office);
        database.SetParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")});
        database.SetLoginPrompt(false);
        TOrvIBTransaction transaction;
        transaction.SetDefaultDatabase(&database);
        transaction.SetParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
        database.Open();
        const auto exportRun = [&](QByteArray *bytes) {
            Stopwatch timer;
            TRegisterExport exporter;
            exporter.GzipName = QStringLiteral("tvx1.tmp");
            exporter.Build(&transaction); // compresses while it reads
            const qint64 ns = timer.nsecsElapsed();
            if (exporter.Packed().isEmpty()) {
                fprintf(stderr, "no gzip copy\n");
                std::exit(1);
            }
            transaction.Commit();
            if (bytes)
                *bytes = exporter.Bytes();
            return ns;
        };
        QByteArray bytes;
        exportRun(&bytes); // warms the page cache and gives the bytes gzip alone compresses
        const QByteArray packed = GzipBytes(bytes, QStringLiteral("tvx1.tmp"), QString(), TExportGzipStrategy::HuffmanOnly);
        const auto gzipAlone = [&](int) {
            Stopwatch timer;
            const QByteArray alone = GzipBytes(bytes, QStringLiteral("tvx1.tmp"), QString(), TExportGzipStrategy::HuffmanOnly);
            const qint64 ns = timer.nsecsElapsed();
            if (alone.size() != packed.size()) {
                fprintf(stderr, "the two gzip runs differ\n");
                std::exit(1);
            }
            return ns;
        };
        printf("%s: export file %lld bytes, gzip %lld bytes\n", name, qlonglong(bytes.size()), qlonglong(packed.size()));
        std::vector<PairTimes> out;
        out.push_back(TimePairs(count, RatioKind::Time, [&](int) { return exportRun(nullptr); }, gzipAlone));
        ReportPairs(name, out.back());
        if (all) {
            out.push_back(TimePairs(count, RatioKind::Time, [&](int) { return ReadAlone(database, transaction); }, gzipAlone));
            ReportPairs("read", out.back());
            EngineFloor floor(office);
            out.push_back(TimePairs(count, RatioKind::Time, [&](int) { return floor.Read(); }, gzipAlone));
            ReportPairs("floor", out.back());
        }
        database.Close();
        return out;
    };
    const std::vector<PairTimes> ordered = measure(path, "export", !exportOnly);
    // The same office with CLIENTE_IMPOSTO stored against ID order, which the export must read
    // again or sort.
    const QString unorderedPath = dir.filePath(QStringLiteral("unordered.fdb"));
    QFile::remove(unorderedPath);
    QFile::copy(path, unorderedPath);
    StoreClientTaxesAgainstIdOrder(unorderedPath);
    const std::vector<PairTimes> unordered = measure(unorderedPath, "export-unordered", false);
    if (exportOnly)
        printf("ratio export=%.2f export_unordered=%.2f program_ms=%.2f unordered_program_ms=%.2f\n",
               ordered[0].median(), unordered[0].median(), ordered[0].medianSubject() / 1e6,
               unordered[0].medianSubject() / 1e6);
    else
        printf("ratio export=%.2f export_unordered=%.2f read=%.2f floor=%.2f program_ms=%.2f unordered_program_ms=%.2f\n",
               ordered[0].median(), unordered[0].median(), ordered[1].median(), ordered[2].median(),
               ordered[0].medianSubject() / 1e6, unordered[0].medianSubject() / 1e6);
    FigureBounds bounds;
    bounds.AtMost("export", ordered[0].median(), 3);
    bounds.AtMost("export_unordered", unordered[0].median(), 3);
    return bounds.Finish();
}
