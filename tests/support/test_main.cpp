// Every test program runs with a QApplication on the offscreen platform, so that widget
// tests and code that posts events work the same everywhere. Its one screen is an office's
// 1280 × 800 at 96 dpi: windows are judged at the size a user meets them.
#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdio>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/message_script.h"

namespace {

// The offscreen platform's screens come from a configuration file named on its command line.
QByteArray OfficeScreenPlatform(const QString &configFile)
{
    QFile file(configFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return "offscreen";
    file.write(R"({"screens": [{"name": "office", "x": 0, "y": 0, "width": 1280, "height": 800,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    return "offscreen:configfile=" + configFile.toLocal8Bit();
}

} // namespace

int main(int argc, char **argv)
{
    const QString screenFile = QStringLiteral("/tmp/tarvix-test-screen-%1.json").arg(::getpid());
    qputenv("QT_QPA_PLATFORM", OfficeScreenPlatform(screenFile));
    QApplication app(argc, argv);
    QFile::remove(screenFile);
    ::testing::InitGoogleTest(&argc, argv);
    // A box no test expects fails at once rather than waiting on a modal loop.
    tarvix::test::InstallStrictMessageBoxes();
    const int result = RUN_ALL_TESTS();
    // glibc keeps the outcome of the thread's last failed dlopen or dlsym until the thread ends,
    // which the main thread never does before the leak check: asked for twice, it is handed over
    // and then freed.
    dlerror();
    dlerror();
    return result;
}
