/*
 * Answers modal windows from a queue of expectations, so tests need no user at the screen. The
 * constructor puts callbacks that capture this into the form hook and the control hook and keeps
 * the earlier ones, which the destructor restores; nested instances therefore have to be destroyed
 * in reverse order of creation. Both callbacks end in Answer, which pairs the shown window with
 * the head of pending_.
 */
#include "tests/forms/core/modal_script.h"

#include <gtest/gtest.h>

namespace tarvix::test {

namespace {

void CancelModal(QWidget *window, bool isForm)
{
    if (isForm)
        static_cast<TForm *>(window)->SetModalResult(mrCancel);
    else
        SetCmModalResult(window, mrCancel);
}

void FailUnscripted(QWidget *window, bool isForm)
{
    ADD_FAILURE() << "modal window shown with no script to answer it: " << window->metaObject()->className()
                  << " \"" << window->windowTitle().toStdString() << "\"";
    CancelModal(window, isForm);
}

// Between scripts, a modal window fails the test and is cancelled at once instead of waiting on
// its loop for a user that never comes (a run that would hang until ctest's time limit).
const bool kStrictBetweenScripts = [] {
    SetModalShownHook([](TForm *form) { FailUnscripted(form, true); });
    CmModalShownHook() = [](QWidget *w) { FailUnscripted(w, false); };
    return true;
}();

} // namespace

ScriptedModals::ScriptedModals()
{
    previousForm_ = SetModalShownHook([this](TForm *form) { Answer(form, true); });
    previousControl_ = CmModalShownHook();
    CmModalShownHook() = [this](QWidget *w) { Answer(w, false); };
}

ScriptedModals::~ScriptedModals()
{
    VerifyAllShown();
    SetModalShownHook(previousForm_);
    CmModalShownHook() = previousControl_;
}

ScriptedModals &ScriptedModals::ExpectWindow(const QString &description, std::function<bool(QWidget *)> matches,
                                             std::function<void(QWidget *)> handler)
{
    pending_.append({description, std::move(matches), std::move(handler)});
    return *this;
}

void ScriptedModals::VerifyAllShown()
{
    for (const Expectation &e : pending_)
        ADD_FAILURE() << "modal window not shown: " << e.description.toStdString();
    pending_.clear();
}

void ScriptedModals::Answer(QWidget *window, bool isForm)
{
    ++shown_;
    auto cancel = [window, isForm] { CancelModal(window, isForm); };
    // A mismatch leaves the head queued, so VerifyAllShown reports it too unless a later window
    // matches it.
    if (pending_.isEmpty() || !pending_.first().matches(window)) {
        ADD_FAILURE() << "unexpected modal window: " << window->metaObject()->className() << " \""
                      << window->windowTitle().toStdString() << "\"";
        cancel();
        return;
    }
    // Taken out before the handler runs, so a modal window opened inside the handler meets the
    // next expectation.
    Expectation e = pending_.takeFirst();
    e.handler(window);
    // A form counts as answered once it has a modal result, even while still visible; a control's
    // window has to be hidden.
    const bool open = isForm ? static_cast<TForm *>(window)->ModalResult() == mrNone && window->isVisible()
                             : window->isVisible();
    if (open) {
        ADD_FAILURE() << "the handler left " << e.description.toStdString() << " open";
        cancel();
    }
}

} // namespace tarvix::test
