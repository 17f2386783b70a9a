// The tax readers of the Asplan library: each finds the client's figures in one Asplan table,
// builds its items and writes one log line.

#include <vector>

#include "framework/util/datecurrency.h"
#include "framework/util/orvexception.h"
#include "platform/core/formats.h"
#include "platform/data/fields.h"
#include "plugins/impordex/asplan_ads_calendar.h"
#include "plugins/impordex/asplan_ads_movement.h"

namespace tarvix::impordex {

namespace {

// Raised inside the reader bodies, where Leitor turns it into the tax's error line.
const QString kSemValores = QStringLiteral("Não existe valores do imposto nessa data.");

// Reads the row the table stands on, so a Locate or a scan must have found that row first.
Currency Valor(TDbfTable &table, const char *field) { return table.FieldByName(QLatin1String(field))->AsCurrency(); }

// (S − R) / n or S / n, rounded half away from zero to 2 decimals.
Currency Parte(Currency value, int n) { return RoundCurrency(2, Currency::FromRaw(value.Raw() / n)); }

} // namespace

// Adds the final balances of the month's three CA_DEZ rows with CA_IMP 1 into one item, and does
// so only when Escolha is 3.
void TMovimentoAsplan::ImportaICMS()
{
    if (info_.Escolha != 3)
        return;
    Leitor(QStringLiteral("ICMS"), [this] {
        TDbfTable &cadapu = *tabelas_.CADAPU;
        Currency soma;
        // A row that is missing adds nothing; the other ones still count.
        for (int d = 1; d <= 3; ++d)
            if (cadapu.Locate(QStringLiteral("CA_EMP;CA_ANO;CA_MES;CA_DEZ;CA_IMP"),
                              QVariantList{Empresa(), info_.Ano, info_.Mes, d, 1}))
                soma += Valor(cadapu, "CA_SDFIN");
        // Missing rows and balances that add up to zero end alike, with no item.
        if (soma == Currency())
            RaiseOrvError(kSemValores);
        TMovimentoImposto item = NovoItem(11);
        item.VENCIMENTO = VencimentoGrupoCAE();
        // The table holds tax to pay as a negative balance: a sum of -150.00 becomes a VALOR of
        // 150.00.
        item.VALOR = -soma;
        AdicionaImposto(item);
    });
}

// With decendio 0 it adds up the three rows of the month, and needs Escolha 3. With 1 to 3 it
// reads that single row whatever Escolha is, as the two callers below have already chosen.
void TMovimentoAsplan::ImportaIPI(int decendio)
{
    if (decendio == 0 && info_.Escolha != 3)
        return;
    Leitor(QStringLiteral("IPI Mensal"), [this, decendio] {
        TDbfTable &cadapu = *tabelas_.CADAPU;
        const auto localiza = [&](int d) {
            return cadapu.Locate(QStringLiteral("CA_EMP;CA_ANO;CA_MES;CA_DEZ;CA_IMP"),
                                 QVariantList{Empresa(), info_.Ano, info_.Mes, d, 2});
        };
        Currency saldo, residuo;
        if (decendio > 0) {
            // Here the test is whether the row exists, so a row with a zero balance still makes an
            // item; the monthly branch tests the sum instead.
            if (!localiza(decendio))
                RaiseOrvError(kSemValores);
            saldo = Valor(cadapu, "CA_SDFIN");
            residuo = Valor(cadapu, "CA_VRINFA");
        } else {
            for (int d = 1; d <= 3; ++d)
                if (localiza(d)) {
                    saldo += Valor(cadapu, "CA_SDFIN");
                    residuo += Valor(cadapu, "CA_VRINFA");
                }
            if (saldo == Currency())
                RaiseOrvError(kSemValores);
        }
        // The decendio number is also the tax number of the item, and the whole month goes under
        // 12.
        TMovimentoImposto item = NovoItem(decendio >= 1 && decendio <= 3 ? decendio : 12);
        item.VENCIMENTO = Vencimento(AdsVencimentoIPIMensal, info_.Ano, info_.Mes,
                                     QStringLiteral("Data de vencimento IPI Mensal inválida"));
        item.RESIDUO_ANTERIOR = residuo;
        // The balance changes sign as for ICMS and the residue comes off it: -500.00 with a
        // residue of 20.00 gives 500.00 - 20.00 = 480.00.
        item.VALOR = -saldo - residuo;
        item.PERIODO_APURACAO = UltimoDiaMes(QDate(info_.Ano, info_.Mes, 1));
        AdicionaImposto(item);
    });
}

// Escolha passes straight through as the row to read; a value outside 1 to 3 reads nothing.
void TMovimentoAsplan::ImportaIPIDecendio()
{
    if (info_.Escolha >= 1 && info_.Escolha <= 3)
        ImportaIPI(info_.Escolha);
}

// Escolha 1 reads the row with CA_DEZ 1 and Escolha 3 the one with CA_DEZ 2. Escolha 2 closes no
// fortnight and does nothing.
void TMovimentoAsplan::ImportaIPIQuinzena()
{
    if (info_.Escolha == 1)
        ImportaIPI(1);
    else if (info_.Escolha == 3)
        ImportaIPI(2);
}

// Serves IRPJ (6) and the social contribution (any other number) from one CADPRE row; irpj picks
// the column of each pair. The result is one item, or one for each quota when the client splits
// the tax.
void TMovimentoAsplan::ImportaQuarterly(int impostoId)
{
    if (info_.Escolha != 3)
        return;
    const bool irpj = impostoId == 6;
    Leitor(irpj ? QStringLiteral("IRPJ Trimestral") : QStringLiteral("ContrSoc Trimestral"), [this, irpj, impostoId] {
        TDbfTable &cadpre = *tabelas_.CADPRE;
        if (!cadpre.Locate(QStringLiteral("CLP_EMP;CLP_ANO;CLP_MES;CLP_TRI"),
                           QVariantList{Empresa(), info_.Ano, info_.Mes, 1}))
            RaiseOrvError(kSemValores);
        const Currency base = Valor(cadpre, irpj ? "CLP_LUCRO" : "CLP_BCSOC");
        const Currency total = Valor(cadpre, irpj ? "CLP_IRREC" : "CLP_CSREC");
        const Currency retido = Valor(cadpre, irpj ? "CLP_IRF" : "CLP_CSRET");
        const Currency residuo = Valor(cadpre, irpj ? "CLP_IRINFA" : "CLP_CSINFA");
        const QString erro = irpj ? QStringLiteral("Data vencimento IRPJ inválida")
                                  : QStringLiteral("Data vencimento CONTR inválida");
        // DivideQuotas
        int quotas = 1;
        // The larger limit is tested first. A total of 3000.00 or more gives three quotas, 2000.00
        // up to 2999.99 gives two, and less stays whole. The total is compared before the residue
        // comes off.
        if (cliente_->UTILIZA_QUOTA.trimmed() == QLatin1String("1")) {
            if (total >= Currency::FromDouble(3000.0))
                quotas = 3;
            else if (total >= Currency::FromDouble(2000.0))
                quotas = 2;
        }
        for (int k = 1; k <= quotas; ++k) {
            TMovimentoImposto item = NovoItem(impostoId);
            item.BASE_CALCULO = base;
            item.RETIDO_FONTE = retido;
            item.RESIDUO_ANTERIOR = residuo;
            item.PERIODO_APURACAO = UltimoDiaMes(QDate(info_.Ano, info_.Mes, 1));
            // Each quota falls due a month after the one before, by feeding the rule a later
            // month: for March, k = 1 gives the end of April, 2 the end of May and 3 the end of
            // June.
            const QDate mes = QDate(info_.Ano, info_.Mes, 1).addMonths(k - 1);
            item.VENCIMENTO = Vencimento(AdsVencimentoIRPJ, mes.year(), mes.month(), erro);
            if (quotas == 1) {
                item.VALOR = total - residuo;
            } else {
                item.QUOTA = QString::number(k);
                item.VALOR = k == 1 ? Parte(total - residuo, quotas) : Parte(total, quotas);
                // From the second quota on, interest is one hundredth of the quota: a total of
                // 3000.00 with no residue makes three of 1000.00, the last two with 10.00 each.
                if (k > 1)
                    item.VALOR_JUROS = RoundCurrency(2, Currency::FromRaw(item.VALOR.Raw() / 100));
            }
            AdicionaImposto(item);
        }
    });
}

// Handles four taxes: 4 and 17 are PIS, 17 and 18 are non-cumulative, and a number outside these
// is plain COFINS. The cumulative and non-cumulative forms read the same CADPIS row and differ in
// log name, due-date rule and, for 18, the base.
void TMovimentoAsplan::ImportaPISCOFINS(int impostoId)
{
    if (info_.Escolha != 3)
        return;
    const bool pis = impostoId == 4 || impostoId == 17;
    const bool naoCumulativo = impostoId == 17 || impostoId == 18;
    const QString nome = QString(pis ? QStringLiteral("PIS") : QStringLiteral("COFINS")) +
                         (naoCumulativo ? QStringLiteral(" Não-Cumulativo") : QString());
    Leitor(nome, [this, impostoId, pis, naoCumulativo] {
        TDbfTable &cadpis = *tabelas_.CADPIS;
        // In this table PIS_IMP 5 marks the PIS row and 4 the COFINS row; these are not the item's
        // tax numbers.
        if (!cadpis.Locate(QStringLiteral("PIS_EMP;PIS_ANO;PIS_MES;PIS_IMP"),
                           QVariantList{Empresa(), info_.Ano, info_.Mes, pis ? 5 : 4}))
            RaiseOrvError(kSemValores);
        TMovimentoImposto item = NovoItem(impostoId);
        item.RESIDUO_ANTERIOR = Valor(cadpis, "PIS_VRINFA");
        item.RETIDO_FONTE = Valor(cadpis, "PIS_VRRET");
        // The residue is taken off and also kept in its own field: 650.00 with a residue of 50.00
        // gives a VALOR of 600.00.
        item.VALOR = Valor(cadpis, "PIS_RECOL") - item.RESIDUO_ANTERIOR;
        item.PERIODO_APURACAO = UltimoDiaMes(QDate(info_.Ano, info_.Mes, 1));
        if (impostoId == 18)
            item.BASE_CALCULO = Valor(cadpis, "PIS_RSIMPE");
        const QString erro = pis ? QStringLiteral("Data vencimento do PIS inválida")
                                 : QStringLiteral("Data vencimento COFINS inválida");
        item.VENCIMENTO = naoCumulativo ? Vencimento(AdsVencimentoNaoCumulativo, info_.Ano, info_.Mes, erro)
                                        : Vencimento(AdsVencimentoPIS, info_.Ano, info_.Mes, erro);
        AdicionaImposto(item);
    });
}

// Reads the CADPIS row with PIS_IMP 7 into tax 10. VALOR is net of the residue while the bases and
// the rate are copied as stored, so base times rate need not equal VALOR.
void TMovimentoAsplan::ImportaSimples()
{
    if (info_.Escolha != 3)
        return;
    Leitor(QStringLiteral("Simples"), [this] {
        TDbfTable &cadpis = *tabelas_.CADPIS;
        if (!cadpis.Locate(QStringLiteral("PIS_EMP;PIS_ANO;PIS_MES;PIS_IMP"),
                           QVariantList{Empresa(), info_.Ano, info_.Mes, 7}))
            RaiseOrvError(kSemValores);
        TMovimentoImposto item = NovoItem(10);
        item.RESIDUO_ANTERIOR = Valor(cadpis, "PIS_VRINFA");
        item.VALOR = Valor(cadpis, "PIS_RECOL") - item.RESIDUO_ANTERIOR;
        item.BASE_CALCULO = Valor(cadpis, "PIS_RSIMPE");
        item.BASE_CALCULO_ACUMULADO = Valor(cadpis, "PIS_RSIMAC");
        item.ALIQUOTA = Valor(cadpis, "PIS_ALSIMP");
        item.PERIODO_APURACAO = UltimoDiaMes(QDate(info_.Ano, info_.Mes, 1));
        item.VENCIMENTO = Vencimento(AdsVencimentoSimples, info_.Ano, info_.Mes,
                                     QStringLiteral("Data vencimento Simples inválida"));
        AdicionaImposto(item);
    });
}

// Works in two passes: the first gathers the client's service rows of the month into entradas, the
// second turns each entry into an item. All items share the due date of the client's ISS group.
void TMovimentoAsplan::ImportaISS()
{
    if (info_.Escolha != 3)
        return;
    Leitor(QStringLiteral("ISS"), [this] {
        struct Entrada {
            QString codigo;
            Currency aliquota, valor, base;
        };
        std::vector<Entrada> entradas;
        TDbfTable &servicos = *tabelas_.CADAPUSV;
        // The rate takes two lookups: the client's municipality in PARCLI, then the service within
        // that municipality in TABSER. If either row is missing the rate is zero and the reading
        // goes on.
        const auto aliquotaISS = [this](int servico) {
            TDbfTable &parcli = *tabelas_.PARCLI;
            TDbfTable &tabser = *tabelas_.TABSER;
            if (!parcli.Locate(QStringLiteral("CL_EMP"), cliente_->CODIGO))
                return Currency();
            if (!tabser.Locate(QStringLiteral("SV_MUN;SV_COD"),
                               QVariantList{parcli.FieldByName(QStringLiteral("CL_CODMUN"))->Value(),
                                            QString::number(servico)}))
                return Currency();
            return Valor(tabser, "SV_PORC");
        };
        // Scans the whole table, since a client can have several service rows in the same month.
        for (servicos.First(); !servicos.Eof(); servicos.Next()) {
            bool ok = false;
            // SV_EMP is compared as a number, so a code of 007 matches 7, and a code that is not a
            // number raises.
            const int empresa = cliente_->CODIGO.toInt(&ok);
            if (!ok)
                RaiseOrvError(QStringLiteral("'%1' não é um valor inteiro válido").arg(cliente_->CODIGO));
            if (servicos.FieldByName(QStringLiteral("SV_EMP"))->AsInteger() != empresa ||
                servicos.FieldByName(QStringLiteral("SV_ANO"))->AsInteger() != info_.Ano ||
                servicos.FieldByName(QStringLiteral("SV_MES"))->AsInteger() != info_.Mes)
                continue;
            const Currency iss = Valor(servicos, "SV_VRISS");
            // A row without ISS is left out together with its base.
            if (iss == Currency())
                continue;
            const QString codigoTexto = servicos.FieldByName(QStringLiteral("SV_CODSER"))->AsString().trimmed();
            const Currency aliquota = aliquotaISS(servicos.FieldByName(QStringLiteral("SV_CODSER"))->AsInteger());
            const QString codigo = codigoTexto.left(10);
            // Two rows of code 101 at the same rate, with 100.00 and 50.00 of ISS, make one entry
            // of 150.00 with their bases added; at different rates they stay apart.
            auto it = entradas.begin();
            while (it != entradas.end() && !(it->codigo == codigoTexto && it->aliquota == aliquota))
                ++it;
            if (it == entradas.end())
                entradas.push_back({codigo, aliquota, iss, Valor(servicos, "SV_BCISS")});
            else {
                it->valor += iss;
                it->base += Valor(servicos, "SV_BCISS");
            }
        }
        // Looked up before the test for entries, so a client whose ISS group has no date gets the
        // error even in a month without services.
        const QDate vencimento = VencimentoGrupoISS();
        const QDate periodo = UltimoDiaMes(QDate(info_.Ano, info_.Mes, 1));
        // Unlike the other readers, which raise when there are no values, this one still adds an
        // item, with due date and period but no amount or service code.
        if (entradas.empty()) {
            TMovimentoImposto item = NovoItem(13);
            item.VENCIMENTO = vencimento;
            item.PERIODO_APURACAO = periodo;
            AdicionaImposto(item);
            return;
        }
        for (const Entrada &e : entradas) {
            TMovimentoImposto item = NovoItem(13);
            item.VENCIMENTO = vencimento;
            item.VALOR = e.valor;
            item.BASE_CALCULO = e.base;
            item.ALIQUOTA = e.aliquota;
            item.CODIGO_SERVICO = e.codigo;
            item.PERIODO_APURACAO = periodo;
            AdicionaImposto(item);
        }
    });
}

// Builds the advance payment of a quarterly tax from the month's CADPRE row, for IRPJ (21) or
// otherwise the social contribution. The amounts come from the same columns as in
// ImportaQuarterly, but there is no split into quotas.
void TMovimentoAsplan::ImportaAntecipado(int impostoId)
{
    if (info_.Escolha != 3)
        return;
    const bool irpj = impostoId == 21;
    Leitor(irpj ? QStringLiteral("IRPJ Antecipado") : QStringLiteral("ContrSoc Antecipado"), [this, irpj, impostoId] {
        TDbfTable &cadpre = *tabelas_.CADPRE;
        if (!cadpre.Locate(QStringLiteral("CLP_EMP;CLP_ANO;CLP_MES"), QVariantList{Empresa(), info_.Ano, info_.Mes}))
            RaiseOrvError(kSemValores);
        TMovimentoImposto item = NovoItem(impostoId);
        item.BASE_CALCULO = Valor(cadpre, irpj ? "CLP_LUCRO" : "CLP_BCSOC");
        item.RETIDO_FONTE = Valor(cadpre, irpj ? "CLP_IRF" : "CLP_CSRET");
        item.RESIDUO_ANTERIOR = Valor(cadpre, irpj ? "CLP_IRINFA" : "CLP_CSINFA");
        item.VALOR = Valor(cadpre, irpj ? "CLP_IRREC" : "CLP_CSREC") - item.RESIDUO_ANTERIOR;
        // The period is the quarter's end and not the month's: February gives 31 March.
        item.PERIODO_APURACAO = AdsFimTrimestre(info_.Ano, info_.Mes);
        // Month names are indexed from zero, hence Mes - 1. For May the quarter is (5 - 1) / 3 + 1
        // = 2.
        item.OBS = QStringLiteral("[%1]-Antecipação do imposto do %2o Trimestre de %3")
                       .arg(FormatSettings().LongMonthNames.value(info_.Mes - 1))
                       .arg((info_.Mes - 1) / 3 + 1)
                       .arg(info_.Ano);
        // the last day of the next month moved back to a business day
        item.PAGAR_ATRASADO_ATE = AdsVencimentoIRPJ(info_.Ano, info_.Mes, info_).toString(QStringLiteral("yyyy/MM/dd"));
        // Counted from the quarter's end, so for May this is the end of July, while the
        // PAGAR_ATRASADO_ATE above is the end of June.
        item.VENCIMENTO = Vencimento(AdsVencimentoAntecipado, info_.Ano, info_.Mes,
                                     irpj ? QStringLiteral("Data vencimento IRPJ inválida")
                                          : QStringLiteral("Data vencimento CONTR inválida"));
        AdicionaImposto(item);
    });
}

} // namespace tarvix::impordex
