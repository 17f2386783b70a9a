/*
 * Turns one tax amount into one, two or three movement items; the due date comes from the caller's
 * callback, so an exception raised there leaves the function with no items returned.
 */
#include "importers/core/family/quotas.h"

#include "framework/util/datecurrency.h"
#include "framework/util/orvutils.h"

namespace tarvix {

std::vector<TMovimentoImposto> DivideQuotas(int impostoId, Currency valor, bool utilizaQuota, int ano, int mes,
                                            TArredondamentoQuota arredondamento,
                                            const std::function<QDate(int ano, int mes)> &vencimento)
{
    const auto arredonda = [&](double v) {
        return arredondamento == TArredondamentoQuota::Texto ? RoundDecimalsText(2, v) : ArredondaValor(2, v);
    };
    int quotas = 1;
    // The higher limit is tested first, because 3000.00 would also pass the test for 2000.00.
    if (utilizaQuota && valor >= Currency::FromDouble(3000.0))
        quotas = 3;
    else if (utilizaQuota && valor >= Currency::FromDouble(2000.0))
        quotas = 2;
    const QDate referencia(ano, mes, 1);
    std::vector<TMovimentoImposto> itens;
    for (int k = 1; k <= quotas; ++k) {
        TMovimentoImposto m;
        LimpaMovimentoImposto(m);
        m.IMPOSTOID = impostoId;
        m.PERIODO_APURACAO = UltimoDiaMes(referencia);
        // Counting from day 1 avoids any clipping at a short month: for November 2023, quota 3
        // asks the rule for January 2024.
        const QDate mesQuota = referencia.addMonths(k - 1);
        m.VENCIMENTO = vencimento(mesQuota.year(), mesQuota.month());
        if (quotas == 1) {
            m.VALOR = valor;
        } else {
            m.VALOR = arredonda(valor.ToDouble() / quotas);
            m.QUOTA = QString::number(k);
            // Interest is taken from the rounded value: 2500.00 gives two quotas of 1250.00, the
            // second with 12.50.
            if (k > 1)
                m.VALOR_JUROS = arredonda(m.VALOR.ToDouble() * 0.01);
        }
        itens.push_back(m);
    }
    return itens;
}

} // namespace tarvix
