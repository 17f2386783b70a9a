#include "platform/fb/fb_statement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/formats.h"
#include "platform/core/win1252.h"
#include "platform/fb/fb_internal_p.h"
#include "platform/fb/fb_sql_params_p.h"
#include "platform/fb/fb_trace.h"
#include "platform/fb/fb_trace_p.h"

namespace tarvix {
namespace {

constexpr int kMjdToJulian = 2400001; // ISC_DATE counts days from 17/11/1858
constexpr unsigned short kSegmentSize = 32 * 1024;

class SqlDa {
public:
    void Alloc(int n)
    {
        n = std::max(n, 1);
        mem_.reset(new char[XSQLDA_LENGTH(n)]());
        da_ = reinterpret_cast<XSQLDA *>(mem_.get());
        da_->version = SQLDA_VERSION1;
        da_->sqln = short(n);
    }
    XSQLDA *get() const { return da_; }
    XSQLVAR &var(int i) const { return da_->sqlvar[i]; }
    int count() const { return da_ ? da_->sqld : 0; }

private:
    std::unique_ptr<char[]> mem_;
    XSQLDA *da_ = nullptr;
};

struct ParamValue {
    enum Kind { Null, Text, Bytes, Int64, Double, Scaled, Bool, Date, Time, Timestamp };
    Kind kind = Null;
    union {
        qint64 i;
        double d;
        ISC_DATE date;
        ISC_TIME time;
        ISC_TIMESTAMP ts;
        FB_BOOLEAN b;
    };
    QByteArray bytes; // Bytes
    QString text;     // Text
    ParamValue() : i(0) {}
};

struct Described {
    short sqltype, subtype, scale, len;
};

struct MarkerScratch {
    ISC_QUAD blob{};
    short ind = 0;
    qint64 zero = 0;
    QByteArray converted;
};

int baseType(const XSQLVAR &v)
{
    return v.sqltype & ~1;
}

bool isTextType(int t)
{
    return t == SQL_TEXT || t == SQL_VARYING;
}

qint64 pow10(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

FbStatementType mapType(int t)
{
    switch (t) {
    case isc_info_sql_stmt_select: return FbStatementType::Select;
    case isc_info_sql_stmt_select_for_upd: return FbStatementType::SelectForUpdate;
    case isc_info_sql_stmt_insert: return FbStatementType::Insert;
    case isc_info_sql_stmt_update: return FbStatementType::Update;
    case isc_info_sql_stmt_delete: return FbStatementType::Delete;
    case isc_info_sql_stmt_ddl: return FbStatementType::Ddl;
    case isc_info_sql_stmt_exec_procedure: return FbStatementType::ExecProcedure;
    case isc_info_sql_stmt_start_trans: return FbStatementType::StartTransaction;
    case isc_info_sql_stmt_commit: return FbStatementType::Commit;
    case isc_info_sql_stmt_rollback: return FbStatementType::Rollback;
    case isc_info_sql_stmt_set_generator: return FbStatementType::SetGenerator;
    case isc_info_sql_stmt_savepoint: return FbStatementType::Savepoint;
    default: return FbStatementType::Other;
    }
}

EDatabaseError convertError(const FbColumnInfo &c, const char *target)
{
    return EDatabaseError(QStringLiteral("Não é possível converter a coluna %1 para %2.")
                              .arg(c.alias, QLatin1String(target)));
}

} // namespace

struct FbStatement::Impl {
    FbStatement *self = nullptr;
    FbTransaction *transaction = nullptr;
    FbAttachment *owner = nullptr; // the attachment the handle lives on
    isc_stmt_handle handle = 0;
    bool paramCheck = true;
    bool prepared = false;
    QString sql;
    FbStatementType type = FbStatementType::Unknown;

    QStringList names;
    std::vector<int> markers;
    std::vector<ParamValue> values;
    std::vector<Described> described;
    std::vector<MarkerScratch> scratch;
    SqlDa in;

    SqlDa out;
    std::vector<qint64> outBuffer;
    std::vector<short> outNull;
    std::vector<FbColumnInfo> columns;

    bool cursorOpen = false;
    bool eof = false;
    bool singletonPending = false;
    bool singletonDone = false;
    qint64 fetched = 0;

    isc_db_handle *db() const { return &owner->d_->handle; }
    isc_tr_handle *tr() const { return &transaction->d_->handle; }
    const FbAttachment::Impl &att() const { return *owner->d_; }

    void requireActive() const
    {
        if (!transaction)
            throw EDatabaseError(QStringLiteral("O comando não tem transação."));
        if (!transaction->InTransaction())
            throw EDatabaseError(QStringLiteral("A transação não está ativa."));
    }

    const XSQLVAR &column(int i) const
    {
        if (i < 0 || i >= out.count())
            throw EDatabaseError(QStringLiteral("Coluna %1 fora do intervalo.").arg(i));
        return out.var(i);
    }

    bool isNull(const XSQLVAR &v) const { return (v.sqltype & 1) && *v.sqlind < 0; }

    qint64 rawInt(const XSQLVAR &v) const
    {
        switch (baseType(v)) {
        case SQL_SHORT: return *reinterpret_cast<const ISC_SHORT *>(v.sqldata);
        case SQL_LONG: return *reinterpret_cast<const ISC_LONG *>(v.sqldata);
        default: return *reinterpret_cast<const ISC_INT64 *>(v.sqldata);
        }
    }

    QByteArrayView text(const XSQLVAR &v) const
    {
        if (baseType(v) == SQL_VARYING) {
            const auto len = *reinterpret_cast<const unsigned short *>(v.sqldata);
            return QByteArrayView(v.sqldata + 2, len);
        }
        return QByteArrayView(v.sqldata, v.sqllen);
    }

    QByteArray readBlob(const ISC_QUAD &id) const
    {
        requireActive();
        ISC_STATUS_ARRAY status;
        isc_blob_handle blob = 0;
        ISC_QUAD blobId = id;
        isc_open_blob2(status, db(), tr(), &blob, &blobId, 0, nullptr);
        EFbError::Check(status);
        QByteArray data;
        char item = isc_info_blob_total_length;
        char info[32] = {};
        if (isc_blob_info(status, &blob, 1, &item, sizeof info, info) == 0 &&
            info[0] == isc_info_blob_total_length) {
            const short len = short(isc_vax_integer(info + 1, 2));
            data.reserve(isc_vax_integer(info + 3, len));
        }
        char segment[kSegmentSize];
        for (;;) {
            unsigned short got = 0;
            const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof segment, segment);
            if (rc != 0 && rc != isc_segment) {
                if (rc == isc_segstr_eof)
                    break;
                const EFbError error = EFbError::FromStatus(status);
                isc_close_blob(status, &blob);
                throw error;
            }
            data.append(segment, got);
        }
        isc_close_blob(status, &blob);
        return data;
    }

    ISC_QUAD writeBlob(const QByteArray &data) const
    {
        ISC_STATUS_ARRAY status;
        isc_blob_handle blob = 0;
        ISC_QUAD id{};
        isc_create_blob2(status, db(), tr(), &blob, &id, 0, nullptr);
        EFbError::Check(status);
        for (qsizetype pos = 0; pos < data.size(); pos += kSegmentSize) {
            const auto len = static_cast<unsigned short>(std::min<qsizetype>(kSegmentSize, data.size() - pos));
            isc_put_segment(status, &blob, len, data.constData() + pos);
            if (status[0] == isc_arg_gds && status[1] != 0) {
                const EFbError error = EFbError::FromStatus(status);
                isc_cancel_blob(status, &blob);
                throw error;
            }
        }
        isc_close_blob(status, &blob);
        EFbError::Check(status);
        return id;
    }

    void bindMarker(int m);
    QString paramText(int index) const;
    void prepare(const QString &text);
    void dropHandle();
};

void FbStatement::Impl::dropHandle()
{
    if (handle && owner && owner->Connected()) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &handle, DSQL_drop);
    }
    handle = 0;
    prepared = false;
    cursorOpen = false;
    singletonPending = false;
    singletonDone = false;
}

void FbStatement::Impl::prepare(const QString &text)
{
    if (!transaction)
        throw EDatabaseError(QStringLiteral("O comando não tem transação."));
    FbAttachment *attachment = transaction->Attachment();
    if (!attachment || !attachment->Connected())
        throw EDatabaseError(QStringLiteral("Banco de dados não conectado."));

    if (owner != attachment) {
        dropHandle();
        if (owner) {
            auto &list = owner->d_->statements;
            list.erase(std::remove(list.begin(), list.end(), self), list.end());
        }
        owner = attachment;
        owner->d_->statements.push_back(self);
    }
    ISC_STATUS_ARRAY status;
    prepared = false;
    if (!handle) {
        isc_dsql_allocate_statement(status, &attachment->d_->handle, &handle);
        EFbError::Check(status);
    }

    // Keep the values already given when the same text is prepared again.
    std::vector<std::pair<QString, ParamValue>> keep;
    if (text == sql)
        for (size_t i = 0; i < values.size(); ++i)
            keep.emplace_back(names[int(i)], values[i]);

    sql = text;
    fb::ParsedSql parsed;
    if (paramCheck)
        parsed = fb::ParseSqlParams(text);
    else
        parsed.sql = text;

    // The engine prepares only inside a transaction; the handle outlives it, so an inactive
    // one is stood in for by a short read-only transaction.
    struct PrepareTransaction {
        isc_tr_handle handle = 0;
        ~PrepareTransaction()
        {
            ISC_STATUS_ARRAY ignored;
            if (handle)
                isc_commit_transaction(ignored, &handle);
        }
    } standIn;
    isc_tr_handle *prepareTr = tr();
    if (!*prepareTr) {
        static const char kTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                    isc_tpb_rec_version, isc_tpb_nowait};
        isc_start_transaction(status, &standIn.handle, 1, &attachment->d_->handle, sizeof kTpb, kTpb);
        EFbError::Check(status);
        prepareTr = &standIn.handle;
    }

    const QByteArray bytes = att().EncodeText(parsed.sql);
    out.Alloc(32);
    isc_dsql_prepare(status, prepareTr, &handle, 0, bytes.constData(), SQL_DIALECT_V6, out.get());
    EFbError::Check(status, text);
    if (out.get()->sqld > out.get()->sqln) {
        out.Alloc(out.get()->sqld);
        isc_dsql_describe(status, &handle, SQL_DIALECT_V6, out.get());
        EFbError::Check(status, text);
    }

    char item = isc_info_sql_stmt_type;
    char info[16] = {};
    isc_dsql_sql_info(status, &handle, 1, &item, sizeof info, info);
    EFbError::Check(status, text);
    type = info[0] == isc_info_sql_stmt_type
               ? mapType(isc_vax_integer(info + 3, short(isc_vax_integer(info + 1, 2))))
               : FbStatementType::Unknown;

    in.Alloc(std::max<int>(1, int(parsed.markers.size())));
    isc_dsql_describe_bind(status, &handle, SQL_DIALECT_V6, in.get());
    EFbError::Check(status, text);
    if (in.get()->sqld > in.get()->sqln) {
        in.Alloc(in.get()->sqld);
        isc_dsql_describe_bind(status, &handle, SQL_DIALECT_V6, in.get());
        EFbError::Check(status, text);
    }
    const int inCount = in.count();
    if (!paramCheck) {
        for (int i = 0; i < inCount; ++i) {
            parsed.names.append(QString());
            parsed.markers.push_back(i);
        }
    } else if (int(parsed.markers.size()) != inCount) {
        throw EDatabaseError(
            QStringLiteral("O comando tem %1 parâmetros, mas o banco de dados espera %2.")
                .arg(parsed.markers.size())
                .arg(inCount),
            text);
    }
    names = parsed.names;
    markers = std::move(parsed.markers);
    values.assign(size_t(names.size()), ParamValue());
    for (auto &[name, value] : keep) {
        const qsizetype at = names.indexOf(name);
        if (at >= 0 && !name.isEmpty())
            values[size_t(at)] = value;
    }
    described.resize(size_t(inCount));
    scratch.assign(size_t(inCount), MarkerScratch());
    for (int i = 0; i < inCount; ++i) {
        const XSQLVAR &v = in.var(i);
        described[size_t(i)] = {short(v.sqltype & ~1), v.sqlsubtype, v.sqlscale, v.sqllen};
    }

    // One buffer for the whole row, laid out once: fetching then writes in place.
    const int outCount = out.count();
    size_t total = 0;
    std::vector<size_t> offsets(static_cast<size_t>(outCount));
    for (int i = 0; i < outCount; ++i) {
        const XSQLVAR &v = out.var(i);
        offsets[size_t(i)] = total;
        const size_t size = size_t(v.sqllen) + (baseType(v) == SQL_VARYING ? 2 : 0);
        total += (std::max<size_t>(size, 1) + 7) & ~size_t(7);
    }
    outBuffer.assign(total / 8 + 1, 0);
    outNull.assign(size_t(outCount), -1);
    columns.assign(size_t(outCount), FbColumnInfo());
    char *base = reinterpret_cast<char *>(outBuffer.data());
    for (int i = 0; i < outCount; ++i) {
        XSQLVAR &v = out.var(i);
        v.sqldata = base + offsets[size_t(i)];
        v.sqlind = &outNull[size_t(i)];
        FbColumnInfo &c = columns[size_t(i)];
        c.name = att().DecodeText(v.sqlname, v.sqlname_length);
        c.alias = att().DecodeText(v.aliasname, v.aliasname_length);
        c.relation = att().DecodeText(v.relname, v.relname_length);
        c.owner = att().DecodeText(v.ownname, v.ownname_length);
        c.sqlType = baseType(v);
        c.subType = v.sqlsubtype;
        c.scale = v.sqlscale;
        c.length = v.sqllen;
        c.nullable = v.sqltype & 1;
        if (c.alias.isEmpty())
            c.alias = c.name;
    }

    prepared = true;
}

void FbStatement::Impl::bindMarker(int m)
{
    XSQLVAR &v = in.var(m);
    const Described &want = described[size_t(m)];
    ParamValue &p = values[size_t(markers[size_t(m)])];
    MarkerScratch &s = scratch[size_t(m)];
    v.sqlind = &s.ind;
    s.ind = 0;
    v.sqlscale = 0;

    if (p.kind == ParamValue::Null) {
        s.ind = -1;
        v.sqltype = SQL_LONG | 1;
        v.sqllen = sizeof(ISC_LONG);
        v.sqldata = reinterpret_cast<char *>(&s.zero);
        return;
    }

    if (want.sqltype == SQL_BLOB) {
        const QByteArray *data = &p.bytes;
        if (p.kind != ParamValue::Bytes) {
            s.converted = att().EncodeText(p.kind == ParamValue::Text ? p.text : paramText(markers[size_t(m)]));
            data = &s.converted;
        }
        s.blob = writeBlob(*data);
        v.sqltype = SQL_BLOB | 1;
        v.sqlsubtype = want.subtype;
        v.sqllen = sizeof(ISC_QUAD);
        v.sqldata = reinterpret_cast<char *>(&s.blob);
        return;
    }

    switch (p.kind) {
    case ParamValue::Text:
    case ParamValue::Bytes: {
        const QByteArray *data = &p.bytes;
        if (p.kind == ParamValue::Text) {
            s.converted = att().EncodeText(p.text);
            data = &s.converted;
        }
        if (data->size() > 32765)
            throw EDatabaseError(QStringLiteral("Valor longo demais para o parâmetro %1.")
                                     .arg(names[markers[size_t(m)]]));
        v.sqltype = SQL_TEXT | 1;
        v.sqlsubtype = isTextType(want.sqltype) ? want.subtype : 0;
        v.sqllen = short(data->size());
        v.sqldata = const_cast<char *>(data->constData());
        break;
    }
    case ParamValue::Int64:
    case ParamValue::Scaled:
        v.sqltype = SQL_INT64 | 1;
        v.sqlscale = p.kind == ParamValue::Scaled ? -4 : 0;
        v.sqllen = sizeof(ISC_INT64);
        v.sqldata = reinterpret_cast<char *>(&p.i);
        break;
    case ParamValue::Double:
        v.sqltype = SQL_DOUBLE | 1;
        v.sqllen = sizeof(double);
        v.sqldata = reinterpret_cast<char *>(&p.d);
        break;
    case ParamValue::Bool:
        if (want.sqltype == SQL_BOOLEAN) {
            v.sqltype = SQL_BOOLEAN | 1;
            v.sqllen = sizeof(FB_BOOLEAN);
            v.sqldata = reinterpret_cast<char *>(&p.b);
        } else {
            s.zero = p.b ? 1 : 0;
            v.sqltype = SQL_INT64 | 1;
            v.sqllen = sizeof(ISC_INT64);
            v.sqldata = reinterpret_cast<char *>(&s.zero);
        }
        break;
    case ParamValue::Date:
        v.sqltype = SQL_TYPE_DATE | 1;
        v.sqllen = sizeof(ISC_DATE);
        v.sqldata = reinterpret_cast<char *>(&p.date);
        break;
    case ParamValue::Time:
        v.sqltype = SQL_TYPE_TIME | 1;
        v.sqllen = sizeof(ISC_TIME);
        v.sqldata = reinterpret_cast<char *>(&p.time);
        break;
    case ParamValue::Timestamp:
        v.sqltype = SQL_TIMESTAMP | 1;
        v.sqllen = sizeof(ISC_TIMESTAMP);
        v.sqldata = reinterpret_cast<char *>(&p.ts);
        break;
    case ParamValue::Null:
        break;
    }
}

QString FbStatement::Impl::paramText(int index) const
{
    const ParamValue &p = values[size_t(index)];
    switch (p.kind) {
    case ParamValue::Null: return QStringLiteral("NULL");
    case ParamValue::Text: return p.text;
    case ParamValue::Bytes: return QStringLiteral("<BLOB %1 bytes>").arg(p.bytes.size());
    case ParamValue::Int64: return QString::number(p.i);
    case ParamValue::Scaled: return Currency::FromRaw(p.i).ToPlainText();
    case ParamValue::Double: return QString::number(p.d, 'g', 17);
    case ParamValue::Bool: return p.b ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case ParamValue::Date:
        return QDate::fromJulianDay(p.date + kMjdToJulian).toString(QStringLiteral("yyyy-MM-dd"));
    case ParamValue::Time:
        return QTime::fromMSecsSinceStartOfDay(int(p.time / 10)).toString(QStringLiteral("HH:mm:ss.zzz"));
    case ParamValue::Timestamp:
        return QDate::fromJulianDay(p.ts.timestamp_date + kMjdToJulian).toString(QStringLiteral("yyyy-MM-dd")) +
               QLatin1Char(' ') +
               QTime::fromMSecsSinceStartOfDay(int(p.ts.timestamp_time / 10)).toString(QStringLiteral("HH:mm:ss.zzz"));
    }
    return {};
}

// ---------------------------------------------------------------------------------------

FbStatement::FbStatement(FbTransaction *transaction) : d_(std::make_unique<Impl>())
{
    d_->self = this;
    SetTransaction(transaction);
}

FbStatement::~FbStatement()
{
    try {
        Close();
    } catch (...) {
        // The cursor dies with the handle below.
    }
    d_->dropHandle();
    if (d_->owner) {
        auto &list = d_->owner->d_->statements;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    if (d_->transaction) {
        auto &list = d_->transaction->d_->statements;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void FbStatement::DetachFromAttachment()
{
    try {
        Close();
    } catch (...) {
        // The attachment is going away; its cursors go with it.
    }
    d_->dropHandle();
    if (d_->owner) {
        auto &list = d_->owner->d_->statements;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        d_->owner = nullptr;
    }
}

void FbStatement::CloseForTransactionEnd()
{
    try {
        Close();
    } catch (...) {
        // Ending the transaction closes the cursor on the server anyway.
        d_->cursorOpen = false;
    }
}

void FbStatement::ForgetTransaction()
{
    d_->cursorOpen = false;
    d_->singletonPending = false;
    d_->transaction = nullptr;
}

FbTransaction *FbStatement::Transaction() const
{
    return d_->transaction;
}

void FbStatement::SetTransaction(FbTransaction *transaction)
{
    if (transaction == d_->transaction)
        return;
    Close();
    if (d_->transaction) {
        auto &list = d_->transaction->d_->statements;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    d_->transaction = transaction;
    if (transaction)
        transaction->d_->statements.push_back(this);
    // A handle on another attachment cannot serve the new transaction.
    if (d_->owner && (!transaction || transaction->Attachment() != d_->owner))
        d_->prepared = false;
}

bool FbStatement::ParamCheck() const
{
    return d_->paramCheck;
}

void FbStatement::SetParamCheck(bool on)
{
    if (on != d_->paramCheck) {
        d_->paramCheck = on;
        d_->prepared = false;
    }
}

void FbStatement::Prepare(FbTransaction *transaction, const QString &sql)
{
    SetTransaction(transaction);
    Prepare(sql);
}

void FbStatement::Prepare(const QString &sql)
{
    Close();
    d_->prepare(sql);
}

void FbStatement::Unprepare()
{
    Close();
    d_->prepared = false;
}

bool FbStatement::Prepared() const
{
    return d_->prepared;
}

QString FbStatement::Sql() const
{
    return d_->sql;
}

FbStatementType FbStatement::StatementType() const
{
    return d_->prepared ? d_->type : FbStatementType::Unknown;
}

void FbStatement::Execute()
{
    d_->requireActive();
    // A handle left on another attachment (the transaction moved) is prepared again.
    if (!d_->prepared || d_->owner != d_->transaction->Attachment()) {
        if (d_->sql.isEmpty())
            throw EDatabaseError(QStringLiteral("O comando não foi preparado."));
        Prepare(d_->sql);
    }
    Close();

    if (fb::TraceHookInstalled()) {
        QStringList texts;
        for (int i = 0; i < d_->names.size(); ++i) {
            const QString name = d_->names[i].isEmpty() ? QStringLiteral("?%1").arg(i + 1) : d_->names[i];
            texts.append(name + QStringLiteral(" = ") +
                         (IsSecretParamName(name) ? QStringLiteral("*****") : d_->paramText(i)));
        }
        fb::CallTraceHook(d_->sql, texts);
    }

    for (int m = 0; m < int(d_->markers.size()); ++m)
        d_->bindMarker(m);
    XSQLDA *in = d_->markers.empty() ? nullptr : d_->in.get();

    ISC_STATUS_ARRAY status;
    d_->fetched = 0;
    const bool select = d_->type == FbStatementType::Select || d_->type == FbStatementType::SelectForUpdate;
    if (select) {
        isc_dsql_execute(status, d_->tr(), &d_->handle, SQL_DIALECT_V6, in);
        EFbError::Check(status, d_->sql);
        d_->cursorOpen = true;
        d_->eof = false;
    } else if (d_->out.count() > 0) {
        isc_dsql_execute2(status, d_->tr(), &d_->handle, SQL_DIALECT_V6, in, d_->out.get());
        EFbError::Check(status, d_->sql);
        d_->singletonPending = true;
        d_->eof = false;
    } else {
        isc_dsql_execute(status, d_->tr(), &d_->handle, SQL_DIALECT_V6, in);
        EFbError::Check(status, d_->sql);
    }
}

bool FbStatement::Fetch()
{
    if (d_->singletonPending) {
        d_->singletonPending = false;
        d_->singletonDone = true;
        d_->fetched = 1;
        return true;
    }
    if (d_->singletonDone) {
        d_->eof = true;
        return false;
    }
    if (!d_->cursorOpen)
        throw EDatabaseError(QStringLiteral("O cursor não está aberto."));
    if (d_->eof)
        return false;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc = isc_dsql_fetch(status, &d_->handle, SQL_DIALECT_V6, d_->out.get());
    if (rc == 100) {
        d_->eof = true;
        return false;
    }
    EFbError::Check(status, d_->sql);
    ++d_->fetched;
    return true;
}

bool FbStatement::CursorOpen() const
{
    return d_->cursorOpen;
}

bool FbStatement::Eof() const
{
    return d_->eof;
}

void FbStatement::Close()
{
    d_->singletonPending = false;
    d_->singletonDone = false;
    if (!d_->cursorOpen)
        return;
    d_->cursorOpen = false;
    d_->eof = false;
    ISC_STATUS_ARRAY status;
    isc_dsql_free_statement(status, &d_->handle, DSQL_close);
    // A cursor that its transaction already closed needs no report.
    if (d_->transaction && d_->transaction->InTransaction())
        EFbError::Check(status, d_->sql);
}

qint64 FbStatement::RowsAffected() const
{
    if (!d_->prepared)
        return -1;
    ISC_STATUS_ARRAY status;
    char item = isc_info_sql_records;
    char info[128] = {};
    isc_stmt_handle h = d_->handle;
    isc_dsql_sql_info(status, &h, 1, &item, sizeof info, info);
    EFbError::Check(status);
    if (info[0] != isc_info_sql_records)
        return -1;
    qint64 counts[4] = {0, 0, 0, 0}; // select, insert, update, delete
    const char *p = info + 3;
    const char *end = info + sizeof info;
    while (p < end && *p != isc_info_end) {
        const char tag = *p;
        const short len = short(isc_vax_integer(p + 1, 2));
        const qint64 value = isc_portable_integer(reinterpret_cast<const ISC_UCHAR *>(p + 3), len);
        switch (tag) {
        case isc_info_req_select_count: counts[0] = value; break;
        case isc_info_req_insert_count: counts[1] = value; break;
        case isc_info_req_update_count: counts[2] = value; break;
        case isc_info_req_delete_count: counts[3] = value; break;
        default: break;
        }
        p += 3 + len;
    }
    switch (d_->type) {
    case FbStatementType::Select:
    case FbStatementType::SelectForUpdate: return d_->fetched;
    case FbStatementType::Insert: return counts[1];
    case FbStatementType::Update: return counts[2];
    case FbStatementType::Delete: return counts[3];
    case FbStatementType::ExecProcedure:
    case FbStatementType::Other: return counts[1] + counts[2] + counts[3];
    default: return -1;
    }
}

// Parameters -----------------------------------------------------------------------------

int FbStatement::ParamCount() const
{
    return int(d_->names.size());
}

QStringList FbStatement::ParamNames() const
{
    return d_->names;
}

int FbStatement::ParamIndex(const QString &name) const
{
    for (int i = 0; i < d_->names.size(); ++i)
        if (!d_->names[i].isEmpty() && d_->names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void FbStatement::ClearParams()
{
    std::fill(d_->values.begin(), d_->values.end(), ParamValue());
}

namespace {
template <typename Impl>
ParamValue &slot(Impl &d, int index)
{
    if (index < 0 || index >= int(d.values.size()))
        throw EDatabaseError(QStringLiteral("Parâmetro %1 fora do intervalo.").arg(index));
    ParamValue &p = d.values[size_t(index)];
    p = ParamValue();
    return p;
}
} // namespace

void FbStatement::SetNull(int index)
{
    slot(*d_, index);
}

void FbStatement::SetString(int index, const QString &value)
{
    ParamValue &p = slot(*d_, index);
    p.kind = ParamValue::Text;
    p.text = value;
}

void FbStatement::SetInt64(int index, qint64 value)
{
    ParamValue &p = slot(*d_, index);
    p.kind = ParamValue::Int64;
    p.i = value;
}

void FbStatement::SetDouble(int index, double value)
{
    ParamValue &p = slot(*d_, index);
    p.kind = ParamValue::Double;
    p.d = value;
}

void FbStatement::SetCurrency(int index, Currency value)
{
    ParamValue &p = slot(*d_, index);
    p.kind = ParamValue::Scaled;
    p.i = value.Raw();
}

void FbStatement::SetBool(int index, bool value)
{
    ParamValue &p = slot(*d_, index);
    p.kind = ParamValue::Bool;
    p.b = value ? FB_TRUE : FB_FALSE;
}

void FbStatement::SetDate(int index, const QDate &value)
{
    ParamValue &p = slot(*d_, index);
    if (!value.isValid())
        return;
    p.kind = ParamValue::Date;
    p.date = ISC_DATE(value.toJulianDay() - kMjdToJulian);
}

void FbStatement::SetTime(int index, const QTime &value)
{
    ParamValue &p = slot(*d_, index);
    if (!value.isValid())
        return;
    p.kind = ParamValue::Time;
    p.time = ISC_TIME(value.msecsSinceStartOfDay()) * 10;
}

void FbStatement::SetDateTime(int index, const QDateTime &value)
{
    ParamValue &p = slot(*d_, index);
    if (!value.isValid())
        return;
    p.kind = ParamValue::Timestamp;
    p.ts.timestamp_date = ISC_DATE(value.date().toJulianDay() - kMjdToJulian);
    p.ts.timestamp_time = ISC_TIME(value.time().msecsSinceStartOfDay()) * 10;
}

void FbStatement::SetBlob(int index, const QByteArray &value)
{
    ParamValue &p = slot(*d_, index);
    p.kind = ParamValue::Bytes;
    p.bytes = value;
}

void FbStatement::SetVariant(int index, const QVariant &value)
{
    if (value.isNull() || !value.isValid()) {
        SetNull(index);
        return;
    }
    if (value.userType() == qMetaTypeId<Currency>()) {
        SetCurrency(index, value.value<Currency>());
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool: SetBool(index, value.toBool()); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: SetInt64(index, value.toLongLong()); break;
    case QMetaType::ULong:
    case QMetaType::ULongLong: SetInt64(index, qint64(value.toULongLong())); break;
    case QMetaType::Double:
    case QMetaType::Float: SetDouble(index, value.toDouble()); break;
    case QMetaType::QDate: SetDate(index, value.toDate()); break;
    case QMetaType::QTime: SetTime(index, value.toTime()); break;
    case QMetaType::QDateTime: SetDateTime(index, value.toDateTime()); break;
    case QMetaType::QByteArray: SetBlob(index, value.toByteArray()); break;
    default: SetString(index, value.toString()); break;
    }
}

namespace {
int requireParam(const FbStatement &s, const QString &name)
{
    const int index = s.ParamIndex(name);
    if (index < 0)
        throw EDatabaseError(QStringLiteral("Parâmetro %1 não encontrado.").arg(name));
    return index;
}
} // namespace

void FbStatement::SetNull(const QString &name) { SetNull(requireParam(*this, name)); }
void FbStatement::SetVariant(const QString &name, const QVariant &value) { SetVariant(requireParam(*this, name), value); }
void FbStatement::SetString(const QString &name, const QString &value) { SetString(requireParam(*this, name), value); }
void FbStatement::SetInt64(const QString &name, qint64 value) { SetInt64(requireParam(*this, name), value); }
void FbStatement::SetDouble(const QString &name, double value) { SetDouble(requireParam(*this, name), value); }
void FbStatement::SetCurrency(const QString &name, Currency value) { SetCurrency(requireParam(*this, name), value); }
void FbStatement::SetBool(const QString &name, bool value) { SetBool(requireParam(*this, name), value); }
void FbStatement::SetDate(const QString &name, const QDate &value) { SetDate(requireParam(*this, name), value); }
void FbStatement::SetTime(const QString &name, const QTime &value) { SetTime(requireParam(*this, name), value); }
void FbStatement::SetDateTime(const QString &name, const QDateTime &value) { SetDateTime(requireParam(*this, name), value); }
void FbStatement::SetBlob(const QString &name, const QByteArray &value) { SetBlob(requireParam(*this, name), value); }

// Columns --------------------------------------------------------------------------------

int FbStatement::ColumnCount() const
{
    return d_->prepared ? d_->out.count() : 0;
}

const FbColumnInfo &FbStatement::Column(int index) const
{
    d_->column(index);
    return d_->columns[size_t(index)];
}

QString FbStatement::ColumnName(int index) const { return Column(index).name; }
QString FbStatement::ColumnAlias(int index) const { return Column(index).alias; }
QString FbStatement::ColumnRelation(int index) const { return Column(index).relation; }

int FbStatement::ColumnIndex(const QString &aliasOrName) const
{
    const auto &cols = d_->columns;
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].alias == aliasOrName)
            return int(i);
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].alias.compare(aliasOrName, Qt::CaseInsensitive) == 0)
            return int(i);
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].name.compare(aliasOrName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool FbStatement::IsNull(int index) const
{
    return d_->isNull(d_->column(index));
}

qint64 FbStatement::AsInt64(int index) const
{
    const XSQLVAR &v = d_->column(index);
    if (d_->isNull(v))
        return 0;
    switch (baseType(v)) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        const qint64 raw = d_->rawInt(v);
        return v.sqlscale < 0 ? Currency::FromScaled(raw, -v.sqlscale).ToScaled(0) : raw;
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return std::llround(AsDouble(index));
    case SQL_BOOLEAN:
        return *v.sqldata ? 1 : 0;
    case SQL_TEXT:
    case SQL_VARYING: {
        bool ok = false;
        const qint64 value = AsString(index).trimmed().toLongLong(&ok);
        if (ok)
            return value;
        break;
    }
    default:
        break;
    }
    throw convertError(d_->columns[size_t(index)], "inteiro");
}

double FbStatement::AsDouble(int index) const
{
    const XSQLVAR &v = d_->column(index);
    if (d_->isNull(v))
        return 0;
    switch (baseType(v)) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return double(d_->rawInt(v)) / double(pow10(-v.sqlscale));
    case SQL_FLOAT: return *reinterpret_cast<const float *>(v.sqldata);
    case SQL_DOUBLE: return *reinterpret_cast<const double *>(v.sqldata);
    case SQL_BOOLEAN: return *v.sqldata ? 1 : 0;
    case SQL_TEXT:
    case SQL_VARYING: {
        bool ok = false;
        const double value = AsString(index).trimmed().toDouble(&ok);
        if (ok)
            return value;
        break;
    }
    default:
        break;
    }
    throw convertError(d_->columns[size_t(index)], "número");
}

Currency FbStatement::AsCurrency(int index) const
{
    const XSQLVAR &v = d_->column(index);
    if (d_->isNull(v))
        return Currency();
    switch (baseType(v)) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return Currency::FromScaled(d_->rawInt(v), -v.sqlscale);
    default:
        return Currency::FromDouble(AsDouble(index));
    }
}

bool FbStatement::AsBool(int index) const
{
    const XSQLVAR &v = d_->column(index);
    if (d_->isNull(v))
        return false;
    if (isTextType(baseType(v))) {
        const QString t = AsString(index).trimmed().toUpper();
        return t == QLatin1String("S") || t == QLatin1String("T") || t == QLatin1String("Y") ||
               t == QLatin1String("1") || t == QLatin1String("TRUE") || t == QLatin1String("SIM");
    }
    return AsInt64(index) != 0;
}

QString FbStatement::AsString(int index) const
{
    const XSQLVAR &v = d_->column(index);
    if (d_->isNull(v))
        return {};
    switch (baseType(v)) {
    case SQL_TEXT:
    case SQL_VARYING: {
        const QByteArrayView t = d_->text(v);
        return d_->att().DecodeText(t.data(), t.size());
    }
    case SQL_BLOB: {
        const QByteArray bytes = AsBytes(index);
        return d_->att().DecodeText(bytes.constData(), bytes.size());
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (v.sqlscale == 0)
            return QString::number(d_->rawInt(v));
        if (v.sqlscale >= -4)
            return CurrToStr(AsCurrency(index));
        return FloatToStr(AsDouble(index));
    case SQL_FLOAT:
    case SQL_DOUBLE: return FloatToStr(AsDouble(index));
    case SQL_TYPE_DATE: return DateToStr(AsDate(index));
    case SQL_TYPE_TIME: return TimeToStr(AsTime(index));
    case SQL_TIMESTAMP: return DateTimeToStr(AsDateTime(index));
    case SQL_BOOLEAN: return *v.sqldata ? QStringLiteral("True") : QStringLiteral("False");
    default: throw convertError(d_->columns[size_t(index)], "texto");
    }
}

QDate FbStatement::AsDate(int index) const
{
    const XSQLVAR &v = d_->column(index);
    if (d_->isNull(v))
        return {};
    switch (baseType(v)) {
    case SQL_TYPE_DATE:
        return QDate::fromJulianDay(*reinterpret_cast<const ISC_DATE *>(v.sqldata) + kMjdToJulian);
    case SQL_TIMESTAMP:
        return QDate::fromJulianDay(reinterpret_cast<const ISC_TIMESTAMP *>(v.sqldata)->timestamp_date +
                                    kMjdToJulian);
    case SQL_TEXT:
    case SQL_VARYING: {
        QDate date;
        const QString text = AsString(index).trimmed();
        if (TryStrToDate(text, date))
            return date;
        date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid())
            return date;
        break;
    }
    default:
        break;
    }
    throw convertError(d_->columns[size_t(index)], "data");
}

QTime FbStatement::AsTime(int index) const
{
    const XSQLVAR &v = d_->column(index);
    if (d_->isNull(v))
        return {};
    switch (baseType(v)) {
    case SQL_TYPE_TIME:
        return QTime::fromMSecsSinceStartOfDay(int(*reinterpret_cast<const ISC_TIME *>(v.sqldata) / 10));
    case SQL_TIMESTAMP:
        return QTime::fromMSecsSinceStartOfDay(
            int(reinterpret_cast<const ISC_TIMESTAMP *>(v.sqldata)->timestamp_time / 10));
    case SQL_TEXT:
    case SQL_VARYING: {
        QTime time;
        if (TryStrToTime(AsString(index).trimmed(), time))
            return time;
        break;
    }
    default:
        break;
    }
    throw convertError(d_->columns[size_t(index)], "hora");
}

QDateTime FbStatement::AsDateTime(int index) const
{
    const XSQLVAR &v = d_->column(index);
    if (d_->isNull(v))
        return {};
    switch (baseType(v)) {
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
        return QDateTime(AsDate(index), baseType(v) == SQL_TIMESTAMP ? AsTime(index) : QTime(0, 0), Qt::UTC);
    case SQL_TYPE_TIME:
        return QDateTime(QDate(1899, 12, 30), AsTime(index), Qt::UTC);
    case SQL_TEXT:
    case SQL_VARYING: {
        QDateTime value;
        if (TryStrToDateTime(AsString(index).trimmed(), value))
            return QDateTime(value.date(), value.time(), Qt::UTC);
        break;
    }
    default:
        break;
    }
    throw convertError(d_->columns[size_t(index)], "data e hora");
}

QByteArray FbStatement::AsBytes(int index) const
{
    const XSQLVAR &v = d_->column(index);
    if (d_->isNull(v))
        return {};
    switch (baseType(v)) {
    case SQL_TEXT:
    case SQL_VARYING: return d_->text(v).toByteArray();
    case SQL_BLOB: return d_->readBlob(*reinterpret_cast<const ISC_QUAD *>(v.sqldata));
    default: return d_->att().EncodeText(AsString(index));
    }
}

QByteArrayView FbStatement::RawText(int index) const
{
    const XSQLVAR &v = d_->column(index);
    if (d_->isNull(v) || !isTextType(baseType(v)))
        return {};
    return d_->text(v);
}

QVariant FbStatement::Value(int index) const
{
    const XSQLVAR &v = d_->column(index);
    if (d_->isNull(v))
        return {};
    switch (baseType(v)) {
    case SQL_TEXT:
    case SQL_VARYING: return AsString(index);
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (v.sqlscale < 0) {
            if (v.sqlscale >= -4)
                return QVariant::fromValue(AsCurrency(index));
            return AsDouble(index);
        }
        if (baseType(v) == SQL_INT64)
            return QVariant(qlonglong(d_->rawInt(v)));
        return QVariant(int(d_->rawInt(v)));
    case SQL_FLOAT:
    case SQL_DOUBLE: return AsDouble(index);
    case SQL_TYPE_DATE: return AsDate(index);
    case SQL_TYPE_TIME: return AsTime(index);
    case SQL_TIMESTAMP: return AsDateTime(index);
    case SQL_BOOLEAN: return bool(*v.sqldata);
    case SQL_BLOB:
        if (v.sqlsubtype == isc_blob_text)
            return AsString(index);
        return AsBytes(index);
    case SQL_NULL: return {};
    default: throw convertError(d_->columns[size_t(index)], "valor");
    }
}

} // namespace tarvix
