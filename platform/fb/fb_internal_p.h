#pragma once
// Machinery shared by the access layer's classes; not for callers outside platform/fb.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include <firebird/Interface.h>

#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_error.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"

namespace tarvix {

namespace fb {
// Points FIREBIRD_LOCK at a private folder unless the caller set it; before the first attach.
void EnsureEmbeddedEnvironment();
// Encodes a database or file name as the engine expects it on this system.
QByteArray EncodeFileName(const QString &name);
// Appends one clumplet (tag, one length byte, data) to a parameter block.
void AppendClumplet(QByteArray &block, char tag, const QByteArray &data);

// A status object of the client's object interface. Calls through the interface take
// Get(); Check() turns a reported error into EFbError as the handle calls do.
class Status {
public:
    Status() : wrapper_(Firebird::fb_get_master_interface()->getStatus()) {}
    ~Status() { wrapper_.dispose(); }
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;
    Firebird::CheckStatusWrapper *Get() { return &wrapper_; }
    bool Failed() const { return (wrapper_.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
    void Check(const QString &context = {})
    {
        if (Failed())
            Throw(context);
    }
    [[noreturn]] void Throw(const QString &context = {});

private:
    Firebird::CheckStatusWrapper wrapper_;
};
} // namespace fb

struct FbAttachment::Impl {
    // The attachment is made through the object interface and also used through its handle;
    // both name one attachment, and `api` is valid exactly while `handle` is not 0 (detaching
    // through the handle releases it).
    isc_db_handle handle = 0;
    Firebird::IAttachment *api = nullptr;
    QString databaseName;
    QStringList params;
    QString charset = QStringLiteral("WIN1252");
    bool utf8 = false;
    std::vector<FbTransaction *> transactions;
    std::vector<FbStatement *> statements;
    FbConnectionKeeper *keeper = nullptr;

    QByteArray EncodeText(const QString &text) const { return EncodeText(utf8, text); }
    QString DecodeText(const char *data, qsizetype size) const { return DecodeText(utf8, data, size); }
    void DecodeText(const char *data, qsizetype size, QString &out) const { DecodeText(utf8, data, size, out); }
    // The same in a given form (UTF-8 or Windows-1252), for readers that outlive no attachment.
    static QByteArray EncodeText(bool utf8, const QString &text);
    static QString DecodeText(bool utf8, const char *data, qsizetype size);
    static void DecodeText(bool utf8, const char *data, qsizetype size, QString &out);
    QByteArray DatabaseInfo(char item) const;
};

struct FbTransaction::Impl {
    FbAttachment *attachment = nullptr;
    // As with the attachment: `api` is valid while `handle` is not 0.
    isc_tr_handle handle = 0;
    Firebird::ITransaction *api = nullptr;
    QStringList params;
    QByteArray tpb;
    std::vector<FbStatement *> statements;
    // A statement other than a select ran since the transaction started or last committed or
    // rolled back (retaining or not).
    bool changed = false;
    // A statement step runs through the keeper (nested steps run as they are).
    bool runningStatement = false;
};

} // namespace tarvix
