#pragma once
// The click that gives an edit the focus: entering selects the edit's text (or its first part),
// and the press that follows would put the cursor where the mouse is and drop that selection,
// so typed text would go beside the old one ("0,00" before "12,5" made 1.250,00). The edit arms
// this filter when it gets the focus by mouse; the press, any drag and the release of that one
// click are swallowed.

#include <QObject>

class QWidget;

namespace tarvix {

class TEntryClickFilter : public QObject {
public:
    // Watches `target`'s mouse events; a child of `owner`.
    TEntryClickFilter(QObject *owner, QWidget *target);
    // From the edit's focus-in by mouse: the press comes in the same dispatch as the focus
    // change, so a zero timer drops the wait when the focus came by mouse without one.
    void Arm();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool pending_ = false;
    bool down_ = false;
};

} // namespace tarvix
