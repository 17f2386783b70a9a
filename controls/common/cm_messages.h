#pragma once
// Window messages between controls and forms: the numbers, over the program's one message event
// (framework/ui/window_messages.h).

#include <QEvent>
#include <QWidget>
#include <QtGlobal>

#include "framework/ui/window_messages.h"

namespace tarvix {

constexpr int WM_USER = 1024;
constexpr int WM_HOTKEY = 786;
constexpr int CM_ATIVAEMPRESA = WM_USER + 100;   // the form runs DoAtivaEmpresa
constexpr int CM_RETITLE = WM_USER + 101;        // the form re-titles itself
constexpr int CM_CTRLENTER = WM_USER + 502;      // Ctrl+Enter action of a masked edit
constexpr int CM_FORMMESSAGE = WM_USER + 503;    // arrow key on a button, to HandleFormMessage

// Virtual key codes that travel as message parameters.
constexpr int VK_LEFT = 37;
constexpr int VK_UP = 38;
constexpr int VK_RIGHT = 39;
constexpr int VK_DOWN = 40;

// Controls and forms share the program's one window-message event.
using TCmMessageEvent = TWindowMessageEvent;

inline const TCmMessageEvent *AsCmMessage(const QEvent *e) { return AsWindowMessage(e); }
inline void PostCmMessage(QObject *receiver, int msg, qintptr wParam = 0, qintptr lParam = 0)
{
    PostWindowMessage(receiver, msg, wParam, lParam);
}
inline void SendCmMessage(QObject *receiver, int msg, qintptr wParam = 0, qintptr lParam = 0)
{
    SendWindowMessage(receiver, msg, wParam, lParam);
}

// Virtual key code of a Qt key (arrows and the few keys that travel as parameters), 0 for others.
int VirtualKeyOf(int qtKey);

} // namespace tarvix
