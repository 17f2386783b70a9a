/*
 * Drives TMainBackground with its outside effects replaced by lambdas that count calls or record
 * arguments. A test sends a window message, which travels through FakeMainWindow::event to
 * WindowMessage, or calls a method directly, and then checks the pop-ups, the button text and the
 * counters. Pages that would open in a browser land in the fixture's list of addresses instead.
 * The real request code runs against a local HTTP server in one test, and the update check runs in
 * another, where it is switched on before the form is shown.
 */
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include "startup/background/main_background.h"
#include "startup/pdfprinter/companion_programs.h"
#include "startup/popup/cm_msn_popup.h"
#include "support/local_http_server.h"
#include "startup/support/startup_fixtures.h"
#include "support/message_script.h"
#include "support/temp_dir.h"

namespace tarvix {
namespace {

// A stand-in for the main window: forwards its window messages as TfrmMainMenu does.
class FakeMainWindow : public QWidget {
public:
    // Null until the fixture has built the object, so events that reach the window earlier go
    // straight to QWidget.
    TMainBackground *background = nullptr;

protected:
    bool event(QEvent *e) override
    {
        // The event counts as handled when WindowMessage returns true. Ordinary Qt events and
        // refused messages fall through to QWidget::event.
        if (const auto *m = AsWindowMessage(e); m && background && background->WindowMessage(*m))
            return true;
        return QWidget::event(e);
    }
};

struct BackgroundFixture : ::testing::Test {
    BackgroundFixture()
    {
        background = new TMainBackground(&window);
        window.background = background;
        // Off before any FormShow, so showing the form in the other tests does not start the
        // update check.
        background->SetUpdateCheckEnabled(false);
        // Returns a copy of the fixture's options as they are at the moment of the call, so a test
        // can still change them before the action that reads them.
        background->ReadOptions = [this] { return options; };
        background->OpenPage = [this](const QString &url) {
            opened << url;
            return true;
        };
        background->SetUploadButton(&button);
        // A fixed screen of 1024 by 740 with the bar at the bottom keeps the pop-up positions
        // independent of the machine running the tests.
        for (TCmMSNPopUp *p : {background->MSNPopup(), background->MSNPopUpNotEmailProtocolo()})
            p->SetScreenProbe({[] { return kEdgeBottom; }, [] { return QRect(0, 0, 1024, 740); }});
        options.PortalAddress = "https://portal.exemplo.com.br";
    }
    // The destructor body runs before the members are destroyed, so objects released with
    // deleteLater go while the window still exists.
    ~BackgroundFixture() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void Send(int msg, qintptr wParam) { SendWindowMessage(&window, msg, wParam); }

    FakeMainWindow window;
    QPushButton button;
    TMainBackground *background;
    TBackgroundOptions options;
    QStringList opened;
};

TEST_F(BackgroundFixture, UploadQueueMessageShowsOrClosesTheQueue)
{
    int shows = 0, closes = 0;
    background->ShowUploadQueue = [&] { ++shows; };
    background->CloseUploadQueue = [&] { ++closes; };
    EXPECT_EQ(button.text(), "[Mostrar]");

    // The button posts 1 while it reads "[Mostrar]", then 0.
    background->SpeedButtonUpClick();
    // The click posts its message rather than handling it at once, so the queue has to be
    // delivered before the counter and the caption change.
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(button.text(), "[Esconder]");
    background->SpeedButtonUpClick();
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(button.text(), "[Mostrar]");

    Send(WindowMessage::UploadQueue, 2); // any other value: nothing
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(button.text(), "[Mostrar]");
}

TEST_F(BackgroundFixture, BounceCountShowsThePopupAndItsClickOpensTheList)
{
    TCmMSNPopUp *popup = background->MSNPopup();
    EXPECT_EQ(popup->TimeOut, 40);
    EXPECT_EQ(popup->Height, 148);
    EXPECT_EQ(popup->GradientColor1, QColor(Qt::white));
    EXPECT_EQ(popup->GradientColor2, QColor(153, 204, 255));
    EXPECT_EQ(popup->Options, msnCascadePopups | msnAllowScroll);

    Send(WindowMessage::BouncedEmails, 0);
    EXPECT_EQ(popup->ShowingCount(), 0);

    // Reads the options, which supply the portal address that the click needs further down.
    background->FormShow();
    Send(WindowMessage::BouncedEmails, 3);
    ASSERT_EQ(popup->ShowingCount(), 1);
    EXPECT_EQ(popup->Title, "Emails \rbloqueados\rna Nuvem");
    EXPECT_EQ(popup->Text, "\rVocê possui (3) email(s) bloqueado(s) na nuvem.\r\rClique aqui para visualizar os emails "
                           "bloqueados...");
    // Calls the handler directly, so no mouse event or on-screen window is needed.
    popup->OnClick(popup);
    EXPECT_EQ(opened, QStringList{"https://portal.exemplo.com.br/tvx_lista_bounce.php"});

    // No portal address: nothing opens.
    opened.clear();
    TMainBackground other(&window);
    // Shares the recording lambda, so a page opened by this second object would show up in the
    // same list.
    other.OpenPage = background->OpenPage;
    other.AbrirListaBounce();
    EXPECT_TRUE(opened.isEmpty());
}

// Each pop-up's text lies below its title of three or four lines, whole and inside the window,
// and a second pop-up stands above the first, however tall each grew.
TEST_F(BackgroundFixture, PopupTextsStandBelowTheirTitlesWhole)
{
    background->FormShow();
    // With the search reported as open, the protocol pop-up would not appear and the count of
    // three windows would fail.
    background->IsProtocolSearchOpen = [] { return false; };
    Send(WindowMessage::BouncedEmails, 12345);
    Send(WindowMessage::UnsentProtocols, 7);
    Send(WindowMessage::BouncedEmails, 3);
    QList<TfrmMSNPopUp *> windows = background->MSNPopup()->Windows() + background->MSNPopUpNotEmailProtocolo()->Windows();
    ASSERT_EQ(windows.size(), 3);
    for (TfrmMSNPopUp *w : windows) {
        const QLabel *title = w->TitleLabel();
        const QLabel *text = w->TextLabel();
        SCOPED_TRACE(title->text().toStdString());
        // Label geometry is relative to its window, so the frame starts at 0,0. The final size is
        // used because a pop-up may still be scrolling into place.
        const QRect inside(QPoint(), w->FinalGeometry().size());
        // Lines are newlines plus one: a title with two newlines needs at least three times the
        // font height.
        EXPECT_GE(title->geometry().height(), title->fontMetrics().height() * int(title->text().count(QLatin1Char('\n')) + 1));
        EXPECT_TRUE(inside.contains(title->geometry())) << title->geometry().right() << " > " << inside.right();
        EXPECT_TRUE(inside.contains(text->geometry()));
        // QRect::bottom() is the last row inside the rectangle. A title at y 10 with height 30 has
        // bottom 39, so the text may start at 40.
        EXPECT_GE(text->y(), title->geometry().bottom() + 1) << "the text over the title";
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "the text cut";
    }
    const QList<TfrmMSNPopUp *> bounces = background->MSNPopup()->Windows();
    ASSERT_EQ(bounces.size(), 2);
    EXPECT_FALSE(bounces[0]->FinalGeometry().intersects(bounces[1]->FinalGeometry()));
}

TEST_F(BackgroundFixture, ProtocolPopupOnlyWhileTheSearchWindowIsClosed)
{
    bool searchOpen = true;
    QList<int> checked;
    bool permitted = false;
    int openedSearch = 0;
    background->IsProtocolSearchOpen = [&] { return searchOpen; };
    background->CheckUserPermission = [&](int routine) {
        checked << routine;
        return permitted;
    };
    background->OpenProtocolSearch = [&] { ++openedSearch; };
    TCmMSNPopUp *popup = background->MSNPopUpNotEmailProtocolo();

    Send(WindowMessage::UnsentProtocols, 1);
    EXPECT_EQ(popup->ShowingCount(), 0);
    searchOpen = false;
    // Search closed but a count of zero: both conditions must hold before the pop-up shows.
    Send(WindowMessage::UnsentProtocols, 0);
    EXPECT_EQ(popup->ShowingCount(), 0);
    Send(WindowMessage::UnsentProtocols, 2);
    ASSERT_EQ(popup->ShowingCount(), 1);
    EXPECT_EQ(popup->Title, "Existem\re-Protocolos\rnão notificados\rna Nuvem");
    EXPECT_EQ(popup->Text, "\rClique aqui para visualizá-los...");

    // The click checks routine 4 first; with the window open meanwhile it does nothing.
    popup->OnClick(popup);
    EXPECT_EQ(checked, QList<int>{4});
    EXPECT_EQ(openedSearch, 0);
    permitted = true;
    popup->OnClick(popup);
    EXPECT_EQ(openedSearch, 1);
    searchOpen = true;
    popup->OnClick(popup);
    // Still two entries, from the denied and the permitted click: the open search window stops the
    // third click before the permission is checked.
    EXPECT_EQ(checked.size(), 2);
    EXPECT_EQ(openedSearch, 1);
}

TEST_F(BackgroundFixture, OtherMessagesAreLeftToTheForm)
{
    TWindowMessageEvent retitle(WindowMessage::Retitle, 0);
    // The false result is what lets the window pass the message on to its own handling.
    EXPECT_FALSE(background->WindowMessage(retitle));
}

TEST_F(BackgroundFixture, FormShowReadsTheOptionsAndStartsTheChecksOnce)
{
    int bounce = 0, protocol = 0;
    QString seen;
    background->StartBounceCheck = [&](const TBackgroundOptions &o) {
        ++bounce;
        seen = o.PortalAddress;
    };
    background->StartProtocolSignatureCheck = [&](const TBackgroundOptions &) { ++protocol; };
    background->FormShow();
    // A second show must not start either check again, hence the counts of one below.
    background->FormShow();
    EXPECT_EQ(bounce, 1);
    EXPECT_EQ(protocol, 1);
    EXPECT_EQ(seen, options.PortalAddress);
    EXPECT_EQ(background->Options().PortalAddress, options.PortalAddress);
}

TEST_F(BackgroundFixture, MobileMessagesPageNeedsTheKeyFromThePortal)
{
    background->UserId = [] { return 42; };
    QString postedTo;
    QList<QPair<QString, QString>> postedFields;
    QByteArray reply;
    background->PostForm = [&](const QString &url, const QList<QPair<QString, QString>> &fields) {
        postedTo = url;
        postedFields = fields;
        // This reply value makes the post throw, as a failed connection would.
        if (reply == "fail")
            throw std::runtime_error("sem rede");
        return reply;
    };

    // Two keys, of which the first is used. Its space and ampersand must be encoded, giving
    // ab%20c%26d, or the ampersand would end the parameter early.
    reply = "<html><key>ab c&d</key><key>second</key></html>";
    background->AbrirMensagensCelular();
    EXPECT_EQ(postedTo, "https://portal.exemplo.com.br/tvx_lista_mensagens_cel.php");
    const QList<QPair<QString, QString>> expected = {
        {"method", "getkey"}, {"chave", "https://portal.exemplo.com.br"}, {"usuarioid", "42"}};
    EXPECT_EQ(postedFields, expected);
    EXPECT_EQ(opened, QStringList{"https://portal.exemplo.com.br/tvx_lista_mensagens_cel.php?key=ab%20c%26d&method=list"});

    opened.clear();
    // No key element, an empty key and a failed post all open nothing, and the exception does not
    // reach the caller.
    for (const QByteArray &r : {QByteArray("<html>no key</html>"), QByteArray("<key></key>"), QByteArray("fail")}) {
        reply = r;
        background->AbrirMensagensCelular();
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(BackgroundFixture, MobileMessagesKeyOverRealHttp)
{
    test::LocalHttpServer server;
    server.SetReply(200, "<r><key>K123</key></r>");
    // PostForm stays unset here, so the object's own request code contacts the server at this
    // address.
    options.PortalAddress = QString::fromLatin1(server.BaseUrl());
    background->UserId = [] { return 7; };
    background->AbrirMensagensCelular();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], options.PortalAddress + "/tvx_lista_mensagens_cel.php?key=K123&method=list");
    ASSERT_EQ(server.RequestCount(), 1);
    const QByteArray request = server.Requests()[0];
    EXPECT_TRUE(request.startsWith("POST /tvx_lista_mensagens_cel.php HTTP/1.1"));
    EXPECT_TRUE(request.contains("multipart/form-data"));
    // In a multipart body a blank line separates a part's headers from its value.
    EXPECT_TRUE(request.contains("name=\"method\"\r\n\r\ngetkey"));
    EXPECT_TRUE(request.contains("name=\"usuarioid\"\r\n\r\n7"));
}

TEST_F(BackgroundFixture, SuggestionPageGetsTheOfficeDataEncoded)
{
    background->SetSuggestionPage("https://www.exemplo.com.br/sugestao.php");
    background->ReadOfficeContact = [] {
        return TOfficeContact{"Contábil A&B Ltda", "a+b@x.com.br", "(11) 5555-0000", "12345678000199"};
    };
    background->EnviarSugestao();
    ASSERT_EQ(opened.size(), 1);
    // Text is encoded as UTF-8 bytes, so á becomes %C3%A1. The plus in the email becomes %2B
    // because form decoding would turn a bare plus into a space.
    EXPECT_EQ(opened[0], "https://www.exemplo.com.br/sugestao.php?empresa=Cont%C3%A1bil%20A%26B%20Ltda"
                         "&email=a%2Bb%40x.com.br&telefone=%2811%29%205555-0000&documento=12345678000199");

    // A database error reaches the caller (the application's handler) and opens nothing.
    opened.clear();
    // The return type is spelled out because a lambda that just throws would otherwise be deduced
    // as returning void.
    background->ReadOfficeContact = []() -> TOfficeContact { throw std::runtime_error("banco"); };
    EXPECT_THROW(background->EnviarSugestao(), std::runtime_error);
    EXPECT_TRUE(opened.isEmpty());
}

TEST(PortalKey, FirstKeyElementGroupTwo)
{
    // The match stops at the first closing tag; a greedy one would return everything up to the
    // last.
    EXPECT_EQ(ExtractPortalKey("<key>a</key><key>b</key>"), "a");
    // The content may span lines and comes back untrimmed.
    EXPECT_EQ(ExtractPortalKey("x<key>\nmulti\n</key>"), "\nmulti\n");
    EXPECT_EQ(ExtractPortalKey("<chave>a</chave>"), "");
}

TEST_F(BackgroundFixture, UpdateThreadRunsFromFormShowAndEndsQuietlyWithoutUpdater)
{
    test::TempDir dir;
    // An empty folder, so the check finds no updater to run.
    SetCompanionProgramFolder(dir.Path());
    int terminated = 0;
    background->TerminateProgram = [&] { ++terminated; };
    background->SetUpdateCheckEnabled(true);
    // Attached before FormShow so that the signal cannot be missed.
    QSignalSpy finished(background, &TMainBackground::UpdateCheckFinished);
    test::ScriptedMessages boxes;
    background->FormShow();
    ASSERT_TRUE(test::WaitFor([&] { return finished.count() > 0; }, 10000));
    EXPECT_EQ(terminated, 0);
    EXPECT_FALSE(background->UpdateStarted());
    // The folder is set through a free function and outlives the fixture, so it is put back for
    // later tests.
    SetCompanionProgramFolder({});
}

} // namespace
} // namespace tarvix
