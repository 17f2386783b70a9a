#pragma once
// A timer component: Interval in milliseconds, Enabled, OnTimer. Ticks in the thread that
// owns it, through its event loop.

#include <functional>

#include <QTimer>

#include "platform/core/component.h"

namespace tarvix {

class TCmTimer : public TComponent {
    Q_OBJECT
public:
    explicit TCmTimer(QObject *owner = nullptr);

    int Interval() const { return interval_; }
    void SetInterval(int ms);
    // Runs only while enabled with an interval above 0.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    std::function<void(TCmTimer *)> OnTimer;

private:
    void Update();

    QTimer timer_;
    int interval_ = 1000;
    bool enabled_ = true;
};

} // namespace tarvix
