/*
 * Turns the configured path into a working requester: the factory reads the setting, and the
 * constructor checks the path, loads the library and resolves the entry point, so an object that
 * exists can be called at once. Call then forwards to that pointer, adapting only the data length.
 */
#include "importers/core/btrieve/btrieve_library_requester.h"

#include <QDir>
#include <QFileInfo>

#include "framework/config/connection_settings.h"
#include "framework/library/orv_library.h"
#include "platform/core/exception_message.h"
#include "platform/core/exceptions.h"

namespace tarvix {

QString BtrieveClientLibrarySetting()
{
    return ReadConnectionIniString(QStringLiteral("BTRIEVE"), QStringLiteral("BIBLIOTECA")).trimmed();
}

TBtrieveLibraryRequester::TBtrieveLibraryRequester(const QString &path)
{
    // An empty path would also fail the absolute-path test below, so it is tested first to get the
    // message on how to configure it.
    if (path.isEmpty())
        throw Exception(QStringLiteral(
            "Não há cliente Btrieve configurado: informe em \"connection.ini\", seção [BTRIEVE], chave BIBLIOTECA, "
            "o caminho completo da biblioteca do cliente Btrieve para Linux."));
    if (!QDir::isAbsolutePath(path))
        throw Exception(QStringLiteral("O caminho da biblioteca do cliente Btrieve deve ser completo: %1").arg(path));
    const QFileInfo info(path);
    try {
        library_ = std::make_unique<TOrvLibrary>(info.absolutePath(), info.fileName());
        library_->Load();
        entry_ = library_->FindProc<Entry>(QStringLiteral("BTRCALL"), true);
    } catch (const Exception &error) {
        throw Exception(QStringLiteral("Não foi possível usar a biblioteca do cliente Btrieve %1: %2")
                            .arg(path, ExceptionMessage(error)));
    }
}

// Defined here because the header only forward-declares TOrvLibrary, and unique_ptr needs the
// complete type to delete it.
TBtrieveLibraryRequester::~TBtrieveLibraryRequester() = default;

std::int16_t TBtrieveLibraryRequester::Call(std::uint16_t operation, void *positionBlock, void *dataBuffer,
                                            std::uint16_t *dataLength, void *keyBuffer, std::uint8_t keyLength,
                                            std::int8_t keyNumber)
{
    // The length crosses as a 32-bit cell whose low half carries it: right for clients that
    // take 16 bits and for those that take 32.
    std::uint32_t length = dataLength ? *dataLength : 0;
    const std::int16_t status = entry_(operation, positionBlock, dataBuffer, &length, keyBuffer, keyLength, keyNumber);
    // A null dataLength goes in as 0 and gets nothing back. Otherwise 1920 enters as 0x00000780,
    // and only the low 16 bits return.
    if (dataLength)
        *dataLength = std::uint16_t(length);
    return status;
}

std::unique_ptr<btrieve::IRequester> CreateBtrieveRequester()
{
    return std::make_unique<TBtrieveLibraryRequester>(BtrieveClientLibrarySetting());
}

} // namespace tarvix
