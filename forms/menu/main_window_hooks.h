#pragma once
// What the feature libraries connect to the start and the main window. It lives below both so
// that neither knows the other: the start-up library includes no feature header, and no
// feature library includes a start-up header. Each feature's registration function (called by
// app/ before the main window exists, see forms/menu/feature_windows.h) fills the hooks and
// steps it owns here, and TfrmMainMenu copies every hook that is set into itself and its
// background work when it is built. A hook left empty makes its step do nothing
// (docs/ARCHITECTURE.md lists who connects each).

#include <functional>
#include <vector>

#include <QString>

#include "framework/ui/window_messages.h"

class QObject;

namespace tarvix {

// The messages the main window handles (posted to the window named "frmMainMenu"); the upload
// queue's is beside the other window messages (framework/ui/window_messages.h).
namespace WindowMessage {
constexpr int BouncedEmails = User + 7000;     // wParam: count of bounced e-mails
constexpr int UnsentProtocols = User + 2001;   // wParam above 0: e-Protocols neither signed nor sent
} // namespace WindowMessage

// The parts of the office options (TOption) that the background work reads.
struct TBackgroundProxy {
    bool Use = false;       // USA_PROXY
    bool BasicAuth = false; // PROXY_AUTH
    QString Server;
    int Port = 0;
    QString User;
    QString Password;
};

struct TBackgroundOptions {
    QString PortalAddress; // CHAVE_EXP: the portal's base address
    TBackgroundProxy Proxy;
};

// The shared data modules made after the main window (client data, main data module,
// protocol data module) and the holiday cache, in order. A feature library adds its steps from
// its registration function; the start runs them once the main window exists.
using TStartupStep = std::function<void(QObject *application)>;
std::vector<TStartupStep> &StartupModuleSteps();

struct TMainWindowHooks {
    // Closing is refused while a portal synchronisation runs.
    std::function<bool()> SincronizandoArquivos;
    std::function<bool()> SincronizandoProtocolos;
    // Closing first asks the running synchronisations to stop (what they did is rolled back)
    // and waits up to the given milliseconds for them to end.
    std::function<void(int ms)> PararSincronizacoes;
    // The office options the background work reads.
    std::function<TBackgroundOptions()> ReadOptions;
    // The upload queue window.
    std::function<void()> ShowUploadQueue;
    std::function<void()> CloseUploadQueue;
    // The protocol search window.
    std::function<bool()> IsProtocolSearchOpen;
    std::function<void()> OpenProtocolSearch;
    // The bounce check and the protocol-signature check started on the first show.
    std::function<void(const TBackgroundOptions &)> StartBounceCheck;
    std::function<void(const TBackgroundOptions &)> StartProtocolSignatureCheck;
};

// The program's one set of hooks (user-interface thread).
TMainWindowHooks &MainWindowHooks();

// The other direction: the main window's upload controls (status panel "Upload: x/y", progress
// bar, "[Mostrar]"/"[Esconder]" button), which the upload queue keeps current. The main window
// fills these while it exists and clears them when it goes; each may be empty.
struct TMainWindowUploadControls {
    // Finished and total items; `failures`: some finished item failed (the button's picture),
    // a total of 0 clears the picture and the progress bar.
    std::function<void(int finished, int total, bool failures)> SetStatus;
    std::function<void(int maximum, int position)> SetProgress;
    // The queue window was shown (true) or closed (false).
    std::function<void(bool shown)> SetQueueShown;
};
TMainWindowUploadControls &MainWindowUploadControls();

// What else the main window offers the feature windows while it exists (filled when it is
// built, cleared when it goes; each may be empty).
struct TMainWindowActions {
    // Shows or hides the authorisation-group item after the office options changed.
    std::function<void()> AjustarMenuGrupoAutorizacao;
};
TMainWindowActions &MainWindowActions();

} // namespace tarvix
