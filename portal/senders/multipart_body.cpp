/*
 * Builds the form body in one growing buffer, where each part writes its own opening delimiter and
 * the closing one goes only into the returned copy.
 */
#include "portal/senders/multipart_body.h"

#include <QFileInfo>

#include "platform/core/win1252.h"

namespace tarvix {

TMultipartBody::TMultipartBody(const QDateTime &begun)
    : boundary_(QByteArray(27, '-') + begun.toString(QStringLiteral("MMddyyHHmmsszzz")).toLatin1())
{
}

void TMultipartBody::BeginPart()
{
    // This line break belongs to the delimiter, so the preceding value or file ends exactly at its
    // last byte.
    if (!body_.isEmpty())
        body_ += "\r\n";
    body_ += "--" + boundary_ + "\r\n";
}

void TMultipartBody::AddField(const QString &name, const QString &value)
{
    BeginPart();
    body_ += "Content-Disposition: form-data; name=\"" + ToWin1252(name) + "\"\r\n\r\n";
    body_ += ToWin1252(value);
}

void TMultipartBody::AddFile(const QString &name, const QString &fileName, const QByteArray &bytes)
{
    BeginPart();
    body_ += "Content-Disposition: form-data; name=\"" + ToWin1252(name) + "\"; filename=\"" +
             ToWin1252(QFileInfo(fileName).fileName()) + "\"\r\n";
    body_ += "Content-Type: multipart/form-data\r\n\r\n";
    body_ += bytes;
}

// Adds 8 bytes besides the boundary, matching the constant in Size().
QByteArray TMultipartBody::Body() const { return body_ + "\r\n--" + boundary_ + "--\r\n"; }

} // namespace tarvix
