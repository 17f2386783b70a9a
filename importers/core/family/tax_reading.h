#pragma once
// A due-date rule as the movement readers use it: a rule that cannot give a date fails with the
// reader's own message.

#include <QDate>
#include <QString>

#include "framework/util/orvexception.h"

namespace tarvix {

// The date of `rule` (a rule of taxes/calendar); when it raises or gives no date, raises
// `mensagem` instead.
template <class Rule>
QDate VencimentoRegra(Rule rule, const QString &mensagem)
{
    QDate date;
    try {
        date = rule();
    } catch (const std::exception &) {
    }
    if (!date.isValid())
        RaiseOrvError(mensagem);
    return date;
}

} // namespace tarvix
