// Tarvix: the program the user starts. It writes the main program and the plug-in libraries
// it carries into its own folder when they are missing or older, records the channel
// library for the user, and starts TarvixCore with its own arguments.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <cstdio>
#include <memory>

#include "framework/log/log_files.h"
#include "framework/ui/orvmessage.h"
#include "loader/core/loader_run.h"

using namespace tarvix;
using namespace tarvix::loader;

int main(int argc, char **argv)
{
    // Message boxes need a display; without one they go to the standard error.
    const bool hasDisplay = qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                            qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    std::unique_ptr<QCoreApplication> app;
    if (hasDisplay) {
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
        SetMessageBoxResponder([](const MessageBoxRequest &request) {
            std::fprintf(stderr, "%s\n", request.Text.toLocal8Bit().constData());
            return int(BoxResult::Ok);
        });
    }
    const QString self = QCoreApplication::applicationFilePath();
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    TLoaderContext context;
    context.Place.ProgramFolder = QFileInfo(self).absolutePath() + QLatin1Char('/');
    context.Place.LoaderFileName = QFileInfo(self).fileName();
    context.Place.ComputerName = QSysInfo::machineHostName();
    context.Place.UserFolder = UserDataFolder();
    context.Start = &StartDetached;
    context.WorkingFolder = QDir::currentPath();
    try {
        TLoader loader(context, TPayload::Read(self));
        return loader.Run(arguments);
    } catch (const Exception &e) {
        OrvMessage(e.Message(), mkError);
        return 1;
    }
}
