#pragma once
// The small pieces the process windows build their areas from: a labelled data-aware edit in a
// form layout, and the list edit of the five progress-entry kinds.

#include <QString>

class QFormLayout;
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

} // namespace tarvix
