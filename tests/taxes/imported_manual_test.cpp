// Imported taxes authorised (with guide files, de-authorising a protocol's tax) and taxes typed
// by hand (their period and due date, the consistency rules, saving and deleting a protocol's
// tax), over a real office database.
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QApplication>
#include <QCalendarWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_date.h"
#include "controls/edits/tavin_float.h"
#include "controls/pdf/cm_pdf_viewer.h"
#include "controls/simple/orv_date_edit.h"
#include "framework/data/cm_dataset.h"
#include "forms/locate/locate_form.h"
#include "forms/search/find_form.h"
#include "forms/validation/errors_form.h"
#include "framework/util/orvutils.h"
#include "taxes/common/client_picker.h"
#include "taxes/common/frm_visualizar_guia.h"
#include "controls/buttons/cm_button.h"
#include "tests/forms/core/modal_script.h"

#include "controls/simple/cm_list_view.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "support/recording_queue.h"
#include "taxes/imported/frm_autorizar_impostos_importados.h"
#include "taxes/imported/imported_taxes.h"
#include "taxes/manual/frm_lancar_impostos.h"
#include "taxes/manual/manual_taxes.h"
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix {
namespace {

// Drives the two tax windows and the functions beneath them against a database that each test
// fills by SQL, then reads back rows, log texts and queued protocols. The fixture supplies client
// 501, protocol 70 and a recording queue. A window test inserts its taxes and stores the opening
// client (most also the month) before creating the form, because the form takes both while
// opening. Answers to message boxes and modal windows are scripted ahead of the action that raises
// them. The ManualTaxes tests call the rule functions with literal values and need no database.
class ImportedTaxes : public test::RegistryModulesTest {
protected:
    // The base set-up has to run first, since module_ and Exec are used right after it. The queue
    // is registered here so that a protocol queued by a save lands in queue_, where the test can
    // count it.
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        SetCurrentUploadQueue(&queue_);
        module_->CmSQLGlobals()->SetIsSupervisor(true);
        // Kept to compare with the USUARIOID column, which a save fills with the user who made it.
        admin_ = module_->CmSQLGlobals()->UsuarioID();
        // Client 501 has IMPORTAR_DADOS '1', while the client 502 that one test adds has '0' and
        // is refused as not released. UTILIZA_QUOTA '1' is what makes the quota edit appear for
        // tax 6 in the typing window. Protocol 70 is of March 2024, the month Imported() gives its
        // taxes.
        Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS, UTILIZA_QUOTA) values "
                             "(501, 'ALFA', 'Alfa Ltda', '1', '1')"),
              QStringLiteral("insert into PROTOCOLO (ID, IDMD5, MESREFERENCIA, ANOREFERENCIA, TIPO, EMISSAO, USUARIOID, "
                             "CLIENTEID, TUDO) values (70, 'x', 3, 2024, 1, '2024-04-01', 1, 501, 'N')")});
    }
    // The global pointer is cleared before the base tears down and before queue_ dies with the
    // test object. Left set, it would point at a destroyed queue when the next test starts.
    void TearDown() override
    {
        SetCurrentUploadQueue(nullptr);
        RegistryModulesTest::TearDown();
    }
    // Inserts one tax of origin 'I' for client 501 and March 2024 and returns its ID. Extra
    // columns come as two matching texts, each starting with a comma: ", QUOTA, VALOR_JUROS" in
    // extra goes with ", '3', 15" in values. A differing number of entries makes the insert fail.
    // With protocolo left at 0 the tax belongs to no protocol.
    int Imported(int imposto, const QString &autorizado, double valor, int protocolo = 0, const QString &extra = {},
                 const QString &values = {})
    {
        // IDs run upwards from 9101, so "order by ID" in the checks gives the order of insertion.
        const int id = ++last_;
        // Each arg() call fills the lowest marker still left, so the calls must stay in the order
        // %1 to %7. The period is 31 January although the reference month is March, which lets a
        // test tell which of the two a result was taken from.
        Exec(QStringLiteral("insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                            "VENCIMENTO, PERIODO_APURACAO, AUTORIZADO, ORIGEM, PROTOCOLOID%1) values (%2, 501, %3, 3, "
                            "2024, %4, '2024-04-19', '2024-01-31', '%5', 'I', %6%7)")
                 .arg(extra)
                 .arg(id)
                 .arg(imposto)
                 .arg(valor)
                 .arg(autorizado)
                 .arg(protocolo)
                 .arg(values));
        return id;
    }
    // ADMIN's stored parameter of this module.
    void SetAdminParam(const QString &name, const QString &value)
    {
        module_->SetParamFor(name, value, QStringLiteral("ADMIN"),
                             QString::number(module_->CmSQLGlobals()->ModuloID()));
    }
    // The reference date and client the tax windows open on, as ADMIN left them.
    void RememberMonthAndClient(const QString &date)
    {
        // The date is text in day/month/year order and the day is kept as well: after 15/03/2024
        // the typing window reports 15 March, while its taxes are listed by month.
        SetAdminParam(QStringLiteral("DATA_REFERENCIA"), date);
        // The parameter holds the client's ID, not its code ALFA. It must be stored before the
        // form is created, as the tests expect ClienteID() to be 501 straight after Show().
        SetAdminParam(QStringLiteral("APELIDO"), QStringLiteral("501"));
    }
    // Writes a one-page PDF into the test's folder and returns its path. The painter is declared
    // after the writer, so it is destroyed first, which ends the painting, and the file is
    // complete by the time the caller has the path. The text is drawn so that a test can find it
    // again in the viewer.
    QString Pdf(const QString &name, const QString &text)
    {
        const QString path = dir_.Path() + QLatin1Char('/') + name;
        QPdfWriter writer(path);
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), text);
        return path;
    }
    test::RecordingQueue queue_;
    int admin_ = 0;
    // The last ID handed out by Imported(). Tests that insert their rows by hand use 9201 and
    // 9202, well above the few numbers taken from here.
    int last_ = 9100;
};

// Works without a window: the loading function gives the titles and totals, then a table of cases
// goes through the rule that refuses a tick, and last come the checks on the files to attach.
TEST_F(ImportedTaxes, ListingAndTheRulesThatKeepALineUnticked)
{
    Imported(4, QStringLiteral("0"), 100);
    // Interest counts towards the total, so this row is expected to show 1500 + 15 = 1515.
    Imported(6, QStringLiteral("0"), 1500, 0, QStringLiteral(", QUOTA, VALOR_JUROS"), QStringLiteral(", '3', 15"));
    // The amount for other entities and the earlier residue both count towards the total: 300 + 20
    // + 1.5 = 321.5.
    Imported(14, QStringLiteral("0"), 300, 0, QStringLiteral(", BASE_CALCULO, CODIGO_SERVICO, RESIDUO_ANTERIOR"),
             QStringLiteral(", 20, '2100', 1.5"));
    // Tax 4 is switched off on 1 January 2024, before the reference month of March, so its row is
    // still listed but carries the remark about deactivation.
    Exec(QStringLiteral("update IMPOSTO set DESATIVACAO_DATA = '2024-01-01' where ID = 4"));
    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(module_->dbMain());
    tr.SetParams(ReadCommittedParams());
    // The loading function receives the bare handle, so the transaction has to be started before
    // the call. Nothing is written, hence the rollback afterwards.
    tr.StartTransaction();
    const QList<TImpostoImportado> rows = CarregaImpostosImportados(tr.Handle(), 501, 2024, 3, true, 0);
    tr.Rollback();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[0].Titulo.endsWith(QStringLiteral("[Imposto Desativado]")));
    EXPECT_TRUE(rows[1].Titulo.contains(QStringLiteral("[Quota: 3] + (Taxa Selic somente no site)")));
    // The title, one blank, its remarks.
    for (const TImpostoImportado &row : rows) {
        // Looks at the two characters before the first bracket and wants exactly one blank among
        // them. A title joined straight to its remark would count 0, and a double blank would
        // count 2. The assertion above the check keeps remarks - 2 from going negative.
        const qsizetype remarks = row.Titulo.indexOf(QLatin1Char('['));
        ASSERT_GT(remarks, 1) << row.Titulo.toStdString();
        EXPECT_EQ(row.Titulo.mid(remarks - 2, 2).count(QLatin1Char(' ')), 1) << row.Titulo.toStdString();
    }
    EXPECT_EQ(rows[1].Total, Currency::FromDouble(1515));
    EXPECT_TRUE(rows[2].Titulo.contains(QStringLiteral("[Cód.Pagto. GPS:2100 Terceiros:20,00][Resid.Ant.: 1,50]")))
        << rows[2].Titulo.toStdString();
    EXPECT_EQ(rows[2].CodReceita, QStringLiteral("GPS:2100"));
    EXPECT_EQ(rows[2].Total, Currency::FromDouble(321.5));

    // motivo holds the start of the expected refusal, and an empty text means the tax may be
    // authorised. Comparing the beginning alone leaves the rest of the sentence free to change.
    struct Case {
        int imposto, guia;
        bool anexo, desativado;
        const char *motivo;
    };
    // Guide kind 5 is refused without a file, and kind 6 passes with one. Tax 13 turns from
    // refused to accepted once a file is attached. The last case repeats tax 8 with guide 1,
    // accepted in the first case, and shows that deactivation refuses it even with a file.
    const Case cases[] = {{8, 1, false, false, ""},
                          {8, 5, false, false, "Para autorizar esse imposto"},
                          {8, 6, true, false, ""},
                          {10, 1, false, false, "Para autorizar o Simples"},
                          {13, 1, false, false, "Para autorizar o Iss"},
                          {13, 1, true, false, ""},
                          {8, 1, true, true, "Este imposto foi desativado."}};
    for (const Case &c : cases) {
        TImpostoImportado t;
        t.ImpostoID = c.imposto;
        t.Guia = c.guia;
        t.Desativado = c.desativado;
        const QString motivo = MotivoNaoAutorizavel(t, c.anexo);
        // Both must be empty or both filled. This has to be checked apart from the text, since
        // startsWith() with an empty expected text would accept whatever came back.
        EXPECT_EQ(motivo.isEmpty(), QString::fromUtf8(c.motivo).isEmpty()) << c.imposto << " " << c.guia;
        if (*c.motivo) {
            EXPECT_TRUE(motivo.startsWith(QString::fromUtf8(c.motivo))) << motivo.toStdString();
        }
    }
    // Several files must all be PDFs; one file needs only an allowed extension.
    EXPECT_EQ(TfrmAutorizarImpostosImportados::ValidaArquivosAnexo({Pdf("a.pdf", "a"), dir_.Path() + "/b.jpg"}, 1 << 20),
              QStringLiteral("Um dos arquivos selecionados não é um PDF."));
    // guia.jpg is not created by this test and still passes, so a single file is judged here by
    // its name and not by its content.
    EXPECT_TRUE(TfrmAutorizarImpostosImportados::ValidaArquivosAnexo({dir_.Path() + "/guia.jpg"}, 1 << 20).isEmpty());
}

// Follows one save with three kinds of change: a GPS that needs its guide, a plain tax, and a tax
// already in protocol 70 that loses its authorisation. The last one must also reach the cancelled
// taxes, the protocol's log and the queue.
TEST_F(ImportedTaxes, WindowAuthorisesWithGuidesAndDeauthorisesAProtocolsTax)
{
    const int gps = Imported(14, QStringLiteral("0"), 300, 0, QStringLiteral(", CODIGO_SERVICO"), QStringLiteral(", '2100'"));
    const int pis = Imported(4, QStringLiteral("0"), 100);
    const int irpj = Imported(21, QStringLiteral("1"), 80, 70);
    RememberMonthAndClient(QStringLiteral("15/03/2024"));
    test::ScriptedMessages boxes;
    TFormPtr<TfrmAutorizarImpostosImportados> form(CreateForm<TfrmAutorizarImpostosImportados>(nullptr));
    form->Show();
    ASSERT_EQ(form->ClienteID(), 501);
    ASSERT_EQ(form->ListImposto->ItemCount(), 3);
    TCmListView *list = form->ListImposto;
    // Finds a line by the ID column, so the test does not depend on the order of the list. It
    // gives null for an ID that is not listed, and the callers rely on the count of three asserted
    // above.
    auto row = [&](int id) {
        for (int i = 0; i < list->ItemCount(); ++i)
            if (list->Item(i)->text(TfrmAutorizarImpostosImportados::ColID).toInt() == id)
                return list->Item(i);
        return static_cast<TListItem *>(nullptr);
    };

    // The GPS needs its guide: ticking it alone is refused.
    boxes.Expect(QStringLiteral("Para autorizar esse imposto você precisa anexar a guia em formato PDF."), BoxResult::Ok);
    list->SetChecked(row(gps), true);
    // SetChecked() just sets the mark. The click handler is what applies the rules, so it has to
    // follow each change of a tick; here it shows the refusal and takes the tick back.
    form->ListImpostoClick();
    EXPECT_FALSE(list->Checked(row(gps)));
    // Files are attached to the current line, so the line has to be chosen first.
    list->setCurrentItem(row(gps));
    form->AnexarArquivos({Pdf("gps.pdf", "GPS")});
    // The attachment already has its ID in the list before anything is saved. It is kept to be
    // compared with ANEXOID after the save.
    const int anexo = row(gps)->text(TfrmAutorizarImpostosImportados::ColAnexoID).toInt();
    ASSERT_GT(anexo, 0);
    list->SetChecked(row(gps), true);
    list->SetChecked(row(pis), true);
    form->ListImpostoClick();
    EXPECT_TRUE(list->Checked(row(gps)));

    // Un-ticking the protocol's tax asks first; after Yes it stays unticked.
    boxes.Expect(QStringLiteral("que já pertence ao e-Protocolo Nº: 70?"), BoxResult::Yes);
    list->SetChecked(row(irpj), false);
    form->ListImpostoClick();
    // The handler runs a second time over the line just unticked. One answer is scripted, so the
    // question is expected once and must not come back for a tax that is already released.
    form->ListImpostoClick();
    EXPECT_FALSE(list->Checked(row(irpj)));

    form->GravaAutorizacoes();
    // All three rows carry the user's ID, the released one too. The tax without a guide has no
    // attachment, which coalesce turns into 0.
    EXPECT_EQ(Rows(QStringLiteral("select ID, AUTORIZADO, coalesce(ANEXOID, 0), USUARIOID from IMPOSTO_DISPONIVEL order by ID")),
              (QList<QVariantList>{{gps, "1", anexo, admin_}, {pis, "1", 0, admin_}, {irpj, "0", 0, admin_}}));
    // The cancelled tax belongs to the reference month, not to its quarter's period.
    EXPECT_EQ(Rows(QStringLiteral("select PROTOCOLOID, IMPOSTOID, REFERENCIA, VALOR from IMPOSTO_CANCELADO")),
              (QList<QVariantList>{{70, 21, QDate(2024, 3, 1), 80.0}}));
    // One protocol is queued although three taxes changed, because just the cancelled tax belonged
    // to one. Its reference is the first day of the month, as text.
    ASSERT_EQ(queue_.protocols.size(), 1);
    EXPECT_EQ(queue_.protocols[0].ProtocoloId, 70);
    EXPECT_EQ(queue_.protocols[0].Referencia, QStringLiteral("01/03/2024"));
    EXPECT_EQ(LogTexts(QStringLiteral("frmManutencaoProtocolo")).size(), 1);
    // One line for each tax whose authorisation changed. The cancellation adds its own single line
    // under the protocol's form name, checked just above.
    EXPECT_EQ(LogTexts(QStringLiteral("frmAutorizarImpostosImportados")).size(), 3);

    // Saving again without changes writes nothing.
    form->GravaAutorizacoes();
    // Both counts stay where the first save left them, which shows that the window took the saved
    // values as its new starting point.
    EXPECT_EQ(LogTexts(QStringLiteral("frmAutorizarImpostosImportados")).size(), 3);
    EXPECT_EQ(queue_.protocols.size(), 1);
    form->Close();
    boxes.VerifyAllShown();
}

// Another workstation authorises a tax while this window is open: this one's tick of another tax
// is saved beside it; a tax both changed refuses the save with the reload offer (nothing
// written), and "Sim" shows the taxes as stored.
TEST_F(ImportedTaxes, AuthorisationsKeepTheOtherWorkstationsAndRefuseTheSameTax)
{
    const int pis = Imported(4, QStringLiteral("0"), 100);
    const int cofins = Imported(5, QStringLiteral("0"), 200);
    RememberMonthAndClient(QStringLiteral("15/03/2024"));
    TFormPtr<TfrmAutorizarImpostosImportados> form(CreateForm<TfrmAutorizarImpostosImportados>(nullptr));
    form->Show();
    QApplication::setActiveWindow(form.get());
    TCmListView *list = form->ListImposto;
    ASSERT_EQ(list->ItemCount(), 2);
    const auto line = [&](int id) {
        for (int i = 0; i < list->ItemCount(); ++i)
            if (list->Item(i)->text(TfrmAutorizarImpostosImportados::ColID).toInt() == id)
                return list->Item(i);
        return static_cast<TListItem *>(nullptr);
    };
    // A tick as the user gives it: the line chosen, Space.
    const auto tick = [&](int id) {
        list->setCurrentItem(line(id));
        QTest::keyClick(list, Qt::Key_Space);
    };
    const auto stored = [this] {
        return Rows(QStringLiteral("select ID, AUTORIZADO from IMPOSTO_DISPONIVEL order by ID"));
    };

    tick(pis);
    // Plays the other workstation: the row changes in the database after the window has read it.
    // The window still holds '0' for this tax, so a save that wrote back every line would undo the
    // change.
    Exec(QStringLiteral("update IMPOSTO_DISPONIVEL set AUTORIZADO = '1' where ID = %1").arg(cofins));
    {
        test::ScriptedMessages boxes;  // none
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
    }
    EXPECT_EQ(stored(), (QList<QVariantList>{{pis, "1"}, {cofins, "1"}}));

    // The window's copy now says '1', so this unticks the line. The other workstation sets the
    // same tax to '0' as well, and the save is refused even though both want the same result: what
    // counts is that the stored row no longer matches what was read.
    tick(pis);
    Exec(QStringLiteral("update IMPOSTO_DISPONIVEL set AUTORIZADO = '0' where ID = %1").arg(pis));
    {
        test::ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("O registro foi alterado por outra estação de trabalho"), BoxResult::Yes);
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
        boxes.VerifyAllShown();
    }
    EXPECT_EQ(stored(), (QList<QVariantList>{{pis, "0"}, {cofins, "1"}}));
    // The one line comes from the first save. The refused save must leave no trace in the log.
    EXPECT_EQ(LogTexts(QStringLiteral("frmAutorizarImpostosImportados")).size(), 1);
    // The reload gives each line its stored state: the first tax at '0' and the second at '1'.
    EXPECT_FALSE(list->Checked(line(pis)));
    EXPECT_TRUE(list->Checked(line(cofins)));
    form->Close();
}

// Checks the dates proposed for a typed tax, given its number, the reference month and the quota.
// No client settings are filled in, so the results are those of an untouched TInfoImportMov.
TEST(ManualTaxes, PeriodAndDueDateOfTheChosenTax)
{
    TInfoImportMov client;
    // A quota of -1 means none chosen yet. An empty date stands for a date the function leaves
    // unset.
    struct Case {
        int imposto, quota;
        bool usaQuota;
        QDate periodo, vencimento, pagarAte;
    };
    // Tax 21 asked for in March 2024 has its period end on 31 March and is payable by 30 April,
    // the end of the following month. Tax 22 asked for in May takes the whole quarter as its
    // period, to 30 June, and is due on 31 July. It is payable by the end of June, but 30 June
    // 2024 is a Sunday, so Friday the 28th is expected.
    const Case cases[] = {
        {4, -1, false, QDate(2024, 3, 31), QDate(2024, 4, 25), {}},
        {1, -1, false, QDate(2024, 3, 10), QDate(2024, 3, 20), {}},
        {6, -1, true, QDate(2024, 3, 31), {}, {}},                      // a quota must be chosen first
        {6, 2, true, QDate(2024, 3, 31), QDate(2024, 5, 31), {}},
        {21, -1, false, QDate(2024, 3, 31), QDate(2024, 4, 30), QDate(2024, 4, 30)},
        {22, -1, false, QDate(2024, 6, 30), QDate(2024, 7, 31), QDate(2024, 6, 28)},  // May: second month of Q2
        {27, -1, false, {}, {}, {}},
    };
    for (const Case &c : cases) {
        // Tax 22 alone is asked for in May, so that the end of the quarter differs from the end of
        // the reference month.
        const int mes = c.imposto == 22 ? 5 : 3;
        const TPrazoManual p = PrazosImpostoManual(c.imposto, 2024, mes, client, c.usaQuota, c.quota, false);
        EXPECT_EQ(p.Periodo, c.periodo) << c.imposto;
        EXPECT_EQ(p.Vencimento, c.vencimento) << c.imposto;
        EXPECT_EQ(p.PagarAte, c.pagarAte) << c.imposto;
    }
}

// Starts from a row that passes and changes one thing at a time, so that each message can be
// traced to its cause. The function gets the row, the catalogue entry of its tax and the rules in
// force.
TEST(ManualTaxes, ConsistencyRules)
{
    // An entry that exists and is configured for the client raises no message of its own. The
    // later entries are copies of it with another guide kind.
    TCatalogoImposto gare;
    gare.Existe = true;
    gare.Guia = 2;
    gare.ConfiguradoCliente = true;
    // The reference year and month are taken from the period itself, so a row from this helper
    // cannot be outside its month until a test changes Mes.
    auto row = [](const QDate &periodo) {
        TImpostoManual r;
        r.ImpostoID = 30;
        r.Ano = periodo.year();
        r.Mes = periodo.month();
        r.Periodo = periodo;
        r.Vencimento = periodo.addDays(10);
        r.Valor = Currency::FromDouble(50);
        return r;
    };
    // Turns each finding into a short text, E: for an error and W: for a warning. mid(14) drops
    // the leading "< IMPOSTO > - ", which is 14 characters long; the error window's lines further
    // down show that same prefix in front of the message.
    auto messages = [](const QList<TConsistencia> &list) {
        QStringList out;
        for (const TConsistencia &c : list)
            out << (c.Erro ? QStringLiteral("E:") : QStringLiteral("W:")) + c.Mensagem.mid(14);
        return out;
    };
    // A GARE needs its file from 2025 on; a kind 6 guide always.
    EXPECT_EQ(messages(ValidaImpostoManual(row(QDate(2024, 12, 31)), gare, {})), QStringList());
    EXPECT_EQ(messages(ValidaImpostoManual(row(QDate(2025, 1, 31)), gare, {})),
              QStringList{QStringLiteral("E:Falta informar o valor ANEXO.!")});
    TCatalogoImposto anexo = gare;
    anexo.Guia = 6;
    EXPECT_EQ(messages(ValidaImpostoManual(row(QDate(2024, 1, 31)), anexo, {})),
              QStringList{QStringLiteral("E:Falta informar o valor ANEXO.!")});

    // A period outside the month warns, or refuses under the period lock; an anticipated tax
    // may take any month of its quarter.
    TImpostoManual fora = row(QDate(2024, 1, 31));
    // The period stays at January while the reference month becomes March.
    fora.Mes = 3;
    EXPECT_EQ(messages(ValidaImpostoManual(fora, gare, {})),
              QStringList{QStringLiteral("W:O período de apuração deste imposto está fora da data competência.!")});
    // The row is the same as before and so is the text. The lock alone turns the warning into an
    // error.
    TRegrasManual lock;
    lock.BloqueioApuracao = true;
    EXPECT_EQ(messages(ValidaImpostoManual(fora, gare, lock)),
              QStringList{QStringLiteral("E:O período de apuração deste imposto está fora da data competência.!")});
    // For tax 21 the rule looks at the quarter: January and March lie in the same one, so no
    // message comes even under the lock. The guide kind changes to 1 along with it.
    fora.ImpostoID = 21;
    TCatalogoImposto darf = gare;
    darf.Guia = 1;
    EXPECT_EQ(messages(ValidaImpostoManual(fora, darf, lock)), QStringList());

    // The 13th salary GPS: November or December only, due in its own month.
    TCatalogoImposto gps = gare;
    gps.Guia = 5;
    TImpostoManual decimo = row(QDate(2024, 10, 31));
    // On a guide of kind 5 a rate of 1 marks the 13th salary, for which the window shows a check
    // box in place of the rate. The service code is filled because this kind requires it, and its
    // absence could add a second message.
    decimo.Aliquota = Currency::FromDouble(1);
    decimo.CodigoServico = QStringLiteral("2100");
    EXPECT_EQ(messages(ValidaImpostoManual(decimo, gps, {})),
              QStringList{QStringLiteral("E:A GPS de 13o Salário, somente pode ser lançada em Novembro ou Dezembro.!")});

    // Quotas: chosen, at least 1.000,00, interest from the second on.
    TImpostoManual irpj = row(QDate(2024, 3, 31));
    irpj.ImpostoID = 6;
    TRegrasManual quota;
    // While no quota is chosen the missing quota is the one message, although the value of 50 is
    // too low for a quota as well.
    quota.ClienteUsaQuota = true;
    EXPECT_EQ(messages(ValidaImpostoManual(irpj, darf, quota)),
              QStringList{QStringLiteral("E:Você esqueceu de preencher qual a quota deste imposto.!")});
    // With the quota chosen the two remaining rules speak together and in this order: 50 is below
    // 1.000,00, and the second quota needs its interest.
    irpj.Quota = QStringLiteral("2");
    EXPECT_EQ(messages(ValidaImpostoManual(irpj, darf, quota)),
              QStringList({QStringLiteral("E:O Valor para a quota deste imposto é menor que R$ 1.000,00"),
                           QStringLiteral("E:O Valor juros não foi preenchido")}));

    // A row with nothing filled in gets all its messages in one call instead of stopping at the
    // first. The order is part of the check, and the missing value is not among them.
    TImpostoManual vazio;
    EXPECT_EQ(messages(ValidaImpostoManual(vazio, TCatalogoImposto{}, {})),
              QStringList({QStringLiteral("E:Falta informar o imposto.!"),
                           QStringLiteral("E:Falta informar o periodo de apuracão deste imposto.!"),
                           QStringLiteral("E:Falta informar o vencimento deste imposto.!")}));
}

// Calls the saving and deleting functions directly. Both work in the transaction they are given
// and leave the commit to the caller, here the test.
TEST_F(ImportedTaxes, ManualRowsAreSavedAndAProtocolsRowDeletedWithItsCancelledTax)
{
    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(module_->dbMain());
    tr.SetParams(ReadCommittedParams());
    TImpostoManual r;
    r.ClienteID = 501;
    r.ImpostoID = 21;
    r.Ano = 2024;
    // February as the reference month with a period ending in March lets the cancelled tax show
    // its origin: the expected 1 February can come from Ano and Mes but not from Periodo.
    r.Mes = 2;
    r.Periodo = QDate(2024, 3, 31);
    r.Vencimento = QDate(2024, 4, 30);
    r.Valor = Currency::FromDouble(99.5);
    // The apostrophe, the semicolon and the percent sign would spoil a statement put together as
    // text, so this note proves that it reaches the column unchanged.
    r.Obs = QStringLiteral("Guia d'água; 50% pago");
    GravaImpostoManual(&tr, r, admin_);
    tr.Commit();
    // Saving a new row also gives it its ID, which the queries and the deletion below depend on.
    ASSERT_GT(r.ID, 0);
    // A typed tax is stored with origin 'D' and is authorised at once, unlike an imported one,
    // which has origin 'I' and waits for a tick.
    EXPECT_EQ(Rows(QStringLiteral("select ORIGEM, AUTORIZADO, USUARIOID, OBS, VALOR from IMPOSTO_DISPONIVEL where ID = %1")
                       .arg(r.ID)),
              (QList<QVariantList>{{"D", "1", admin_, QStringLiteral("Guia d'água; 50% pago"), 99.5}}));

    Exec(QStringLiteral("update IMPOSTO_DISPONIVEL set PROTOCOLOID = 70 where ID = %1").arg(r.ID));
    // The structure was filled before the update, so the protocol has to be set in it too. It is
    // what makes the deletion record a cancelled tax.
    r.ProtocoloID = 70;
    ExcluiImpostoManual(&tr, r, QStringLiteral("IRPJ Antecipado"), QStringLiteral("ALFA"));
    tr.Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO_DISPONIVEL where ID = %1").arg(r.ID)).toInt(), 0);
    EXPECT_EQ(Rows(QStringLiteral("select IMPOSTOID, REFERENCIA, VALOR from IMPOSTO_CANCELADO")),
              (QList<QVariantList>{{21, QDate(2024, 2, 1), 99.5}}));
    const QStringList log = LogTexts(QStringLiteral("frmManutencaoProtocolo"));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("O Imposto: IRPJ Antecipado foi excluído e cancelado"))) << log[0].toStdString();
}

// Takes one row through both outcomes of the check window: an error, which offers no way to save,
// and a warning, which the user may accept.
TEST_F(ImportedTaxes, ManualWindowRefusesAGareOf2025WithoutItsGuideAndSavesItWithOne)
{
    // The tax is added to the catalogue with guide kind 2 but not to CLIENTE_IMPOSTO, which is
    // what brings up the warning on the second attempt.
    Exec(QStringLiteral("insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA) values (200, 'ICMS GARE', 3, 2, '046-2')"));
    RememberMonthAndClient(QStringLiteral("15/01/2025"));
    test::ScriptedMessages boxes;
    TFormPtr<TfrmLancarImpostos> form(CreateForm<TfrmLancarImpostos>(nullptr));
    form->Show();
    ASSERT_EQ(form->ClienteID(), 501);
    form->Novo();
    ASSERT_TRUE(form->Editando());
    form->edtImposto->Edit->setText(QStringLiteral("200"));
    // setText() does not pass through the keyboard, so KeyTyped() is called to make the selector
    // look the number up as it would after typing.
    form->edtImposto->KeyTyped();
    form->edtPeriodoApuracao->setText(QStringLiteral("31/01/2025"));
    form->edtVencimento->setText(QStringLiteral("20/02/2025"));
    form->edtValor->setText(QStringLiteral("1.234,56"));
    test::ScriptedModals modals;
    // The script has to be in place before Gravar(), because the modal window holds that call
    // until a button in it is clicked.
    modals.Expect<TClsErrorsForm>([](TClsErrorsForm *w) {
        const QStringList lines = w->Lines();
        EXPECT_TRUE(lines.contains(QStringLiteral("[Erro] - < IMPOSTO > - Falta informar o valor ANEXO.!")))
            << lines.join('\n').toStdString();
        EXPECT_TRUE(w->bbtYes->isHidden()) << "an error leaves no way to save";
        w->bbtNo->click();
    });
    // Answering no makes the save return false, and the table must still be empty.
    EXPECT_FALSE(form->Gravar());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO_DISPONIVEL")).toInt(), 0);

    // The guide settles the error. What is left to ask about comes from the client's settings
    // alone.
    form->AnexarArquivos({Pdf("gare.pdf", "GARE")});
    // Not in the client's taxes: a warning the user accepts.
    modals.Expect<TClsErrorsForm>([](TClsErrorsForm *w) {
        const QStringList lines = w->Lines();
        EXPECT_TRUE(lines.contains(QStringLiteral("[Aviso] - < IMPOSTO > - Este imposto não está na configuração do "
                                                  "cliente, deseja gravar assim mesmo?")))
            << lines.join('\n').toStdString();
        // Each line has to be a warning. A single error among them would hide the Yes button, as
        // the first attempt showed.
        for (const QString &line : lines)
            EXPECT_TRUE(line.startsWith(QStringLiteral("[Aviso]"))) << line.toStdString();
        w->bbtYes->click();
    });
    ASSERT_TRUE(form->Gravar());
    // The typed "1.234,56" is stored as the number 1234.56, and the month and year come from the
    // window's reference date of January 2025.
    EXPECT_EQ(Rows(QStringLiteral("select IMPOSTOID, ORIGEM, AUTORIZADO, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                                  "PERIODO_APURACAO from IMPOSTO_DISPONIVEL")),
              (QList<QVariantList>{{200, "D", "1", 1, 2025, 1234.56, QDate(2025, 1, 31)}}));
    EXPECT_GT(Scalar(QStringLiteral("select ANEXOID from IMPOSTO_DISPONIVEL")).toInt(), 0);
    ASSERT_EQ(form->Grid->topLevelItemCount(), 1);
    EXPECT_EQ(form->Grid->topLevelItem(0)->text(1), QStringLiteral("ICMS GARE"));
    EXPECT_EQ(form->Grid->topLevelItem(0)->text(4), QStringLiteral("046-2"));
    form->Close();
    boxes.VerifyAllShown();
}

// The first column shows the attachment picture on the lines that have a guide: when attached,
// after a save and reload, and no longer once the guide is removed.
TEST_F(ImportedTaxes, AttachmentPictureFollowsTheLinesGuide)
{
    Imported(4, QStringLiteral("0"), 100);
    Imported(14, QStringLiteral("0"), 300, 0, QStringLiteral(", CODIGO_SERVICO"), QStringLiteral(", '2100'"));
    RememberMonthAndClient(QStringLiteral("15/03/2024"));
    test::ScriptedMessages boxes;
    TFormPtr<TfrmAutorizarImpostosImportados> form(CreateForm<TfrmAutorizarImpostosImportados>(nullptr));
    form->Show();
    TCmListView *list = form->ListImposto;
    ASSERT_EQ(list->ItemCount(), 2);
    // Gives one value for each line in list order, true where the tick column has a picture. The
    // lines stand in the order of insertion, so the second value belongs to the tax that gets the
    // guide.
    const auto pictures = [&] {
        QList<bool> shown;
        for (int row = 0; row < list->ItemCount(); ++row)
            shown << !list->Item(row)->icon(TfrmAutorizarImpostosImportados::ColTick).isNull();
        return shown;
    };
    EXPECT_EQ(pictures(), (QList<bool>{false, false}));

    list->setCurrentItem(list->Item(1));
    form->AnexarArquivos({Pdf("gps.pdf", "GPS")});
    EXPECT_EQ(pictures(), (QList<bool>{false, true}));
    form->GravaAutorizacoes();
    // Loading the list again builds the pictures from the stored rows. Without it the next check
    // would merely see what attaching the file had left on the screen.
    form->CarregaListaImpostos();
    ASSERT_EQ(list->ItemCount(), 2);
    EXPECT_GT(list->Item(1)->text(TfrmAutorizarImpostosImportados::ColAnexoID).toInt(), 0);
    EXPECT_EQ(pictures(), (QList<bool>{false, true})) << "a saved guide is shown when the list is loaded";

    // The reload replaced the lines, so the current one has to be chosen again before its guide
    // can be removed.
    list->setCurrentItem(list->Item(1));
    form->RemoverAnexo1Click();
    EXPECT_EQ(pictures(), (QList<bool>{false, false}));
    form->Close();
    boxes.VerifyAllShown();
}

// Goes through the authorising window's side functions in one sitting: viewing a guide, choosing a
// client by code, and choosing one through the locate window. The order matters, as the attachment
// made at the start must be gone once the client has been changed and chosen again.
TEST_F(ImportedTaxes, AGuideOpensInTheViewerAndTheClientIsChosenByCodeOrTheLocateWindow)
{
    Exec(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (502, 'BETA', 'Beta SA', '0')"));
    const int gps = Imported(14, QStringLiteral("0"), 300, 0, QStringLiteral(", CODIGO_SERVICO"), QStringLiteral(", '2100'"));
    RememberMonthAndClient(QStringLiteral("15/03/2024"));
    TClsFindForm::RegisterWithDataForms();
    test::ScriptedMessages boxes;
    test::ScriptedModals modals;
    TFormPtr<TfrmAutorizarImpostosImportados> form(CreateForm<TfrmAutorizarImpostosImportados>(nullptr));
    form->Show();
    ASSERT_EQ(form->ClienteID(), 501);
    EXPECT_EQ(form->edtCliente->Edit->text(), QStringLiteral("ALFA"));
    EXPECT_EQ(form->edtCliente->Panel->text(), QStringLiteral("Alfa Ltda"));
    ASSERT_EQ(form->ListImposto->ItemCount(), 1);

    // The attached guide, still unsaved, is read through the window's transaction and shown
    // inside the program; its temporary copy does not outlive the viewing.
    form->ListImposto->setCurrentItem(form->ListImposto->Item(0));
    form->AnexarArquivos({Pdf("gps.pdf", "GPS de marco")});
    // The handler runs while the viewer is open and closes it through Cancel; the click handler
    // called below returns after that. Finding the drawn text on page 0 shows that it is this very
    // file.
    modals.Expect<TfrmVisualizarGuia>([](TfrmVisualizarGuia *w) {
        EXPECT_EQ(w->Caption(), QStringLiteral("Visualizador Guia"));
        EXPECT_TRUE(w->lblAtencao->text().contains(
            QStringLiteral("Somente os impostos enviados para internet podem ser visualizados.")));
        ASSERT_EQ(w->Viewer->PageCount(), 1);
        EXPECT_TRUE(w->Viewer->PageText(0).contains(QStringLiteral("GPS de marco")));
        EXPECT_TRUE(w->btnImprimir->isEnabled());
        w->btnCancel->click();
    });
    form->VisualizarArquivo1Click();
    EXPECT_TRUE(QDir(GetTempFolder()).entryList({QStringLiteral("view_tarvix_*.*")}, QDir::Files).isEmpty());

    // A code typed in the selector chooses its client; one that does not exist chooses none.
    form->edtCliente->Edit->setText(QStringLiteral("beta"));
    form->edtCliente->KeyTyped();
    EXPECT_EQ(form->ClienteID(), 502);
    EXPECT_EQ(form->edtCliente->Edit->text(), QStringLiteral("BETA"));
    EXPECT_EQ(form->edtCliente->Panel->text(), QStringLiteral("Beta SA"));
    EXPECT_EQ(form->ListImposto->ItemCount(), 0);
    boxes.Expect(QStringLiteral("A empresa selecionada não está liberada"), BoxResult::Ok);
    // The same button gives two different refusals. Here a client is chosen but its IMPORTAR_DADOS
    // is '0'; below, no client is chosen at all.
    form->CmButton3Click();
    form->edtCliente->Edit->setText(QStringLiteral("XPTO"));
    form->edtCliente->KeyTyped();
    EXPECT_EQ(form->ClienteID(), 0);
    EXPECT_EQ(form->edtCliente->Edit->text(), QStringLiteral("XPTO"));
    EXPECT_EQ(form->edtCliente->Panel->text(), QString());
    boxes.Expect(QStringLiteral("Escolha uma empresa para realizar a importação do movimento."), BoxResult::Ok);
    form->CmButton3Click();

    // The locate window over the selector's fields; the chosen client's taxes are listed again
    // (the attachment was never saved).
    modals.Expect<TClsLocateForm>([&](TClsLocateForm *w) {
        EXPECT_EQ(w->InputFields(), QStringLiteral("CODIGO;NOME;CNPJ_CPF;ENDERECO;NUMERO;COMPLEMENTO;BAIRRO;CIDADE;UF;CEP")
                                        .split(QLatin1Char(';')));
        // Moves the selector's own data set to client 501, as picking a line in the window would.
        // OK then takes whichever record is current.
        ASSERT_TRUE(form->edtCliente->Clientes()->Locate(QStringLiteral("ID"), 501));
        w->btOk->click();
    });
    form->edtCliente->Button->click();
    EXPECT_EQ(form->ClienteID(), 501);
    ASSERT_EQ(form->ListImposto->ItemCount(), 1);
    EXPECT_EQ(form->ListImposto->Item(0)->text(TfrmAutorizarImpostosImportados::ColID).toInt(), gps);
    EXPECT_EQ(form->ListImposto->Item(0)->text(TfrmAutorizarImpostosImportados::ColAnexoID), QString());
    form->Close();
    modals.VerifyAllShown();
    boxes.VerifyAllShown();
}

// Browsing shows the clicked row in the edits (also once a row is deleted); "Novo" puts the
// cursor in "Cód. Imposto"; dates are typed as digits, amounts take no letters, and the
// service code holds what its column holds.
TEST_F(ImportedTaxes, ManualWindowShowsTheClickedRowAndTakesTypedDatesAndAmounts)
{
    Exec({QStringLiteral("insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                         "VENCIMENTO, PERIODO_APURACAO, AUTORIZADO, ORIGEM) values (9201, 501, 4, 3, 2024, 111.5, "
                         "'2024-04-19', '2024-03-31', '1', 'D')"),
          QStringLiteral("insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                         "VENCIMENTO, PERIODO_APURACAO, AUTORIZADO, ORIGEM) values (9202, 501, 5, 3, 2024, 2222, "
                         "'2024-04-25', '2024-03-31', '1', 'D')")});
    RememberMonthAndClient(QStringLiteral("15/03/2024"));
    test::ScriptedMessages boxes;
    TFormPtr<TfrmLancarImpostos> form(CreateForm<TfrmLancarImpostos>(nullptr));
    form->Show();
    // Qt names a focus widget just for the active window, so the focus check further down needs
    // this window to be active.
    QApplication::setActiveWindow(form.get());
    ASSERT_EQ(form->Grid->topLevelItemCount(), 2);
    // An item view receives its mouse events on the viewport, and visualItemRect() is measured in
    // the viewport's coordinates. The click lands near the left edge at the middle of the row's
    // height.
    const auto click = [&](int row) {
        QTest::mouseClick(form->Grid->viewport(), Qt::LeftButton, {},
                          QPoint(10, form->Grid->visualItemRect(form->Grid->topLevelItem(row)).center().y()));
    };
    // Joins tax, due date and value into one text, so a mix of two rows' values shows up in a
    // single comparison.
    const auto shown = [&] {
        return form->edtImposto->Edit->text() + QLatin1Char('|') + form->edtVencimento->text() + QLatin1Char('|') +
               form->edtValor->text();
    };
    click(1);
    EXPECT_EQ(shown(), QStringLiteral("5|25/04/2024|2.222,00"));
    click(0);
    EXPECT_EQ(shown(), QStringLiteral("4|19/04/2024|111,50"));
    boxes.Expect(QStringLiteral("Deseja realmente excluir este registro?"), BoxResult::Yes);
    QTest::mouseClick(form->bbtDelete, Qt::LeftButton);
    // The row left over moves up to index 0, so the next click on row 0 meets tax 5.
    ASSERT_EQ(form->Grid->topLevelItemCount(), 1);
    EXPECT_NE(shown(), QStringLiteral("4|19/04/2024|111,50")) << "the deleted row's values stay in the edits";
    click(0);
    EXPECT_EQ(shown(), QStringLiteral("5|25/04/2024|2.222,00"));

    QTest::mouseClick(form->bbtNew, Qt::LeftButton);
    ASSERT_TRUE(form->Editando());
    EXPECT_EQ(QApplication::focusWidget(), form->edtImposto->Edit) << "the first typed characters go to the tax";
    const struct {
        QWidget *edit;
        const char *typed;
        QString shows;
    } typing[] = {
        {form->edtVencimento, "30112026", QStringLiteral("30/11/2026")},
        {form->edtPeriodoApuracao, "31x102026", QStringLiteral("31/10/2026")},
        {form->edtValor, "12a3,4b5", QStringLiteral("123,45")},
        {form->edtResiduo, "-7.5", QStringLiteral("-7,5")},
        {form->edtCodServ, "123456789012345678901234", QStringLiteral("12345678901234567890")},
    };
    for (const auto &t : typing) {
        t.edit->setFocus();
        QTest::keyClicks(t.edit, QString::fromLatin1(t.typed));
        EXPECT_EQ(qobject_cast<QLineEdit *>(t.edit)->text(), t.shows) << t.typed;
    }
    // Reads the edits back as a row, which checks that the texts shown are also understood as the
    // right dates and amounts.
    const TImpostoManual typed = form->Edicao();
    EXPECT_EQ(typed.Vencimento, QDate(2026, 11, 30));
    EXPECT_EQ(typed.Periodo, QDate(2026, 10, 31));
    EXPECT_EQ(typed.Valor, Currency::FromDouble(123.45));
    EXPECT_EQ(typed.Residuo, Currency::FromDouble(-7.5));
    EXPECT_EQ(typed.CodigoServico, QStringLiteral("12345678901234567890"));
    form->Cancelar();
    form->Close();
    boxes.VerifyAllShown();
}

// The colour a field's empty box shows, as the user sees it.
QColor BoxColour(QWidget *field)
{
    const QImage image = field->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// What the keyboard reaches: the focused control, or the window itself when none has the focus.
QWidget *KeyboardTarget(QWidget *window)
{
    QWidget *focused = QApplication::focusWidget();
    return focused ? focused : window;
}

// "Valor Multa", "Valor Juros" and "Pagar Até" take nothing while "Atrasado" is off: they look
// disabled, and a click on one leaves the field before, so digits typed next go nowhere (they
// used to change the amount clicked before). With "Atrasado" on they take what is typed.
TEST_F(ImportedTaxes, ManualWindowsFieldsWithoutInputLookSoAndAClickThereTakesNoTyping)
{
    Exec(QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (501, 4)"));
    RememberMonthAndClient(QStringLiteral("15/03/2024"));
    test::ScriptedMessages boxes;
    TFormPtr<TfrmLancarImpostos> form(CreateForm<TfrmLancarImpostos>(nullptr));
    form->Show();
    QApplication::setActiveWindow(form.get());
    QTest::mouseClick(form->bbtNew, Qt::LeftButton);
    // Typing the number and leaving with Tab makes the window take the tax before the amounts are
    // tried.
    QTest::keyClicks(form->edtImposto->Edit, QLatin1String("4"));
    QTest::keyClick(form->edtImposto->Edit, Qt::Key_Tab);
    ASSERT_FALSE(form->chbAtrasado->isChecked());

    // An empty edit that takes input serves as the reference colour for the others.
    const QColor open = BoxColour(form->edtRetido);
    for (QWidget *closed : {static_cast<QWidget *>(form->edtValorMulta), static_cast<QWidget *>(form->edtValorJuros),
                            static_cast<QWidget *>(form->edtPagarAte)}) {
        SCOPED_TRACE(closed->objectName().toStdString());
        ASSERT_FALSE(closed->isEnabled());
        EXPECT_NE(BoxColour(closed), open) << "looks like a field that takes input";
        QTest::mouseClick(form->edtValor, Qt::LeftButton);
        // From the second turn on the edit already holds 50. It must read 50 again and not 5050,
        // so the click has to select the old amount for the typing to replace it.
        QTest::keyClicks(form->edtValor, QLatin1String("50"));
        QTest::mouseClick(closed, Qt::LeftButton);
        // If the click on the closed field had left the cursor in the value, these digits would
        // change the 50 checked next.
        QTest::keyClicks(KeyboardTarget(form.get()), QLatin1String("99"));
        EXPECT_EQ(form->edtValor->FloatValue(), 50.0);
    }

    // Aims at the box near the left edge, because the middle of a wide check box can lie beyond
    // its caption, where a click has no effect.
    QTest::mouseClick(form->chbAtrasado, Qt::LeftButton, {}, QPoint(8, form->chbAtrasado->height() / 2));
    ASSERT_TRUE(form->edtValorMulta->isEnabled());
    EXPECT_EQ(BoxColour(form->edtValorMulta), open);
    QTest::mouseClick(form->edtValorMulta, Qt::LeftButton);
    QTest::keyClicks(KeyboardTarget(form.get()), QLatin1String("12,5"));
    QTest::mouseClick(form->edtValorJuros, Qt::LeftButton);
    QTest::keyClicks(KeyboardTarget(form.get()), QLatin1String("3,25"));
    // Going back to the value leaves the interest field, and it also shows that a click alone
    // changes no amount.
    QTest::mouseClick(form->edtValor, Qt::LeftButton);
    EXPECT_EQ(form->edtValorMulta->FloatValue(), 12.5);
    EXPECT_EQ(form->edtValorJuros->FloatValue(), 3.25);
    EXPECT_EQ(form->edtValor->FloatValue(), 50.0);
    form->Cancelar();
    form->Close();
    boxes.VerifyAllShown();
}

// "Data Competência" is picked, never typed: digits typed after a click, a double click or Shift+Tab
// change no month, one Tab goes on to the client's code, and the calendar, opened and driven by keys,
// changes the month and the rows shown.
TEST_F(ImportedTaxes, ManualWindowsReferenceDateIsPickedNotTyped)
{
    // One row in March and one in April, so the single amount in the grid tells which month is
    // shown: 111,50 for March and 2.222,00 for April.
    Exec({QStringLiteral("insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                         "VENCIMENTO, PERIODO_APURACAO, AUTORIZADO, ORIGEM) values (9201, 501, 4, 3, 2024, 111.5, "
                         "'2024-04-19', '2024-03-31', '1', 'D')"),
          QStringLiteral("insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                         "VENCIMENTO, PERIODO_APURACAO, AUTORIZADO, ORIGEM) values (9202, 501, 5, 4, 2024, 2222, "
                         "'2024-05-15', '2024-04-30', '1', 'D')")});
    RememberMonthAndClient(QStringLiteral("15/03/2024"));
    TFormPtr<TfrmLancarImpostos> form(CreateForm<TfrmLancarImpostos>(nullptr));
    form->Show();
    QApplication::setActiveWindow(form.get());
    TOrvDateEdit *date = form->edtDataRef;
    QWidget *text = date->findChild<QLineEdit *>();
    ASSERT_EQ(form->Grid->topLevelItemCount(), 1);
    enum class Way { Click, DoubleClick, BackTab };
    for (Way way : {Way::Click, Way::DoubleClick, Way::BackTab}) {
        SCOPED_TRACE(int(way));
        // From the client's code, the field after the date.
        QTest::mouseClick(form->edtCliente->Edit, Qt::LeftButton);
        if (way == Way::BackTab) {
            QTest::keyClick(form->edtCliente->Edit, Qt::Key_Tab, Qt::ShiftModifier);
        } else {
            // The click goes to the window's handle and not to a widget, so Qt itself works out
            // what lies under the point, as it does for a real mouse. For that the middle of the
            // text has to be given in the window's coordinates.
            const QPoint middle = text->mapTo(form.get(), text->rect().center());
            if (way == Way::Click)
                QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, middle);
            else
                QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {}, middle);
        }
        ASSERT_TRUE(date->hasFocus());
        QTest::keyClicks(date, "20112026");
        // In an ordinary date edit the digits and the Up key would both change a part of the date.
        // Here the date must still be 15 March after them, and one Tab must be enough to leave.
        QTest::keyClick(date, Qt::Key_Up);
        QTest::keyClick(date, Qt::Key_Tab);
        EXPECT_TRUE(form->edtCliente->Edit->hasFocus());
        EXPECT_EQ(form->DataReferencia(), QDate(2024, 3, 15));
        ASSERT_EQ(form->Grid->topLevelItemCount(), 1);
        EXPECT_EQ(form->Grid->topLevelItem(0)->text(3), QStringLiteral("111,50"));
    }
    // The calendar by keys: F4 opens it on the date, five weeks on is April's 19th.
    const struct {
        int key;
        QDate picked;
        const char *value;
    } picks[] = {{Qt::Key_Down, QDate(2024, 4, 19), "2.222,00"}, {Qt::Key_Up, QDate(2024, 3, 15), "111,50"}};
    for (const auto &pick : picks) {
        QTest::keyClick(form->edtCliente->Edit, Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_TRUE(date->hasFocus());
        QTest::keyClick(date, Qt::Key_F4);
        ASSERT_TRUE(date->calendarWidget()->isVisible());
        // With the calendar open, the widget holding the focus is the one inside it that shows the
        // days. The arrow keys must be sent to that one, since the date edit itself ignores them.
        QWidget *days = QApplication::focusWidget();
        ASSERT_TRUE(days && date->calendarWidget()->isAncestorOf(days));
        for (int week = 0; week < 5; ++week)
            QTest::keyClick(days, Qt::Key(pick.key));
        QTest::keyClick(days, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(form->DataReferencia(), pick.picked);
        ASSERT_EQ(form->Grid->topLevelItemCount(), 1);
        EXPECT_EQ(form->Grid->topLevelItem(0)->text(3), QLatin1String(pick.value));
        // The calendar was a window of its own, so the form is made active again. Focus is put on
        // the date and one Tab leads to the client's code, where the next turn begins.
        QApplication::setActiveWindow(form.get());
        date->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(date, Qt::Key_Tab);
    }
    form->Close();
}

// The note ("Observação") is left by Tab as any field: the Tab types nothing into it, and what
// was typed before and after it is stored as one text.
TEST_F(ImportedTaxes, ManualWindowsNoteIsLeftByTabAndStoredWithoutATab)
{
    // Tax 4 is among the client's taxes, so the save raises no warning window, for which this test
    // has no script.
    Exec({QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (501, 4)"),
          QStringLiteral("insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                         "VENCIMENTO, PERIODO_APURACAO, AUTORIZADO, ORIGEM) values (9201, 501, 4, 3, 2024, 111.5, "
                         "'2024-04-19', '2024-03-31', '1', 'D')")});
    RememberMonthAndClient(QStringLiteral("15/03/2024"));
    TFormPtr<TfrmLancarImpostos> form(CreateForm<TfrmLancarImpostos>(nullptr));
    form->Show();
    QApplication::setActiveWindow(form.get());
    ASSERT_EQ(form->Grid->topLevelItemCount(), 1);
    // No row is clicked first: the one row listed is already current when the window opens, and
    // the change applies to it.
    QTest::mouseClick(form->bbtModify, Qt::LeftButton);
    ASSERT_TRUE(form->Editando());
    QTest::mouseClick(form->memObs->viewport(), Qt::LeftButton);
    ASSERT_TRUE(form->memObs->hasFocus());
    QTest::keyClicks(form->memObs, "obs1");
    QTest::keyClick(form->memObs, Qt::Key_Tab);
    EXPECT_FALSE(form->memObs->hasFocus());
    QTest::mouseClick(form->memObs->viewport(), Qt::LeftButton);
    // The click may set the cursor anywhere in the note. Ctrl+End moves it behind the text, so
    // "obs2" is added to the end of "obs1".
    QTest::keyClick(form->memObs, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(form->memObs, "obs2");
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    ASSERT_FALSE(form->Editando());
    EXPECT_EQ(Scalar(QStringLiteral("select OBS from IMPOSTO_DISPONIVEL where ID = 9201")).toString(),
              QStringLiteral("obs1obs2"));
    form->Close();
}

// A client's code is typed whole, as in the data forms' selector: a short one ("1" for
// "00000001") is refused with "Registro não existente!" and the client shown before stays,
// the cursor back in the code; the whole code, in any case, chooses its client.
TEST_F(ImportedTaxes, ManualWindowsClientCodeIsTypedWholeOrRefused)
{
    Exec(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME) values (502, '00000001', 'Beta SA')"));
    RememberMonthAndClient(QStringLiteral("15/03/2024"));
    TFormPtr<TfrmLancarImpostos> form(CreateForm<TfrmLancarImpostos>(nullptr));
    form->Show();
    QApplication::setActiveWindow(form.get());
    ASSERT_EQ(form->ClienteID(), 501);
    TCmTavinEdit *code = form->edtCliente->Edit;
    // The cases build on one another, since the client chosen in one stays for the next.
    // "00000001" moves the window to client 502, so the refused "2" must leave 502 in place, and
    // "alfa" then leads back to 501.
    const struct {
        const char *typed;
        Qt::Key leaving;
        int client;
        bool refused;
    } cases[] = {
        {"1", Qt::Key_Tab, 501, true},
        {"1", Qt::Key_Return, 501, true},
        {"00000001", Qt::Key_Tab, 502, false},
        {"2", Qt::Key_Return, 502, true},
        {"alfa", Qt::Key_Return, 501, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.leaving == Qt::Key_Tab ? " + Tab" : " + Enter"));
        test::ScriptedMessages boxes;
        if (c.refused)
            boxes.Expect(QStringLiteral("Registro não existente!"), BoxResult::Ok);
        QTest::mouseClick(code, Qt::LeftButton);
        ASSERT_TRUE(code->hasFocus());
        // Home followed by Shift+End selects the whole old code, so the typed one replaces it
        // instead of being added to it.
        QTest::keyClick(code, Qt::Key_Home);
        QTest::keyClick(code, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClicks(code, QLatin1String(c.typed));
        QTest::keyClick(code, c.leaving);
        boxes.VerifyAllShown();
        // VerifyAllShown() tells that the expected box came. The count also tells that no other
        // box did.
        EXPECT_EQ(boxes.Shown().size(), c.refused ? 1 : 0);
        EXPECT_EQ(form->ClienteID(), c.client);
        // After a refusal the typed text must be gone as well: the edit goes back to the code of
        // the client still chosen.
        EXPECT_EQ(code->text(), form->edtCliente->Codigo());
        EXPECT_EQ(form->edtCliente->Panel->text(), c.client == 501 ? QStringLiteral("Alfa Ltda") : QStringLiteral("Beta SA"));
        if (c.refused) {
            EXPECT_TRUE(code->hasFocus()) << "the cursor stays in the code";
        }
    }
    form->Close();
}

// "Alterar" acts on the row just saved, with no click in the grid: the row saved stays the
// current one, shown in the edits, and a change to it is saved on it.
TEST_F(ImportedTaxes, ManualWindowChangesTheRowJustSaved)
{
    Exec({QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (501, 4)"),
          QStringLiteral("insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                         "VENCIMENTO, PERIODO_APURACAO, AUTORIZADO, ORIGEM) values (9201, 501, 4, 3, 2024, 111.5, "
                         "'2024-04-19', '2024-03-31', '1', 'D')")});
    RememberMonthAndClient(QStringLiteral("15/03/2024"));
    test::ScriptedMessages boxes;
    TFormPtr<TfrmLancarImpostos> form(CreateForm<TfrmLancarImpostos>(nullptr));
    form->Show();
    QApplication::setActiveWindow(form.get());
    // The click selects the amount already there and the typing replaces it: after "75" the text
    // "80,5" gives 80,50.
    const auto typeValue = [&](const char *value) {
        QTest::mouseClick(form->edtValor, Qt::LeftButton);
        QTest::keyClicks(form->edtValor, QLatin1String(value));
    };
    // The new row's ID is not known here, so the query puts the known row 9201 first and the new
    // one after it.
    const auto values = [&] {
        return Rows(QStringLiteral("select VALOR from IMPOSTO_DISPONIVEL order by iif(ID = 9201, 0, 1)"));
    };

    QTest::mouseClick(form->bbtNew, Qt::LeftButton);
    QTest::keyClicks(form->edtImposto->Edit, QLatin1String("4"));
    QTest::keyClick(form->edtImposto->Edit, Qt::Key_Tab);
    typeValue("50");
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    ASSERT_FALSE(form->Editando());
    ASSERT_EQ(values(), (QList<QVariantList>{{111.5}, {50.0}}));

    // Two rounds are needed because the rows are saved differently: the first change follows an
    // insert, the second follows an update.
    for (const char *value : {"75", "80,5"}) {
        SCOPED_TRACE(value);
        QTest::mouseClick(form->bbtModify, Qt::LeftButton);
        ASSERT_TRUE(form->Editando()) << "Alterar after Gravar edits the saved row";
        typeValue(value);
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
        ASSERT_FALSE(form->Editando());
    }
    EXPECT_EQ(values(), (QList<QVariantList>{{111.5}, {80.5}}));
    EXPECT_EQ(form->edtValor->text(), QStringLiteral("80,50"));
    form->Close();
    boxes.VerifyAllShown();
}

// Another workstation changes a typed tax while this window lists it: Excluir refuses with the
// reload offer (nothing deleted, the attachment kept), "Sim" shows the row as stored and then it
// goes; a row the other workstation deleted meanwhile goes quietly.
TEST_F(ImportedTaxes, ManualWindowDeletesOnlyARowStoredAsItWasRead)
{
    Exec({QStringLiteral("insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                         "VENCIMENTO, PERIODO_APURACAO, AUTORIZADO, ORIGEM) values (9201, 501, 4, 3, 2024, 111.5, "
                         "'2024-04-19', '2024-03-31', '1', 'D')"),
          QStringLiteral("insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                         "VENCIMENTO, PERIODO_APURACAO, AUTORIZADO, ORIGEM) values (9202, 501, 5, 3, 2024, 2222, "
                         "'2024-04-25', '2024-03-31', '1', 'D')")});
    RememberMonthAndClient(QStringLiteral("15/03/2024"));
    TFormPtr<TfrmLancarImpostos> form(CreateForm<TfrmLancarImpostos>(nullptr));
    form->Show();
    QApplication::setActiveWindow(form.get());
    ASSERT_EQ(form->Grid->topLevelItemCount(), 2);
    const auto click = [&](int row) {
        QTest::mouseClick(form->Grid->viewport(), Qt::LeftButton, {},
                          QPoint(10, form->Grid->visualItemRect(form->Grid->topLevelItem(row)).center().y()));
    };
    const auto stored = [this] { return Rows(QStringLiteral("select ID, VALOR from IMPOSTO_DISPONIVEL order by ID")); };

    click(0);
    // The window has read 111.5 for this row, so from here on its copy differs from what is
    // stored.
    Exec(QStringLiteral("update IMPOSTO_DISPONIVEL set VALOR = 130 where ID = 9201"));
    {
        test::ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Deseja realmente excluir este registro?"), BoxResult::Yes);
        // The deletion's own sentence, not the save's.
        boxes.Expect(QStringLiteral("O registro foi alterado por outra estação de trabalho depois que você o abriu. "
                                    "Nada foi excluído"),
                     BoxResult::Yes);
        QTest::mouseClick(form->bbtDelete, Qt::LeftButton);
        boxes.VerifyAllShown();
    }
    EXPECT_EQ(stored(), (QList<QVariantList>{{9201, 130.0}, {9202, 2222.0}}));
    EXPECT_EQ(LogTexts(form->objectName()), QStringList()) << "a refused deletion is not logged";
    click(0);
    EXPECT_EQ(form->edtValor->text(), QStringLiteral("130,00")) << "Sim shows the row as stored";
    {
        // The row now matches what the window has read, so the usual question is all that comes
        // before the row goes.
        test::ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Deseja realmente excluir este registro?"), BoxResult::Yes);
        QTest::mouseClick(form->bbtDelete, Qt::LeftButton);
        boxes.VerifyAllShown();
    }
    EXPECT_EQ(stored(), (QList<QVariantList>{{9202, 2222.0}}));
    // The deletion's one line, with the tax as it was deleted.
    const QStringList logged = LogTexts(form->objectName());
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("Excluído: Imposto "))) << logged[0].toStdString();
    // The amount logged is the 130 read again after the refusal, not the 111,50 the window showed
    // at first.
    EXPECT_TRUE(logged[0].contains(QStringLiteral("130,00"))) << logged[0].toStdString();

    ASSERT_EQ(form->Grid->topLevelItemCount(), 1);
    click(0);
    Exec(QStringLiteral("delete from IMPOSTO_DISPONIVEL where ID = 9202"));
    {
        test::ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Deseja realmente excluir este registro?"), BoxResult::Yes);
        // The row is already gone from the table. The user gets the usual question but no refusal,
        // and the grid simply drops the line.
        QTest::mouseClick(form->bbtDelete, Qt::LeftButton);
        boxes.VerifyAllShown();
    }
    EXPECT_EQ(form->Grid->topLevelItemCount(), 0);
    EXPECT_EQ(LogTexts(form->objectName()).size(), 1) << "a row deleted elsewhere is not logged as deleted here";
    form->Close();
}

// Checks which edits a tax requires, which rows it shows and how two captions read, from the tax
// number, the guide kind and whether the client pays in quotas.
TEST(ManualTaxes, RequiredEditsAndCaptionsFollowTheGuideKind)
{
    struct Case {
        int imposto, guia;
        bool usaQuota;
        QStringList required;  // besides the period and the due date
        const char *base, *servico;
        bool quota, decimo, aliquota;
    };
    // Tax 6 stands here with and without quotas, and the quota edit is shown and required just in
    // the first case. Tax 30 shows that a client in quotas is not enough when the tax has none.
    // Guide kind 5 replaces the rate by the 13th salary and renames both captions.
    const Case cases[] = {
        {4, 1, false, {"edtValor"}, "Base Cálculo", "Referência (Campo 5 DARF)", false, false, true},
        {6, 1, true, {"edtValor", "edtQuota"}, "Base Cálculo", "Referência (Campo 5 DARF)", true, false, true},
        {6, 1, false, {"edtValor"}, "Base Cálculo", "Referência (Campo 5 DARF)", false, false, true},
        {30, 2, true, {"edtValor"}, "Base Cálculo", "Cód. Serviço", false, false, true},
        {10, 3, false, {"edtBaseCalculo", "edtValor", "edtBaseCalcAcum", "edtAliq"}, "Base Cálculo", "Cód. Serviço",
         false, false, true},
        {13, 4, false, {"edtBaseCalculo", "edtValor", "edtCodServ", "edtAliq"}, "Base Cálculo", "Cód. Serviço", false,
         false, true},
        {14, 5, false, {"edtValor", "edtCodServ"}, "Outras Entidades", "Cód. Pagamento", false, true, false},
        {40, 6, false, {"edtValor"}, "Base Cálculo", "Cód. Serviço", false, false, true},
    };
    for (const Case &c : cases) {
        const TCamposImposto campos = CamposDoImposto(c.imposto, c.guia, c.usaQuota);
        // Lists compare in order, so the period and the due date must come first and the other
        // names in the order given in the table.
        EXPECT_EQ(campos.Obrigatorios, QStringList({QStringLiteral("edtPeriodoApuracao"), QStringLiteral("edtVencimento")}) +
                                           c.required)
            << c.imposto << "/" << c.guia;
        EXPECT_EQ(campos.RotuloBase, QString::fromUtf8(c.base)) << c.guia;
        EXPECT_EQ(campos.RotuloServico, QString::fromUtf8(c.servico)) << c.guia;
        EXPECT_EQ(campos.MostraQuota, c.quota) << c.imposto;
        EXPECT_EQ(campos.Mostra13, c.decimo) << c.guia;
        EXPECT_EQ(campos.MostraAliquota, c.aliquota) << c.guia;
    }
}

// At its default size (on a screen that holds it: 1230 pixels of a 1280-wide screen) the grid's
// pane shows every column, also "Origem" once imported taxes are shown, and the edits' pane keeps
// what its edits need.
TEST_F(ImportedTaxes, ManualWindowsGridShowsEveryColumnAtTheDefaultSize)
{
    const QString module = QString::number(module_->CmSQLGlobals()->ModuloID());
    module_->SetParamFor(QStringLiteral("APELIDO"), QStringLiteral("501"), QStringLiteral("ADMIN"), module);
    // Starts with the imported taxes not shown, which keeps the origin column hidden until the box
    // is ticked further down.
    module_->SetParamFor(QStringLiteral("VIEW_ALL_TAX"), QStringLiteral("F"), QStringLiteral("ADMIN"), module);
    TFormPtr<TfrmLancarImpostos> form(CreateForm<TfrmLancarImpostos>(nullptr));
    // The size is noted before Show(), because a small test screen may reduce it once the window
    // appears.
    const QSize defaultSize = form->size();
    ASSERT_LE(defaultSize.width(), 1280 - 20);
    form->Show();
    QApplication::setActiveWindow(form.get());
    // The test platform's screen is narrower than an office's: the window gets the default size
    // a 1280-pixel screen leaves it.
    form->resize(defaultSize.expandedTo(form->minimumSizeHint()));
    QCoreApplication::processEvents();
    ASSERT_EQ(form->width(), defaultSize.width());
    // Adds up the widths of the columns that are shown, so the same check serves with and without
    // the origin column.
    const auto columnsWidth = [&] {
        int width = 0;
        for (int c = 0; c < form->Grid->columnCount(); ++c)
            if (!form->Grid->isColumnHidden(c))
                width += form->Grid->columnWidth(c);
        return width;
    };
    // Three things must hold together: the columns fit into the grid without a scroll bar, the
    // edits' pane keeps at least its minimum width, and no column is narrower than its own title.
    // The checks run before and after the origin column appears, since a fix for one side can take
    // its width from the other.
    const auto checkFits = [&] {
        EXPECT_LE(columnsWidth(), form->Grid->viewport()->width())
            << "columns " << columnsWidth() << " edits' pane " << form->pnlEdicao->width() << ", its least " << form->pnlEdicao->minimumSizeHint().width();
        EXPECT_FALSE(form->Grid->horizontalScrollBar()->isVisible()) << "header " << form->Grid->header()->length() << " viewport " << form->Grid->viewport()->width();
        EXPECT_GE(form->pnlEdicao->width(), form->pnlEdicao->minimumSizeHint().width());
        for (int c = 0; c < form->Grid->columnCount(); ++c) {
            const QString title = form->Grid->headerItem()->text(c);
            if (!form->Grid->isColumnHidden(c)) {
                EXPECT_GE(form->Grid->columnWidth(c), form->Grid->fontMetrics().horizontalAdvance(title)) << title.toStdString();
            }
        }
    };
    ASSERT_TRUE(form->Grid->isColumnHidden(6));
    checkFits();
    const int withoutOrigin = form->Grid->width();
    QTest::mouseClick(form->chbVisualizarImpostos, Qt::LeftButton, {}, QPoint(6, form->chbVisualizarImpostos->height() / 2));
    ASSERT_TRUE(form->chbVisualizarImpostos->isChecked());
    // Lets the pending layout work finish, so that the widths measured next belong to the grid
    // with its new column.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->Grid->isColumnHidden(6));
    checkFits();
    EXPECT_GT(form->Grid->width(), withoutOrigin);
    form->Close();
}

// The edits stay where they are whatever tax is typed: the captions that change with the tax
// and the rows shown for some taxes only move neither the edits' column nor the pane.
TEST_F(ImportedTaxes, ManualWindowsEditsKeepTheirPlaceForEveryKindOfTax)
{
    RememberMonthAndClient(QStringLiteral("15/03/2024"));
    TFormPtr<TfrmLancarImpostos> form(CreateForm<TfrmLancarImpostos>(nullptr));
    const QSize defaultSize = form->size();
    form->Show();
    QApplication::setActiveWindow(form.get());
    form->resize(defaultSize.expandedTo(form->minimumSizeHint()));
    QCoreApplication::processEvents();
    ASSERT_EQ(form->ClienteID(), 501);
    QTest::mouseClick(form->bbtNew, Qt::LeftButton);
    // Chosen so that the captions and the extra rows change from one tax to the next. Client 501
    // pays in quotas, so tax 6 brings in the quota edit.
    const struct {
        const char *code;
        const char *kind;
    } taxes[] = {{"4", "DARF"}, {"14", "GPS"}, {"6", "IRPJ in quotas"}, {"13", "ISS"}, {"10", "Simples"}};
    QStringList places;
    for (const auto &tax : taxes) {
        QTest::mouseClick(form->edtImposto->Edit, Qt::LeftButton);
        form->edtImposto->Edit->selectAll();
        QTest::keyClicks(form->edtImposto->Edit, QLatin1String(tax.code));
        QTest::keyClick(form->edtImposto->Edit, Qt::Key_Return);
        QCoreApplication::processEvents();
        // Makes sure the typed tax was really taken; otherwise the positions measured next would
        // be those of the tax before it.
        ASSERT_EQ(form->Edicao().ImpostoID, QString::fromLatin1(tax.code).toInt()) << tax.kind;
        QStringList xs;
        // Measures the left edge of three edits in the window's own coordinates, so that a shift
        // of the pane shows up as well as one of the column inside it.
        for (QWidget *edit : {static_cast<QWidget *>(form->edtPeriodoApuracao), static_cast<QWidget *>(form->edtValor),
                              static_cast<QWidget *>(form->edtCodServ)})
            xs << QString::number(edit->mapTo(form.get(), QPoint(0, 0)).x());
        places << QString::fromLatin1(tax.kind) + QStringLiteral(": ") + xs.join(QLatin1Char(' '));
    }
    // Compares the positions after each name with those of the first tax. Doing so after all are
    // collected lets a failure print the whole list.
    for (const QString &place : places)
        EXPECT_EQ(place.section(QStringLiteral(": "), 1).toStdString(),
                  places.first().section(QStringLiteral(": "), 1).toStdString())
            << places.join(QStringLiteral("; ")).toStdString();
    form->Cancelar();
    form->Close();
}

TEST_F(ImportedTaxes, ManualWindowPaintsTheRequiredEditsAndOffersTheTaxesInTheLocateWindow)
{
    Exec(QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (501, 4)"));
    RememberMonthAndClient(QStringLiteral("15/03/2024"));
    // This parameter ticks the box that limits the locate window to the client's own taxes, which
    // is tax 4 alone after the insert above.
    SetAdminParam(QStringLiteral("TVX_LIST_IMP"), QStringLiteral("T"));
    TClsFindForm::RegisterWithDataForms();
    test::ScriptedModals modals;
    TFormPtr<TfrmLancarImpostos> form(CreateForm<TfrmLancarImpostos>(nullptr));
    form->Show();
    ASSERT_EQ(form->ClienteID(), 501);
    ASSERT_TRUE(form->chbListaImpostos->isChecked());
    form->Novo();
    // A required edit is told by its background colour, so this reads what the window sets for the
    // user and not the list of names behind it.
    const auto required = [](QWidget *w) { return w->palette().color(QPalette::Base) == CorObrigatorio(); };
    // Gets the label that the form layout pairs with the field, or an empty text if there is none,
    // so a missing caption fails the comparison instead of crashing the test.
    const auto caption = [&](QWidget *field) {
        auto *layout = form->findChild<QFormLayout *>();
        auto *label = qobject_cast<QLabel *>(layout ? layout->labelForField(field) : nullptr);
        return label ? label->text() : QString();
    };

    // The GPS: value and payment code required, "13o. Salário" in place of the rate.
    form->edtImposto->Edit->setText(QStringLiteral("14"));
    form->edtImposto->KeyTyped();
    EXPECT_TRUE(required(form->edtValor));
    EXPECT_TRUE(required(form->edtCodServ));
    EXPECT_TRUE(required(form->edtPeriodoApuracao));
    // An edit that the GPS does not need keeps its normal colour. Without this check, painting
    // every edit as required would pass too.
    EXPECT_FALSE(required(form->edtBaseCalcAcum));
    EXPECT_TRUE(form->edtAliq->isHidden());
    EXPECT_FALSE(form->chb13->isHidden());
    EXPECT_EQ(caption(form->edtCodServ), QStringLiteral("Cód. Pagamento"));
    EXPECT_EQ(caption(form->edtBaseCalculo), QStringLiteral("Outras Entidades"));

    // IRPJ of a client in quotas: the quota is required, and from the second quota the interest.
    form->edtImposto->Edit->setText(QStringLiteral("6"));
    form->edtImposto->KeyTyped();
    EXPECT_FALSE(form->edtQuota->isHidden());
    EXPECT_TRUE(required(form->edtQuota));
    EXPECT_FALSE(required(form->edtCodServ));
    EXPECT_FALSE(form->edtAliq->isHidden());
    EXPECT_FALSE(form->edtVencimento->Date().isValid()) << "no due date before the quota";
    form->edtQuota->setCurrentIndex(3);  // "2 - 2ª Quota"
    EXPECT_TRUE(required(form->edtValorJuros));
    EXPECT_EQ(caption(form->edtValorJuros), QStringLiteral("Valor Juros(1%)"));
    EXPECT_TRUE(form->edtVencimento->Date().isValid());
    form->chbAtrasado->setChecked(true);
    // Ticking the overdue box takes away both signs of the quota's interest: the required colour
    // and the "(1%)" in the caption.
    EXPECT_FALSE(required(form->edtValorJuros)) << "an overdue guide has its own interest";
    EXPECT_EQ(caption(form->edtValorJuros), QStringLiteral("Valor Juros"));
    form->chbAtrasado->setChecked(false);

    // The locate window offers only the client's taxes while the box is ticked; the chosen one
    // fills its period and due date.
    modals.Expect<TClsLocateForm>([&](TClsLocateForm *w) {
        EXPECT_EQ(w->InputFields(), (QStringList{QStringLiteral("ID"), QStringLiteral("TITULO"),
                                                 QStringLiteral("CODIGO_RECEITA")}));
        // Tax 14 is in the catalogue but not among the client's taxes, so it must not be found
        // while the window is open. The search for tax 4 then makes it the current record, which
        // OK takes over.
        EXPECT_FALSE(form->IMPOSTO->Locate(QStringLiteral("ID"), 14));
        ASSERT_TRUE(form->IMPOSTO->Locate(QStringLiteral("ID"), 4));
        w->btOk->click();
    });
    form->edtImposto->Button->click();
    EXPECT_EQ(form->Edicao().ImpostoID, 4);
    // The same dates as in the table for tax 4 in March 2024: a period to 31 March and a due date
    // of 25 April. The quota edit, left over from tax 6, has to go again.
    EXPECT_EQ(form->edtPeriodoApuracao->text(), QStringLiteral("31/03/2024"));
    EXPECT_EQ(form->edtVencimento->text(), QStringLiteral("25/04/2024"));
    EXPECT_TRUE(form->edtQuota->isHidden());
    // Outside the window the whole catalogue is back, so a row's own tax keeps its title.
    EXPECT_TRUE(form->IMPOSTO->Locate(QStringLiteral("ID"), 14));
    form->Cancelar();
    form->Close();
    modals.VerifyAllShown();
}

} // namespace
} // namespace tarvix
