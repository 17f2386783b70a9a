// Every test program runs with a QApplication on the offscreen platform, so that widget
// tests and code that posts events work the same everywhere.
#include <QApplication>
#include <gtest/gtest.h>

#include "support/message_script.h"

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A box no test expects fails at once rather than waiting on a modal loop.
    tarvix::test::InstallStrictMessageBoxes();
    return RUN_ALL_TESTS();
}
