#include "controls/simple/orv_date_edit.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include "controls/common/entry_click.h"
#include "controls/common/field_note.h"
#include "framework/app/guarded_slots.h"
#include "platform/core/formats.h"

namespace tarvix {
namespace {
// The empty date sits below every real one and shows as blank.
const QDate kNullDate(1752, 9, 14);
}

TOrvDateEdit::TOrvDateEdit(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    // The calendar names months and days in Portuguese even where the program's default
    // locale was not set (a window made by a tool or a test).
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    setLocale(brazil);
    calendarWidget()->setLocale(brazil);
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
