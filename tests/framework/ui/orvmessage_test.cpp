#include <gtest/gtest.h>

#include <thread>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include "framework/ui/orvmessage.h"
#include "framework/util/orvexception.h"
#include "framework/util/splash.h"
#include "support/message_script.h"
#include "support/window_title.h"

using namespace tarvix;
using tarvix::test::ScriptedMessages;

TEST(OrvMessage, KindsShowOptionsAndButtonsGiveTheBox)
{
    const struct {
        TOrvMsgKind kind;
        TOrvDlgButtons buttons;
        TOrvDlgButton def;
        TOrvMsgShow show;
        bool shown;
        BoxIcon icon;
        BoxButtons box;
        int defaultButton;
    } cases[] = {
        {mkInformation, {btOk}, btOk, {msAll}, true, BoxIcon::Information, BoxButtons::Ok, 1},
        {mkWarning, {btOk}, btOk, {msInformation}, false, {}, {}, 0},
        {mkWarning, {btOk, btCancel}, btCancel, {msWarning}, true, BoxIcon::Warning, BoxButtons::OkCancel, 2},
        {mkError, {btOk}, btOk, {msAll}, true, BoxIcon::Error, BoxButtons::Ok, 1},
        {mkError, {btOk}, btOk, {msWarning}, false, {}, {}, 0},
        {mkQuestion, {}, btNo, {msInformation}, true, BoxIcon::Question, BoxButtons::YesNo, 2},
        {mkQuestion, {btYes, btNo}, btYes, {msAll}, true, BoxIcon::Question, BoxButtons::YesNo, 1},
        {mkQuestion, {btYes, btNo, btCancel}, btCancel, {msAll}, true, BoxIcon::Question, BoxButtons::YesNoCancel, 3},
        {mkQuestion, {btYes, btNo, btCancel}, btNo, {msAll}, true, BoxIcon::Question, BoxButtons::YesNoCancel, 2},
        {mkWarning, {btRetry}, btCancel, {msAll}, true, BoxIcon::Warning, BoxButtons::RetryCancel, 2},
        {mkWarning, {btOk}, btOk, {msWarning, msRetryCancel}, true, BoxIcon::Warning, BoxButtons::RetryCancel, 1},
        {mkNone, {btOk}, btOk, {msAll}, false, {}, {}, 0},
    };
    int row = 0;
    for (const auto &c : cases) {
        ScriptedMessages boxes;
        if (c.shown)
            boxes.Expect(QStringLiteral("texto"), BoxResult::Retry);
        const int result = OrvMessage(QStringLiteral("texto"), c.kind, c.buttons, c.def, c.show);
        SCOPED_TRACE(row++);
        if (!c.shown) {
            EXPECT_EQ(result, -1);
            EXPECT_TRUE(boxes.Shown().isEmpty());
            continue;
        }
        EXPECT_EQ(result, BoxResult::Retry);
        ASSERT_EQ(boxes.Shown().size(), 1);
        const MessageBoxRequest r = boxes.Shown().first();
        EXPECT_EQ(r.Caption, QStringLiteral("Dravemont"));
        EXPECT_EQ(r.Icon, c.icon);
        EXPECT_EQ(r.Buttons, c.box);
        EXPECT_EQ(r.DefaultButton, c.defaultButton);
    }
}

TEST(OrvMessage, RaiseErrorAndInvalidButtonsShowNothing)
{
    ScriptedMessages boxes;
    try {
        OrvMessage(QStringLiteral("Falhou"), mkError, {btOk}, btOk, {msAll}, true);
        ADD_FAILURE();
    } catch (const EOrvException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Falhou"));
    }
    EXPECT_THROW(OrvMessage(QStringLiteral("Falhou"), mkError, {btOk}, btOk, {msInformation}, true), EAbort);
    // Raising applies to errors only.
    EXPECT_EQ(OrvMessage(QStringLiteral("Aviso"), mkWarning, {btOk}, btOk, {msInformation}, true), -1);
    for (TOrvDlgButtons bad : {TOrvDlgButtons{}, TOrvDlgButtons{btYes}, TOrvDlgButtons{btCancel, btNo}}) {
        try {
            OrvMessage(QStringLiteral("x"), mkWarning, bad, btOk, {msAll});
            ADD_FAILURE();
        } catch (const EOrvException &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid TOrvDlgButtons param to OrvMessage"));
        }
    }
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

TEST(OrvMessage, ProgramCallsAndFormatting)
{
    ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("deseja tentar novamente"), BoxResult::Yes)
        .Expect(QStringLiteral("Mensagem: tempo esgotado (42)"), BoxResult::Ok);
    EXPECT_EQ(OrvMessage(QStringLiteral("Não foi possível conectar o banco de dados, deseja tentar novamente?"),
                         mkQuestion, {btYes, btNo}, btNo),
              BoxResult::Yes);
    EXPECT_EQ(OrvMessageFmt(QStringLiteral("Não foi possível realizar a consulta.\r\nMensagem: %s (%d)"),
                            {QStringLiteral("tempo esgotado"), 42}, mkError, {btOk}, btOk),
              BoxResult::Ok);
    EXPECT_EQ(boxes.Shown().at(1).Text, QStringLiteral("Não foi possível realizar a consulta.\r\nMensagem: tempo esgotado (42)"));
}

TEST(MessageFacade, PlainBoxesAndWorkerThreadsGoThroughTheResponder)
{
    ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("Excluir"), BoxResult::No).Expect(QStringLiteral("da thread"), BoxResult::Ok);
    // 4 Yes/No + 32 question + 256 second button as default.
    EXPECT_EQ(ApplicationMessageBox(QStringLiteral("Excluir o registro?"), QStringLiteral("Atenção"), 4 + 32 + 256),
              BoxResult::No);
    const MessageBoxRequest r = boxes.Shown().first();
    EXPECT_EQ(r.Caption, QStringLiteral("Atenção"));
    EXPECT_EQ(r.Icon, BoxIcon::Question);
    EXPECT_EQ(r.Buttons, BoxButtons::YesNo);
    EXPECT_EQ(r.DefaultButton, 2);

    int fromThread = 0;
    std::thread worker([&] { fromThread = ShowMessageBox(QStringLiteral("Atenção!"), QStringLiteral("Aviso da thread")); });
    worker.join();
    EXPECT_EQ(fromThread, BoxResult::Ok);
}

// A box is at least as wide as a window manager's title bar needs for its caption with the
// program's name after it, however short its text ("Login Incorreto." under "Tarvix" showed "T…").
TEST(MessageFacade, BoxIsWideEnoughForItsWholeTitle)
{
    const test::ProgramNameInTitles program(QStringLiteral("Tarvix"));
    const struct {
        const char *caption, *text;
        BoxIcon icon;
        BoxButtons buttons;
    } cases[] = {
        {"Tarvix", "Login Incorreto.", BoxIcon::None, BoxButtons::Ok},
        {"Erro ao adicionar um arquivo combinado.", "Arquivo combinado maior que o limite de 10,0Kb.", BoxIcon::Error,
         BoxButtons::Ok},
        {"Permissões de Usuários Clientes do Escritório", "Ok?", BoxIcon::Question, BoxButtons::YesNo},
        {"Atenção", "Não foi possível apagar esse arquivo no servidor web.", BoxIcon::Warning, BoxButtons::Ok},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        MessageBoxRequest request;
        request.Caption = QString::fromUtf8(c.caption);
        request.Text = QString::fromUtf8(c.text);
        request.Icon = c.icon;
        request.Buttons = c.buttons;
        const std::unique_ptr<QMessageBox> box = CreateMessageBox(request, nullptr);
        box->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(test::CutWindowTitle(box.get()).toStdString(), "");
        EXPECT_EQ(box->text(), request.Text) << "the text stays as it was";
        box->hide();
    }
}

// A long location wraps after its separators; a date or a time in the same text stays whole.
TEST(MessageFacade, WrappableTextBreaksAfterSeparatorsButNotInsideADate)
{
    const QChar zw(0x200B);
    const struct {
        const char *text;
        QString wrappable;
    } cases[] = {
        {"/dados/tarvix.fdb", QStringLiteral("/") + zw + QStringLiteral("dados/") + zw + QStringLiteral("tarvix.fdb")},
        {"servidor:/x_y", QStringLiteral("servidor:") + zw + QStringLiteral("/") + zw + QStringLiteral("x_") + zw +
                              QStringLiteral("y")},
        {"cancelou em 16/12/2026 às 10:30.", QStringLiteral("cancelou em 16/12/2026 às 10:30.")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WrappableText(QString::fromUtf8(c.text)), c.wrappable) << c.text;
}

TEST(OrvFormat, ClassicFormatRules)
{
    EXPECT_EQ(OrvFormat(QStringLiteral("%s-%d-%5d|%-4s|%.3d|%x|%%"), {QStringLiteral("a"), 7, 42, QStringLiteral("b"), 5, 255}),
              QStringLiteral("a-7-   42|b   |005|FF|%"));
    EXPECT_EQ(OrvFormat(QStringLiteral("%.2f %n %m"), {2.675, 1234567.891, 10.0}), QStringLiteral("2,68 1.234.567,89 10,00"));
    EXPECT_EQ(OrvFormat(QStringLiteral("%1:s %0:s %s"), {QStringLiteral("x"), QStringLiteral("y")}), QStringLiteral("y x y"));
    EXPECT_EQ(OrvFormat(QStringLiteral("%g"), {0.5}), QStringLiteral("0,5"));
    EXPECT_THROW(OrvFormat(QStringLiteral("%d"), {QStringLiteral("x")}), EConvertError);
    EXPECT_THROW(OrvFormat(QStringLiteral("%s %s"), {QStringLiteral("x")}), EConvertError);
    EXPECT_THROW(OrvFormat(QStringLiteral("%"), {}), EConvertError);
    try {
        RaiseOrvErrorFmt<EConvertError>(QStringLiteral("Campo %s inválido"), {QStringLiteral("CNPJ")});
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Campo CNPJ inválido"));
    }
    EXPECT_THROW(RaiseOrvError(QStringLiteral("x")), EOrvException);
}

TEST(Splash, ShownThenFreedWithTheCursorRestored)
{
    QPointer<QWidget> splash;
    ShowSplash(splash, [] { return new QWidget; });
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    HideSplash(splash);
    EXPECT_FALSE(splash);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    HideSplash(splash); // twice is harmless
}
