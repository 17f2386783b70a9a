#pragma once
// Answers message boxes in place of the user. Expect() lists the boxes a test should see, in
// order, each by a part of its text and the button to press; any other box fails the test and
// is answered as if closed. On destruction every expected box must have been shown.

#include <QList>
#include <QMutex>
#include <QString>

#include "framework/ui/orvmessage.h"

namespace tarvix::test {

class ScriptedMessages {
public:
    ScriptedMessages();
    ~ScriptedMessages();
    ScriptedMessages(const ScriptedMessages &) = delete;
    ScriptedMessages &operator=(const ScriptedMessages &) = delete;

    ScriptedMessages &Expect(const QString &textPart, int answer);
    // Every box shown while installed, expected or not.
    QList<MessageBoxRequest> Shown() const;
    // Fails the test for expected boxes that have not been shown yet.
    void VerifyAllShown();

private:
    struct Expectation {
        QString textPart;
        int answer;
    };
    int answer(const MessageBoxRequest &request);

    mutable QMutex mutex_;
    QList<Expectation> pending_;
    QList<MessageBoxRequest> shown_;
    MessageBoxResponder previous_;
};

// Installed for the whole test run: a box that no ScriptedMessages expects fails the test
// instead of waiting for a user that never comes.
void InstallStrictMessageBoxes();

} // namespace tarvix::test
