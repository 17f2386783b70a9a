#include "controls/common/entry_click.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tarvix {

TEntryClickFilter::TEntryClickFilter(QObject *owner, QWidget *target) : QObject(owner)
{
    target->installEventFilter(this);
}

void TEntryClickFilter::Arm()
{
    pending_ = true;
    QTimer::singleShot(0, this, [this] { pending_ = false; });
}

bool TEntryClickFilter::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const bool entryClick = pending_ && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        pending_ = false;
        if (!entryClick)
            return false;
        down_ = true;
        event->accept();
        return true;
    }
    case QEvent::MouseMove:
        if (!down_)
            return false;
        event->accept();
        return true;
    case QEvent::MouseButtonRelease:
        if (!down_ || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        down_ = false;
        event->accept();
        return true;
    default:
        return false;
    }
}

} // namespace tarvix
