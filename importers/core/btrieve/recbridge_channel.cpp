/*
 * Binds the C entry points of the shared library at run time and wraps the one object it makes in
 * C++ methods. Both constructors run Load first, because creating the object already goes through
 * the table of function pointers that Load fills. After that a method converts its text, calls
 * through the table with object_ and hands the result code to Check, which raises for anything but
 * RECBRIDGE_OK.
 */
#include "importers/core/btrieve/recbridge_channel.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <vector>

#include "framework/library/orv_library.h"
#include "framework/library/recbridge_registration.h"
#include "importers/core/btrieve/btrieve_library_requester.h"
#include "platform/core/exceptions.h"
#include "platform/core/win1252.h"
#include "plugins/include/tarvix_btrieve.h"

namespace tarvix {

// Each pointer takes its type from the plugin header through decltype, so a signature changed
// there is followed here. decltype does not evaluate its operand, so naming the functions does not
// link this program against the library.
struct TRecbridgeChannel::Api {
    decltype(&::Recbridge_Create) Create = nullptr;
    decltype(&::Recbridge_CreateWithCall) CreateWithCall = nullptr;
    decltype(&::Recbridge_Release) Release = nullptr;
    decltype(&::Recbridge_FailureText) FailureText = nullptr;
    decltype(&::Recbridge_BOpen) BOpen = nullptr;
    decltype(&::Recbridge_BClose) BClose = nullptr;
    decltype(&::Recbridge_BGet) BGet = nullptr;
    decltype(&::Recbridge_SetAtivaBResetAoFechar) SetAtivaBResetAoFechar = nullptr;
    decltype(&::Recbridge_ErrCode) ErrCode = nullptr;
    decltype(&::Recbridge_ErrDescription) ErrDescription = nullptr;
    decltype(&::Recbridge_TamanhoRegistro) TamanhoRegistro = nullptr;
};

namespace {

const char *const kRecbridgeFileName = "libRecbridge.so";

// Carries the library's calls back to a C++ requester. The context is the address given to
// CreateWithCall, cast back to the same IRequester type it had there.
int16_t CallRequester(void *context, uint16_t operation, void *block, void *data, uint16_t *length, void *key,
                      uint8_t keyLength, int8_t keyNumber)
{
    return static_cast<btrieve::IRequester *>(context)->Call(operation, block, data, length, key, keyLength,
                                                             keyNumber);
}

} // namespace

void TRecbridgeChannel::Load(const QString &libraryFolder)
{
    // Without a folder: where the loader recorded the library for this user, else the program folder.
    QString folder = libraryFolder;
    if (folder.isEmpty()) {
        // A recorded path counts only while a file is there; otherwise the folder stays empty and
        // goes to TOrvLibrary that way.
        const QFileInfo registered(RegisteredRecbridgePath());
        if (!registered.filePath().isEmpty() && registered.isFile())
            folder = registered.absolutePath();
    }
    library_ = std::make_unique<TOrvLibrary>(folder, QString::fromLatin1(kRecbridgeFileName));
    library_->Load();
    api_ = std::make_unique<Api>();
// The argument names both the member and, behind the prefix, the symbol: Create fills api_->Create
// from "Recbridge_Create". A member of Api must therefore be spelled exactly as its entry point.
#define TARVIX_RECBRIDGE_ENTRY(name) \
    api_->name = library_->FindProc<decltype(api_->name)>(QStringLiteral("Recbridge_" #name), true)
    TARVIX_RECBRIDGE_ENTRY(Create);
    TARVIX_RECBRIDGE_ENTRY(CreateWithCall);
    TARVIX_RECBRIDGE_ENTRY(Release);
    TARVIX_RECBRIDGE_ENTRY(FailureText);
    TARVIX_RECBRIDGE_ENTRY(BOpen);
    TARVIX_RECBRIDGE_ENTRY(BClose);
    TARVIX_RECBRIDGE_ENTRY(BGet);
    TARVIX_RECBRIDGE_ENTRY(SetAtivaBResetAoFechar);
    TARVIX_RECBRIDGE_ENTRY(ErrCode);
    TARVIX_RECBRIDGE_ENTRY(ErrDescription);
    TARVIX_RECBRIDGE_ENTRY(TamanhoRegistro);
#undef TARVIX_RECBRIDGE_ENTRY
}

TRecbridgeChannel::TRecbridgeChannel(const QString &libraryFolder)
{
    Load(libraryFolder);
    const QString client = BtrieveClientLibrarySetting();
    if (client.isEmpty())
        TBtrieveLibraryRequester{client}; // raises the message that says what to set
    // FailureText needs only the result code, so the reason can be read even when no object was
    // made.
    const int result = api_->Create(QFile::encodeName(client).constData(), &object_);
    if (result != RECBRIDGE_OK)
        throw Exception(QStringLiteral("Não foi possível usar a biblioteca do cliente Btrieve %1: %2")
                            .arg(client, QString::fromUtf8(api_->FailureText(result))));
}

TRecbridgeChannel::TRecbridgeChannel(btrieve::IRequester &requester, const QString &libraryFolder)
{
    Load(libraryFolder);
    Check(api_->CreateWithCall(&CallRequester, &requester, &object_));
}

TRecbridgeChannel::~TRecbridgeChannel()
{
    // Runs before the members are destroyed, while api_ still points into the loaded library.
    // Members go in reverse order of declaration, so the table is freed before the library.
    if (object_ && api_)
        api_->Release(object_);
}

void TRecbridgeChannel::Check(int result) const
{
    if (result != RECBRIDGE_OK)
        throw Exception(QString::fromUtf8(api_->FailureText(result)));
}

void TRecbridgeChannel::BOpen(const QString &arquivo, int canal, const QString &owner, int modo)
{
    // The file name crosses in the file system's encoding, only the owner as Windows-1252.
    Check(api_->BOpen(object_, QFile::encodeName(arquivo).constData(), int16_t(canal),
                      ToWin1252(owner).constData(), modo));
}

void TRecbridgeChannel::BClose(int canal)
{
    Check(api_->BClose(object_, int16_t(canal)));
}

void TRecbridgeChannel::BGet(int operacao, QString &buffer, QString &chave, int numChave, int wait)
{
    // Full-size, zero-filled buffers, because the answer comes back in the same memory and can be
    // longer than what was sent.
    std::vector<uint8_t> data(RECBRIDGE_DATA_SIZE), key(RECBRIDGE_KEY_SIZE);
    const QByteArray dataIn = ToWin1252(buffer).left(RECBRIDGE_DATA_SIZE);
    const QByteArray keyIn = ToWin1252(chave).left(RECBRIDGE_KEY_SIZE);
    std::memcpy(data.data(), dataIn.constData(), size_t(dataIn.size()));
    std::memcpy(key.data(), keyIn.constData(), size_t(keyIn.size()));
    // Going in, these are the bytes given; coming back, they set how much of each buffer becomes
    // text.
    int32_t dataLength = int32_t(dataIn.size()), keyLength = int32_t(keyIn.size());
    Check(api_->BGet(object_, operacao, data.data(), &dataLength, key.data(), &keyLength, int16_t(numChave), wait));
    // Reached only when Check did not raise, so a failed call leaves both strings of the caller as
    // they were.
    buffer = FromWin1252(reinterpret_cast<const char *>(data.data()), dataLength);
    chave = FromWin1252(reinterpret_cast<const char *>(key.data()), keyLength);
}

void TRecbridgeChannel::SetAtivaBResetAoFechar(bool value)
{
    Check(api_->SetAtivaBResetAoFechar(object_, value ? 1 : 0));
}

int TRecbridgeChannel::ErrCode()
{
    int16_t code = 0;
    Check(api_->ErrCode(object_, &code));
    return code;
}

QString TRecbridgeChannel::ErrDescription()
{
    char text[512];
    // This text is read as UTF-8 up to its zero byte, unlike record data, which is Windows-1252
    // with a length.
    Check(api_->ErrDescription(object_, text, sizeof text));
    return QString::fromUtf8(text);
}

int TRecbridgeChannel::TamanhoRegistro()
{
    int16_t value = 0;
    Check(api_->TamanhoRegistro(object_, &value));
    return value;
}

} // namespace tarvix
