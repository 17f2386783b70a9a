/*
 * Runs one SQL statement through the Firebird client and converts values both ways. Prepare parses
 * the named parameters, has the engine describe markers and columns, and lays out the row buffer;
 * the setters store values, which ExecuteOnce turns into the input message through bindAll. Fetch
 * then overwrites the row buffer, and the column readers decode straight from it, so they give the
 * current row. A statement is listed in its transaction and its attachment, and leaves both lists
 * before it dies. Execute and Prepare go through the transaction's RunStatement, while Fetch
 * handles a lost connection itself.
 */
#include "platform/fb/fb_statement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/core/currency.h"
#include "platform/core/formats.h"
#include "platform/core/win1252.h"
#include "platform/core/win1252_p.h"
#include "platform/data/record_values.h"
#include "platform/data/values_p.h"
#include "platform/fb/fb_internal_p.h"
#include "platform/fb/fb_sql_params_p.h"
#include "platform/fb/fb_trace.h"
#include "platform/fb/fb_trace_p.h"
#include "platform/fb/record_holders.h"
#include "platform/fb/statement_work.h"

namespace tarvix {
namespace {

// Subtracting this from a Qt Julian day gives an ISC_DATE, and adding it goes back: 01/01/1970 is
// Julian day 2440588, stored as 40587.
constexpr int kMjdToJulian = 2400001; // ISC_DATE counts days from 17/11/1858
// Blob data moves in pieces of at most this size; it has to fit an unsigned short, the type in
// which the segment calls take a length.
constexpr unsigned short kSegmentSize = 32 * 1024;
// The longest text or byte value a parameter may carry outside a blob, in bytes; shapeFor refuses
// a longer one.
constexpr unsigned kMaxVarying = 32765;

// A parameter's value as the setters left it, before the form it travels in is chosen. The kind
// says which union member is live: Int64 and Scaled both use i, Scaled counting ten-thousandths,
// so 12.34 is 123400. Text and bytes sit outside the union because they own memory.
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

// Where one value sits in a message buffer and what it is there.
struct Slot {
    unsigned type = 0; // without the nullable bit
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charset = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

// The form a parameter travels in; the column's own form unless the value does not fit it.
struct Shape {
    unsigned type = 0;
    unsigned length = 0;
    int scale = 0;
    unsigned charset = 0;
    int subType = 0;
    // bindAll compares shapes to see whether a value keeps the described form and whether the last
    // built message can serve again, so a new field here counts in both tests.
    bool operator==(const Shape &) const = default;
};

// The engine's number of the UTF-8 character set, as it describes text columns.
constexpr unsigned kUtf8Charset = 4;

bool isTextType(unsigned t)
{
    return t == SQL_TEXT || t == SQL_VARYING;
}

bool isIntType(unsigned t)
{
    return t == SQL_SHORT || t == SQL_LONG || t == SQL_INT64;
}

// v * 10^n without overflow; false when it does not fit.
bool scaleUp(qint64 v, int n, qint64 &out)
{
    // 10^18 is the largest power of ten a qint64 holds.
    if (n > 18)
        return false;
    const qint64 f = PowerOfTen(n);
    // Dividing the limits avoids an overflowing product: with n = 18 the quotients are 9 and -9,
    // so 9 passes and 10 is refused. On refusal out keeps its value.
    if (v > std::numeric_limits<qint64>::max() / f || v < std::numeric_limits<qint64>::min() / f)
        return false;
    out = v * f;
    return true;
}

// Tested on the value already scaled, before writeInt narrows it: 40000 does not fit SQL_SHORT, so
// shapeFor sends it in a wider form. SQL_INT64 takes whatever a qint64 holds.
bool fitsInt(unsigned type, qint64 v)
{
    switch (type) {
    case SQL_SHORT: return v >= std::numeric_limits<ISC_SHORT>::min() && v <= std::numeric_limits<ISC_SHORT>::max();
    case SQL_LONG: return v >= std::numeric_limits<ISC_LONG>::min() && v <= std::numeric_limits<ISC_LONG>::max();
    default: return true;
    }
}

// Narrows without a test of its own, so the value must already fit the type; shapeFor sees to that
// when it picks the form. Copying the bytes puts no demand on the alignment of the target.
void writeInt(char *at, unsigned type, qint64 v)
{
    switch (type) {
    case SQL_SHORT: {
        const auto x = ISC_SHORT(v);
        std::memcpy(at, &x, sizeof x);
        break;
    }
    case SQL_LONG: {
        const auto x = ISC_LONG(v);
        std::memcpy(at, &x, sizeof x);
        break;
    }
    default: std::memcpy(at, &v, sizeof v); break;
    }
}

template <typename T>
void writeValue(char *at, const T &v)
{
    std::memcpy(at, &v, sizeof v);
}

// For fixed-size kinds the length follows from the type; the length argument counts only for the
// others, such as SQL_VARYING. Character set and subtype stay 0 until the caller fills them in.
Shape shapeOf(unsigned type, unsigned length = 0, int scale = 0)
{
    Shape s;
    s.type = type;
    s.scale = scale;
    switch (type) {
    case SQL_SHORT: s.length = sizeof(ISC_SHORT); break;
    case SQL_LONG: s.length = sizeof(ISC_LONG); break;
    case SQL_INT64: s.length = sizeof(ISC_INT64); break;
    case SQL_DOUBLE: s.length = sizeof(double); break;
    case SQL_TYPE_DATE: s.length = sizeof(ISC_DATE); break;
    case SQL_TYPE_TIME: s.length = sizeof(ISC_TIME); break;
    case SQL_TIMESTAMP: s.length = sizeof(ISC_TIMESTAMP); break;
    case SQL_BOOLEAN: s.length = sizeof(FB_BOOLEAN); break;
    default: s.length = length; break;
    }
    return s;
}

FbStatementType mapType(unsigned t)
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

// Whether running a prepared statement of `type` may leave work in its transaction that a lost
// connection would take with it: reads leave none (a select, a procedure known to only read), nor
// do savepoints, which hold no data of their own.
bool StatementLeavesWork(FbStatementType type, const QString &sql)
{
    switch (type) {
    case FbStatementType::Select:
    case FbStatementType::SelectForUpdate:
    case FbStatementType::ExecProcedure: return CallMayWrite(sql);
    case FbStatementType::Savepoint: return false;
    default: return true;
    }
}

// Builds the exception and leaves the throw to the caller. The column is named by its alias, which
// prepare fills from the column's name when the alias is empty.
EDatabaseError convertError(const FbColumnInfo &c, const char *target)
{
    return EDatabaseError(QStringLiteral("Não é possível converter a coluna %1 para %2.")
                              .arg(c.alias, QLatin1String(target)));
}

// Clears the pointer as well, so a second call on the same member does nothing.
template <typename T>
void releaseRef(T *&object)
{
    if (object)
        object->release();
    object = nullptr;
}

// The texts a short text column (flags, states, codes of a few bytes) has given, each kept once:
// a row read into a record then shares the stored string instead of allocating its own.
struct ShortTexts {
    // A text of up to four bytes fits the 32-bit key, so a lookup compares integers and needs no
    // decoding.
    static constexpr unsigned kMaxBytes = 4;
    // The search is linear, so the list is kept short; once eight texts are known, readInto
    // decodes further ones the ordinary way.
    static constexpr int kMaxEntries = 8;
    struct Entry {
        quint32 key = 0;
        // Tells apart texts whose zero-filled keys are equal, such as an empty one and a single
        // zero byte.
        qsizetype size = 0;
        QVariant value;
    };
    Entry entries[kMaxEntries];
    int count = 0;
};

// A message buffer aligned for any value.
class Message {
public:
    // Whole 8-byte words keep the start aligned for 64-bit values: 20 bytes take 3 words. The
    // extra word gives even an empty message some storage to point at.
    void Resize(unsigned bytes) { data_.assign(bytes / 8 + 1, 0); }
    // Sized for `bytes`, cleared only when the size changes (every value of a parameter message
    // is written before each execution).
    void Fit(unsigned bytes)
    {
        // Compared in words, so a message that grows from 17 to 23 bytes keeps its storage and its
        // content.
        if (data_.size() != bytes / 8 + 1)
            Resize(bytes);
    }
    char *Data() { return reinterpret_cast<char *>(data_.data()); }
    const char *Data() const { return reinterpret_cast<const char *>(data_.data()); }

private:
    std::vector<qint64> data_;
};

// Copies the engine's layout of a message into plain slots, in the order of the markers or
// columns, so that later reads and writes go by offsets and need no further calls to the metadata.
std::vector<Slot> describeSlots(fb::Status &status, Firebird::IMessageMetadata *meta, const QString &context)
{
    Firebird::CheckStatusWrapper *st = status.Get();
    const unsigned count = meta->getCount(st);
    std::vector<Slot> out(count);
    for (unsigned i = 0; i < count; ++i) {
        Slot &s = out[i];
        // The lowest bit of an engine type says that the value may be NULL: 449 becomes 448, which
        // is SQL_VARYING, so the type can be compared and switched on directly.
        s.type = meta->getType(st, i) & ~1u;
        s.subType = meta->getSubType(st, i);
        s.scale = meta->getScale(st, i);
        s.length = meta->getLength(st, i);
        s.charset = meta->getCharSet(st, i);
        s.offset = meta->getOffset(st, i);
        s.nullOffset = meta->getNullOffset(st, i);
    }
    status.Check(context);
    return out;
}

} // namespace

// The statement's state. The engine's statement lives on the owner, while the transaction may be
// changed under it; both are raw pointers, and each of the two objects holds this statement in a
// list. The prepared flag vouches for the handles and the layout, and the SQL text outlives it, so
// that the statement can be prepared again without the caller giving the text a second time.
struct FbStatement::Impl {
    FbStatement *self = nullptr;
    FbTransaction *transaction = nullptr;
    FbAttachment *owner = nullptr; // the attachment the statement lives on
    fb::Status status;
    Firebird::IStatement *statement = nullptr;
    Firebird::IResultSet *cursor = nullptr;
    bool paramCheck = true;
    bool prepared = false;
    QString sql;
    FbStatementType type = FbStatementType::Unknown;
    // Whether running it may leave work in the transaction (StatementLeavesWork).
    bool mayWrite = true;

    // Parameters: the markers as the engine describes them, and the message actually sent
    // (the described one, or one built with other forms for values that do not fit).
    QStringList names;
    // For each marker of the engine, the index of its value in values, so a name used twice is set
    // once and sent twice.
    std::vector<int> markers;
    std::vector<ParamValue> values;
    Firebird::IMessageMetadata *inDescribed = nullptr;
    std::vector<Slot> described;
    // The last message built for values that did not fit the described one. It belongs together
    // with builtShapes and builtSlots and is used again while the shapes stay the same.
    Firebird::IMessageMetadata *inBuilt = nullptr;
    std::vector<Shape> builtShapes;
    std::vector<Slot> builtSlots;
    std::vector<Shape> shapes;
    // By marker, the bytes shapeFor encoded to measure a value, kept for writeMarker so that the
    // encoding is done once.
    std::vector<QByteArray> encoded;
    Message in;

    // Columns: one buffer for the whole row, laid out once per Prepare; fetching writes in place.
    Firebird::IMessageMetadata *outMeta = nullptr;
    std::vector<Slot> out;
    Message row;
    std::vector<FbColumnInfo> columns;
    mutable std::vector<ShortTexts> shortTexts; // by column, for text columns of at most kMaxBytes bytes

    bool cursorOpen = false;
    bool eof = false;
    // For a statement whose one row comes back from the execution itself: pending until Fetch
    // hands the row out, done from then on.
    bool singletonPending = false;
    bool singletonDone = false;
    // Rows handed out since the last execution; Fetch may run a select again only while this is 0.
    qint64 fetched = 0;

    unsigned rowLength = 0;
    bool rowReader = false;  // reads rows copied from another statement (no attachment)
    bool readerUtf8 = false; // a row reader's text form

    // With an attachment, its encoding decides; a row reader has none and goes by the flag copied
    // from its source.
    bool utf8() const { return owner ? owner->d_->utf8 : readerUtf8; }
    QString decodeText(const char *data, qsizetype size) const
    {
        return FbAttachment::Impl::DecodeText(utf8(), data, size);
    }
    void decodeText(const char *data, qsizetype size, QString &out) const
    {
        FbAttachment::Impl::DecodeText(utf8(), data, size, out);
    }

    // Blobs go through the handle-based isc_ calls, while statements use the interface objects, so
    // a transaction is used here through both its handle and its api pointer.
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

    // The gate for reads by index. It refuses an unprepared statement, whose out may still
    // describe an earlier query, as well as an index out of range.
    const Slot &column(int i) const
    {
        if (!prepared || i < 0 || i >= int(out.size()))
            throw EDatabaseError(QStringLiteral("Coluna %1 fora do intervalo.").arg(i));
        return out[size_t(i)];
    }

    const char *at(const Slot &c) const { return row.Data() + c.offset; }
    // The engine's indicator is a short kept apart from the value: 0 for a value, anything else
    // for NULL. When it is set the bytes at the value's offset mean nothing, so the readers test
    // this first.
    bool isNull(const Slot &c) const { return *reinterpret_cast<const short *>(row.Data() + c.nullOffset) != 0; }

    // The stored integer without its scale applied: 12.34 in a column of scale -2 comes back as
    // 1234.
    qint64 rawInt(const Slot &c) const
    {
        switch (c.type) {
        case SQL_SHORT: return *reinterpret_cast<const ISC_SHORT *>(at(c));
        case SQL_LONG: return *reinterpret_cast<const ISC_LONG *>(at(c));
        default: return *reinterpret_cast<const ISC_INT64 *>(at(c));
        }
    }

    // A view into the row buffer and not a copy, so the next fetch changes what it shows.
    QByteArrayView text(const Slot &c) const
    {
        if (c.type == SQL_VARYING) {
            // A varying text starts with its length in two bytes; the characters follow.
            const auto len = *reinterpret_cast<const unsigned short *>(at(c));
            return QByteArrayView(at(c) + 2, len);
        }
        if (c.charset == kUtf8Charset)
            return utf8Fixed(at(c), c.length);
        return QByteArrayView(at(c), c.length);
    }
    // A fixed-length UTF-8 text: the engine pads it with blanks to four bytes a character, so
    // CHAR(1) holding "S" arrives as "S" and three blanks; the value is its declared number of
    // characters, the blanks past them dropped.
    static QByteArrayView utf8Fixed(const char *data, unsigned length)
    {
        // Four bytes are set aside for each character, so a CHAR(3) has length 12 and gives 3
        // here.
        const unsigned characters = length / 4;
        unsigned end = length;
        unsigned counted = 0;
        for (unsigned i = 0; i < length; ++i) {
            // Bytes of the form 10xxxxxx continue a character, the others start one. A CHAR(1)
            // holding "é" is two bytes and two blanks: the third byte starts a second character,
            // one more than declared, so end becomes 2.
            if ((static_cast<unsigned char>(data[i]) & 0xC0) != 0x80 && counted++ == characters) {
                end = i;
                break;
            }
        }
        // Something other than blanks past that point is not padding, so the whole field is given
        // and nothing is cut off.
        for (unsigned i = end; i < length; ++i)
            if (data[i] != ' ')
                return QByteArrayView(data, length);
        return QByteArrayView(data, end);
    }

    // Fetches the whole content of a blob from the id that the row holds. The row has only the id,
    // so an active transaction is still needed after the row itself has arrived.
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
        // The total length only sizes the buffer ahead of time; if the engine does not tell it,
        // the loop below still reads to the end.
        if (isc_blob_info(status, &blob, 1, &item, sizeof info, info) == 0 &&
            info[0] == isc_info_blob_total_length) {
            // The answer is a tag byte, a two-byte length and then a number of that many bytes.
            const short len = short(isc_vax_integer(info + 1, 2));
            data.reserve(isc_vax_integer(info + 3, len));
        }
        char segment[kSegmentSize];
        for (;;) {
            unsigned short got = 0;
            const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof segment, segment);
            // isc_segment is no failure: the buffer took part of a segment and the next call
            // brings more of it. isc_segstr_eof is the normal end of the blob.
            if (rc != 0 && rc != isc_segment) {
                if (rc == isc_segstr_eof)
                    break;
                // The error is copied out first, because closing the blob writes to the same
                // status vector.
                const EFbError error = EFbError::FromStatus(status);
                isc_close_blob(status, &blob);
                throw error;
            }
            data.append(segment, got);
        }
        isc_close_blob(status, &blob);
        return data;
    }

    // Creates a new blob in the current transaction and returns the id that goes into the message.
    // Empty data gives a blob without segments, which is not the same as NULL.
    ISC_QUAD writeBlob(const QByteArray &data) const
    {
        ISC_STATUS_ARRAY status;
        isc_blob_handle blob = 0;
        ISC_QUAD id{};
        isc_create_blob2(status, db(), tr(), &blob, &id, 0, nullptr);
        EFbError::Check(status);
        // 70000 bytes go out as segments of 32768, 32768 and 4464.
        for (qsizetype pos = 0; pos < data.size(); pos += kSegmentSize) {
            const auto len = static_cast<unsigned short>(std::min<qsizetype>(kSegmentSize, data.size() - pos));
            isc_put_segment(status, &blob, len, data.constData() + pos);
            // A vector that starts with isc_arg_gds and a non-zero code holds an error. It is
            // copied before the unfinished blob is cancelled, since the cancelling reuses the
            // vector.
            if (status[0] == isc_arg_gds && status[1] != 0) {
                const EFbError error = EFbError::FromStatus(status);
                isc_cancel_blob(status, &blob);
                throw error;
            }
        }
        // The blob is complete only once it is closed, so a failure here has to be raised like one
        // in a segment.
        isc_close_blob(status, &blob);
        EFbError::Check(status);
        return id;
    }

    Shape shapeFor(int m);
    // The current row's column `index` into `value` (ReadValue's work, without the range check).
    void readInto(int index, QVariant &value) const;
    void writeMarker(int m, const Slot &slot, char *buffer);
    Firebird::IMessageMetadata *bindAll();
    QString paramText(int index) const;
    void prepare(const QString &text);
    void closeCursor(bool report);
    void dropStatement();
    void releaseMetadata();
};

// Leaves cursor null on each path. A close that fails has not released the cursor, so that is done
// here. With report false the failure is swallowed, as dropStatement needs while it tears things
// down.
void FbStatement::Impl::closeCursor(bool report)
{
    if (!cursor)
        return;
    cursor->close(status.Get());
    if (status.Failed()) {
        cursor->release();
        cursor = nullptr;
        if (report)
            status.Throw(sql);
        return;
    }
    cursor = nullptr; // closing released it
}

void FbStatement::Impl::releaseMetadata()
{
    releaseRef(inDescribed);
    releaseRef(inBuilt);
    releaseRef(outMeta);
    builtShapes.clear();
}

// Lets go of what prepare obtained: the cursor before its statement, the metadata last. The SQL
// text, the parameter values and the place in the attachment's list remain, so that prepare can
// start again from them.
void FbStatement::Impl::dropStatement()
{
    // On a dead connection nothing is asked of the server; the references are just released.
    const bool alive = owner && owner->Connected();
    if (cursor) {
        if (alive)
            closeCursor(false);
        else
            releaseRef(cursor);
    }
    if (statement) {
        if (alive) {
            // A successful free releases the interface too, so release is called only when it
            // failed.
            statement->free(status.Get());
            if (status.Failed())
                statement->release();
        } else {
            statement->release();
        }
        statement = nullptr;
    }
    releaseMetadata();
    prepared = false;
    cursorOpen = false;
    singletonPending = false;
    singletonDone = false;
}

// Builds what an execution needs and sets prepared last, so an exception on the way leaves the
// statement unprepared. Handles obtained before the exception stay in their members until the next
// dropStatement.
void FbStatement::Impl::prepare(const QString &text)
{
    if (!transaction)
        throw EDatabaseError(QStringLiteral("O comando não tem transação."));
    FbAttachment *attachment = transaction->Attachment();
    if (!attachment || !attachment->Connected())
        throw EDatabaseError(QStringLiteral("Banco de dados não conectado."));

    dropStatement();
    // The attachment's list holds raw pointers, so a statement that moves to another attachment
    // leaves the old list before it enters the new one.
    if (owner != attachment) {
        if (owner) {
            auto &list = owner->d_->statements;
            list.erase(std::remove(list.begin(), list.end(), self), list.end());
        }
        owner = attachment;
        owner->d_->statements.push_back(self);
    }

    // Keep the values already given when the same text is prepared again.
    std::vector<std::pair<QString, ParamValue>> keep;
    // Without this, the repeated prepare in ExecuteOnce would send NULL for parameters the caller
    // had already set.
    if (text == sql)
        for (size_t i = 0; i < values.size(); ++i)
            keep.emplace_back(names[int(i)], values[i]);

    sql = text;
    fb::ParsedSql parsed;
    if (paramCheck)
        parsed = fb::ParseSqlParams(text);
    else
        parsed.sql = text;

    // The engine prepares only inside a transaction; the statement outlives it, so an
    // inactive one is stood in for by a short read-only transaction.
    struct PrepareTransaction {
        Firebird::ITransaction *api = nullptr;
        fb::Status status;
        ~PrepareTransaction()
        {
            if (!api)
                return;
            // A successful commit releases the interface; release is needed only after a failure.
            // This runs on each way out of prepare, exceptions included.
            api->commit(status.Get());
            if (status.Failed())
                api->release();
        }
    } standIn;
    Firebird::ITransaction *prepareTr = transaction->InTransaction() ? transaction->d_->api : nullptr;
    if (!prepareTr) {
        static const unsigned char kTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                             isc_tpb_rec_version, isc_tpb_nowait};
        standIn.api = att().api->startTransaction(status.Get(), sizeof kTpb, kTpb);
        status.Check(text);
        prepareTr = standIn.api;
    }

    // The engine gets the parsed text, with its "?" markers, in the connection's encoding, while
    // errors carry the text the caller gave.
    const QByteArray bytes = att().EncodeText(parsed.sql);
    Firebird::CheckStatusWrapper *st = status.Get();
    statement = att().api->prepare(st, prepareTr, unsigned(bytes.size()), bytes.constData(), SQL_DIALECT_V6,
                                   Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    if (status.Failed()) {
        statement = nullptr;
        status.Throw(text);
    }
    type = mapType(statement->getType(st));
    // Worked out once from the caller's text, since each execution consults it.
    mayWrite = StatementLeavesWork(type, text);
    inDescribed = statement->getInputMetadata(st);
    status.Check(text);
    outMeta = statement->getOutputMetadata(st);
    status.Check(text);

    described = describeSlots(status, inDescribed, text);
    const int inCount = int(described.size());
    // Without parsing, the engine's own count decides: each marker gets an unnamed entry of its
    // own, which can be set by index but not by name.
    if (!paramCheck) {
        for (int i = 0; i < inCount; ++i) {
            parsed.names.append(QString());
            parsed.markers.push_back(i);
        }
    } else if (int(parsed.markers.size()) != inCount) {
        // The scan of the text and the engine disagree on the number of markers; going on would
        // tie values to the wrong ones.
        throw EDatabaseError(
            QStringLiteral("O comando tem %1 parâmetros, mas o banco de dados espera %2.")
                .arg(parsed.markers.size())
                .arg(inCount),
            text);
    }
    names = parsed.names;
    markers = std::move(parsed.markers);
    values.assign(size_t(names.size()), ParamValue());
    // Names are matched exactly here, which is enough because the text is the same. Unnamed
    // parameters have nothing to be matched by and start as NULL.
    for (auto &[name, value] : keep) {
        const qsizetype at = names.indexOf(name);
        if (at >= 0 && !name.isEmpty())
            values[size_t(at)] = value;
    }
    shapes.assign(size_t(inCount), Shape());
    encoded.assign(size_t(inCount), QByteArray());

    out = describeSlots(status, outMeta, text);
    rowLength = outMeta->getMessageLength(st);
    status.Check(text);
    // This one buffer takes each row in turn. The loop below marks its columns NULL, so a column
    // read before the first fetch gives NULL and not a zero.
    row.Resize(rowLength);
    columns.assign(out.size(), FbColumnInfo());
    // Texts remembered so far belong to the columns of the earlier query, whose positions now mean
    // something else.
    shortTexts.clear();
    shortTexts.resize(out.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const Slot &c = out[i];
        *reinterpret_cast<short *>(row.Data() + c.nullOffset) = -1;
        FbColumnInfo &info = columns[i];
        // A null name from the engine becomes an empty string.
        auto name = [&](const char *s) { return s ? att().DecodeText(s, qsizetype(std::strlen(s))) : QString(); };
        info.name = name(outMeta->getField(st, unsigned(i)));
        info.alias = name(outMeta->getAlias(st, unsigned(i)));
        info.relation = name(outMeta->getRelation(st, unsigned(i)));
        info.owner = name(outMeta->getOwner(st, unsigned(i)));
        info.sqlType = int(c.type);
        // Two fields do double duty: a text column reports its character set as subType, and a
        // blob column reports it as scale, keeping subType for the kind of blob.
        info.subType = isTextType(c.type) ? int(c.charset) : c.subType;
        info.scale = c.type == SQL_BLOB ? int(c.charset) : c.scale;
        info.length = int(c.length);
        info.nullable = outMeta->isNullable(st, unsigned(i));
        if (info.alias.isEmpty())
            info.alias = info.name;
    }
    status.Check(text);

    prepared = true;
}

// The form marker m travels in: the column's own whenever the value converts to it exactly
// here, so that the engine has nothing to convert; otherwise the value's own form, which the
// engine converts (and refuses) as it always does.
Shape FbStatement::Impl::shapeFor(int m)
{
    const Slot &want = described[size_t(m)];
    const Shape native{want.type, want.length, want.scale, want.charset, want.subType};
    const ParamValue &p = values[size_t(markers[size_t(m)])];
    QByteArray &bytes = encoded[size_t(m)];
    // NULL needs no form of its own, and a blob travels as an id whatever the value was;
    // writeMarker creates that blob.
    if (p.kind == ParamValue::Null || want.type == SQL_BLOB)
        return native;
    switch (p.kind) {
    case ParamValue::Text:
    case ParamValue::Bytes: {
        // Windows-1252 text is encoded straight into the message later, one byte a character.
        const bool direct = p.kind == ParamValue::Text && !att().utf8;
        if (direct)
            {
                // Bytes left from an earlier value are dropped; writeMarker takes direct text from
                // the value itself.
                if (!bytes.isNull())
                    bytes.clear();
            }
        else
            bytes = p.kind == ParamValue::Text ? att().EncodeText(p.text) : p.bytes;
        const qsizetype size = direct ? p.text.size() : bytes.size();
        // The limit counts bytes: in UTF-8, 20000 characters of two bytes each make 40000 and are
        // refused.
        if (size > qsizetype(kMaxVarying))
            throw EDatabaseError(QStringLiteral("Valor longo demais para o parâmetro %1.")
                                     .arg(names[markers[size_t(m)]]));
        // A longer text is not cut to fit the column. It goes on in its own form, and the engine
        // decides what to do with it.
        if (want.type == SQL_VARYING && size <= qsizetype(want.length))
            return native;
        // CHAR columns are padded with blanks, which only a single-byte set can do by bytes.
        if (want.type == SQL_TEXT && size <= qsizetype(want.length) && !att().utf8)
            return native;
        Shape s = shapeOf(SQL_VARYING);
        // Lengths grow in steps so that texts of varying size reuse one built message.
        s.length = 32;
        // 100 bytes get a length of 128, as does any size from 65 to 128. Doubling can reach
        // 32768, past the limit, so the result is capped at 32765.
        while (s.length < unsigned(size))
            s.length *= 2;
        s.length = std::min(s.length, kMaxVarying);
        // A text column keeps its own character set, so the bytes are read as belonging to it; for
        // other targets 0 is sent.
        s.charset = isTextType(want.type) ? want.charset : 0;
        return s;
    }
    case ParamValue::Int64: {
        qint64 scaled = 0;
        // 12 for a column of scale -2 becomes 1200 and travels in the column's own type if that
        // type holds it.
        if (isIntType(want.type) && want.scale <= 0 && scaleUp(p.i, -want.scale, scaled) && fitsInt(want.type, scaled))
            return native;
        // Below 2^53 in size, whole numbers have an exact double.
        if (want.type == SQL_DOUBLE && std::llabs(p.i) < (qint64(1) << 53))
            return native;
        return shapeOf(SQL_INT64);
    }
    case ParamValue::Scaled:
        if (isIntType(want.type) && want.scale <= 0) {
            qint64 v = 0;
            if (want.scale >= -4) {
                // The value has four decimals. For scale -2 the divisor is 100: 12.34, raw 123400,
                // leaves no remainder and goes as 1234, while 12.345, raw 123450, leaves 50 and is
                // sent unrounded with scale -4.
                const qint64 div = PowerOfTen(4 + want.scale);
                if (p.i % div == 0 && fitsInt(want.type, p.i / div))
                    return native;
            } else if (scaleUp(p.i, -want.scale - 4, v) && fitsInt(want.type, v)) {
                // A column finer than four decimals needs more digits: for scale -6 the raw 123400
                // is multiplied by 100.
                return native;
            }
        }
        if (want.type == SQL_DOUBLE)
            return native;
        return shapeOf(SQL_INT64, 0, -4);
    case ParamValue::Double:
        // A double meant for a column of another type is not rounded here; the engine does the
        // conversion.
        return want.type == SQL_DOUBLE ? native : shapeOf(SQL_DOUBLE);
    case ParamValue::Bool:
        // A whole-number column without decimals takes 1 or 0 directly, which is how writeMarker
        // puts a flag into it.
        if (want.type == SQL_BOOLEAN || (isIntType(want.type) && want.scale == 0))
            return native;
        return shapeOf(SQL_INT64);
    case ParamValue::Date:
        // A date for a timestamp column counts as native too: writeMarker sends it with midnight
        // as its time.
        return want.type == SQL_TYPE_DATE || want.type == SQL_TIMESTAMP ? native : shapeOf(SQL_TYPE_DATE);
    case ParamValue::Time:
        return want.type == SQL_TYPE_TIME ? native : shapeOf(SQL_TYPE_TIME);
    case ParamValue::Timestamp:
        return want.type == SQL_TIMESTAMP ? native : shapeOf(SQL_TIMESTAMP);
    case ParamValue::Null:
        break;
    }
    return native;
}

// Writes one value where the slot says. It relies on shapeFor having chosen the slot's form and
// filled encoded for the same marker, which is why the conversions here are not tested again.
void FbStatement::Impl::writeMarker(int m, const Slot &slot, char *buffer)
{
    const ParamValue &p = values[size_t(markers[size_t(m)])];
    short *nullFlag = reinterpret_cast<short *>(buffer + slot.nullOffset);
    char *to = buffer + slot.offset;
    // The value's bytes are left as they are; with the flag set they do not count as a value.
    if (p.kind == ParamValue::Null) {
        *nullFlag = -1;
        return;
    }
    *nullFlag = 0;

    // Each execution writes a new blob, and a name used at two blob markers writes two. A value
    // that is neither text nor bytes goes in as its printed form, the number 5 as the text "5".
    if (slot.type == SQL_BLOB) {
        QByteArray data = p.bytes;
        if (p.kind == ParamValue::Text)
            data = att().EncodeText(p.text);
        else if (p.kind != ParamValue::Bytes)
            data = att().EncodeText(paramText(markers[size_t(m)]));
        writeValue(to, writeBlob(data));
        return;
    }

    switch (p.kind) {
    case ParamValue::Text:
    case ParamValue::Bytes: {
        const QByteArray &bytes = encoded[size_t(m)];
        const bool direct = p.kind == ParamValue::Text && !att().utf8;
        const qsizetype size = direct ? p.text.size() : bytes.size();
        char *text = to;
        if (slot.type == SQL_VARYING) {
            writeValue(to, static_cast<unsigned short>(size));
            text += 2;
        }
        if (direct)
            ToWin1252(p.text, text);
        else
            std::memcpy(text, bytes.constData(), size_t(size));
        // A CHAR has no length field, so what the text does not fill is padded with blanks.
        if (slot.type == SQL_TEXT)
            std::memset(text + size, ' ', slot.length - size_t(size));
        break;
    }
    case ParamValue::Int64:
        if (slot.type == SQL_DOUBLE) {
            writeValue(to, double(p.i));
        } else {
            qint64 v = p.i;
            // The result needs no test: the column's own type was chosen only if the scaled value
            // fits, and the fallback form has scale 0, which multiplies by 1.
            scaleUp(p.i, -slot.scale, v);
            writeInt(to, slot.type, v);
        }
        break;
    case ParamValue::Scaled:
        if (slot.type == SQL_DOUBLE) {
            writeValue(to, Currency::FromRaw(p.i).ToDouble());
        } else if (slot.scale >= -4) {
            // The division leaves nothing over: the column's form was chosen only for a remainder
            // of 0, and the fallback has scale -4, which divides by 1.
            writeInt(to, slot.type, p.i / PowerOfTen(4 + slot.scale));
        } else {
            qint64 v = p.i;
            scaleUp(p.i, -slot.scale - 4, v);
            writeInt(to, slot.type, v);
        }
        break;
    case ParamValue::Double: writeValue(to, p.d); break;
    case ParamValue::Bool:
        if (slot.type == SQL_BOOLEAN)
            writeValue(to, p.b);
        else
            writeInt(to, slot.type, p.b ? 1 : 0);
        break;
    case ParamValue::Date:
        if (slot.type == SQL_TIMESTAMP)
            writeValue(to, ISC_TIMESTAMP{p.date, 0});
        else
            writeValue(to, p.date);
        break;
    case ParamValue::Time: writeValue(to, p.time); break;
    case ParamValue::Timestamp: writeValue(to, p.ts); break;
    case ParamValue::Null: break;
    }
}

// Fills the input message; the metadata to send with it.
Firebird::IMessageMetadata *FbStatement::Impl::bindAll()
{
    const int count = int(markers.size());
    bool allNative = true;
    // The forms are settled before anything is written, because one value in another form can move
    // the offsets of the other markers.
    for (int m = 0; m < count; ++m) {
        const Slot &d = described[size_t(m)];
        shapes[size_t(m)] = shapeFor(m);
        allNative = allNative && shapes[size_t(m)] == Shape{d.type, d.length, d.scale, d.charset, d.subType};
    }
    Firebird::IMessageMetadata *meta = inDescribed;
    const std::vector<Slot> *layout = &described;
    if (!allNative) {
        // Building metadata takes a series of calls, so a built message is kept and serves again
        // while the shapes match, as in a loop that runs one statement with similar values.
        if (!inBuilt || builtShapes != shapes) {
            releaseRef(inBuilt);
            // Cleared before the build, so that a failure cannot leave shapes standing for a
            // message that is gone.
            builtShapes.clear();
            Firebird::CheckStatusWrapper *st = status.Get();
            Firebird::IMetadataBuilder *builder = inDescribed->getBuilder(st);
            status.Check(sql);
            for (int m = 0; m < count && !status.Failed(); ++m) {
                const Slot &d = described[size_t(m)];
                const Shape &s = shapes[size_t(m)];
                if (s == Shape{d.type, d.length, d.scale, d.charset, d.subType})
                    continue;
                // Markers that keep their form are skipped above and stay as the engine described
                // them. The low bit set here is the one describeSlots strips; it lets the marker
                // be NULL in a later run of the same message.
                builder->setType(st, unsigned(m), s.type | 1);
                if (!status.Failed())
                    builder->setLength(st, unsigned(m), s.length);
                if (!status.Failed())
                    builder->setScale(st, unsigned(m), s.scale);
                if (!status.Failed())
                    builder->setSubType(st, unsigned(m), s.subType);
                if (!status.Failed())
                    builder->setCharSet(st, unsigned(m), s.charset);
            }
            if (!status.Failed())
                inBuilt = builder->getMetadata(st);
            // Released before a failure is raised, so that neither outcome leaves the builder
            // behind.
            builder->release();
            if (status.Failed()) {
                inBuilt = nullptr;
                status.Throw(sql);
            }
            builtSlots = describeSlots(status, inBuilt, sql);
            builtShapes = shapes;
        }
        meta = inBuilt;
        layout = &builtSlots;
    }
    // The length depends on which of the two layouts is in use, so the buffer is fitted again for
    // each execution.
    const unsigned length = meta->getMessageLength(status.Get());
    status.Check(sql);
    in.Fit(length);
    for (int m = 0; m < count; ++m)
        writeMarker(m, (*layout)[size_t(m)], in.Data());
    return meta;
}

// The printed form of a value, used for the trace and for numbers, dates and flags that are sent
// to a blob. Byte content is not printed, just its size.
QString FbStatement::Impl::paramText(int index) const
{
    const ParamValue &p = values[size_t(index)];
    switch (p.kind) {
    case ParamValue::Null: return QStringLiteral("NULL");
    case ParamValue::Text: return p.text;
    case ParamValue::Bytes: return QStringLiteral("<BLOB %1 bytes>").arg(p.bytes.size());
    case ParamValue::Int64: return QString::number(p.i);
    case ParamValue::Scaled: return Currency::FromRaw(p.i).ToPlainText();
    // 17 significant digits are enough to get the same double back when the text is read.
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
    // The lists hold the statement itself and not its Impl; readInto also reaches the public Value
    // through this pointer.
    d_->self = this;
    SetTransaction(transaction);
}

// No exception may leave a destructor, so a failed close is swallowed. The statement then leaves
// both lists, which would otherwise keep a pointer to a destroyed object.
FbStatement::~FbStatement()
{
    try {
        Close();
    } catch (...) {
        // The cursor dies with the statement below.
    }
    d_->dropStatement();
    if (d_->owner) {
        auto &list = d_->owner->d_->statements;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    if (d_->transaction) {
        auto &list = d_->transaction->d_->statements;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

// Ends the tie to the attachment. The handles go first, while owner can still tell whether the
// connection is alive, and owner is cleared last. The text and the transaction stay, so a later
// execution prepares again on the attachment the transaction then has.
void FbStatement::DetachFromAttachment()
{
    try {
        Close();
    } catch (...) {
        // The attachment is going away; its cursors go with it.
    }
    d_->dropStatement();
    if (d_->owner) {
        auto &list = d_->owner->d_->statements;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        d_->owner = nullptr;
    }
}

// Closes the cursor without letting a failure get in the way of ending the transaction. The
// prepared state is kept, so the statement can run again in the next one.
void FbStatement::CloseForTransactionEnd()
{
    try {
        Close();
    } catch (...) {
        // Ending the transaction closes the cursor on the server anyway.
        d_->cursorOpen = false;
    }
}

// Cuts the tie from the statement's side alone: the cursor is released without a call to close it,
// and the transaction's list is not touched, so the caller has to deal with its own entry.
void FbStatement::ForgetTransaction()
{
    releaseRef(d_->cursor);
    d_->cursorOpen = false;
    d_->singletonPending = false;
    d_->transaction = nullptr;
}

FbTransaction *FbStatement::Transaction() const
{
    return d_->transaction;
}

// Moves the statement from one transaction's list to the other's. The cursor is closed first,
// while the old transaction is still set, since Close looks at it to decide whether to report a
// failure. Passing the same transaction returns at once and leaves an open cursor open.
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
    // A statement on another attachment cannot serve the new transaction.
    if (d_->owner && (!transaction || transaction->Attachment() != d_->owner))
        d_->prepared = false;
}

bool FbStatement::ParamCheck() const
{
    return d_->paramCheck;
}

void FbStatement::SetParamCheck(bool on)
{
    // The setting decides how the text is parsed, so a change makes the next execution prepare it
    // again.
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
    // There is no transaction to run it through, so prepare is called directly and throws its own
    // message about that.
    if (!d_->transaction) {
        d_->prepare(sql);
        return;
    }
    // A prepare is the first call to the server after a restart as often as an execution is.
    d_->transaction->RunStatement([&] { d_->prepare(sql); });
}

// Drops just the flag. The handles stay until the next prepare or the end of the statement, and
// the text stays too, so Execute prepares it again by itself.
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

QString FbStatement::Plan() const
{
    if (!d_->prepared || !d_->statement)
        return {};
    fb::Status status;
    // The false asks for the short plan and not the detailed one.
    const char *plan = d_->statement->getPlan(status.Get(), false);
    status.Check(d_->sql);
    return plan ? d_->att().DecodeText(plan, qsizetype(std::strlen(plan))).trimmed() : QString();
}

void FbStatement::Execute()
{
    // Called for its exception: without a transaction requireActive throws, so the use of the
    // pointer below is not reached.
    if (!d_->transaction)
        d_->requireActive();
    // The same for every statement, whoever runs it: see FbTransaction::RunStatement.
    d_->transaction->RunStatement([this] { ExecuteOnce(); });
}

// One attempt at running the statement. Execute wraps it in the transaction's RunStatement, and
// Fetch calls it directly after a connection was restored. A select ends with an open cursor;
// another statement with outputs leaves its single row in the buffer, to be handed out by Fetch.
void FbStatement::ExecuteOnce()
{
    d_->requireActive();
    // A statement left on another attachment (the transaction moved) is prepared again.
    if (!d_->prepared || d_->owner != d_->transaction->Attachment()) {
        if (d_->sql.isEmpty())
            throw EDatabaseError(QStringLiteral("O comando não foi preparado."));
        // Named parameters set before this keep their values, because prepare carries them over
        // when the text is the same.
        Prepare(d_->sql);
    }
    // A cursor or a single row left from the last execution ends here, before the row buffer is
    // used again.
    Close();

    // The texts are built only when a hook is there to receive them. A parameter whose name counts
    // as secret is shown as asterisks in place of its value, and an unnamed one appears by its
    // position, as "?1".
    if (fb::TraceHookInstalled()) {
        QStringList texts;
        for (int i = 0; i < d_->names.size(); ++i) {
            const QString name = d_->names[i].isEmpty() ? QStringLiteral("?%1").arg(i + 1) : d_->names[i];
            texts.append(name + QStringLiteral(" = ") +
                         (IsSecretParamName(name) ? QStringLiteral("*****") : d_->paramText(i)));
        }
        fb::CallTraceHook(d_->sql, texts);
    }

    Firebird::IMessageMetadata *inMeta = nullptr;
    void *inData = nullptr;
    // bindAll may already talk to the server, since it writes blobs, so it comes after the check
    // for an active transaction.
    if (!d_->markers.empty()) {
        inMeta = d_->bindAll();
        inData = d_->in.Data();
    }

    Firebird::CheckStatusWrapper *st = d_->status.Get();
    Firebird::ITransaction *tra = d_->transaction->d_->api;
    d_->fetched = 0;
    const bool select = d_->type == FbStatementType::Select || d_->type == FbStatementType::SelectForUpdate;
    if (select) {
        // Passing outMeta makes the rows arrive in the layout prepare read, for which the row
        // buffer was sized.
        Firebird::IResultSet *cursor = d_->statement->openCursor(st, tra, inMeta, inData, d_->outMeta, 0);
        d_->status.Check(d_->sql);
        d_->cursor = cursor;
        d_->cursorOpen = true;
        d_->eof = false;
        // A block that returns rows, or a select from a procedure that writes, holds its work.
        if (d_->mayWrite)
            d_->transaction->d_->changed = true;
        return;
    }
    // A statement that is no select but has outputs, such as a procedure call, returns its single
    // row straight into the row buffer.
    const bool outputs = !d_->out.empty();
    Firebird::ITransaction *after = d_->statement->execute(st, tra, inMeta, inData, outputs ? d_->outMeta : nullptr,
                                                            outputs ? d_->row.Data() : nullptr);
    if (d_->status.Failed()) {
        const EFbError error = EFbError::FromStatus(st->getErrors(), d_->sql);
        // Just the refusal caused by records that still refer to this one is extended with their
        // list; other errors go out as they are.
        if (!error.ForeignKey().ReferencesPresent)
            throw error;
        // The engine names the first rows it met that use the record: the user is told all.
        const bool changingKey = d_->type == FbStatementType::Update;
        throw error.WithHolders(FindRecordHolders(*d_->transaction, error.ForeignKey(), changingKey), changingKey);
    }
    // Once the transaction is marked as changed the count is no longer asked for. A count of -1,
    // meaning unknown, differs from 0 and so marks it as well.
    if (!d_->transaction->d_->changed && d_->mayWrite) {
        // An update or deletion that met no row (a save refused because another workstation
        // changed the record) leaves nothing to lose; asked only while nothing else changed.
        const bool rowsOnly = d_->type == FbStatementType::Update || d_->type == FbStatementType::Delete;
        d_->transaction->d_->changed = !rowsOnly || RowsAffected() != 0;
    }
    // execute returns the transaction as it stands afterwards, null once it has ended. Handle and
    // interface pointer name the same transaction, so both are reset together; otherwise blob
    // calls and statements would go on using an ended one.
    if (!after && (d_->type == FbStatementType::Commit || d_->type == FbStatementType::Rollback)) {
        // The statement ended the transaction itself.
        d_->transaction->d_->handle = 0;
        d_->transaction->d_->api = nullptr;
    }
    if (outputs) {
        d_->singletonPending = true;
        d_->eof = false;
    }
}

bool FbStatement::Fetch()
{
    // The engine's client sends a select's execution with its first fetch: a dead connection
    // shows only here, and before any row was handed out the select runs again. Rows already
    // handed out cannot be read again: the connection is let go, so that the next statement
    // connects again, and the error goes to the reader.
    const bool first = d_->cursorOpen && d_->fetched == 0;
    // Taken before the attempt. A select that may write marked the transaction as changed when its
    // cursor opened, so it counts as held work here and is not run a second time.
    const bool heldWork = d_->transaction && d_->transaction->HasChanges();
    try {
        return FetchOnce();
    } catch (const EFbError &error) {
        if (!error.IsConnectionLost() || !d_->transaction)
            throw;
        FbTransaction *tr = d_->transaction;
        FbConnectionKeeper *keeper = tr->d_->attachment ? tr->d_->attachment->d_->keeper : nullptr;
        // Without a keeper there is nothing to reconnect with, and with runningStatement already
        // set a recovery is not started from inside another one.
        if (!keeper || tr->d_->runningStatement)
            throw;
        tr->d_->runningStatement = true;
        // Clears the flag on each way out, the throws below included; left set, it would switch
        // off recovery for later fetches.
        struct Done {
            bool &flag;
            ~Done() { flag = false; }
        } done{tr->d_->runningStatement};
        keeper->LetGo(*tr, heldWork);
        // Held work went down with the connection, and running just the select again would hide
        // that from the caller.
        if (heldWork || !first)
            throw;
        keeper->Resume(*tr);
        if (!tr->InTransaction())
            tr->Start(); // a transaction the keeper does not know goes on as it was
        ExecuteOnce();
        // This runs in the handler and outside the try block, so a second loss goes to the caller
        // and does not start another round.
        return FetchOnce();
    }
}

// Serves both kinds of result. A single row is already in the buffer: the first call returns true,
// the second sets eof and returns false. With a cursor, the next row overwrites the last one, so
// values must be read or copied before the next call.
bool FbStatement::FetchOnce()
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
    if (!d_->cursorOpen || !d_->cursor)
        throw EDatabaseError(QStringLiteral("O cursor não está aberto."));
    // After the end the server is not asked again, and further calls keep returning false.
    if (d_->eof)
        return false;
    const int rc = d_->cursor->fetchNext(d_->status.Get(), d_->row.Data());
    // Running out of rows is a result and not an error, so it is looked at before the status,
    // which Check turns into an exception.
    if (rc == Firebird::IStatus::RESULT_NO_DATA) {
        d_->eof = true;
        return false;
    }
    d_->status.Check(d_->sql);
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

// Can be called in any state; without an open cursor it just resets the flags of a single row. The
// flags change before closeCursor runs, because that may throw, and the statement then still
// counts as closed.
void FbStatement::Close()
{
    d_->singletonPending = false;
    d_->singletonDone = false;
    if (!d_->cursorOpen)
        return;
    d_->cursorOpen = false;
    d_->eof = false;
    // A cursor that its transaction already closed needs no report.
    d_->closeCursor(d_->transaction && d_->transaction->InTransaction());
}

// Reads the engine's counters for the last execution. For a select the result is the number of
// rows fetched so far, not the size of the result set, and -1 means that there is no count.
// ExecuteOnce uses it to find out whether an update or deletion touched a row.
qint64 FbStatement::RowsAffected() const
{
    if (!d_->prepared || !d_->statement)
        return -1;
    const unsigned char item = isc_info_sql_records;
    unsigned char info[128] = {};
    d_->statement->getInfo(d_->status.Get(), 1, &item, sizeof info, info);
    d_->status.Check();
    if (info[0] != isc_info_sql_records)
        return -1;
    qint64 counts[4] = {0, 0, 0, 0}; // select, insert, update, delete
    // The answer opens with a tag byte and a two-byte length, hence the 3. The counters follow,
    // each a tag, a two-byte length and the number, so a four-byte number moves p on by 7.
    const unsigned char *p = info + 3;
    const unsigned char *end = info + sizeof info;
    while (p < end && *p != isc_info_end) {
        const unsigned char tag = *p;
        const short len = short(isc_vax_integer(reinterpret_cast<const char *>(p + 1), 2));
        const qint64 value = isc_portable_integer(p + 3, len);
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
    // One call may insert, update and delete, so the three counts are added up: 1, 2 and 0 give 3.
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

// Gives the first match in any case, or -1. Unnamed entries are passed over, so an empty name
// finds nothing; those parameters are set by index.
int FbStatement::ParamIndex(const QString &name) const
{
    for (int i = 0; i < d_->names.size(); ++i)
        if (!d_->names[i].isEmpty() && d_->names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void FbStatement::ClearParams()
{
    // The entries stay, as many as there are names, and each goes back to NULL; a parameter not
    // set again is sent as NULL.
    std::fill(d_->values.begin(), d_->values.end(), ParamValue());
}

namespace {
// Checks the index and returns the entry reset to NULL, ready for a setter to fill. A setter that
// returns early, as for an invalid date, therefore leaves NULL behind and not the value of the
// last execution.
template <typename Impl>
ParamValue &slot(Impl &d, int index)
{
    if (index < 0 || index >= int(d.values.size()))
        throw EDatabaseError(QStringLiteral("Parâmetro %1 fora do intervalo.").arg(index));
    ParamValue &p = d.values[size_t(index)];
    // Cleared in place: the text and bytes of the last value are let go only when there are some.
    p.kind = ParamValue::Null;
    p.i = 0;
    if (!p.text.isNull())
        p.text = QString();
    if (!p.bytes.isNull())
        p.bytes = QByteArray();
    return p;
}
} // namespace

void FbStatement::SetNull(int index)
{
    // The reset inside slot is the whole work here.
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
    // Raw counts ten-thousandths, the unit shapeFor and writeMarker expect for this kind.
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
    // An invalid date is sent as NULL, which slot has already set.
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
    // ISC_TIME counts tenths of a millisecond: noon is 43,200,000 ms and is stored as 432,000,000.
    p.time = ISC_TIME(value.msecsSinceStartOfDay()) * 10;
}

void FbStatement::SetDateTime(int index, const QDateTime &value)
{
    ParamValue &p = slot(*d_, index);
    if (!value.isValid())
        return;
    p.kind = ParamValue::Timestamp;
    // Date and time are taken as the value shows them in its own time zone; nothing is converted
    // to another zone.
    p.ts.timestamp_date = ISC_DATE(value.date().toJulianDay() - kMjdToJulian);
    p.ts.timestamp_time = ISC_TIME(value.time().msecsSinceStartOfDay()) * 10;
}

void FbStatement::SetBlob(int index, const QByteArray &value)
{
    ParamValue &p = slot(*d_, index);
    // The bytes are not tied to a blob column: for a column of another type shapeFor treats them
    // like encoded text, with the same limit on length.
    p.kind = ParamValue::Bytes;
    p.bytes = value;
}

void FbStatement::SetVariant(int index, const QVariant &value)
{
    if (values::IsNull(value)) {
        SetNull(index);
        return;
    }
    // The stored forms of a record's values are read in place, without a converted copy.
    const void *data = value.constData();
    // Currency is no built-in Qt type, so its id is not a constant and cannot be a case of the
    // switch below.
    if (value.metaType() == QMetaType::fromType<Currency>()) {
        SetCurrency(index, *static_cast<const Currency *>(data));
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QString: SetString(index, *static_cast<const QString *>(data)); break;
    case QMetaType::Int: SetInt64(index, *static_cast<const int *>(data)); break;
    case QMetaType::LongLong: SetInt64(index, *static_cast<const qlonglong *>(data)); break;
    case QMetaType::Double: SetDouble(index, *static_cast<const double *>(data)); break;
    case QMetaType::QDate: SetDate(index, *static_cast<const QDate *>(data)); break;
    case QMetaType::QDateTime: SetDateTime(index, *static_cast<const QDateTime *>(data)); break;
    case QMetaType::Bool: SetBool(index, value.toBool()); break;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: SetInt64(index, value.toLongLong()); break;
    case QMetaType::ULong:
    case QMetaType::ULongLong: SetInt64(index, qint64(value.toULongLong())); break;
    case QMetaType::Float: SetDouble(index, value.toDouble()); break;
    case QMetaType::QTime: SetTime(index, value.toTime()); break;
    case QMetaType::QByteArray: SetBlob(index, value.toByteArray()); break;
    // Kinds not listed go as the text Qt makes of them, which is empty where Qt knows no
    // conversion.
    default: SetString(index, value.toString()); break;
    }
}

namespace {
// Turns the -1 of ParamIndex into an exception, so a misspelt name in the setters below does not
// pass unnoticed. The parameter's text in the message is the name as the caller wrote it.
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
    return d_->prepared ? int(d_->out.size()) : 0;
}

const FbColumnInfo &FbStatement::Column(int index) const
{
    // Called for its check of the state and the index. The reference returned below lasts until
    // the next prepare, which fills the columns anew.
    d_->column(index);
    return d_->columns[size_t(index)];
}

QString FbStatement::ColumnName(int index) const { return Column(index).name; }
QString FbStatement::ColumnAlias(int index) const { return Column(index).alias; }
QString FbStatement::ColumnRelation(int index) const { return Column(index).relation; }

// Three passes, the strictest first: the exact alias, the alias in any case, then the column's own
// name. With "B.CODE as X, A.ID as CODE", asking for CODE gives 1, although column 0 is the one
// named CODE in its table. Within a pass the leftmost column wins; -1 means that none matched.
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

// NULL reads as 0 here, and as the zero or empty value in the other typed readers, so a caller who
// must tell the two apart asks IsNull first.
qint64 FbStatement::AsInt64(int index) const
{
    const Slot &v = d_->column(index);
    if (d_->isNull(v))
        return 0;
    switch (v.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        const qint64 raw = d_->rawInt(v);
        return v.scale < 0 ? Currency::FromScaled(raw, -v.scale).ToScaled(0) : raw;
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
        // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
        return std::llround(AsDouble(index));
    case SQL_BOOLEAN:
        return *d_->at(v) ? 1 : 0;
    case SQL_TEXT:
    case SQL_VARYING: {
        bool ok = false;
        // Trimmed because a CHAR column arrives padded with blanks. A text that is not a whole
        // number leaves the switch and ends in the exception below.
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
    const Slot &v = d_->column(index);
    if (d_->isNull(v))
        return 0;
    switch (v.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // Raw 1234 with scale -2 is divided by 100 and gives 12.34.
        return double(d_->rawInt(v)) / double(PowerOfTen(-v.scale));
    case SQL_FLOAT: return *reinterpret_cast<const float *>(d_->at(v));
    case SQL_DOUBLE: return *reinterpret_cast<const double *>(d_->at(v));
    case SQL_BOOLEAN: return *d_->at(v) ? 1 : 0;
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
    const Slot &v = d_->column(index);
    if (d_->isNull(v))
        return Currency();
    switch (v.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // Stored numbers reach Currency as integers with their count of decimals, 1234 and 2 for
        // 12.34, without a detour through a double.
        return Currency::FromScaled(d_->rawInt(v), -v.scale);
    default:
        // Other types go by way of AsDouble, which also throws for the ones it cannot read.
        return Currency::FromDouble(AsDouble(index));
    }
}

bool FbStatement::AsBool(int index) const
{
    const Slot &v = d_->column(index);
    if (d_->isNull(v))
        return false;
    if (isTextType(v.type)) {
        // Compared without padding and in upper case, so "s " counts as "S". A text outside this
        // list, an empty one included, reads as false and raises no error.
        const QString t = AsString(index).trimmed().toUpper();
        return t == QLatin1String("S") || t == QLatin1String("T") || t == QLatin1String("Y") ||
               t == QLatin1String("1") || t == QLatin1String("TRUE") || t == QLatin1String("SIM");
    }
    return AsInt64(index) != 0;
}

QString FbStatement::AsString(int index) const
{
    const Slot &v = d_->column(index);
    if (d_->isNull(v))
        return {};
    switch (v.type) {
    case SQL_TEXT:
    case SQL_VARYING: {
        // The text is given with the blanks that pad a CHAR; the numeric and date readers trim it
        // before they convert it.
        const QByteArrayView t = d_->text(v);
        return d_->decodeText(t.data(), t.size());
    }
    case SQL_BLOB: {
        const QByteArray bytes = AsBytes(index);
        return d_->decodeText(bytes.constData(), bytes.size());
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (v.scale == 0)
            return QString::number(d_->rawInt(v));
        // Up to four decimals fit Currency; a finer scale is shown by way of a double.
        if (v.scale >= -4)
            return CurrToStr(AsCurrency(index));
        return FloatToStr(AsDouble(index));
    case SQL_FLOAT:
    case SQL_DOUBLE: return FloatToStr(AsDouble(index));
    case SQL_TYPE_DATE: return DateToStr(AsDate(index));
    case SQL_TYPE_TIME: return TimeToStr(AsTime(index));
    case SQL_TIMESTAMP: return DateTimeToStr(AsDateTime(index));
    case SQL_BOOLEAN: return *d_->at(v) ? QStringLiteral("True") : QStringLiteral("False");
    default: throw convertError(d_->columns[size_t(index)], "texto");
    }
}

QDate FbStatement::AsDate(int index) const
{
    const Slot &v = d_->column(index);
    if (d_->isNull(v))
        return {};
    switch (v.type) {
    case SQL_TYPE_DATE:
        return QDate::fromJulianDay(*reinterpret_cast<const ISC_DATE *>(d_->at(v)) + kMjdToJulian);
    case SQL_TIMESTAMP:
        return QDate::fromJulianDay(reinterpret_cast<const ISC_TIMESTAMP *>(d_->at(v))->timestamp_date +
                                    kMjdToJulian);
    case SQL_TEXT:
    case SQL_VARYING: {
        QDate date;
        const QString text = AsString(index).trimmed();
        // TryStrToDate has the first word, and the ISO form, as in 2024-03-05, is the second
        // attempt.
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
    const Slot &v = d_->column(index);
    if (d_->isNull(v))
        return {};
    switch (v.type) {
    case SQL_TYPE_TIME:
        // Ten units make a millisecond, so 432,000,000 gives noon. What lies below a millisecond
        // is dropped.
        return QTime::fromMSecsSinceStartOfDay(int(*reinterpret_cast<const ISC_TIME *>(d_->at(v)) / 10));
    case SQL_TIMESTAMP:
        return QTime::fromMSecsSinceStartOfDay(
            int(reinterpret_cast<const ISC_TIMESTAMP *>(d_->at(v))->timestamp_time / 10));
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
    const Slot &v = d_->column(index);
    if (d_->isNull(v))
        return {};
    switch (v.type) {
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
        // UTC has no daylight-saving gaps, so a stored time that does not exist on the local clock
        // is kept as it is. A plain date gets midnight.
        return QDateTime(AsDate(index), v.type == SQL_TIMESTAMP ? AsTime(index) : QTime(0, 0), Qt::UTC);
    case SQL_TYPE_TIME:
        // A time alone needs some day to become a date and time, and gets 30/12/1899.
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
    const Slot &v = d_->column(index);
    if (d_->isNull(v))
        return {};
    switch (v.type) {
    case SQL_TEXT:
    // Copied out of the row buffer, so the bytes outlive the next fetch. They stay in the
    // connection's encoding.
    case SQL_VARYING: return d_->text(v).toByteArray();
    case SQL_BLOB: return d_->readBlob(*reinterpret_cast<const ISC_QUAD *>(d_->at(v)));
    // Other kinds are turned into text first and then encoded, so a whole number gives the bytes
    // of its digits.
    default: return FbAttachment::Impl::EncodeText(d_->utf8(), AsString(index));
    }
}

// A view straight into the row buffer, good until the next fetch, prepare or SetRowBytes. NULL, an
// empty text and a column that holds no text give the same empty view, so IsNull has to be asked
// where the difference matters.
QByteArrayView FbStatement::RawText(int index) const
{
    const Slot &v = d_->column(index);
    if (d_->isNull(v) || !isTextType(v.type))
        return {};
    return d_->text(v);
}

// The current row as it lies in the buffer, in the form SetRowBytes of a matching reader takes. It
// is a view, so it must be copied before the next fetch. A blob column contributes just its id and
// not its content.
QByteArrayView FbStatement::RowBytes() const
{
    if (!d_->prepared || d_->rowReader)
        return {};
    return QByteArrayView(d_->row.Data(), d_->rowLength);
}

// Makes a statement that only decodes: it takes over the layout and the column descriptions but
// none of the engine's handles, so the column methods work on rows saved earlier. It fits rows of
// this very preparation. SetRowBytes has to come before the first read, because the new buffer is
// all zeros, which reads as values and not as NULL.
std::unique_ptr<FbStatement> FbStatement::RowReader() const
{
    if (!d_->prepared)
        throw EDatabaseError(QStringLiteral("O comando não está preparado."));
    auto reader = std::make_unique<FbStatement>();
    Impl &r = *reader->d_;
    const Impl &d = *d_;
    r.rowReader = true;
    r.readerUtf8 = d.utf8();
    r.prepared = true;
    r.sql = d.sql;
    r.type = d.type;
    r.out = d.out;
    r.columns = d.columns;
    // Sized and not copied: readInto indexes it by column, so there must be an entry for each,
    // while the texts are gathered anew.
    r.shortTexts.resize(d.out.size());
    r.rowLength = d.rowLength;
    r.row.Resize(d.rowLength);
    return reader;
}

void FbStatement::SetRowBytes(const char *bytes)
{
    if (!d_->rowReader)
        throw EDatabaseError(QStringLiteral("Só um leitor de linhas recebe linhas copiadas."));
    // Copies rowLength bytes, the size of a view from RowBytes, so the source must hold at least
    // that many.
    std::memcpy(d_->row.Data(), bytes, d_->rowLength);
}

// Picks the variant's type from the column and not from the value, so a column gives one type for
// all its rows that are not NULL. readInto makes the same choices for the types it handles itself,
// so the two must be changed together.
QVariant FbStatement::Value(int index) const
{
    const Slot &v = d_->column(index);
    if (d_->isNull(v))
        return {};
    switch (v.type) {
    case SQL_TEXT:
    case SQL_VARYING: return AsString(index);
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (v.scale < 0) {
            // Up to four decimals become Currency; a finer scale would lose digits there and is
            // given as a double.
            if (v.scale >= -4)
                return QVariant::fromValue(AsCurrency(index));
            return AsDouble(index);
        }
        if (v.type == SQL_INT64)
            return QVariant(qlonglong(d_->rawInt(v)));
        return QVariant(int(d_->rawInt(v)));
    case SQL_FLOAT:
    case SQL_DOUBLE: return AsDouble(index);
    case SQL_TYPE_DATE: return AsDate(index);
    case SQL_TYPE_TIME: return AsTime(index);
    case SQL_TIMESTAMP: return AsDateTime(index);
    case SQL_BOOLEAN: return bool(*d_->at(v));
    case SQL_BLOB:
        // A text blob is decoded into a string, a blob of another kind stays as bytes. Either way
        // the content is read from the server at this point.
        if (v.subType == isc_blob_text)
            return AsString(index);
        return AsBytes(index);
    case SQL_NULL: return {};
    default: throw convertError(d_->columns[size_t(index)], "valor");
    }
}

void FbStatement::ReadValue(int index, QVariant &value) const
{
    // column makes the range check that readInto leaves out; the distance of its slot from the
    // start of out is the index again.
    d_->readInto(int(&d_->column(index) - d_->out.data()), value);
}

void FbStatement::ReadRow(QVariant *values, int count) const
{
    if (!d_->prepared)
        throw EDatabaseError(QStringLiteral("O comando não foi preparado."));
    // The smaller of the two sizes wins, so a short array is not overrun, and values beyond the
    // last column are left untouched.
    const int n = std::min(count, int(d_->out.size()));
    for (int i = 0; i < n; ++i)
        d_->readInto(i, values[i]);
}

// The record a cached data set keeps, cut from the data set's pool (no allocation of its own)
// and filled as ReadRow fills one. Where every column is of a kind a packed record holds (texts,
// whole numbers, money, doubles, dates, timestamps), the record is packed: a long read then
// takes about a third of the memory and allocates nothing per text (texts are kept as the
// bytes the engine sent, decoded as they are read).
void FbStatement::ReadNewRecord(RecordValues &record, RecordPool &pool, int size, int count) const
{
    if (!d_->prepared)
        throw EDatabaseError(QStringLiteral("O comando não foi preparado."));
    const Impl &d = *d_;
    const int n = std::min({count, size, int(d.out.size())});
    // A record with calculated or lookup values after the columns is not packed (those are
    // written into it as soon as it is read), nor one with a value of another kind.
    bool packable = size == n;
    std::size_t bytes = 0; // room for every text of the row
    // Decided anew for each row. A NULL column is skipped whatever its type, so a row whose blob
    // is NULL may still be packed while the next one is not.
    for (int i = 0; packable && i < n; ++i) {
        const Slot &v = d.out[size_t(i)];
        if (d.isNull(v))
            continue;
        switch (v.type) {
        case SQL_TEXT:
        case SQL_VARYING: bytes += std::size_t(d.text(v).size()); break;
        case SQL_SHORT:
        case SQL_LONG:
        // A finer scale does not fit Currency, so such a value sends the whole record to the
        // unpacked form.
        case SQL_INT64: packable = v.scale >= -4; break;
        case SQL_DOUBLE:
        case SQL_TYPE_DATE:
        case SQL_TIMESTAMP: break;
        default: packable = false; break;
        }
    }
    if (!packable) {
        record.Reset(size_t(std::max(size, 0)), &pool);
        QVariant *values = record.data();
        for (int i = 0; i < n; ++i)
            d.readInto(i, values[i]);
        return;
    }
    // The room asked for must cover the texts copied below. Both loops measure them through text()
    // and skip the same NULL columns, so the sums agree.
    char *room = record.ResetPacked(size_t(std::max(size, 0)), &pool, bytes);
    const bool utf8 = d.utf8();
    for (int i = 0; i < n; ++i) {
        const Slot &v = d.out[size_t(i)];
        // Passed over, so the value stays as ResetPacked left it.
        if (d.isNull(v))
            continue;
        const auto at = size_t(i);
        switch (v.type) {
        case SQL_TEXT:
        case SQL_VARYING: {
            const QByteArrayView t = d.text(v);
            // The bytes are copied into the record's own room because the view points into the row
            // buffer, which the next fetch overwrites. The pointer then moves past them to where
            // the next text goes.
            std::memcpy(room, t.data(), size_t(t.size()));
            record.PackText(at, room, t.size(), utf8);
            room += t.size();
            break;
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            if (v.scale < 0)
                record.PackCurrency(at, Currency::FromScaled(d.rawInt(v), -v.scale));
            else if (v.type == SQL_INT64)
                record.PackLongLong(at, d.rawInt(v));
            else
                record.PackInt(at, int(d.rawInt(v)));
            break;
        case SQL_DOUBLE: record.PackDouble(at, *reinterpret_cast<const double *>(d.at(v))); break;
        case SQL_TYPE_DATE: record.PackDate(at, *reinterpret_cast<const ISC_DATE *>(d.at(v)) + kMjdToJulian); break;
        case SQL_TIMESTAMP: {
            const auto *ts = reinterpret_cast<const ISC_TIMESTAMP *>(d.at(v));
            record.PackTimestamp(at, ts->timestamp_date + kMjdToJulian, int(ts->timestamp_time / 10));
            break;
        }
        // The first loop let no other type through to this point.
        default: Q_UNREACHABLE();
        }
    }
}

// Reads one column without checking the index, for callers that loop over the columns or have
// checked it. It gives what Value gives but reuses what the variant already holds where the types
// agree, so a long read allocates less.
void FbStatement::Impl::readInto(int index, QVariant &value) const
{
    const Slot &v = out[size_t(index)];
    if (isNull(v)) {
        if (value.isValid())
            value = QVariant();
        return;
    }
    if (!isTextType(v.type)) {
        // A variant that already holds the column's type (the record a one-way cursor reuses)
        // takes the new value in place.
        const int id = values::TypeId(value);
        switch (v.type) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            if (v.scale == 0) {
                if (v.type != SQL_INT64) {
                    if (id == QMetaType::Int)
                        *static_cast<int *>(value.data()) = int(rawInt(v));
                    else
                        values::Assign(value, int(rawInt(v)));
                } else if (id == QMetaType::LongLong) {
                    *static_cast<qlonglong *>(value.data()) = rawInt(v);
                } else {
                    values::Assign(value, qlonglong(rawInt(v)));
                }
                return;
            }
            if (v.scale >= -4) {
                const Currency c = Currency::FromScaled(rawInt(v), -v.scale);
                // An id of 0 is an empty variant, which has no Currency to write into.
                if (id != 0 && id == QMetaType::fromType<Currency>().id())
                    *static_cast<Currency *>(value.data()) = c;
                else
                    values::Assign(value, c);
                return;
            }
            break;
        case SQL_DOUBLE:
            if (id == QMetaType::Double)
                *static_cast<double *>(value.data()) = *reinterpret_cast<const double *>(at(v));
            else
                values::Assign(value, *reinterpret_cast<const double *>(at(v)));
            return;
        case SQL_TYPE_DATE: {
            const QDate date = QDate::fromJulianDay(*reinterpret_cast<const ISC_DATE *>(at(v)) + kMjdToJulian);
            if (id == QMetaType::QDate)
                *static_cast<QDate *>(value.data()) = date;
            else
                values::Assign(value, date);
            return;
        }
        case SQL_TIMESTAMP: {
            const auto *ts = reinterpret_cast<const ISC_TIMESTAMP *>(at(v));
            QDateTime dt(QDate::fromJulianDay(ts->timestamp_date + kMjdToJulian),
                         QTime::fromMSecsSinceStartOfDay(int(ts->timestamp_time / 10)), Qt::UTC);
            if (id == QMetaType::QDateTime)
                *static_cast<QDateTime *>(value.data()) = std::move(dt);
            else
                values::Assign(value, std::move(dt));
            return;
        }
        default:
            break;
        }
        // Blobs, times, flags, single-precision floats and numbers with more than four decimals
        // come this way.
        value = self->Value(index);
        return;
    }
    const QByteArrayView t = text(v);
    // The column's declared length is tested and not that of the text at hand, so a column either
    // uses the list for each row or for none. The test also guarantees that the copy into key
    // stays within its four bytes.
    if (v.length <= ShortTexts::kMaxBytes) {
        ShortTexts &known = shortTexts[size_t(index)];
        quint32 key = 0;
        // For "SP" two bytes are filled and two stay zero. The key is compared only with keys made
        // the same way, so the machine's byte order does not matter.
        std::memcpy(&key, t.data(), size_t(t.size()));
        for (int i = 0; i < known.count; ++i) {
            const ShortTexts::Entry &e = known.entries[i];
            if (e.key == key && e.size == t.size()) {
                value = e.value;
                return;
            }
        }
        if (known.count < ShortTexts::kMaxEntries) {
            ShortTexts::Entry &e = known.entries[known.count++];
            e.key = key;
            e.size = t.size();
            e.value = decodeText(t.data(), t.size());
            // The variant shares the stored string; later rows with the same text find it in the
            // list and are not decoded again.
            value = e.value;
            return;
        }
    }
    if (values::TypeId(value) != QMetaType::QString) {
        // A new text: its buffer made at its exact size, then moved into the variant.
        QString fresh(t.size(), Qt::Uninitialized);
        decodeText(t.data(), t.size(), fresh);
        values::Assign(value, std::move(fresh));
        return;
    }
    // The variant already has a string, as when one record is filled again for each row, so the
    // text is decoded into that string and no new variant is made.
    decodeText(t.data(), t.size(), *static_cast<QString *>(value.data()));
}

} // namespace tarvix
