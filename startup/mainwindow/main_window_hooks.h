#pragma once
// What the feature libraries connect to the main window. The start-up library knows none of
// them: each feature's registration function (called by app/ before the main window exists,
// see forms/menu/feature_windows.h) fills the hooks it owns here, and TfrmMainMenu copies every
// hook that is set into itself and its background work when it is built. A hook left empty
// makes its step do nothing (docs/ARCHITECTURE.md lists who connects each).

#include <functional>

#include "startup/background/main_background.h"

namespace tarvix {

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

} // namespace tarvix
