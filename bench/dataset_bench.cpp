// Times the office data set against the bare client library on an embedded database:
// (a) reading 200,000 rows of 10 columns one-way and cached, (b) inserting 100,000 rows with
// Append/Post in one transaction, each in interleaved pairs (median). The bare side is the
// client's object interface with a fixed message buffer. Prints each figure with its ratio (the
// program's time over the bare time):
//   read                the one-way read
//   read-cached         the cached read as the first read of a process (each side in a process
//                       of its own, started for the step: a window's first look at a table,
//                       with every record's memory still to be mapped)
//   read-cached-repeat  the cached read repeated in one process
//   insert              Append/Post
// The last line is "ratio read=X read_cached=Y read_cached_repeat=Z insert=W".
// Arguments: "read" skips the insert figure (for profiling the read path); a number sets the
// pairs per figure (5); "rows=N" reads N rows and inserts N/2 (smaller runs for a profiler).
// "once cached|bare FILE" is the step of a process of its own: one read, printed as
// "once ns=T cpu=T sum=S". "make FILE" only writes the read's database to FILE (for profiling
// "once" under perf or callgrind).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <firebird/Interface.h>

#include "framework/data/cm_dataset.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "platform/core/currency.h"
#include "platform/core/win1252.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"

#include "bench/figure_bounds.h"
#include "pair_timing.h"

using namespace tarvix;
using namespace tarvix::bench;

namespace {

// How many rows fill() puts into LEITURA. main and the once step overwrite both counts from
// "rows=N" with gInsertRows as half of gReadRows, so N is raised to 2 at least to leave one row to
// insert.
int gReadRows = 200000;
int gInsertRows = 100000;
// The column order is a contract: the insert statements without a column list, the parameter
// numbers 0 to 9 and the indexes into the data set's fields all follow it.
const char *kColumns = "(ID integer not null primary key, NOME varchar(60), CODIGO varchar(20), QTD integer, "
                       "GRANDE bigint, VALOR numeric(15,2), TAXA double precision, DIA date, MOMENTO timestamp, "
                       "SIGLA char(2))";

// The values of row i, the same for every writer.
struct RowValues {
    // The members stand in the order of kColumns, which the aggregate initialisation in rowValues
    // relies on.
    int id;
    QString nome, codigo;
    int qtd;
    qint64 grande;
    Currency valor;
    double taxa;
    QDate dia;
    QDateTime momento;
    QString sigla;
};

// Computes a row purely from its number, so separate runs write identical data. Row 61 gives
// CODIGO C00000061, DIA 2 March 2020, MOMENTO 2 March 2020 13:01:01 UTC and SIGLA SP. GRANDE is
// multiplied in 64 bits because i * 1000003 no longer fits an int from row 2148 on.
RowValues rowValues(int i)
{
    const QDate base(2020, 1, 1);
    return RowValues{i,
                     QStringLiteral("Cliente número %1 Ação").arg(i),
                     QStringLiteral("C%1").arg(i, 8, 10, QLatin1Char('0')),
                     i % 1000,
                     qint64(i) * 1000003,
                     Currency::FromRaw(qint64(i) * 100 + 25),
                     i / 7.0,
                     base.addDays(i % 3650),
                     QDateTime(base.addDays(i % 365), QTime(i % 24, i % 60, i % 60), Qt::UTC),
                     i % 2 ? QStringLiteral("SP") : QStringLiteral("RJ")};
}

// ---------------------------------------------------------------- bare client library
// The client's object interface with one fixed message buffer per statement: no descriptor
// areas, no conversions, each value read and written at its offset.

using namespace Firebird;

// One connection with at most one open transaction. Callers go start, work inside run, commit; the
// destructor detaches. The order of the members matters, since status is built from master.
struct Bare {
    IMaster *master = fb_get_master_interface();
    ThrowStatusWrapper status{master->getStatus()};
    IAttachment *att = nullptr;
    ITransaction *tra = nullptr;

    explicit Bare(const QByteArray &path)
    {
        QByteArray dpb;
        dpb.append(char(isc_dpb_version1));
        // A parameter block entry is a tag, one length byte and the value, so a value may have at
        // most 255 bytes.
        auto add = [&](char tag, const QByteArray &v) {
            dpb.append(tag);
            dpb.append(char(v.size()));
            dpb.append(v);
        };
        add(isc_dpb_user_name, "SYSDBA");
        add(isc_dpb_password, "masterkey");
        // With this connection character set the engine delivers and expects text as Windows-1252,
        // one byte per character, which FromWin1252 and ToWin1252 count on in the message buffer.
        add(isc_dpb_lc_ctype, "WIN1252");
        run("attach", [&] {
            att = master->getDispatcher()->attachDatabase(&status, path.constData(), unsigned(dpb.size()),
                                                          reinterpret_cast<const unsigned char *>(dpb.constData()));
        });
    }
    // The transaction has to be finished by then, as the engine refuses to detach while one is
    // active. A successful detach also releases the attachment interface, so nothing more is done
    // with att.
    ~Bare()
    {
        run("detach", [&] { att->detach(&status); });
        status.dispose();
    }
    void start()
    {
        // The same isolation as the parameters of Office and fill: read committed, record
        // versions, no waiting on locks. Different settings would make the two sides do different
        // work.
        static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                            isc_tpb_rec_version, isc_tpb_nowait};
        run("start", [&] { tra = att->startTransaction(&status, sizeof tpb, tpb); });
    }
    void commit()
    {
        run("commit", [&] { tra->commit(&status); });
        // A successful commit releases the transaction interface, so the old pointer must not be
        // used again.
        tra = nullptr;
    }
    // Runs one group of client calls. ThrowStatusWrapper turns a failed call into an FbException;
    // it is printed with the step's name and ends the process, so code after run can rely on the
    // step having succeeded.
    template <typename F>
    void run(const char *what, F &&f)
    {
        try {
            f();
        } catch (const FbException &e) {
            char text[512];
            master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
            fprintf(stderr, "%s failed: %s\n", what, text);
            std::exit(1);
        }
    }
};

QDate fromSqlDate(ISC_DATE d)
{
    // ISC dates count days from 17 November 1858 (the modified Julian day 0).
    return QDate::fromJulianDay(qint64(d) + 2400001);
}

struct Column {
    // Offsets are in bytes from the start of the message buffer. The length leaves out the two
    // length bytes that precede a varying value.
    unsigned type, offset, nullOffset, length;
    int scale;
};

// Copies the message layout out of the metadata once, so that the row loops make no interface
// calls per value. The lowest bit of a type code marks a nullable column and is cleared, so 497
// becomes 496 (SQL_LONG) and a switch needs one case per type.
std::vector<Column> describe(ThrowStatusWrapper &status, IMessageMetadata *meta)
{
    std::vector<Column> out(meta->getCount(&status));
    for (unsigned i = 0; i < out.size(); ++i)
        out[i] = Column{meta->getType(&status, i) & ~1u, meta->getOffset(&status, i), meta->getNullOffset(&status, i),
                        meta->getLength(&status, i), meta->getScale(&status, i)};
    return out;
}

// Reads LEITURA row by row into one buffer, turns each value that is not null into the same kind
// of Qt or Currency value as the data set gives, and adds it to checksum. The time covers
// transaction, prepare, fetches and commit; attaching comes before the timer starts, and detaching
// after it is read.
qint64 bareRead(const QByteArray &path, double &checksum)
{
    Bare b(path);
    Stopwatch timer;
    b.start();
    b.run("read", [&] {
        IStatement *st = b.att->prepare(&b.status, b.tra, 0, "select * from LEITURA", 3,
                                        IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata *meta = st->getOutputMetadata(&b.status);
        const std::vector<Column> cols = describe(b.status, meta);
        // Words of 8 bytes keep the buffer aligned for the 64-bit and double values read in place.
        // Dividing by 8 and adding 1 always covers the message: 100 bytes take 13 words, or 104
        // bytes.
        std::vector<qint64> message(meta->getMessageLength(&b.status) / 8 + 1);
        const char *buf = reinterpret_cast<const char *>(message.data());
        IResultSet *rs = st->openCursor(&b.status, b.tra, nullptr, nullptr, meta, 0);
        // Each fetch overwrites the same buffer, so a value has to be used before the next one.
        // Any result other than RESULT_OK, such as the end of the rows, ends the loop.
        while (rs->fetchNext(&b.status, message.data()) == IStatus::RESULT_OK) {
            for (const Column &c : cols) {
                // The null indicator is a 16-bit value, nonzero for null. dataSetRead skips nulls
                // too, so the checksums stay comparable.
                if (*reinterpret_cast<const short *>(buf + c.nullOffset))
                    continue;
                const char *v = buf + c.offset;
                switch (c.type) {
                // A varying value starts with its length in two bytes, and the text follows
                // without a terminator.
                case SQL_VARYING: {
                    const QString s = FromWin1252(v + 2, *reinterpret_cast<const unsigned short *>(v));
                    checksum += s.size();
                    break;
                }
                // A CHAR value has no length of its own: it fills the whole column, padded with
                // blanks.
                case SQL_TEXT: {
                    const QString s = FromWin1252(v, c.length);
                    checksum += s.size();
                    break;
                }
                case SQL_LONG:
                    // A negative scale is the number of decimals. VALOR, numeric(15,2), arrives as
                    // a 64-bit integer with scale -2, so 12345 stands for 123.45.
                    if (c.scale < 0)
                        checksum += Currency::FromScaled(*reinterpret_cast<const ISC_LONG *>(v), -c.scale).ToDouble();
                    else
                        checksum += *reinterpret_cast<const ISC_LONG *>(v);
                    break;
                case SQL_INT64:
                    if (c.scale < 0)
                        checksum += Currency::FromScaled(*reinterpret_cast<const ISC_INT64 *>(v), -c.scale).ToDouble();
                    else
                        checksum += double(*reinterpret_cast<const ISC_INT64 *>(v));
                    break;
                case SQL_DOUBLE: checksum += *reinterpret_cast<const double *>(v); break;
                case SQL_TYPE_DATE: checksum += fromSqlDate(*reinterpret_cast<const ISC_DATE *>(v)).day(); break;
                case SQL_TIMESTAMP: {
                    // The time of day counts ten-thousandths of a second, hence the division by 10
                    // for milliseconds: 01:01:01 is 36610000, or 3661000 ms.
                    const auto *ts = reinterpret_cast<const ISC_TIMESTAMP *>(v);
                    const QDateTime dt(fromSqlDate(ts->timestamp_date),
                                       QTime::fromMSecsSinceStartOfDay(int(ts->timestamp_time / 10)), Qt::UTC);
                    checksum += dt.time().second();
                    break;
                }
                default: break;
                }
            }
        }
        // Closing the cursor and freeing the statement also release their interfaces when they
        // succeed; the metadata is counted by reference and needs its own release.
        rs->close(&b.status);
        meta->release();
        st->free(&b.status);
    });
    b.commit();
    return timer.nsecsElapsed();
}

// Inserts gInsertRows rows through one prepared statement and one message buffer that is refilled
// for each row, all in one transaction. The table has to be empty, as the IDs start at 1 each
// time. The time includes the commit.
qint64 bareInsert(const QByteArray &path, const QByteArray &table)
{
    Bare b(path);
    Stopwatch timer;
    b.start();
    b.run("insert", [&] {
        const QByteArray sql = "insert into " + table + " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        IStatement *st = b.att->prepare(&b.status, b.tra, 0, sql.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata *meta = st->getInputMetadata(&b.status);
        const std::vector<Column> cols = describe(b.status, meta);
        std::vector<qint64> message(meta->getMessageLength(&b.status) / 8 + 1);
        char *buf = reinterpret_cast<char *>(message.data());
        // No value written here is null, so clearing the indicators once is enough for all the
        // rows.
        for (const Column &c : cols)
            *reinterpret_cast<short *>(buf + c.nullOffset) = 0;
        // Writes text as the column stores it, cut to the column's length so that it cannot run
        // into the next value in the buffer.
        auto setText = [&](int col, const QString &text) {
            const Column &c = cols[size_t(col)];
            const QByteArray bytes = ToWin1252(text);
            const auto len = static_cast<unsigned short>(qMin<qsizetype>(bytes.size(), c.length));
            char *v = buf + c.offset;
            if (c.type == SQL_VARYING) {
                std::memcpy(v, &len, 2);
                std::memcpy(v + 2, bytes.constData(), len);
            } else {
                // The buffer still holds the previous row, so the column is filled with blanks
                // before a possibly shorter text goes in.
                std::memset(v, ' ', c.length);
                std::memcpy(v, bytes.constData(), len);
            }
        };
        // Copies the bytes as they are, so the argument must already have the column's exact type
        // and width. That is why the calls below cast to ISC_LONG, ISC_INT64 and ISC_DATE.
        auto set = [&](int col, const auto &value) {
            std::memcpy(buf + cols[size_t(col)].offset, &value, sizeof value);
        };
        for (int i = 1; i <= gInsertRows; ++i) {
            const RowValues r = rowValues(i);
            ISC_TIMESTAMP momento;
            // The reverse of fromSqlDate: 1 January 2020 is Julian day 2458850, stored as 58849.
            momento.timestamp_date = ISC_DATE(r.momento.date().toJulianDay() - 2400001);
            momento.timestamp_time = ISC_TIME(r.momento.time().msecsSinceStartOfDay() * 10);
            set(0, ISC_LONG(r.id));
            setText(1, r.nome);
            setText(2, r.codigo);
            set(3, ISC_LONG(r.qtd));
            set(4, ISC_INT64(r.grande));
            set(5, ISC_INT64(r.valor.ToScaled(2)));
            set(6, r.taxa);
            set(7, ISC_DATE(r.dia.toJulianDay() - 2400001));
            set(8, momento);
            setText(9, r.sigla);
            st->execute(&b.status, b.tra, meta, buf, nullptr, nullptr);
        }
        meta->release();
        st->free(&b.status);
    });
    b.commit();
    return timer.nsecsElapsed();
}

// ---------------------------------------------------------------- the office data set

struct Office {
    TOrvIBDatabase database;
    // Declared after the database and therefore destroyed before it, while the database it points
    // to still exists.
    TOrvIBTransaction tr;
    explicit Office(const QString &path)
    {
        database.SetDatabaseName(path);
        database.SetParams({"user_name=SYSDBA", "password=masterkey"});
        database.SetLoginPrompt(false);
        tr.SetDefaultDatabase(&database);
        tr.SetParams({"read_committed", "rec_version", "nowait"});
    }
};

// The counterpart of bareRead through TCmDataSet: the same query, the same sum, and a timer that
// likewise starts once the connection is open and is read after the commit. forwardOnly chooses
// between the one-way and the cached read.
qint64 dataSetRead(const QString &path, double &checksum, bool forwardOnly = false)
{
    Office o(path);
    o.database.Open();
    Stopwatch timer;
    TCmDataSet ds;
    ds.SetDatabase(&o.database);
    ds.SetTransaction(&o.tr);
    ds.SetSelectSQL("select * from LEITURA");
    ds.SetUniDirectional(forwardOnly);
    ds.Open();
    // Taken once after Open, so the row loop works on the same field objects throughout and looks
    // nothing up by name.
    const QList<TField *> fields = ds.Fields();
    while (!ds.Eof()) {
        for (TField *f : fields) {
            if (f->IsNull())
                continue;
            // Each type adds the same quantity as in bareRead: the length of a text, the day of a
            // date, the second of a timestamp, otherwise the number itself. A change on one side
            // has to be made on the other, or main reports that the readers disagree.
            switch (f->DataType()) {
            case ftString:
            case ftFixedChar: checksum += f->AsString().size(); break;
            case ftInteger:
            case ftSmallint: checksum += f->AsInteger(); break;
            case ftLargeint: checksum += double(f->AsLargeInt()); break;
            case ftBCD: checksum += f->AsCurrency().ToDouble(); break;
            case ftFloat: checksum += f->AsFloat(); break;
            case ftDate: checksum += f->AsDate().day(); break;
            case ftDateTime: checksum += f->AsDateTime().time().second(); break;
            default: break;
            }
        }
        ds.Next();
    }
    ds.Close();
    o.tr.Commit();
    return timer.nsecsElapsed();
}

// Named apart so that a profile tells the two reads apart.
Q_NEVER_INLINE qint64 dataSetReadOneWay(const QString &path, double &checksum)
{
    return dataSetRead(path, checksum, true);
}

// The inlining ban keeps this wrapper a function of its own in the binary, as with the one-way
// read.
Q_NEVER_INLINE qint64 dataSetReadCached(const QString &path, double &checksum)
{
    return dataSetRead(path, checksum, false);
}

// Inserts the rows of rowValues with one Append and Post per row, and commits once at the end, as
// bareInsert does. The table must be empty here too.
qint64 dataSetInsert(const QString &path, const QString &table)
{
    Office o(path);
    o.database.Open();
    Stopwatch timer;
    TCmDataSet ds;
    ds.SetDatabase(&o.database);
    ds.SetTransaction(&o.tr);
    // The condition matches no row: the select supplies the fields of the table without reading
    // data.
    ds.SetSelectSQL("select * from " + table + " where 1 = 0");
    ds.SetInsertSQL("insert into " + table + " (ID, NOME, CODIGO, QTD, GRANDE, VALOR, TAXA, DIA, MOMENTO, SIGLA) "
                    "values (:ID, :NOME, :CODIGO, :QTD, :GRANDE, :VALOR, :TAXA, :DIA, :MOMENTO, :SIGLA)");
    ds.Open();
    // Field pointers in the column order of the table, fetched once so that the loop measures
    // setting values and not finding fields.
    TField *f[10];
    for (int i = 0; i < 10; ++i)
        f[i] = ds.Fields()[i];
    for (int i = 1; i <= gInsertRows; ++i) {
        const RowValues r = rowValues(i);
        ds.Append();
        f[0]->SetAsInteger(r.id);
        f[1]->SetAsString(r.nome);
        f[2]->SetAsString(r.codigo);
        f[3]->SetAsInteger(r.qtd);
        f[4]->SetAsLargeInt(r.grande);
        f[5]->SetAsCurrency(r.valor);
        f[6]->SetAsFloat(r.taxa);
        f[7]->SetAsDate(r.dia);
        f[8]->SetAsDateTime(r.momento);
        f[9]->SetAsString(r.sigla);
        ds.Post();
    }
    o.tr.Commit();
    return timer.nsecsElapsed();
}

// Fills LEITURA with rows 1 to gReadRows in a single transaction. Parameters are set by position,
// counted from 0 in the order of the values list.
void fill(FbAttachment &att)
{
    FbTransaction tr(&att, {"read_committed", "rec_version", "nowait"});
    tr.Start();
    FbStatement st(&tr);
    st.Prepare("insert into LEITURA values (:ID, :NOME, :CODIGO, :QTD, :GRANDE, :VALOR, :TAXA, :DIA, :MOMENTO, :SIGLA)");
    for (int i = 1; i <= gReadRows; ++i) {
        const RowValues r = rowValues(i);
        st.SetInt64(0, r.id);
        st.SetString(1, r.nome);
        st.SetString(2, r.codigo);
        // Every tenth row has a null QTD, so both readers also go through their branch for nulls.
        if (i % 10 == 0)
            st.SetNull(3);
        else
            st.SetInt64(3, r.qtd);
        st.SetInt64(4, r.grande);
        st.SetCurrency(5, r.valor);
        st.SetDouble(6, r.taxa);
        st.SetDate(7, r.dia);
        st.SetDateTime(8, r.momento);
        st.SetString(9, r.sigla);
        st.Execute();
    }
    tr.Commit();
}

// Each statement gets a transaction of its own and is committed at once, because a new table can
// be used by other transactions only after the commit.
void ddl(FbAttachment &att, const QString &sql)
{
    FbTransaction tr(&att);
    tr.Start();
    FbStatement st(&tr);
    st.Prepare(sql);
    st.Execute();
    tr.Commit();
}

// One read as the first of a process of its own: this program started with "once".
qint64 firstReadOfAProcess(const char *side, const QString &path, double &checksum)
{
    // The child gets the finished database's path and prints one line, which is parsed here. Its
    // error output goes straight to this program's error stream.
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("once"), QLatin1String(side), path, QStringLiteral("rows=%1").arg(gReadRows)});
    // Waits without a time limit, as a read of many rows may outlast the default of 30 seconds.
    p.waitForFinished(-1);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("once ns=([0-9]+) cpu=([0-9]+) sum=([-0-9.e+]+)")).match(out);
    // A child that never started leaves no matching line, so the pattern check catches that case
    // as well as garbled output.
    if (p.exitCode() != 0 || !m.hasMatch()) {
        fprintf(stderr, "the %s read of a process of its own failed: %s\n", side, qPrintable(out));
        std::exit(1);
    }
    // The work was done in the child and is missing from this process's CPU time, so the child's
    // own figure is handed to Stopwatch.
    Stopwatch::NoteCpuNsecs(m.captured(2).toLongLong());
    checksum += m.captured(3).toDouble();
    return m.captured(1).toLongLong();
}

// The child's side of firstReadOfAProcess. "cached" selects the data set and any other word the
// bare reader. The printed line must keep matching the pattern there; 17 significant digits carry
// a double over without loss.
int once(const char *side, const QString &path)
{
    double checksum = 0;
    // This clock spans the whole call, so unlike ns the CPU figure includes attaching and
    // detaching.
    Stopwatch cpu(Stopwatch::Clock::Cpu);
    const qint64 ns = qstrcmp(side, "cached") == 0 ? dataSetReadCached(path, checksum)
                                                   : bareRead(QFile::encodeName(path), checksum);
    const qint64 cpuNs = cpu.nsecsElapsed();
    printf("once ns=%lld cpu=%lld sum=%.17g\n", static_cast<long long>(ns), static_cast<long long>(cpuNs), checksum);
    return 0;
}

} // namespace

// Builds the database, times the three kinds of read and then the inserts, checks after each read
// figure that both sides saw the same data, and drops the database. Disagreeing sums end the run
// with status 1.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Handled before anything else, so that a child neither creates a database nor starts further
    // children.
    if (argc >= 4 && qstrcmp(argv[1], "once") == 0) {
        for (int i = 4; i < argc; ++i)
            if (qstrncmp(argv[i], "rows=", 5) == 0)
                gInsertRows = (gReadRows = std::max(2, atoi(argv[i] + 5))) / 2;
        return once(argv[2], QString::fromLocal8Bit(argv[3]));
    }
    bool readOnly = false;
    int count = 5;
    QString madePath;
    // Whatever is not a known word is taken as the number of pairs; atoi gives 0 for text that is
    // no number, which becomes one pair.
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "read") == 0)
            readOnly = true;
        else if (qstrncmp(argv[i], "rows=", 5) == 0)
            gInsertRows = (gReadRows = std::max(2, atoi(argv[i] + 5))) / 2;
        else if (qstrcmp(argv[i], "make") == 0 && i + 1 < argc)
            madePath = QString::fromLocal8Bit(argv[++i]);
        else
            count = std::max(1, atoi(argv[i]));
    }
    QTemporaryDir dir;
    if (!dir.isValid()) {
        fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString path = madePath.isEmpty() ? dir.filePath("bench.fdb") : madePath;
    // With "make" just the read table is wanted, so the tables for the inserts are not created.
    // The file lies where the caller asked, outside the temporary folder, and stays after the
    // return below.
    if (!madePath.isEmpty())
        readOnly = true;
    {
        FbAttachment att;
        att.CreateDatabase(path, "SYSDBA", "masterkey");
        ddl(att, QStringLiteral("create table LEITURA ") + QLatin1String(kColumns));
        // One table per side and pair, numbered as the insert steps below name them. Using a table
        // twice would fail on the primary key, since each insert run starts again at ID 1.
        for (int run = 0; !readOnly && run < count; ++run) {
            ddl(att, QStringLiteral("create table GRAVA_DATASET_%1 ").arg(run) + QLatin1String(kColumns));
            ddl(att, QStringLiteral("create table GRAVA_BARE_%1 ").arg(run) + QLatin1String(kColumns));
        }
        fill(att);
    }
    if (!madePath.isEmpty())
        return 0;
    const QByteArray bytes = QFile::encodeName(path);

    // The data set reads once one-way (the importers' and exports' forward pass, keeping only the
    // current record) and once cached (every record kept for a window to scroll back). Every
    // insert pair writes into fresh tables of its own.
    double sumBare = 0, sumOneWay = 0, sumCached = 0;
    bareRead(bytes, sumBare); // warms the page cache for both sides
    // Drops the warm-up's share, otherwise the bare side would have added up one read more than
    // the data set.
    sumBare = 0;
    const PairTimes oneWay = TimePairs(
        count, RatioKind::Time, [&](int) { return dataSetReadOneWay(path, sumOneWay); },
        [&](int) { return bareRead(bytes, sumBare); });
    ReportPairs("read", oneWay);
    // The sums run over all the pairs. They are compared relative to their size, one part in a
    // million, because adding floating-point values leaves small rounding differences.
    if (qAbs(sumBare - sumOneWay) > 1e-6 * qAbs(sumBare)) {
        fprintf(stderr, "the readers disagree: %f, %f\n", sumBare, sumOneWay);
        return 1;
    }
    const auto agree = [](double bare, double program) {
        if (qAbs(bare - program) <= 1e-6 * qAbs(bare))
            return true;
        fprintf(stderr, "the readers disagree: %f, %f\n", bare, program);
        return false;
    };
    // sumCached is still 0 here, so only the bare sum has to start afresh.
    sumBare = 0;
    const PairTimes cached = TimePairs(
        count, RatioKind::Time, [&](int) { return firstReadOfAProcess("cached", path, sumCached); },
        [&](int) { return firstReadOfAProcess("bare", path, sumBare); });
    ReportPairs("read-cached", cached);
    if (!agree(sumBare, sumCached))
        return 1;
    // Both sums now hold the reads made in the child processes and must be cleared before the next
    // comparison.
    sumBare = sumCached = 0;
    const PairTimes repeated = TimePairs(
        count, RatioKind::Time, [&](int) { return dataSetReadCached(path, sumCached); },
        [&](int) { return bareRead(bytes, sumBare); });
    ReportPairs("read-cached-repeat", repeated);
    if (!agree(sumBare, sumCached))
        return 1;
    // Stays 0 when the inserts are skipped, and the ratio line then shows insert=0.00.
    double insert = 0;
    if (!readOnly) {
        const PairTimes inserted = TimePairs(
            count, RatioKind::Time,
            [&](int i) { return dataSetInsert(path, QStringLiteral("GRAVA_DATASET_%1").arg(i)); },
            [&](int i) { return bareInsert(bytes, "GRAVA_BARE_" + QByteArray::number(i)); });
        ReportPairs("insert", inserted);
        insert = inserted.median();
    }
    printf("ratio read=%.2f read_cached=%.2f read_cached_repeat=%.2f insert=%.2f\n", oneWay.median(), cached.median(),
           repeated.median(), insert);
    {
        // The attachment that created the database is gone by now, so dropping it takes a new
        // connection.
        FbAttachment att;
        att.Connect(path, {"user_name=SYSDBA", "password=masterkey"});
        att.DropDatabase();
    }
    FigureBounds bounds;
    // The first cached read is the one figure with a limit: its median may be at most 1.3 times
    // the bare time. The other ratios are printed without affecting the exit status.
    bounds.AtMost("read_cached", cached.median(), 1.3);
    return bounds.Finish();
}
