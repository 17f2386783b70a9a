#include "controls/simple/orv_date_edit.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "platform/core/formats.h"

namespace tarvix {
namespace {
// The empty date sits below every real one and shows as blank.
const QDate kNullDate(1752, 9, 14);
}

TOrvDateEdit::TOrvDateEdit(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setMinimumDate(kNullDate);
    setSpecialValueText(QStringLiteral(" "));
    setDate(kNullDate);
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (OnChange)
            OnChange(this);
    });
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
