#pragma once
// The program block of TarvixCore: configuration, splash, locale, schema class, module number,
// the connection module, connection with retries, schema check, login, the main window and
// the shared data modules, then the message loop.

#include <functional>
#include <vector>

#include <QWidget>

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

// The shared data modules made after the main window (client data, main data module,
// protocol data module) and the holiday cache, in order; each feature library adds its one
// line in RegisterStartupModules (tarvix_core.cpp).
using TStartupStep = std::function<void(QObject *application)>;
std::vector<TStartupStep> &StartupModuleSteps();

// Runs the program; the process's exit code.
int RunTarvixCore(int argc, char *argv[]);

} // namespace tarvix
