#pragma once
// The Btrieve channel object of libRecbridge.so as the importers use it: the library loaded by
// absolute path (from the folder given; without one, where the loader Tarvix recorded it for
// the user, else the program folder), one object made over the Btrieve
// client named in "connection.ini" or over a requester given (the fixture engine in tests), and
// every failed call raised as Exception with its Portuguese text. Btrieve statuses do not raise:
// they stay in ErrCode/ErrDescription, read after each call. Text crosses as Windows-1252.

#include <memory>

#include <QString>

#include "importers/core/btrieve/btrieve_requester.h"

struct RecbridgeObject;

namespace tarvix {

class TOrvLibrary;

class TRecbridgeChannel {
public:
    // Over the client library of the setting ([BTRIEVE] BIBLIOTECA); raises when there is none.
    explicit TRecbridgeChannel(const QString &libraryFolder = {});
    // Over `requester` (kept by the caller for the object's life).
    explicit TRecbridgeChannel(btrieve::IRequester &requester, const QString &libraryFolder = {});
    // Releases the object (which closes its channels) and unloads the library.
    ~TRecbridgeChannel();
    TRecbridgeChannel(const TRecbridgeChannel &) = delete;
    TRecbridgeChannel &operator=(const TRecbridgeChannel &) = delete;

    void BOpen(const QString &arquivo, int canal, const QString &owner = {}, int modo = 0);
    void BClose(int canal);
    // `buffer` and `chave` in and out, as the object gives them back.
    void BGet(int operacao, QString &buffer, QString &chave, int numChave, int wait = 0);
    void SetAtivaBResetAoFechar(bool value);
    int ErrCode();
    QString ErrDescription();
    int TamanhoRegistro();

private:
    struct Api;
    void Load(const QString &libraryFolder);
    void Check(int result) const;

    std::unique_ptr<TOrvLibrary> library_;
    std::unique_ptr<Api> api_;
    RecbridgeObject *object_ = nullptr;
};

} // namespace tarvix
