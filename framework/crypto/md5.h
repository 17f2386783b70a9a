#pragma once
// MD5 (RFC 1321) digests. Texts are digested over their Windows-1252 bytes, the form the
// stored password digests and the portal fingerprints were made with.

#include <array>

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

namespace tarvix {

using TMD5Digest = std::array<quint8, 16>;

struct TMD5Context {
    QCryptographicHash Hash{QCryptographicHash::Md5};
};

void MD5Init(TMD5Context &context);
void MD5Update(TMD5Context &context, const void *data, qsizetype length);
// The digest of everything given since MD5Init; the context starts afresh afterwards.
TMD5Digest MD5Final(TMD5Context &context);
TMD5Digest MD5Buffer(const void *data, qsizetype length);
TMD5Digest MD5Bytes(const QByteArray &bytes);
TMD5Digest MD5String(const QString &text);
// 32 upper-case hexadecimal characters; callers that store lower case convert it.
QString MD5DigestToHex(const TMD5Digest &digest);

} // namespace tarvix
