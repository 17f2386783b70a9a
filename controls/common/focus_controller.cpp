/*
 * Follows the application's focus and passes each newly focused control to the status bar of its
 * window, then to the caller's own handler. Separately, an application-wide event filter posts a
 * message to the window for arrow keys pressed on a focused button; it works whether or not focus
 * following is active.
 */
#include "controls/common/focus_controller.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

#include "controls/common/cm_messages.h"
#include "framework/app/guarded_slots.h"

namespace tarvix {

TCmFocusController &TCmFocusController::Instance()
{
    static TCmFocusController *instance = new TCmFocusController();
    return *instance;
}

// The application must exist before the first Instance() call, as the filter is installed only
// here.
TCmFocusController::TCmFocusController()
{
    if (qApp)
        qApp->installEventFilter(this);
}

void TCmFocusController::SetActive(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    if (active_ && qApp) {
        focusConnection_ = ConnectGuarded(qApp, &QApplication::focusChanged, this,
                                   [this](QWidget *, QWidget *now) { ActiveControlChanged(now); });
    } else {
        disconnect(focusConnection_);
    }
}

void TCmFocusController::RegisterStatusBar(ICmHintBar *bar)
{
    if (bar && std::find(bars_.begin(), bars_.end(), bar) == bars_.end())
        bars_.push_back(bar);
}

// Bars are held as plain pointers, so one must be unregistered before it is destroyed.
void TCmFocusController::UnregisterStatusBar(ICmHintBar *bar)
{
    bars_.erase(std::remove(bars_.begin(), bars_.end(), bar), bars_.end());
}

void TCmFocusController::ActiveControlChanged(QWidget *now)
{
    // When no control has the focus, the active window's bar is still served, with a null control.
    QWidget *form = now ? now->window() : QApplication::activeWindow();
    if (form) {
        for (ICmHintBar *bar : bars_) {
            QWidget *w = bar->HintBarWidget();
            if (w && w->window() == form) {
                bar->ShowActiveHint(now);
                break;
            }
        }
    }
    if (OnActiveControlChange)
        OnActiveControlChange(now);
}

bool TCmFocusController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button || button != QApplication::focusWidget())
        return false;
    const int vk = VirtualKeyOf(static_cast<QKeyEvent *>(event)->key());
    // The four arrow codes are consecutive: left, up, right, down.
    if (vk >= VK_LEFT && vk <= VK_DOWN)
        PostCmMessage(button->window(), CM_FORMMESSAGE, vk, 0);
    // The button still receives the key.
    return false;
}

} // namespace tarvix
