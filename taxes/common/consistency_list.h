#pragma once
// The tax windows' checks shown in the program's consistency window ("Consistências").

#include <QList>
#include <QString>

class QWidget;

namespace tarvix {

struct TItemConsistencia {
    QString Controle;  // object name of the control in the calling window
    QString Texto;
    bool Erro = true;  // false: a warning the user may accept
};

// Lists the items in the consistency window over `form` (a double click on a line goes to its
// control there). True when the caller may go on: no item at all, or warnings only and the
// user chose "&Sim".
bool ConfirmaConsistencias(QWidget *form, const QList<TItemConsistencia> &items);

} // namespace tarvix
