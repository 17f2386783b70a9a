#pragma once
// The SQL monitor component: receives the statements that the office database layer traces and
// hands them, on the main thread, to its owner as events (text and time). It traces only while
// enabled and while its flags ask for statements. Secrets never reach it in clear: parameter
// values of secret names come masked from the layer, and the text is masked again here.

#include <functional>

#include <QDateTime>
#include <QString>

#include "platform/core/component.h"

namespace tarvix {

// The trace kinds, one bit each, in the order of the monitor's options.
enum TTraceFlag {
    tfQPrepare = 1,
    tfQExecute = 2,
    tfQFetch = 4,
    tfError = 8,
    tfStmt = 16,
    tfConnect = 32,
    tfTransact = 64,
    tfBlob = 128,
    tfService = 256,
    tfMisc = 512,
};
using TTraceFlags = int;

class TCmSQLMonitor : public TComponent {
    Q_OBJECT
public:
    explicit TCmSQLMonitor(QObject *owner = nullptr);
    ~TCmSQLMonitor() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    TTraceFlags TraceFlags() const { return flags_; }
    void SetTraceFlags(TTraceFlags flags);

    std::function<void(const QString &eventText, const QDateTime &eventTime)> OnSQL;

    // Delivers one traced statement as the layer's hook does (any thread).
    static void Trace(const QString &sql, const QStringList &params);
    // The event text of one statement ("[Application: ...]" first, then the statement and its
    // parameters), masked.
    static QString EventText(const QString &sql, const QStringList &params);

private:
    void deliver(const QString &text, const QDateTime &time);
    static void updateHook();

    bool enabled_ = false;
    TTraceFlags flags_ = 0;
};

} // namespace tarvix
