#pragma once
// The click that gives an edit the focus: entering selects the edit's text (or its first part),
// and the press that follows would put the cursor where the mouse is and drop that selection,
// so typed text would go beside the old one ("0,00" before "12,5" made 1.250,00). The edit arms
// this filter when it gets the focus by mouse; the press, any drag and the release of that one
// click are swallowed, and so are the second and third clicks of a double or triple click that
// began with it (the double click would select the word under the mouse, and typed text would
// replace that word only: "12,5" over "0,00" made 125,00).
// A field that holds one value (an amount, a number, a date, a masked text) may also ask that a
// double click into it, when it already has the focus, take the whole value as entering does,
// not the word or part under the mouse; a single click there still places the cursor.
// While such a field shows only its placeholder (an amount's zero "0,00", a date's or a mask's
// blanks), which the user never typed, any click keeps that whole placeholder selected, so the
// first key replaces it: the left button's gesture and the middle button's are swallowed (the
// middle one pastes nothing into it), the right button's menu still comes.

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <functional>

class QMouseEvent;
class QWidget;

namespace tarvix {

class TEntryClickFilter : public QObject {
public:
    // Watches `target`'s mouse events; a child of `owner`.
    TEntryClickFilter(QObject *owner, QWidget *target);
    // From the edit's focus-in by mouse: the press comes in the same dispatch as the focus
    // change, so a zero timer drops the wait when the focus came by mouse without one.
    void Arm();
    // The edit's text was put anew and selected while the edit kept the focus (the record was
    // read again under it): the next click on it enters it again, unless a key or the focus
    // going elsewhere comes first.
    void ArmForNextClick();
    // What a double click into the already focused field selects (the whole value, as entering
    // does); unset, the edit's own double click (a word) stands.
    void SetSelectWholeValue(std::function<bool()> selectWhole) { selectWhole_ = std::move(selectWhole); }
    // Whether the field shows only its placeholder now; unset, never.
    void SetShowsPlaceholder(std::function<bool()> showsPlaceholder) { showsPlaceholder_ = std::move(showsPlaceholder); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether a press continues the entering click as the toolkit counts clicks: a second press
    // within the double-click time and distance, a third soon after the double click.
    bool ContinuesEntry(const QMouseEvent *press) const;
    void Swallowing(const QMouseEvent *press);
    // A press on the field that shows only its placeholder: its whole text selected; whether
    // the press goes no further.
    bool KeepsPlaceholderWhole(const QMouseEvent *press);

    bool pending_ = false;
    bool untilUsed_ = false;  // armed for the next click, whenever it comes
    bool down_ = false;
    Qt::MouseButton downButton_ = Qt::NoButton;
    bool entering_ = false;  // the entering click's gesture may still go on
    quint64 lastPressTime_ = 0;
    QPointF lastPressAt_;
    QElapsedTimer sinceDoubleClick_;
    std::function<bool()> selectWhole_;
    std::function<bool()> showsPlaceholder_;
};

} // namespace tarvix
