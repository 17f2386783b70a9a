#pragma once
// Whether a field may take text now, by any way in (keys, a paste by keys or by its menu, a drop,
// a middle click): a field the window draws disabled or read-only takes nothing. A field bound
// to a data set asks its link (its own read-only, its field's and the data set's): while the
// record is only browsed it still takes text, which starts the editing.

class QWidget;

namespace tarvix {

bool FieldTakesTextNow(const QWidget *field);

} // namespace tarvix
