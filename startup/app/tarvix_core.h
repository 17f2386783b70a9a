#pragma once
// The program block of TarvixCore: configuration, splash, locale, schema class, module number,
// the connection module, connection with retries, schema check, login, the main window and
// the shared data modules, then the message loop.

#include <QWidget>

#include "forms/menu/main_window_hooks.h" // StartupModuleSteps, which the program block runs

namespace tarvix {

// The splash window: borderless 450 x 310, centred, with the product's period at the bottom.
class TClsSplash : public QWidget {
    Q_OBJECT
public:
    explicit TClsSplash(QWidget *parent = nullptr);
};

class TfrmSplashTarvix : public TClsSplash {
    Q_OBJECT
public:
    explicit TfrmSplashTarvix(QWidget *parent = nullptr);
};

// Runs the program; the process's exit code.
int RunTarvixCore(int argc, char *argv[]);

} // namespace tarvix
