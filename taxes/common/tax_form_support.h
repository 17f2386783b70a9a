#pragma once
// Small pieces the tax windows share: the code-taken rule of their validators, the logged-in
// user's context, and a labelled data-aware edit in a form layout.

#include <QList>
#include <QString>

class QFormLayout;
class QWidget;

namespace tarvix {

class TCmDBGrid;
class TCmSQLGlobals;
class TCmTavinCustom;
class TCmTavinEdit;
class TDataSet;
class TDataSource;
class TCmDataSet;

// While inserting, or editing with a changed value: whether another row of `table` holds the
// value of `field`.
bool CodigoJaExiste(TDataSet *dataSet, const QString &field, const QString &table);
// The logged-in user's context of the connection module (nullptr without one).
TCmSQLGlobals *UsuarioAtual();
// A data-aware edit named `name` over `field`, added to `layout` with its caption.
TCmTavinEdit *AddFieldEdit(QFormLayout *layout, QWidget *parent, const QString &name, const QString &caption,
                           TDataSource *source, const QString &field);

} // namespace tarvix
