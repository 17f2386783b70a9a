#pragma once
// The hourly bounce check of the main window: one minute after the main window first shows,
// then every hour, a short-lived thread asks the portal for its server information, tells the
// main window about bounced e-mails (WM_USER + 7000, wParam = count) and queues again, through
// the upload queue, the e-Protocols the portal considers suspicious.
//
// The worker gets a copy of the options and reaches the window and the queue only through
// calls posted to the user-interface thread, so a portal that does not answer delays nothing
// else and a main window closed meanwhile is never touched.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>

#include "portal/serverinfo/web_server_tarvix.h"

namespace tarvix {

class TCmTimer;

struct TBounceSettings {
    TOption Option;
    THttpRequestOptions Http;
};

// A suspicious protocol as the queue takes it.
struct TSuspiciousProtocol {
    QString Referencia; // "1/<month>/<year>"
    QString Codigo;
    int ProtocoloId = 0;
    int ClienteId = 0;
    QString Nome;
};

// The ids of the two lists (cancelled first), split at ";" and line breaks; a piece that is not
// a number counts as 0. Empty when both lists are empty.
QList<int> SuspiciousProtocolIds(const TServerInfo &info);

// The protocols of those ids, in ID order, read on a connection of the calling thread's own.
// The office's protocol ids are read once and matched in memory, so ids the office does not
// hold cost nothing. Empty when the calling worker is asked to stop.
QList<TSuspiciousProtocol> ReadSuspiciousProtocols(const QList<int> &ids);

// The worker's body: the query, the bounce message to "frmMainMenu", the re-sends (queued on
// the user-interface thread). A stop request ends it between its steps, queueing nothing.
void VerificarFalhasEmails(const TBounceSettings &settings);

class TdmChecarFalhaEmailsSMTPLW : public QObject {
    Q_OBJECT
public:
    explicit TdmChecarFalhaEmailsSMTPLW(QObject *owner = nullptr);
    ~TdmChecarFalhaEmailsSMTPLW() override;

    void SetOptions(const TBounceSettings &settings) { settings_ = settings; }
    TCmTimer *CmTimer() const { return timer_; }
    bool FirstTick() const { return firstTick_; }

    // The timer's tick: the first one sets the hourly interval; each starts a worker.
    void CmTimerTimer();
    // Replaces the worker's start (tests run the work on their own thread).
    std::function<void(const TBounceSettings &)> StartWorker;

private:
    TCmTimer *timer_;
    bool firstTick_ = true;
    TBounceSettings settings_;
};

// Runs one procedure once on a thread of its own (above normal priority) and frees itself.
class TThreadPopupListaEmails : public QThread {
    Q_OBJECT
public:
    explicit TThreadPopupListaEmails(std::function<void()> procedure);
    static void Start(std::function<void()> procedure);

protected:
    void run() override;

private:
    std::function<void()> procedure_;
};

} // namespace tarvix
