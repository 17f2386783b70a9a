// A handler of a user's action that raises is handled where it raised: the program's exception
// handler gets the error (the silent abort goes to nobody), the click returns to the toolkit
// normally, and the button answers the next click.

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "framework/app/guarded_slots.h"
#include "platform/core/exception_message.h"
#include "platform/core/exceptions.h"

namespace tarvix::test {
namespace {

class Receiver : public QObject {
public:
    int runs = 0;
    void Save()
    {
        ++runs;
        throw Exception(QStringLiteral("Não foi possível gravar."));
    }
};

struct Shape {
    const char *name;
    std::function<void(QPushButton *, Receiver *)> connect;
    QString told; // what reaches the exception handler; empty: nothing
};

TEST(GuardedSlots, AHandlerThatRaisesIsHandledWhereItRaisedAndTheButtonAnswersAgain)
{
    const QString refusal = QStringLiteral("Não foi possível gravar.");
    const Shape shapes[] = {
        {"a lambda without the signal's argument",
         [](QPushButton *b, Receiver *r) {
             ConnectGuarded(b, &QAbstractButton::clicked, r, [r] { r->Save(); });
         },
         refusal},
        {"a lambda taking the signal's argument",
         [](QPushButton *b, Receiver *r) {
             ConnectGuarded(b, &QAbstractButton::clicked, r, [r](bool checked) {
                 EXPECT_FALSE(checked);
                 r->Save();
             });
         },
         refusal},
        {"a member function of the receiver",
         [](QPushButton *b, Receiver *r) { ConnectGuarded(b, &QAbstractButton::clicked, r, &Receiver::Save); },
         refusal},
        {"a click connected by ConnectClick", [](QPushButton *b, Receiver *r) { ConnectClick(b, r, [r] { r->Save(); }); },
         refusal},
        {"the silent abort",
         [](QPushButton *b, Receiver *r) {
             ConnectGuarded(b, &QAbstractButton::clicked, r, [r] {
                 ++r->runs;
                 throw EAbort();
             });
         },
         QString()},
    };
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        QStringList told;
        const auto previous = TOrvApplication::SetExceptionHandler(
            [&told](QObject *, const std::exception &error) { told << ExceptionMessage(error); });
        {
            QPushButton button(QStringLiteral("Gravar"));
            Receiver receiver;
            shape.connect(&button, &receiver);
            button.show();
            QTest::mouseClick(&button, Qt::LeftButton);
            EXPECT_FALSE(button.isDown());
            QTest::keyClick(&button, Qt::Key_Space);
            EXPECT_EQ(receiver.runs, 2);
        }
        TOrvApplication::SetExceptionHandler(previous);
        const QStringList expected = shape.told.isEmpty() ? QStringList() : QStringList{shape.told, shape.told};
        EXPECT_EQ(told, expected);
    }
}

} // namespace
} // namespace tarvix::test
