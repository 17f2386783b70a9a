/*
 * Edits a date as masked text in one of three display forms and keeps it in a date field or in a
 * text field with its own storage form. When the record changes, DataChange takes the value
 * through FieldDate and FormatDisplayText to the window; UpdateData goes back through
 * ParseDisplayText, and FormatStorageText for a text field. Mask, formatter and parser all follow
 * displayFormat_, so a new form has to be added to each. An entry without digits means no date,
 * and an invalid QDate stands for both no date and a wrong one.
 */
#include "controls/edits/tavin_date.h"

#include <QKeyEvent>

#include "controls/common/cm_utils.h"
#include "controls/common/field_note.h"
#include "controls/common/typed_text.h"
#include "platform/core/formats.h"
#include "platform/data/dataset.h"

namespace tarvix {

[[noreturn]] void RaiseInvalidFieldType(TCmTavinCustom *edit, TField *field);

namespace {

// Tells an entry from an empty template, which still holds its slashes and blanks and so is not an
// empty string.
bool HasDigit(const QString &text)
{
    for (QChar c : text)
        if (c.isDigit())
            return true;
    return false;
}

// Counts from 1: PartOf("25/12/2026", 4, 2) is 12. Blanks and anything that is no number give 0,
// which the callers take as a missing part.
int PartOf(const QString &text, int from, int count)
{
    return int(StrToIntDef(text.mid(from - 1, count).trimmed(), 0));
}

bool IsDateField(const TField *f)
{
    return f && (f->DataType() == ftDate || f->DataType() == ftDateTime);
}

bool IsTextField(const TField *f)
{
    return f && (f->DataType() == ftString || f->DataType() == ftFixedChar);
}

} // namespace

// Returns a reference, so assigning to it replaces the clock for every date edit at once. The
// default year and month and the pivot all come from here.
std::function<QDate()> &TCmTavinDate::Today()
{
    static std::function<QDate()> today = [] { return QDate::currentDate(); };
    return today;
}

TCmTavinDate::TCmTavinDate(QWidget *parent) : TCmTavinCustom(parent)
{
    SetTypingRulesReadTheText(this);
    ApplyMask(DisplayMask());
}

void TCmTavinDate::SetDataField(const QString &name)
{
    // The field is only known once the base has bound the name, so the type is checked afterwards
    // and a wrong one is unbound before the error is raised.
    TCmTavinCustom::SetDataField(name);
    TField *f = Field();
    if (f && !IsDateField(f) && !IsTextField(f)) {
        TCmTavinCustom::SetDataField(QString());
        RaiseInvalidFieldType(this, f);
    }
}

void TCmTavinDate::SetDisplayFormat(TOrvDateDisplayFormat format)
{
    // Read before the format changes, because Date() parses the shown text by displayFormat_:
    // "25/12/2026" read as mm/yyyy would give month 25.
    const QDate date = Date();
    displayFormat_ = format;
    {
        UpdateScope scope(this);
        ApplyMask(DisplayMask());
    }
    if (DataSource())
        DataLink()->Reset();
    else
        SetWindowText(FormatDisplayText(!date.isValid(), date));
}

void TCmTavinDate::Redisplay()
{
    if (DataSource())
        DataLink()->Reset();
}

// ParseDisplayText reads fixed positions that count the slashes, such as the month at 4 and the
// year at 7 in dd/mm/yyyy, so both must change together.
QString TCmTavinDate::DisplayMask() const
{
    switch (displayFormat_) {
    case dfMMAAAA: return QStringLiteral("!99/9999;1; ");
    case dfDDMM: return QStringLiteral("!99/99;1; ");
    default: return QStringLiteral("!99/99/9999;1; ");
    }
}

QString TCmTavinDate::EmptyTemplate() const
{
    return TEditMask(DisplayMask()).EmptyEditText();
}

bool TCmTavinDate::ShowsOnlyPlaceholder() const
{
    return !HasDigit(Text());
}

int TCmTavinDate::Pivot() const
{
    // Without a base year the pivot lies twenty years ahead, in two digits: in 2026 it is (2026 +
    // 20) % 100 = 46.
    return baseYear_ != 0 ? baseYear_ : (Today()().year() + 20) % 100;
}

QDate TCmTavinDate::ParseDisplayText(const QString &text) const
{
    const QDate today = Today()();
    // A format without a day takes DefaultDay, or the 1st: today's day would fail on the
    // 29th to the 31st for shorter months.
    const int d = defaultDay_ > 0 ? defaultDay_ : 1;
    const int m = defaultMonth_ > 0 ? defaultMonth_ : today.month();
    const int y = defaultYear_ > 0 ? defaultYear_ : today.year();
    int day = 0, month = 0, year = 0;
    switch (displayFormat_) {
    case dfDDMMAAAA: {
        if (text.size() < 10)
            return {};
        // A blank year takes the default, already a full year, and skips ExpandYear; only a typed
        // year goes through it. A blank month also has a default, but a blank day stays 0 and
        // makes the date invalid.
        qint16 yy = qint16(text.mid(6, 4).trimmed().isEmpty() ? y : PartOf(text, 7, 4));
        if (!text.mid(6, 4).trimmed().isEmpty())
            ExpandYear(yy, Pivot());
        year = yy;
        month = PartOf(text, 4, 2);
        if (month == 0)
            month = m;
        day = PartOf(text, 1, 2);
        break;
    }
    case dfMMAAAA: {
        if (text.size() < 7)
            return {};
        qint16 yy = qint16(text.mid(3, 4).trimmed().isEmpty() ? y : PartOf(text, 4, 4));
        if (!text.mid(3, 4).trimmed().isEmpty())
            ExpandYear(yy, Pivot());
        year = yy;
        month = PartOf(text, 1, 2);
        if (month == 0)
            month = m;
        day = d;
        break;
    }
    case dfDDMM:
        if (text.size() < 5)
            return {};
        month = PartOf(text, 4, 2);
        if (month == 0)
            month = m;
        day = PartOf(text, 1, 2);
        year = y;
        break;
    }
    return QDate(year, month, day); // invalid when it does not encode
}

QString TCmTavinDate::FormatDisplayText(bool isNull, const QDate &date) const
{
    if (!date.isValid() && zeroEmpty_)
        isNull = true;
    if (!isNull && date.isValid()) {
        switch (displayFormat_) {
        case dfMMAAAA: return FormatDate(QStringLiteral("mm/yyyy"), date);
        case dfDDMM: return FormatDate(QStringLiteral("dd/mm"), date);
        default: return FormatDate(QStringLiteral("dd/mm/yyyy"), date);
        }
    }
    // The focused edit gets the template even when nulls show as empty, so the user has the places
    // to type into.
    return nullEmpty_ && !Focused() ? QString() : EmptyTemplate();
}

// 5 March 2026 is stored as "20260305", "202603" or "0305"; no date becomes blanks of the same
// width.
QString TCmTavinDate::FormatStorageText(const QDate &date) const
{
    const int width = storageFormat_ == sfAAAAMMDD ? 8 : storageFormat_ == sfAAAAMM ? 6 : 4;
    if (!date.isValid())
        return QString(width, QLatin1Char(' '));
    switch (storageFormat_) {
    case sfAAAAMM: return date.toString(QStringLiteral("yyyyMM"));
    case sfMMDD: return date.toString(QStringLiteral("MMdd"));
    default: return date.toString(QStringLiteral("yyyyMMdd"));
    }
}

QDate TCmTavinDate::ParseStorageText(const QString &text) const
{
    // Blank or short texts (a nullable column) read as no date rather than failing each time
    // the record is shown.
    const int width = storageFormat_ == sfAAAAMMDD ? 8 : storageFormat_ == sfAAAAMM ? 6 : 4;
    if (text.trimmed().isEmpty() || text.size() < width)
        return {};
    // Parts the storage form lacks come from the defaults: "202603" reads as 1 March 2026 unless
    // defaultDay_ is set.
    int day = defaultDay_ > 0 ? defaultDay_ : 1;
    int month = defaultMonth_;
    int year = defaultYear_;
    switch (storageFormat_) {
    case sfAAAAMMDD:
        year = PartOf(text, 1, 4);
        month = PartOf(text, 5, 2);
        day = PartOf(text, 7, 2);
        break;
    case sfAAAAMM:
        year = PartOf(text, 1, 4);
        month = PartOf(text, 5, 2);
        break;
    case sfMMDD:
        month = PartOf(text, 1, 2);
        day = PartOf(text, 3, 2);
        if (year == 0)
            year = Today()().year();
        break;
    }
    return QDate(year, month, day);
}

QDate TCmTavinDate::FieldDate() const
{
    const TField *f = Field();
    if (!f || f->IsNull())
        return {};
    if (IsTextField(f))
        return ParseStorageText(f->AsString());
    return f->AsDateTime().date();
}

QString TCmTavinDate::GetFieldText() const
{
    const TField *f = Field();
    if (!f)
        return {};
    const QDate date = FieldDate();
    return FormatDisplayText(f->IsNull() || !date.isValid(), date);
}

QString TCmTavinDate::GetValueText() const
{
    const QString text = Text();
    return HasDigit(text) ? text : QString();
}

// A bound edit answers from its field, not from text still being typed; a text field whose content
// makes no date counts as null too.
bool TCmTavinDate::GetIsNull() const
{
    if (DataSource() && Field())
        return !FieldDate().isValid();
    return !Date().isValid();
}

QDate TCmTavinDate::Date() const
{
    const QString text = Text();
    if (!HasDigit(text))
        return {};
    return ParseDisplayText(text);
}

void TCmTavinDate::SetDate(const QDate &date)
{
    if (date == Date())
        return;
    const QString text = FormatDisplayText(!date.isValid(), date);
    if (DataSource() && !hasFocus()) {
        SetText(text); // writes through at once
        return;
    }
    // With the focus or without a data source, the date is shown and marked modified like typed
    // text, instead of being written at once.
    SetWindowTextAccepted(text);
}

void TCmTavinDate::DataChange()
{
    {
        UpdateScope scope(this);
        if (DataSource() && Field()) {
            ApplyMask(DisplayMask());
            const bool editable = Focused() && DataLink()->CanModify();
            SetWindowText(GetFieldText());
            // Done after the text is set, since QLineEdit clears its modified flag when the
            // program sets its text.
            if (!editable && DataLink()->IsEditing() && DataLink()->IsModified())
                setModified(true);
        } else if (DataSource()) {
            SetWindowText(QString());
        } else if (!Loading()) {
            // Without a data source the edit's own text is parsed and formatted again, which fills
            // in a blank month or year; digits that make no date are emptied.
            const QString text = Text();
            const QDate date = HasDigit(text) ? ParseDisplayText(text) : QDate();
            if (!date.isValid() && HasDigit(text))
                SetWindowText(QString());
            else
                SetWindowText(FormatDisplayText(!date.isValid(), date));
        }
    }
    // The update scope has ended here, so a handler's SetText on an unfocused edit can reach the
    // field.
    ShowLookUpResult();
    if (OnDataChange)
        OnDataChange(this);
}

// Covers the edit without a data source; UpdateData raises the same message for a bound one.
void TCmTavinDate::CheckOwnValue() const
{
    // Digits that make no date ("31/02/2026") would be emptied on leaving, lost without a word.
    const QString text = Text();
    if (HasDigit(text) && !ParseDisplayText(text).isValid())
        throw EConvertError(QStringLiteral("'%1' não é uma data válida.").arg(text.trimmed()));
}

void TCmTavinDate::UpdateData()
{
    UpdateScope scope(this);
    TField *f = Field();
    if (!f)
        return;
    const QString text = Text();
    const bool digits = HasDigit(text);
    const QDate date = digits ? ParseDisplayText(text) : QDate();
    try {
        if (digits && !date.isValid())
            throw EConvertError(QStringLiteral("'%1' não é uma data válida.").arg(text.trimmed()));
        if (IsTextField(f)) {
            if (digits)
                f->SetAsString(FormatStorageText(date));
            else
                f->Clear();
        } else if (IsDateField(f)) {
            // The time is set to midnight, so a date-time field loses the time of day it held.
            if (digits)
                f->SetAsDateTime(QDateTime(date, QTime(0, 0)));
            else
                f->Clear();
        } else {
            RaiseInvalidFieldType(this, f);
        }
    } catch (const Exception &) {
        // The handler hears of a bad date and of the field's own refusal alike; the rethrow then
        // lets the caller know the value was not stored.
        if (OnUpdateError)
            OnUpdateError(this);
        throw;
    }
}

bool TCmTavinDate::FieldAcceptsChar(QChar c) const
{
    return c.isDigit() || c == QLatin1Char('/') || c == QLatin1Char(' ');
}

void TCmTavinDate::keyPressEvent(QKeyEvent *e)
{
    const QString text = e->text();
    const bool printable = !text.isEmpty() && text[0].isPrint()
                           && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Refused keys are accepted so that they do not travel on to the parent. Control and Alt
    // combinations and keys without printable text, such as Backspace, go to the base.
    if (printable && !(text[0].isDigit() || text[0] == QLatin1Char('/'))) {
        RefuseTypedKey();
        e->accept();
        return;
    }
    TCmTavinCustom::keyPressEvent(e);
}

} // namespace tarvix
