/*
 * Shows a pixmap in a label and turns Qt's mouse events into callbacks that receive the control
 * itself. The base class handles the event first, then the callback runs if one is set.
 */
#include "controls/buttons/cm_image.h"

#include <QMouseEvent>

namespace tarvix {

TCmImage::TCmImage(QWidget *parent) : QLabel(parent), commonProperties_(new TCommonProperties(this))
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TCmImage::SetPicture(const QPixmap &picture)
{
    picture_ = picture;
    setPixmap(picture);
}

void TCmImage::SetStretch(bool stretch)
{
    stretch_ = stretch;
    setScaledContents(stretch);
}

void TCmImage::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TCmImage::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TCmImage::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Dragging off the picture before releasing cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        OnClick(this);
}

} // namespace tarvix
