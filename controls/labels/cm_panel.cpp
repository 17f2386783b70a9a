/*
 * Paints the panel that accompanies an edit and keeps it in step with that edit and with a bound
 * field. The data link's callbacks turn the field's display text into the caption. Events of the
 * focus control arrive through the follower in focusHook, which moves, enables or recolours the
 * panel. Measuring, painting and the tooltip share CaptionRect and ShownCaption, so the tooltip
 * appears exactly when the painted text is cut.
 */
#include "controls/labels/cm_panel.h"
#include "controls/labels/panel_caption.h"

#include <QFontMetrics>

#include <QPainter>

#include "controls/edits/tavin_custom.h"
#include "controls/labels/companion_follow.h"

namespace tarvix {
namespace {

// Draws one-pixel rings from the outside in and shrinks r past them, so that whatever is drawn
// next lands inside the bevel. With width 2, a 100 by 20 rectangle comes back as 96 by 16; with
// bvNone it comes back unchanged.
void drawBevel(QPainter &p, QRect &r, TPanelBevel bevel, int width, const QPalette &pal)
{
    if (bevel == bvNone)
        return;
    const QColor topLeft = bevel == bvRaised ? pal.color(QPalette::Light) : pal.color(QPalette::Dark);
    const QColor bottomRight = bevel == bvRaised ? pal.color(QPalette::Dark) : pal.color(QPalette::Light);
    for (int i = 0; i < width; ++i) {
        p.setPen(topLeft);
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        p.setPen(bottomRight);
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
}

} // namespace

void DrawFramedPicture(QPainter &painter, const QRect &client, const QPixmap &picture)
{
    if (picture.isNull())
        return;
    painter.drawPixmap(client.topLeft(), picture);
    painter.save();
    QPen pen(QColor(199, 207, 220), 3);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen 3 pixels wide is centred on its path, so moving the path in by 1.5 keeps the whole
    // stroke inside client.
    painter.drawRect(QRectF(client).adjusted(1.5, 1.5, -1.5, -1.5));
    painter.restore();
}

TCmPanel::TCmPanel(QWidget *parent)
    : QFrame(parent),
      commonProperties_(new TCommonProperties(this)),
      link_(std::make_unique<TCmFieldDataLink>(this)),
      focusColor_(palette().color(QPalette::Midlight)),
      focusFontColor_(palette().color(QPalette::WindowText))
{
    setAutoFillBackground(true);
    link_->OnDataChange = [this](TCmFieldDataLink *) { DataChange(); };
    link_->OnActiveChange = [this](TCmFieldDataLink *) { ActiveChange(); };
}

TCmPanel::~TCmPanel()
{
    // Detaches from the edit while the panel is still whole; the callbacks are then cleared so
    // that the link cannot call into a panel being destroyed.
    SetFocusControl(nullptr);
    link_->OnDataChange = nullptr;
    link_->OnActiveChange = nullptr;
}

namespace {

const char *const kCaptionTipProperty = "tarvixCaptionTip";

QRect CaptionRect(const TCmPanel *panel)
{
    const int inset = panel->BorderWidth() + (panel->BevelOuter() != bvNone ? panel->BevelWidth() : 0) +
                      (panel->BevelInner() != bvNone ? panel->BevelWidth() : 0);
    // With the default border of 0, a raised outer bevel of 1 and no inner bevel, inset is 1: the
    // text loses 3 pixels at the left and right and 1 at the top and bottom.
    return panel->rect().adjusted(inset + 2, inset, -inset - 2, -inset);
}

// The panel's own tooltip only while it stands for a cut caption; one the window set stays.
void UpdateCaptionTip(TCmPanel *panel)
{
    const QString caption = panel->Caption();
    const QString tip = ShownCaption(panel) != caption ? caption : QString();
    const QString set = panel->property(kCaptionTipProperty).toString();
    if (tip == set)
        return;
    // The property remembers the tip last worked out here. A tooltip that still equals it has not
    // been replaced by anyone else and may be changed; the property is updated in either case.
    if (panel->toolTip() == set)
        panel->setToolTip(tip);
    panel->setProperty(kCaptionTipProperty, tip);
}

} // namespace

QString ShownCaption(const TCmPanel *panel)
{
    return panel->fontMetrics().elidedText(panel->Caption(), Qt::ElideRight, CaptionRect(panel).width());
}

void TCmPanel::SetCaption(const QString &caption)
{
    // The size hint depends on whether there is a caption, not on its wording, so the layout is
    // asked again only when the caption becomes empty or stops being so.
    const bool grows = caption_.isEmpty() != caption.isEmpty();
    caption_ = caption;
    if (grows)
        updateGeometry();
    UpdateCaptionTip(this);
    update();
}

void TCmPanel::SetColor(const QColor &c)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c);
    setPalette(pal);
}

void TCmPanel::SetFontColor(const QColor &c)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, c);
    setPalette(pal);
}

void TCmPanel::DataChange()
{
    TField *field = link_->Field();
    SetCaption(field ? field->DisplayText() : QString());
}

void TCmPanel::ActiveChange()
{
    if (link_->Field())
        update();
}

bool TCmPanel::focusHook(QEvent *e)
{
    switch (e->type()) {
    case QEvent::Move:
        FollowMove(this, e);
        break;
    case QEvent::EnabledChange:
        if (focusControl_)
            setEnabled(focusControl_->isEnabled());
        break;
    case QEvent::FocusIn:
        // Saved once until the focus leaves, so a second FocusIn in a row cannot store the focus
        // colours as the normal ones.
        if (!colorsSaved_) {
            savedColor_ = Color();
            savedFontColor_ = FontColor();
            colorsSaved_ = true;
        }
        SetColor(focusColor_);
        SetFontColor(focusFontColor_);
        break;
    case QEvent::FocusOut:
        if (colorsSaved_) {
            SetColor(savedColor_);
            SetFontColor(savedFontColor_);
            colorsSaved_ = false;
        }
        break;
    default:
        break;
    }
    return false;
}

void TCmPanel::SetFocusControl(QWidget *control)
{
    // The flag makes calls that come back here during the change return at once, so releasing the
    // old edit cannot recurse.
    if (settingFocusControl_ || control == focusControl_)
        return;
    settingFocusControl_ = true;
    if (auto *edit = qobject_cast<TCmTavinCustom *>(focusControl_.data()))
        if (edit->CmPanel() == this)
            edit->SetCmPanel(nullptr);
    focusControl_ = control;
    follower_.Follow(control);
    settingFocusControl_ = false;
}

QSize TCmPanel::sizeHint() const
{
    const QSize base = QFrame::sizeHint();
    if (caption_.isEmpty())
        return base;
    const QFontMetrics metrics(font());
    // Default bevels give 2 * (0 + 1 + 0) + 4 = 6, so a font 15 pixels high asks for a height of
    // 21.
    const int frame = 2 * (borderWidth_ + (bevelOuter_ != bvNone ? bevelWidth_ : 0) +
                           (bevelInner_ != bvNone ? bevelWidth_ : 0)) + 4;
    // Only the height: a long description must not widen the window it sits in.
    return base.expandedTo(QSize(0, metrics.height() + frame));
}

QSize TCmPanel::minimumSizeHint() const
{
    const QSize base = QFrame::minimumSizeHint();
    if (caption_.isEmpty())
        return base;
    return base.expandedTo(QSize(0, sizeHint().height()));
}

void TCmPanel::paintEvent(QPaintEvent *)
{
    UpdateCaptionTip(this);  // the width may have changed since the caption was set
    QPainter p(this);
    QRect r = rect();
    drawBevel(p, r, bevelOuter_, bevelWidth_, palette());
    // r already lies inside the outer bevel here; the border width separates it from the inner
    // one.
    r.adjust(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
    drawBevel(p, r, bevelInner_, bevelWidth_, palette());
    if (!caption_.isEmpty()) {
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.setFont(font());
        p.drawText(CaptionRect(this), int(alignment_ | Qt::AlignVCenter) | Qt::TextSingleLine, ShownCaption(this));
    }
    // Painted last, so the picture and its frame cover the bevels and the caption where they
    // overlap.
    DrawFramedPicture(p, rect(), picture_);
}

void TCmPanel::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TCmPanel::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    if (OnMouseLeave)
        OnMouseLeave(this);
}

} // namespace tarvix
