#pragma once
// The multipart/form-data body of every portal request, byte for byte as the portal scripts
// read it:
//
//   --B CRLF  Content-Disposition: form-data; name="N" CRLF CRLF value
//   CRLF --B CRLF  Content-Disposition: form-data; name="N"; filename="F" CRLF
//                  Content-Type: multipart/form-data CRLF CRLF bytes
//   CRLF --B-- CRLF
//
// B is 27 hyphens and the local date and time the body was begun, "MMddyyHHmmsszzz". Field
// values cross as Windows-1252, like the export files. File parts name the file by its base
// name only (the local folder is nobody's business).

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tarvix {

class TMultipartBody {
public:
    explicit TMultipartBody(const QDateTime &begun = QDateTime::currentDateTime());

    QByteArray Boundary() const { return boundary_; }
    QByteArray ContentType() const { return "multipart/form-data; boundary=" + boundary_; }

    void AddField(const QString &name, const QString &value);
    void AddFile(const QString &name, const QString &fileName, const QByteArray &bytes);
    // The whole body with its closing line (the body can still grow afterwards: Body() closes a copy).
    QByteArray Body() const;
    qint64 Size() const { return body_.size() + boundary_.size() + 8; }

private:
    void BeginPart();

    QByteArray boundary_;
    QByteArray body_;
};

} // namespace tarvix
