#include "controls/simple/orv_date_edit.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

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
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (OnChange)
            OnChange(this);
    });
    lineEdit()->installEventFilter(this);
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
    // Its press comes in the same dispatch as this focus change.
    if (event->reason() == Qt::MouseFocusReason) {
        entryClickPending_ = true;
        QTimer::singleShot(0, this, [this] { entryClickPending_ = false; });
    }
}

bool TOrvDateEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit()) {
        // Only a mouse event is read as one: the line edit sees every other kind here too.
        const auto button = [event] { return static_cast<QMouseEvent *>(event)->button(); };
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (entryClickPending_ && button() == Qt::LeftButton) {
                entryClickPending_ = false;
                entryClickDown_ = true;
                return true;
            }
            entryClickPending_ = false;
            break;
        case QEvent::MouseMove:
            if (entryClickDown_)
                return true;
            break;
        case QEvent::MouseButtonRelease:
            if (entryClickDown_ && button() == Qt::LeftButton) {
                entryClickDown_ = false;
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QDateEdit::eventFilter(watched, event);
}

QDate TOrvDateEdit::Date() const
{
    const QDate d = date();
    return d == kNullDate ? QDate() : d;
}

void TOrvDateEdit::SetDate(const QDate &value)
{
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
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        && lineEdit()->selectedText().size() == lineEdit()->text().size()) {
        Clear();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

} // namespace tarvix
