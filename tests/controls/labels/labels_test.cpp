/*
 * Exercises a label, a panel and a speed button tied to one edit through SetFocusControl, checking
 * that they follow its position, enabling and focus. The fixture lays the widgets on one form and
 * binds the edit to NOME in the people table, so moving the dataset's cursor changes what bound
 * controls show. Tests that depend on focus activate the form first. Modal dialogs are driven
 * through CmModalShownHook, which a test sets before the click and clears afterwards. The
 * remaining tests cover shortcut conversion and the painting of a panel.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/common/cm_messages.h"
#include "controls/edits/tavin_custom.h"
#include "controls/grid/cm_test_table.h"
#include "controls/labels/cm_label.h"
#include "controls/labels/cm_modal.h"
#include "controls/labels/cm_panel.h"
#include "controls/labels/cm_speed_button.h"
#include "support/message_script.h"

namespace tarvix {
namespace {

using test::PeopleTable;

// The table is declared before the form, so the form and its child widgets are destroyed while the
// dataset and source they are bound to still exist. The raw pointers are owned by the form as
// their parent.
struct Companions : ::testing::Test {
    PeopleTable people;
    QWidget form;
    TCmTavinEdit *edit = new TCmTavinEdit(&form);
    QLineEdit *other = new QLineEdit(&form);
    TCmLabel *label = new TCmLabel(&form);
    TCmPanel *panel = new TCmPanel(&form);
    TCmSpeedButton *button = new TCmSpeedButton(&form);

    void SetUp() override
    {
        form.resize(400, 200);
        edit->setObjectName(QStringLiteral("edtNome"));
        edit->setGeometry(60, 40, 120, 22);
        other->setGeometry(60, 120, 120, 22);
        edit->SetDataSource(people.source.get());
        edit->SetDataField(QStringLiteral("NOME"));
        label->SetFocusControl(edit);
        label->setText(QStringLiteral("Nome"));
        label->move(60, 20);
        panel->setGeometry(190, 40, 100, 22);
        panel->SetFocusControl(edit);
        button->setGeometry(36, 40, 22, 22);
        button->SetFocusControl(edit);
    }

    void Show()
    {
        // A widget takes the keyboard focus only in the active window, so the focus tests must
        // wait for activation here.
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
};

TEST_F(Companions, FollowTheEditsMovesAndEnabling)
{
    Show();
    // Positions are read before the move and compared as offsets: a panel at (190, 40) must end at
    // (200, 45).
    const QPoint l = label->pos(), p = panel->pos(), b = button->pos();
    edit->move(edit->pos() + QPoint(10, 5));
    EXPECT_EQ(label->pos(), l + QPoint(10, 5));
    EXPECT_EQ(panel->pos(), p + QPoint(10, 5));
    EXPECT_EQ(button->pos(), b + QPoint(10, 5));
    // Moving a companion leaves the edit where it is.
    const QPoint e = edit->pos();
    label->move(label->pos() + QPoint(3, 3));
    EXPECT_EQ(edit->pos(), e);

    edit->setEnabled(false);
    EXPECT_FALSE(panel->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    // The label is the exception: it stays enabled while the panel and the button take on the
    // edit's state.
    EXPECT_TRUE(label->isEnabled());
    edit->setEnabled(true);
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(Companions, ColourWhileTheEditHasTheFocus)
{
    panel->SetFocusColor(QColor(1, 2, 3));
    panel->SetFocusFontColor(QColor(4, 5, 6));
    Show();
    other->setFocus();
    // Read while the other edit has the focus, so these are the resting colours that must come
    // back. The label is given no focus colour, so the red expected below is its default.
    const QColor labelBefore = label->FontColor();
    const QColor panelBefore = panel->Color();
    edit->setFocus();
    EXPECT_EQ(label->FontColor(), QColor(Qt::red));
    EXPECT_EQ(panel->Color(), QColor(1, 2, 3));
    EXPECT_EQ(panel->FontColor(), QColor(4, 5, 6));
    other->setFocus();
    EXPECT_EQ(label->FontColor(), labelBefore);
    EXPECT_EQ(panel->Color(), panelBefore);
}

TEST_F(Companions, ChangingTheFocusControlReleasesTheOldOne)
{
    // Links the edit back to the label as well, so the change of focus control has a reference on
    // both sides to clear.
    edit->SetCmLabel(label);
    ASSERT_EQ(edit->CmLabel(), label);
    Show();
    label->SetFocusControl(other);
    EXPECT_EQ(edit->CmLabel(), nullptr);
    const QPoint l = label->pos();
    edit->move(edit->pos() + QPoint(7, 0));
    EXPECT_EQ(label->pos(), l);
    // The panel and the button still refer to this edit, and its destruction must reset their
    // pointers. Qt also takes it off the form's children, so it is not deleted twice.
    delete edit;
    edit = nullptr;
    EXPECT_EQ(panel->FocusControl(), nullptr);
    EXPECT_EQ(button->FocusControl(), nullptr);
}

TEST_F(Companions, LabelSearchesOnlyInBrowseState)
{
    Show();
    EXPECT_TRUE(label->CanLocate());
    label->SetLocateEnabled(false);
    EXPECT_FALSE(label->CanLocate());
    label->SetLocateEnabled(true);
    // Editing takes the dataset out of browse state, which alone must block the search although it
    // is enabled again.
    people.data->Edit();
    EXPECT_FALSE(label->CanLocate());
    int shown = 0;
    CmModalShownHook() = [&](QWidget *) { ++shown; };
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(shown, 0);
    people.data->Cancel();
    // The hook holds a reference to the local counter, so it must be cleared before the test
    // returns.
    CmModalShownHook() = nullptr;
}

TEST_F(Companions, SearchDialogFindsTheFirstNameStartingWithTheText)
{
    Show();
    QStringList captions;
    // Runs during the click below, while the dialog is up, and plays the user's part in it.
    CmModalShownHook() = [&](QWidget *dialog) {
        captions << dialog->windowTitle();
        auto *value = dialog->findChild<TCmTavinCustom *>(QStringLiteral("edtSearchValue"));
        ASSERT_NE(value, nullptr);
        value->setFocus();
        {
            // Scoped so that the scripted answer covers just the failed search. The dialog must
            // survive that failure for the second attempt to be made in it.
            test::ScriptedMessages boxes;
            boxes.Expect(QStringLiteral("Não encontrado"), BoxResult::Ok);
            value->setText(QStringLiteral("zzz"));
            QTest::keyClick(value, Qt::Key_Return);
        }
        EXPECT_TRUE(dialog->isVisible());
        // Matching ignores case but is tied to the start: "Mariana" contains "ana" without
        // starting with it, so row 2, "ana Paula", is found, ahead of "Anabela" in row 4.
        value->setText(QStringLiteral("ANA"));
        QTest::keyClick(value, Qt::Key_Return);
    };
    QTest::mouseClick(label, Qt::LeftButton);
    CmModalShownHook() = nullptr;
    EXPECT_EQ(captions, QStringList{"Procurar por <Nome>"});
    EXPECT_EQ(people.Name(), QStringLiteral("ana Paula"));
    EXPECT_EQ(label->findChildren<QWidget *>().size(), 0); // the dialog is gone
}

TEST_F(Companions, ZoomAndSearchExcludeEachOther)
{
    // Searching is on by default, so enabling the zoom has something to switch off; the second
    // half checks the opposite direction.
    label->ZoomOptions().SetEnabled(true);
    EXPECT_FALSE(label->LocateEnabled());
    label->SetLocateEnabled(true);
    EXPECT_FALSE(label->ZoomOptions().Enabled());
}

TEST_F(Companions, ZoomWindowShowsTheChosenFields)
{
    // Field names are given in lower case and still find NOME and VALOR. The number in a panel's
    // object name is the position in this list, so pnlValue0 shows the name and pnlDescr1
    // describes the value.
    label->SetZoomItems({QStringLiteral("nome"), QStringLiteral("valor")});
    label->ZoomOptions().SetDataSource(people.source.get());
    label->ZoomOptions().SetEnabled(true);
    EXPECT_TRUE(label->CanZoom());
    QTest::mouseClick(label, Qt::LeftButton);
    QWidget *zoom = label->ZoomWindow();
    ASSERT_NE(zoom, nullptr);
    auto *value0 = zoom->findChild<TCmPanel *>(QStringLiteral("pnlValue0"));
    auto *descr1 = zoom->findChild<TCmPanel *>(QStringLiteral("pnlDescr1"));
    ASSERT_NE(value0, nullptr);
    ASSERT_NE(descr1, nullptr);
    EXPECT_EQ(value0->Caption(), QStringLiteral("Mariana"));
    // VALOR was given no display label, so its field name serves as the description.
    EXPECT_EQ(descr1->Caption(), QStringLiteral("VALOR:"));
    // The open window must follow the cursor through its data source, without being opened again.
    people.data->Next();
    EXPECT_EQ(value0->Caption(), QStringLiteral("ana Paula"));
    label->ToggleZoom();
    EXPECT_EQ(label->ZoomWindow(), nullptr);
}

TEST_F(Companions, BoundLabelAndPanelShowTheFieldText)
{
    // A local child of the form: it is destroyed at the end of the test, before the form, and
    // removes itself from its parent.
    TCmLabel bound(&form);
    bound.SetDataSource(people.source.get());
    bound.SetDataField(QStringLiteral("nome"));
    // While a field is bound, its text wins over a caption set by hand.
    bound.SetCaption(QStringLiteral("ignored"));
    panel->SetDataSource(people.source.get());
    panel->SetDataField(QStringLiteral("valor"));
    EXPECT_EQ(bound.Caption(), QStringLiteral("Mariana"));
    // The float 10.5 appears with a decimal comma, and the 3 of the next row without decimals.
    EXPECT_EQ(panel->Caption(), QStringLiteral("10,5"));
    people.data->Next();
    EXPECT_EQ(bound.Caption(), QStringLiteral("ana Paula"));
    EXPECT_EQ(panel->Caption(), QStringLiteral("3"));
}

TEST_F(Companions, SpeedButtonSendsCtrlEnterToItsEdit)
{
    int ctrlEnters = 0;
    edit->OnCtrlEnter = [&](TCmTavinCustom *) { ++ctrlEnters; };
    // The button holds no action of its own here; its click must reach the edit's handler exactly
    // once.
    button->click();
    EXPECT_EQ(ctrlEnters, 1);
}

// The hot key Ctrl+1 is the keypad's 1 and, on a notebook without a keypad, the main row's:
// either puts the focus in the button's edit.
TEST_F(Companions, HotKeyOfAKeypadDigitAnswersTheMainRowDigitToo)
{
    button->SetShortCut(TShortCut(scCtrl | Qt::Key_1));
    form.show();
    QApplication::setActiveWindow(&form);
    for (const Qt::KeyboardModifiers keypad : {Qt::KeypadModifier, Qt::NoModifier}) {
        other->setFocus();
        QTest::keyClick(other, Qt::Key_1, Qt::ControlModifier | keypad);
        EXPECT_TRUE(edit->hasFocus()) << (keypad ? "keypad" : "main row");
        // The digit must move the focus without being typed into the field that had it.
        EXPECT_TRUE(other->text().isEmpty());
    }
}

TEST(CmSpeedButton, ShortCutValues)
{
    // A digit with Ctrl becomes a keypad sequence, while a letter keeps the plain key. Zero means
    // no shortcut and gives an empty sequence.
    EXPECT_EQ(HotKeySequence(scCtrl + '1'), QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_1)));
    EXPECT_EQ(HotKeySequence(scCtrl + 'A'), QKeySequence(Qt::CTRL | Qt::Key_A));
    EXPECT_EQ(HotKeySequence(scAlt + 0x70), QKeySequence(Qt::ALT | Qt::Key_F1));
    EXPECT_TRUE(HotKeySequence(0).isEmpty());
    EXPECT_EQ(ShortCutToText(scCtrl + '1'), QStringLiteral("Ctrl+1"));
    EXPECT_EQ(ShortCutToText(scShift + scCtrl + 'B'), QStringLiteral("Shift+Ctrl+B"));
}

TEST_F(Companions, ShortCutZeroEmptiesTheCaptionAfterLoading)
{
    button->SetCaption(QStringLiteral("F2"));
    // The fixture assigns no shortcut, so loading must clear the caption set just above.
    button->Loaded();
    EXPECT_TRUE(button->Caption().isEmpty());
}

TEST_F(Companions, CtrlKeypadDigitFocusesTheEditFromAnotherWindow)
{
    button->SetShortCut(scCtrl + '1');
    EXPECT_EQ(ControlHint(button), QStringLiteral("Ctrl+1"));
    Show();
    other->setFocus();
    // A separate top-level window, so the hot key has to work beyond the form that holds the
    // button.
    QWidget another;
    auto *field = new QLineEdit(&another);
    another.show();
    another.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&another));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier);
    // The form must become active again before its edit can have the focus, so the check waits up
    // to a second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 1000));

    // The hot key moves with the focus control.
    button->SetFocusControl(other);
    form.activateWindow();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_TRUE(other->hasFocus());
}

TEST(CmPanel, DrawsItsPictureFramed)
{
    TCmPanel panel;
    panel.resize(60, 40);
    QPixmap picture(20, 20);
    picture.fill(Qt::blue);
    panel.SetPicture(picture);
    // grab renders the panel without showing it. The pixel at (0, 30) lies on the left edge, where
    // the frame is; (10, 10) lies inside the picture.
    const QImage image = panel.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 30).rgb(), QColor(199, 207, 220).rgb());
    EXPECT_EQ(image.pixelColor(10, 10).rgb(), QColor(Qt::blue).rgb());
    int enters = 0;
    panel.OnMouseEnter = [&](QObject *) { ++enters; };
    // Sent directly, so the test does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&panel, &enter);
    EXPECT_EQ(enters, 1);
}

} // namespace
} // namespace tarvix
