// The CNPJ lookup against a fake CNPJ service on loopback (success with a partner chosen, the
// service's failure message, an abandoned choice, a malformed answer, a CNPJ that cannot be
// looked up; a service that drips, hangs or over-answers, while the program's events go on and
// the user cancels) and the IBGE city codes with and without the CIDADE_IBGE table.
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "framework/system/worker_threads.h"
#include "platform/core/exceptions.h"
#include "registry/clients/cidade_ibge.h"
#include "registry/clients/cnpj_dialogs.h"
#include "registry/clients/cnpj_lookup.h"
#include "support/local_http_server.h"
#include "support/message_script.h"
#include "tests/forms/core/modal_script.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix::test {
namespace {

// Two partners, so a lookup that succeeds has to ask which one. The CEP is masked and the date is
// written day first, which shows what the lookup makes of each.
const QByteArray kAnswer = R"({
  "status": "OK", "cnpj": "11.222.333/0001-81", "nome": "PADARIA BOM PAO LTDA", "fantasia": "BOM PAO",
  "logradouro": "RUA DAS FLORES", "numero": "120", "complemento": "LOJA 2", "bairro": "CENTRO",
  "municipio": "SAO PAULO", "uf": "SP", "cep": "01.310-100", "data_situacao": "03/11/2005",
  "capital_social": "10000.00", "atividade_principal": [{"text": "Padaria", "code": "10.91-1-02"}],
  "qsa": [{"qual": "49-Sócio-Administrador", "nome": "MARIA DA SILVA"},
          {"qual": "22-Sócio", "nome": "JOAO DE SOUZA"}],
  "billing": {"free": true, "database": true}
})";

// Runs the lookup itself, without a window that fills fields, against a server built anew for each
// test. Request counts therefore start from zero.
class CnpjLookupTest : public RegistryModulesTest {
protected:
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        // The lookup puts the CNPJ's characters straight after this path, which the request lines
        // below check.
        Store(kCnpjServiceOption, QString::fromLatin1(server_.BaseUrl()) + QStringLiteral("/v1/cnpj/"));
    }

    LocalHttpServer server_;
};

TEST_F(CnpjLookupTest, SuccessFillsTheRecordAndTheChosenPartner)
{
    server_.SetReply(200, kAnswer);
    // The partner dialog is modal and runs inside Lookup(), so what to do with it has to be
    // scripted beforehand.
    ScriptedModals modals;
    modals.Expect<TfrmEscolheSocio>([](TfrmEscolheSocio *w) {
        ASSERT_EQ(w->lstSocios->count(), 2);
        EXPECT_EQ(w->lstSocios->item(0)->text(), QStringLiteral("MARIA DA SILVA (49-Sócio-Administrador)"));
        // The second partner is picked so that a lookup that simply took the first would fail.
        w->lstSocios->setCurrentRow(1);
        w->btnOK->click();
    });
    TOrvConsultaCPNJLib lookup;
    // A reference into the lookup's own data: the query is written to it and the answer read from
    // it, so `lookup` must outlive it.
    TOrvConsultaCPNJStruct &rec = lookup.GetData().Record();
    rec.CNPJConsulta = QStringLiteral("11.222.333/0001-81"); // typed with the mask
    lookup.Lookup();
    ASSERT_TRUE(rec.Sucesso);
    EXPECT_EQ(rec.SocioEscolhido, QStringLiteral("JOAO DE SOUZA"));
    EXPECT_EQ(rec.nome, QStringLiteral("PADARIA BOM PAO LTDA"));
    EXPECT_EQ(rec.fantasia, QStringLiteral("BOM PAO"));
    EXPECT_EQ(rec.cep, QStringLiteral("01310100")); // digits only
    // "03/11/2005" is 3 November; read month first it would be 11 March.
    EXPECT_EQ(rec.data_situacao.date(), QDate(2005, 11, 3));
    EXPECT_EQ(rec.qsa.size(), 2);
    ASSERT_EQ(server_.RequestCount(), 1);
    // The blank that ends the path is part of the check: after the 14 digits nothing more may be
    // sent, and the mask typed above is gone.
    EXPECT_TRUE(server_.Requests().at(0).startsWith("GET /v1/cnpj/11222333000181 "));
}

// Four ways to end without success. Three must say why in a single box; the last, where the user
// gives up the choice of partner, must end silently with the status "ABORT".
TEST_F(CnpjLookupTest, FailuresShowTheMessageAndAnAbandonedQueryShowsNothing)
{
    struct Case {
        int status;
        QByteArray body;
        const char *message; // null: abandoned, no box
    } cases[] = {
        {200, R"({"status": "ERROR", "message": "CNPJ rejeitado pela Receita"})", "Mensagem: CNPJ rejeitado pela Receita"},
        {200, "<html>manutenção</html>", "não foi reconhecida"},
        {429, "", "erro HTTP 429"},
        {200, kAnswer, nullptr},
    };
    for (const Case &c : cases) {
        // The 429 comes with an empty body, so its message can only come from the HTTP status. The
        // page in HTML comes with 200, so there only the body tells that something is wrong.
        server_.SetReply(c.status, c.body);
        ScriptedMessages boxes;
        ScriptedModals modals;
        if (c.message)
            boxes.Expect(QStringLiteral("Não foi possível realizar a consulta.\r\n"), BoxResult::Ok);
        else
            modals.Expect<TfrmEscolheSocio>([](TfrmEscolheSocio *w) { w->btnCancel->click(); });
        TOrvConsultaCPNJLib lookup;
        TOrvConsultaCPNJStruct &rec = lookup.GetData().Record();
        rec.CNPJConsulta = QStringLiteral("11222333000181");
        lookup.Lookup();
        EXPECT_FALSE(rec.Sucesso) << c.body.constData();
        if (c.message) {
            ASSERT_EQ(boxes.Shown().size(), 1);
            // The box opens with the same sentence for every failure, which is what was scripted.
            // The reason follows in the same text and is checked here.
            EXPECT_TRUE(boxes.Shown().at(0).Text.contains(QString::fromUtf8(c.message))) << boxes.Shown().at(0).Text.toStdString();
        } else {
            EXPECT_EQ(rec.StatusConsulta, QStringLiteral("ABORT"));
            EXPECT_TRUE(boxes.Shown().isEmpty());
        }
    }
}

// The waiting dialog on screen, if any.
TfrmAguardaConsultaCNPJ *WaitingDialog()
{
    // The application's list also holds top-level windows that are hidden, so a dialog counts only
    // while it is visible.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<TfrmAguardaConsultaCNPJ *>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

TEST_F(CnpjLookupTest, AServiceThatDripsHangsOrOverAnswersIsToldByItsReasonWhileTheProgramGoesOn)
{
    // 5 × 1,048,576 = 5,242,880 bytes against a bound of 4,194,304.
    const qint64 big = 5 * 1024 * 1024; // past the 4 MB bound of a reply
    struct Case {
        const char *name;
        HttpReply reply;
        const char *message;
        // Chooses the time limit and whether the ticks are checked, since only a slow case surely
        // lasts long enough to count them.
        bool slow; // waits out the time limit
    } cases[] = {
        {"drips", {.Body = kAnswer, .DripMs = 100}, "ficou sem resposta em 1 segundo.", true},
        {"hangs", {.Body = kAnswer, .Hang = true}, "ficou sem resposta em 1 segundo.", true},
        {"over-answers with its length", {.Body = "{", .Padding = big}, "resposta grande demais (mais de 4 MB)", false},
        {"over-answers without a length", {.Body = "{", .Padding = big, .NoLength = true},
         "resposta grande demais (mais de 4 MB)", false},
        {"fails", {.Status = 503}, "respondeu com o erro HTTP 503.", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server_.SetHandler([&c](const HttpRequest &) { return c.reply; });
        // The window thread keeps running the program's events meanwhile.
        int ticks = 0;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start();
        ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Não foi possível realizar a consulta.\r\n"), BoxResult::Ok);
        TOrvConsultaCPNJLib lookup;
        // The slow services wait out a short limit; a reply that ends by its size has the room
        // its 5 MB take on a busy machine (under load they passed 1 s and read as no answer).
        lookup.SetTimeLimitMs(c.slow ? 1000 : 60000);
        TOrvConsultaCPNJStruct &rec = lookup.GetData().Record();
        rec.CNPJConsulta = QStringLiteral("11222333000181");
        QElapsedTimer clock;
        clock.start();
        lookup.Lookup();
        // Also guards the cases with the 60-second limit: a reply too large must be ended by its
        // size, and one that ran on until the limit would fail here.
        EXPECT_LT(clock.elapsed(), 10000);
        timer.stop();
        EXPECT_FALSE(rec.Sucesso);
        // The reason must be in the record as well as in the box, for a caller that reads only the
        // record.
        EXPECT_TRUE(rec.MensagemConsulta.contains(QString::fromUtf8(c.message))) << rec.MensagemConsulta.toStdString();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_TRUE(boxes.Shown().at(0).Text.contains(QString::fromUtf8(c.message)));
        if (c.slow) {
            EXPECT_GE(ticks, 5) << "the window thread waited on the request";
        }
        EXPECT_EQ(WaitingDialog(), nullptr);
    }
}

// A click as the window system delivers it, so that a window held by a modal one does not get it.
void ClickThroughWindow(QWidget *widget)
{
    // The click goes to the native window at the widget's place in it, and from there Qt decides
    // whether a modal window holds it back. A click sent to the widget itself would skip that. The
    // window must have been shown, or it has no handle yet.
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(widget->window(), widget->rect().center()));
}

// Lookup() doesn't return until the wait ends, so the user's part is played by a timer that fires
// in the events it keeps running. One tick tries all three windows, tries to close the asking one,
// and then cancels.
TEST_F(CnpjLookupTest, CancelarEndsTheWaitWhileOnlyTheAskingWindowIsHeld)
{
    // The service never answers, so the wait can end only by the cancel or by the time limit.
    server_.SetHandler([](const HttpRequest &) { return HttpReply{.Hang = true}; });
    // "Cancelar" by a click and by Esc, the key the box names.
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Esc" : "clique em Cancelar");
        // As in the program: a main window owning the asking window and another one, each with a button.
        TFormPtr<TForm> main(CreateForm<TForm>(nullptr));
        auto *mainButton = new QPushButton(QStringLiteral("Menu"), main.get());
        (new QVBoxLayout(main.get()))->addWidget(mainButton);
        main->Show();
        TForm *owner = CreateForm<TForm>(main.get());
        auto *ownerButton = new QPushButton(QStringLiteral("Consultar"), owner);
        (new QVBoxLayout(owner))->addWidget(ownerButton);
        owner->Show();
        TForm *other = CreateForm<TForm>(main.get());
        auto *otherButton = new QPushButton(QStringLiteral("Outra"), other);
        (new QVBoxLayout(other))->addWidget(otherButton);
        other->Show();
        // Counted here and checked after the lookup: the clicks of the timer must reach the main
        // and the other window once each, and the asking window not at all.
        int mainClicks = 0, ownerClicks = 0, otherClicks = 0;
        QObject::connect(mainButton, &QPushButton::clicked, [&] { ++mainClicks; });
        QObject::connect(ownerButton, &QPushButton::clicked, [&] { ++ownerClicks; });
        QObject::connect(otherButton, &QPushButton::clicked, [&] { ++otherClicks; });

        // What the user does while the lookup waits.
        bool done = false;
        QTimer user;
        user.setInterval(20);
        QObject::connect(&user, &QTimer::timeout, [&] {
            TfrmAguardaConsultaCNPJ *dialog = WaitingDialog();
            // Waits until the dialog is up and the server has a request on hold, so that the
            // cancel meets a request under way.
            if (done || !dialog || server_.HungCount() == 0)
                return;
            // Set before anything else because the message box below runs events of its own, in
            // which this timer fires again.
            done = true;
            // The CNPJ was given as bare digits, so the dialog must have put the mask on.
            EXPECT_TRUE(dialog->lblAguarde->text().contains(QStringLiteral("11.222.333/0001-81")));
            ClickThroughWindow(mainButton);
            ClickThroughWindow(otherButton);
            ClickThroughWindow(ownerButton);
            {
                // A script of its own for the refusal to close, gone before the lookup ends. The
                // outer one can then be checked for having shown nothing at all.
                ScriptedMessages boxes;
                boxes.Expect(QStringLiteral("Aguarde o fim da consulta do CNPJ ou cancele-a pelo botão \"Cancelar\" ou "
                                            "pela tecla Esc na janela da consulta."),
                             BoxResult::Ok);
                owner->Close();
            }
            EXPECT_TRUE(owner->isVisible()) << "closed under its running click handler";
            if (byKey) {
                dialog->activateWindow();
                // A key goes to the widget that has the focus; if none has it yet, the dialog
                // itself gets the key. The cast gives both branches the same pointer type.
                QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : static_cast<QWidget *>(dialog),
                                Qt::Key_Escape);
            } else {
                ClickThroughWindow(dialog->btnCancel);
            }
        });
        // Started before Lookup(), which holds this function until the wait is over.
        user.start();

        ScriptedMessages boxes;
        TOrvConsultaCPNJLib lookup;
        // Well above the 10 seconds checked below, so an end by the limit can't pass for an end by
        // the cancel.
        lookup.SetTimeLimitMs(20000);
        TOrvConsultaCPNJStruct &rec = lookup.GetData().Record();
        rec.CNPJConsulta = QStringLiteral("11222333000181");
        QElapsedTimer clock;
        clock.start();
        // Names the asking window, the one to be held while the others stay usable.
        lookup.Lookup(owner);
        user.stop();
        // Without this, a dialog that never came up would leave all the checks inside the timer
        // unrun.
        EXPECT_TRUE(done);
        EXPECT_LT(clock.elapsed(), 10000) << "the wait ended by the time limit, not by Cancelar";
        EXPECT_FALSE(rec.Sucesso);
        EXPECT_EQ(rec.StatusConsulta, QStringLiteral("ABORT"));
        EXPECT_TRUE(boxes.Shown().isEmpty()) << "a cancelled lookup says nothing";
        EXPECT_EQ(mainClicks, 1) << "the main window stays usable";
        EXPECT_EQ(otherClicks, 1) << "the other windows stay usable";
        EXPECT_EQ(ownerClicks, 0) << "the asking window waits";
        EXPECT_EQ(WaitingDialog(), nullptr);
        // The request stops behind the cancelled wait, and the window may close again.
        EXPECT_TRUE(WaitForWorkerThreads(5000));
        // Qt deletes objects marked with deleteLater() only when control is back in an event loop,
        // which a test body doesn't reach, so they are deleted by hand here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The same call that was refused during the wait must now succeed.
        owner->Close();
        EXPECT_FALSE(owner->isVisible());
    }
}

TEST_F(CnpjLookupTest, ACnpjThatCannotBeLookedUpIsRefusedBeforeAnyRequest)
{
    // For 112223330001 the check digits are 81: the weighted sums are 102 and 120, which leave 3
    // and 10 when divided by 11, and 11 less these gives 8 and 1. The first CNPJ ends in 82 and
    // the second has only 13 digits.
    for (const char *cnpj : {"11222333000182", "1122233300018"}) {
        TOrvConsultaCPNJLib lookup;
        lookup.GetData().Record().CNPJConsulta = QLatin1String(cnpj);
        // Refused by an exception, not by a box and a status as when the service fails, so a
        // caller must be ready for both.
        EXPECT_THROW(lookup.Lookup(), Exception) << cnpj;
    }
    EXPECT_EQ(server_.RequestCount(), 0);
}

TEST_F(CnpjLookupTest, AnAlphanumericCnpjIsSentAsItsCharacters)
{
    // No partners are sent and no dialog is scripted, so the lookup must succeed without asking.
    // The empty CEP must not make it fail either.
    server_.SetReply(200, R"({"status": "OK", "cnpj": "12.ABC.345/01DE-35", "nome": "NOVA EMPRESA", "cep": ""})");
    TOrvConsultaCPNJLib lookup;
    TOrvConsultaCPNJStruct &rec = lookup.GetData().Record();
    // Typed in lower case and with the mask; the request must carry capitals and no punctuation.
    // In the check digits a letter counts as its ASCII code less 48, so A is 17, and 12ABC34501DE
    // gives 35.
    rec.CNPJConsulta = QStringLiteral("12.abc.345/01de-35");
    lookup.Lookup();
    ASSERT_TRUE(rec.Sucesso);
    EXPECT_TRUE(server_.Requests().at(0).startsWith("GET /v1/cnpj/12ABC34501DE35 "));
}

TEST(CityKey, AccentsCaseAndBlanksGo)
{
    struct {
        // Blanks go wherever they stand, at the ends, doubled or between words, and an empty name
        // gives an empty key.
        const char *city, *key;
    } cases[] = {{"São Paulo", "SAOPAULO"}, {" mogi  das cruzes ", "MOGIDASCRUZES"}, {"Itapecerica da Serra", "ITAPECERICADASERRA"},
                 {"Jundiaí", "JUNDIAI"}, {"", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(CityLayoutKey(QString::fromUtf8(c.city)), QLatin1String(c.key)) << c.city;
}

TEST_F(CnpjLookupTest, CityCodesComeFromTheTableWhenItExists)
{
    // Asked while the table doesn't exist yet: the answer must be an empty code and not an error.
    TdmCidadeIBGE absent;
    EXPECT_EQ(absent.GetCodigoMunicipio(QStringLiteral("São Paulo"), QStringLiteral("SP")), QString());

    Exec(QStringList{"create table CIDADE_IBGE (ID integer not null primary key, NOME_CIDADE varchar(40), "
          "NOME_CIDADE_LAYOUT varchar(40), UF varchar(2), DDD varchar(3), CODIGO_MUNICIPIO varchar(10), "
          "LAYOUT_TECNOSPEED char(1))"});
    // The layout column holds the name in the form CityLayoutKey gives, without accents or blanks
    // and in capitals.
    Exec({"insert into CIDADE_IBGE (ID, NOME_CIDADE, NOME_CIDADE_LAYOUT, UF, CODIGO_MUNICIPIO) "
          "values (1, 'São Paulo', 'SAOPAULO', 'SP', '3550308')",
          "insert into CIDADE_IBGE (ID, NOME_CIDADE, NOME_CIDADE_LAYOUT, UF, CODIGO_MUNICIPIO) "
          "values (2, 'Santo André', 'SANTOANDRE', 'SP', '3547809')"});
    // A new object, made once the table is there, so the test doesn't depend on what the first one
    // may have kept.
    TdmCidadeIBGE cities;
    EXPECT_EQ(cities.GetCodigoMunicipio(QStringLiteral("São Paulo"), QStringLiteral("SP")), QStringLiteral("3550308"));
    // In lower case this isn't the stored name, but its key is SANTOANDRE, the same as the row's.
    EXPECT_EQ(cities.GetCodigoMunicipio(QStringLiteral("santo andré"), QStringLiteral("SP")), QStringLiteral("3547809"));
    // The name exists, but in another state, so the UF has to be part of the search.
    EXPECT_EQ(cities.GetCodigoMunicipio(QStringLiteral("São Paulo"), QStringLiteral("RJ")), QString());
    // The apostrophe would end a quoted SQL text early; the name must come back as simply not
    // found.
    EXPECT_EQ(cities.GetCodigoMunicipio(QStringLiteral("O'Higgins"), QStringLiteral("SP")), QString());
}

} // namespace
} // namespace tarvix::test
