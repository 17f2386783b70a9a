// The e-Protocol detail over a real database: the cellphone window (checked through the
// consistency window, saved on every row of the login, the permission to sign with its last
// allowed user kept) and the printed signature receipt read back from its PDF.
#include <QApplication>
#include <functional>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMenu>
#include <QDropEvent>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>
#include <QAbstractButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/pdf/cm_pdf_viewer.h"
#include "platform/report/qr_output.h"
#include "registry/attachments/attachment_store.h"
#include "registry/core/dm_tarvix.h"
#include "support/full_length_office.h"
#include "support/menu_paste.h"
#include "support/message_script.h"
#include "support/drawn_texts.h"
#include "support/report_width.h"
#include "support/temp_dir.h"
#include "support/typing.h"
#include "taxes/common/frm_visualizar_guia.h"
#include "forms/validation/errors_form.h"
#include "registry/clientcfg/country_codes.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "platform/report/quickrep.h"
#include "support/recording_queue.h"
#include "controls/grid/cm_dbgrid.h"
#include "platform/data/memorydata.h"
#include "taxes/search/frm_protocolo_detalhe.h"
#include "taxes/search/protocol_detail.h"
#include "taxes/search/frm_protocolo_detalhe_celular.h"
#include "taxes/search/rpt_comprovante_assinatura.h"
#include "tests/forms/core/modal_script.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix {
namespace {

// Pages of a PDF file, read by pdfinfo (0 when it cannot be read).
int PdfPages(const QString &pdf)
{
    // Runs the external pdfinfo program. If it can't start, the wait returns at once, the output
    // is empty and the loop finds no page count.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished();
    for (const QString &line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return 0;
}

// Each test starts with protocol 80, unsigned, of client 501, on which user 601 alone may sign.
// User 602 belongs to the same client but has no link, and 603 has the login of 601 on client 502.
// The tests drive the windows, then compare the tables, the log and the recorded queue entries.
class EProtocolDetailWindow : public test::RegistryModulesTest {
protected:
    void SetUp() override
    {
        // The base comes first, because module_ and Exec are used from here on.
        RegistryModulesTest::SetUp();
        // Saves made by the windows report to the current upload queue; this one records the
        // entries so that tests can count them.
        SetCurrentUploadQueue(&queue_);
        admin_ = module_->CmSQLGlobals()->UsuarioID();
        // The clients go in before their users, and the protocol before its link, so that each row
        // finds the one it refers to.
        Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (501, 'ALFA', 'Alfa Ltda', '1')"),
              QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (502, 'BETA', 'Beta SA', '1')"),
              QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, EMAIL, TUDO) values "
                             "(601, 501, 'ana', 'ana@alfa.com.br', 'N')"),
              QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, EMAIL, TUDO) values "
                             "(602, 501, 'bia', 'bia@alfa.com.br', 'N')"),
              // The same login on another client: its cellphones follow.
              QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, EMAIL, TUDO) values "
                             "(603, 502, 'ana', 'ana@beta.com.br', 'N')"),
              QStringLiteral("insert into PROTOCOLO (ID, IDMD5, MESREFERENCIA, ANOREFERENCIA, TIPO, EMISSAO, USUARIOID, "
                             "CLIENTEID, TUDO, ASSINADO) values (80, 'abc123', 3, 2024, 1, '2024-04-02', %1, 501, 'N', "
                             "'0')").arg(admin_),
              QStringLiteral("insert into PROTOCOLO_USUARIO (CLIENTEID, PROTOCOLOID, TARVIX_USUARIOID, ANOREFERENCIA, "
                             "MESREFERENCIA) values (501, 80, 601, 2024, 3)")});
        // The window takes the protocol from this struct, not from the row inserted above, so a
        // test that changes one, such as the signed mark, has to change the other too.
        protocolo_.ID = 80;
        protocolo_.ClienteID = 501;
        protocolo_.Codigo = QStringLiteral("ALFA");
        protocolo_.Nome = QStringLiteral("Alfa Ltda");
        protocolo_.Ano = 2024;
        protocolo_.Mes = 3;
        protocolo_.QtdDoc = 1;
        tr_.SetDefaultDatabase(module_->dbMain());
        tr_.SetParams(ReadCommittedParams());
        // The windows are handed this transaction already started; they don't open one for
        // themselves.
        tr_.StartTransaction();
    }
    void TearDown() override
    {
        // A test may have ended the transaction itself, so it is rolled back only while active,
        // and before the base closes the database.
        if (tr_.InTransaction())
            tr_.Rollback();
        // The queue is a member of this fixture, so the global pointer to it must be cleared
        // before the fixture is destroyed.
        SetCurrentUploadQueue(nullptr);
        RegistryModulesTest::TearDown();
    }
    // Column 1 of the list holds the login. When no line matches, the selection stays as it was
    // and nothing fails here.
    void SelectUser(TfrmProtocoloDetalhe *form, const QString &login)
    {
        for (int i = 0; i < form->ListUsuarios->topLevelItemCount(); ++i)
            if (form->ListUsuarios->topLevelItem(i)->text(1) == login)
                form->ListUsuarios->setCurrentItem(form->ListUsuarios->topLevelItem(i));
    }
    // The rows as trimmed texts (null as empty).
    QList<QStringList> Texts(const QString &sql)
    {
        // A null and an empty string give the same text, so a test that has to tell them apart
        // must ask the database in its SQL.
        QList<QStringList> out;
        for (const QVariantList &row : Rows(sql)) {
            QStringList line;
            for (const QVariant &v : row)
                line << v.toString().trimmed();
            out << line;
        }
        return out;
    }
    // Edits the user's panel through its "editar" link, as the mouse does; `dialog` runs in the
    // cellphone window, `reopened` (if given) in the one that opens again after a refused save.
    void EditByLink(TfrmProtocoloDetalhe *form, test::ScriptedModals &modals, const QString &login,
                    std::function<void(TfrmProtocoloDetalheCelular *)> dialog,
                    std::function<void(TfrmProtocoloDetalheCelular *)> reopened = {})
    {
        // The window has to be shown first: the click is placed by the line's position on screen,
        // which needs a finished layout.
        form->Show();
        QTreeWidgetItem *line = nullptr;
        for (int i = 0; i < form->ListUsuarios->topLevelItemCount(); ++i)
            if (form->ListUsuarios->topLevelItem(i)->text(1) == login)
                line = form->ListUsuarios->topLevelItem(i);
        // The assertion leaves this helper alone; the calling test carries on after it.
        ASSERT_NE(line, nullptr) << login.toStdString();
        // An item view takes its mouse events on the viewport, and visualItemRect gives positions
        // in the viewport's coordinates.
        QWidget *panels = form->ListUsuarios->viewport();
        // The scripts are queued before the click, since the window runs modally inside it and the
        // click returns only after the window has closed.
        modals.Expect<TfrmProtocoloDetalheCelular>(std::move(dialog));
        if (reopened)
            modals.Expect<TfrmProtocoloDetalheCelular>(std::move(reopened));
        // The link sits at the right end of the user's panel, so the click lands 20 pixels from
        // the edge at half the line's height.
        QTest::mouseClick(panels, Qt::LeftButton, {},
                          QPoint(panels->width() - 20, form->ListUsuarios->visualItemRect(line).center().y()));
        // A click that missed the link would open nothing, and the queued script would pass
        // unnoticed without this check.
        modals.VerifyAllShown();
    }
    // The whole text of a cellphone edit replaced by what the keyboard types.
    static void Retype(QLineEdit *edit, const QString &text)
    {
        // The click gives the edit the focus but may leave the cursor anywhere. End followed by
        // Shift+Home selects the whole text from any position, and Backspace clears it before the
        // typing. Real keys go through the edit's own input handling, which setText would bypass.
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        test::TypeText(edit, text);
    }
    // "pais ddd tel / pais ddd tel" of every row of the login, by ID.
    QStringList Phones(const QString &login)
    {
        // Gives one line for each row of the login, for example "55 11 955556666 / 55 21
        // 933334444". Ordering by ID keeps 601 before 603, so two equal lines mean that both rows
        // hold the same cellphones.
        QStringList out;
        for (const QStringList &row : Texts(QStringLiteral("select SMS_COD_PAIS_1, SMS_DDD_1, SMS_TEL_1, SMS_COD_PAIS_2, "
                                                           "SMS_DDD_2, SMS_TEL_2 from TARVIX_USUARIO where USUARIO = '%1' "
                                                           "order by ID")
                                                .arg(login)))
            out << row.mid(0, 3).join(QLatin1Char(' ')) + QStringLiteral(" / ") + row.mid(3).join(QLatin1Char(' '));
        return out;
    }
    // Its cadastros list gets an entry for a save of cellphones, which lets a test see that a
    // refused save adds none.
    test::RecordingQueue queue_;
    TOrvIBTransaction tr_;
    TProtocoloPesquisa protocolo_;
    // The ID of the program's own user, needed for the USUARIOID columns of the rows the tests
    // insert.
    int admin_ = 0;
};

// The users' "editar" by keys: Tab reaches the list, Down moves to a user, Enter or Space edits it.
TEST_F(EProtocolDetailWindow, TheUsersEditarAnswersTabThenEnterOrSpace)
{
    // Each key gets a new window, so the second pass has to reach the list by Tab again and
    // doesn't inherit the focus of the first.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Space)}) {
        SCOPED_TRACE(key);
        test::ScriptedModals modals;
        TFormPtr<TfrmProtocoloDetalhe> form(CreateForm<TfrmProtocoloDetalhe>(nullptr));
        form->Carrega(protocolo_, QDate(2024, 4, 2), QStringLiteral("https://portal.test"), &tr_);
        form->Show();
        // A widget has the focus only inside the active window, and a test run can't count on a
        // window manager to activate it.
        QApplication::setActiveWindow(form.get());
        // The limit of 40 makes a list that Tab never reaches fail on the assertion below instead
        // of looping for ever. Each Tab goes to the widget that has the focus at that moment, or
        // to the window when none has.
        for (int i = 0; i < 40 && !form->ListUsuarios->hasFocus(); ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_Tab);
        ASSERT_TRUE(form->ListUsuarios->hasFocus());
        QTest::keyClick(form->ListUsuarios, Qt::Key_Down);
        ASSERT_NE(form->ListUsuarios->currentItem(), nullptr);
        // The login is read from the line the key landed on, so the test doesn't depend on the
        // order of the users.
        const QString login = form->ListUsuarios->currentItem()->text(1);
        QString edited;
        // Notes whom the window is editing and cancels, so that the first key's pass changes
        // nothing for the second.
        modals.Expect<TfrmProtocoloDetalheCelular>([&edited](TfrmProtocoloDetalheCelular *w) {
            edited = w->gbUsuario->title();
            w->SetModalResult(mrCancel);
        });
        // Returns after the cellphone window has closed, so the title is already noted when it is
        // compared.
        QTest::keyClick(form->ListUsuarios, Qt::Key(key));
        modals.VerifyAllShown();
        // The title goes on with the e-mail in brackets, so only its beginning is compared.
        EXPECT_TRUE(edited.startsWith(QStringLiteral("Usuário: ") + login)) << edited.toStdString();
        form->Close();
    }
}

TEST_F(EProtocolDetailWindow, CellphonesAreCheckedThenSavedOnEveryRowOfTheLogin)
{
    test::ScriptedModals modals;
    TFormPtr<TfrmProtocoloDetalhe> form(CreateForm<TfrmProtocoloDetalhe>(nullptr));
    form->Carrega(protocolo_, QDate(2024, 4, 2), QStringLiteral("https://portal.test"), &tr_);
    EXPECT_TRUE(form->btnImprimir->isHidden()) << "not signed: nothing to print";
    // The "editar" handler called below works on the current line, so a user has to be selected
    // first.
    SelectUser(form.get(), QStringLiteral("ana"));

    // Two windows are queued: the error list opens while this script is still running, from its
    // first click on OK, and is answered before that click returns.
    modals.Expect<TfrmProtocoloDetalheCelular>([](TfrmProtocoloDetalheCelular *w) {
        EXPECT_EQ(w->gbUsuario->title(), QStringLiteral("Usuário: ana (ana@alfa.com.br)"));
        EXPECT_EQ(w->chbPermitir->text(), QStringLiteral("Permitir este usuário para assinar este e-Protocolo No.: 80"));
        EXPECT_TRUE(w->chbPermitir->isChecked());
        EXPECT_FALSE(w->chbPermitir->isEnabled()) << "the only allowed user stays";
        // The columns are still null for this user, so 55 is what the window fills in by itself,
        // along with the matching country name.
        EXPECT_EQ(w->edDDI1->text(), QStringLiteral("55"));
        EXPECT_EQ(w->lblPais1->text(), CountryText(QStringLiteral("55")));
        w->edDDD1->setText(QStringLiteral("11"));
        w->edTel1->setText(QStringLiteral("98765432"));   // eight digits starting with 9: neither pattern
        // The second cellphone repeats the first in area code and number, which adds the "igual ao
        // celular 1" error to the invalid number.
        w->edDDD2->setText(QStringLiteral("11"));
        w->edTel2->setText(QStringLiteral("98765432"));
        w->btnOK->click();
        EXPECT_FALSE(w->Aceito()) << "a failed check keeps the window open";
        // Nine digits starting with 9 pass the check. Emptying the second number and its area code
        // is enough to have no second cellphone, even with its country code still showing 55.
        w->edTel1->setText(QStringLiteral("987654321"));
        w->edTel2->setText(QString());
        w->edDDD2->setText(QString());
        w->btnOK->click();
    });
    modals.Expect<TClsErrorsForm>([](TClsErrorsForm *w) {
        // The lists are compared whole, so the order of the messages and the one that comes twice
        // count as well as their texts.
        EXPECT_EQ(w->Lines(), (QStringList{QStringLiteral("[Erro] - < CELULARES > - Número do celular 1 inválido!"),
                                           QStringLiteral("[Erro] - < CELULARES > - Número do celular 2 não pode ser "
                                                          "igual ao celular 1!"),
                                           QStringLiteral("[Erro] - < CELULARES > - Número do celular 2 inválido!"),
                                           QStringLiteral("[Erro] - < CELULARES > - Número do celular 2 não pode ser "
                                                          "igual ao celular 1!")}));
        // "Não" goes back to the cellphone window, where the script corrects the numbers and
        // presses OK again.
        w->bbtNo->click();
    });
    form->lblEditarClick();

    // Rows 601 and 603 share the login and both get the number, though they belong to different
    // clients. Row 602 stays empty.
    EXPECT_EQ(Texts(QStringLiteral("select ID, SMS_COD_PAIS_1, SMS_DDD_1, SMS_TEL_1, SMS_COD_PAIS_2, SMS_TEL_2 from "
                                  "TARVIX_USUARIO order by ID")),
              (QList<QStringList>{{"601", "55", "11", "987654321", "", ""},
                                  {"602", "", "", "", "", ""},
                                  {"603", "55", "11", "987654321", "", ""}}))
        << "the second country code, shown as 55, goes in only with a second cellphone";
    // Two rows were written but the change is logged once. The missing second cellphone is logged
    // with its signs and no digits.
    EXPECT_EQ(LogTexts(QStringLiteral("frmCadUsuarioCliente")),
              QStringList{QStringLiteral("Celular1: +55 (11)987654321 Celular2: + ()")});
    EXPECT_FALSE(form->Alterado()) << "the permission did not change";
    // One entry in the queue stands for the whole save, not one for each row of the login.
    EXPECT_EQ(queue_.cadastros, QList<bool>{true});
    // Columns 3 and 4 of the list show the first and second cellphones; the line is brought up to
    // date without loading the window again.
    EXPECT_EQ(form->ListUsuarios->currentItem()->text(3), QStringLiteral("+55 (11)987654321"));
}

// The text expected in the message box by both tests in which a save is refused because the data
// changed meanwhile.
const QString kDetailSaveRefused = QStringLiteral("O registro foi alterado por outra estação de trabalho");

// Two workstations on the same login's cellphones: this window writes only the cellphone fields
// its user changed, so another workstation's change of another field stays; a field the other
// workstation changed since this window read it refuses the save with the reload offer and
// nothing is written.
TEST_F(EProtocolDetailWindow, CellphonesKeepTheOtherWorkstationsFieldAndRefuseTheSameField)
{
    // Both rows of the login start alike. The second country code is already 55, so the other
    // workstation's change below touches just the area code and the number.
    Exec(QStringLiteral("update TARVIX_USUARIO set SMS_COD_PAIS_1 = '55', SMS_DDD_1 = '11', SMS_TEL_1 = '911112222', "
                        "SMS_COD_PAIS_2 = '55', SMS_DDD_2 = '', SMS_TEL_2 = '' where USUARIO = 'ana'"));
    test::ScriptedModals modals;
    test::ScriptedMessages boxes;
    TFormPtr<TfrmProtocoloDetalhe> form(CreateForm<TfrmProtocoloDetalhe>(nullptr));
    // The window reads the cellphones here. The updates made after this call are what make its
    // values out of date, so their order must not change.
    form->Carrega(protocolo_, QDate(2024, 4, 2), QString(), &tr_);

    // The other workstation gives ana a second cellphone; this one changes the first.
    Exec(QStringLiteral("update TARVIX_USUARIO set SMS_DDD_2 = '21', SMS_TEL_2 = '933334444' where USUARIO = 'ana'"));
    EditByLink(form.get(), modals, QStringLiteral("ana"), [](TfrmProtocoloDetalheCelular *w) {
        EXPECT_EQ(w->edTel2->text(), QString()) << "read before the other's save";
        // Only the first number is retyped, so it is the one field this save may write.
        Retype(w->edTel1, QStringLiteral("955556666"));
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
    });
    // Each of the two rows combines both changes: the first number from this window and the second
    // cellphone from the other workstation.
    EXPECT_EQ(Phones(QStringLiteral("ana")), QStringList(2, QStringLiteral("55 11 955556666 / 55 21 933334444")));
    EXPECT_EQ(form->ListUsuarios->currentItem()->text(4), QStringLiteral("+55 (21)933334444"))
        << "the window shows what is stored";
    // The log text carries the second cellphone as stored after the save, although this user never
    // saw it in the window.
    EXPECT_EQ(LogTexts(QStringLiteral("frmCadUsuarioCliente")),
              QStringList{QStringLiteral("Celular1: +55 (11)955556666 Celular2: +55 (21)933334444")});

    // Both change the first cellphone: refused, nothing written; "Sim" opens the window again on
    // the other's cellphone with this user's other typing kept, and OK saves that.
    Exec(QStringLiteral("update TARVIX_USUARIO set SMS_TEL_1 = '977778888' where USUARIO = 'ana'"));
    // The answer is queued before the click that leads to the box, as the box is modal too.
    boxes.Expect(kDetailSaveRefused, BoxResult::Yes);
    // Filled inside the second window, between the refusal and the next save. Read after
    // EditByLink, it would already show what that save wrote.
    QStringList storedWhileRefused;
    EditByLink(
        form.get(), modals, QStringLiteral("ana"),
        [](TfrmProtocoloDetalheCelular *w) {
            // The window still starts from the number it read last, while the table holds
            // 977778888. That difference is what refuses the save.
            EXPECT_EQ(w->edTel1->text(), QStringLiteral("955556666"));
            // Of the two fields changed here, the number collides with the other workstation's and
            // the area code does not. The refusal covers both, and the reload keeps the area code.
            Retype(w->edTel1, QStringLiteral("988889999"));
            Retype(w->edDDD2, QStringLiteral("31"));
            QTest::mouseClick(w->btnOK, Qt::LeftButton);
        },
        [&](TfrmProtocoloDetalheCelular *w) {
            // Reads the table while the reopened window is on screen, before its OK.
            storedWhileRefused = Phones(QStringLiteral("ana"));
            EXPECT_EQ(form->ListUsuarios->currentItem()->text(3), QStringLiteral("+55 (11)977778888")) << "reloaded";
            EXPECT_EQ(w->edTel1->text(), QStringLiteral("977778888")) << "the other workstation's";
            EXPECT_EQ(w->edDDD2->text(), QStringLiteral("31")) << "this user's typing kept";
            EXPECT_EQ(w->edTel2->text(), QStringLiteral("933334444"));
            QTest::mouseClick(w->btnOK, Qt::LeftButton);
        });
    boxes.VerifyAllShown();
    EXPECT_EQ(storedWhileRefused, QStringList(2, QStringLiteral("55 11 977778888 / 55 21 933334444")))
        << "the refused save wrote nothing";
    // After the reload the first number counts as unchanged, so this save adds only the area code
    // 31.
    EXPECT_EQ(Phones(QStringLiteral("ana")), QStringList(2, QStringLiteral("55 11 977778888 / 55 31 933334444")));
    EXPECT_EQ(form->ListUsuarios->currentItem()->text(4), QStringLiteral("+55 (31)933334444"));
    // One log entry for the first edit and one for the save after the reload; the refused attempt
    // leaves no entry.
    EXPECT_EQ(LogTexts(QStringLiteral("frmCadUsuarioCliente")).size(), 2);
    // The queue agrees with the log: two saves, two entries.
    EXPECT_EQ(queue_.cadastros, (QList<bool>{true, true}));

    // Refused, "Não": the window opens again with this user's typing as it was, and Cancelar
    // leaves what is stored.
    Exec(QStringLiteral("update TARVIX_USUARIO set SMS_TEL_1 = '911110000' where USUARIO = 'ana'"));
    // "Não" declines the reload, so the typed number is what the reopened window has to show, not
    // the stored one.
    boxes.Expect(kDetailSaveRefused, BoxResult::No);
    EditByLink(
        form.get(), modals, QStringLiteral("ana"),
        [](TfrmProtocoloDetalheCelular *w) {
            // The window last read 977778888 and the table now holds 911110000, so typing a third
            // value collides.
            Retype(w->edTel1, QStringLiteral("922220000"));
            QTest::mouseClick(w->btnOK, Qt::LeftButton);
        },
        [](TfrmProtocoloDetalheCelular *w) {
            EXPECT_EQ(w->edTel1->text(), QStringLiteral("922220000")) << "the typing stays on screen";
            QTest::mouseClick(w->btnCancel, Qt::LeftButton);
        });
    boxes.VerifyAllShown();
    // Cancelling after the refusal leaves the other workstation's number and the area code saved
    // earlier.
    EXPECT_EQ(Phones(QStringLiteral("ana")), QStringList(2, QStringLiteral("55 11 911110000 / 55 31 933334444")));

    // The same value typed on both is no conflict.
    Exec(QStringLiteral("update TARVIX_USUARIO set SMS_TEL_2 = '944445555' where USUARIO = 'ana'"));
    // The window read 933334444, the table holds 944445555 and the user types that same number.
    // Since the two agree, no message box is queued and a single window is expected.
    EditByLink(form.get(), modals, QStringLiteral("ana"), [](TfrmProtocoloDetalheCelular *w) {
        Retype(w->edTel2, QStringLiteral("944445555"));
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(Phones(QStringLiteral("ana")), QStringList(2, QStringLiteral("55 11 911110000 / 55 31 944445555")));
}

TEST_F(EProtocolDetailWindow, PermissionIsGivenAndTakenButTheLastAllowedUserStays)
{
    test::ScriptedModals modals;
    TFormPtr<TfrmProtocoloDetalhe> form(CreateForm<TfrmProtocoloDetalhe>(nullptr));
    form->Carrega(protocolo_, QDate(2024, 4, 2), QString(), &tr_);
    // Edits one user's permission: checks whether the box may be changed, sets it if so and
    // presses OK. The values are copied into the script, which runs inside the handler called at
    // the end.
    const auto tick = [&](const QString &login, bool enabled, bool ticked) {
        SelectUser(form.get(), login);
        modals.Expect<TfrmProtocoloDetalheCelular>([=](TfrmProtocoloDetalheCelular *w) {
            EXPECT_EQ(w->chbPermitir->isEnabled(), enabled) << login.toStdString();
            // A disabled box is left alone, as a user couldn't change it either, and OK is pressed
            // with it as it stands.
            if (enabled)
                w->chbPermitir->setChecked(ticked);
            w->btnOK->click();
        });
        form->lblEditarClick();
    };
    // Sorted by user ID, so the expected lists don't depend on the order in which the links were
    // made.
    const QString links = QStringLiteral("select TARVIX_USUARIOID from PROTOCOLO_USUARIO where PROTOCOLOID = 80 "
                                         "order by 1");
    tick(QStringLiteral("bia"), true, true);   // ana alone, bia without a link: bia may be added
    EXPECT_EQ(Texts(links), (QList<QStringList>{{"601"}, {"602"}}));
    // A changed permission marks the window as altered, which a change of cellphones alone doesn't
    // do.
    EXPECT_TRUE(form->Alterado());
    tick(QStringLiteral("ana"), true, false);  // two allowed: one may go
    EXPECT_EQ(Texts(links), (QList<QStringList>{{"602"}}));
    tick(QStringLiteral("bia"), false, false); // the last one stays
    EXPECT_EQ(Texts(links), (QList<QStringList>{{"602"}}));
    // Three edits give two log lines, because the third found its box disabled and changed
    // nothing.
    EXPECT_EQ(LogTexts(QStringLiteral("frmManutencaoProtocolo")),
              (QStringList{QStringLiteral("Usuário bia adicionado ao e-Protocolo No.: 80"),
                           QStringLiteral("Usuário ana retirado do e-Protocolo No.: 80")}));

    // The panel's own "editar" link (its right end) edits that user; no stray "editar" button
    // sits under the list. Cancelled, nothing is saved.
    for (QAbstractButton *button : form->findChildren<QAbstractButton *>())
        EXPECT_NE(button->text(), QStringLiteral("editar"));
    // The steps above called the handler directly; the clicks below need the panels laid out on
    // screen.
    form->Show();
    QTreeWidgetItem *ana = nullptr;
    for (int i = 0; i < form->ListUsuarios->topLevelItemCount(); ++i)
        if (form->ListUsuarios->topLevelItem(i)->text(1) == QLatin1String("ana"))
            ana = form->ListUsuarios->topLevelItem(i);
    ASSERT_NE(ana, nullptr);
    QWidget *panels = form->ListUsuarios->viewport();
    const int middle = form->ListUsuarios->visualItemRect(ana).center().y();
    // A third of the way across is away from the link. No window is queued at this point, so the
    // click may do no more than select the user.
    QTest::mouseClick(panels, Qt::LeftButton, {}, QPoint(panels->width() / 3, middle));  // not on the link
    EXPECT_EQ(form->ListUsuarios->currentItem(), ana);
    // Both the permission and a number are changed before cancelling, so that either one reaching
    // the database would show in the checks below.
    modals.Expect<TfrmProtocoloDetalheCelular>([](TfrmProtocoloDetalheCelular *w) {
        EXPECT_EQ(w->gbUsuario->title(), QStringLiteral("Usuário: ana (ana@alfa.com.br)"));
        w->chbPermitir->setChecked(true);
        w->edTel1->setText(QStringLiteral("987654321"));
        w->btnCancel->click();
    });
    QTest::mouseClick(panels, Qt::LeftButton, {}, QPoint(panels->width() - 20, middle));
    modals.VerifyAllShown();
    EXPECT_EQ(Texts(links), (QList<QStringList>{{"602"}}));
    // The comparison leaves out nulls as well as empty strings, so the count covers rows with a
    // real number and must be zero.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from TARVIX_USUARIO where SMS_TEL_1 <> ''")).toInt(), 0);
}

// The permission box sets the user's state: an allow or a removal another workstation already
// made is quiet (no engine error, no second row); a removal that would leave the protocol without
// an allowed user, because the other workstation took the other one away meanwhile, is refused
// with the reload offer. The key of the links keeps one row per user of a protocol.
TEST_F(EProtocolDetailWindow, PermissionAlreadySetElsewhereIsQuietAndTheLastAllowedUserStaysAcrossWorkstations)
{
    // Both users of the client are allowed from the start, so the window opens with either
    // permission free to be taken away.
    Exec(QStringLiteral("insert into PROTOCOLO_USUARIO (CLIENTEID, PROTOCOLOID, TARVIX_USUARIOID, ANOREFERENCIA, "
                        "MESREFERENCIA) values (501, 80, 602, 2024, 3)"));
    // Runs the query again on each call, so every check sees the links as they are at that moment.
    const auto links = [this] {
        return Texts(QStringLiteral("select TARVIX_USUARIOID from PROTOCOLO_USUARIO where PROTOCOLOID = 80 order by 1"));
    };
    // Flips the box instead of setting it, so the direction comes from what the window last
    // loaded: it removes a user shown as allowed and allows one who isn't.
    const auto toggle = [](TfrmProtocoloDetalheCelular *w) {
        ASSERT_TRUE(w->chbPermitir->isEnabled());
        QTest::mouseClick(w->chbPermitir, Qt::LeftButton);
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
    };
    test::ScriptedModals modals;
    test::ScriptedMessages boxes;
    TFormPtr<TfrmProtocoloDetalhe> form(CreateForm<TfrmProtocoloDetalhe>(nullptr));
    // Loaded while both links exist. The delete that follows leaves the window believing that
    // another allowed user remains.
    form->Carrega(protocolo_, QDate(2024, 4, 2), QString(), &tr_);

    // The other workstation takes ana away; taking bia away here would leave nobody to sign.
    Exec(QStringLiteral("delete from PROTOCOLO_USUARIO where PROTOCOLOID = 80 and TARVIX_USUARIOID = 601"));
    // The removal is judged by the links in the database, not by those the window loaded, and is
    // refused because 602 is the last one there. "Sim" accepts the reload.
    boxes.Expect(kDetailSaveRefused, BoxResult::Yes);
    EditByLink(form.get(), modals, QStringLiteral("bia"), toggle, [](TfrmProtocoloDetalheCelular *w) {
        // The reopened window has the reloaded links, so the box that could be changed a moment
        // ago is now locked in its ticked state.
        EXPECT_FALSE(w->chbPermitir->isEnabled()) << "bia is now the only one allowed";
        EXPECT_TRUE(w->chbPermitir->isChecked());
        EXPECT_TRUE(w->chbPermitir->toolTip().startsWith(QStringLiteral("Este é o único usuário permitido")));
        QTest::mouseClick(w->btnCancel, Qt::LeftButton);
    });
    boxes.VerifyAllShown();
    EXPECT_EQ(links(), (QList<QStringList>{{"602"}}));
    // The refused removal and the cancel that followed don't count as a change made by this
    // window.
    EXPECT_FALSE(form->Alterado());
    // The reload covers the whole list, not just the user being edited: the other user's line
    // shows the removal as well.
    SelectUser(form.get(), QStringLiteral("ana"));
    EXPECT_EQ(form->ListUsuarios->currentItem()->text(0), QStringLiteral("Não")) << "reloaded";

    // Both allow ana: one row, no error, nothing logged twice.
    Exec(QStringLiteral("insert into PROTOCOLO_USUARIO (CLIENTEID, PROTOCOLOID, TARVIX_USUARIOID, ANOREFERENCIA, "
                        "MESREFERENCIA) values (501, 80, 601, 2024, 3)"));
    // The window still shows this user as not allowed, so the click ticks the box although the
    // link is already there. No message box is queued, and one would leave this step unexplained
    // by the test.
    EditByLink(form.get(), modals, QStringLiteral("ana"), toggle);
    EXPECT_EQ(links(), (QList<QStringList>{{"601"}, {"602"}}));

    // Both take bia away: quiet.
    Exec(QStringLiteral("delete from PROTOCOLO_USUARIO where PROTOCOLOID = 80 and TARVIX_USUARIOID = 602"));
    // By now the window counts two allowed users, so the box can be changed. The link is already
    // gone, and 601 remains allowed, so nothing is refused.
    EditByLink(form.get(), modals, QStringLiteral("bia"), toggle);
    EXPECT_EQ(links(), (QList<QStringList>{{"601"}}));
    // None of the three edits changed a link itself: one was refused and the others found their
    // state already set. So nothing is logged.
    EXPECT_EQ(LogTexts(QStringLiteral("frmManutencaoProtocolo")), QStringList());
    SelectUser(form.get(), QStringLiteral("bia"));
    EXPECT_EQ(form->ListUsuarios->currentItem()->text(0), QStringLiteral("Não"));

    // The second link for the same user and protocol has to be refused by the database itself,
    // whatever a window checks beforehand.
    EXPECT_ANY_THROW(Exec(QStringLiteral("insert into PROTOCOLO_USUARIO (CLIENTEID, PROTOCOLOID, TARVIX_USUARIOID, "
                                         "ANOREFERENCIA, MESREFERENCIA) values (501, 80, 601, 2024, 3)")));
    EXPECT_EQ(links(), (QList<QStringList>{{"601"}}));
    // The permission alone changed: no cellphone is written, though the window shows the empty
    // country codes as 55.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from TARVIX_USUARIO where SMS_COD_PAIS_1 is not null or "
                                    "SMS_COD_PAIS_2 is not null")).toInt(), 0);
    // No cellphone changed, so its log stays empty too, even though OK was pressed with the
    // country codes on screen.
    EXPECT_EQ(LogTexts(QStringLiteral("frmCadUsuarioCliente")), QStringList());
}

TEST_F(EProtocolDetailWindow, SignatureReceiptListsTheSignatureTheOfficeAndEachTax)
{
    // The office row is written over if it already exists. Its area code has a blank at the end on
    // purpose, and of the two taxes one has a note and the other an empty one.
    Exec({QStringLiteral("update or insert into DADOS_EMPRESA (ID, RAZAO_SOCIAL, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, "
                         "DDD, TELEFONE) values (1, 'Escritorio Contabil Modelo', 'Rua das Flores', '120', 'Centro', "
                         "'Campinas', 'SP', '19 ', '32345678') matching (ID)"),
          QStringLiteral("update PROTOCOLO set ASSINADO = '1' where ID = 80"),
          QStringLiteral("insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                         "VENCIMENTO, AUTORIZADO, ORIGEM, PROTOCOLOID, USUARIOID, OBS) values (501, 4, 3, 2024, 1234.56, "
                         "'2024-04-19', '1', 'D', 80, %1, 'Pagar no banco com a guia anexa')").arg(admin_),
          QStringLiteral("insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                         "VENCIMENTO, AUTORIZADO, ORIGEM, PROTOCOLOID, USUARIOID, OBS) values (501, 5, 3, 2024, 80, "
                         "'2024-04-25', '1', 'D', 80, %1, '')").arg(admin_)});
    // The table has just been marked as signed; the struct needs the same, since it is what the
    // window and the receipt are given.
    protocolo_.Assinado = true;
    protocolo_.Emissao = QDate(2024, 4, 2);
    protocolo_.Endereco = QStringLiteral("Av. Brasil, 500");
    protocolo_.AssinaturaData = QDate(2024, 4, 3);
    // Single digits in the minute and second show that the time is printed with leading zeros, as
    // 14:05:09.
    protocolo_.AssinaturaHora = QTime(14, 5, 9);
    protocolo_.AssinadoPor = QStringLiteral("ana");
    protocolo_.AssinaturaIP = QStringLiteral("10.0.0.7");
    protocolo_.IDMD5 = QStringLiteral("abc123");

    TFormPtr<TfrmProtocoloDetalhe> form(CreateForm<TfrmProtocoloDetalhe>(nullptr));
    form->Carrega(protocolo_, QDate(2024, 4, 2), QString(), &tr_);
    EXPECT_FALSE(form->btnImprimir->isHidden());

    // The window frames the protocol's data and its signature, each value beside its caption.
    form->Show();
    // Each row ties a value's label to the group box it must lie in and to the caption beside it,
    // so the loop below makes the same checks on all of them.
    const struct {
        QGroupBox *box;
        const char *title, *caption;
        QLabel *value;
        QString text;
    } fields[] = {
        {form->gbProtocolo, " e-Protocolo ", "e-Protocolo:", form->lblProtocoloNo, QStringLiteral("80")},
        {form->gbProtocolo, " e-Protocolo ", "Data Emissão:", form->lblDataEmissao, QStringLiteral("02/04/2024")},
        {form->gbProtocolo, " e-Protocolo ", "Firma:", form->lblFirma, protocolo_.Nome},
        {form->gbAssinatura, " Assinatura ", "Data Assinatura:", form->lblDataAssinatura, QStringLiteral("03/04/2024")},
        {form->gbAssinatura, " Assinatura ", "Hora Assinatura:", form->lblHoraAssinatura, QStringLiteral("14:05:09")},
        {form->gbAssinatura, " Assinatura ", "Usuário:", form->lblUsuario, QStringLiteral("ana")},
        {form->gbAssinatura, " Assinatura ", "IP:", form->lblIP, QStringLiteral("10.0.0.7")},
        {form->gbAssinatura, " Assinatura ", "Protocolo:", form->lblProtocolo, QStringLiteral("abc123")},
    };
    for (const auto &f : fields) {
        SCOPED_TRACE(f.caption);
        ASSERT_NE(f.box, nullptr);
        // The blanks around the title are part of it and are compared too.
        EXPECT_EQ(f.box->title(), QString::fromUtf8(f.title));
        EXPECT_FALSE(f.box->isFlat()) << "framed";
        EXPECT_TRUE(f.box->isVisible());
        // The captions are looked up by their text among the labels of the group, so one placed
        // outside its frame counts as missing.
        QLabel *caption = nullptr;
        for (QLabel *label : f.box->findChildren<QLabel *>())
            if (label->text() == QString::fromUtf8(f.caption))
                caption = label;
        ASSERT_NE(caption, nullptr) << "inside its group";
        ASSERT_NE(f.value, nullptr);
        EXPECT_TRUE(f.box->isAncestorOf(f.value));
        EXPECT_EQ(f.value->text(), f.text);
        // These positions are relative to each label's parent, so comparing them relies on the
        // caption and its value having the same one.
        EXPECT_LT(caption->geometry().right(), f.value->geometry().left());
        EXPECT_EQ(caption->geometry().center().y(), f.value->geometry().center().y());
    }
    // The two frames must not overlap; each could pass the checks above while covering part of the
    // other.
    EXPECT_FALSE(form->gbProtocolo->geometry().intersects(form->gbAssinatura->geometry()));

    // Gathers the receipt's data through the open transaction: the protocol from the struct, the
    // office and the taxes from the rows inserted above.
    const TComprovanteAssinatura dados = DadosComprovante(tr_.Handle(), protocolo_);
    EXPECT_EQ(dados.EnderecoEscritorio, QStringLiteral("Rua das Flores, 120 - Centro - Campinas/SP"));
    // The telephone text begins with a blank, so it can be put straight after the address. The
    // blank stored after the area code is gone.
    EXPECT_EQ(dados.FoneEscritorio, QStringLiteral(" Fone: (19)32345678"));
    TrptComprovanteAssinatura report(dados);
    const QString pdf = dir_.File(QStringLiteral("comprovante.pdf"));
    // Without a file there is nothing for pdftotext to read, so the test stops here if the export
    // fails.
    ASSERT_TRUE(report.QuickRep->ExportToPdf(pdf));
    EXPECT_EQ(report.QuickRep->PageCount(), 1);
    QProcess text;
    // The last argument sends the text to standard output instead of a file, and -layout keeps
    // what stands on one line of the page on one line of text.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    text.waitForFinished();
    // Runs of blanks and line breaks become one blank, so the checks depend on the order of the
    // texts and not on the space between columns.
    const QString out = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    // Amounts are expected in the Brazilian form: 1234.56 prints as 1.234,56 and 80 as 80,00. On a
    // miss the whole extracted text is shown with the expected piece.
    for (const QString &expected :
         {QStringLiteral("E-PROTOCO: 80"), QStringLiteral("EMISSÃO: 02/04/2024"), QStringLiteral("EMPRESA: ALFA - Alfa Ltda"),
          QStringLiteral("ENDEREÇO: Av. Brasil, 500"), QStringLiteral("assinatura eletrônica"),
          QStringLiteral("Data Assinatura: 03/04/2024"), QStringLiteral("Hora da Assinatura: 14:05:09"),
          QStringLiteral("Usuário: ana"), QStringLiteral("IP: 10.0.0.7"), QStringLiteral("Protocolo: abc123"),
          QStringLiteral("Escritorio Contabil Modelo"),
          QStringLiteral("Rua das Flores, 120 - Centro - Campinas/SP Fone: (19)32345678"), QStringLiteral("CONTÉM:"),
          QStringLiteral("VENCIMENTO: 19/04/2024 R$ 1.234,56"), QStringLiteral("Pagar no banco com a guia anexa"),
          QStringLiteral("VENCIMENTO: 25/04/2024 R$ 80,00")})
        EXPECT_TRUE(out.contains(expected)) << expected.toStdString() << "\n" << out.toStdString();
}

// The receipt of an office and a client whose data fill their columns, upper case as the program
// stores them, signed by a portal login of its full 128 characters and listing a tax of the
// longest title: every text prints whole inside the page, over no other (the office's address and
// telephone on two lines, the login wrapping inside the signature's frame), in the layout and as the PDF draws it.
TEST(SignatureReceipt, FullLengthDataPrintsWholeInsideThePage)
{
    TComprovanteAssinatura dados;
    // A reference into the receipt's data, so filling it fills what the report prints.
    TProtocoloPesquisa &p = dados.Protocolo;
    p.ID = 2147483;
    using test::FullLengthText;
    p.Codigo = FullLengthText(QStringLiteral("ÇÃO "), 10);
    p.Nome = FullLengthText(QStringLiteral("PANIFICAÇÃO SÃO JOÃO DAS AMÉRICAS "), 50);
    p.Endereco = FullLengthText(QStringLiteral("AVENIDA DAS AMÉRICAS "), 60);
    p.AssinadoPor = FullLengthText(QStringLiteral("MARIA.CONCEIÇÃO.WANDERLÉIA.BRÁS@ESCRITÓRIO"), 128);
    p.AssinaturaIP = QStringLiteral("255.255.255.255");
    // As long as an MD5 written in hexadecimal, so the field has its real width.
    p.IDMD5 = QString(32, u'f');
    dados.Escritorio = FullLengthText(QStringLiteral("ESCRITÓRIO CONTÁBIL ÁGUIA "), 50);
    // Built by the same functions that the program's receipt uses, so the separators between the
    // parts take up their space as well.
    dados.EnderecoEscritorio =
        EnderecoEscritorio(FullLengthText(QStringLiteral("AVENIDA DAS AMÉRICAS "), 40), QStringLiteral("9999999999"),
                           FullLengthText(QStringLiteral("JARDIM SÃO JOÃO "), 40),
                           FullLengthText(QStringLiteral("SÃO JOSÉ DO RIO PRETO "), 40), QStringLiteral("SP"));
    dados.FoneEscritorio = FoneEscritorio(QStringLiteral("999"), QStringLiteral("9999999999"));
    TImpostoProtocolo tax;
    tax.Titulo = FullLengthText(QStringLiteral("CONTRIBUIÇÃO PREVIDENCIÁRIA S/ OBRA "), 60);
    tax.Vencimento = QDate(2024, 4, 19);
    tax.Valor = Currency::FromDouble(9999999999.99);
    tax.Obs = FullLengthText(QStringLiteral("Guia recalculada com multa e juros após o vencimento; "), 255);
    // Listing the tax twice puts one row of full height below another, so a row that grows into
    // the next one shows as overlapping text.
    dados.Impostos = {tax, tax};
    TrptComprovanteAssinatura report(dados);
    // The pages exist only after Prepare, and the checks below read them from Prepared.
    ASSERT_GT(report.QuickRep->Prepare(), 0);
    // Blanks and line breaks are removed first, because the text may wrap anywhere. What is left
    // shows that the telephone comes right after the state.
    EXPECT_TRUE(report.QuickRep->Prepared()->PageTexts(0).join(QString()).remove(QLatin1Char('\n')).remove(
        QLatin1Char(' ')).contains(QStringLiteral("SPFone:(999)9999999999")));
    test::TempDir dir;
    // One check looks at the prepared pages and the other at the PDF drawn from them. Joining
    // their findings and comparing with an empty text makes a failure print each one.
    EXPECT_EQ((test::PrintedTextFaults(*report.QuickRep->Prepared()) +
               test::DrawnTextFaults(*report.QuickRep->Prepared(), dir.File(QStringLiteral("comprovante.pdf"))))
                  .join(QLatin1Char('\n'))
                  .toStdString(),
              "");
}

// The office's telephone follows its address when the office has one; an office without one
// prints its address alone, no empty " Fone: ()" in its place.
TEST(SignatureReceipt, TheOfficeTelephoneFollowsItsAddressOnlyWhenThereIsOne)
{
    // Each row gives the area code, the telephone and the line expected on the page. The outer
    // blanks of the second row must go while the hyphen stays, and blanks alone must count as no
    // telephone.
    const struct {
        const char *ddd, *telefone, *line;
    } cases[] = {
        {"19", "32345678", "Rua das Flores, 120 - Centro - Campinas/SP Fone: (19)32345678"},
        {" 11", "98765-4321 ", "Rua das Flores, 120 - Centro - Campinas/SP Fone: (11)98765-4321"},
        {"", "", "Rua das Flores, 120 - Centro - Campinas/SP"},
        {"  ", " ", "Rua das Flores, 120 - Centro - Campinas/SP"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        TComprovanteAssinatura dados;
        dados.Protocolo.ID = 80;
        dados.Protocolo.Nome = QStringLiteral("Alfa Ltda");
        dados.Escritorio = QStringLiteral("Escritorio Contabil Modelo");
        dados.EnderecoEscritorio = EnderecoEscritorio(QStringLiteral("Rua das Flores"), QStringLiteral("120"),
                                                      QStringLiteral("Centro"), QStringLiteral("Campinas"),
                                                      QStringLiteral("SP"));
        dados.FoneEscritorio = FoneEscritorio(QString::fromUtf8(c.ddd), QString::fromUtf8(c.telefone));
        TrptComprovanteAssinatura report(dados);
        ASSERT_GT(report.QuickRep->Prepare(), 0);
        // The pieces are joined with blanks and simplified, so it doesn't matter whether address
        // and telephone are printed as one text or several.
        const QString page = report.QuickRep->Prepared()->PageTexts(0).join(QLatin1Char(' ')).simplified();
        EXPECT_TRUE(page.contains(QString::fromUtf8(c.line))) << page.toStdString();
        // The check above also passes when something follows the address, so the absence of "Fone"
        // has to be tested separately.
        if (QString::fromUtf8(c.ddd).trimmed().isEmpty()) {
            EXPECT_FALSE(page.contains(QStringLiteral("Fone"))) << page.toStdString();
        }
    }
}

TEST_F(EProtocolDetailWindow, AnAttachedGuideIsShownPrintedAndADamagedOneRefused)
{
    // A guide of two pages, stored as the tax's attachment.
    const QString pdf = dir_.File(QStringLiteral("guia iss.pdf"));
    {
        // The inner block matters: the painter and then the writer are destroyed at its end, which
        // completes the file before it is attached.
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        painter.drawText(QPointF(200, 200), QStringLiteral("ISS folha um"));
        writer.newPage();
        painter.drawText(QPointF(200, 200), QStringLiteral("ISS folha dois"));
    }
    TInfoAnexo info;
    // Fills info with the stored attachment's data; its ID is what links the guide to the tax
    // below.
    dmTarvix->Attachments().AddAttachmentWithExpiry(admin_, pdf, info, &tr_);
    ASSERT_GT(info.ID, 0);
    // Commits the attachment and keeps the transaction active, since the window is given the same
    // one further down.
    tr_.CommitRetaining();
    Exec(QStringLiteral("insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                        "VENCIMENTO, AUTORIZADO, ORIGEM, PROTOCOLOID, USUARIOID, ANEXOID) values (501, 13, 3, 2024, 45, "
                        "'2024-04-10', '1', 'D', 80, %1, %2)")
             .arg(admin_)
             .arg(info.ID));
    tr_.CommitRetaining();

    test::ScriptedModals modals;
    TFormPtr<TfrmProtocoloDetalhe> form(CreateForm<TfrmProtocoloDetalhe>(nullptr));
    // The date given is 8 April and the tax is due on the 10th, which is what makes the warning
    // below the one for a tax about to expire.
    form->Carrega(protocolo_, QDate(2024, 4, 8), QStringLiteral("https://portal.test"), &tr_);
    // The next check reads row 0, so the test stops here when the tax isn't listed.
    ASSERT_EQ(form->CONTEM->RecordCount(), 1);
    // Due in two days on an unsigned protocol: the expiring warning, on the current row.
    EXPECT_EQ(form->GridImpostos->RowValue(0, QStringLiteral("AVISO")).toInt(), int(TAvisoVencimento::Vencendo));
    const QString printed = dir_.File(QStringLiteral("impresso.pdf"));
    // Stands in for the print dialog: it checks the page range offered, which counts from 1, sends
    // the output to a file and returns true as if the user had accepted.
    const TPrintDialogHandler previous = SetPrintDialogHandler([&](QPrinter &printer, int minPage, int maxPage, QWidget *) {
        EXPECT_EQ(minPage, 1);
        EXPECT_EQ(maxPage, 2);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    });
    // The script runs inside VerGuiaClick below; its last click closes the viewer and lets that
    // call return.
    modals.Expect<TfrmVisualizarGuia>([](TfrmVisualizarGuia *w) {
        ASSERT_EQ(w->Viewer->PageCount(), 2);
        // PageText counts pages from 0, while the label under the viewer counts from 1.
        EXPECT_TRUE(w->Viewer->PageText(0).contains(QStringLiteral("ISS folha um")));
        w->Viewer->NextPage();
        EXPECT_EQ(w->Viewer->lblPages->text(), QStringLiteral("Página 2 de 2"));
        // Prints through the handler set above, while the viewer still holds the document.
        w->btnImprimir->click();
        w->btnCancel->click();
    });
    form->VerGuiaClick();
    // The handler refers to local variables of this test, so the earlier one must be back before
    // they go out of scope.
    SetPrintDialogHandler(previous);
    // Counted in the printed file itself, which shows that both pages were sent although the
    // viewer was on the second.
    EXPECT_EQ(PdfPages(printed), 2);

    // A guide the viewer cannot read is reported and no viewer opens.
    test::ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("O arquivo \"guia.pdf\" não é um PDF válido ou está danificado."), BoxResult::Ok);
    // The data begin like a PDF but have no document behind the header, so looking at the first
    // bytes alone would not be enough to refuse them.
    EXPECT_FALSE(MostraGuia(QByteArray("%PDF-1.4\nlixo"), QStringLiteral("guia.pdf"), nullptr));
    boxes.VerifyAllShown();
    // No viewer was queued for the damaged guide, so the windows expected are still just the one
    // shown before.
    modals.VerifyAllShown();
}

// The area code and the number take digits alone however the text comes: typed, pasted by
// Ctrl+V, Shift+Insert or the menu's "Colar", or dropped; the number no longer than its column,
// so OK never reaches the database's refusal. The user's clipboard keeps what he copied.
TEST(EProtocolCellphoneKeys, AreaCodeAndNumberTakeDigitsHoweverTheTextComes)
{
    TFormPtr<TfrmProtocoloDetalheCelular> form(CreateForm<TfrmProtocoloDetalheCelular>(nullptr));
    form->Show();
    // Setting the focus and sending shortcuts need an active window, as in the test by keys above.
    QApplication::setActiveWindow(form.get());
    enum Way { Typed, CtrlV, ShiftInsert, Menu, Drop };
    // Selecting everything first makes the new text replace the old. The clipboard is filled for
    // every way, even typing and dropping, so the check at the end means something for each.
    const auto bring = [&](QLineEdit *edit, Way way, const QString &text) {
        edit->setFocus();
        edit->selectAll();
        QApplication::clipboard()->setText(text);
        if (way == Typed) {
            test::TypeText(edit, text);
        } else if (way == CtrlV || way == ShiftInsert) {
            QTest::keyClick(edit, way == CtrlV ? Qt::Key_V : Qt::Key_Insert,
                            way == CtrlV ? Qt::ControlModifier : Qt::ShiftModifier);
        } else if (way == Menu) {
            test::PasteByMenu(edit, QPoint(5, 5));
            // The menu is a window of its own, so the form is made active again before the next
            // edit asks for the focus.
            QApplication::setActiveWindow(form.get());
        } else {
            // The drop is built by hand from the events Qt sends: an enter that offers the data,
            // then the drop itself. The data must live until both are delivered, as the events
            // only point to them.
            QMimeData mime;
            mime.setText(text);
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &enter);
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &drop);
        }
        // The digits have to be picked out of the text on its way into the edit; cleaning the
        // clipboard instead would fail here.
        EXPECT_EQ(QApplication::clipboard()->text(), text);
    };
    for (Way way : {Typed, CtrlV, ShiftInsert, Menu, Drop}) {
        SCOPED_TRACE(int(way));
        // Loading an empty user clears what the previous way left in the edits.
        form->Carrega(7, TUsuarioProtocolo{});
        bring(form->edDDD1, way, QStringLiteral("(11)"));
        EXPECT_EQ(form->edDDD1->text(), QStringLiteral("11"));
        // The text has eleven characters but nine digits, so the signs must go before the length
        // is limited or the last digits would be lost.
        bring(form->edTel1, way, QStringLiteral("-91234-5678"));
        EXPECT_EQ(form->edTel1->text(), QStringLiteral("912345678"));
        // The first cellphone is complete and the second empty, which the check accepts.
        EXPECT_TRUE(ErrosCelulares(form->Celulares()).isEmpty());
        bring(form->edTel2, way, QStringLiteral("+55 (11) 91234-5678 ramal 2"));
        // The text has fourteen digits, 5511912345678 and the 2 of the extension, and the edit
        // keeps the first ten.
        EXPECT_EQ(form->edTel2->text(), QStringLiteral("5511912345"));
    }
    form->Close();
}

} // namespace
} // namespace tarvix
