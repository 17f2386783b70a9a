#pragma once
// The senders of the upload queue, one per kind: each builds its export file on a connection of
// its own, posts it with the kind's fields as one multipart request to the portal, and decides
// by the counts of the reply whether the portal took everything. Senders run on the queue's
// worker threads; they touch no widget and write the item only through its progress setters
// (the queue applies the outcome on the main thread).

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "registry/core/options.h"
#include "registry/core/upload_queue.h"
#include "framework/http/http_client.h"

namespace tarvix {

class TMultipartBody;

// What every send needs, copied from the queue when the send starts.
struct TPortalSettings {
    TOption Option;
    THttpRequestOptions Http;
    int TaxLimit = 1536000;
    int FileLimit = 1536000;
    QString Versao;  // "versao" of every request: the program's version
};

// The portal's base address with the script path appended (a trailing "/" of CHAVE_EXP dropped).
QString PortalUrl(const TOption &option, const QString &script);
// The program's version as the portal checks it ("a.b.c.d").
QString PortalProgramVersion();

// Shared by one send and the queue: the queue supersedes a send it has taken back (stalled,
// restarted by the user, queue closing); the send then stops posting and its outcome is dropped.
class TSendControl {
public:
    bool Superseded() const { return superseded_.load(); }
    void Supersede() { superseded_ = true; }

private:
    std::atomic<bool> superseded_{false};
};

struct TSendOutcome {
    bool Enviado = false;
    QString Mensagem;
    QString Historico;
    QString Resposta;
};

// The result of posting one body.
struct TPortalPost {
    bool Replied = false;  // a reply was received (any status)
    long Status = 0;
    QByteArray Reply;
    QString Error;
    // What went wrong in the exchange itself (PortalExchangeFailure): empty when the portal
    // answered below 400 with the whole of a reply within its bound.
    QString Failure;
};

// Posts the body to `url` with the settings' HTTP options, reporting the bytes sent through the
// item's position (never above its maximum) and giving up when the send is superseded.
TPortalPost PostPortalBody(const QString &url, const TMultipartBody &body, const TPortalSettings &settings,
                           TUpload &item, const TSendControl &control);
// The four fields every upload begins with.
void AddUploadHead(TMultipartBody &body, int limit, const TPortalSettings &settings, const QString &importa);

using TUploadSender = std::function<TSendOutcome(TUpload &, const TPortalSettings &, const TSendControl &)>;
// The sender of a kind; empty for kinds nothing queues (1, 7) and unknown kinds.
TUploadSender SenderFor(TUploadKind kind);

TSendOutcome SendCadastro(TUpload &item, const TPortalSettings &settings, const TSendControl &control);
TSendOutcome SendProtocolo(TUpload &item, const TPortalSettings &settings, const TSendControl &control);
TSendOutcome SendFuncionarios(TUpload &item, const TPortalSettings &settings, const TSendControl &control);
TSendOutcome SendArquivo(TUpload &item, const TPortalSettings &settings, const TSendControl &control);
TSendOutcome SendArquivos(TUpload &item, const TPortalSettings &settings, const TSendControl &control);

} // namespace tarvix
