// The send of one process against the fake portal: what it posts, how each reply is judged,
// and the progress window with its "Erro na exportação web" messages.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include "controls/buttons/cm_button.h"
#include "portal/processes/frm_exportar_processo.h"
#include "portal/processes/process_send.h"
#include "portal/senders/portal_reply.h"
#include "portal_fixture.h"
#include "registry/processes/process_upload.h"
#include "support/message_script.h"

namespace tarvix::test {
namespace {

// Searches by object name among all top-level widgets, hidden ones included, and takes the first
// match. Null means no such window exists any more, which is how the last test checks that closing
// really freed it.
QWidget *FindTopLevel(const char *name)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(name))
            return widget;
    return nullptr;
}

// Holds two processes that differ in what they export: 7 has two entries, 8 has none. The pair
// lets the same portal reply be right for one process and wrong for the other.
class ProcessUploadTest : public PortalTest {
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        // PROC is emptied so that the type count is exactly 2, and client 10 is written whether or
        // not it already exists. Parents go in before the rows that refer to them. Process 7
        // carries a line break in its note and "<%%>" in an entry's text, to try the file's
        // format.
        Exec({QStringLiteral("delete from PROC"),  // only this test's types
              QStringLiteral("update or insert into CLIENTE (ID, CODIGO, NOME) values (10, 'C10', 'Padaria') matching (ID)"),
              QStringLiteral("insert into PROC (ID, NOME) values (1, 'Abertura de empresa')"),
              QStringLiteral("insert into PROC (ID, NOME) values (2, 'Alteração contratual')"),
              QStringLiteral("insert into PROCESSO (ID, PROCID, CLIENTEID, CRIADOID, RESPONSAVELID, INICIO, ENVIAR_WEB, "
                             "OBSERVACAO_CLIENTE) values (7, 1, 10, 1, 1, '2024-03-01', 'S', 'linha 1' || "
                             "ascii_char(13) || ascii_char(10) || 'linha 2')"),
              QStringLiteral("insert into PROCESSO (ID, PROCID, CLIENTEID, INICIO) values (8, 2, 10, '2024-04-01')"),
              QStringLiteral("insert into PROCESSO_EVE (ID, PROCESSOID, USUARIOID, DATA, DESCRICAO, TIPO_EVENTO, "
                             "ENVIAR_WEB) values (70, 7, 1, '2024-03-02', 'Contrato <%%> enviado', 1, 'S')"),
              QStringLiteral("insert into PROCESSO_EVE (ID, PROCESSOID, USUARIOID, DATA, DESCRICAO, TIPO_EVENTO, "
                             "ENVIAR_WEB) values (71, 7, 1, '2024-03-05', 'Aguardando junta', 3, 'N')")});
    }
    // Makes the fake portal answer each later request with this text, until another script is set.
    // The text is captured by value because the script runs when a request arrives, after this
    // method has returned.
    void Reply(const QString &text)
    {
        portal_.SetScript([this, text](const FakeRequest &) {
            HttpReply reply;
            reply.Body = portal_.Text(text);
            return reply;
        });
    }
};

TEST_F(ProcessUploadTest, PostsTheProcessFileAndMatchesTheCounts)
{
    const TProcessSend send = SendProcess(7, Settings());
    EXPECT_EQ(send.Result, TProcessSendResult::Enviado) << send.Reply.toStdString();
    // Both types count although process 7 uses only type 1, while process 8 is left out. Entry 71
    // counts too, even with ENVIAR_WEB 'N', hence 2 entries.
    EXPECT_EQ(send.Tipos, 2);
    EXPECT_EQ(send.Processos, 1);
    EXPECT_EQ(send.Andamentos, 2);

    // Must stop the test on failure, since first() needs a non-empty list.
    ASSERT_EQ(portal_.RequestCount(), 1);
    const FakeRequest request = portal_.Requests().first();
    EXPECT_EQ(request.Script, "/tvx_import_txt.php");
    // The list comparison also fixes the order of the form's fields.
    EXPECT_EQ(request.FieldNames(), (QStringList{"MAX_FILE_SIZE", "versao", "pass", "importa", "processo_id", "userfile"}));
    EXPECT_EQ(request.Field("MAX_FILE_SIZE"), QStringLiteral("16000000"));
    EXPECT_EQ(request.Field("pass"), portal_.Password);
    EXPECT_EQ(request.Field("importa"), QStringLiteral("processo"));
    EXPECT_EQ(request.Field("processo_id"), QStringLiteral("7"));
    EXPECT_EQ(request.Files("userfile").first().ContentType, "multipart/form-data");
    const FakeExport &file = request.Export;
    ASSERT_TRUE(file.Gzip);
    EXPECT_TRUE(file.Grammar);  // the note's line break and the "<%%>" of a text do not break the file
    EXPECT_EQ(file.Tags, (QStringList{"PROC", "PROCESSO", "PROCESSO_EVE"}));
    EXPECT_EQ(file.Headers.value("PROCESSO").mid(0, 3), (QStringList{"ID", "PROCID", "CLIENTEID"}));
    // Row 0 is entry 70, so entries come in ID and date order here, and the date is written year
    // first. value() yields an empty default for a missing table, row or column, so a short file
    // fails the comparison instead of reading out of range.
    EXPECT_EQ(file.Records.value("PROCESSO_EVE").value(0).value(3), QStringLiteral("2024-03-02"));
}

// What each reply means, for a process with two entries and for one with none. Only a request
// that got no reply is a connection failure; a reply the program cannot read says so.
TEST_F(ProcessUploadTest, JudgesEveryReply)
{
    const QString unreadable = QStringLiteral("resposta ilegível do portal");
    // A case without a motivo expects an empty one, which covers the accepted sends and also the
    // wrong password and outdated program results.
    struct Case {
        int process;
        QString reply;
        TProcessSendResult expected;
        QString motivo;
    } cases[] = {
        {7, "+ Tipo Processo [2]<br>+ Processos [ 1 ]<br>+ Andamentos [2]", TProcessSendResult::Enviado},
        {7, "+ Tipo Processo [2]<br>+ Processos [1]<br>+ Andamentos [1]", TProcessSendResult::Falha,
         QStringLiteral("o portal não recebeu todos os registros")},
        // A missing marker counts 0: accepted only where no entry was written.
        {7, "+ Tipo Processo [2]<br>+ Processos [1]", TProcessSendResult::Falha, unreadable},
        {8, "+ Tipo Processo [2]<br>+ Processos [1]", TProcessSendResult::Enviado},
        {8, "+ Tipo Processo [2]<br>+ Processos [1]<br>+ Andamentos [0]", TProcessSendResult::Enviado},
        // Malformed: no number, brackets reversed, nothing, an HTML page.
        {8, "+ Tipo Processo [dois]<br>+ Processos [1]", TProcessSendResult::Falha, unreadable},
        {8, "+ Tipo Processo ]2[<br>+ Processos [1]", TProcessSendResult::Falha, unreadable},
        {8, "", TProcessSendResult::Falha, unreadable},
        {8, "<html><body>Fatal error</body></html>", TProcessSendResult::Falha, unreadable},
        {7, "Erro: Senha inválida", TProcessSendResult::SenhaInvalida},
        {7, "Atualize o software", TProcessSendResult::Desatualizado},
    };
    // The reply's numbers are held against what was written: 2 types, 1 process and 2 entries for
    // process 7, or 0 entries for process 8. So "Andamentos [1]" fails for 7 because 1 is not 2,
    // while a reply without that marker passes for 8 because 0 equals 0.
    for (const Case &c : cases) {
        Reply(c.reply);
        const TProcessSend send = SendProcess(c.process, Settings());
        EXPECT_EQ(send.Result, c.expected) << c.reply.toStdString();
        EXPECT_EQ(send.Motivo, c.motivo) << c.reply.toStdString();
    }
    // An HTTP error is still a reply, so the result is Falha and the message names the status.
    portal_.SetScript([](const FakeRequest &) { return HttpReply{500, "text/html", "<html>erro</html>"}; });
    TProcessSend send = SendProcess(8, Settings());
    EXPECT_EQ(send.Result, TProcessSendResult::Falha);
    EXPECT_EQ(ProcessSendMessage(send),
              QStringLiteral("Atenção! Não foi possível efetuar a exportação web: o portal respondeu com erro HTTP 500."));
    // The connection is closed without an answer, the one case here that must give Conexao and the
    // advice about the internet connection.
    portal_.SetScript([](const FakeRequest &) {
        HttpReply reply;
        reply.Close = true;
        return reply;
    });
    send = SendProcess(8, Settings());
    EXPECT_EQ(send.Result, TProcessSendResult::Conexao);
    EXPECT_TRUE(ProcessSendMessage(send).contains(QStringLiteral("conectado a internet")));
}

TEST_F(ProcessUploadTest, ARefusedSendShowsItsMessageAndTheWindowStaysToBeClosed)
{
    TOption option = Settings().Option;
    option.Exportacao.SENHA_EXP = QStringLiteral("outra");  // the portal answers "Senha inválida"
    ScriptedMessages boxes;
    // The expected box is scripted before the send, because it comes up while
    // UploadProcessWithProgress is still running.
    boxes.Expect(QStringLiteral("senha de exportação não confere"), BoxResult::Ok);
    EXPECT_FALSE(UploadProcessWithProgress(7, option, nullptr));
    boxes.VerifyAllShown();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().first().Caption, QStringLiteral("Erro na exportação web"));
    EXPECT_EQ(boxes.Shown().first().Icon, BoxIcon::Error);

    // The window outlives the call that opened it, so it is looked up by name afterwards.
    auto *form = qobject_cast<TfrmExportarProcesso *>(FindTopLevel("frmExportarProcesso"));
    ASSERT_NE(form, nullptr);
    // isVisibleTo asks whether the label would show if the form did, so the check does not depend
    // on the form being on screen.
    EXPECT_TRUE(form->lblError->isVisibleTo(form));
    EXPECT_FALSE(form->lblOk->isVisibleTo(form));
    EXPECT_TRUE(form->btnCancel->isEnabled());
    // Freed here so that a later search for the same object name cannot find this window.
    FreeForm(form);
}

TEST_F(ProcessUploadTest, TheRegistryHookReachesThePortalAndASentProcessShowsSuccess)
{
    // UploadProcess goes through this hook, which is shared by the whole program and therefore
    // cleared again at the end.
    SetProcessUploader(UploadProcessWithProgress);
    ScriptedMessages boxes;  // no box at all
    EXPECT_TRUE(UploadProcess(8, Settings().Option, nullptr));
    EXPECT_TRUE(boxes.Shown().isEmpty());
    auto *form = qobject_cast<TfrmExportarProcesso *>(FindTopLevel("frmExportarProcesso"));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->lblOk->isVisibleTo(form));
    EXPECT_EQ(form->ProgressBarEnvio->value(), 100);
    form->btnCancel->click();  // "&Fechar" frees the window
    QCoreApplication::processEvents();
    // processEvents alone may leave a deferred deletion pending, so it is delivered explicitly
    // before checking that the window is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(FindTopLevel("frmExportarProcesso"), nullptr);
    SetProcessUploader({});
    // With no hook installed the same call returns false, which shows that the earlier success
    // came through the hook.
    EXPECT_FALSE(UploadProcess(8, Settings().Option, nullptr));
}

} // namespace
} // namespace tarvix::test
