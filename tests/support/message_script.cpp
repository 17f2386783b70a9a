/*
 * Answers message boxes from a queue of expectations, through a responder installed with
 * SetMessageBoxResponder. The constructor keeps the responder it replaces and the destructor puts
 * it back after reporting leftovers, so nested instances must end in reverse order. One mutex
 * guards both the queue and the record of shown boxes.
 */
#include "support/message_script.h"

#include <gtest/gtest.h>

namespace tarvix::test {
namespace {

// YesNo and AbortRetryIgnore have no Cancel button, so closing them maps to No and Abort.
int closedAnswer(BoxButtons buttons)
{
    switch (buttons) {
    case BoxButtons::Ok: return BoxResult::Ok;
    case BoxButtons::YesNo: return BoxResult::No;
    case BoxButtons::AbortRetryIgnore: return BoxResult::Abort;
    default: return BoxResult::Cancel;
    }
}

std::string describe(const MessageBoxRequest &r)
{
    return ("[" + r.Caption + "] " + r.Text).toStdString();
}

} // namespace

ScriptedMessages::ScriptedMessages()
{
    previous_ = SetMessageBoxResponder([this](const MessageBoxRequest &r) { return answer(r); });
}

ScriptedMessages::~ScriptedMessages()
{
    VerifyAllShown();
    SetMessageBoxResponder(previous_);
}

ScriptedMessages &ScriptedMessages::Expect(const QString &textPart, int answerCode)
{
    QMutexLocker lock(&mutex_);
    pending_.append({textPart, answerCode});
    return *this;
}

QList<MessageBoxRequest> ScriptedMessages::Shown() const
{
    QMutexLocker lock(&mutex_);
    return shown_;
}

void ScriptedMessages::VerifyAllShown()
{
    QMutexLocker lock(&mutex_);
    for (const Expectation &e : pending_)
        ADD_FAILURE() << "Expected message box was not shown: " << e.textPart.toStdString();
    // Emptied so that the destructor does not report the same boxes again after an explicit call.
    pending_.clear();
}

int ScriptedMessages::answer(const MessageBoxRequest &request)
{
    QMutexLocker lock(&mutex_);
    shown_.append(request);
    // Only the head of the queue is compared: with "A" and "B" pending, a box saying "B" fails and
    // leaves both pending.
    if (pending_.isEmpty() || !request.Text.contains(pending_.first().textPart)) {
        ADD_FAILURE() << "Unexpected message box: " << describe(request)
                      << (pending_.isEmpty() ? std::string() : " (expected: " + pending_.first().textPart.toStdString() + ")");
        return closedAnswer(request.Buttons);
    }
    return pending_.takeFirst().answer;
}

void InstallStrictMessageBoxes()
{
    SetMessageBoxResponder([](const MessageBoxRequest &r) {
        ADD_FAILURE() << "Message box shown with no ScriptedMessages installed: " << describe(r);
        return closedAnswer(r.Buttons);
    });
}

} // namespace tarvix::test
