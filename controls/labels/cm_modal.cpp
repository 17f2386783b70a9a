/*
 * Runs a window modally on a local event loop and carries its result in a dynamic property of the
 * window. CmShowModal resets the property, shows the window and waits; SetCmModalResult stores a
 * number and closes the window, which ends the wait.
 */
#include "controls/labels/cm_modal.h"

#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include "framework/app/guarded_slots.h"

namespace tarvix {
namespace {

const char *const kResultProperty = "tarvixModalResult";

// Ends the loop when the window hides or goes away.
class HideWatcher : public QObject {
public:
    HideWatcher(QWidget *w, QEventLoop *loop) : loop_(loop) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Hide || e->type() == QEvent::Close)
            SingleShotGuarded(0, loop_, [l = loop_] { l->quit(); });
        return false;
    }

private:
    QEventLoop *loop_;
};

} // namespace

TCmModalHook &CmModalShownHook()
{
    static TCmModalHook hook;
    return hook;
}

int CmShowModal(QWidget *window)
{
    if (!window)
        return mrNone;
    // Reset on each call, so a window shown again does not return its previous result.
    window->setProperty(kResultProperty, mrNone);
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QPointer<QWidget> guard(window);
    HideWatcher watcher(window, &loop);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    if (CmModalShownHook()) {
        SingleShotGuarded(0, window, [window] {
            if (CmModalShownHook())
                CmModalShownHook()(window);
        });
    }
    if (window->isVisible())
        loop.exec(QEventLoop::DialogExec);
    // The window may be deleted while the loop runs; destroyed then ends the loop, and the result
    // property is gone with the window.
    if (!guard)
        return mrNone;
    guard->removeEventFilter(&watcher);
    guard->hide();
    return guard->property(kResultProperty).toInt();
}

void SetCmModalResult(QWidget *window, int result)
{
    if (!window)
        return;
    // Stored before the close, because CmShowModal reads it once the loop has ended.
    window->setProperty(kResultProperty, result);
    window->close();
}

} // namespace tarvix
