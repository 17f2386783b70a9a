/*
 * Turns typed amounts into numbers and numbers into formatted text, either for a data field or for
 * the edit's own value_. Values going out pass through GetFormatString and FormatValue; text
 * coming in passes through NumberText, which settles whether a dot means decimals or thousands.
 * keyPressEvent tries each printable key on a copy of the text with AcceptChar before the base
 * class inserts it. A change of format setting redraws the text through Reformat, and leaving an
 * unbound edit after typing decides whether its value is null.
 */
#include "controls/edits/tavin_float.h"

#include <QKeyEvent>

#include "controls/common/cm_utils.h"
#include "controls/common/field_note.h"
#include "controls/common/typed_text.h"
#include "platform/core/formats.h"
#include "platform/data/dataset.h"

namespace tarvix {

namespace {

QString WithoutThousands(const QString &text)
{
    return RemoveChars(text, FormatSettings().ThousandSeparator);
}

} // namespace

// A null field is tolerated: its name and data set then come out empty in the message.
[[noreturn]] void RaiseInvalidFieldType(TCmTavinCustom *edit, TField *field);

void RaiseInvalidFieldType(TCmTavinCustom *edit, TField *field)
{
    const QString dataSet = field && field->DataSet() ? field->DataSet()->Name() : QString();
    throw EDatabaseError(QStringLiteral("Invalid field type. Field \"%1\", DataSet \"%2\" - Control \"%3\"")
                             .arg(field ? field->FieldName() : QString(), dataSet, edit->objectName()));
}

TCmTavinFloat::TCmTavinFloat(QWidget *parent) : TCmTavinCustom(parent)
{
    SetTypingRulesReadTheText(this);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TCmTavinFloat::SetDataField(const QString &name)
{
    TCmTavinCustom::SetDataField(name);
    TField *f = Field();
    if (f && !IsIntegerType(f->DataType()) && !IsFloatType(f->DataType())) {
        // The edit is unbound before the error is raised, so a caller that catches it is not left
        // with a field of the wrong type. `f` was read earlier because the message still has to
        // name it.
        TCmTavinCustom::SetDataField(QString());
        RaiseInvalidFieldType(this, f);
    }
}

void TCmTavinFloat::SetEditKind(TOrvEditKind kind)
{
    if (kind != ekList)
        TCmTavinCustom::SetEditKind(kind);
}

// With a data source the link is reset, so the text comes from the field again. Without one,
// DataChange works from the edit's own text or value.
void TCmTavinFloat::Reformat()
{
    if (DataSource())
        DataLink()->Reset();
    else
        DataChange();
}

// Negative places are clamped to 0. For the integer places, 0 means no limit in AcceptChar, while
// the format still shows one digit.
void TCmTavinFloat::SetDecimalPlaces(int places) { decimalPlaces_ = qMax(0, places); Reformat(); }
void TCmTavinFloat::SetIntegerPlaces(int places) { integerPlaces_ = qMax(0, places); Reformat(); }
void TCmTavinFloat::SetRightZeros(bool v) { rightZeros_ = v; Reformat(); }
void TCmTavinFloat::SetLeftZeros(bool v) { leftZeros_ = v; Reformat(); }
void TCmTavinFloat::SetUseSeparator(bool v) { useSeparator_ = v; Reformat(); }
void TCmTavinFloat::SetZeroEmpty(bool v) { zeroEmpty_ = v; Reformat(); }
void TCmTavinFloat::SetNullEmpty(bool v) { nullEmpty_ = v; Reformat(); }

bool TCmTavinFloat::TakesDecimals() const
{
    return decimalPlaces_ > 0 && !IntegerField();
}

QString TCmTavinFloat::NumberText(const QString &text) const
{
    // With 2 decimals, "1234.5" has one digit after the dot and becomes "1234,5", while "1.234"
    // has three and becomes "1234". With 3 decimals the same "1.234" would mean "1,234".
    const QChar thousands = FormatSettings().ThousandSeparator;
    const qsizetype dot = text.indexOf(thousands);
    // A lone dot followed by no more digits than the edit's decimals is the keypad's decimal
    // point ("1234.5"); otherwise dots group thousands ("1.234", "1.234,56").
    if (dot >= 0 && TakesDecimals() && !text.contains(FormatSettings().DecimalSeparator)
        && text.count(thousands) == 1 && text.size() - dot - 1 <= decimalPlaces_) {
        QString decimal = text;
        decimal[dot] = FormatSettings().DecimalSeparator;
        return decimal;
    }
    return WithoutThousands(text);
}

bool TCmTavinFloat::ShowsOnlyPlaceholder() const
{
    const QString shown = Text().trimmed();
    // The zero is compared without thousands dots because a focused edit that can be changed shows
    // its text that way.
    return shown.isEmpty() || shown == WithoutThousands(FormatFloat(GetFormatString(), 0));
}

bool TCmTavinFloat::IntegerField() const
{
    return DataSource() && Field() && IsIntegerType(Field()->DataType());
}

// Here "," and "." are pattern symbols, not the separators of the current settings. Left zeros
// with 4 integer places, 2 decimals and no separator give "0000.00"; an integer field gets no
// decimal part whatever decimalPlaces_ says.
QString TCmTavinFloat::GetFormatString() const
{
    QString format;
    if (leftZeros_)
        format = QString(qMax(1, integerPlaces_), QLatin1Char('0'));
    else
        format = QString(qMax(0, integerPlaces_ - 1), QLatin1Char('#')) + QLatin1Char('0');
    if (useSeparator_)
        format += QLatin1Char(',');
    if (!IntegerField() && decimalPlaces_ > 0)
        format += QLatin1Char('.') + QString(decimalPlaces_, rightZeros_ ? QLatin1Char('0') : QLatin1Char('#'));
    return format;
}

// With the focus, null and zero both show the formatted zero, so the user has an amount to type
// over. Without it, nullEmpty_ and zeroEmpty_ decide separately whether each one shows blank.
QString TCmTavinFloat::FormatValue(bool isNull, double value) const
{
    if (isNull)
        return nullEmpty_ && !Focused() ? QString() : FormatFloat(GetFormatString(), 0);
    if (value != 0)
        return FormatFloat(GetFormatString(), value);
    return zeroEmpty_ && !Focused() ? QString() : FormatFloat(GetFormatString(), 0);
}

QString TCmTavinFloat::GetFieldText() const
{
    TField *f = Field();
    if (!f)
        return {};
    return FormatValue(f->IsNull(), f->IsNull() ? 0 : f->AsCurrency().ToDouble());
}

// A bound edit answers from the field, so typed text not yet written there does not count. Null
// reads as 0.
double TCmTavinFloat::FloatValue() const
{
    if (DataSource())
        return Field() && !Field()->IsNull() ? Field()->AsCurrency().ToDouble() : 0;
    return value_;
}

void TCmTavinFloat::SetFloatValue(double value)
{
    SetOwnNull(false);
    if (!DataSource())
        value_ = value;
    SetText(FormatValue(false, value));
}

void TCmTavinFloat::SetIsNull(bool isNull)
{
    if (isNull) {
        if (!DataSource()) {
            SetOwnNull(true);
            value_ = 0;
        }
        SetText(QString());
    } else if (GetIsNull()) {
        // Clearing the null state gives 0 only when the edit was null; an existing value is left
        // alone.
        SetFloatValue(0);
    }
}

void TCmTavinFloat::DataChange()
{
    {
        // The scope closes before the lookup and OnDataChange run, so what they do is not taken as
        // part of this update.
        UpdateScope scope(this);
        if (DataSource()) {
            if (!EditMask().isEmpty())
                ApplyMask(QString());
            if (Field()) {
                const bool editable = Focused() && DataLink()->CanModify();
                // While the user can type, the thousands dots are left out: "1.234,50" shows as
                // "1234,50".
                SetWindowText(editable ? WithoutThousands(GetFieldText()) : GetFieldText());
                // The link still holds a change the field has not received, so the widget is
                // marked modified again after its text was replaced.
                if (!editable && DataLink()->IsEditing() && DataLink()->IsModified())
                    setModified(true);
            } else {
                SetWindowText(QString());
            }
        } else if (!Loading()) {
            if (Focused()) {
                SetWindowText(WithoutThousands(FormatValue(OwnNull(), value_)));
            } else if (OwnNull() && nullEmpty_) {
                SetWindowText(QString());
            } else {
                // Without the focus, the text is the source and value_ follows it, taking the
                // precision the text shows. Text that is no number counts as 0.
                double v = 0;
                if (!TryStrToFloat(NumberText(Text()), v))
                    v = 0;
                value_ = v;
                SetWindowText(FormatValue(OwnNull(), value_));
            }
        }
    }
    ShowLookUpResult();
    if (OnDataChange)
        OnDataChange(this);
}

void TCmTavinFloat::UpdateData()
{
    UpdateScope scope(this);
    TField *f = Field();
    if (!f)
        return;
    const QString text = Text().trimmed();
    try {
        // A lone minus is accepted while typing but is no number yet, so it is stored as zero.
        // Empty text makes the field null rather than zero.
        if (text == QLatin1String("-"))
            f->SetText(FormatFloat(QStringLiteral("0.00"), 0));
        else if (text.isEmpty())
            f->Clear();
        else
            f->SetText(NumberText(text));
    } catch (const Exception &) {
        // The field keeps its value; the user sees why.
        if (OnUpdateError)
            OnUpdateError(this);
        throw;
    }
}

bool TCmTavinFloat::FieldAcceptsChar(QChar c) const
{
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const bool sign = c == QLatin1Char('+') || c == QLatin1Char('-');
    // With no field there is no type to check against, and AcceptChar alone decides.
    if (!Field())
        return true;
    if (IsIntegerType(Field()->DataType()))
        return digit || sign;
    return digit || sign || c == FormatSettings().DecimalSeparator || c == FormatSettings().ThousandSeparator;
}

bool TCmTavinFloat::AcceptChar(const QString &prospective) const
{
    // A thousands dot after the decimal separator, as in "1,234.5", can never be part of a number.
    const qsizetype decimalAt = prospective.indexOf(FormatSettings().DecimalSeparator);
    if (decimalAt >= 0 && prospective.indexOf(FormatSettings().ThousandSeparator, decimalAt) >= 0)
        return false;
    QString t = NumberText(prospective);
    double v = 0;
    if (t != QLatin1String("-") && !IsValidFloat(t, v))
        return false;
    // The minus is dropped so that it does not use up one of the integer places.
    if (t.contains(QLatin1Char('-')))
        t = t.mid(1);
    const qsizetype sep = t.indexOf(FormatSettings().DecimalSeparator);
    // `p` is one past the integer digits, whether or not there is a separator. "123,45" has sep 3
    // and p 4, giving 3 integers and 2 decimals; "123" has p 4, giving 3 integers and no decimals.
    const qsizetype p = sep < 0 ? t.size() + 1 : sep + 1;
    const qsizetype decimals = sep < 0 ? 0 : t.size() - p;
    const qsizetype integers = p - 1;
    return decimals <= decimalPlaces_ && (integerPlaces_ == 0 || integers <= integerPlaces_);
}

void TCmTavinFloat::keyPressEvent(QKeyEvent *e)
{
    QString text = e->text();
    const bool printable = !text.isEmpty() && text[0].isPrint()
                           && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!printable) {
        TCmTavinCustom::keyPressEvent(e);
        return;
    }
    QChar c = text[0];
    const QChar decimal = FormatSettings().DecimalSeparator;
    const QChar thousands = FormatSettings().ThousandSeparator;
    bool decimalFromDot = false;
    if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
        if (!TakesDecimals()) {
            RefuseTypedKey();
            e->accept();
            return;
        }
        // A dot is the keypad's decimal point until the digits after it show a thousands
        // group ("1.234"); it then becomes the thousands dot and "," the decimal separator.
        QString rest = Text();
        // The selection is about to be replaced, so a decimal separator inside it does not count
        // as already typed.
        if (hasSelectedText())
            rest.remove(selectionStart(), selectedText().size());
        decimalFromDot = c == QLatin1Char('.') && !rest.contains(decimal);
        if (c == QLatin1Char(',') || decimalFromDot)
            c = decimal;
    }
    if (!FieldAcceptsChar(c)) {
        RefuseTypedKey();
        e->accept();
        return;
    }
    QString prospective = Text();
    if (hasSelectedText())
        prospective.replace(selectionStart(), selectedText().size(), c);
    else
        prospective.insert(cursorPosition(), c);
    // Typing "1.234" with 2 decimals shows "1,23" before the 4, and "1,234" is then refused.
    // Turning the separator at dotDecimalAt_ back into a dot gives "1.234", which is accepted as
    // 1234. The position is checked against the text first, since edits made meanwhile may have
    // moved or removed the separator.
    if (!AcceptChar(prospective) && c.isDigit() && !hasSelectedText() && dotDecimalAt_ >= 0
        && dotDecimalAt_ < Text().size() && Text()[dotDecimalAt_] == decimal) {
        QString grouped = prospective;
        grouped[dotDecimalAt_] = thousands;
        const qsizetype groupDigits = grouped.size() - dotDecimalAt_ - 1;
        if (groupDigits <= 3 && AcceptChar(grouped)) {
            // The data set must be in edit before the text is touched; if it cannot be, the key is
            // dropped and the text stays as it was.
            if (DataSource() && !LinkEdit()) {
                e->accept();
                return;
            }
            // Replacing the separator moves the cursor, but the pending digit belongs where the
            // user was typing. The text keeps its length, so the old position still holds.
            const int cursor = cursorPosition();
            setSelection(int(dotDecimalAt_), 1);
            insert(QString(thousands));
            setCursorPosition(cursor);
            dotDecimalAt_ = -1;
            prospective = grouped;
        }
    }
    if (!AcceptChar(prospective)) {
        RefuseTypedKey();
        e->accept();
        return;
    }
    // Taken before the base class handles the key, which moves the cursor and drops the selection.
    const int at = hasSelectedText() ? selectionStart() : cursorPosition();
    if (c != text[0]) {
        QKeyEvent converted(e->type(), e->key(), e->modifiers(), QString(c));
        TCmTavinCustom::keyPressEvent(&converted);
        e->setAccepted(converted.isAccepted());
    } else {
        TCmTavinCustom::keyPressEvent(e);
    }
    // Remembered only if the separator really landed there, since the base class may not have
    // inserted it.
    if (decimalFromDot && Text().size() > at && Text()[at] == decimal)
        dotDecimalAt_ = at;
}

void TCmTavinFloat::focusOutEvent(QFocusEvent *e)
{
    dotDecimalAt_ = -1;
    // This goes by isModified so that a null shown as "0,00" on focus stays null when the user
    // leaves without typing.
    if (!DataSource() && isModified())
        SetOwnNull(Text().trimmed().isEmpty());
    TCmTavinCustom::focusOutEvent(e);
}

} // namespace tarvix
