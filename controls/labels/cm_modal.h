#pragma once
// Modal windows of the controls layer (the caption label's search dialog). Tests set the hook,
// which runs once the window is shown and its loop is running, to drive and close it.

#include <QWidget>
#include <functional>

namespace tarvix {

using TCmModalHook = std::function<void(QWidget *window)>;
TCmModalHook &CmModalShownHook();

// Shows `window` application-modal and returns when it hides; the result it was closed with
// (see SetCmModalResult), 0 when closed otherwise.
int CmShowModal(QWidget *window);
void SetCmModalResult(QWidget *window, int result);

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

} // namespace tarvix
