#pragma once
// Answers modal windows in place of the user. Expect() lists the windows a test should see
// open modally, in order, each with what to do in it (inspect, type, click, and set the modal
// result). A window nobody expects, or a handler that leaves its window open, fails the test
// and the window is cancelled, so no test ever waits on a modal loop. On destruction every
// expected window must have been shown. Covers the forms' ShowModal and the controls' own
// modal windows alike.

#include <functional>
#include <typeinfo>

#include <QList>
#include <QString>
#include <QWidget>

#include "controls/labels/cm_modal.h"
#include "forms/core/form.h"

namespace tarvix::test {

class ScriptedModals {
public:
    ScriptedModals();
    ~ScriptedModals();
    ScriptedModals(const ScriptedModals &) = delete;
    ScriptedModals &operator=(const ScriptedModals &) = delete;

    // The next modal window must be a T.
    template <class T>
    ScriptedModals &Expect(std::function<void(T *)> handler)
    {
        return ExpectWindow(QString::fromLatin1(typeid(T).name()),
                            [](QWidget *w) { return dynamic_cast<T *>(w) != nullptr; },
                            [handler](QWidget *w) { handler(dynamic_cast<T *>(w)); });
    }
    ScriptedModals &ExpectWindow(const QString &description, std::function<bool(QWidget *)> matches,
                                 std::function<void(QWidget *)> handler);
    int ShownCount() const { return shown_; }
    void VerifyAllShown();

private:
    struct Expectation {
        QString description;
        std::function<bool(QWidget *)> matches;
        std::function<void(QWidget *)> handler;
    };
    void Answer(QWidget *window, bool isForm);

    QList<Expectation> pending_;
    int shown_ = 0;
    TModalShownHook previousForm_;
    TCmModalHook previousControl_;
};

} // namespace tarvix::test
