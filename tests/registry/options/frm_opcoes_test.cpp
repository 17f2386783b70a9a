// The options window as the office uses it: opened from the main menu, loaded from the stored
// options, saved on OK with one log row per change and the passwords kept out of the log.

#include <QListWidget>
#include <QTest>
#include <QInputDialog>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include "framework/ui/title_bar.h"
#include "registry/attachments/attachment_store.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/util/orvexception.h"
#include "platform/core/exception_message.h"
#include "registry/core/importer_systems.h"
#include "registry/options/frm_opcoes.h"
#include "registry/options/options_store.h"
#include "registry/registry_windows.h"
#include "startup/app/orv_globals.h"
#include "support/office_fixture.h"
#include "startup/mainwindow/main_menu.h"
#include "support/message_script.h"
#include "support/local_http_server.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"
#include "registry/options/frm_linha_conexao.h"
#include "forms/core/form.h"
#include <QLabel>
#include <QMap>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include "tests/forms/core/modal_script.h"
#include "tests/registry/support/all_or_nothing_save.h"
#include "support/typing.h"

namespace tarvix::test {
namespace {

// Drives the options window through a real main menu and checks the result in PARAMETROS and in
// the log. A test usually seeds parameters or the supervisor flag first, because the window reads
// them when it opens, then calls OpenFromMenu, edits fields, clicks btnOK and compares Raw values
// and LogTexts. OK hides the window instead of destroying it, so a test clicks the menu item again
// to reopen it and goes on using the same pointer. The main menu is shared through main_, which
// TearDown frees.
class OptionsWindowTest : public OfficeFormTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first here and last in TearDown, so the window registration and
        // main_ live entirely inside the office environment it sets up.
        OfficeFormTest::SetUp();
        RegisterRegistryWindows();
    }
    void TearDown() override
    {
        // main_ goes before the base fixture is torn down, since its windows work on that
        // environment. It is still null in a test that creates its options windows directly
        // instead of calling OpenFromMenu.
        FreeForm(main_);
        OfficeFormTest::TearDown();
    }
    // Counts the stored rows of module 8, the same module the tests pass to SetParamFor. A row
    // added by OK shows up here even if the test does not know the parameter's name.
    int ParamRows() { return Scalar(QStringLiteral("select count(*) from PARAMETROS where MODULO = '8'")).toInt(); }
    // Opens "Ferramentas/Opções..." as a click does.
    TfrmOpcoes *OpenFromMenu()
    {
        // Each call creates a new main menu and overwrites main_, so call it once per test and
        // reopen with ItemClick on the existing main_. The result is null if the feature window is
        // not a TfrmOpcoes, which is why callers assert it before use.
        main_ = CreateForm<TfrmMainMenu>(nullptr);
        QAction *item = main_->Item(QStringLiteral("Ferramentas/Opções..."));
        EXPECT_TRUE(item && item->isEnabled());
        main_->ItemClick(item);
        return qobject_cast<TfrmOpcoes *>(main_->FeatureWindow(QStringLiteral("TfrmOpcoes")));
    }
    // Finds a descendant by object name and type, at any depth. It gives null when either does not
    // match, and most callers dereference the result at once, so renaming a control in a dialog
    // breaks these tests at that point.
    template <class W>
    W *In(QObject *parent, const char *name)
    {
        return parent->findChild<W *>(QLatin1String(name));
    }

    TfrmMainMenu *main_ = nullptr;
};

TEST_F(OptionsWindowTest, OpensFromTheMenuAndOkWithoutChangesWritesNothing)
{
    module_->CmSQLGlobals()->SetIsSupervisor(true);
    // Both parameters must be stored before the window opens. DIR_SISTEMA "9" should tick radio 9
    // and enable the Alterdata button but not the Contmatic one, and ALTERDATA_BANCO "1" should
    // select index 1 in groupBanco.
    ASSERT_TRUE(module_->SetParamFor(QStringLiteral("DIR_SISTEMA"), QStringLiteral("9"), QString(), QStringLiteral("8")));
    ASSERT_TRUE(module_->SetParamFor(QStringLiteral("ALTERDATA_BANCO"), QStringLiteral("1"), QString(), QStringLiteral("8")));
    const int before = ParamRows();
    TfrmOpcoes *w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->SystemRadio(QStringLiteral("9"))->isChecked());
    EXPECT_TRUE(In<QPushButton>(w, "btnConfAlterdata")->isEnabled());
    EXPECT_FALSE(In<QPushButton>(w, "btnConfContmatic")->isEnabled());
    EXPECT_EQ(In<QComboBox>(w->SystemDialog(QStringLiteral("frmOpcoesAlterdata")), "groupBanco")->currentIndex(), 1);
    EXPECT_TRUE(w->CmPageArea1->isTabVisible(w->CmPageArea1->indexOf(w->tabAutorizacao)));
    EXPECT_EQ(w->edtLimiteImposto->text(), QStringLiteral("1500"));
    EXPECT_FALSE(w->edtLimiteImposto->isEnabled());

    // Taken after the window has opened, so log rows are compared around the OK alone, while the
    // row count in before was taken ahead of opening and also catches a write made by loading.
    const int logsBefore = LogTexts(QStringLiteral("frmOpcoes")).size();
    w->btnOK->click();
    EXPECT_FALSE(w->isVisible());
    // What the window shows for an option the office never set is not a change: OK writes and
    // logs nothing, the first time as every later one.
    const int afterFirst = ParamRows();
    const int logsAfterFirst = LogTexts(QStringLiteral("frmOpcoes")).size();
    EXPECT_EQ(afterFirst, before);
    EXPECT_EQ(logsAfterFirst, logsBefore);
    // The second round reuses w, which proves that the menu brings back the same window and that
    // reloading it after an OK does not make untouched options look changed.
    main_->ItemClick(main_->Item(QStringLiteral("Ferramentas/Opções...")));
    ASSERT_TRUE(w->isVisible());
    w->btnOK->click();
    EXPECT_EQ(ParamRows(), afterFirst);
    EXPECT_EQ(LogTexts(QStringLiteral("frmOpcoes")).size(), logsAfterFirst);
    // An ordinary option is logged with its old and new value after "alterado de". The password
    // must not appear in that form, since the row would then carry its text.
    for (const QString &line : LogTexts(QStringLiteral("frmOpcoes")))
        EXPECT_FALSE(line.contains(QStringLiteral("SENHA_EXP\" alterado de")));
}

TEST_F(OptionsWindowTest, ChangesAreSavedEncipheredAndLoggedOnce)
{
    module_->CmSQLGlobals()->SetIsSupervisor(false);
    TfrmOpcoes *w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    // The authorisation page is hidden here because the supervisor flag was cleared before
    // opening; with the flag set the same page is visible.
    EXPECT_FALSE(w->CmPageArea1->isTabVisible(w->CmPageArea1->indexOf(w->tabAutorizacao)));
    w->btnOK->click(); // nothing changed: nothing written
    // The log so far is measured so that mid(logsBefore) later yields just the rows written by the
    // next OK.
    const int logsBefore = LogTexts(QStringLiteral("frmOpcoes")).size();

    main_->ItemClick(main_->Item(QStringLiteral("Ferramentas/Opções...")));
    w->SystemRadio(QStringLiteral("2"))->setChecked(true);
    TfrmOpcoesSistema *asplan = w->SystemDialog(QStringLiteral("frmOpcoesAsplan"));
    // This combo stores its index plus one: index 1 is expected as "2" in DIR_TIPO_ASPLAN.
    // ALTERDATA_BANCO, by contrast, stores "1" for index 1, so the two mappings must not be
    // merged.
    In<QComboBox>(asplan, "edtTipoBD")->setCurrentIndex(1);
    w->edtChave->setText(QStringLiteral("http://portal.example.com.br"));
    // The second-copy address is derived as soon as the key changes, without waiting for OK. The
    // http scheme becomes https and the page name is appended.
    EXPECT_EQ(w->memURL2via->toPlainText(), QStringLiteral("https://portal.example.com.br/tvx_2via.php"));
    w->edtSenha->setText(QStringLiteral("segredo-do-portal"));
    EXPECT_EQ(w->edtSenha->echoMode(), QLineEdit::Password);
    // The NetSpeed dialog is edited although system 2 is the one selected. OK is expected to save
    // the options of every system's dialog, not just those of the chosen system.
    TfrmOpcoesSistema *netspeed = w->SystemDialog(QStringLiteral("frmOpcoesNetSpeed"));
    In<QLineEdit>(netspeed, "edtDirFolha")->setText(QStringLiteral("/dados/netspeed"));
    In<QLineEdit>(netspeed, "edtCaminho")->setText(QStringLiteral("srv:/db/NETSPEED.FDB"));
    w->chbAlterarLimite->setChecked(true);
    w->edtLimiteImposto->setText(QStringLiteral("3000"));
    w->btnOK->click();

    EXPECT_EQ(Raw(QStringLiteral("DIR_SISTEMA")), QStringLiteral("2"));
    EXPECT_EQ(Raw(QStringLiteral("DIR_TIPO_ASPLAN")), QStringLiteral("2"));
    EXPECT_EQ(Raw(QStringLiteral("NETSPEED_PATH")), QStringLiteral("/dados/netspeed"));
    EXPECT_EQ(Raw(QStringLiteral("NETSPEED_PATH_IB")), QStringLiteral("srv:/db/NETSPEED.FDB"));
    EXPECT_EQ(Raw(QStringLiteral("ANEXO_LIMITE")), QStringLiteral("T"));
    EXPECT_EQ(Raw(QStringLiteral("ANEXO_LIM_IMP")), QStringLiteral("3000"));
    // Raw gives the text as stored and must not reveal the password, while TOptionsStore::Read
    // gives it back in plain form. The two checks together show that the value is transformed on
    // the way in and recoverable on the way out.
    EXPECT_FALSE(Raw(QStringLiteral("SENHA_EXP")).contains(QStringLiteral("segredo")));
    EXPECT_EQ(TOptionsStore(module_).Read(QStringLiteral("SENHA_EXP")), QStringLiteral("segredo-do-portal"));

    const QStringList log = LogTexts(QStringLiteral("frmOpcoes")).mid(logsBefore);
    EXPECT_TRUE(log.contains(QStringLiteral("Parametro: \"DIR_SISTEMA\" alterado de \"1\" para \"2\".")));
    EXPECT_TRUE(log.contains(QStringLiteral("Parametro: \"SENHA_EXP\" alterado (senha).")));
    // One row for each changed parameter: DIR_SISTEMA, DIR_TIPO_ASPLAN, CHAVE_EXP, SENHA_EXP,
    // NETSPEED_PATH, NETSPEED_PATH_IB, ANEXO_LIMITE and ANEXO_LIM_IMP. The address derived in
    // memURL2via adds no ninth row.
    EXPECT_EQ(log.size(), 8);
    for (const QString &line : log)
        EXPECT_FALSE(line.contains(QStringLiteral("segredo"))) << line.toStdString();

    // Unticking the limit change stores "F" and 1500 for both, whatever the edits showed.
    main_->ItemClick(main_->Item(QStringLiteral("Ferramentas/Opções...")));
    EXPECT_EQ(w->edtLimiteImposto->text(), QStringLiteral("3000"));
    w->chbAlterarLimite->setChecked(false);
    w->btnOK->click();
    EXPECT_EQ(Raw(QStringLiteral("ANEXO_LIMITE")), QStringLiteral("F"));
    EXPECT_EQ(Raw(QStringLiteral("ANEXO_LIM_IMP")), QStringLiteral("1500"));
    EXPECT_EQ(Raw(QStringLiteral("ANEXO_LIM_ARQ")), QString()) << "never changed: unset, which reads as 1500";
}

// Every source system of the one table of systems has its options dialog, and what is typed
// into each of its text fields is saved by OK: a system added to the table is saved with the
// others, with no second list to keep.
TEST_F(OptionsWindowTest, EverySystemsTypedOptionsAreSaved)
{
    TfrmOpcoes *w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    QMap<QString, QString> typed; // parameter: text
    int systems = 0;
    for (const TImporterSystem &system : ImporterSystems()) {
        // Systems without a dialog have no options to type, so they are left out of the count as
        // well.
        if (!system.Dialog)
            continue;
        ++systems;
        TfrmOpcoesSistema *d = w->SystemDialog(QLatin1String(system.Dialog));
        ASSERT_NE(d, nullptr) << system.Dialog;
        int fields = 0;
        for (const TOptionBinding &b : d->Bindings()) {
            // Bindings to other kinds of control give null here and are skipped. A parameter
            // already typed is skipped too: if two dialogs share it, a second text would replace
            // the first and the comparison at the end would fail for no reason.
            auto *edit = qobject_cast<QLineEdit *>(b.Field);
            if (!edit || !edit->isEnabled() || typed.contains(b.Parameter))
                continue;
            // The number grows with the map, so every parameter gets its own text: 4000 for the
            // first, 4001 for the second. A value saved under the wrong parameter is therefore
            // noticed, and four digits also suit fields that take numbers.
            const QString text = QString::number(4000 + typed.size());
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, text);
            typed.insert(b.Parameter, text);
            ++fields;
        }
        // A dialog whose bindings offer no enabled, not yet typed text field would otherwise pass
        // without testing anything.
        EXPECT_GT(fields, 0) << system.Dialog;
    }
    // The number of table entries that have a dialog. It has to be raised when a system with a
    // dialog is added, while the loop itself needs no change.
    EXPECT_EQ(systems, 18);
    w->btnOK->click();
    TOptionsStore store(module_);
    // Mismatches are gathered and compared once as text, so a failure lists every lost parameter
    // with the value read back instead of stopping at the first.
    QStringList lost;
    for (auto it = typed.cbegin(); it != typed.cend(); ++it)
        if (store.Read(it.key()) != it.value())
            lost << it.key() + QStringLiteral(": \"") + store.Read(it.key()) + QStringLiteral("\"");
    EXPECT_EQ(lost.join(QLatin1Char('\n')).toStdString(), "");
}

// Opções open on two workstations: OK writes only what its user changed (compared with what the
// window was opened with), so the other's choice stays; an option both changed is refused,
// naming it by the caption beside its field, and "Sim" brings in the other's value, keeping this
// user's other changes.
TEST_F(OptionsWindowTest, TwoWorkstationsKeepEachOthersOptionsOrRefuseTheLater)
{
    module_->CmSQLGlobals()->SetIsSupervisor(true);
    // Two windows over the same stored options stand for two workstations. Both are shown before
    // either saves, so both start from the same values.
    TFormPtr<TfrmOpcoes> first(CreateForm<TfrmOpcoes>(nullptr));
    TFormPtr<TfrmOpcoes> second(CreateForm<TfrmOpcoes>(nullptr));
    first->Show();
    second->Show();
    // Types as a user would. The Backspace after selecting everything empties the field by itself,
    // so the new text does not depend on the selection being replaced.
    const auto retype = [](QLineEdit *edit, const QString &text) {
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    };

    first->SystemRadio(QStringLiteral("8"))->click();
    ASSERT_TRUE(first->SystemRadio(QStringLiteral("8"))->isChecked());
    first->btnOK->click();
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(Raw(QStringLiteral("DIR_SISTEMA")), QStringLiteral("8"));
    retype(second->edtChave, QStringLiteral("https://portal.escritorio.com.br"));
    second->btnOK->click();
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(Raw(QStringLiteral("DIR_SISTEMA")), QStringLiteral("8")) << "the first workstation's choice stays";
    EXPECT_EQ(Raw(QStringLiteral("CHAVE_EXP")), QStringLiteral("https://portal.escritorio.com.br"));
    // The whole log is compared, so the second window's OK must add just its CHAVE_EXP row. A row
    // taking DIR_SISTEMA back from "8" to "1" would mean it had saved its stale radio.
    EXPECT_EQ(LogTexts(QStringLiteral("frmOpcoes")),
              (QStringList{QStringLiteral("Parametro: \"DIR_SISTEMA\" alterado de \"1\" para \"8\"."),
                           QStringLiteral("Parametro: \"CHAVE_EXP\" alterado de \"\" para "
                                          "\"https://portal.escritorio.com.br\".")}));

    // Showing the windows again reloads them, so both now start from system 8 and the first portal
    // address. The second changes the key, the proxy server and the proxy password, the first only
    // the key and the password, which makes two conflicts and one independent change.
    first->Show();
    second->Show();
    retype(second->edtChave, QStringLiteral("https://novo.escritorio.com.br"));
    retype(second->edtEndereco, QStringLiteral("proxy.escritorio.com.br"));
    retype(second->edtPass, QStringLiteral("segredo2"));
    retype(first->edtChave, QStringLiteral("https://outro.escritorio.com.br"));
    retype(first->edtPass, QStringLiteral("segredo1"));
    first->btnOK->click();
    {
        // Named by caption and page: the import systems and the proxy have a "Senha" of their own.
        ScriptedMessages boxes;
        // The proxy server is absent from the message because only the second window changed it.
        // Answering Yes reloads the two conflicting fields and does not save.
        boxes.Expect(QStringLiteral("As opções \"Chave exportação (Exportação Web)\", \"Senha (Servidor Proxy)\" foram "
                                    "alteradas por outra estação de trabalho"),
                     BoxResult::Yes);
        second->btnOK->click();
        boxes.VerifyAllShown();
    }
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(Raw(QStringLiteral("PROXY_SERVER")), QString()) << "nothing written by the refused OK";
    EXPECT_EQ(second->edtChave->text(), QStringLiteral("https://outro.escritorio.com.br"));
    EXPECT_EQ(second->edtEndereco->text(), QStringLiteral("proxy.escritorio.com.br"));
    EXPECT_TRUE(second->SystemRadio(QStringLiteral("8"))->isChecked());
    // This OK goes through without a question: the conflicting fields now hold the first window's
    // values and count as unchanged, so the proxy server is what remains to be written.
    second->btnOK->click();
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(Raw(QStringLiteral("CHAVE_EXP")), QStringLiteral("https://outro.escritorio.com.br"));
    EXPECT_EQ(Raw(QStringLiteral("PROXY_SERVER")), QStringLiteral("proxy.escritorio.com.br"));
}

// The options of one OK are one save. The database refuses the proxy's user (a trigger of the
// office): the refusal names the field as the window shows it, nothing of the OK is stored or
// logged and the window stays with the typing; Cancelar leaves everything as it was; correcting
// the user and pressing OK stores every option with its log row, with no false word of another
// workstation.
TEST_F(OptionsWindowTest, TheOptionsOfOneOkAreSavedTogetherOrNotAtAll)
{
    // The exception has to exist before the trigger that raises it. The trigger stops only
    // PROXY_USER values beginning with RECUSADO, so the other options of the same OK are
    // acceptable on their own and "contabil" passes after the correction.
    Exec(QStringList{"create exception E_PROXY_RECUSADO 'usuário do proxy não autorizado'",
                     "create trigger TG_RECUSA_PROXY for PARAMETROS before insert or update as begin "
                     "if (new.PARAMETRO = 'PROXY_USER' and new.VALOR starting with 'RECUSADO') then "
                     "exception E_PROXY_RECUSADO; end"});
    // The order matters: the stored callback reads the parameters in this order and the saved list
    // gives the expected values in the same one.
    const QStringList names{QStringLiteral("CHAVE_EXP"), QStringLiteral("PROXY_SERVER"), QStringLiteral("PROXY_USER")};
    TfrmOpcoes *w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    // The shared helper knows its window as a plain QWidget. The cast is valid because the open
    // callback returns w, a TfrmOpcoes.
    const auto options = [](QWidget *window) { return static_cast<TfrmOpcoes *>(window); };
    ExpectSavedTogetherOrNotAtAll({
        .module = module_,
        .open = [this, w]() -> QWidget * {
            // The menu item is clicked only if an earlier OK or Cancelar has hidden the window, so
            // a window still open with its typing is not loaded again.
            if (!w->isVisible())
                main_->ItemClick(main_->Item(QStringLiteral("Ferramentas/Opções...")));
            return w;
        },
        .typeRefused =
            [options](QWidget *window) {
                RetypeEdit(options(window)->edtChave, QStringLiteral("https://portal.ação.com.br"));
                RetypeEdit(options(window)->edtEndereco, QStringLiteral("proxy.escritorio.com.br"));
                RetypeEdit(options(window)->edtUser, QStringLiteral("RECUSADO"));
            },
        .correct = [options](QWidget *window) { RetypeEdit(options(window)->edtUser, QStringLiteral("contabil")); },
        .ok = [options](QWidget *window) -> QAbstractButton * { return options(window)->btnOK; },
        .cancel = [options](QWidget *window) -> QAbstractButton * { return options(window)->btnCancel; },
        .stored =
            [this, names] {
                QStringList values;
                for (const QString &name : names)
                    values << Raw(name);
                return values;
            },
        .logged = [this] { return LogTexts(QStringLiteral("frmOpcoes")); },
        .refusedCaption = QStringLiteral("Usuário (Servidor Proxy)"),
        .refusal = QStringLiteral("usuário do proxy não autorizado"),
        .afterRefusal =
            [options](QWidget *window, const QString &told) {
                EXPECT_FALSE(told.contains(QStringLiteral("PROXY_USER"))) << told.toStdString();
                EXPECT_EQ(options(window)->edtEndereco->text(), QStringLiteral("proxy.escritorio.com.br"));
            },
        .saved = {QStringLiteral("https://portal.ação.com.br"), QStringLiteral("proxy.escritorio.com.br"),
                  QStringLiteral("contabil")},
        .judgeLog =
            [](QStringList logged) {
                // Sorting makes the check independent of the order in which the options are
                // written; the expected rows are listed alphabetically for that reason.
                logged.sort();
                EXPECT_EQ(logged,
                          (QStringList{
                              QStringLiteral("Parametro: \"CHAVE_EXP\" alterado de \"\" para \"https://portal.ação.com.br\"."),
                              QStringLiteral("Parametro: \"PROXY_SERVER\" alterado de \"\" para \"proxy.escritorio.com.br\"."),
                              QStringLiteral("Parametro: \"PROXY_USER\" alterado de \"\" para \"contabil\".")}));
            },
    });
    // A value too long for its place is refused by the field's name as well, before anything is written.
    main_->ItemClick(main_->Item(QStringLiteral("Ferramentas/Opções...")));
    TfrmOpcoesSistema *alterdata = w->SystemDialog(QStringLiteral("frmOpcoesAlterdata"));
    In<QLineEdit>(alterdata, "edtDirAlterdata")->setText(QString(230, QLatin1Char('e')));
    try {
        // SaveOptions is called directly so that the exception reaches the test instead of being
        // handled on the way out of a button click.
        w->SaveOptions();
        ADD_FAILURE() << "saved";
    } catch (const EOrvException &e) {
        EXPECT_FALSE(e.Message().contains(QStringLiteral("ALTERDATA_DIR"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("(Configuração Importação"))) << e.Message().toStdString();
    }
}

// Ticking "Utilizar Grupo de Autorização" and pressing OK shows "Definir Grupos para
// Autorização de Impostos..." in the running main window; unticking hides it again.
TEST_F(OptionsWindowTest, TheAuthorisationGroupItemFollowsTheSavedOption)
{
    // Both settings come before the window and the menu are used: the supervisor flag makes the
    // authorisation page available, and module 8 is the one whose options are edited here.
    module_->CmSQLGlobals()->SetIsSupervisor(true);
    module_->CmSQLGlobals()->SetModuloID(8);
    TfrmOpcoes *w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    // Makes main_ the running main window, the one whose menu has to follow the saved option. It
    // is cleared at the end of the test, before TearDown frees main_, so no reference to a freed
    // window remains.
    MainWindowReference() = main_;
    QAction *grupos = main_->Item(QStringLiteral("Ferramentas/Definir Grupos para Autorização de Impostos..."));
    main_->AjustarMenuGrupoAutorizacao();
    EXPECT_FALSE(grupos->isVisible());
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        if (!w->isVisible())
            main_->ItemClick(main_->Item(QStringLiteral("Ferramentas/Opções...")));
        w->CmPageArea1->setCurrentWidget(w->tabAutorizacao);
        // The space key toggles, so the box must be in the opposite state first. On the second
        // pass this also proves that the ticked state was saved and loaded again.
        ASSERT_NE(w->chbGrupoAutorizacao->isChecked(), on);
        QTest::keyClick(w->chbGrupoAutorizacao, Qt::Key_Space);
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(grupos->isVisible(), on);
    }
    MainWindowReference() = nullptr;
}

TEST_F(OptionsWindowTest, ConnectionStringsBeyondTwoHundredCharactersAreRefusedNotCut)
{
    TfrmOpcoes *w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    TfrmOpcoesSistema *alterdata = w->SystemDialog(QStringLiteral("frmOpcoesAlterdata"));
    // A long directory is split over two parameters. The 150 characters put the first 100 in
    // ALTERDATA_DIR and the other 50 in ALTERDATA_DIR2, and joining the two gives the original
    // text back.
    const QString dir150 = QString(150, QLatin1Char('d'));
    In<QLineEdit>(alterdata, "edtDirAlterdata")->setText(dir150);
    w->btnOK->click();
    EXPECT_EQ(Raw(QStringLiteral("ALTERDATA_DIR")).size(), 100);
    EXPECT_EQ(Raw(QStringLiteral("ALTERDATA_DIR")) + Raw(QStringLiteral("ALTERDATA_DIR2")), dir150);

    main_->ItemClick(main_->Item(QStringLiteral("Ferramentas/Opções...")));
    // 230 characters exceed the two pieces of 100. The save must throw, and the 150 characters
    // stored before must survive whole, not be replaced by a cut value.
    In<QLineEdit>(alterdata, "edtDirAlterdata")->setText(QString(230, QLatin1Char('e')));
    EXPECT_THROW(w->SaveOptions(), EOrvException);
    EXPECT_EQ(Raw(QStringLiteral("ALTERDATA_DIR")) + Raw(QStringLiteral("ALTERDATA_DIR2")), dir150);
}

TEST_F(OptionsWindowTest, ProsoftCompanyListKeepsTwoDigitNumbersWithoutRepeats)
{
    TfrmOpcoes *w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    TfrmOpcoesSistema *prosoft = w->SystemDialog(QStringLiteral("frmOpcoesProsoft"));
    // The messages are scripted in the order the calls below raise them: "100" has three digits
    // and is invalid, then "07" repeats the company added as "7", because numbers are padded to
    // two digits before they are compared.
    ScriptedMessages script;
    script.Expect(QStringLiteral("Número de empresa inválido."), BoxResult::Ok);
    script.Expect(QStringLiteral("Esta empresa já está configurada."), BoxResult::Ok);
    EXPECT_TRUE(prosoft->AddCompany(QStringLiteral("7")));
    EXPECT_FALSE(prosoft->AddCompany(QStringLiteral("100")));
    EXPECT_FALSE(prosoft->AddCompany(QStringLiteral("07")));
    EXPECT_TRUE(prosoft->AddCompany(QStringLiteral("3")));
    w->btnOK->click();
    // Companies are stored in the order they were added, not sorted: "7" becomes "07" in slot 0
    // and "3" becomes "03" in slot 1. Slot 2 stays empty because the refused numbers take no slot.
    EXPECT_EQ(Raw(QStringLiteral("PROSOFT_EMP0")), QStringLiteral("07"));
    EXPECT_EQ(Raw(QStringLiteral("PROSOFT_EMP1")), QStringLiteral("03"));
    EXPECT_TRUE(Raw(QStringLiteral("PROSOFT_EMP2")).isEmpty());
}

// "Adicionar Empresa" asks the number in an input box whose title the window manager shows
// whole; the number typed there joins the list.
TEST_F(OptionsWindowTest, TheCompanyNumberBoxShowsItsTitleWhole)
{
    TfrmOpcoes *w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    TfrmOpcoesSistema *prosoft = w->SystemDialog(QStringLiteral("frmOpcoesProsoft"));
    prosoft->Show();
    auto *add = prosoft->findChild<QPushButton *>(QStringLiteral("CmButton1"));
    ASSERT_NE(add, nullptr);
    bool asked = false;
    // The click further down does not return until the input box closes, so the box has to be
    // handled from a timer queued beforehand, which fires in the box's own event loop. Capturing
    // by reference works because the locals outlive that click.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        asked = true;
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Adicionando empresa"));
        // The native window may be absent, and then the title bar height passed to TitleBarWidth
        // is 0. The box must be at least as wide as its title bar needs.
        const QWindow *frame = box->windowHandle();
        EXPECT_GE(box->width(), TitleBarWidth(box, frame ? frame->frameMargins().top() : 0)) << box->width();
        EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()));
        auto *edit = box->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, QStringLiteral("5"));
        QTest::keyClick(edit, Qt::Key_Return);
        // Return should already have accepted the box. If it did not, rejecting it lets the
        // blocked click return, and the test then fails on the list count instead of hanging.
        if (box->isVisible())
            box->reject();
    });
    QTest::mouseClick(add, Qt::LeftButton);
    // Without this check a box that never opened would leave the expectations inside the timer
    // unnoticed.
    EXPECT_TRUE(asked);
    auto *list = prosoft->findChild<QListWidget *>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("05"));
    prosoft->Close();
}

TEST(OptionLinks, OnlyTheSchemeBecomesHttps)
{
    // The host itself contains "http", so a plain text replacement would damage it. The other
    // cases keep an address that is already https, and accept an upper-case scheme while leaving
    // "/http" in the path alone.
    EXPECT_EQ(SecondCopyLink(QStringLiteral("http://myhttpsite.com")), QStringLiteral("https://myhttpsite.com/tvx_2via.php"));
    EXPECT_EQ(SecondCopyLink(QStringLiteral("https://a.b")), QStringLiteral("https://a.b/tvx_2via.php"));
    EXPECT_EQ(ForceHttpsScheme(QStringLiteral("HTTP://x.y/http")), QStringLiteral("https://x.y/http"));
}

TEST_F(OptionsWindowTest, NotificationPolicyAsksTheKeyAndOpensTheFormOverHttps)
{
    TfrmOpcoes *w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    module_->CmSQLGlobals()->SetUsuarioID(42);
    // The proxy options come from the main data module when the button is pressed.
    auto *common = TClsDataModule::Create<TdmCommon>(nullptr);
    auto *tarvix = TClsDataModule::Create<TdmTarvix>(nullptr);
    QStringList opened;
    // Replaces the launch of a browser: the address is recorded and success reported, so the test
    // can see what would have been opened.
    w->OpenBrowser = [&opened](const QString &a) { opened << a; return true; };
    LocalHttpServer server;
    const QString base = QString::fromLatin1(server.BaseUrl());
    ASSERT_TRUE(base.startsWith(QLatin1String("http://")));
    w->edtChave->setText(base);
    w->edtSenha->setText(QStringLiteral("s3gredo"));

    // The reply has two keys and the first is the one used. Its space and slash must be escaped in
    // the link, so "K 1/2" becomes "K%201%2F2".
    server.SetReply(200, "<r><key>K 1/2</key><key>outra</key></r>");
    w->CmButton1->click();
    ASSERT_EQ(server.RequestCount(), 1);
    const QByteArray request = server.Requests().first();
    // The key is requested at the address as typed, which is plain http on the local server. Only
    // the link handed to the browser is turned to https, which is why the expected text joins
    // "https" to base without its first four characters.
    EXPECT_TRUE(request.startsWith("POST /tvx_opcao_disparos.php "));
    EXPECT_TRUE(request.contains("name=\"method\"\r\n\r\ngetkey"));
    EXPECT_TRUE(request.contains("name=\"chave\"\r\n\r\ns3gredo"));
    EXPECT_TRUE(request.contains("name=\"usuarioid\"\r\n\r\n42"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("https") + base.mid(4) +
                                  QStringLiteral("/tvx_opcao_disparos.php?key=K%201%2F2&method=form")});

    // No key, an error status or an unreachable portal: nothing opens and nothing is raised.
    opened.clear();
    server.SetReply(200, "<r>sem chave</r>");
    w->CmButton1->click();
    // The body contains a usable key on purpose: with status 500 it must be ignored, so the status
    // counts and not only the content.
    server.SetReply(500, "<key>K</key>");
    w->CmButton1->click();
    w->edtChave->setText(QStringLiteral("http://127.0.0.1:1"));
    EXPECT_NO_THROW(w->CmButton1->click());
    EXPECT_TRUE(opened.isEmpty());
    // The data modules are freed in the reverse order of their creation.
    tarvix->Free();
    common->Free();
}

TEST_F(OptionsWindowTest, AlterdataLabelsAndRowsFollowTheDatabaseAndShowNoDefaultPassword)
{
    TfrmOpcoes *w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    TfrmOpcoesSistema *d = w->SystemDialog(QStringLiteral("frmOpcoesAlterdata"));
    auto *bank = In<QComboBox>(d, "groupBanco");
    // One row per database kind: the combo index, the expected captions of the path and user
    // fields, and whether the server field, the build button and the port are offered. Index 2
    // takes a connection line, so it has the build button and neither server nor port.
    struct Case {
        int kind;
        const char *path, *user;
        bool server, build, port;
    } cases[] = {
        {0, "Diretório onde se encontra as pastas ( WPHD e WGUIAS)", "Usuário", true, false, false},
        {1, "Nome da Base de Dados ( Padrão: ALTERDATA )", "Usuário ( Padrão: postgres )", true, false, true},
        {2, "Linha de conexão", "Usuário ( Padrão: sa )", false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        bank->setCurrentIndex(c.kind);
        EXPECT_EQ(d->LabelOf(In<QLineEdit>(d, "edtDirAlterdata"))->text(), QString::fromUtf8(c.path));
        EXPECT_EQ(d->LabelOf(In<QLineEdit>(d, "edtUsuario"))->text(), QString::fromUtf8(c.user));
        EXPECT_EQ(d->LabelOf(In<QLineEdit>(d, "edtSenha"))->text(), QStringLiteral("Senha"));
        // isHidden is asked instead of isVisible because the dialog itself is not shown in this
        // test, and a child of a window that is not shown is never visible, whatever its own
        // state.
        EXPECT_EQ(!In<QLineEdit>(d, "edtServidor")->isHidden(), c.server);
        EXPECT_EQ(!In<QPushButton>(d, "btnBuild")->isHidden(), c.build);
        EXPECT_EQ(!In<QSpinBox>(d, "edtPorta")->isHidden(), c.port);
    }
}

TEST_F(OptionsWindowTest, DominioServerLabelFollowsTheAccessKind)
{
    // The stored "1" has to select the database file kind, while index 1 of the combo is the
    // server kind. The stored value is thus not the combo index.
    ASSERT_TRUE(module_->SetParamFor(QStringLiteral("DOMINIO_TP_ASESSO"), QStringLiteral("1"), QString(), QStringLiteral("8")));
    TfrmOpcoes *w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    TfrmOpcoesSistema *d = w->SystemDialog(QStringLiteral("frmOpcoesDominio"));
    // The label is fetched once and read again after the change, so its text must be updated in
    // place.
    QLabel *label = d->LabelOf(In<QLineEdit>(d, "edtServidor"));
    EXPECT_EQ(label->text(), QStringLiteral("Caminho completo para o arquivo banco de dados (*.db)"));
    In<QComboBox>(d, "edtTpAcesso")->setCurrentIndex(1);
    EXPECT_EQ(label->text(), QStringLiteral("Nome Servidor"));
}

TEST(OdbcConnectionString, ParsesAndQuotesAsOdbcRequires)
{
    // Braces protect a semicolon inside a value and a doubled closing brace stands for one, so
    // {a;b}}c} reads as a;b}c. The piece "lixo" has no equals sign and is dropped.
    const auto pairs = ParseOdbcConnectionString(
        QStringLiteral("Driver={ODBC Driver 18 for SQL Server};Server=srv;PWD={a;b}}c};Encrypt=no;lixo;"));
    const QList<QPair<QString, QString>> expected = {{"Driver", "ODBC Driver 18 for SQL Server"},
                                                     {"Server", "srv"},
                                                     {"PWD", "a;b}c"},
                                                     {"Encrypt", "no"}};
    EXPECT_EQ(pairs, expected);
    // The empty Server is left out. A value with a semicolon, or with spaces at its ends, is put
    // in braces, and only the closing brace is doubled: x;y{z} becomes {x;y{z}}}. With Server
    // gone, PWD is the third pair, index 2, when the text is parsed back.
    const QString built = BuildOdbcConnectionString(
        {{"Driver", "FreeTDS"}, {"Server", ""}, {"UID", "sa"}, {"PWD", "x;y{z}"}, {"Database", " espaço "}});
    EXPECT_EQ(built, QStringLiteral("Driver=FreeTDS;UID=sa;PWD={x;y{z}}};Database={ espaço }"));
    EXPECT_EQ(ParseOdbcConnectionString(built).at(2).second, QStringLiteral("x;y{z}"));
}

TEST_F(OptionsWindowTest, BuildButtonEditsTheConnectionLineAndCancelKeepsIt)
{
    TfrmOpcoes *w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    TfrmOpcoesSistema *fortes = w->SystemDialog(QStringLiteral("frmOpcoesFortes"));
    QLineEdit *line = In<QLineEdit>(fortes, "edtDirFortes");
    line->setText(QStringLiteral("Driver=PostgreSQL;Server=velho;Port=5432;sslmode=require"));
    QStringList seen;
    int answer = mrOk;
    // The hook runs when the modal dialog is shown, notes what was loaded from the line, types new
    // values and ends the dialog with answer. Answer is captured by reference, so changing it
    // below changes how the second dialog ends.
    const TModalShownHook previous = SetModalShownHook([&](TForm *form) {
        auto *dialog = qobject_cast<TfrmLinhaConexao *>(form);
        ASSERT_NE(dialog, nullptr);
        seen << dialog->edtServer->text() + QLatin1Char('|') + dialog->edtPort->text();
        dialog->edtServer->setText(QStringLiteral("novo"));
        dialog->edtPWD->setText(QStringLiteral("p;w"));
        dialog->SetModalResult(answer);
    });
    In<QPushButton>(fortes, "btnBuild")->click();
    // The new password is quoted because of its semicolon. The sslmode pair, which this test does
    // not edit, is kept and comes after the edited ones.
    EXPECT_EQ(line->text(), QStringLiteral("Driver=PostgreSQL;Server=novo;Port=5432;PWD={p;w};sslmode=require"));
    answer = mrCancel;
    In<QPushButton>(fortes, "btnBuild")->click();
    // The previous hook is put back before the test ends because this one refers to local
    // variables.
    SetModalShownHook(previous);
    EXPECT_EQ(line->text(), QStringLiteral("Driver=PostgreSQL;Server=novo;Port=5432;PWD={p;w};sslmode=require"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("velho|5432"), QStringLiteral("novo|5432")}));
    EXPECT_NE(In<QPushButton>(w->SystemDialog(QStringLiteral("frmOpcoesCordilheira")), "btnBuild"), nullptr);
}

} // namespace
} // namespace tarvix::test

namespace tarvix::test {
namespace {

// "Tratamento de Anexos" lists, for reading only, the extensions that the store refuses.
TEST_F(OptionsWindowTest, AttachmentsPageListsTheForbiddenExtensions)
{
    TfrmOpcoes *w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    QListWidget *list = w->CmExtensao;
    ASSERT_NE(list, nullptr);
    // The list sits directly on its tab page, so its parent is the widget that indexOf needs to
    // find the tab.
    EXPECT_EQ(w->CmPageArea1->tabText(w->CmPageArea1->indexOf(list->parentWidget())), "Tratamento de Anexos");
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) {
        // Entries are shown as patterns. Dropping the leading asterisk turns "*.exe" into ".exe",
        // which makes the sample name "arquivo.exe" for the store's own check, so the page and the
        // store cannot disagree.
        shown << list->item(i)->text();
        EXPECT_FALSE(IsAllowedAttachmentExtension(QStringLiteral("arquivo") + list->item(i)->text().mid(1)))
            << list->item(i)->text().toStdString();
    }
    EXPECT_EQ(shown, (QStringList{"*.scr", "*.exe", "*.com", "*.bat", "*.cmd", "*.vbs", "*.vb", "*.ws", "*.pif"}));
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list widget itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_TRUE(list->selectedItems().isEmpty()) << "the list is for reading only";
    w->btnCancel->click();
}

} // namespace
} // namespace tarvix::test

namespace tarvix::test {
namespace {

// Each import system's dialog, opened by its "Configurações..." as the user does, shows a path
// as long as an option keeps (a folder, a database's path, a connection line) whole in every
// edit that is not a password, at the size the dialog opens with.
TEST_F(OptionsWindowTest, EverySystemsDialogShowsAWholeStoredPathInEachEdit)
{
    TfrmOpcoes *w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    QApplication::setActiveWindow(w);
    const QString phrase = QStringLiteral("/mnt/servidor/Escritório Contábil/Importação/SCI/Bases de Dados/");
    QString path;
    // The phrase has 64 characters, so two copies make 128 and are cut to exactly 100, the length
    // the first part of a split option holds.
    while (path.size() < 100)
        path += phrase;
    path.truncate(100);
    int edits = 0;
    for (const TfrmOpcoes::TSystem &system : w->SystemList()) {
        if (!system.Configure)
            continue;
        SCOPED_TRACE(system.Code.toStdString());
        // The click lands near the left edge, on the radio's indicator, because the widget may be
        // wider than its caption. Selecting the system is what enables its configure button.
        QTest::mouseClick(system.Radio, Qt::LeftButton, {}, QPoint(4, system.Radio->height() / 2));
        ASSERT_TRUE(system.Configure->isEnabled());
        ScriptedModals modals;
        // The handler must be registered before the configure button is clicked, since that click
        // runs the dialog modally and returns only once the handler has closed it.
        modals.Expect<TfrmOpcoesSistema>([&](TfrmOpcoesSistema *d) {
            for (QLineEdit *edit : d->findChildren<QLineEdit *>()) {
                // Hidden, password and read-only edits are passed over, as no path is typed into
                // them.
                if (!edit->isVisible() || edit->echoMode() != QLineEdit::Normal || edit->isReadOnly())
                    continue;
                ++edits;
                QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                TypeText(edit, path);
                QTest::keyClick(edit, Qt::Key_Home);
                // Reproduces the option a line edit gives its style, frame width included, so that
                // the contents rectangle matches the one used for drawing. With contents 604
                // pixels wide, for example, the text has 600.
                QStyleOptionFrame frame;
                frame.initFrom(edit);
                frame.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit);
                // The room QLineEdit draws its text in: inside its frame, 2 pixels from each side.
                const int room =
                    edit->style()->subElementRect(QStyle::SE_LineEditContents, &frame, edit).width() - 2 * 2;
                EXPECT_LE(edit->fontMetrics().horizontalAdvance(path), room)
                    << d->objectName().toStdString() << "." << edit->objectName().toStdString() << " "
                    << edit->width() << " px";
            }
            EXPECT_TRUE(d->screen()->availableGeometry().contains(d->frameGeometry())) << d->objectName().toStdString();
            // Cancelling discards the typed path, so the dialogs do not affect the stored options.
            d->btnCancel->click();
        });
        QTest::mouseClick(system.Configure, Qt::LeftButton);
    }
    // Guards against a pass with nothing measured, which would happen if the filter skipped the
    // edits or the systems had no configure button.
    EXPECT_GT(edits, 30);
}

} // namespace
} // namespace tarvix::test
