// A field of digits only, typed into as a user types: digits go in, every key that moves or
// edits does its work (Tab leaves for the next field, Delete, Backspace, Home, the arrows,
// Ctrl+A), and letters, signs and Alt+letter type nothing.

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

#include "controls/common/digit_keys.h"

namespace tarvix::test {
namespace {

TEST(DigitKeys, FieldsTakeDigitsAndEveryMovingOrEditingKey)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QLineEdit *ddi = new QLineEdit(&window), *ddd = new QLineEdit(&window), *number = new QLineEdit(&window);
    for (QLineEdit *edit : {ddi, ddd, number}) {
        layout->addWidget(edit);
        FilterDigitKeys(edit);
    }
    window.show();
    QApplication::setActiveWindow(&window);
    ddi->setFocus();
    const auto type = [](const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); };
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    };
    // "55" Tab "41" Tab "98877-6655": each part in its field, the hyphen dropped.
    type(QStringLiteral("55"));
    press(Qt::Key_Tab);
    type(QStringLiteral("41"));
    press(Qt::Key_Tab);
    type(QStringLiteral("98877-6655"));
    EXPECT_EQ(ddi->text(), "55");
    EXPECT_EQ(ddd->text(), "41");
    EXPECT_EQ(number->text(), "988776655");
    const struct {
        const char *keys;
        std::function<void()> press;
        const char *text;
    } cases[] = {
        {"Home, Delete", [&] { press(Qt::Key_Home); press(Qt::Key_Delete); }, "88776655"},
        {"End, Backspace", [&] { press(Qt::Key_End); press(Qt::Key_Backspace); }, "8877665"},
        {"Left, 1", [&] { press(Qt::Key_Left); type(QStringLiteral("1")); }, "88776615"},
        {"letters, signs, space", [&] { type(QStringLiteral("a(B) -+,.")); }, "88776615"},
        {"Alt+letter", [&] { press(Qt::Key_X, Qt::AltModifier); }, "88776615"},
        {"Ctrl+A, 7", [&] { press(Qt::Key_A, Qt::ControlModifier); type(QStringLiteral("7")); }, "7"},
    };
    for (const auto &c : cases) {
        c.press();
        EXPECT_EQ(number->text().toStdString(), c.text) << c.keys;
    }
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), ddd);
}

} // namespace
} // namespace tarvix::test
