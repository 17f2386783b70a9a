#pragma once
// The quarterly IRPJ and CSLL split into quotas, as the movement importers build it: with the
// client's UTILIZA_QUOTA set, an amount of 2000.00 up to 2999.99 is paid in two quotas and one
// of 3000.00 or more in three, each the amount divided and rounded to cents on its own (their
// sum may differ by a cent); quota k is due by the tax's rule for the month k - 1 months after
// the reference month, and quotas 2 and 3 carry 1% of their value as interest. Otherwise one
// item without a quota, due by the rule for the reference month. Every item carries
// PERIODO_APURACAO = the last day of the reference month.

#include <functional>
#include <vector>

#include <QDate>

#include "platform/core/currency.h"
#include "taxes/items/tax_items.h"

namespace tarvix {

// How each quota's value is rounded to cents.
enum class TArredondamentoQuota {
    Valor, // ArredondaValor
    Texto, // RoundDecimalsText (half up through the decimal text)
};

// `vencimento(ano, mes)` gives the due date for a month (raises when it cannot).
std::vector<TMovimentoImposto> DivideQuotas(int impostoId, Currency valor, bool utilizaQuota, int ano, int mes,
                                            TArredondamentoQuota arredondamento,
                                            const std::function<QDate(int ano, int mes)> &vencimento);

} // namespace tarvix
