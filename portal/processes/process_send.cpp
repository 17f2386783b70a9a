/*
 * Sends one process to the portal and turns the answer into a result the window can show.
 * SendProcess reads the export from the database, packs it in memory, posts it as a form and
 * compares the row counts it kept in TProcessSend with those in the reply. The order of its tests
 * on the reply decides which refusal is reported, and ProcessSendMessage puts that refusal into
 * words.
 */
#include "portal/processes/process_send.h"

#include "portal/export/movement_export.h"
#include "portal/export/portal_connection.h"
#include "portal/senders/multipart_body.h"
#include "portal/senders/portal_reply.h"

namespace tarvix {

TProcessSend SendProcess(int processId, const TPortalSettings &settings, const TProcessSendProgress &progress)
{
    TProcessSend send;
    // Declared outside the block so that they outlive the connection: its transaction is closed
    // before the upload starts, and a slow network does not hold it open.
    QByteArray packed;
    QString fileName;
    {
        TPortalConnection connection;  // read only: rolled back when it goes
        const TExportFile file = BuildProcessExport(connection.Transaction(), processId);
        send.Tipos = file.Count(QStringLiteral("PROC"));
        send.Processos = file.Count(QStringLiteral("PROCESSO"));
        send.Andamentos = file.Count(QStringLiteral("PROCESSO_EVE"));
        // Packed in memory: no file of the send is left behind, however it ends.
        fileName = QStringLiteral("tvx%1").arg(processId);
        // The name inside the archive has no extension and the posted file adds it: process 57 is
        // tvx57 inside tvx57.gz.
        packed = GzipBytes(file.Bytes(), fileName, ExportGzipComment(), TExportGzipStrategy::HuffmanOnly);
    }

    TMultipartBody body;
    body.AddField(QStringLiteral("MAX_FILE_SIZE"), QStringLiteral("16000000"));
    body.AddField(QStringLiteral("versao"), settings.Versao);
    body.AddField(QStringLiteral("pass"), settings.Option.Exportacao.SENHA_EXP);
    body.AddField(QStringLiteral("importa"), QStringLiteral("processo"));
    body.AddField(QStringLiteral("processo_id"), QString::number(processId));
    body.AddFile(QStringLiteral("userfile"), fileName + QStringLiteral(".gz"), packed);

    int shown = 0;
    const THttpResult result =
        HttpPostBody(PortalUrl(settings.Option, QStringLiteral("/tvx_import_txt.php")), body.ContentType(), body.Body(),
                     settings.Http, [&](qint64 sent, qint64 total) {
                         // Whole percent, rounded down: 1500 of 4000 bytes gives 37. A total of 0
                         // gives 0, which is not above shown, so nothing is reported.
                         const int percent = total > 0 ? int(qMin<qint64>(100, sent * 100 / total)) : 0;
                         if (percent > shown) {  // the bar never moves back
                             shown = percent;
                             if (progress)
                                 progress(percent);
                         }
                         return true;
                     });
    send.Reply = result.Body;
    const QString failure = PortalExchangeFailure(result);
    // After a failed exchange the counts are not read, but the reply's text is still searched
    // below, so a password refusal keeps its own message even then.
    const TReplyReading reading =
        failure.isEmpty() ? ReadReply(send.Reply, {{QStringLiteral("+ Tipo Processo"), send.Tipos},
                                                   {QStringLiteral("+ Processos"), send.Processos},
                                                   {QStringLiteral("+ Andamentos"), send.Andamentos}})
                          : TReplyReading::Unreadable;
    // The order matters: matching counts win over any text, a known refusal text wins over a
    // missing status, and only the rest with a status above 0 becomes Falha.
    if (reading == TReplyReading::Accepted) {
        send.Result = TProcessSendResult::Enviado;
    } else if (ReplyContains(send.Reply, QStringLiteral("Senha inválida"))) {
        send.Result = TProcessSendResult::SenhaInvalida;
    } else if (ReplyContains(send.Reply, QStringLiteral("Atualize o software"))) {
        send.Result = TProcessSendResult::Desatualizado;
    } else if (result.Status <= 0) {
        send.Result = TProcessSendResult::Conexao;
    } else {
        send.Result = TProcessSendResult::Falha;
        // The exchange's own failure comes first; without one, a mismatch, such as 12 Andamentos
        // sent and 11 reported, is told apart from a reply that cannot be read.
        send.Motivo = !failure.isEmpty()                         ? failure
                      : reading == TReplyReading::Mismatch ? QStringLiteral("o portal não recebeu todos os registros")
                                                           : kPortalUnreadable;
    }
    return send;
}

QString ProcessSendMessage(const TProcessSend &send)
{
    switch (send.Result) {
    case TProcessSendResult::SenhaInvalida:
        return QStringLiteral("Atenção! Não foi possível efetuar a exportação web, sua\nsenha de exportação não confere.");
    case TProcessSendResult::Desatualizado:
        return QStringLiteral("Você está tentando enviar os dados para o site com uma versão desatualizada do "
                              "integrador Tarvix\rAtualize o software para poder atualizar o site.");
    case TProcessSendResult::Falha:
        return QStringLiteral("Atenção! Não foi possível efetuar a exportação web: %1.").arg(send.Motivo);
    // Enviado is listed only to complete the switch; UploadProcessWithProgress asks for a message
    // only after a refusal.
    case TProcessSendResult::Conexao:
    case TProcessSendResult::Enviado:
        break;
    }
    return QStringLiteral("Atenção! Não foi possível efetuar a exportação web, verifique se você\nestá realmente "
                          "conectado a internet, e tente enviar novamente.");
}

} // namespace tarvix
