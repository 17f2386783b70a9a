/*
 * Stops key presses that would type something other than a digit before an edit receives them.
 * FilterDigitKeys installs an event filter that puts each key press to DigitKeyPasses and swallows
 * the refused ones.
 */
#include "controls/common/digit_keys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace tarvix {

namespace {

class TDigitKeysFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && !DigitKeyPasses(*static_cast<QKeyEvent *>(event)))
            return true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

bool DigitKeyPasses(const QKeyEvent &event)
{
    const QString text = event.text();
    if (text.isEmpty() || (event.modifiers() & Qt::ControlModifier))
        return true;
    const QChar c = text.at(0);
    // Tab, Backspace, Delete, Enter and Esc bring a control character: they move or edit.
    if (!c.isPrint())
        return true;
    // The explicit range keeps out digits of other scripts, which QChar::isDigit would accept.
    return !(event.modifiers() & Qt::AltModifier) && c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

void FilterDigitKeys(QWidget *edit)
{
    // The edit owns its filter, which is freed with it.
    if (edit)
        edit->installEventFilter(new TDigitKeysFilter(edit));
}

} // namespace tarvix
