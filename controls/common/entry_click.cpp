#include "controls/common/entry_click.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>

#include "framework/app/guarded_slots.h"

namespace tarvix {

TEntryClickFilter::TEntryClickFilter(QObject *owner, QWidget *target) : QObject(owner)
{
    target->installEventFilter(this);
}

void TEntryClickFilter::Arm()
{
    pending_ = true;
    untilUsed_ = false;
    entering_ = false;
    SingleShotGuarded(0, this, [this] {
        if (!untilUsed_)
            pending_ = false;
    });
}

void TEntryClickFilter::ArmForNextClick()
{
    pending_ = true;
    untilUsed_ = true;
    entering_ = false;
}

bool TEntryClickFilter::ContinuesEntry(const QMouseEvent *press) const
{
    if (!entering_)
        return false;
    const QStyleHints *hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    if (sinceDoubleClick_.isValid())
        return sinceDoubleClick_.elapsed() < interval;
    const QPointF moved = press->globalPosition() - lastPressAt_;
    return press->timestamp() - lastPressTime_ < quint64(interval)
           && qAbs(moved.x()) + qAbs(moved.y()) <= hints->mouseDoubleClickDistance();
}

void TEntryClickFilter::Swallowing(const QMouseEvent *press)
{
    down_ = true;
    downButton_ = press->button();
    lastPressTime_ = press->timestamp();
    lastPressAt_ = press->globalPosition();
}

bool TEntryClickFilter::KeepsPlaceholderWhole(const QMouseEvent *press)
{
    if (!showsPlaceholder_ || !showsPlaceholder_())
        return false;
    if (selectWhole_)
        selectWhole_();
    if (press->button() == Qt::RightButton)
        return false;
    // The left button's double and triple click go with it, as an entering click's do.
    entering_ = press->button() == Qt::LeftButton;
    sinceDoubleClick_.invalidate();
    return true;
}

bool TEntryClickFilter::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *press = static_cast<QMouseEvent *>(event);
        const bool left = press->button() == Qt::LeftButton;
        const bool entryClick = pending_ && left;
        pending_ = false;
        untilUsed_ = false;
        if (entryClick) {
            entering_ = true;
            sinceDoubleClick_.invalidate();
        } else if (!(left && ContinuesEntry(press))) {
            entering_ = false;
            if (!KeepsPlaceholderWhole(press))
                return false;
        }
        Swallowing(press);
        event->accept();
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        // Comes right after the second press of a double click, which was swallowed already.
        const auto *click = static_cast<QMouseEvent *>(event);
        if (click->button() != Qt::LeftButton)
            return false;
        if (!entering_) {
            // A double click into the field that had the focus already: the whole value, as
            // when the field is entered; the rest of the gesture is swallowed like an entry's.
            if (!selectWhole_ || !selectWhole_())
                return false;
            entering_ = true;
        }
        Swallowing(click);
        sinceDoubleClick_.start();
        event->accept();
        return true;
    }
    case QEvent::MouseMove:
        if (!down_)
            return false;
        event->accept();
        return true;
    case QEvent::MouseButtonRelease:
        if (!down_ || static_cast<QMouseEvent *>(event)->button() != downButton_)
            return false;
        down_ = false;
        event->accept();
        return true;
    case QEvent::FocusOut: {
        // Another window or a pop-up coming over the edit is not leaving it.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        [[fallthrough]];
    }
    case QEvent::KeyPress:
        // Typing or leaving ends the entering click; the next click places the cursor.
        entering_ = false;
        if (untilUsed_)
            pending_ = untilUsed_ = false;
        return false;
    default:
        return false;
    }
}

} // namespace tarvix
