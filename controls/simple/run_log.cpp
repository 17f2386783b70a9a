/*
 * Gathers log lines and appends them to the text widget in batches, either straight from Add once
 * the interval has passed or from a one-shot timer.
 */
#include "controls/simple/run_log.h"

#include <QPlainTextEdit>

#include "framework/app/guarded_slots.h"

namespace tarvix {

TRunLog::TRunLog(QPlainTextEdit *log) : log_(log)
{
    timer_.setSingleShot(true);
    ConnectGuarded(&timer_, &QTimer::timeout, &timer_, [this] { Flush(); });
    shown_.start();
}

TRunLog::~TRunLog() { Flush(); }

void TRunLog::Clear()
{
    pending_.clear();
    timer_.stop();
    if (log_)
        log_->clear();
}

void TRunLog::Add(const QString &line)
{
    if (!log_)
        return;
    pending_.append(line);
    // At 30 ms since the last flush the timer waits the remaining 70. A running timer is not
    // restarted, so steady adding cannot postpone it.
    if (shown_.elapsed() >= kIntervalMs)
        Flush();
    else if (!timer_.isActive())
        timer_.start(int(kIntervalMs - shown_.elapsed()));
}

void TRunLog::Flush()
{
    timer_.stop();
    shown_.restart();
    if (pending_.isEmpty())
        return;
    if (log_)
        log_->appendPlainText(pending_.join(QLatin1Char('\n')));
    pending_.clear();
}

} // namespace tarvix
