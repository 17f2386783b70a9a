/*
 * Tests the button controls and the small graphic controls next to them: which button answers
 * Enter and Escape, how the drawing styles and hover states behave, and how glyph slots are
 * reused. Keyboard tests share DialogForm and mostly call DispatchDialogKey directly, checking
 * both the click counters and whether the key was reported as consumed. Hover tests send enter and
 * leave events by hand, so they do not depend on where the real pointer is.
 */
#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include "controls/buttons/cm_bevel.h"
#include "controls/buttons/cm_button.h"
#include "controls/buttons/cm_glyph_cache.h"
#include "controls/buttons/cm_image.h"

namespace tarvix {
namespace {

// A small dialog with an edit, a default button, a plain one and a cancel button, each button with
// its own click counter. The connected lambdas hold this, which stays valid because a QWidget
// member makes the struct impossible to copy or move.
struct DialogForm {
    QWidget form;
    QLineEdit *edit = new QLineEdit(&form);
    TCmButton *ok = new TCmButton(&form);
    TCmButton *other = new TCmButton(&form);
    TCmButton *cancel = new TCmButton(&form);
    int okClicks = 0, otherClicks = 0, cancelClicks = 0;

    DialogForm()
    {
        auto *layout = new QVBoxLayout(&form);
        layout->addWidget(edit);
        layout->addWidget(ok);
        layout->addWidget(other);
        layout->addWidget(cancel);
        ok->SetDefault(true);
        cancel->SetCancel(true);
        QObject::connect(ok, &QPushButton::clicked, [this] { ++okClicks; });
        QObject::connect(other, &QPushButton::clicked, [this] { ++otherClicks; });
        QObject::connect(cancel, &QPushButton::clicked, [this] { ++cancelClicks; });
        form.show();
        form.activateWindow();
        // EXPECT and not ASSERT, because the fatal form returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
};

struct EnterCase {
    bool ctrlEnterToClick;
    Qt::KeyboardModifiers modifiers;
    int expectedClicks;
};

// Without CtrlEnterToClick, Enter clicks the default button with no modifier or with Ctrl, but not
// with Shift. With it, only Ctrl alone clicks: plain Enter and Ctrl+Shift+Enter do nothing.
TEST(CmButton, DefaultButtonAnswersEnterByItsRule)
{
    const EnterCase cases[] = {
        {false, Qt::NoModifier, 1},
        {false, Qt::KeypadModifier, 1}, // the keypad's Enter counts as no shift
        {false, Qt::ControlModifier, 1},
        {false, Qt::ShiftModifier, 0},
        {true, Qt::NoModifier, 0},
        {true, Qt::ControlModifier, 1},
        {true, Qt::ControlModifier | Qt::ShiftModifier, 0},
    };
    for (const EnterCase &c : cases) {
        // A new form for each case starts the counters at 0, so expectedClicks needs no running
        // total.
        DialogForm f;
        f.ok->SetCtrlEnterToClick(c.ctrlEnterToClick);
        // The focus is on the edit, since a focused button would answer Enter itself and hide the
        // default button's rule.
        f.edit->setFocus();
        const bool consumed = DispatchDialogKey(&f.form, Qt::Key_Return, c.modifiers);
        EXPECT_EQ(f.okClicks, c.expectedClicks) << c.ctrlEnterToClick << " " << int(c.modifiers);
        // The key counts as consumed exactly when it caused a click; otherwise it is left for
        // others to handle.
        EXPECT_EQ(consumed, c.expectedClicks == 1);
        EXPECT_EQ(f.otherClicks, 0);
    }
}

// Tries both routes to the focused button: a real key press sent to the widget, then the
// dialog-key stage. The counter goes from 1 to 2 while the default button stays at 0.
TEST(CmButton, FocusedButtonClicksOnEnterEvenWhenNotDefault)
{
    DialogForm f;
    f.other->setFocus();
    QTest::keyClick(f.other, Qt::Key_Return);
    EXPECT_EQ(f.otherClicks, 1);
    EXPECT_EQ(f.okClicks, 0);
    // Through the dialog-key stage the focused button also wins over the default one.
    EXPECT_TRUE(DispatchDialogKey(&f.form, Qt::Key_Enter, Qt::KeypadModifier));
    EXPECT_EQ(f.otherClicks, 2);
    EXPECT_EQ(f.okClicks, 0);
}

// Escape is consumed only without modifiers and while the cancel button is enabled. Both refused
// presses leave its counter at 1, and neither falls through to the default button.
TEST(CmButton, EscapeClicksTheCancelButtonOnly)
{
    DialogForm f;
    f.edit->setFocus();
    EXPECT_TRUE(DispatchDialogKey(&f.form, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(f.cancelClicks, 1);
    EXPECT_FALSE(DispatchDialogKey(&f.form, Qt::Key_Escape, Qt::ShiftModifier));
    f.cancel->setEnabled(false);
    EXPECT_FALSE(DispatchDialogKey(&f.form, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(f.cancelClicks, 1);
    EXPECT_EQ(f.okClicks, 0);
}

// The style set last wins: DefaultDraw switches off Flat and XPEffect, and setting Flat again
// switches off DefaultDraw. Flat and XPEffect are not tested against each other here, and the next
// test sets them together.
TEST(CmButton, LooksExcludeEachOther)
{
    TCmButton b;
    EXPECT_EQ(b.width(), 100);
    EXPECT_FALSE(b.autoDefault());
    b.SetFlat(true);
    b.SetXPEffect(true);
    b.SetDefaultDraw(true);
    EXPECT_FALSE(b.Flat());
    EXPECT_FALSE(b.XPEffect());
    EXPECT_TRUE(b.DefaultDraw());
    b.SetFlat(true);
    EXPECT_FALSE(b.DefaultDraw());
    EXPECT_TRUE(b.Flat());
}

TEST(CmButton, FlatButtonTurnsHotUnderThePointerUnlessDisabled)
{
    QWidget form;
    auto *b = new TCmButton(&form);
    b->SetFlat(true);
    b->SetXPEffect(true);
    form.show();
    // Waits until the window is on screen, because the repaint counted below happens only for a
    // visible widget.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &enter);
    EXPECT_TRUE(b->Hot());
    // Taken before the event loop runs, so the later increase shows the repaint that follows from
    // turning hot.
    const int paints = b->PaintCount();
    QApplication::processEvents();
    EXPECT_GT(b->PaintCount(), paints);
    QApplication::sendEvent(b, &leave);
    EXPECT_FALSE(b->Hot());

    b->setEnabled(false);
    // The button was no longer hot before it was disabled, so this checks that a disabled button
    // refuses to turn hot.
    QApplication::sendEvent(b, &enter);
    EXPECT_FALSE(b->Hot());
}

TEST(CmButton, MouseEnterFocusGivesTheFocus)
{
    QWidget form;
    auto *edit = new QLineEdit(&form);
    auto *b = new TCmButton(&form);
    b->move(0, 40);
    b->SetMouseEnterFocus(true);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The edit takes the focus first, so the enter event must really move it to the button.
    edit->setFocus();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(b, &enter);
    EXPECT_TRUE(b->hasFocus());
    EXPECT_TRUE(b->CommonProperties() != nullptr);
    EXPECT_EQ(CommonPropertiesOf(b), b->CommonProperties());
}

// grab renders the widget without showing it and paints it once, so one grab in each style gives
// two paints.
TEST(CmBevel, OnPaintFiresWithEitherStyle)
{
    TCmBevel bevel;
    bevel.resize(40, 20);
    int paints = 0;
    bevel.OnPaint = [&](QObject *sender) {
        EXPECT_EQ(sender, &bevel);
        ++paints;
    };
    bevel.grab();
    bevel.SetCtl3DStyle(csDoubleBorder);
    const QImage image = bevel.grab().toImage();
    EXPECT_EQ(paints, 2);
    // The double border's dark line runs along the top, one pixel in.
    EXPECT_EQ(image.pixelColor(10, 1).rgb(), bevel.palette().color(QPalette::Shadow).rgb());
}

TEST(CmImage, RaisesEnterAndLeave)
{
    TCmImage image;
    QStringList seen;
    image.OnMouseEnter = [&](QObject *) { seen << "enter"; };
    image.OnMouseLeave = [&](QObject *) { seen << "leave"; };
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&image, &enter);
    QApplication::sendEvent(&image, &leave);
    EXPECT_EQ(seen, (QStringList{"enter", "leave"}));
}

// The first part uses the cache shared by the whole process, so it compares only list identity:
// the same size gives the same list, another size a different one. The slot numbers are tested on
// a list of its own, where the count is known to start at 0.
TEST(CmGlyphCache, ReusesListsBySizeAndFreeSlots)
{
    auto &cache = TCmGlyphCache::Instance();
    TCmGlyphList *a = cache.GetList(15, 21);
    EXPECT_EQ(cache.GetList(15, 21), a);
    EXPECT_NE(cache.GetList(16, 16), a);

    TCmGlyphList list(4, 4);
    QPixmap pix(4, 4);
    EXPECT_EQ(list.Add(pix), 0);
    EXPECT_EQ(list.Add(pix), 1);
    EXPECT_EQ(list.Add(pix), 2);
    // Slots 0, 1 and 2 are taken; freeing 1 leaves two in use and does not renumber the others.
    // The next Add fills the gap at 1, and only the one after that extends the list to 3.
    list.Delete(1);
    EXPECT_EQ(list.UsedCount(), 2);
    EXPECT_EQ(list.Add(pix), 1);
    EXPECT_EQ(list.Add(pix), 3);
}

} // namespace
} // namespace tarvix
