// A handler of a user's action, a timer or a queued call that raises is handled where it raised:
// the program's exception handler gets the error (the silent abort goes to nobody), the click, the
// typed key, the tick or the row change returns to the toolkit normally, the signal's later
// handlers run, and the control answers the next action.

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <thread>

#include <gtest/gtest.h>

#include "framework/app/guarded_slots.h"
#include "platform/core/exception_message.h"
#include "platform/core/exceptions.h"

namespace tarvix::test {
namespace {

// A QObject because it serves as the context of the connections, and a member function of it is
// connected directly.
class Receiver : public QObject {
public:
    int runs = 0;
    void Save()
    {
        // Counted before the throw, so a run that raised still shows in the total.
        ++runs;
        throw Exception(QStringLiteral("Não foi possível gravar."));
    }
};

// One way of connecting a handler, with the text the exception handler must receive for each
// action.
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
             // The button is not checkable, so clicked carries false; the check shows that the
             // guard passes the real argument on.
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
                 // The run is counted as in the other shapes, but an abort must not reach the
                 // exception handler, so the expected text is empty.
                 throw EAbort();
             });
         },
         QString()},
    };
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        // The exception handler below holds a reference to this list, so the previous handler has
        // to be put back before the list goes out of scope.
        QStringList told;
        const auto previous = TOrvApplication::SetExceptionHandler(
            [&told](QObject *, const std::exception &error) { told << ExceptionMessage(error); });
        {
            // The inner block destroys the button and the receiver while the recording handler is
            // still installed.
            QPushButton button(QStringLiteral("Gravar"));
            Receiver receiver;
            shape.connect(&button, &receiver);
            button.show();
            QTest::mouseClick(&button, Qt::LeftButton);
            // The release was processed to its end: the button is not left pressed by the
            // exception.
            EXPECT_FALSE(button.isDown());
            // The second action comes by the keyboard, so the two runs expected are one by the
            // mouse and one by the space bar.
            QTest::keyClick(&button, Qt::Key_Space);
            EXPECT_EQ(receiver.runs, 2);
        }
        TOrvApplication::SetExceptionHandler(previous);
        // One report for each of the two actions. For the abort the list must have no entries at
        // all, not two empty texts.
        const QStringList expected = shape.told.isEmpty() ? QStringList() : QStringList{shape.told, shape.told};
        EXPECT_EQ(told, expected);
    }
}

// Each control driven as the user drives it, with a handler that raises on every signal and a
// later handler of the same signal counting.
TEST(GuardedSlots, TypingTicksRowsAndTimersThatRaiseAreHandledAndTheSignalsLaterHandlersRun)
{
    const QString refusal = QStringLiteral("Data inválida.");
    const auto raise = [refusal] { throw Exception(refusal); };
    // One control and one way to drive it. The value returned by act and the number of signals are
    // both compared with emitted, so each case must be arranged to make them equal.
    struct Case {
        const char *what;
        // Connects `raise` guarded and `later` bare after it, acts, and returns how many times the
        // control's state shows the action took.
        std::function<int(QWidget *host, const std::function<void()> &raise, int &later)> act;
        int emitted; // how many times the signal went out
    };
    const Case cases[] = {
        {"typing into an edit",
         [](QWidget *host, const std::function<void()> &raise, int &later) {
             auto *edit = new QLineEdit(host);
             ConnectGuarded(edit, &QLineEdit::textChanged, host, [raise](const QString &) { raise(); });
             QObject::connect(edit, &QLineEdit::textChanged, host, [&later] { ++later; });
             host->show();
             edit->setFocus();
             // Five characters give five textChanged signals, and a final length of 5 shows that
             // no keystroke was lost to the exception raised by the one before it.
             QTest::keyClicks(edit, QStringLiteral("31/02"));
             return int(edit->text().size());
         },
         5},
        {"ticking a box",
         [](QWidget *host, const std::function<void()> &raise, int &later) {
             auto *box = new QCheckBox(QStringLiteral("Visualizar expirados"), host);
             ConnectGuarded(box, &QCheckBox::toggled, host, [raise] { raise(); });
             QObject::connect(box, &QCheckBox::toggled, host, [&later] { ++later; });
             host->show();
             // Aimed at the box itself near the left edge, not at the centre of the widget, so the
             // hit does not depend on the width of the label.
             QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
             QTest::keyClick(box, Qt::Key_Space);
             return box->isChecked() ? 1 : 2; // unticked again: both took
         },
         2},
        {"a row changed, the handler taking the first of the signal's arguments",
         [](QWidget *host, const std::function<void()> &raise, int &later) {
             auto *tree = new QTreeWidget(host);
             for (const char *name : {"Contratos", "Guias", "Folha"})
                 new QTreeWidgetItem(tree, {QString::fromLatin1(name)});
             // The signal carries the current and the previous item; the handler takes just the
             // first, and the guard has to drop the other.
             ConnectGuarded(tree, &QTreeWidget::currentItemChanged, host, [raise](QTreeWidgetItem *) { raise(); });
             QObject::connect(tree, &QTreeWidget::currentItemChanged, host, [&later] { ++later; });
             host->show();
             // Going from no item to the first one already emits once, and each Down key adds one
             // more: three signals. The tree ends on index 2, and 2 + 1 gives the 3 expected.
             tree->setCurrentItem(tree->topLevelItem(0));
             tree->setFocus();
             QTest::keyClick(tree->viewport(), Qt::Key_Down);
             QTest::keyClick(tree->viewport(), Qt::Key_Down);
             return tree->indexOfTopLevelItem(tree->currentItem()) + 1;
         },
         3},
        {"a list's row by the keyboard",
         [](QWidget *host, const std::function<void()> &raise, int &later) {
             auto *list = new QListWidget(host);
             list->addItems({QStringLiteral("Código"), QStringLiteral("Nome")});
             // Chosen before the handlers are connected, so this change is not counted. Only the
             // Down key emits, moving to row 1.
             list->setCurrentRow(0);
             ConnectGuarded(list, &QListWidget::currentRowChanged, host, [raise](int) { raise(); });
             QObject::connect(list, &QListWidget::currentRowChanged, host, [&later] { ++later; });
             host->show();
             list->setFocus();
             QTest::keyClick(list, Qt::Key_Down);
             return list->currentRow();
         },
         1},
        {"a single-shot timer",
         [](QWidget *host, const std::function<void()> &raise, int &later) {
             SingleShotGuarded(0, host, [raise] { raise(); });
             QTimer::singleShot(0, host, [&later] { ++later; });
             // Both timers need the event loop to run. The 5000 ms are an upper limit; the wait
             // ends as soon as the bare timer has fired.
             EXPECT_TRUE(QTest::qWaitFor([&later] { return later > 0; }, 5000));
             // There is no control whose state could be read, so the result is fixed and the proof
             // lies in the counter and the reported text.
             return 1;
         },
         1},
        {"a queued call, made from a worker as a worker hands its result to a window",
         [](QWidget *host, const std::function<void()> &raise, int &later) {
             // The inner lambda holds its own copy of raise, because the call runs in the host's
             // thread after the worker has ended.
             std::thread worker([host, raise] { InvokeGuarded(host, [raise] { raise(); }); });
             // Joining first puts the guarded call in the host's queue ahead of the bare one. When
             // the bare one has counted, the guarded one has already raised.
             worker.join();
             // The queued type is needed because this is the host's own thread, where the default
             // type would run the call at once instead of behind the guarded one.
             QMetaObject::invokeMethod(host, [&later] { ++later; }, Qt::QueuedConnection);
             EXPECT_TRUE(QTest::qWaitFor([&later] { return later > 0; }, 5000));
             return 1;
         },
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList told;
        const auto previous = TOrvApplication::SetExceptionHandler(
            [&told](QObject *, const std::exception &error) { told << ExceptionMessage(error); });
        int later = 0;
        {
            QWidget host;
            host.resize(300, 200);
            // The host owns the control and dies at the end of this block, so no connection
            // outlives the counter it refers to.
            EXPECT_EQ(c.act(&host, raise, later), c.emitted);
        }
        TOrvApplication::SetExceptionHandler(previous);
        // The bare handler was connected after the raising one, so an equal count means no
        // exception cut a signal short.
        EXPECT_EQ(later, c.emitted);
        EXPECT_EQ(told, QStringList(QList<QString>(c.emitted, refusal)));
    }
}

} // namespace
} // namespace tarvix::test
