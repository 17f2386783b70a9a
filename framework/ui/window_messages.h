#pragma once
// Window messages (WM_USER + n) as custom events. Every message travels as one event type,
// TWindowMessageEvent, carrying the message number and its two parameters; a window reacts in
// its event() by switching on Msg().
//
// A window's Tag is its dynamic property "Tag" (an int, 0 when unset): widgets are not
// TComponents, and a property lets any QWidget carry it without a common base class.

#include <QEvent>
#include <QList>
#include <QObject>
#include <QtGlobal>

class QWidget;

namespace tarvix {

namespace WindowMessage {
constexpr int User = 1024;               // WM_USER
constexpr int Retitle = User + 101;      // the working date changed: the form re-titles itself
constexpr int UploadQueue = User + 5000; // to the main window: wParam 1 show the upload queue, 0 hide
} // namespace WindowMessage

class TWindowMessageEvent : public QEvent {
public:
    TWindowMessageEvent(int msg, qintptr wParam = 0, qintptr lParam = 0)
        : QEvent(EventType()), msg_(msg), wParam_(wParam), lParam_(lParam) {}
    // Registered once for the whole program.
    static QEvent::Type EventType();
    int Msg() const { return msg_; }
    qintptr WParam() const { return wParam_; }
    qintptr LParam() const { return lParam_; }

private:
    int msg_;
    qintptr wParam_;
    qintptr lParam_;
};

// The message carried by `e`, or nullptr for any other event.
inline const TWindowMessageEvent *AsWindowMessage(const QEvent *e)
{
    return e && e->type() == TWindowMessageEvent::EventType() ? static_cast<const TWindowMessageEvent *>(e)
                                                              : nullptr;
}

// Queued: the receiver handles it later in its thread's event loop.
void PostWindowMessage(QObject *receiver, int msg, qintptr wParam = 0, qintptr lParam = 0);
// Handled before the call returns (receiver in the calling thread).
void SendWindowMessage(QObject *receiver, int msg, qintptr wParam = 0, qintptr lParam = 0);

int WindowTag(const QObject *window);
void SetWindowTag(QObject *window, int tag);

// The program's top-level windows ("the forms of the screen"); empty without a QApplication.
QList<QWidget *> ScreenForms();

} // namespace tarvix
