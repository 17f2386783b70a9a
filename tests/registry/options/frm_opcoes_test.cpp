// The options window as the office uses it: opened from the main menu, loaded from the stored
// options, saved on OK with one log row per change and the passwords kept out of the log.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/util/orvexception.h"
#include "registry/options/frm_opcoes.h"
#include "registry/options/options_store.h"
#include "registry/registry_windows.h"
#include "support/office_fixture.h"
#include "startup/mainwindow/main_menu.h"
#include "support/message_script.h"

namespace tarvix::test {
namespace {

class OptionsWindowTest : public OfficeFormTest {
protected:
    void SetUp() override
    {
        OfficeFormTest::SetUp();
        RegisterRegistryWindows();
    }
    void TearDown() override
    {
        FreeForm(main_);
        OfficeFormTest::TearDown();
    }
    QString Raw(const QString &name)
    {
        return Scalar(QStringLiteral("select VALOR from PARAMETROS where PARAMETRO = '%1' and MODULO = '8'").arg(name))
            .toString();
    }
    int ParamRows() { return Scalar(QStringLiteral("select count(*) from PARAMETROS where MODULO = '8'")).toInt(); }
    // Opens "Ferramentas/Opções..." as a click does.
    TfrmOpcoes *OpenFromMenu()
    {
        main_ = CreateForm<TfrmMainMenu>(nullptr);
        QAction *item = main_->Item(QStringLiteral("Ferramentas/Opções..."));
        EXPECT_TRUE(item && item->isEnabled());
        main_->ItemClick(item);
        return qobject_cast<TfrmOpcoes *>(main_->FeatureWindow(QStringLiteral("TfrmOpcoes")));
    }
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

    w->btnOK->click();
    EXPECT_FALSE(w->isVisible());
    // Writing the window's defaults the first time stores what the office never set; a second
    // OK with nothing changed writes and logs nothing more.
    const int afterFirst = ParamRows();
    const int logsAfterFirst = LogTexts(QStringLiteral("frmOpcoes")).size();
    EXPECT_GE(afterFirst, before);
    main_->ItemClick(main_->Item(QStringLiteral("Ferramentas/Opções...")));
    ASSERT_TRUE(w->isVisible());
    w->btnOK->click();
    EXPECT_EQ(ParamRows(), afterFirst);
    EXPECT_EQ(LogTexts(QStringLiteral("frmOpcoes")).size(), logsAfterFirst);
    for (const QString &line : LogTexts(QStringLiteral("frmOpcoes")))
        EXPECT_FALSE(line.contains(QStringLiteral("SENHA_EXP\" alterado de")));
}

TEST_F(OptionsWindowTest, ChangesAreSavedEncipheredAndLoggedOnce)
{
    module_->CmSQLGlobals()->SetIsSupervisor(false);
    TfrmOpcoes *w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->CmPageArea1->isTabVisible(w->CmPageArea1->indexOf(w->tabAutorizacao)));
    w->btnOK->click(); // the first save stores the defaults
    const int logsBefore = LogTexts(QStringLiteral("frmOpcoes")).size();

    main_->ItemClick(main_->Item(QStringLiteral("Ferramentas/Opções...")));
    w->SystemRadio(QStringLiteral("2"))->setChecked(true);
    TfrmOpcoesSistema *asplan = w->SystemDialog(QStringLiteral("frmOpcoesAsplan"));
    In<QComboBox>(asplan, "edtTipoBD")->setCurrentIndex(1);
    w->edtChave->setText(QStringLiteral("http://portal.example.com.br"));
    EXPECT_EQ(w->memURL2via->toPlainText(), QStringLiteral("https://portal.example.com.br/tvx_2via.php"));
    w->edtSenha->setText(QStringLiteral("segredo-do-portal"));
    EXPECT_EQ(w->edtSenha->echoMode(), QLineEdit::Password);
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
    EXPECT_FALSE(Raw(QStringLiteral("SENHA_EXP")).contains(QStringLiteral("segredo")));
    EXPECT_EQ(TOptionsStore(module_).Read(QStringLiteral("SENHA_EXP")), QStringLiteral("segredo-do-portal"));

    const QStringList log = LogTexts(QStringLiteral("frmOpcoes")).mid(logsBefore);
    EXPECT_TRUE(log.contains(QStringLiteral("Parametro: \"DIR_SISTEMA\" alterado de \"1\" para \"2\".")));
    EXPECT_TRUE(log.contains(QStringLiteral("Parametro: \"SENHA_EXP\" alterado (senha).")));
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
    EXPECT_EQ(Raw(QStringLiteral("ANEXO_LIM_ARQ")), QStringLiteral("1500"));
}

TEST_F(OptionsWindowTest, ConnectionStringsBeyondTwoHundredCharactersAreRefusedNotCut)
{
    TfrmOpcoes *w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    TfrmOpcoesSistema *alterdata = w->SystemDialog(QStringLiteral("frmOpcoesAlterdata"));
    const QString dir150 = QString(150, QLatin1Char('d'));
    In<QLineEdit>(alterdata, "edtDirAlterdata")->setText(dir150);
    w->btnOK->click();
    EXPECT_EQ(Raw(QStringLiteral("ALTERDATA_DIR")).size(), 100);
    EXPECT_EQ(Raw(QStringLiteral("ALTERDATA_DIR")) + Raw(QStringLiteral("ALTERDATA_DIR2")), dir150);

    main_->ItemClick(main_->Item(QStringLiteral("Ferramentas/Opções...")));
    In<QLineEdit>(alterdata, "edtDirAlterdata")->setText(QString(230, QLatin1Char('e')));
    EXPECT_THROW(w->SaveOptions(), EOrvException);
    EXPECT_EQ(Raw(QStringLiteral("ALTERDATA_DIR")) + Raw(QStringLiteral("ALTERDATA_DIR2")), dir150);
}

TEST_F(OptionsWindowTest, ProsoftCompanyListKeepsTwoDigitNumbersWithoutRepeats)
{
    TfrmOpcoes *w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    TfrmOpcoesSistema *prosoft = w->SystemDialog(QStringLiteral("frmOpcoesProsoft"));
    ScriptedMessages script;
    script.Expect(QStringLiteral("Número de empresa inválido."), BoxResult::Ok);
    script.Expect(QStringLiteral("Esta empresa já está configurada."), BoxResult::Ok);
    EXPECT_TRUE(prosoft->AddCompany(QStringLiteral("7")));
    EXPECT_FALSE(prosoft->AddCompany(QStringLiteral("100")));
    EXPECT_FALSE(prosoft->AddCompany(QStringLiteral("07")));
    EXPECT_TRUE(prosoft->AddCompany(QStringLiteral("3")));
    w->btnOK->click();
    EXPECT_EQ(Raw(QStringLiteral("PROSOFT_EMP0")), QStringLiteral("07"));
    EXPECT_EQ(Raw(QStringLiteral("PROSOFT_EMP1")), QStringLiteral("03"));
    EXPECT_TRUE(Raw(QStringLiteral("PROSOFT_EMP2")).isEmpty());
}

TEST(OptionLinks, OnlyTheSchemeBecomesHttps)
{
    EXPECT_EQ(SecondCopyLink(QStringLiteral("http://myhttpsite.com")), QStringLiteral("https://myhttpsite.com/tvx_2via.php"));
    EXPECT_EQ(SecondCopyLink(QStringLiteral("https://a.b")), QStringLiteral("https://a.b/tvx_2via.php"));
    EXPECT_EQ(ForceHttpsScheme(QStringLiteral("HTTP://x.y/http")), QStringLiteral("https://x.y/http"));
}

} // namespace
} // namespace tarvix::test
