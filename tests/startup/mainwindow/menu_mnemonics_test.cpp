// Every window the main menu opens, opened through its item: no Alt+letter marks two of its
// visible controls; and the tax check's own keys, pressed as the user does.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_modal.h"
#include "controls/simple/cm_radio_group.h"
#include "forms/core/form.h"
#include "startup/support/office_menu_fixture.h"
#include "support/message_script.h"
#include "support/mnemonics.h"
#include "taxes/reports/rpt_rastreador_impostos.h"

namespace tarvix::test {
namespace {

class MenuMnemonicsTest : public OfficeMenuTest {
protected:
    void SetUp() override
    {
        OfficeMenuTest::SetUp();
        ShowMainMenu();
    }
};

TEST_F(MenuMnemonicsTest, NoLetterMarksTwoControlsOfAMenuWindow)
{
    const QList<QPair<QString, QAction *>> items = MainMenuItems(window_);
    ASSERT_GT(items.size(), 30);
    QStringList shared;
    int inspected = 0;
    const auto inspect = [&](QWidget *w) {
        ++inspected;
        const QString name = QString::fromLatin1(w->metaObject()->className()).section(QStringLiteral("::"), -1);
        for (const QString &letters : SharedMnemonics(w))
            shared << name + QStringLiteral(" ") + letters;
    };
    for (const auto &[path, action] : items) {
        if (OpensNoWindow(path))
            continue;
        SCOPED_TRACE(path.toStdString());
        ScriptedMessages boxes;
        ChooseItem(action, inspect);
    }
    EXPECT_GT(inspected, 30);
    EXPECT_EQ(shared.join(QLatin1Char('\n')).toStdString(), "");
}

// In the tax check, Alt+N reaches "Individual" and Alt+I "&Imprimir", each alone: a key that
// marked two controls would only move the focus between them. (A button reached by its key
// is pressed at once and clicked a moment later; the window is freed before that.)
TEST_F(MenuMnemonicsTest, TaxCheckKeysReachOneControlEach)
{
    TFormPtr<TfrmSelImpostoRastreadorNovo> check(CreateForm<TfrmSelImpostoRastreadorNovo>(nullptr));
    check->Show();
    check->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(check.get()));
    QAbstractButton *individual = check->rgOpcao->Button(1);
    QTest::keyClick(check.get(), Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(individual->isDown());
    EXPECT_FALSE(check->btnOK->isDown());
    QTest::keyClick(check.get(), Qt::Key_I, Qt::AltModifier);
    EXPECT_TRUE(check->btnOK->isDown());
}

} // namespace
} // namespace tarvix::test
