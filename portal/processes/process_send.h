#pragma once
// One process sent to the portal ("importa" = "processo"): the export file of its type
// catalogue, the process and its progress entries, posted as one multipart request, and the
// portal's bracketed counts compared with what the file holds. Runs on the calling thread.

#include <QByteArray>
#include <functional>

#include "portal/senders/upload_senders.h"

namespace tarvix {

// Conexao: no reply came. Falha: a reply came that the program cannot read, an error status,
// or counts the portal reports otherwise than sent; Motivo says which.
enum class TProcessSendResult { Enviado, SenhaInvalida, Desatualizado, Conexao, Falha };

struct TProcessSend {
    TProcessSendResult Result = TProcessSendResult::Conexao;
    int Tipos = 0, Processos = 0, Andamentos = 0;  // rows written per section
    QByteArray Reply;
    QString Motivo;
};

// The share of the body sent so far, 0 to 100.
using TProcessSendProgress = std::function<void(int percent)>;

// Builds the file on a connection of its own (rolled back), posts it and judges the reply. A
// failure to build the file raises; a failed request is a refusal (Conexao).
TProcessSend SendProcess(int processId, const TPortalSettings &settings, const TProcessSendProgress &progress = {});

// The "Erro na exportação web" text of a refusal.
QString ProcessSendMessage(const TProcessSend &send);

} // namespace tarvix
