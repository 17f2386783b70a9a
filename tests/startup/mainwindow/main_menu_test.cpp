// The main window: the menu as given, the right of every guarded item, one feature window at
// a time, the visibility rules and the refused close during a synchronisation.

#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include "startup/core/startup_db_fixture.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "forms/base/hint_forms.h"
#include "forms/menu/main_window_hooks.h"
#include "forms/validation/errors_form.h"
#include "startup/mainwindow/main_menu.h"
#include "framework/ui/message_box_hook.h"
#include "support/message_script.h"

namespace tarvix::test {

class FakeClientWindow : public TClsForm {
    Q_OBJECT
public:
    using TClsForm::TClsForm;
    bool refuseClose = false;

protected:
    void FormCloseQuery(bool &canClose) override { canClose = !refuseClose; }
};

class FakeTaxWindow : public TClsForm {
    Q_OBJECT
public:
    using TClsForm::TClsForm;
};

// A window freed when the user closes it.
class FakeFreedWindow : public TClsForm {
    Q_OBJECT
public:
    using TClsForm::TClsForm;

protected:
    void FormClose(TCloseAction &action) override { action = caFree; }
};

// A tool window and a dialog-like window of the kinds the feature libraries build.
class FakeToolWindow : public TClsTavinForm {
    Q_OBJECT
public:
    using TClsTavinForm::TClsTavinForm;
};
class FakeDialogWindow : public TClsCustomDialog {
    Q_OBJECT
public:
    using TClsCustomDialog::TClsCustomDialog;
};

// A window the menu keeps between openings.
class FakeKeptWindow : public TClsForm {
    Q_OBJECT
public:
    explicit FakeKeptWindow(QWidget *owner = nullptr) : TClsForm(owner) { SetKeptByMenu(this, true); }
};

namespace {

class MainMenuTest : public StartupDbTest {
protected:
    void SetUp() override
    {
        StartupDbTest::SetUp();
        ClsDBDataModule->dbMain()->SetDatabaseName(dbPath_);
        ClsDBDataModule->dbMain()->Open();
        RegisterFeatureWindow(QStringLiteral("TfrmCadCliente"), FormClassOf<FakeClientWindow>());
        RegisterFeatureWindow(QStringLiteral("TfrmCadImpostos"), FormClassOf<FakeTaxWindow>());
        ClsDBDataModule->OnNoPermission = [this](const QString &routine, const QString &supervisor) {
            refused_.append(routine + QLatin1Char('|') + supervisor);
        };
    }
    void TearDown() override
    {
        FreeForm(window_);
        window_ = nullptr;
        StartupDbTest::TearDown();
    }
    void LogIn(int id, const QString &name, bool supervisor)
    {
        TCmSQLGlobals *ctx = ClsDBDataModule->CmSQLGlobals();
        ctx->SetUsuarioID(id);
        ctx->SetUsuario(name);
        ctx->SetModuloID(8);
        ctx->SetIsSupervisor(supervisor);
    }
    TfrmMainMenu *Window()
    {
        if (!window_)
            window_ = CreateForm<TfrmMainMenu>(nullptr);
        return window_;
    }

    TfrmMainMenu *window_ = nullptr;
    QStringList refused_;
};

TEST_F(MainMenuTest, EveryGuardedItemCarriesItsRoutine)
{
    LogIn(1, QStringLiteral("ADMIN"), true);
    struct Case {
        const char *path;
        int routine;
    } cases[] = {
        {"Cadastros/Clientes...", 16},
        {"Cadastros/Configuração Clientes/Importação...", 17},
        {"Cadastros/Configuração Clientes/Usuários...", 17},
        {"Cadastros/Impostos...", 0},
        {"Cadastros/Eventos Folha...", 38},
        {"Cadastros/Dados da Empresa...", 34},
        {"Impostos/Impostos Importados ( Autorizar Publicação Web )...", 2},
        {"Impostos/Geração Protocolo Eletrônico...", 18},
        {"ZO Zerure/Cadastro Funcionários...", 40},
        {"ZO Zerure/Apontamento Folha...", 41},
        {"Arquivos/Gerenciador Arquivos...", 5},
        {"Processos/Tipo Processo...", 10},
        {"Processos/Gerenciador Processos...", 9},
        {"Relatórios/Relação de Eventos Folha...", 38},
        {"Ferramentas/Enviar Dados para Servidor Web/Movimento...", 2},
        {"Ferramentas/Importar Dados/Cadastro Clientes...", 15},
        {"Ferramentas/Importar Dados/Funcionário (SEFIP/DIMEP/ALTERDATA)...", 39},
        {"Ferramentas/Log Usuário...", 42},
        {"Ferramentas/Opções...", 36},
        {"ToolBar1/Pesquisar", 4},
        // The drop-down entries act as their menu item and so carry its routine.
        {"CmPopupMenu1/Movimento...", 2},
        {"CmPopupMenu1/Cadastro...", 15},
        {"CmPopupMenu1/Funcionário (SEFIP/DIMEP/ALTERDATA)...", 39},
        {"CmPopupMenu2/Movimento...", 2},
        {"CmPopupMenu2/Cadastro...", 0},
        {"CmPopupMenu2/Funcionário...", 0},
    };
    TfrmMainMenu *w = Window();
    for (const Case &c : cases) {
        QAction *item = w->Item(QString::fromUtf8(c.path));
        ASSERT_NE(item, nullptr) << c.path;
        const auto *entry = w->Entry(item);
        ASSERT_NE(entry, nullptr) << c.path;
        EXPECT_EQ(entry->Routine, c.routine) << c.path;
    }
    EXPECT_EQ(w->Entry(w->Item(QStringLiteral("CmPopupMenu2/Cadastro...")))->Window,
              QStringLiteral("TfrmExportarCadastroFila"));
    // Unregistered windows: present but disabled; registered ones enabled.
    EXPECT_FALSE(w->Item(QStringLiteral("Processos/Tipo Processo..."))->isEnabled());
    EXPECT_TRUE(w->Item(QStringLiteral("Cadastros/Clientes..."))->isEnabled());
    EXPECT_TRUE(w->Item(QStringLiteral("Ajuda/Informações sobre atualizações..."))->isEnabled());
    EXPECT_FALSE(w->Item(QStringLiteral("Cadastros/Vencimento Impostos..."))->isVisible());
    EXPECT_FALSE(w->Item(QStringLiteral("Ferramentas/Gerenciador de Backups..."))->isVisible());
}

TEST_F(MainMenuTest, AWindowRegisteredAfterTheMainWindowOpensFromTheMenu)
{
    LogIn(1, QStringLiteral("ADMIN"), true);
    TfrmMainMenu *w = Window();
    EXPECT_TRUE(w->UnregisteredWindows().contains(QStringLiteral("TfrmCadTipoProcesso")));
    EXPECT_FALSE(w->UnregisteredWindows().contains(QStringLiteral("TfrmCadCliente")));
    QAction *tipo = w->Item(QStringLiteral("Processos/Tipo Processo..."));
    QAction *viaPopup = w->Item(QStringLiteral("CmPopupMenu2/Cadastro..."));
    ASSERT_FALSE(tipo->isEnabled());
    ASSERT_FALSE(viaPopup->isEnabled());
    tipo->trigger(); // nothing to open yet
    EXPECT_EQ(w->CurrentChild(), nullptr);

    RegisterFeatureWindow(QStringLiteral("TfrmCadTipoProcesso"), FormClassOf<FakeTaxWindow>());
    RegisterFeatureWindow(QStringLiteral("TfrmExportarCadastroFila"), FormClassOf<FakeClientWindow>());
    // Showing the menu enables the item; clicking it opens the window.
    auto *processos = qobject_cast<QMenu *>(tipo->parent());
    ASSERT_NE(processos, nullptr);
    Q_EMIT processos->aboutToShow();
    EXPECT_TRUE(tipo->isEnabled());
    tipo->trigger();
    EXPECT_NE(qobject_cast<FakeTaxWindow *>(w->CurrentChild()), nullptr);
    Q_EMIT w->CmPopupMenu2->aboutToShow();
    viaPopup->trigger();
    EXPECT_NE(qobject_cast<FakeClientWindow *>(w->CurrentChild()), nullptr);
    EXPECT_FALSE(w->UnregisteredWindows().contains(QStringLiteral("TfrmCadTipoProcesso")));
    // A toolbar button decides when it is clicked, no menu shown at all.
    RegisterFeatureWindow(QStringLiteral("TfrmExportarMovimentoFila"), FormClassOf<FakeTaxWindow>());
    auto *exportar = w->findChild<QToolButton *>(QStringLiteral("tbExportarWeb"));
    ASSERT_NE(exportar, nullptr);
    exportar->click();
    EXPECT_NE(qobject_cast<FakeTaxWindow *>(w->CurrentChild()), nullptr);

    // A rule that disables an item holds even though its window is registered.
    RegisterFeatureWindow(QStringLiteral("TfrmImportarMovimento"), FormClassOf<FakeTaxWindow>());
    w->Show();
    QAction *movimento = w->Item(QStringLiteral("CmPopupMenu1/Movimento..."));
    Q_EMIT w->CmPopupMenu1->aboutToShow();
    EXPECT_FALSE(movimento->isEnabled());

    for (const char *name :
         {"TfrmCadTipoProcesso", "TfrmExportarCadastroFila", "TfrmExportarMovimentoFila", "TfrmImportarMovimento"})
        RegisterFeatureWindow(QString::fromLatin1(name), TFormClass());
}

// The pixels of a button as shown that are in colour (not grey).
int ColouredPixels(QWidget *button)
{
    const QImage image = button->grab().toImage();
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            coloured += image.pixelColor(x, y).hsvSaturation() > 90 ? 1 : 0;
    return coloured;
}

// The large toolbar buttons show a picture of their own above the caption: off (in greys) at
// rest and lit (in colour) while the mouse is over the button.
TEST_F(MainMenuTest, ToolbarButtonsShowTheirPicturesOffAndLitUnderTheMouse)
{
    LogIn(1, QStringLiteral("ADMIN"), true);
    TfrmMainMenu *w = Window();
    w->Show();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QList<QToolButton *> buttons;
    for (QToolButton *b : w->findChildren<QToolButton *>())
        if (b->objectName().startsWith(QLatin1String("tb")))
            buttons << b;
    ASSERT_EQ(buttons.size(), 8);
    QList<QImage> pictures;
    for (QToolButton *button : buttons) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        const QImage picture = button->icon().pixmap(button->iconSize()).toImage();
        ASSERT_FALSE(picture.isNull());
        EXPECT_FALSE(pictures.contains(picture)) << "the same picture as another button";
        pictures << picture;
        EXPECT_GE(button->height(), 68);
        EXPECT_GE(button->width(), 93);

        QTest::mouseMove(w->windowHandle(), QPoint(5, w->height() - 5));
        EXPECT_EQ(ColouredPixels(button), 0) << "at rest the picture is off";
        QTest::mouseMove(w->windowHandle(), button->mapTo(w, button->rect().center()));
        EXPECT_TRUE(button->underMouse());
        EXPECT_GT(ColouredPixels(button), 20) << "under the mouse the picture lights up";
    }
}

// The status bar's upload count shows whole from the first upload to a month's thousands.
TEST_F(MainMenuTest, TheUploadCountShowsWholeUpToThousands)
{
    LogIn(1, QStringLiteral("ADMIN"), true);
    TfrmMainMenu *w = Window();
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    auto *panel = w->findChild<QLabel *>(QStringLiteral("pnlUpload"));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(MainWindowUploadControls().SetStatus);
    for (const auto &[finished, total] : {std::pair{26, 120}, {4, 1200}, {1234, 12345}, {99999, 99999}}) {
        MainWindowUploadControls().SetStatus(finished, total, false);
        const QString expected = QStringLiteral("Upload: %1/%2").arg(finished).arg(total);
        ASSERT_EQ(panel->text(), expected);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_GE(panel->contentsRect().width() - 2 * panel->margin(), panel->fontMetrics().horizontalAdvance(expected))
            << expected.toStdString();
        // Inside the window, beside the other panels.
        EXPECT_LE(panel->mapTo(w, QPoint(panel->width(), 0)).x(), w->width()) << expected.toStdString();
    }
    MainWindowUploadControls().SetStatus(0, 0, false);
}

TEST_F(MainMenuTest, ServicesPageCarriesTheCnpjOfTheOfficeRow)
{
    LogIn(1, QStringLiteral("ADMIN"), true);
    TfrmMainMenu *w = Window();
    QStringList opened;
    w->OpenPage = [&](const QString &address) {
        opened << address;
        return true;
    };
    QAction *servicos = w->Item(QStringLiteral("Ajuda/Contratar serviços adicionais..."));
    ASSERT_NE(servicos, nullptr);
    servicos->trigger();
    Exec(QStringLiteral("insert into DADOS_EMPRESA (ID, RAZAO_SOCIAL, CNPJ, TELEFONE) "
                        "values (1, 'Escritório Modelo', '12.345.678/0001-90', '5555-0000')"));
    servicos->trigger();
    EXPECT_EQ(opened, (QStringList{TfrmMainMenu::ServicesPage(),
                                   TfrmMainMenu::ServicesPage() + QStringLiteral("?cnpj=12.345.678%2F0001-90")}));
    // The suggestion page reads the same row.
    const TOfficeContact contact = w->ReadOfficeContact();
    EXPECT_EQ(contact.RazaoSocial, QStringLiteral("Escritório Modelo"));
    EXPECT_EQ(contact.Telefone, QStringLiteral("5555-0000"));
    EXPECT_FALSE(w->OrvIBTransaction->InTransaction());
}

TEST_F(MainMenuTest, UserWithoutTheRightSeesTheDialogAndNoWindowOpens)
{
    const int id = AddUser(QStringLiteral("SEMDIREITO"), QStringLiteral("x1x"));
    LogIn(id, QStringLiteral("SEMDIREITO"), false);
    TfrmMainMenu *w = Window();
    w->ItemClick(w->Item(QStringLiteral("Cadastros/Clientes...")));
    ASSERT_EQ(refused_.size(), 1);
    EXPECT_TRUE(refused_.first().startsWith(QStringLiteral("Adiciona, Edita e Exclui Clientes|")));
    EXPECT_TRUE(refused_.first().contains(QStringLiteral("Administrador")));
    EXPECT_EQ(w->CurrentChild(), nullptr);
    // An item without routine opens at once.
    w->ItemClick(w->Item(QStringLiteral("Cadastros/Impostos...")));
    EXPECT_NE(qobject_cast<FakeTaxWindow *>(w->CurrentChild()), nullptr);
}

TEST_F(MainMenuTest, OneFeatureWindowAtATime)
{
    LogIn(1, QStringLiteral("ADMIN"), true);
    TfrmMainMenu *w = Window();
    QAction *clients = w->Item(QStringLiteral("Cadastros/Clientes..."));
    QAction *taxes = w->Item(QStringLiteral("Cadastros/Impostos..."));
    w->ItemClick(clients);
    auto *first = qobject_cast<FakeClientWindow *>(w->CurrentChild());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->ComeFromWeb());
    w->ItemClick(clients);
    EXPECT_EQ(w->CurrentChild(), first);

    // A window that refuses to close stays current; the chosen one is not opened.
    first->refuseClose = true;
    w->ItemClick(taxes);
    EXPECT_EQ(w->CurrentChild(), first);
    EXPECT_EQ(w->FeatureWindow(QStringLiteral("TfrmCadImpostos")), nullptr);

    first->refuseClose = false;
    QPointer<QWidget> gone = first;
    w->ItemClick(taxes);
    EXPECT_TRUE(gone.isNull());
    EXPECT_NE(qobject_cast<FakeTaxWindow *>(w->CurrentChild()), nullptr);

    // A kept window is hidden on a switch and the same window comes back.
    RegisterFeatureWindow(QStringLiteral("TfrmCadImpostos"), FormClassOf<FakeKeptWindow>());
    w->ItemClick(clients);
    w->ItemClick(taxes);
    QPointer<FakeKeptWindow> kept = qobject_cast<FakeKeptWindow *>(w->CurrentChild());
    ASSERT_FALSE(kept.isNull());
    w->ItemClick(clients);
    ASSERT_FALSE(kept.isNull());
    EXPECT_FALSE(kept->isVisible());
    w->ItemClick(taxes);
    EXPECT_EQ(w->CurrentChild(), kept.data());
    EXPECT_TRUE(kept->isVisible());
}

TEST_F(MainMenuTest, AWindowTheUserClosedOpensAgainFromItsItem)
{
    LogIn(1, QStringLiteral("ADMIN"), true);
    RegisterFeatureWindow(QStringLiteral("TfrmCadImpostos"), FormClassOf<FakeFreedWindow>());
    TfrmMainMenu *w = Window();
    QAction *taxes = w->Item(QStringLiteral("Cadastros/Impostos..."));
    w->ItemClick(taxes);
    QPointer<TForm> first = w->CurrentChild();
    ASSERT_FALSE(first.isNull());
    first->Close();  // freed from the event loop
    for (int i = 0; i < 5 && !first.isNull(); ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_TRUE(first.isNull());
    w->ItemClick(taxes);
    ASSERT_NE(qobject_cast<FakeFreedWindow *>(w->CurrentChild()), nullptr);
    EXPECT_TRUE(w->CurrentChild()->isVisible());
}

TEST_F(MainMenuTest, CloseDuringASynchronisationIsRefusedButClosesTheFeatureWindow)
{
    LogIn(1, QStringLiteral("ADMIN"), true);
    TfrmMainMenu *w = Window();
    w->ItemClick(w->Item(QStringLiteral("Cadastros/Impostos...")));
    ASSERT_NE(w->CurrentChild(), nullptr);
    w->SincronizandoArquivos = [] { return true; };
    ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("A sincronização dos arquivos com o web site está em andamento."), BoxResult::Ok);
    w->Show();
    w->Close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->CurrentChild(), nullptr);
    w->SincronizandoArquivos = nullptr;
    w->SincronizandoProtocolos = [] { return true; };
    boxes.Expect(QStringLiteral("A sincronização dos protoclos"), BoxResult::Ok);
    w->Close();
    EXPECT_TRUE(w->isVisible());
    w->SincronizandoProtocolos = nullptr;
    w->Close();
    EXPECT_FALSE(w->isVisible());
}

// The main window is a strip across the top of the screen: every box it raises (a plain one, a
// question, an error, the classic box, its own refusal to close) and its small "Sobre" window
// open centred on its screen, as every window does, not centred over the strip and covering it.
TEST_F(MainMenuTest, EveryBoxTheMainWindowRaisesOpensCentredOnItsScreenNotOverTheStrip)
{
    LogIn(1, QStringLiteral("ADMIN"), true);
    TfrmMainMenu *w = Window();
    w->Show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    const QRect area = w->screen()->availableGeometry();
    ASSERT_LT(w->frameGeometry().bottom(), area.center().y() - 100);
    QString way;
    QStringList judged, findings;
    const auto judge = [&](QWidget *box) {
        judged << way;
        const QRect frame = box->frameGeometry();
        if ((frame.center() - area.center()).manhattanLength() > 2 || frame.intersects(w->frameGeometry()))
            findings << QStringLiteral("%1: %2,%3 %4x%5").arg(way).arg(frame.x()).arg(frame.y()).arg(frame.width())
                            .arg(frame.height());
    };
    const MessageBoxResponder responder = SetMessageBoxResponder({});
    const MessageBoxShownHook boxHook = SetMessageBoxShownHook([&](QMessageBox *box) {
        judge(box);
        box->defaultButton()->click();
    });
    const TModalShownHook formHook = SetModalShownHook([&](TForm *form) {
        judge(form);
        form->SetModalResult(mrCancel);
    });
    const struct {
        const char *way;
        std::function<void()> raise;
    } ways[] = {
        {"ShowMessage", [] { ShowMessage(QStringLiteral("Operação concluída.")); }},
        {"pergunta", [] { ConfirmYesNo(QStringLiteral("Deseja continuar?")); }},
        {"erro", [] { OrvMessage(QStringLiteral("Não foi possível gravar."), mkError); }},
        {"caixa clássica", [] { ApplicationMessageBox(QStringLiteral("Atenção ao prazo."), QStringLiteral("Atenção"), 48); }},
        {"fechar durante a sincronização",
         [w] {
             w->SincronizandoArquivos = [] { return true; };
             w->Close();
             w->SincronizandoArquivos = nullptr;
         }},
        {"Sobre", [w] { w->About1->trigger(); }},
    };
    for (const auto &row : ways) {
        way = QString::fromUtf8(row.way);
        row.raise();
        QCoreApplication::processEvents();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    SetModalShownHook(formHook);
    SetMessageBoxShownHook(boxHook);
    SetMessageBoxResponder(responder);
    EXPECT_EQ(judged.size(), std::size(ways)) << judged.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(findings.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_TRUE(w->isVisible());
}

// A window opened from the menu belongs to the main window (so it stays above it), keeps its
// whole frame on the screen and is not closed by Esc; F10 opens the main menu.
TEST_F(MainMenuTest, MenuWindowsStayAboveTheMainWindowIgnoreEscAndF10OpensTheMenu)
{
    LogIn(1, QStringLiteral("ADMIN"), true);
    TfrmMainMenu *w = Window();
    w->Show();
    const QRect area = w->screen()->availableGeometry();
    const auto text = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    // Its title bar (the frame's top) on the screen; the test screen is narrower than its menu.
    EXPECT_TRUE(area.contains(w->frameGeometry().topLeft())) << text(w->frameGeometry()) << " outside " << text(area);
    const struct {
        const char *kind;
        TFormClass cls;
    } kinds[] = {{"tool window", FormClassOf<FakeToolWindow>()}, {"dialog window", FormClassOf<FakeDialogWindow>()}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.kind);
        RegisterFeatureWindow(QStringLiteral("TfrmCadImpostos"), k.cls);
        w->ItemClick(w->Item(QStringLiteral("Cadastros/Clientes...")));
        w->ItemClick(w->Item(QStringLiteral("Cadastros/Impostos...")));
        TForm *child = w->CurrentChild();
        ASSERT_NE(child, nullptr);
        ASSERT_TRUE(child->isVisible());
        ASSERT_NE(child->windowHandle(), nullptr);
        EXPECT_EQ(child->windowHandle()->transientParent(), w->windowHandle());
        // The X11 platform gives the transient-for hint to dialog-type windows only.
        EXPECT_EQ(child->windowHandle()->type(), Qt::Dialog);
        // Its title bar: the close button, no minimise or maximise.
        EXPECT_TRUE(child->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(child->windowFlags() & Qt::WindowMinMaxButtonsHint);
        EXPECT_TRUE(area.contains(child->frameGeometry())) << text(child->frameGeometry()) << " outside " << text(area);
        QApplication::setActiveWindow(child);
        QTest::keyClick(child, Qt::Key_Escape);
        EXPECT_TRUE(child->isVisible());
    }
    QApplication::setActiveWindow(w);
    QTest::keyClick(w, Qt::Key_F10);
    EXPECT_NE(w->mnuMain->activeAction(), nullptr);
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

// Keys go where the system sends them: the active window's field, or, when no window is active
// (a box just closed), the main window, as a window manager activates the box's owner.
void TypeWhereTheSystemSends(QWidget *mainWindow, const QString &keys)
{
    for (QChar c : keys) {
        QWidget *window = QApplication::activeWindow() ? QApplication::activeWindow() : mainWindow;
        QWidget *target = window->focusWidget() ? window->focusWidget() : window;
        if (c == QLatin1Char('\t'))
            QTest::keyClick(target, Qt::Key_Tab);
        else if (c == QLatin1Char('\r'))
            QTest::keyClick(target, Qt::Key_Return);
        else
            QTest::keyClick(target, c.toLatin1());
    }
}

// Typing on while the "Consistências" box is up over the window in use: the keys answer only
// the box, then reach the window in use; none reaches the main window, where no plain key
// presses a toolbar button (which would open another window and hide the one in use).
TEST_F(MainMenuTest, KeysTypedOverABoxReachOnlyTheBoxAndThenTheWindowInUse)
{
    LogIn(1, QStringLiteral("ADMIN"), true);
    TfrmMainMenu *w = Window();
    w->Show();
    w->ItemClick(w->Item(QStringLiteral("Cadastros/Impostos...")));
    QPointer<TForm> taxes = w->CurrentChild();
    ASSERT_FALSE(taxes.isNull());
    auto *note = new QLineEdit(taxes);
    note->show();
    QApplication::setActiveWindow(taxes);
    note->setFocus();
    TClsErrorsForm *box = EnsureErrorsForm(w);
    box->ClearMessages();
    box->AddMessage(nullptr, QString(), QString(), QStringLiteral("Valor zerado."), kEvalWarning);
    const TModalShownHook previous = SetModalShownHook([w](TForm *shown) {
        auto *errors = qobject_cast<TClsErrorsForm *>(shown);
        ASSERT_NE(errors, nullptr);
        QCoreApplication::processEvents(); // the box's showing is done, as in its loop
        QApplication::setActiveWindow(errors); // the system gives the box the keys
        TypeWhereTheSystemSends(w, QStringLiteral("ab\t"));
        if (errors->ModalResult() == mrNone)
            errors->SetModalResult(mrOk);
    });
    box->ShowMessages(taxes);
    QCoreApplication::processEvents();
    SetModalShownHook(previous);
    EXPECT_EQ(QApplication::activeWindow(), taxes.data());
    TypeWhereTheSystemSends(w, QStringLiteral("importar cliente \r"));
    ASSERT_FALSE(taxes.isNull());
    EXPECT_EQ(w->CurrentChild(), taxes.data());
    EXPECT_TRUE(taxes->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("importar cliente "));

    // Keys that reach the main window itself press none of its toolbar buttons.
    QApplication::setActiveWindow(w);
    for (QToolButton *button : w->ToolBar1->findChildren<QToolButton *>())
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << button->objectName().toStdString();
    TypeWhereTheSystemSends(w, QStringLiteral("i \r\t \r"));
    EXPECT_EQ(w->CurrentChild(), taxes.data());
    EXPECT_TRUE(taxes->isVisible());
}

TEST_F(MainMenuTest, VisibilityRules)
{
    EXPECT_TRUE(TfrmMainMenu::LoteFaturasVisible(QStringLiteral("1.10")));
    EXPECT_TRUE(TfrmMainMenu::LoteFaturasVisible(QStringLiteral("1.1")));
    EXPECT_TRUE(TfrmMainMenu::LoteFaturasVisible(QStringLiteral("1.06")));
    EXPECT_FALSE(TfrmMainMenu::LoteFaturasVisible(QStringLiteral("1.05")));
    EXPECT_FALSE(TfrmMainMenu::LoteFaturasVisible(QString()));

    LogIn(1, QStringLiteral("ADMIN"), true);
    TfrmMainMenu *w = Window();
    QAction *grupos = w->Item(QStringLiteral("Ferramentas/Definir Grupos para Autorização de Impostos..."));
    ClsDBDataModule->SetParamFor(QStringLiteral("USA_GRUPO_AUT"), QStringLiteral("F"), QString(), QStringLiteral("8"));
    w->AjustarMenuGrupoAutorizacao();
    EXPECT_FALSE(grupos->isVisible());
    ClsDBDataModule->SetParamFor(QStringLiteral("USA_GRUPO_AUT"), QStringLiteral("T"), QString(), QStringLiteral("8"));
    w->AjustarMenuGrupoAutorizacao();
    EXPECT_TRUE(grupos->isVisible());
    ClsDBDataModule->CmSQLGlobals()->SetIsSupervisor(false);
    w->AjustarMenuGrupoAutorizacao();
    EXPECT_FALSE(grupos->isVisible());

    QAction *lote = w->Item(QStringLiteral("Arquivos/Visualizar Lote Faturas..."));
    w->AjustarMenuLoteFaturas();
    EXPECT_FALSE(lote->isVisible()); // no FATURA.SQL row
    Exec(QStringLiteral("insert into VERSAO (ID, SCRIPT, NUMERO) values (77, 'FATURA.SQL', '1.10')"));
    w->AjustarMenuLoteFaturas();
    EXPECT_TRUE(lote->isVisible());

    EXPECT_EQ(TfrmMainMenu::ServicesAddress(QStringLiteral("12.345.678/0001-90")),
              TfrmMainMenu::ServicesPage() + QStringLiteral("?cnpj=12.345.678%2F0001-90"));
}

} // namespace
} // namespace tarvix::test

#include "main_menu_test.moc"
