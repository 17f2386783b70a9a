// "Apontamento Folha" end to end over a real office database and a loopback portal: opening
// downloads the month, the list shows status and counts, ticks follow the closed rows, the
// chosen system stays first, a month is reopened on the portal.

#include <QLabel>
#include <QDir>
#include <QLabel>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <functional>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "forms/core/form.h"
#include "framework/system/orv_system.h"
#include "payroll/apontamento/frm_exportar_apontamento.h"
#include "payroll/download/thread_buscar_apontamento.h"
#include "payroll/writers/dlg_parametros_empresa.h"
#include "payroll_fixture.h"
#include "registry/attachments/gzip_compressor.h"
#include "registry/options/options_store.h"
#include "support/row_ink.h"
#include "tests/forms/core/modal_script.h"

namespace tarvix::test {
namespace {

class ApontamentoWindowTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        TOptionsStore store(module_);
        store.WriteLogged("CHAVE_EXP", QString::fromLatin1(portal_.BaseUrl()));
        store.WriteLogged("SENHA_EXP", "segredo");
        Exec("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, EMAIL) values (7, 12, 'ana', 'ana@x.com')");
        month_ = Scalar("select current_date from RDB$DATABASE").toDate();
        month_ = QDate(month_.year(), month_.month(), 1);
        const QByteArray comp = month_.toString(Qt::ISODate).toLatin1();
        portal_.SetReply(200, TGzipCompressor().Compress(
            "<r><c><ID>1</ID><CLIENTEID>12</CLIENTEID><COMPETENCIA>" + comp + "</COMPETENCIA>"
            "<OBSERVACAO>Pagar dia 5</OBSERVACAO><ENVIO_POR_ID>7</ENVIO_POR_ID><ENVIO_DATA>" + comp +
            "</ENVIO_DATA><ENVIO_HORA>10:00:00</ENVIO_HORA><ENVIO_IP>10.0.0.1</ENVIO_IP><apontamentos><a><ID>1</ID>"
            "<LOCAL>0</LOCAL><FUNCIONARIOID>33</FUNCIONARIOID><EVENTO_FOLHAID>4</EVENTO_FOLHAID><VALOR>1:30</VALOR>"
            "</a></apontamentos></c></r>"));
    }

    // Opens the window and waits until it has taken in the end of the month's worker it starts
    // (every opening starts one; it asks the portal only when the month is due). The worker
    // announces the end from its own thread, so the window hears it through a queued call; the
    // wait is queued after the window's own, which therefore has run when the wait ends.
    TFormPtr<TfrmExportarApontamento> Open()
    {
        TFormPtr<TfrmExportarApontamento> form(CreateForm<TfrmExportarApontamento>(nullptr));
        WaitForRun([&] { form->Show(); });
        return form;
    }

    // Runs `start` and waits for the end of the month's run it starts.
    void WaitForRun(const std::function<void()> &start)
    {
        QEventLoop loop;
        bool ended = false;
        const QMetaObject::Connection waiter = QObject::connect(
            &TAvisosApontamento::Instance(), &TAvisosApontamento::Concluida, &loop,
            [&] {
                ended = true;
                loop.quit();
            },
            Qt::QueuedConnection);
        start();
        if (!ended) {
            QTimer::singleShot(20000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        QObject::disconnect(waiter);
        EXPECT_TRUE(ended);
    }

    QDate month_;
};

TEST_F(ApontamentoWindowTest, FollowsTheMonthFromDownloadToReopening)
{
    auto form = Open();
    EXPECT_EQ(form->objectName(), "frmExportarApontamento");
    EXPECT_EQ(portal_.RequestCount(), 1);
    const auto &rows = form->Linhas();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Codigo, "00000012");
    EXPECT_EQ(rows[0].Status, 3);
    EXPECT_EQ(rows[0].StatusTexto, "Apontamento fechado por [ana-ana@x.com].");
    EXPECT_EQ(rows[0].Apontados, 1);
    EXPECT_EQ(rows[0].Funcionarios, 2);
    EXPECT_EQ(rows[1].Status, 0);
    EXPECT_TRUE(form->lblUltimaSinc->text().startsWith(QString::fromUtf8("Última sincronização realizada em ")));

    // Only the closed row with values keeps a tick.
    QTreeWidget *list = form->ListApontamento;
    list->topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
    form->MarcarTodos(true);
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Unchecked);

    // The ticked client's file is written for the chosen system, which goes first.
    const QString exported = TOrvSystemSingleton::GetInstance()->GetProgramFolder() + "ApontamentoFolha";
    const auto removeExported = qScopeGuard([exported] { QDir(exported).removeRecursively(); });
    {
        ScriptedModals modals;
        modals.Expect<TfrmParametrosSenior>([](TfrmParametrosSenior *d) {
            EXPECT_EQ(d->edtCodigoEmpresa->text(), "00000012");
            d->btnOK->click();
        });
        ScriptedMessages script;
        script.Expect(QString::fromUtf8("Exportação do apontamento de folha para Senior concluída."), BoxResult::Ok);
        form->ExportarPara(10);
    }
    const QString file = QStringLiteral("%1/Senior/00000012/%2/ApontamentosFolha_%3.txt")
                             .arg(exported, month_.toString("yyyy"), month_.toString("MMyyyy"));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << file.toStdString();
    EXPECT_TRUE(written.readAll().startsWith("00;FP-EVENTOS;;;;;;;\r\n"));
    EXPECT_EQ(form->OrdemSistemas().mid(0, 2), (QList<int>{10, -1}));
    form->Close();
    form.reset();

    form = Open();
    EXPECT_EQ(form->OrdemSistemas().mid(0, 3), (QList<int>{10, -1, 0})) << "kept for the user";
    EXPECT_EQ(portal_.RequestCount(), 1) << "synced moments ago";

    // A wrong password keeps the local copy; success removes it and logs the reopening.
    form->ListApontamento->setCurrentItem(form->ListApontamento->topLevelItem(0));
    portal_.SetReply(200, "Senha incorreta");
    {
        ScriptedMessages script;
        script.Expect(QString::fromUtf8("Senha de exportação inválida."), BoxResult::Ok);
        form->ReabrirApontamento();
    }
    EXPECT_EQ(Scalar("select count(*) from MOV_FOL where CLIENTEID = 12").toInt(), 1);
    portal_.SetReply(200, "Sucesso");
    {
        ScriptedMessages script;
        script.Expect("Apontamento foi reaberto com sucesso.", BoxResult::Ok);
        form->ReabrirApontamento();
    }
    EXPECT_EQ(Scalar("select count(*) from MOV_FOL where CLIENTEID = 12").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from MOV_FOL_CLIENTE where CLIENTEID = 12").toInt(), 0);
    EXPECT_EQ(LogTexts("frmExportarApontamento").last(),
              month_.toString("MM/yyyy") + " Apontamento Reaberto. Cliente: 00000012-PADARIA BOA VISTA");
    EXPECT_EQ(form->Linhas()[0].Status, 0);

    // A month that is not closed is not sent to the portal.
    form->ListApontamento->setCurrentItem(form->ListApontamento->topLevelItem(0));
    const int requests = portal_.RequestCount();
    {
        ScriptedMessages script;
        script.Expect(QString::fromUtf8("ainda não está fechado"), BoxResult::Ok);
        form->ReabrirApontamento();
    }
    EXPECT_EQ(portal_.RequestCount(), requests);
    form->Close();
}

// A failed download tells the user why in Portuguese only (never the transfer library's English),
// a reply cut before its end is no "HTTP 200", and the reason wraps inside the window, which
// keeps to the screen.
// The list's rows are as high as accented capitals need: no mark of "PÃO DE AÇÚCAR" or
// "IRMÃOS MÜLLER" is cut at a row's top.
TEST_F(ApontamentoWindowTest, RowsShowAccentedCapitalsWhole)
{
    Exec({"update CLIENTE set NOME = 'PÃO DE AÇÚCAR COMÉRCIO DE ALIMENTOS ÁGUA BRANCA' where ID = 12",
          "update CLIENTE set NOME = 'IRMÃOS MÜLLER ÔNIBUS E CAMINHÕES LTDA - ÉPOCA' where ID = 13"});
    auto form = Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTreeWidget *list = form->ListApontamento;
    ASSERT_EQ(list->topLevelItemCount(), 2);
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QModelIndex name = list->model()->index(row, 2);
        SCOPED_TRACE(name.data().toString().toStdString());
        EXPECT_EQ(test::InkBeyondRow(list, name), 0) << "in a row of " << list->visualRect(name).height() << " px";
    }
    form->Close();
}

// A reply that also carries a client the office did not ask for: the asked client's month is
// shown, the other is refused, and the window says the download was partial until the month
// syncs again in full.
TEST_F(ApontamentoWindowTest, APartialDownloadSaysSoUntilTheMonthSyncsInFull)
{
    const QByteArray comp = month_.toString(Qt::ISODate).toLatin1();
    const auto clienteMes = [&comp](int cliente) {
        return "<c><ID>" + QByteArray::number(cliente) + "</ID><CLIENTEID>" + QByteArray::number(cliente) +
               "</CLIENTEID><COMPETENCIA>" + comp + "</COMPETENCIA><ENVIO_POR_ID>7</ENVIO_POR_ID><apontamentos><a>"
               "<ID>1</ID><LOCAL>0</LOCAL><FUNCIONARIOID>33</FUNCIONARIOID><EVENTO_FOLHAID>4</EVENTO_FOLHAID>"
               "<VALOR>1:30</VALOR></a></apontamentos></c>";
    };
    // Client 13's month is closed and downloaded: it is not asked.
    Exec(QStringLiteral("insert into MOV_FOL_CLIENTE (ID, CLIENTEID, COMPETENCIA, ENVIO_POR_ID, DOWN_CONFIRMADO) "
                        "values (9, 13, '%1', 9, 'S')").arg(month_.toString(Qt::ISODate)));
    portal_.SetReply(200, TGzipCompressor().Compress("<r>" + clienteMes(12) + clienteMes(13) + "</r>"));
    auto form = Open();
    EXPECT_TRUE(form->lblUltimaSinc->text().startsWith(QString::fromUtf8("Última sincronização realizada em ")));
    // The refused item itself, named where the user reads that the download was partial.
    EXPECT_TRUE(form->lblUltimaSinc->text().contains(
        QStringLiteral(". Download parcial: 1 item da resposta foi recusado. Recusados: Cliente 13, %1: não gravado, ")
            .arg(month_.toString(QStringLiteral("MM/yyyy")))))
        << form->lblUltimaSinc->text().toStdString();
    EXPECT_TRUE(form->lblUltimaSinc->text().endsWith(QLatin1Char('.')));
    QCoreApplication::processEvents();
    EXPECT_LE(form->lblUltimaSinc->heightForWidth(form->lblUltimaSinc->width()), form->lblUltimaSinc->height())
        << "every line of it shown";
    EXPECT_EQ(Scalar("select count(*) from MOV_FOL where CLIENTEID = 13").toInt(), 0);
    ASSERT_EQ(form->Linhas().size(), 2u);
    EXPECT_EQ(form->Linhas()[0].Apontados, 1);
    EXPECT_EQ(form->Linhas()[1].Apontados, 0);

    // Both months are closed now and nothing is asked: an empty reply is the whole answer.
    portal_.SetReply(200, TGzipCompressor().Compress("<r></r>"));
    WaitForRun([&] { QTest::mouseClick(form->btnSincronizar, Qt::LeftButton); });
    EXPECT_FALSE(form->lblUltimaSinc->text().contains(QString::fromUtf8("parcial")))
        << form->lblUltimaSinc->text().toStdString();
}

TEST_F(ApontamentoWindowTest, AFailedDownloadShowsItsReasonUntilTheMonthSyncsAgain)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString reason;
    };
    const Case cases[] = {
        {"server error", [&] { portal_.SetReply(500, "fora do ar"); },
         QString::fromUtf8("O portal respondeu com erro (HTTP 500) ao pedido dos apontamentos.")},
        {"cut reply",
         [&] {
             portal_.SetHandler([](const HttpRequest &) {
                 HttpReply reply;
                 reply.Body = "\x1f\x8b\x08";
                 reply.Missing = 4096;
                 return reply;
             });
         },
         QString::fromUtf8("A resposta do portal chegou incompleta: a conexão foi encerrada antes do fim.")},
        {"no portal address", [&] { TOptionsStore(module_).WriteLogged("CHAVE_EXP", QString()); },
         QString::fromUtf8("O endereço do portal não está informado nas opções (Ferramentas/Opções).")},
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Exec("delete from SINC");
        c.arrange();
        auto form = Open();
        const QString shown = form->lblUltimaSinc->text();
        EXPECT_EQ(shown, QString::fromUtf8("Falha na sincronização: ") + c.reason);
        EXPECT_TRUE(form->btnSincronizar->isVisible());
        EXPECT_LE(form->frameGeometry().width(), screen.width()) << form->frameGeometry().width();
        EXPECT_TRUE(form->lblUltimaSinc->geometry().right() <= form->lblUltimaSinc->parentWidget()->width());
        EXPECT_GE(form->lblUltimaSinc->height(), form->lblUltimaSinc->heightForWidth(form->lblUltimaSinc->width()));
        form->Close();
        portal_.SetHandler({});
    }

    // The portal is back: the user's click syncs and the failure gives way to the stamp.
    TOptionsStore(module_).WriteLogged("CHAVE_EXP", QString::fromLatin1(portal_.BaseUrl()));
    portal_.SetReply(500, "fora do ar");
    auto form = Open();
    ASSERT_TRUE(form->lblUltimaSinc->text().contains("HTTP 500"));
    portal_.SetReply(200, TGzipCompressor().Compress("<r></r>"));
    WaitForRun([&] { QTest::mouseClick(form->btnSincronizar, Qt::LeftButton); });
    EXPECT_TRUE(form->lblUltimaSinc->text().startsWith(QString::fromUtf8("Última sincronização realizada em ")))
        << form->lblUltimaSinc->text().toStdString();
    EXPECT_LE(form->frameGeometry().width(), screen.width());
    form->Close();

    // The address missing, mended in Opções while the window stays open: each click asks the
    // portal, the first one included.
    Exec("delete from SINC");
    TOptionsStore(module_).WriteLogged("CHAVE_EXP", QString());
    auto again = Open();
    ASSERT_TRUE(again->lblUltimaSinc->text().contains(QString::fromUtf8("não está informado")))
        << again->lblUltimaSinc->text().toStdString();
    TOptionsStore(module_).WriteLogged("CHAVE_EXP", QString::fromLatin1(portal_.BaseUrl()));
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        const int asked = portal_.RequestCount();
        WaitForRun([&] { QTest::mouseClick(again->btnSincronizar, Qt::LeftButton); });
        EXPECT_EQ(portal_.RequestCount(), asked + 1);
        EXPECT_TRUE(again->lblUltimaSinc->text().startsWith(QString::fromUtf8("Última sincronização realizada em ")))
            << again->lblUltimaSinc->text().toStdString();
    }
    again->Close();
}

} // namespace
} // namespace tarvix::test
