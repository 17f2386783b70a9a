/*
 * Checks the path from a message call to a box, then the box itself, then the text formatting and
 * the splash window. In the first tests a ScriptedMessages object answers in place of a user and
 * records each request, so what would be shown can be compared without a window. The layout tests
 * build real QMessageBox objects, show them without blocking, let Qt process its events, and only
 * then measure title, lines and widths. The measurements depend on that order, because the label
 * has its final size only after the box is laid out.
 */
#include <gtest/gtest.h>

#include <thread>

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTextLayout>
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
    // The show options filter by kind: a warning needs msWarning or msAll, while a question
    // appears even with msInformation alone and mkNone not even with msAll. An empty button set on
    // a question becomes Yes/No, and msRetryCancel turns a plain Ok into Retry/Cancel.
    // defaultButton is the position in the box counted from 1, so btNo is 2 and btCancel 3 in
    // Yes/No/Cancel. Rows that show nothing carry fillers in the last three columns, which are not
    // compared.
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
        // A new script for each row, so Shown() holds only what this row asked for.
        ScriptedMessages boxes;
        if (c.shown)
            boxes.Expect(QStringLiteral("texto"), BoxResult::Retry);
        const int result = OrvMessage(QStringLiteral("texto"), c.kind, c.buttons, c.def, c.show);
        SCOPED_TRACE(row++);
        if (!c.shown) {
            // -1 tells the caller that no box was shown, as opposed to any answer.
            EXPECT_EQ(result, -1);
            EXPECT_TRUE(boxes.Shown().isEmpty());
            continue;
        }
        // Retry is scripted even for boxes without such a button: the answer has to come back as
        // given, not be checked against the buttons.
        EXPECT_EQ(result, BoxResult::Retry);
        // Stops here when nothing was recorded, since first() must not be called on an empty list.
        ASSERT_EQ(boxes.Shown().size(), 1);
        const MessageBoxRequest r = boxes.Shown().first();
        // No caption is passed in, so this one is supplied by OrvMessage itself.
        EXPECT_EQ(r.Caption, QStringLiteral("Dravemont"));
        EXPECT_EQ(r.Icon, c.icon);
        EXPECT_EQ(r.Buttons, c.box);
        EXPECT_EQ(r.DefaultButton, c.defaultButton);
    }
}

TEST(OrvMessage, RaiseErrorAndInvalidButtonsShowNothing)
{
    // Nothing is scripted, and the single check at the end covers all the calls in this test.
    ScriptedMessages boxes;
    try {
        OrvMessage(QStringLiteral("Falhou"), mkError, {btOk}, btOk, {msAll}, true);
        ADD_FAILURE();
    } catch (const EOrvException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Falhou"));
    }
    // With raising on, the show options choose the exception: an error they include throws
    // EOrvException with the text, one they leave out throws EAbort.
    EXPECT_THROW(OrvMessage(QStringLiteral("Falhou"), mkError, {btOk}, btOk, {msInformation}, true), EAbort);
    // Raising applies to errors only.
    EXPECT_EQ(OrvMessage(QStringLiteral("Aviso"), mkWarning, {btOk}, btOk, {msInformation}, true), -1);
    // The empty set is refused here although a question accepts it. The kind is a warning with
    // msAll, so the buttons are the only reason for no box.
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
    // The scripted texts are fragments of the full messages, written in the order of the two calls
    // below.
    boxes.Expect(QStringLiteral("deseja tentar novamente"), BoxResult::Yes)
        .Expect(QStringLiteral("Mensagem: tempo esgotado (42)"), BoxResult::Ok);
    EXPECT_EQ(OrvMessage(QStringLiteral("Não foi possível conectar o banco de dados, deseja tentar novamente?"),
                         mkQuestion, {btYes, btNo}, btNo),
              BoxResult::Yes);
    EXPECT_EQ(OrvMessageFmt(QStringLiteral("Não foi possível realizar a consulta.\r\nMensagem: %s (%d)"),
                            {QStringLiteral("tempo esgotado"), 42}, mkError, {btOk}, btOk),
              BoxResult::Ok);
    // Index 1 is the second box; its text has both arguments filled in and the CRLF kept.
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
    // The main thread sits in join and runs no event loop meanwhile, so the answer must arrive
    // without its help. The join also orders the write to the plain int fromThread before the read
    // below.
    std::thread worker([&] { fromThread = ShowMessageBox(QStringLiteral("Atenção!"), QStringLiteral("Aviso da thread")); });
    worker.join();
    EXPECT_EQ(fromThread, BoxResult::Ok);
}

// A box is at least as wide as a window manager's title bar needs for its caption with the
// program's name after it, however short its text ("Login Incorreto." under "Tarvix" showed "T…").
TEST(MessageFacade, BoxIsWideEnoughForItsWholeTitle)
{
    // Has to be a named object: a temporary would be destroyed at the end of this statement,
    // before any box is built.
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
        // show() returns at once, where exec() would wait for a user; processing the events then
        // lets the box take its real size.
        box->show();
        QCoreApplication::processEvents();
        // An empty result means that nothing of the title was cut.
        EXPECT_EQ(test::CutWindowTitle(box.get()).toStdString(), "");
        // Rules out widening the box by padding its text.
        EXPECT_EQ(box->text(), request.Text) << "the text stays as it was";
        box->hide();
    }
}

// A long location wraps after its separators, never inside a folder's or a file's name; a date
// or a time in the same text stays whole.
TEST(MessageFacade, WrappableTextBreaksAfterSeparatorsButNotInsideADate)
{
    const QChar zw(0x200B);
    // zw marks each place where a line may break. The underscore inside the path gets none, while
    // those of the bare ORV_SCRIPT_TARVIX do. The dot before fdb gets none either, and the slashes
    // and the colon between digits in the date and time stay unmarked.
    const struct {
        const char *text;
        QString wrappable;
    } cases[] = {
        {"/dados/tarvix.fdb", QStringLiteral("/") + zw + QStringLiteral("dados/") + zw + QStringLiteral("tarvix.fdb")},
        {"servidor:/x_y", QStringLiteral("servidor:") + zw + QStringLiteral("/") + zw + QStringLiteral("x_y")},
        {"ORV_SCRIPT_TARVIX", QStringLiteral("ORV_") + zw + QStringLiteral("SCRIPT_") + zw + QStringLiteral("TARVIX")},
        {"cancelou em 16/12/2026 às 10:30.", QStringLiteral("cancelou em 16/12/2026 às 10:30.")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WrappableText(QString::fromUtf8(c.text)), c.wrappable) << c.text;
}

// The lines a box's text is laid out in, as its label draws them: the break marks left out and a
// kept blank as a blank.
QStringList BoxTextLines(const QMessageBox *box)
{
    // This is the object name Qt gives the text label inside a QMessageBox. If it is not found the
    // empty list fails the caller's check on the number of lines.
    const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!label)
        return {};
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    // Breaks inside a word only when the word does not fit on a line, so a name without enough
    // break protection shows up as split over two lines.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the start and length are read, because it decides how much
        // text the line takes.
        line.setLineWidth(label->contentsRect().width());
        // Start and length count positions in the label's text with its marks, so the piece is cut
        // out first and cleaned afterwards; cleaning first would shift the positions.
        lines << ReadableText(label->text().mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

// A box that names a file or a folder keeps each name whole on one line of its text, however long
// its path and whatever its name holds (blanks, hyphens, underscores, accents): the NFS-e
// refusal, a printout saved, a source table missing from its folder, a database location.
TEST(MessageFacade, ABoxNeverBreaksTheNameOfAFileOrAFolder)
{
    const struct {
        const char *text;
        QStringList names; // each whole on one line
    } cases[] = {
        {"O arquivo não foi carregado. Arquivo \"/home/escritorio/Documentos/Notas Fiscais de Serviço Tomados/"
         "NFSE_SERVICOS_TOMADOS_PREFEITURA_SAO_JOSE_DOS_CAMPOS_12_2026.csv\", linha 3: a linha tem um caractere de "
         "retorno (CR) sozinho no meio de um campo, que não é fim de linha neste arquivo; corrija o campo e carregue o "
         "arquivo de novo.",
         {"NFSE_SERVICOS_TOMADOS_PREFEITURA_SAO_JOSE_DOS_CAMPOS_12_2026.csv", "Notas Fiscais de Serviço Tomados"}},
        {"Arquivo \"/home/escritorio/Relatórios do Escritório/Conferência de Impostos - Dezembro de 2026 - "
         "Todos os Clientes.pdf\" gravado.",
         {"Conferência de Impostos - Dezembro de 2026 - Todos os Clientes.pdf", "Relatórios do Escritório"}},
        {"O arquivo \"CADASTRO_DE_CLIENTES_ATIVOS.DBF\" não foi encontrado em \"C:\\Program Files\\Sistemas "
         "Contábeis\\Dados das Empresas\\0001\".",
         {"CADASTRO_DE_CLIENTES_ATIVOS.DBF", "Program Files", "Sistemas Contábeis", "Dados das Empresas"}},
        {"Não foi possível conectar ao banco de dados servidor-escritorio:/var/lib/firebird/dados/"
         "TARVIX_ESCRITORIO_CONTABIL_MATRIZ.FDB: conexão recusada.",
         {"TARVIX_ESCRITORIO_CONTABIL_MATRIZ.FDB", "servidor-escritorio:"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        MessageBoxRequest request;
        request.Caption = QStringLiteral("Atenção!");
        request.Text = QString::fromUtf8(c.text);
        request.Icon = BoxIcon::Warning;
        const std::unique_ptr<QMessageBox> box = CreateMessageBox(request, nullptr);
        box->show();
        QCoreApplication::processEvents();
        const QStringList lines = BoxTextLines(box.get());
        // The text must really wrap, otherwise each name would be whole without proving anything.
        ASSERT_GT(lines.size(), 1);
        for (const QString &name : c.names) {
            // One line holding the complete name is enough; a name split over two lines is found
            // in neither.
            bool whole = false;
            for (const QString &line : lines)
                whole = whole || line.contains(name);
            EXPECT_TRUE(whole) << name.toStdString() << " broken in:\n" << lines.join(QLatin1Char('\n')).toStdString();
        }
        // Names must not be kept whole by making the box wider than the screen.
        EXPECT_TRUE(box->geometry().width() <= box->screen()->availableGeometry().width());
        box->hide();
    }
}

// A file's name longer than a box's line (121 characters, with or without blanks) cannot stay
// whole on one line: it breaks inside, at its underscores, blanks, hyphens and dots, or in a long
// run of letters, and every line of the box's text, laid out as its label lays it out, fits the
// label; the text read is the text given.
TEST(MessageFacade, ANameLongerThanTheBoxsLineBreaksInsideItAndNothingIsCut)
{
    // Three shapes of a long name: breakable at underscores, breakable at blanks, and a run of
    // letters with no natural break. The first two repeat pieces of 31 and 30 characters, so four
    // rounds give 124 and 120, and both are then cut to 117; with .csv each name has 121.
    QString underscored, blanks, letters;
    while (underscored.size() < 117)
        underscored += QStringLiteral("RETENCOES_IRRF_PIS_COFINS_CSLL_");
    while (blanks.size() < 117)
        blanks += QStringLiteral("Retenções de Serviços Tomados ");
    letters = QString(117, u'A');
    for (QString name : {underscored, blanks, letters}) {
        name = name.left(117) + QStringLiteral(".csv");
        ASSERT_EQ(name.size(), 121);
        SCOPED_TRACE(name.toStdString());
        MessageBoxRequest request;
        request.Caption = QStringLiteral("Atenção!");
        request.Text = QStringLiteral("O arquivo não foi carregado. Arquivo \"/home/escritorio/") + name +
                       QStringLiteral("\", linha 3: a linha tem um caractere de retorno (CR) sozinho no meio de um campo.");
        request.Icon = BoxIcon::Warning;
        const std::unique_ptr<QMessageBox> box = CreateMessageBox(request, nullptr);
        box->resize(800, box->height());
        box->show();
        QCoreApplication::processEvents();
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        // Whatever was put into the label to allow wrapping must be removable without a trace, so
        // that the text read is exactly the text requested.
        EXPECT_EQ(ReadableText(label->text()), request.Text);
        QTextLayout layout(label->text(), label->font());
        QTextOption option;
        // WordWrap, unlike the mode in BoxTextLines, does not break at arbitrary places. A run
        // without a usable break therefore sticks out past the line width and is caught below
        // instead of being split silently.
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        const qreal room = label->contentsRect().width();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(room);
            // The natural width is what the text really takes and can exceed the width set on the
            // line. Half a pixel is allowed for fractional font widths.
            EXPECT_LE(line.naturalTextWidth(), room + 0.5)
                << ReadableText(label->text().mid(line.textStart(), line.textLength())).toStdString();
        }
        layout.endLayout();
        // Measured with the window frame, which geometry() leaves out.
        EXPECT_LE(box->frameGeometry().width(), box->screen()->availableGeometry().width());
        box->hide();
    }
}

TEST(OrvFormat, ClassicFormatRules)
{
    // Width 5 pads 42 on the left with three blanks, -4 pads b on the right, .3 fills 5 with zeros
    // to 005, and %x writes capitals. %% uses up no argument, so six values serve seven
    // specifiers.
    EXPECT_EQ(OrvFormat(QStringLiteral("%s-%d-%5d|%-4s|%.3d|%x|%%"), {QStringLiteral("a"), 7, 42, QStringLiteral("b"), 5, 255}),
              QStringLiteral("a-7-   42|b   |005|FF|%"));
    // As a double, 2.675 is slightly below its decimal value, and rounding the binary value would
    // give 2,67; the expected 2,68 needs rounding on the decimal digits. %n adds dots between
    // thousands, and %m shows no currency sign here.
    EXPECT_EQ(OrvFormat(QStringLiteral("%.2f %n %m"), {2.675, 1234567.891, 10.0}), QStringLiteral("2,68 1.234.567,89 10,00"));
    // Indexes count from 0, and a plain specifier continues after the last index used: after %0:s
    // the next %s takes argument 1, which is y.
    EXPECT_EQ(OrvFormat(QStringLiteral("%1:s %0:s %s"), {QStringLiteral("x"), QStringLiteral("y")}), QStringLiteral("y x y"));
    EXPECT_EQ(OrvFormat(QStringLiteral("%g"), {0.5}), QStringLiteral("0,5"));
    // A wrong argument type, too few arguments and a lone percent sign all throw instead of giving
    // partial text.
    EXPECT_THROW(OrvFormat(QStringLiteral("%d"), {QStringLiteral("x")}), EConvertError);
    EXPECT_THROW(OrvFormat(QStringLiteral("%s %s"), {QStringLiteral("x")}), EConvertError);
    EXPECT_THROW(OrvFormat(QStringLiteral("%"), {}), EConvertError);
    try {
        RaiseOrvErrorFmt<EConvertError>(QStringLiteral("Campo %s inválido"), {QStringLiteral("CNPJ")});
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Campo CNPJ inválido"));
    }
    // Without a template argument the exception is EOrvException.
    EXPECT_THROW(RaiseOrvError(QStringLiteral("x")), EOrvException);
}

TEST(Splash, ShownThenFreedWithTheCursorRestored)
{
    // A QPointer turns null when its widget is destroyed, which is how the test sees the deletion.
    QPointer<QWidget> splash;
    ShowSplash(splash, [] { return new QWidget; });
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The pointer is checked right after this call with no event loop in between, so the widget
    // must be deleted at once; deleteLater would leave it set.
    HideSplash(splash);
    EXPECT_FALSE(splash);
    // The wait cursor set by the test itself must be gone too, so no override may remain on Qt's
    // cursor stack.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    HideSplash(splash); // twice is harmless
}
