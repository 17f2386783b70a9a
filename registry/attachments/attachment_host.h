#pragma once
// What the attachment store needs from the main data module, and the sender that asks the
// portal to delete a file. The store knows neither the options record nor the HTTP client.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace tarvix {

// Posts one multipart form to the portal and returns the reply body (empty when the portal
// answered nothing). Transport failures raise. The sender prepares its own HTTP client.
class IPortalFileDeleter {
public:
    virtual ~IPortalFileDeleter() = default;
    virtual QByteArray PostForm(const QString &url, const QList<QPair<QString, QString>> &fields) = 0;
};

class IAttachmentStoreHost {
public:
    virtual ~IAttachmentStoreHost() = default;
    // Largest attachment of a tax and of a file of the file manager, in bytes.
    virtual int GetTaxAttachmentLimit() = 0;
    virtual int GetFileAttachmentLimit() = 0;
    // The option ANEXO_EXPIRA as the options read now give it.
    virtual int AttachmentExpiryOption() = 0;
    // The portal's delete sender; null when this installation has none.
    virtual IPortalFileDeleter *PortalFileDeleter() = 0;
};

} // namespace tarvix
