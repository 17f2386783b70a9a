#pragma once
// Machinery shared by the access layer's classes; not for callers outside platform/fb.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include <ibase.h>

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
} // namespace fb

struct FbAttachment::Impl {
    isc_db_handle handle = 0;
    QString databaseName;
    QStringList params;
    QString charset = QStringLiteral("WIN1252");
    bool utf8 = false;
    std::vector<FbTransaction *> transactions;
    std::vector<FbStatement *> statements;

    QByteArray EncodeText(const QString &text) const;
    QString DecodeText(const char *data, qsizetype size) const;
    QByteArray DatabaseInfo(char item) const;
};

struct FbTransaction::Impl {
    FbAttachment *attachment = nullptr;
    isc_tr_handle handle = 0;
    QStringList params;
    QByteArray tpb;
    std::vector<FbStatement *> statements;
};

} // namespace tarvix
