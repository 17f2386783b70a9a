// Times the office data set against the bare client library on an embedded database:
// (a) reading 200,000 rows of 10 columns, (b) inserting 100,000 rows in one transaction.
// Prints each pair with its ratio; the last line is "ratio read=X insert=Y".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <ibase.h>

#include "framework/data/cm_dataset.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "platform/core/currency.h"
#include "platform/core/win1252.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"

using namespace tarvix;

namespace {

constexpr int kReadRows = 200000;
constexpr int kInsertRows = 100000;
const char *kColumns = "(ID integer not null primary key, NOME varchar(60), CODIGO varchar(20), QTD integer, "
                       "GRANDE bigint, VALOR numeric(15,2), TAXA double precision, DIA date, MOMENTO timestamp, "
                       "SIGLA char(2))";

// The values of row i, the same for every writer.
struct RowValues {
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

void check(const ISC_STATUS *status, const char *what)
{
    if (status[0] == 1 && status[1]) {
        char text[512];
        const ISC_STATUS *p = status;
        fprintf(stderr, "%s failed:\n", what);
        while (fb_interpret(text, sizeof text, &p))
            fprintf(stderr, "  %s\n", text);
        std::exit(1);
    }
}

// ---------------------------------------------------------------- bare client library

struct Bare {
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    ISC_STATUS_ARRAY status{};

    explicit Bare(const QByteArray &path)
    {
        QByteArray dpb;
        dpb.append(char(isc_dpb_version1));
        auto add = [&](char tag, const QByteArray &v) {
            dpb.append(tag);
            dpb.append(char(v.size()));
            dpb.append(v);
        };
        add(isc_dpb_user_name, "SYSDBA");
        add(isc_dpb_password, "masterkey");
        add(isc_dpb_lc_ctype, "WIN1252");
        isc_attach_database(status, 0, path.constData(), &db, short(dpb.size()), dpb.constData());
        check(status, "attach");
    }
    ~Bare()
    {
        isc_detach_database(status, &db);
    }
    void start()
    {
        static char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                             isc_tpb_nowait};
        isc_start_transaction(status, &tr, 1, &db, short(sizeof tpb), tpb);
        check(status, "start");
    }
    void commit()
    {
        isc_commit_transaction(status, &tr);
        check(status, "commit");
    }
};

XSQLDA *allocDa(int n)
{
    auto *da = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(n)));
    da->version = SQLDA_VERSION1;
    da->sqln = short(n);
    return da;
}

// Buffers for the columns a describe gave.
void allocBuffers(XSQLDA *da, std::vector<std::vector<char>> &data, std::vector<short> &nulls)
{
    data.resize(size_t(da->sqld));
    nulls.resize(size_t(da->sqld));
    for (int i = 0; i < da->sqld; ++i) {
        XSQLVAR &v = da->sqlvar[i];
        const int type = v.sqltype & ~1;
        size_t size = size_t(v.sqllen);
        if (type == SQL_VARYING)
            size += 2;
        data[size_t(i)].assign(size + 8, 0);
        v.sqldata = data[size_t(i)].data();
        v.sqlind = &nulls[size_t(i)];
    }
}

QDate fromSqlDate(ISC_DATE d)
{
    // ISC dates count days from 17 November 1858 (the modified Julian day 0).
    return QDate::fromJulianDay(qint64(d) + 2400001);
}

qint64 bareRead(const QByteArray &path, double &checksum)
{
    Bare b(path);
    QElapsedTimer timer;
    timer.start();
    b.start();
    isc_stmt_handle st = 0;
    isc_dsql_allocate_statement(b.status, &b.db, &st);
    check(b.status, "allocate");
    XSQLDA *out = allocDa(10);
    isc_dsql_prepare(b.status, &b.tr, &st, 0, "select * from LEITURA", 3, out);
    check(b.status, "prepare");
    std::vector<std::vector<char>> data;
    std::vector<short> nulls;
    allocBuffers(out, data, nulls);
    isc_dsql_execute(b.status, &b.tr, &st, 3, nullptr);
    check(b.status, "execute");
    while (isc_dsql_fetch(b.status, &st, 3, out) == 0) {
        for (int i = 0; i < out->sqld; ++i) {
            const XSQLVAR &v = out->sqlvar[i];
            if ((v.sqltype & 1) && *v.sqlind < 0)
                continue;
            switch (v.sqltype & ~1) {
            case SQL_VARYING: {
                const short len = *reinterpret_cast<const short *>(v.sqldata);
                const QString s = FromWin1252(v.sqldata + 2, len);
                checksum += s.size();
                break;
            }
            case SQL_TEXT: {
                const QString s = FromWin1252(v.sqldata, v.sqllen);
                checksum += s.size();
                break;
            }
            case SQL_LONG:
                if (v.sqlscale < 0)
                    checksum += Currency::FromScaled(*reinterpret_cast<const ISC_LONG *>(v.sqldata), -v.sqlscale).ToDouble();
                else
                    checksum += *reinterpret_cast<const ISC_LONG *>(v.sqldata);
                break;
            case SQL_INT64:
                if (v.sqlscale < 0)
                    checksum += Currency::FromScaled(*reinterpret_cast<const ISC_INT64 *>(v.sqldata), -v.sqlscale).ToDouble();
                else
                    checksum += double(*reinterpret_cast<const ISC_INT64 *>(v.sqldata));
                break;
            case SQL_DOUBLE: checksum += *reinterpret_cast<const double *>(v.sqldata); break;
            case SQL_TYPE_DATE:
                checksum += fromSqlDate(*reinterpret_cast<const ISC_DATE *>(v.sqldata)).day();
                break;
            case SQL_TIMESTAMP: {
                const auto *ts = reinterpret_cast<const ISC_TIMESTAMP *>(v.sqldata);
                const QDateTime dt(fromSqlDate(ts->timestamp_date),
                                   QTime::fromMSecsSinceStartOfDay(int(ts->timestamp_time / 10)), Qt::UTC);
                checksum += dt.time().second();
                break;
            }
            default: break;
            }
        }
    }
    isc_dsql_free_statement(b.status, &st, DSQL_drop);
    b.commit();
    std::free(out);
    return timer.nsecsElapsed();
}

qint64 bareInsert(const QByteArray &path)
{
    Bare b(path);
    QElapsedTimer timer;
    timer.start();
    b.start();
    isc_stmt_handle st = 0;
    isc_dsql_allocate_statement(b.status, &b.db, &st);
    XSQLDA *in = allocDa(10);
    isc_dsql_prepare(b.status, &b.tr, &st, 0, "insert into GRAVA_BARE values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", 3,
                     nullptr);
    check(b.status, "prepare insert");
    isc_dsql_describe_bind(b.status, &st, 1, in);
    check(b.status, "describe bind");
    std::vector<std::vector<char>> data;
    std::vector<short> nulls;
    allocBuffers(in, data, nulls);
    for (int i = 0; i < in->sqld; ++i)
        in->sqlvar[i].sqltype |= 1;
    auto setText = [&](int col, const QString &text) {
        XSQLVAR &v = in->sqlvar[col];
        const QByteArray bytes = ToWin1252(text);
        const short len = short(qMin<qsizetype>(bytes.size(), v.sqllen));
        if ((v.sqltype & ~1) == SQL_VARYING) {
            std::memcpy(v.sqldata, &len, 2);
            std::memcpy(v.sqldata + 2, bytes.constData(), size_t(len));
        } else {
            std::memset(v.sqldata, ' ', size_t(v.sqllen));
            std::memcpy(v.sqldata, bytes.constData(), size_t(len));
        }
        *v.sqlind = 0;
    };
    auto set = [&](int col, const void *value, size_t size) {
        std::memcpy(in->sqlvar[col].sqldata, value, size);
        *in->sqlvar[col].sqlind = 0;
    };
    for (int i = 1; i <= kInsertRows; ++i) {
        const RowValues r = rowValues(i);
        const ISC_LONG id = r.id, qtd = r.qtd;
        const ISC_INT64 grande = r.grande, valor = r.valor.ToScaled(2);
        const ISC_DATE dia = ISC_DATE(r.dia.toJulianDay() - 2400001);
        ISC_TIMESTAMP momento;
        momento.timestamp_date = ISC_DATE(r.momento.date().toJulianDay() - 2400001);
        momento.timestamp_time = ISC_TIME(r.momento.time().msecsSinceStartOfDay() * 10);
        set(0, &id, sizeof id);
        setText(1, r.nome);
        setText(2, r.codigo);
        set(3, &qtd, sizeof qtd);
        set(4, &grande, sizeof grande);
        set(5, &valor, sizeof valor);
        set(6, &r.taxa, sizeof r.taxa);
        set(7, &dia, sizeof dia);
        set(8, &momento, sizeof momento);
        setText(9, r.sigla);
        isc_dsql_execute(b.status, &b.tr, &st, 3, in);
        check(b.status, "insert");
    }
    isc_dsql_free_statement(b.status, &st, DSQL_drop);
    b.commit();
    std::free(in);
    return timer.nsecsElapsed();
}

// ---------------------------------------------------------------- the office data set

struct Office {
    TOrvIBDatabase database;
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

qint64 dataSetRead(const QString &path, double &checksum, bool forwardOnly = false)
{
    Office o(path);
    o.database.Open();
    QElapsedTimer timer;
    timer.start();
    TCmDataSet ds;
    ds.SetDatabase(&o.database);
    ds.SetTransaction(&o.tr);
    ds.SetSelectSQL("select * from LEITURA");
    ds.SetUniDirectional(forwardOnly);
    ds.Open();
    const QList<TField *> fields = ds.Fields();
    while (!ds.Eof()) {
        for (TField *f : fields) {
            if (f->IsNull())
                continue;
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

qint64 dataSetInsert(const QString &path)
{
    Office o(path);
    o.database.Open();
    QElapsedTimer timer;
    timer.start();
    TCmDataSet ds;
    ds.SetDatabase(&o.database);
    ds.SetTransaction(&o.tr);
    ds.SetSelectSQL("select * from GRAVA_DATASET where 1 = 0");
    ds.SetInsertSQL("insert into GRAVA_DATASET (ID, NOME, CODIGO, QTD, GRANDE, VALOR, TAXA, DIA, MOMENTO, SIGLA) "
                    "values (:ID, :NOME, :CODIGO, :QTD, :GRANDE, :VALOR, :TAXA, :DIA, :MOMENTO, :SIGLA)");
    ds.Open();
    TField *f[10];
    for (int i = 0; i < 10; ++i)
        f[i] = ds.Fields()[i];
    for (int i = 1; i <= kInsertRows; ++i) {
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

void fill(FbAttachment &att)
{
    FbTransaction tr(&att, {"read_committed", "rec_version", "nowait"});
    tr.Start();
    FbStatement st(&tr);
    st.Prepare("insert into LEITURA values (:ID, :NOME, :CODIGO, :QTD, :GRANDE, :VALOR, :TAXA, :DIA, :MOMENTO, :SIGLA)");
    for (int i = 1; i <= kReadRows; ++i) {
        const RowValues r = rowValues(i);
        st.SetInt64(0, r.id);
        st.SetString(1, r.nome);
        st.SetString(2, r.codigo);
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

void ddl(FbAttachment &att, const QString &sql)
{
    FbTransaction tr(&att);
    tr.Start();
    FbStatement st(&tr);
    st.Prepare(sql);
    st.Execute();
    tr.Commit();
}

void report(const char *what, qint64 dataSet, qint64 bare)
{
    printf("%-11s data set %8.1f ms   bare %8.1f ms   ratio %.2f\n", what, dataSet / 1e6, bare / 1e6,
           double(dataSet) / double(bare));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString path = dir.filePath("bench.fdb");
    {
        FbAttachment att;
        att.CreateDatabase(path, "SYSDBA", "masterkey");
        ddl(att, QStringLiteral("create table LEITURA ") + QLatin1String(kColumns));
        ddl(att, QStringLiteral("create table GRAVA_DATASET ") + QLatin1String(kColumns));
        ddl(att, QStringLiteral("create table GRAVA_BARE ") + QLatin1String(kColumns));
        fill(att);
    }
    const QByteArray bytes = QFile::encodeName(path);

    // Best of three runs each, alternating, so that caches warm up for both alike. The data set
    // reads once one-way (the importers' and exports' forward pass, keeping only the current
    // record) and once cached (every record kept for a window to scroll back).
    double sumBare = 0, sumOneWay = 0, sumCached = 0;
    qint64 readBare = std::numeric_limits<qint64>::max(), readOneWay = readBare, readCached = readBare;
    for (int run = 0; run < 3; ++run) {
        readBare = std::min(readBare, bareRead(bytes, sumBare));
        readOneWay = std::min(readOneWay, dataSetRead(path, sumOneWay, true));
        readCached = std::min(readCached, dataSetRead(path, sumCached, false));
    }
    if (qAbs(sumBare - sumOneWay) > 1e-6 * qAbs(sumBare) || qAbs(sumBare - sumCached) > 1e-6 * qAbs(sumBare)) {
        fprintf(stderr, "the readers disagree: %f, %f, %f\n", sumBare, sumOneWay, sumCached);
        return 1;
    }
    // "read" alone skips the insert pair (for profiling the read path).
    const bool readOnly = argc > 1 && qstrcmp(argv[1], "read") == 0;
    const qint64 insertSet = readOnly ? 1 : dataSetInsert(path);
    const qint64 insertBare = readOnly ? 1 : bareInsert(bytes);

    report("read", readOneWay, readBare);
    report("read-cached", readCached, readBare);
    report("insert", insertSet, insertBare);
    printf("ratio read=%.2f insert=%.2f\n", double(readOneWay) / double(readBare), double(insertSet) / double(insertBare));
    {
        FbAttachment att;
        att.Connect(path, {"user_name=SYSDBA", "password=masterkey"});
        att.DropDatabase();
    }
    return 0;
}
