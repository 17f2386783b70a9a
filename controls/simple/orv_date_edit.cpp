#include "controls/simple/orv_date_edit.h"

#include <QCalendarWidget>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWheelEvent>

#include "controls/common/edit_menu.h"
#include "controls/common/entry_click.h"
#include "controls/common/field_note.h"
#include "framework/app/guarded_slots.h"
#include "platform/core/formats.h"

namespace tarvix {
namespace {
// The empty date sits below every real one and shows as blank.
const QDate kNullDate(1752, 9, 14);

// Keys that change no date: they leave the edit, reach the window or move the cursor.
bool LeavesDateAsItIs(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
        return true;
    default:
        return event->matches(QKeySequence::Copy);
    }
}
}

TOrvDateEdit::TOrvDateEdit(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    // The calendar names months and days in Portuguese even where the program's default
    // locale was not set (a window made by a tool or a test).
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    setLocale(brazil);
    auto *calendar = new QCalendarWidget(this);
    calendar->setLocale(brazil);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader); // as the toolkit's own shows it
    // A pick is a click on a day or Enter: the date before it is noted ahead of the toolkit's
    // own handling of the same signals, which sets the date and closes the calendar.
    const auto beforePick = [this] { datePicked_ = Date(); };
    ConnectGuarded(calendar, &QCalendarWidget::clicked, this, beforePick);
    ConnectGuarded(calendar, &QCalendarWidget::activated, this, beforePick);
    setCalendarWidget(calendar);
    const auto afterPick = [this] {
        const QDate before = datePicked_;
        datePicked_ = QDate();
        if (Date() != before)
            emit Picked(Date());
    };
    ConnectGuarded(calendar, &QCalendarWidget::clicked, this, afterPick);
    ConnectGuarded(calendar, &QCalendarWidget::activated, this, afterPick);
    // The toolkit's calendar sets the date at every move of its cursor (an arrow, PgUp): the
    // browse is no choice, and Esc would keep the month browsed to.
    if (QWidget *popup = calendar->parentWidget())
        QObject::disconnect(popup, SIGNAL(newDateSelected(QDate)), this, nullptr);
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setMinimumDate(kNullDate);
    setSpecialValueText(QStringLiteral(" "));
    setDate(kNullDate);
    setKeyboardTracking(false);
    ConnectGuarded(this, &QDateEdit::dateChanged, this, [this] {
        if (OnChange)
            OnChange(this);
    });
    entryClick_ = new TEntryClickFilter(this, lineEdit());
    // A double click into the date, focused or not, takes it from its first part on, as
    // entering does; the section under the mouse alone would mix the old date with the new.
    entryClick_->SetSelectWholeValue([this] {
        setSelectedSection(sectionAt(0));
        return true;
    });
    // No date: the blank shown is no date of the user's, and a click keeps it for the date typed.
    entryClick_->SetShowsPlaceholder([this] { return !Date().isValid(); });
    // A paste by the middle button, a drop or composed text would type into the date.
    lineEdit()->installEventFilter(this);
    setAcceptDrops(false);
    lineEdit()->setAcceptDrops(false);
}

void TOrvDateEdit::SetTypingAllowed(bool allowed)
{
    typingAllowed_ = allowed;
    lineEdit()->setAcceptDrops(allowed);
}

void TOrvDateEdit::ShowCalendar()
{
    if (!isEnabled() || isReadOnly())
        return;
    // The calendar opens where a click on the button opens it.
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QRect button = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    const QPointF at = button.isValid() ? QPointF(button.center()) : QPointF(width() - 5, height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    mousePressEvent(&press);
}

bool TOrvDateEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != lineEdit() || typingAllowed_)
        return QDateEdit::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // The middle button pastes the X11 selection.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton)
            return true;
        break;
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        break;
    }
    return QDateEdit::eventFilter(watched, event);
}

bool TOrvDateEdit::event(QEvent *event)
{
    // A picked date claims only the copy key: Ctrl with a letter is the window's shortcut
    // (a register's Ctrl+A is its Cancelar), not the date's select-all, paste or cut.
    if (event->type() == QEvent::ShortcutOverride && !typingAllowed_) {
        if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
            event->accept();
            return true;
        }
        event->ignore();
        return true;
    }
    return QDateEdit::event(event);
}

bool TOrvDateEdit::focusNextPrevChild(bool next)
{
    // Tab leaves the date, not its day for its month.
    return QWidget::focusNextPrevChild(next);
}

QAbstractSpinBox::StepEnabled TOrvDateEdit::stepEnabled() const
{
    return typingAllowed_ ? QDateEdit::stepEnabled() : StepNone;
}

void TOrvDateEdit::wheelEvent(QWheelEvent *event)
{
    if (typingAllowed_) {
        QDateEdit::wheelEvent(event);
        return;
    }
    // The wheel scrolls what holds the edit, never the date under the mouse.
    event->ignore();
}

void TOrvDateEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (typingAllowed_)
        QDateEdit::inputMethodEvent(event);
    else
        event->ignore();
}

void TOrvDateEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QPointer<TOrvDateEdit> self(this);
    TEditMenuItems items;
    items.Editable = typingAllowed_ && isEnabled() && !isReadOnly();
    items.HasText = Date().isValid();
    items.HasSelection = lineEdit()->hasSelectedText();
    items.CanPaste = true;
    items.Copy = [self] {
        if (self)
            self->lineEdit()->copy();
    };
    if (typingAllowed_) {
        items.Paste = [self] {
            if (self)
                self->lineEdit()->paste();
        };
    }
    items.SelectAll = [self] {
        if (self)
            self->selectAll();
    };
    QMenu *menu = NewEditMenu(this, items);
    menu->popup(event->globalPos());
    event->accept();
}

void TOrvDateEdit::focusInEvent(QFocusEvent *event)
{
    QDateEdit::focusInEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // However the edit is entered, the date is typed from its first part on: the day, then
    // the month and the year follow as Qt moves on by itself.
    setSelectedSection(sectionAt(0));
    // A click that gave the focus would move to the part under the mouse; it is swallowed.
    if (event->reason() == Qt::MouseFocusReason)
        entryClick_->Arm();
}

void TOrvDateEdit::SetDateRequired(bool required)
{
    dateRequired_ = required;
    const QDate current = Date();
    setMinimumDate(required ? kNullDate.addDays(1) : kNullDate);
    setSpecialValueText(required ? QString() : QStringLiteral(" "));
    if (required && !current.isValid())
        setDate(QDate::currentDate());
}

QDate TOrvDateEdit::Date() const
{
    const QDate d = date();
    return d == kNullDate ? QDate() : d;
}

void TOrvDateEdit::SetDate(const QDate &value)
{
    if (dateRequired_ && !(value.isValid() && value > kNullDate))
        return;
    setDate(value.isValid() && value > kNullDate ? value : kNullDate);
}

QString TOrvDateEdit::Text() const
{
    const QDate d = Date();
    return d.isValid() ? DateToStr(d) : QString();
}

void TOrvDateEdit::SetText(const QString &text)
{
    QDate d;
    if (!TryStrToDate(text.trimmed(), d))
        d = QDate();
    SetDate(d);
}

void TOrvDateEdit::keyPressEvent(QKeyEvent *event)
{
    if (!typingAllowed_) {
        const bool altDown = (event->modifiers() & Qt::AltModifier)
                             && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up);
        if (event->key() == Qt::Key_F4 || altDown) {
            ShowCalendar();
            event->accept();
            return;
        }
        // Selecting all changes nothing; the menu names the key where no window's key takes it.
        if (event->matches(QKeySequence::SelectAll)) {
            selectAll();
            event->accept();
            return;
        }
        if (LeavesDateAsItIs(event)) {
            QDateEdit::keyPressEvent(event);
            return;
        }
        // The date is picked, never typed: the key is dropped, aloud when it would type or step.
        const QString typed = event->text();
        if ((!typed.isEmpty() && typed[0].isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            || event->key() == Qt::Key_Up || event->key() == Qt::Key_Down || event->key() == Qt::Key_PageUp
            || event->key() == Qt::Key_PageDown || event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace
            || event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut))
            RefuseTypedKey();
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
            // A window's key (Alt with a letter, Ctrl with a letter) goes on to the window.
            event->ignore();
            return;
        }
        event->accept();
        return;
    }
    if (OnKeyPress && !event->text().isEmpty()) {
        QChar key = event->text().at(0);
        OnKeyPress(this, key);
        if (key.isNull())
            return;
    }
    if (!dateRequired_ && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        && lineEdit()->selectedText().size() == lineEdit()->text().size()) {
        Clear();
        return;
    }
    // A digit that finds no room (the date is whole and the cursor after it) is refused aloud.
    const QString typed = event->text();
    const bool character = !typed.isEmpty() && typed[0].isPrint()
                           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // The blank of no date has no parts to type into: the first digit starts a date from its
    // day, on the first of January of this year, whose parts the digits then replace. The
    // window hears of the date typed, not of that start.
    if (character && typed[0].isDigit() && !Date().isValid()) {
        {
            const QSignalBlocker quiet(this);
            setDate(QDate(QDate::currentDate().year(), 1, 1));
        }
        setSelectedSection(sectionAt(0));
    }
    // A digit typed where a click put the cursor before a digit types that part of the date
    // anew (the day, the month or the year the cursor stands in), and the parts after it follow
    // as when the part is selected: "31122026" typed from the start of 02/01/2020 gives
    // 31/12/2026, where the toolkit alone would refuse every digit of a whole part.
    if (character && typed[0].isDigit() && !lineEdit()->hasSelectedText()) {
        const QString shown = lineEdit()->text();
        const int cursor = lineEdit()->cursorPosition();
        if (cursor < shown.size() && shown[cursor].isDigit())
            setSelectedSection(sectionAt(int(shown.left(cursor).count(QLatin1Char('/')))));
    }
    const QString before = lineEdit()->text();
    const int at = lineEdit()->cursorPosition(), selectedFrom = lineEdit()->selectionStart();
    QDateEdit::keyPressEvent(event);
    if (character && lineEdit()->text() == before && lineEdit()->cursorPosition() == at
        && lineEdit()->selectionStart() == selectedFrom)
        RefuseTypedKey();
}

} // namespace tarvix
