// "Central Upload" opens at the screen's right edge below the main window, and wholly on the
// screen whatever room the main window leaves below it.

#include <QApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include "forms/base/cls_form.h"
#include "portal/queue/upload_center.h"
#include "portal_fixture.h"

namespace tarvix::test {
namespace {

class UploadCenterPlace : public PortalTest {};

TEST_F(UploadCenterPlace, OpensWhollyOnTheScreenBelowAMainWindowOfAnyHeight)
{
    TfrmUploadCenter window([this] { return Settings(); });
    window.Core().SetTimerEnabled(false);
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    const int least = window.minimumSizeHint().height();
    // Main windows leaving more, as much as and less room below them than the window needs.
    for (int room : {area.height() / 2, least + 40, least + 10, least, least - 10, 250, 100}) {
        SCOPED_TRACE(room);
        QWidget main;
        main.setGeometry(area.left(), area.top(), area.width(), area.height() - room);
        main.show();
        RegisterMainForm(&main);
        window.MostraJanela();
        QApplication::processEvents();
        EXPECT_TRUE(area.contains(window.frameGeometry()))
            << window.frameGeometry().top() << "-" << window.frameGeometry().bottom() << " least " << least;
        EXPECT_EQ(window.frameGeometry().right(), area.right());
        if (room >= std::max(least, 240)) {
            EXPECT_EQ(window.frameGeometry().top(), main.frameGeometry().bottom() + 1) << "below the main window";
        }
        window.hide();
        RegisterMainForm(nullptr);
    }
}

} // namespace
} // namespace tarvix::test
