/*
 * Digests bytes with Qt's MD5 through a context the caller holds between calls; the one-shot
 * functions all end in MD5Buffer, and text is first turned into Windows-1252 bytes.
 */
#include "framework/crypto/md5.h"

#include <cstring>

#include "platform/core/win1252.h"

namespace tarvix {

void MD5Init(TMD5Context &context)
{
    context.Hash.reset();
}

void MD5Update(TMD5Context &context, const void *data, qsizetype length)
{
    // A length of zero or less adds nothing, so data may then be null.
    if (length > 0)
        context.Hash.addData(QByteArrayView(static_cast<const char *>(data), length));
}

TMD5Digest MD5Final(TMD5Context &context)
{
    const QByteArray result = context.Hash.result();
    context.Hash.reset();
    TMD5Digest digest{};
    // An MD5 result has 16 bytes, exactly the size of the array.
    std::memcpy(digest.data(), result.constData(), digest.size());
    return digest;
}

TMD5Digest MD5Buffer(const void *data, qsizetype length)
{
    TMD5Context context;
    MD5Update(context, data, length);
    return MD5Final(context);
}

TMD5Digest MD5Bytes(const QByteArray &bytes)
{
    return MD5Buffer(bytes.constData(), bytes.size());
}

TMD5Digest MD5String(const QString &text)
{
    return MD5Bytes(ToWin1252(text));
}

QString MD5DigestToHex(const TMD5Digest &digest)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(digest.data()), qsizetype(digest.size())).toHex().toUpper());
}

} // namespace tarvix
