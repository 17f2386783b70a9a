#pragma once
// The small pieces the process windows build their areas from: a labelled data-aware edit in a
// form layout, the list edit of the five progress-entry kinds, and the look of a read-only field.

#include <QString>

class QFormLayout;
class QLineEdit;
class QWidget;

namespace tarvix {

class TCmTavinDate;
class TCmTavinEdit;
class TDataSource;

TCmTavinEdit *AddFieldEdit(QWidget *parent, QFormLayout *layout, const QString &label, TDataSource *source,
                           const QString &field, const QString &name);
// The same for a date field: typed as digits, "31122026" is 31/12/2026.
TCmTavinDate *AddDateEdit(QWidget *parent, QFormLayout *layout, const QString &label, TDataSource *source,
                          const QString &field, const QString &name);
// "1 - Início" ... "5 - Término", storing "1" to "5".
void SetUpProgressKindEdit(TCmTavinEdit *edit);
// A field that takes no input (a number the database gives, a name, a counter): read-only, drawn
// on the window's face, passed over by Tab and by the focus an area gives its first field; a
// click still enters it to select and copy its text.
void ShowAsReadOnly(QLineEdit *edit);

} // namespace tarvix
