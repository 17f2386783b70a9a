#pragma once
// One object for the whole program: writes the focused control's hint into the status bar of
// its window, and turns arrow keys pressed on a button into CM_FORMMESSAGE for the window.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace tarvix {

// What the controller needs of a status bar (TCmStatusBar implements it and registers itself).
class ICmHintBar {
public:
    virtual ~ICmHintBar() = default;
    virtual QWidget *HintBarWidget() = 0;
    virtual void ShowActiveHint(QWidget *activeControl) = 0;
};

class TCmFocusController : public QObject {
    Q_OBJECT
public:
    // Made on first use; the arrow-key watch starts then.
    static TCmFocusController &Instance();

    // Follows focus changes only while active (start-up turns it on once).
    void SetActive(bool active);
    bool Active() const { return active_; }

    void RegisterStatusBar(ICmHintBar *bar);
    void UnregisterStatusBar(ICmHintBar *bar);

    // Called after the status bar was served, with the newly focused control; the place where
    // a caller chains its own focus-change handling.
    std::function<void(QWidget *)> OnActiveControlChange;

    // The work done on a focus change; public so that a window can run it for a control it
    // focused while the controller was off.
    void ActiveControlChanged(QWidget *now);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TCmFocusController();
    bool active_ = false;
    QMetaObject::Connection focusConnection_;
    std::vector<ICmHintBar *> bars_;
};

} // namespace tarvix
