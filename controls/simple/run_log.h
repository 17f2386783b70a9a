#pragma once
// The lines a run writes into its window's log, gathered and shown at most every 100 ms, and
// all of them, in order, when the run ends (Flush or the destructor). Appending to the log lays
// out its text and the window would draw it at once: a run writes a line per client and per
// tax, and thousands of them would cost more than the run's own work. The gathered lines are
// shown when the window next processes its events (the run panel lets it on a time budget).
//
//     TRunLog lines(memLog);
//     lines.Add(QStringLiteral("Importando empresa ") + codigo + QStringLiteral("..."));
//     ...                       // shown with the window's next events, 100 ms after the last
//     lines.Flush();            // every line shown

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QTimer>


namespace tarvix {

class TRunLog {
public:
    static constexpr int kIntervalMs = 100;

    explicit TRunLog(QPlainTextEdit *log);
    ~TRunLog();
    TRunLog(const TRunLog &) = delete;
    TRunLog &operator=(const TRunLog &) = delete;

    // Empties the log (and drops the lines not shown yet).
    void Clear();
    void Add(const QString &line);
    // Shows every gathered line now.
    void Flush();
    QPlainTextEdit *Log() const { return log_; }

private:
    QPointer<QPlainTextEdit> log_;
    QStringList pending_;
    QElapsedTimer shown_;
    QTimer timer_;
};

} // namespace tarvix
