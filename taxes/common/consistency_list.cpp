/*
 * Fills the program's consistency window with the caller's items and turns its result into a
 * go-ahead or a stop.
 */
#include "taxes/common/consistency_list.h"

#include "forms/base/cls_form.h"
#include "forms/validation/cm_evaluate.h"
#include "forms/validation/errors_form.h"
#include "platform/data/dataset.h"

namespace tarvix {

bool ConfirmaConsistencias(QWidget *form, const QList<TItemConsistencia> &items)
{
    if (items.isEmpty())
        return true;
    TClsErrorsForm *errors = EnsureErrorsForm(RegisteredMainForm());
    errors->ClearMessages();
    bool anyError = false;
    for (const TItemConsistencia &item : items) {
        errors->AddMessage(form->metaObject(), item.Controle, QString(), item.Texto, item.Erro ? kEvalError : kEvalWarning);
        anyError = anyError || item.Erro;
    }
    const int result = errors->ShowMessages(form);
    // A single error blocks the caller even when the window returns mrOk; only warnings leave the
    // decision to the user.
    return !anyError && result == mrOk;
}

} // namespace tarvix
