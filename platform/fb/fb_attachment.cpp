#include "platform/fb/fb_attachment.h"

#include <algorithm>

#include "platform/core/win1252.h"
#include "platform/fb/fb_error.h"
#include "platform/fb/fb_internal_p.h"

namespace tarvix {
namespace {

QString stripPrefix(const QString &name)
{
    QString key = name.trimmed().toLower();
    if (key.startsWith(QLatin1String("isc_dpb_")))
        key = key.mid(8);
    return key;
}

QByteArray intBytes(qint32 value)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char((value >> (8 * i)) & 0xFF);
    return out;
}

qint32 readInt(const char *p, int length)
{
    return isc_vax_integer(p, short(length));
}

QString escapeLiteral(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return out;
}

} // namespace

QByteArray FbAttachment::Impl::EncodeText(bool utf8, const QString &text)
{
    return utf8 ? text.toUtf8() : ToWin1252(text);
}

QString FbAttachment::Impl::DecodeText(bool utf8, const char *data, qsizetype size)
{
    return utf8 ? QString::fromUtf8(data, size) : FromWin1252(data, size);
}

void FbAttachment::Impl::DecodeText(bool utf8, const char *data, qsizetype size, QString &out)
{
    if (utf8)
        out = QString::fromUtf8(data, size);
    else
        FromWin1252(data, size, out);
}

QByteArray FbAttachment::Impl::DatabaseInfo(char item) const
{
    if (!handle)
        throw EDatabaseError(QStringLiteral("Banco de dados não conectado."));
    ISC_STATUS_ARRAY status;
    QByteArray buffer(32000, '\0');
    auto h = handle;
    isc_database_info(status, &h, 1, &item, short(buffer.size()), buffer.data());
    EFbError::Check(status);
    return buffer;
}

FbAttachment::FbAttachment() : d_(std::make_unique<Impl>()) {}

FbAttachment::~FbAttachment()
{
    try {
        Disconnect();
    } catch (...) {
        // The engine already lost the attachment; nothing more can be done here.
    }
    for (FbTransaction *t : d_->transactions)
        t->d_->attachment = nullptr;
    for (FbStatement *s : std::vector<FbStatement *>(d_->statements))
        s->DetachFromAttachment();
}

void FbAttachment::Connect(const QString &databaseName, const QStringList &params)
{
    if (Connected())
        throw EDatabaseError(QStringLiteral("O banco de dados já está conectado."));

    QByteArray dpb(1, char(isc_dpb_version1));
    QString user = QStringLiteral("SYSDBA");
    QString charset = QStringLiteral("WIN1252");
    QByteArray rest;
    for (const QString &line : params) {
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = stripPrefix(eq < 0 ? line : line.left(eq));
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        bool ok = true;
        if (key == QLatin1String("user_name"))
            user = value;
        else if (key == QLatin1String("password"))
            fb::AppendClumplet(rest, isc_dpb_password, ToWin1252(value));
        else if (key == QLatin1String("lc_ctype"))
            charset = value.trimmed().toUpper();
        else if (key == QLatin1String("sql_role_name"))
            fb::AppendClumplet(rest, isc_dpb_sql_role_name, ToWin1252(value));
        else if (key == QLatin1String("sql_dialect"))
            fb::AppendClumplet(rest, isc_dpb_sql_dialect, intBytes(value.toInt(&ok)));
        else if (key == QLatin1String("connect_timeout"))
            fb::AppendClumplet(rest, isc_dpb_connect_timeout, intBytes(value.toInt(&ok)));
        else if (key == QLatin1String("num_buffers"))
            fb::AppendClumplet(rest, isc_dpb_num_buffers, intBytes(value.toInt(&ok)));
        else if (key == QLatin1String("force_write")) {
            // Sets the database's write mode for good (owner only): 1 writes each page at once.
            const int on = value.toInt(&ok);
            ok = ok && (on == 0 || on == 1);
            fb::AppendClumplet(rest, isc_dpb_force_write, QByteArray(1, char(on)));
        }
        else
            throw EDatabaseError(QStringLiteral("Parâmetro de conexão desconhecido: %1").arg(key));
        if (!ok)
            throw EDatabaseError(QStringLiteral("Valor inválido no parâmetro de conexão %1.").arg(key));
    }
    fb::AppendClumplet(dpb, isc_dpb_user_name, ToWin1252(user));
    fb::AppendClumplet(dpb, isc_dpb_lc_ctype, charset.toLatin1());
    dpb += rest;

    fb::EnsureEmbeddedEnvironment();
    // Attached through the object interface (statements run through it) and given a handle
    // for the calls that take one (information, blobs, services).
    const QByteArray name = fb::EncodeFileName(databaseName);
    fb::Status status;
    Firebird::IProvider *dispatcher = Firebird::fb_get_master_interface()->getDispatcher();
    Firebird::IAttachment *api = dispatcher->attachDatabase(status.Get(), name.constData(), unsigned(dpb.size()),
                                                            reinterpret_cast<const unsigned char *>(dpb.constData()));
    dispatcher->release();
    status.Check(databaseName);
    ISC_STATUS_ARRAY handleStatus = {};
    isc_db_handle handle = 0;
    fb_get_database_handle(handleStatus, &handle, api);
    if (!handle) {
        api->detach(status.Get());
        if (status.Failed())
            api->release();
        EFbError::Check(handleStatus, databaseName);
        throw EDatabaseError(QStringLiteral("Não foi possível conectar ao banco de dados %1.").arg(databaseName));
    }

    d_->handle = handle;
    d_->api = api;
    d_->databaseName = databaseName;
    d_->params = params;
    d_->charset = charset;
    d_->utf8 = charset == QLatin1String("UTF8") || charset == QLatin1String("UNICODE_FSS");
}

void FbAttachment::Disconnect()
{
    if (!d_->handle)
        return;
    for (FbTransaction *t : std::vector<FbTransaction *>(d_->transactions)) {
        if (t->InTransaction()) {
            try {
                t->Rollback();
            } catch (const EFbError &) {
                // Detaching ends it anyway; the detach below reports a broken attachment.
            }
        }
    }
    for (FbStatement *s : std::vector<FbStatement *>(d_->statements))
        s->DetachFromAttachment();
    ISC_STATUS_ARRAY status;
    isc_detach_database(status, &d_->handle);
    d_->handle = 0;
    d_->api = nullptr;
    EFbError::Check(status, d_->databaseName);
}

bool FbAttachment::Connected() const
{
    return d_->handle != 0;
}

QString FbAttachment::DatabaseName() const
{
    return d_->databaseName;
}

QStringList FbAttachment::Params() const
{
    return d_->params;
}

QString FbAttachment::Charset() const
{
    return d_->charset;
}

void FbAttachment::CreateDatabase(const QString &databaseName, const QString &user,
                                  const QString &password, int pageSize)
{
    if (Connected())
        throw EDatabaseError(QStringLiteral("O banco de dados já está conectado."));
    fb::EnsureEmbeddedEnvironment();

    // CREATE DATABASE takes no parameters, so the values go in as escaped literals.
    QByteArray sql = "CREATE DATABASE '" + fb::EncodeFileName(escapeLiteral(databaseName)) +
                     "' USER '" + ToWin1252(escapeLiteral(user)) + "' PASSWORD '" +
                     ToWin1252(escapeLiteral(password)) + "' PAGE_SIZE " +
                     QByteArray::number(pageSize) + " DEFAULT CHARACTER SET WIN1252";
    ISC_STATUS_ARRAY status;
    isc_db_handle handle = 0;
    isc_tr_handle tr = 0;
    isc_dsql_execute_immediate(status, &handle, &tr, 0, sql.constData(), SQL_DIALECT_V6, nullptr);
    sql.fill('\0');
    EFbError::Check(status, QStringLiteral("CREATE DATABASE ") + databaseName);
    // The creating attachment talks in NONE; attach again in the office's character set.
    isc_detach_database(status, &handle);
    EFbError::Check(status, databaseName);

    QStringList params{QStringLiteral("user_name=") + user};
    if (!password.isEmpty())
        params.append(QStringLiteral("password=") + password);
    Connect(databaseName, params);
}

void FbAttachment::DropDatabase()
{
    if (!d_->handle)
        throw EDatabaseError(QStringLiteral("Banco de dados não conectado."));
    for (FbTransaction *t : std::vector<FbTransaction *>(d_->transactions))
        if (t->InTransaction())
            t->Rollback();
    for (FbStatement *s : std::vector<FbStatement *>(d_->statements))
        s->DetachFromAttachment();
    ISC_STATUS_ARRAY status;
    isc_drop_database(status, &d_->handle);
    EFbError::Check(status, d_->databaseName);
    d_->handle = 0;
    d_->api = nullptr;
}

qint64 FbAttachment::AttachmentId() const
{
    const QByteArray info = d_->DatabaseInfo(isc_info_attachment_id);
    if (info[0] != char(isc_info_attachment_id))
        return 0;
    const int len = readInt(info.constData() + 1, 2);
    return readInt(info.constData() + 3, len);
}

QStringList FbAttachment::UserNames() const
{
    const QByteArray info = d_->DatabaseInfo(isc_info_user_names);
    QStringList names;
    const char *p = info.constData();
    const char *end = p + info.size();
    while (p + 3 <= end && *p == char(isc_info_user_names)) {
        const int len = readInt(p + 1, 2);
        const char *item = p + 3;
        if (item + len > end || len < 1)
            break;
        const int nameLen = static_cast<unsigned char>(item[0]);
        names.append(FromWin1252(item + 1, qMin(nameLen, len - 1)));
        p = item + len;
    }
    return names;
}

void FbAttachment::CancelOperation()
{
    Firebird::IAttachment *api = d_->api;
    if (!api)
        return;
    fb::Status status;
    // Nothing running is no error of the caller's: the call ended meanwhile.
    api->cancelOperation(status.Get(), fb_cancel_raise);
}

void FbAttachment::TakePendingCancel()
{
    if (!d_->api)
        return;
    try {
        AttachmentId();
    } catch (const EFbError &error) {
        if (!error.IsCancelled())
            throw;
    }
}

FbConnectionKeeper *FbAttachment::Keeper() const
{
    return d_->keeper;
}

void FbAttachment::SetKeeper(FbConnectionKeeper *keeper)
{
    d_->keeper = keeper;
}

QString FbAttachment::ServerVersion() const
{
    const QByteArray info = d_->DatabaseInfo(char(isc_info_firebird_version));
    if (info[0] != char(isc_info_firebird_version))
        return {};
    // item, length, count of versions, then each as a counted string; the first is the server.
    const int len = static_cast<unsigned char>(info[4]);
    return QString::fromLatin1(info.constData() + 5, len);
}

} // namespace tarvix
