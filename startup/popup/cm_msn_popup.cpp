/*
 * Places, draws and animates small notification windows that slide out from the taskbar's side of
 * the screen. ShowPopUp finds the edge and work area, checks that another window fits and creates
 * one; the window's ShowPopup then lays out its contents and starts the first timer. From there
 * the window runs itself: slide in, wait, slide back, close, with a click closing it early. The
 * component and its windows share the list of open windows and their count, which WindowClosed
 * keeps up to date. The window reads its texts, fonts and options from the component, so it holds
 * a guarded pointer to it.
 */
#include "startup/popup/cm_msn_popup.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "framework/app/guarded_slots.h"
#include "framework/util/orvutils.h"
#include "forms/core/form.h"

namespace tarvix {

// Tells the edge from the corners alone. On a 1920x1080 screen at 0,0 with a 40-pixel bar, left is
// (0,0,40,1080), top is (0,0,1920,40) and bottom is (0,1040,1920,1080), where left < top; a bar at
// (1880,0,1920,1080) matches none of the tests and falls through to right.
int TaskbarEdgeFromRect(const QRect &r)
{
    // The shell's rectangle as left, top, right, bottom.
    const int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
    if (left == top && right < bottom)
        return kEdgeLeft;
    if (left == top && bottom < right)
        return kEdgeTop;
    if (left < top)
        return kEdgeBottom;
    return kEdgeRight;
}

QColor GradientColorAt(const QColor &from, const QColor &to, int pos, int extent)
{
    // Avoids a division by zero for an empty area.
    if (extent <= 0)
        return from;
    // The product is taken in 64 bits before dividing, and the division drops the fraction: from
    // 100 to 200 at 1 of 3 gives 133, and from 200 to 100 gives 167.
    auto channel = [&](int a, int b) { return a + int(qint64(b - a) * pos / extent); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()));
}

QColor ColorFromTColor(quint32 color)
{
    // Red is the low byte, so the default 16764057 (0xFFCC99) becomes red 153, green 204, blue
    // 255. The top byte is ignored.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// ---------------------------------------------------------------------------------------------
// The component

TCmMSNPopUp::TCmMSNPopUp(QObject *owner) : QObject(owner)
{
    HoverFont.setUnderline(true);
    TitleFont.setBold(true);
}

TCmMSNPopUp::~TCmMSNPopUp()
{
    for (const auto &w : windows_)
        delete w.data();
}

QList<TfrmMSNPopUp *> TCmMSNPopUp::Windows() const
{
    QList<TfrmMSNPopUp *> list;
    for (const auto &w : windows_)
        if (w)
            list << w.data();
    return list;
}

// Only mdActiveForm looks for a window; the other choices, and the case of no active window, use
// the primary screen. The result can be null when there is no screen, so callers must check it.
static QScreen *MonitorScreen(TMSNMonitor monitor)
{
    QWidget *window = nullptr;
    if (monitor == TMSNMonitor::mdActiveForm)
        window = QApplication::activeWindow();
    if (window && window->screen())
        return window->screen();
    return QGuiApplication::primaryScreen();
}

int TCmMSNPopUp::CurrentEdge() const
{
    if (probe_.Edge)
        return probe_.Edge();
    QScreen *screen = MonitorScreen(DefaultMonitor);
    if (!screen)
        return kEdgeUnknown;
    // The taskbar is the strip that the available area leaves out of the screen.
    const QRect g = screen->geometry(), a = screen->availableGeometry();
    // No strip is cut off, for example when the taskbar hides itself, so there is no edge to
    // report.
    if (a == g)
        return kEdgeUnknown;
    if (a.top() > g.top())
        return TaskbarEdgeFromRect(QRect(g.left(), g.top(), g.width(), a.top() - g.top()));
    if (a.left() > g.left())
        return TaskbarEdgeFromRect(QRect(g.left(), g.top(), a.left() - g.left(), g.height()));
    // QRect::right() and bottom() are the last pixel inside, hence the + 1 for the strip's start.
    // With a bottom bar, a 1080-high screen with 1040 available gives a strip at y 1040, 40 high.
    if (a.right() < g.right())
        return TaskbarEdgeFromRect(QRect(a.right() + 1, g.top(), g.right() - a.right(), g.height()));
    return TaskbarEdgeFromRect(QRect(g.left(), a.bottom() + 1, g.width(), g.bottom() - a.bottom()));
}

QRect TCmMSNPopUp::CurrentWorkArea() const
{
    if (probe_.WorkArea)
        return probe_.WorkArea();
    QScreen *screen = MonitorScreen(DefaultMonitor);
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

bool TCmMSNPopUp::ShowPopUp()
{
    const int edge = CurrentEdge();
    // A first call or a moved taskbar starts a new cascade at offset 0, even if windows from the
    // old edge are still open.
    if (!edgeSeen_ || edge != lastEdge_) {
        edgeSeen_ = true;
        lastEdge_ = edge;
        showing_ = 0;
    }
    const QRect work = CurrentWorkArea();
    const int right = work.left() + work.width(), bottom = work.top() + work.height();
    // The offset goes back to 0 only here, once no window is counted. Closing one window of
    // several leaves its gap unused, because offset_ keeps growing.
    if (showing_ == 0) {
        offset_ = 0;
    } else {
        bool room = true;
        switch (edge) {
        case kEdgeLeft: room = right >= offset_ + Width + PopupStartX; break;
        case kEdgeTop: room = bottom >= offset_ + Height + PopupStartY; break;
        case kEdgeRight: room = right - offset_ - Height - PopupStartY >= 0; break;
        // With a 1040-high work area and the default sizes, offsets go 0, 123, 246 and so on. The
        // eighth window, at 861, fits; a ninth at 984 would need 1040 - 984 - 121 - 2 = -67 and is
        // refused.
        case kEdgeBottom: room = bottom - offset_ - Height - PopupStartY >= 0; break;
        default: break;
        }
        if (!room)
            return false;
    }
    ++showing_;
    // A parent that is not a widget gives a null owner, and the pop-up then has no parent window.
    QWidget *owner = qobject_cast<QWidget *>(parent());
    auto *window = MakeWindow<TfrmMSNPopUp>(this, owner, edge, work, offset_);
    windows_ << window;
    // Must run before the next offset is worked out, since it sets the final geometry read there.
    // Without msnCascadePopups the offset stays 0 and windows cover one another.
    window->ShowPopup();
    // The next one above this one, which may have grown past Height for its title and text.
    offset_ = Options.testFlag(msnCascadePopups) ? offset_ + qMax(Height, window->FinalGeometry().height()) + PopupMarge
                                                 : 0;
    return true;
}

void TCmMSNPopUp::WindowClosed(TfrmMSNPopUp *window)
{
    // The count may already be 0, because ShowPopUp resets it on an edge change while older
    // windows are still open.
    if (showing_ > 0)
        --showing_;
    windows_.removeAll(window);
}

// ---------------------------------------------------------------------------------------------
// The window

namespace {
// Texts come with the classic carriage returns as line breaks.
QString DisplayText(QString text)
{
    // The pair is replaced first; otherwise "\r\n" would turn into two line breaks.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// A 3-pixel strip for the bottom edge of the window.
QPixmap StripPixmap()
{
    QPixmap strip(16, 3);
    QPainter p(&strip);
    p.fillRect(0, 0, 16, 1, QColor(90, 140, 220));
    p.fillRect(0, 1, 16, 2, QColor(40, 80, 170));
    return strip;
}
} // namespace

TfrmMSNPopUp::TfrmMSNPopUp(TCmMSNPopUp *component, QWidget *owner, int edge, const QRect &workArea, int offset)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      component_(component), edge_(edge), workArea_(workArea), offset_(offset)
{
    setObjectName(QStringLiteral("frmMSNPopUp"));
    // Together with WindowDoesNotAcceptFocus, this lets the pop-up appear without taking the
    // keyboard from the window the user is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);

    pnlBorder_ = new QFrame(this);
    pnlBorder_->setObjectName(QStringLiteral("pnlBorder"));
    static_cast<QFrame *>(pnlBorder_)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    static_cast<QFrame *>(pnlBorder_)->setLineWidth(2);
    imgGradient_ = new QLabel(pnlBorder_);
    imgGradient_->setObjectName(QStringLiteral("imgGradient"));
    imgMsn_ = new QLabel(pnlBorder_);
    imgMsn_->setObjectName(QStringLiteral("imgMsn"));
    // Stretches the 16-pixel-wide strip to the full width of the window.
    imgMsn_->setScaledContents(true);
    imgMsn_->setPixmap(StripPixmap());
    imgIcon_ = new QLabel(pnlBorder_);
    imgIcon_->setObjectName(QStringLiteral("imgIcon"));
    imgIcon_->move(3, 8);
    lblTitle_ = new QLabel(pnlBorder_);
    lblTitle_->setObjectName(QStringLiteral("lblTitle"));
    lblTitle_->move(48, 8);
    lblText_ = new QLabel(pnlBorder_);
    lblText_->setObjectName(QStringLiteral("lblText"));
    lblText_->setWordWrap(true);
    lblText_->setAttribute(Qt::WA_TranslucentBackground);
    lblText_->setMouseTracking(true);
    // These labels cover the window and receive the mouse events, so eventFilter handles hovering
    // and clicks for them.
    for (QWidget *w : {static_cast<QWidget *>(imgGradient_), static_cast<QWidget *>(imgIcon_),
                       static_cast<QWidget *>(lblTitle_), static_cast<QWidget *>(lblText_)})
        w->installEventFilter(this);

    tmrExit_.setInterval(10000);
    // One step each 25 ms: at the default speed of 9 pixels, growing from 1 to 121 pixels takes 14
    // steps, about 350 ms.
    tmrScroll_.setInterval(25);
    tmrScrollDown_.setInterval(25);
    ConnectGuarded(&tmrScroll_, &QTimer::timeout, this, &TfrmMSNPopUp::ScrollTick);
    ConnectGuarded(&tmrExit_, &QTimer::timeout, this, &TfrmMSNPopUp::ExitTick);
    ConnectGuarded(&tmrScrollDown_, &QTimer::timeout, this, &TfrmMSNPopUp::ScrollDownTick);
}

TfrmMSNPopUp::~TfrmMSNPopUp()
{
    // Covers a window destroyed without ClosePopup, such as with its owner; closed_ prevents a
    // second report to the component.
    if (!closed_ && component_)
        component_->WindowClosed(this);
}

void TfrmMSNPopUp::ApplyGeometry(const QRect &r)
{
    // The sliding steps work from this rectangle. The labels keep their full-size places inside
    // the border, so a partly slid window shows a cropped view.
    current_ = r;
    setGeometry(r);
    pnlBorder_->setGeometry(0, 0, r.width(), r.height());
}

void TfrmMSNPopUp::ShowPopup()
{
    const TCmMSNPopUp &c = *component_;
    // The title at the top, beside the icon; the text below it. The window grows past its set
    // size where the title's lines and the wrapped text need more, so that they never overlap.
    lblTitle_->setText(DisplayText(c.Title));
    lblTitle_->setFont(c.TitleFont);
    // Must follow the text and font, because the title's size decides the window's width and where
    // the text begins.
    lblTitle_->adjustSize();
    if (c.IconBitmap.isNull())
        lblTitle_->move(8, lblTitle_->y());
    // A title 120 wide at x 48 needs 48 + 120 + 6 = 174 pixels, so the default width of 148 gives
    // way.
    const int w = qMax(c.Width, lblTitle_->x() + lblTitle_->width() + 6);
    lblText_->setFont(c.Options.testFlag(msnSystemFont) ? QApplication::font() : c.Font);
    lblText_->setText(DisplayText(c.Text));
    lblText_->setAlignment(c.TextAlignment | Qt::AlignVCenter);
    lblText_->setCursor(c.TextCursor);
    const int textWidth = qMax(1, w - 15);
    lblText_->setFixedWidth(textWidth);
    // heightForWidth gives no positive value when the label has no width-dependent height; the
    // size hint is used then.
    const int textHeight = lblText_->heightForWidth(textWidth) > 0 ? lblText_->heightForWidth(textWidth)
                                                                   : lblText_->sizeHint().height();
    const int iconBottom = c.IconBitmap.isNull() ? 0 : c.IconTop + c.IconBitmap.height();
    const int textTop = qMax(lblTitle_->y() + lblTitle_->height(), iconBottom) + 4;
    constexpr int kStrip = 3;
    // With no icon and a title 16 high at y 8, the text starts at 28; a text 100 high then needs
    // 28 + 100 + 3 + 4 = 135, more than the default 121.
    const int h = qMax(c.Height, textTop + textHeight + kStrip + 4);
    const int right = workArea_.left() + workArea_.width(), bottom = workArea_.top() + workArea_.height();
    QPoint at;
    // The offset moves windows down from a top taskbar and up in the other cases. For a 1920x1040
    // area at 0,0 and the default size, the first window lands at (1756, 917) and the next at
    // (1756, 794).
    switch (edge_) {
    case kEdgeLeft: at = {workArea_.left() + c.PopupStartX, bottom - c.PopupStartY - h - offset_}; break;
    case kEdgeTop: at = {right - w - c.PopupStartX, workArea_.top() + c.PopupStartY + offset_}; break;
    default:
        // Right, bottom, and an unknown edge: the bottom-right corner of the work area.
        at = {right - w - c.PopupStartX, bottom - c.PopupStartY - h - offset_};
        break;
    }
    final_ = QRect(at, QSize(w, h));
    ApplyGeometry(final_);

    // Reads final_ for its size, so it must come after final_ is set.
    DrawBackground();
    imgGradient_->setGeometry(0, 0, w, h);
    imgGradient_->setPixmap(background_);
    imgMsn_->setGeometry(0, h - 3, w, 3);
    if (c.IconBitmap.isNull()) {
        imgIcon_->hide();
    } else {
        imgIcon_->setPixmap(c.IconBitmap);
        imgIcon_->setGeometry(c.IconLeft, c.IconTop, c.IconBitmap.width(), c.IconBitmap.height());
    }
    tmrExit_.setInterval(c.TimeOut * 1000);

    // The text: centred in the room below the title, in the hover font while the mouse is over it.
    const int textRoom = h - kStrip - textTop;
    lblText_->setGeometry((w - textWidth) / 2, textTop + (textRoom - textHeight) / 2, textWidth, textHeight);
    lblText_->raise();
    lblTitle_->raise();
    imgIcon_->raise();

    // Sliding starts as a one-pixel sliver at the taskbar's side, and ScrollTick starts the exit
    // timer once the window is full size. Without sliding, the waiting time starts at once.
    if (c.Options.testFlag(msnAllowScroll)) {
        QRect start = final_;
        switch (edge_) {
        case kEdgeLeft: start.setWidth(1); break;
        case kEdgeTop: start.setHeight(1); break;
        case kEdgeRight: start = QRect(final_.left() + w, final_.top(), 1, h); break;
        default: start = QRect(final_.left(), final_.top() + h, w, 1); break;
        }
        ApplyGeometry(start);
        tmrScroll_.start();
    } else {
        tmrExit_.start();
    }
    // Shown last, so that the window first appears at its starting geometry.
    show();
}

void TfrmMSNPopUp::DrawBackground()
{
    const TCmMSNPopUp &c = *component_;
    const int w = final_.width(), h = final_.height();
    background_ = QPixmap(qMax(1, w), qMax(1, h));
    background_.fill(Qt::white);
    QPainter p(&background_);
    if (c.BackgroundImage.isNull()) {
        if (c.GradientOrientation == TOrientation::mbVertical) {
            // The pass at y == h falls below the pixmap and is clipped, so the last visible row
            // stops just short of GradientColor2.
            for (int y = 0; y <= h; ++y) {
                p.setPen(GradientColorAt(c.GradientColor1, c.GradientColor2, y, h));
                p.drawLine(0, y, w, y);
            }
        } else {
            for (int x = 0; x <= w; ++x) {
                p.setPen(GradientColorAt(c.GradientColor1, c.GradientColor2, x, w));
                p.drawLine(x, 0, x, h);
            }
        }
        return;
    }
    switch (c.BackgroundDrawMethod) {
    // A picture smaller than the window leaves the white fill visible around it; dmFit stretches
    // it without keeping its proportions.
    case TMSNImageDrawMethod::dmActualSize: p.drawPixmap(0, 0, c.BackgroundImage); break;
    case TMSNImageDrawMethod::dmTile: p.drawTiledPixmap(0, 0, w, h, c.BackgroundImage); break;
    case TMSNImageDrawMethod::dmFit: p.drawPixmap(QRect(0, 0, w, h), c.BackgroundImage); break;
    }
}

void TfrmMSNPopUp::ScrollTick()
{
    if (!component_)
        return;
    const int step = component_->ScrollSpeed();
    QRect r = current_;
    bool full = false;
    switch (edge_) {
    case kEdgeLeft:
        r.setWidth(qMin(final_.width(), r.width() + step));
        full = r.width() >= final_.width();
        break;
    case kEdgeTop:
        r.setHeight(qMin(final_.height(), r.height() + step));
        full = r.height() >= final_.height();
        break;
    case kEdgeRight: {
        const int width = qMin(final_.width(), r.width() + step);
        // The far edge stays fixed while the near one moves, which is why the position is worked
        // out from final_. For the bottom case, a window ending at y 1038 and growing to 10 pixels
        // gets its top at 1028.
        r = QRect(final_.right() + 1 - width, r.top(), width, r.height());
        full = width >= final_.width();
        break;
    }
    default: {
        const int height = qMin(final_.height(), r.height() + step);
        r = QRect(r.left(), final_.bottom() + 1 - height, r.width(), height);
        full = height >= final_.height();
        break;
    }
    }
    // Growth is capped at the final size, so the last step may be shorter than the others.
    if (full) {
        ApplyGeometry(final_);
        tmrScroll_.stop();
        tmrExit_.start();
    } else {
        ApplyGeometry(r);
    }
}

void TfrmMSNPopUp::ExitTick()
{
    // QTimer repeats by default, so it is stopped before the slide back starts. This slide runs
    // even when msnAllowScroll is off.
    tmrExit_.stop();
    tmrScrollDown_.start();
}

void TfrmMSNPopUp::ScrollDownTick()
{
    if (!component_) {
        ClosePopup();
        return;
    }
    const int step = component_->ScrollSpeed();
    QRect r = current_;
    int remaining = 0;
    switch (edge_) {
    case kEdgeLeft: remaining = r.width() - step; r.setWidth(remaining); break;
    case kEdgeTop: remaining = r.height() - step; r.setHeight(remaining); break;
    case kEdgeRight:
        remaining = r.width() - step;
        r = QRect(r.left() + step, r.top(), remaining, r.height());
        break;
    default:
        remaining = r.height() - step;
        r = QRect(r.left(), r.top() + step, r.width(), remaining);
        break;
    }
    // Closes before a zero or negative size could be applied: 121 pixels at 9 a step leaves 4
    // after 13 steps, and the 14th gives -5.
    if (remaining <= 0) {
        tmrScrollDown_.stop();
        ClosePopup();
        return;
    }
    ApplyGeometry(r);
}

void TfrmMSNPopUp::ClosePopup()
{
    if (inClick_) {
        // A click handler is still running on this window: hide now, free when it returns.
        closeAfterClick_ = true;
        hide();
        return;
    }
    if (closed_)
        return;
    // Set before the component is told, so that a repeated call returns early and the destructor
    // does not report again.
    closed_ = true;
    tmrExit_.stop();
    tmrScroll_.stop();
    tmrScrollDown_.stop();
    hide();
    if (component_)
        component_->WindowClosed(this);
    // Freed later because the call may come from this window's own timer or a label's mouse event,
    // which is still running.
    deleteLater();
}

void TfrmMSNPopUp::Click(bool onText, Qt::MouseButton button)
{
    if (!component_ || closed_)
        return;
    TCmMSNPopUp *c = component_;
    // A handler may open a box with its own event loop, where the timers can still reach
    // ClosePopup; this flag keeps the window from being freed under the handler.
    inClick_ = true;
    try {
        // A left click on a hyperlink text goes to OnURLClick and the page, not to OnClick. Other
        // clicks go to OnClick, and the window closes afterwards even when no handler is set.
        if (onText && button == Qt::LeftButton && c->Options.testFlag(msnAllowHyperlink)) {
            if (c->OnURLClick)
                c->OnURLClick(c, c->URL);
            if (c->Options.testFlag(msnAutoOpenURL))
                c->OpenPage ? c->OpenPage(c->URL) : OpenURL(c->URL);
        } else if (c->OnClick) {
            c->OnClick(c);
        }
    } catch (...) {
        // Cleared before ClosePopup, which would otherwise only hide the window; the exception
        // then goes on to the caller.
        inClick_ = false;
        ClosePopup();
        throw;
    }
    inClick_ = false;
    ClosePopup();
}

bool TfrmMSNPopUp::eventFilter(QObject *watched, QEvent *event)
{
    if (!component_)
        return false;
    const bool onText = watched == lblText_;
    switch (event->type()) {
    case QEvent::Enter:
        if (onText && component_->Options.testFlag(msnAllowHyperlink))
            lblText_->setFont(component_->HoverFont);
        break;
    case QEvent::Leave:
        // Makes the same font choice as ShowPopup, undoing the hover font.
        if (onText)
            lblText_->setFont(component_->Options.testFlag(msnSystemFont) ? QApplication::font() : component_->Font);
        break;
    case QEvent::MouseButtonPress:
        // A left click on the text acts on the press, so its release is passed over below. A right
        // click there, and clicks on the other labels, act on the release.
        if (onText && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            Click(true, Qt::LeftButton);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease: {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (!onText || button == Qt::RightButton) {
            Click(onText, button);
            return true;
        }
        break;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tarvix
