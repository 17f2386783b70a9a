#pragma once
// Window messages between controls and forms. Each travels as a TCmMessageEvent that carries
// the message number and its two parameters, posted or sent to the receiving widget.

#include <QEvent>
#include <QWidget>
#include <QtGlobal>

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

class TCmMessageEvent : public QEvent {
public:
    TCmMessageEvent(int msg, qintptr wParam = 0, qintptr lParam = 0)
        : QEvent(EventType()), msg_(msg), wParam_(wParam), lParam_(lParam) {}
    // One event type for every message; receivers switch on Msg().
    static QEvent::Type EventType();
    int Msg() const { return msg_; }
    qintptr WParam() const { return wParam_; }
    qintptr LParam() const { return lParam_; }

private:
    int msg_;
    qintptr wParam_;
    qintptr lParam_;
};

// The message event carried by `e`, or nullptr when `e` is another kind of event.
inline const TCmMessageEvent *AsCmMessage(const QEvent *e)
{
    return e && e->type() == TCmMessageEvent::EventType() ? static_cast<const TCmMessageEvent *>(e)
                                                          : nullptr;
}

// Queued (the receiver handles it later in the event loop).
void PostCmMessage(QObject *receiver, int msg, qintptr wParam = 0, qintptr lParam = 0);
// Synchronous.
void SendCmMessage(QObject *receiver, int msg, qintptr wParam = 0, qintptr lParam = 0);

// Virtual key code of a Qt key (arrows and the few keys that travel as parameters), 0 for others.
int VirtualKeyOf(int qtKey);

} // namespace tarvix
