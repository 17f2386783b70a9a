/*
 * Checks run in order: a null or disabled field refuses, a link with a data source decides alone,
 * and otherwise the widget's own read-only flag counts.
 */
#include "controls/common/takes_text.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "controls/common/field_data_link.h"

namespace tarvix {

bool FieldTakesTextNow(const QWidget *field)
{
    if (!field || !field->isEnabled())
        return false;
    // The widget's isReadOnly() is skipped here, since a browsed record's field can be read-only
    // and still take text.
    if (const TCmFieldDataLink *link = DataLinkOf(field); link && link->DataSource())
        return link->CanModify();
    if (const auto *line = qobject_cast<const QLineEdit *>(field))
        return !line->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(field))
        return !plain->isReadOnly();
    if (const auto *rich = qobject_cast<const QTextEdit *>(field))
        return !rich->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(field))
        return !spin->isReadOnly();
    return true;
}

} // namespace tarvix
