/*
 * Runs database backups and restores through Firebird's services manager and waits for them to
 * finish. Backup and Restore split the database name into host and path, build a request block and
 * hand it to a Service, which attaches when constructed, starts the request, passes on its output
 * line by line and detaches when destroyed. An error the engine reports in a call's status leaves
 * as EFbError.
 */
#include "platform/fb/fb_services.h"

#include <QStringDecoder>

#include "platform/core/win1252.h"
#include "platform/fb/fb_internal_p.h"

namespace tarvix {
namespace {

// The length takes two bytes, low byte first, so a path may pass the 255 bytes a one-byte clumplet
// can hold: 300 bytes are written as 44, 1.
void appendLong(QByteArray &block, char tag, const QByteArray &data)
{
    block.append(tag);
    block.append(char(data.size() & 0xFF));
    block.append(char((data.size() >> 8) & 0xFF));
    block.append(data);
}

// A number goes without a length, as four bytes, low byte first: 4096 becomes 0, 16, 0, 0.
void appendInt(QByteArray &block, char tag, quint32 value)
{
    block.append(tag);
    for (int i = 0; i < 4; ++i)
        block.append(char((value >> (8 * i)) & 0xFF));
}

QString decodeLine(const char *data, int size)
{
    // The server writes file names in its own encoding; UTF-8 on Linux, the code page elsewhere.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(QByteArrayView(data, size));
    // The decoder knows of an error only after converting. The bytes E7 E3 are not valid UTF-8, so
    // they are read as Windows-1252 "çã".
    if (utf8.hasError())
        text = FromWin1252(data, size);
    return text;
}

class Service {
public:
    Service(const QString &host, const QString &user, const QString &password)
    {
        fb::EnsureEmbeddedEnvironment();
        const QByteArray name =
            (host.isEmpty() ? QString() : host + QLatin1Char(':')).toLocal8Bit() + "service_mgr";
        QByteArray spb;
        spb.append(char(isc_spb_version));
        spb.append(char(isc_spb_current_version));
        fb::AppendClumplet(spb, isc_spb_user_name, ToWin1252(user));
        if (!password.isEmpty())
            fb::AppendClumplet(spb, isc_spb_password, ToWin1252(password));
        ISC_STATUS_ARRAY status;
        isc_service_attach(status, static_cast<unsigned short>(name.size()), name.constData(), &handle_,
                           static_cast<unsigned short>(spb.size()), spb.constData());
        // Overwrites the block, which holds the password, before Check, since that may throw out
        // of the constructor.
        spb.fill('\0');
        EFbError::Check(status, QString::fromLocal8Bit(name));
    }
    ~Service()
    {
        // The status of the detach is ignored because a destructor must not throw.
        ISC_STATUS_ARRAY status;
        if (handle_)
            isc_service_detach(status, &handle_);
    }

    void Run(const QByteArray &request, const FbServices::LineCallback &onLine)
    {
        ISC_STATUS_ARRAY status;
        isc_service_start(status, &handle_, nullptr, static_cast<unsigned short>(request.size()),
                          request.constData());
        EFbError::Check(status);

        const char item = isc_info_svc_line;
        QByteArray buffer(16 * 1024, '\0');
        for (;;) {
            isc_service_query(status, &handle_, nullptr, 0, nullptr, 1, &item,
                              static_cast<unsigned short>(buffer.size()), buffer.data());
            EFbError::Check(status);
            const char *p = buffer.constData();
            // An answer is the item byte, two length bytes (low first) and the text, which
            // therefore starts at p + 3.
            if (*p != isc_info_svc_line)
                break;
            const int len = isc_vax_integer(p + 1, 2);
            if (len == 0)
                break; // the service has finished its output
            // Lines are read even without a callback, because the empty answer that ends the loop
            // is how Run learns that the work is over.
            if (onLine)
                onLine(decodeLine(p + 3, len));
        }
    }

private:
    isc_svc_handle handle_ = 0;
};

} // namespace

FbServices::FbServices(QString user, QString password)
    : user_(std::move(user)), password_(std::move(password))
{
}

void FbServices::SplitDatabaseName(const QString &databaseName, QString *host, QString *path)
{
    const qsizetype colon = databaseName.indexOf(QLatin1Char(':'));
    const bool driveLetter = colon == 1 && databaseName[0].isLetter() &&
                             (databaseName.size() == 2 || databaseName[2] == QLatin1Char('\\') ||
                              databaseName[2] == QLatin1Char('/'));
    // The split is at the first colon, so "srv:C:\x.fdb" gives "srv" and "C:\x.fdb". A name with
    // no colon, or starting with one, is all path.
    if (colon <= 0 || driveLetter) {
        *host = QString();
        *path = databaseName;
    } else {
        *host = databaseName.left(colon);
        *path = databaseName.mid(colon + 1);
    }
}

void FbServices::Backup(const QString &databaseName, const QString &backupFile, const LineCallback &onLine)
{
    QString host, path;
    SplitDatabaseName(databaseName, &host, &path);
    // The request must begin with the action's code; its arguments follow.
    QByteArray request(1, char(isc_action_svc_backup));
    appendLong(request, isc_spb_dbname, fb::EncodeFileName(path));
    appendLong(request, isc_spb_bkp_file, fb::EncodeFileName(backupFile));
    request.append(char(isc_spb_verbose));
    Service service(host, user_, password_);
    service.Run(request, onLine);
}

void FbServices::Restore(const QString &backupFile, const QString &databaseName, bool replace,
                         const LineCallback &onLine)
{
    QString host, path;
    SplitDatabaseName(databaseName, &host, &path);
    QByteArray request(1, char(isc_action_svc_restore));
    appendLong(request, isc_spb_bkp_file, fb::EncodeFileName(backupFile));
    appendLong(request, isc_spb_dbname, fb::EncodeFileName(path));
    request.append(char(isc_spb_verbose));
    // Just one of the two flags is sent; with the create flag the engine refuses a database file
    // that already exists.
    appendInt(request, isc_spb_options, replace ? isc_spb_res_replace : isc_spb_res_create);
    Service service(host, user_, password_);
    service.Run(request, onLine);
}

} // namespace tarvix
