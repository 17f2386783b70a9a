#pragma once
// SIGTERM and SIGINT end the program in order. The signal handler only writes to a pipe; the
// main thread's event loop reads it and runs the handler given here. The database engine's own
// reaction to these signals (shutting every connection while the program runs on) is refused.

#include <functional>

namespace tarvix {

struct MessageBoxRequest;

// Installs the handling once per process; a later call replaces the handler. Needs the
// application object.
void InstallTerminationHandling(std::function<void(int signal)> onSignal);
// True once SIGTERM or SIGINT arrived: nothing new (windows, event loops) should start.
bool TerminationRequested();
// The answer of a box asked once a signal arrived, even before the main thread handled it (a run
// that stops because of the signal and reports so): the box is never shown, the button that
// changes nothing is taken and the text is logged.
int AnswerBoxWhileEnding(const MessageBoxRequest &request);

// The program's answer to such a signal: from then on no box is shown and no key, click or focus
// change reaches a control; pending edits of the data sets are cancelled (their windows not told), what the
// transactions of the main connection hold is rolled back, the signal is logged and every
// running event loop is told to end.
void EndProgramOnSignal(int signal);

// What `onSignal` receives when the desktop session's manager asks the program to end (the
// user leaves the session): the program ends as on SIGTERM, as "Sair" ends it.
constexpr int kSessionEndRequest = -1;
void RequestEndBySession();

// The text Qt writes when the display's connection breaks unasked (it then ends the process):
// such a text is logged in Portuguese, naming what happened, before Qt's own.
bool IsDisplayLostMessage(const QString &message);

} // namespace tarvix
