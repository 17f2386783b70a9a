#pragma once
// Every message box of the program goes through here: OrvMessage with its fixed caption,
// and the plain boxes of the other windows ("Atenção" and the like). Tests install a
// responder that answers in place of the user (see tests/support/message_script.h).

#include <functional>
#include <initializer_list>
#include <memory>

#include <QString>
#include <QVariantList>

class QMessageBox;
class QWidget;

namespace tarvix {

// The buttons a box shows, as the classic box type codes.
enum class BoxButtons { Ok = 0, OkCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5 };
enum class BoxIcon { None = 0, Error = 16, Question = 32, Warning = 48, Information = 64 };

// The answer of a box: the code of the button pressed.
struct BoxResult {
    static constexpr int Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7;
};

struct MessageBoxRequest {
    QString Caption;
    QString Text;
    BoxIcon Icon = BoxIcon::None;
    BoxButtons Buttons = BoxButtons::Ok;
    int DefaultButton = 1; // 1 to 3, counted from the left as the buttons are listed above
};

// One box, modal over the active window; returns a BoxResult code. From a worker thread the
// box is shown on the main thread and the call waits for the answer.
int ShowMessageBox(const MessageBoxRequest &request);
int ShowMessageBox(const QString &caption, const QString &text, BoxIcon icon = BoxIcon::None,
                   BoxButtons buttons = BoxButtons::Ok, int defaultButton = 1);
// The box ShowMessageBox shows for `request` over `parent`, not shown yet: at least as wide as
// a window manager's title bar needs to show its caption whole.
std::unique_ptr<QMessageBox> CreateMessageBox(const MessageBoxRequest &request, QWidget *parent);
// "Confirmar" with Yes and No, No the default: whether the user answered Yes.
bool ConfirmYesNo(const QString &text, BoxIcon icon = BoxIcon::Question);
// The classic call with the combined type: buttons + icon + 256 (default 2) or 512 (default 3).
int ApplicationMessageBox(const QString &text, const QString &caption, int type);
// A plain box with the program's name as caption and an OK button.
void ShowMessage(const QString &text);

// The text with a break opportunity after each path separator, so that a long name (a
// database location) wraps inside its box or label instead of widening the window; not inside
// a date or a time (a separator between digits).
QString WrappableText(const QString &text);
// The text a WrappableText shows, as the user reads it: without its break marks.
QString ReadableText(const QString &shown);

// Answers boxes instead of the user; returns the responder it replaces. Empty: real boxes.
using MessageBoxResponder = std::function<int(const MessageBoxRequest &)>;
MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder);

// --- OrvMessage ---------------------------------------------------------------------------

enum TOrvDlgButton { btYes = 0, btNo = 1, btOk = 2, btCancel = 3, btRetry = 4 };
enum TOrvMsgKind { mkNone = 0, mkInformation = 1, mkWarning = 2, mkError = 3, mkQuestion = 4 };
enum TOrvMsgShowOption { msAll = 0, msInformation = 1, msWarning = 2, msError = 3, msRetryCancel = 4 };

// A small set over one of the enumerations above.
template <class E>
class TOrvSet {
public:
    constexpr TOrvSet() = default;
    constexpr TOrvSet(std::initializer_list<E> items)
    {
        for (E e : items)
            bits_ |= 1u << unsigned(e);
    }
    constexpr bool Contains(E e) const { return bits_ & (1u << unsigned(e)); }
    constexpr bool IsEmpty() const { return bits_ == 0; }
    constexpr void Include(E e) { bits_ |= 1u << unsigned(e); }
    constexpr bool operator==(const TOrvSet &) const = default;

private:
    unsigned bits_ = 0;
};

using TOrvDlgButtons = TOrvSet<TOrvDlgButton>;
using TOrvMsgShow = TOrvSet<TOrvMsgShowOption>;

// Shows text under the caption "Dravemont" when kind is among the kinds to show (a question
// always shows); returns the BoxResult code, or -1 when no box was shown. With raiseError
// and kind mkError no box is shown: EOrvException with the text when it would have shown,
// otherwise the silent abort. Buttons without OK, Retry or both Yes and No raise
// "Invalid TOrvDlgButtons param to OrvMessage".
int OrvMessage(const QString &text, TOrvMsgKind kind = mkInformation, TOrvDlgButtons buttons = {btOk},
               TOrvDlgButton defaultButton = btOk, TOrvMsgShow show = {msAll}, bool raiseError = false);
int OrvMessageFmt(const QString &format, const QVariantList &args, TOrvMsgKind kind = mkInformation,
                  TOrvDlgButtons buttons = {btOk}, TOrvDlgButton defaultButton = btOk, TOrvMsgShow show = {msAll},
                  bool raiseError = false);

} // namespace tarvix
