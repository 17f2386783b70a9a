/*
 * Checks where notification popups are placed, how they slide in and out, what a click on them
 * triggers and when they are freed. A screen probe supplies the taskbar edge and a fixed work
 * area, so the expected rectangles do not depend on the real desktop. The sliding tests call the
 * tick methods themselves instead of waiting for timers. A closed window leaves ShowingCount
 * before its object is deleted, so tests send the DeferredDelete events by hand before they expect
 * a QPointer to be null.
 */
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "startup/popup/cm_msn_popup.h"
#include "startup/support/window_walk.h"

namespace tarvix {
namespace {

const QRect kWork(0, 0, 1024, 740); // a 28-pixel taskbar below

struct PopupFixture : ::testing::Test {
    PopupFixture()
    {
        popup.Width = 148;
        popup.Height = 148;
        // The lambda reads edge at the time of the call, so a test can move the taskbar between
        // two popups by assigning the member.
        popup.SetScreenProbe({[this] { return edge; }, [] { return kWork; }});
    }
    // The destructor body runs before the members are destroyed, so windows waiting for deletion
    // are freed while popup still exists.
    ~PopupFixture() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Declared before popup and therefore destroyed after it, so the probe's captured edge stays
    // valid for the whole life of popup.
    int edge = kEdgeBottom;
    TCmMSNPopUp popup;
};

TEST(MSNPopUp, ConstructionValues)
{
    TCmMSNPopUp p;
    EXPECT_EQ(p.Text, "text");
    EXPECT_EQ(p.Title, "title");
    EXPECT_EQ(p.TimeOut, 10);
    EXPECT_EQ(p.Width, 148);
    EXPECT_EQ(p.Height, 121);
    EXPECT_EQ(p.ScrollSpeed(), 9);
    EXPECT_EQ(p.GradientColor1, QColor(153, 204, 255));
    EXPECT_EQ(p.Options, msnAutoOpenURL | msnCascadePopups | msnAllowScroll | msnAllowHyperlink);
    EXPECT_EQ(p.PopupStartX, 16);
    EXPECT_EQ(p.PopupStartY, 2);
    EXPECT_TRUE(p.TitleFont.bold());
    EXPECT_TRUE(p.HoverFont.underline());
    // The speed is clamped to 1..50: 80 becomes 50 and 0 becomes 1. A speed of 0 would never
    // finish a slide.
    p.SetScrollSpeed(80);
    EXPECT_EQ(p.ScrollSpeed(), 50);
    p.SetScrollSpeed(0);
    EXPECT_EQ(p.ScrollSpeed(), 1);
}

TEST(MSNPopUp, TaskbarEdgeFromItsRectangle)
{
    // The left and top bars both start at 0,0, so the origin alone cannot tell them apart; their
    // shape can, 40 by 768 against 1024 by 30.
    struct Case {
        QRect taskbar;
        int edge;
    } cases[] = {
        {QRect(0, 0, 40, 768), kEdgeLeft},
        {QRect(0, 0, 1024, 30), kEdgeTop},
        {QRect(984, 0, 40, 768), kEdgeRight},
        {QRect(0, 738, 1024, 30), kEdgeBottom},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TaskbarEdgeFromRect(c.taskbar), c.edge) << c.edge;
}

TEST(MSNPopUp, GradientByIntegerMultiplyDivide)
{
    const QColor a(255, 255, 255), b(153, 204, 255);
    EXPECT_EQ(GradientColorAt(a, b, 0, 148), a);
    EXPECT_EQ(GradientColorAt(a, b, 148, 148), b);
    // 255 + (153 - 255) * 74 / 148 = 204, 255 + (204 - 255) * 74 / 148 = 229 (truncated toward 0)
    EXPECT_EQ(GradientColorAt(a, b, 74, 148), QColor(204, 230, 255));
    // Both quotients are 0 in integer division, so one row down the colour is still the first one.
    // Red first changes at row 2, where 204 / 148 gives 1.
    EXPECT_EQ(GradientColorAt(a, b, 1, 148), QColor(255 - 102 / 148, 255 - 51 / 148, 255));
}

TEST_F(PopupFixture, CascadesUpwardsTwoPixelsApartAboveABottomTaskbar)
{
    popup.Options = msnCascadePopups; // no scrolling: placed at full size at once
    ASSERT_TRUE(popup.ShowPopUp());
    ASSERT_TRUE(popup.ShowPopUp());
    const auto windows = popup.Windows();
    ASSERT_EQ(windows.size(), 2);
    const QRect first = windows[0]->FinalGeometry(), second = windows[1]->FinalGeometry();
    // This is left 860 and top 590. The second popup has an offset of 150, its height plus the
    // gap, and so lands at top 440.
    EXPECT_EQ(first, QRect(1024 - 148 - 16, 740 - 2 - 148, 148, 148));
    EXPECT_EQ(second.left(), first.left());
    // Top plus height is used because QRect::bottom() is one less: 440 + 148 = 588, and 590 - 588
    // = 2, while bottom() would give 587.
    EXPECT_EQ(first.top() - (second.top() + second.height()), 2);
    EXPECT_EQ(popup.ShowingCount(), 2);

    // The gradient runs from the first colour at the top to the second at the bottom.
    const QImage bg = windows[0]->Background().toImage();
    EXPECT_EQ(bg.pixelColor(5, 0), popup.GradientColor1);
    // Row 147 is the last of the 148 rows; position 148, which yields the second colour itself, is
    // one past the image.
    EXPECT_EQ(bg.pixelColor(5, 147), GradientColorAt(popup.GradientColor1, popup.GradientColor2, 147, 148));
}

TEST_F(PopupFixture, WithoutCascadingEveryPopupTakesTheEdge)
{
    popup.Options = {};
    popup.ShowPopUp();
    popup.ShowPopUp();
    const auto windows = popup.Windows();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0]->FinalGeometry(), windows[1]->FinalGeometry());
}

TEST_F(PopupFixture, ATaskbarThatMovedRestartsTheCascade)
{
    popup.Options = msnCascadePopups;
    popup.ShowPopUp();
    popup.ShowPopUp();
    // The two popups already up were stacked from the bottom edge. After the move they no longer
    // count: the new one gets offset 0, two pixels below the top, and ShowingCount starts again at
    // 1.
    edge = kEdgeTop;
    ASSERT_TRUE(popup.ShowPopUp());
    EXPECT_EQ(popup.ShowingCount(), 1);
    const auto windows = popup.Windows();
    EXPECT_EQ(windows.last()->FinalGeometry(), QRect(1024 - 148 - 16, 2, 148, 148));
    EXPECT_EQ(windows.last()->Offset(), 0);
}

TEST_F(PopupFixture, PlacesByEdgeAndRefusesWhenThereIsNoRoom)
{
    popup.Options = msnCascadePopups;
    edge = kEdgeLeft;
    popup.ShowPopUp();
    EXPECT_EQ(popup.Windows().last()->FinalGeometry(), QRect(16, 740 - 2 - 148, 148, 148));

    // Bottom edge: 740 - offset - 148 - 2 must stay at or above 0; four fit (offsets 0..450).
    TCmMSNPopUp other;
    // A separate object keeps the popup shown above out of the count. The offsets grow by 150: at
    // 450 the top is 740 - 450 - 148 - 2 = 140, but at 600 it would be -10, so the fifth is
    // refused.
    other.Width = other.Height = 148;
    other.Options = msnCascadePopups;
    other.SetScreenProbe({[] { return kEdgeBottom; }, [] { return kWork; }});
    int shown = 0;
    // The limit of 10 ends the loop if a refusal never comes; a refused popup is not counted.
    while (other.ShowPopUp() && shown < 10)
        ++shown;
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(other.ShowingCount(), 4);
}

TEST_F(PopupFixture, SlidesInStaysForItsTimeOutAndSlidesBack)
{
    popup.TimeOut = 40;
    popup.Options = msnAllowScroll;
    ASSERT_TRUE(popup.ShowPopUp());
    TfrmMSNPopUp *w = popup.Windows().first();
    const QRect final = w->FinalGeometry();
    EXPECT_TRUE(w->Scrolling());
    // The window starts as a one-pixel strip at 738, directly below its final rectangle, which
    // spans 590 to 737.
    EXPECT_EQ(w->geometry().height(), 1);
    EXPECT_EQ(w->geometry().top(), final.top() + final.height());

    int ticks = 0;
    while (w->Scrolling() && ticks < 100) {
        // Ticking by hand makes the count exact, since this loop runs no events through which a
        // timer could add steps of its own.
        w->ScrollTick();
        ++ticks;
        EXPECT_EQ(w->geometry().bottom(), final.bottom()); // grows upwards from the edge
    }
    // From height 1 there are 147 pixels to grow, 9 a tick. Adding 8 before dividing rounds up:
    // 155 / 9 = 17, the last tick being shorter and stopping at the final height.
    EXPECT_EQ(ticks, (148 - 1 + 8) / 9);
    EXPECT_EQ(w->geometry(), final);
    EXPECT_TRUE(w->ExitTimer().isActive());
    // TimeOut is in seconds and the timer in milliseconds, so 40 becomes 40000. ExitTick is then
    // called directly to avoid that wait.
    EXPECT_EQ(w->ExitTimer().interval(), 40000);

    w->ExitTick();
    EXPECT_FALSE(w->ExitTimer().isActive());
    EXPECT_TRUE(w->ScrollingDown());
    // The window closes itself at the end of the slide, so the loop tests the guard before each
    // use of the pointer.
    QPointer<TfrmMSNPopUp> guard(w);
    for (int i = 0; i < 100 && guard && guard->ScrollingDown(); ++i)
        guard->ScrollDownTick();
    EXPECT_EQ(popup.ShowingCount(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(PopupFixture, ClicksCallTheEventsAndClose)
{
    popup.Options = msnCascadePopups | msnAllowHyperlink | msnAutoOpenURL;
    popup.URL = "https://exemplo.com.br/x";
    int clicks = 0;
    QStringList urls, opened;
    popup.OnClick = [&](QObject *) { ++clicks; };
    popup.OnURLClick = [&](QObject *, const QString &url) { urls << url; };
    // Standing in for the page opener, this records the address so that no browser is started.
    popup.OpenPage = [&](const QString &url) { opened << url; return true; };

    // Left click on the text: the hyperlink.
    popup.ShowPopUp();
    TfrmMSNPopUp *w = popup.Windows().first();
    QTest::mouseClick(w->TextLabel(), Qt::LeftButton);
    EXPECT_EQ(urls, QStringList{"https://exemplo.com.br/x"});
    EXPECT_EQ(opened, QStringList{"https://exemplo.com.br/x"});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(popup.ShowingCount(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Any button released on the picture: OnClick.
    popup.ShowPopUp();
    w = popup.Windows().first();
    // The hyperlink options are still on, so it is the place clicked, picture or text, that
    // decides between OnClick and the link.
    QTest::mouseClick(w->GradientImage(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(popup.ShowingCount(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Without hyperlinks a click on the text is a plain click; a handler that closes the window
    // itself only hides it, and it is freed once the handler returns.
    popup.Options = msnCascadePopups;
    popup.ShowPopUp();
    w = popup.Windows().first();
    QPointer<TfrmMSNPopUp> guard(w);
    // The window is still handling the mouse event while this runs. Deleting it here would return
    // into a destroyed object, so ClosePopup hides it and ShowingCount stays at 1 until the
    // handler is done.
    popup.OnClick = [&](QObject *) {
        ++clicks;
        guard->ClosePopup();
        EXPECT_FALSE(guard->isVisible());
        EXPECT_EQ(popup.ShowingCount(), 1);
    };
    QTest::mouseClick(w->TextLabel(), Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(popup.ShowingCount(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(PopupFixture, TitleAndTextBreakAtCarriageReturns)
{
    popup.Options = {};
    popup.Title = "Emails \rbloqueados\rna Nuvem";
    popup.ShowPopUp();
    TfrmMSNPopUp *w = popup.Windows().first();
    // Each carriage return becomes a newline, which QLabel breaks at; the blank before the first
    // one is kept.
    EXPECT_EQ(w->TitleLabel()->text(), "Emails \nbloqueados\nna Nuvem");
    EXPECT_EQ(w->TitleLabel()->x(), 8); // no icon: the title moves left
    EXPECT_TRUE(w->TitleLabel()->font().bold());
}

// The popups the main window shows, with their own titles and messages at their longest counts:
// no text over another, none cut.
TEST(MSNPopUp, TheMainWindowsPopupsDrawTheirMessagesBelowTheirTitles)
{
    const struct {
        const char *title;
        const char *text;
    } cases[] = {
        {"Emails \rbloqueados\rna Nuvem",
         "\rVocê possui (12345) email(s) bloqueado(s) na nuvem.\r\rClique aqui para visualizar os emails bloqueados..."},
        {"Existem\re-Protocolos\rnão notificados\rna Nuvem",
         "\rClique aqui para visualizá-los..."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        // A new object for each case starts its cascade at offset 0, so the first message's window
        // cannot shift the second.
        TCmMSNPopUp shown; // as the main window sets its pop-ups up
        shown.Width = 148;
        shown.Height = 148;
        shown.Options = msnCascadePopups | msnAllowScroll;
        shown.TextAlignment = Qt::AlignHCenter;
        shown.PopupMarge = 2;
        shown.SetScreenProbe({[] { return kEdgeBottom; }, [] { return kWork; }});
        shown.Title = QString::fromUtf8(c.title);
        shown.Text = QString::fromUtf8(c.text);
        shown.ShowPopUp();
        TfrmMSNPopUp *w = shown.Windows().first();
        // Read once it has scrolled in: while it rises from the edge it is cut by the edge.
        for (int ticks = 0; w->Scrolling() && ticks < 1000; ++ticks)
            w->ScrollTick();
        // The loop above may also end at its tick limit, so this confirms the window is at full
        // size before its texts are measured.
        ASSERT_EQ(w->geometry(), w->FinalGeometry());
        // The findings are joined into one string and compared with an empty one, so a failure
        // prints what overlaps instead of a bare count.
        EXPECT_EQ(test::MenuWalkOverlaps(w).join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_EQ(test::MenuWalkCutTexts(w).join(QLatin1Char('\n')).toStdString(), "");
    }
}

} // namespace
} // namespace tarvix
