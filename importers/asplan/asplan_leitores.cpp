/*
 * Reads tax amounts from Asplan's DBF tables and hands them on as movements. LeImposto sends a tax
 * id to its reader, which looks up rows by company, year and month, fills a cleared item, works
 * out its due date and saves it through execucao_. TTabelasAsplan::Abre must have opened the
 * tables first, because the readers dereference them without a check. The readers share those
 * tables and move their current row, so values must be taken before the next search on the same
 * table. Differences between variants, such as due date rules and optional fields, come from
 * politica_.
 */
#include "importers/asplan/asplan_leitores.h"

#include <vector>

#include "framework/util/datecurrency.h"
#include "framework/util/orvexception.h"
#include "importers/core/sources/dbf_table.h"
#include "platform/core/formats.h"
#include "platform/data/fields.h"
#include "taxes/calendar/due_dates.h"
#include "taxes/catalogue/tax_ids.h"

namespace tarvix {

namespace {

const QString kSemValoresAsplan = QStringLiteral("Não existe valores do imposto nessa data.");

Currency ValorAsplan(TDbfTable &table, const char *field) { return table.FieldByName(QLatin1String(field))->AsCurrency(); }

// (S − R) / n or S / n, rounded half away from zero to 2 decimals.
Currency ParteAsplan(Currency value, int n) { return RoundCurrency(2, Currency::FromRaw(value.Raw() / n)); }

} // namespace

TTabelasAsplan::TTabelasAsplan() = default;
TTabelasAsplan::~TTabelasAsplan() = default;

// The folder, name and default code page are set before Open, which works from them. The caller
// owns the returned table.
std::unique_ptr<TDbfTable> AbreTabelaAsplan(const QString &folder, const QString &name, int semPaginaCodigo)
{
    auto table = std::make_unique<TDbfTable>();
    table->SetFilePath(folder);
    table->SetTableName(name);
    table->SetDefaultCodePage(semPaginaCodigo);
    table->Open();
    return table;
}

// PARCLI comes from the cadastro folder and the other five from movimento. If one of them fails to
// open with an exception, those opened before it stay open until Fecha.
void TTabelasAsplan::Abre(const QString &cadastro, const QString &movimento, int semPaginaCodigo)
{
    PARCLI = AbreTabelaAsplan(cadastro, QStringLiteral("PARCLI.DBF"), semPaginaCodigo);
    TABSER = AbreTabelaAsplan(movimento, QStringLiteral("TABSER.DBF"), semPaginaCodigo);
    CADAPUSV = AbreTabelaAsplan(movimento, QStringLiteral("CADAPUSV.DBF"), semPaginaCodigo);
    CADAPU = AbreTabelaAsplan(movimento, QStringLiteral("CADAPU.DBF"), semPaginaCodigo);
    CADPRE = AbreTabelaAsplan(movimento, QStringLiteral("CADPRE.DBF"), semPaginaCodigo);
    CADPIS = AbreTabelaAsplan(movimento, QStringLiteral("CADPIS.DBF"), semPaginaCodigo);
}

// Closes in the reverse of the opening order. Resetting an empty pointer does nothing, so this
// also works after a partial Abre or when called twice.
void TTabelasAsplan::Fecha()
{
    for (auto *table : {&CADPIS, &CADPRE, &CADAPU, &CADAPUSV, &TABSER, &PARCLI})
        table->reset();
}

TLeitoresAsplan::TLeitoresAsplan(TExecucaoAsplan &execucao, TTabelasAsplan &tabelas, TPoliticaAsplan politica)
    : execucao_(execucao), tabelas_(tabelas), politica_(std::move(politica))
{
}

// Ids without a case are ignored without an error. The ten-day and fortnight taxes test Escolha
// here, since it decides the period; the other readers test it themselves.
void TLeitoresAsplan::LeImposto(int impostoId)
{
    const int escolha = Info().Escolha;
    switch (impostoId) {
    case 1: // the ten-day period of the choice, item tax = period
        if (escolha >= 1 && escolha <= 3)
            ImportaIPI(escolha);
        break;
    case 15: // fortnights: the first from period 1, the second from period 2
        if (escolha == 1)
            ImportaIPI(1);
        else if (escolha == 3)
            ImportaIPI(2);
        break;
    // Zero asks for the whole month instead of a single period.
    case 12: ImportaIPI(0); break;
    case 4: case 5: case 17: case 18: ImportaPISCOFINS(impostoId); break;
    case 6: case 7: ImportaTrimestral(impostoId); break;
    case 10: ImportaSimples(); break;
    case 11: ImportaICMS(); break;
    case 13: ImportaISS(); break;
    case 21: case 22: ImportaAntecipado(impostoId); break;
    default: break;
    }
}

// A client code that is not a number becomes company 0 in the searches. ImportaISS does not use
// this and raises an error instead.
int TLeitoresAsplan::Empresa() const
{
    bool ok = false;
    const int empresa = execucao_.CodigoCliente().toInt(&ok);
    return ok ? empresa : 0;
}

// The id is set after the clearing, which could otherwise wipe it.
TMovimentoImposto TLeitoresAsplan::NovoItem(int impostoId) const
{
    TMovimentoImposto item;
    LimpaMovimentoImposto(item);
    item.IMPOSTOID = impostoId;
    return item;
}

QDate TLeitoresAsplan::FimDoMes() const { return UltimoDiaMes(QDate(Info().Ano, Info().Mes, 1)); }

// A rule can fail by throwing or by returning an invalid date; both end in the caller's message,
// so a date that comes back is valid.
QDate TLeitoresAsplan::Vencimento(const TRegraVencimento &rule, int ano, int mes, const QString &erro) const
{
    QDate date;
    try {
        date = rule(ano, mes, Info());
    } catch (const Exception &) {
        RaiseOrvError(erro);
    }
    if (!date.isValid())
        RaiseOrvError(erro);
    return date;
}

// Adds the closing balances of the month's three ten-day periods, taking a missing period as zero.
// An amount due is stored as a negative balance, hence the change of sign: -100, -50 and 20 add up
// to -130 and give a value of 130.
void TLeitoresAsplan::ImportaICMS()
{
    if (Info().Escolha != 3)
        return;
    execucao_.Leitor(QStringLiteral("ICMS"), [this] {
        TDbfTable &cadapu = *tabelas_.CADAPU;
        Currency soma;
        for (int d = 1; d <= 3; ++d)
            if (cadapu.Locate(QStringLiteral("CA_EMP;CA_ANO;CA_MES;CA_DEZ;CA_IMP"),
                              QVariantList{Empresa(), Info().Ano, Info().Mes, d, 1}))
                soma += ValorAsplan(cadapu, "CA_SDFIN");
        // A total of zero is treated like missing rows, even when rows were found.
        if (soma == Currency())
            RaiseOrvError(kSemValoresAsplan);
        TMovimentoImposto item = NovoItem(11);
        // This due date comes from the execution object, not from a rule in politica_.
        item.VENCIMENTO = execucao_.VencimentoCAE();
        item.VALOR = -soma;
        if (politica_.PeriodoICMS)
            item.PERIODO_APURACAO = FimDoMes();
        execucao_.GravaItem(item);
    });
}

// Reads one period when decendio is above zero, or the sum of all three when it is zero. The
// whole-month form runs only when Escolha is 3; for a single period LeImposto has already checked
// the choice.
void TLeitoresAsplan::ImportaIPI(int decendio)
{
    if (decendio == 0 && Info().Escolha != 3)
        return;
    execucao_.Leitor(QStringLiteral("IPI Mensal"), [this, decendio] {
        TDbfTable &cadapu = *tabelas_.CADAPU;
        const auto localiza = [&](int d) {
            return cadapu.Locate(QStringLiteral("CA_EMP;CA_ANO;CA_MES;CA_DEZ;CA_IMP"),
                                 QVariantList{Empresa(), Info().Ano, Info().Mes, d, 2});
        };
        Currency saldo, residuo;
        if (decendio > 0) {
            // A single period needs its row but may have a zero balance, whereas the month is
            // refused when its total is zero.
            if (!localiza(decendio))
                RaiseOrvError(kSemValoresAsplan);
            saldo = ValorAsplan(cadapu, "CA_SDFIN");
            residuo = ValorAsplan(cadapu, "CA_VRINFA");
        } else {
            for (int d = 1; d <= 3; ++d)
                if (localiza(d)) {
                    saldo += ValorAsplan(cadapu, "CA_SDFIN");
                    residuo += ValorAsplan(cadapu, "CA_VRINFA");
                }
            if (saldo == Currency())
                RaiseOrvError(kSemValoresAsplan);
        }
        // The item's tax id is the period itself, 1 to 3, or 12 for the whole month.
        TMovimentoImposto item = NovoItem(decendio >= 1 && decendio <= 3 ? decendio : 12);
        item.VENCIMENTO = Vencimento(politica_.IPI, Info().Ano, Info().Mes,
                                     QStringLiteral("Data de vencimento IPI Mensal inválida"));
        item.RESIDUO_ANTERIOR = residuo;
        // The balance is negative when tax is due, and the residue is taken off: a balance of -500
        // with a residue of 20 gives 480.
        item.VALOR = -saldo - residuo;
        item.PERIODO_APURACAO = FimDoMes();
        execucao_.GravaItem(item);
    });
}

// Reads one CADPRE row and writes one to three items from it. IRPJ and CSLL follow the same steps
// and differ in their columns, messages and due date rule. Base, retained tax and residue are
// repeated on each quota.
void TLeitoresAsplan::ImportaTrimestral(int impostoId)
{
    if (Info().Escolha != 3)
        return;
    const bool irpj = impostoId == ImpostoID::IRPJ;
    execucao_.Leitor(irpj ? QStringLiteral("IRPJ Trimestral") : QStringLiteral("ContrSoc Trimestral"), [this, irpj, impostoId] {
        TDbfTable &cadpre = *tabelas_.CADPRE;
        if (!cadpre.Locate(QStringLiteral("CLP_EMP;CLP_ANO;CLP_MES;CLP_TRI"),
                           QVariantList{Empresa(), Info().Ano, Info().Mes, 1}))
            RaiseOrvError(kSemValoresAsplan);
        const Currency base = ValorAsplan(cadpre, irpj ? "CLP_LUCRO" : "CLP_BCSOC");
        const Currency total = ValorAsplan(cadpre, irpj ? "CLP_IRREC" : "CLP_CSREC");
        const Currency retido = ValorAsplan(cadpre, irpj ? "CLP_IRF" : "CLP_CSRET");
        const Currency residuo = ValorAsplan(cadpre, irpj ? "CLP_IRINFA" : "CLP_CSINFA");
        const QString erro = irpj ? QStringLiteral("Data vencimento IRPJ inválida")
                                  : QStringLiteral("Data vencimento CONTR inválida");
        // DivideQuotas
        int quotas = 1;
        // Quotas need the client's setting to be "1", and their number depends on the total before
        // the residue is taken off: 1999.99 stays whole, 2000.00 makes two and 3000.00 makes
        // three.
        if (execucao_.UtilizaQuota().trimmed() == QLatin1String("1")) {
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
            item.PERIODO_APURACAO = FimDoMes();
            // Each further quota falls due one month later. Counting from the first day lets
            // addMonths carry into the next year, so the second quota of December uses January.
            const QDate mes = QDate(Info().Ano, Info().Mes, 1).addMonths(k - 1);
            item.VENCIMENTO = Vencimento(irpj ? politica_.IRPJ : politica_.CSLL, mes.year(), mes.month(), erro);
            // A single payment keeps the cleared QUOTA field and is not rounded.
            if (quotas == 1) {
                item.VALOR = total - residuo;
            } else {
                item.QUOTA = QString::number(k);
                // Only the first quota has the residue taken off before the division. With a total
                // of 3000 and a residue of 90 it is 2910 / 3 = 970.00, and the later ones are
                // 1000.00.
                item.VALOR = k == 1 ? ParteAsplan(total - residuo, quotas) : ParteAsplan(total, quotas);
                // Later quotas carry one percent of their own value as interest, so 1000.00 gives
                // 10.00. The rate is the same for the second and the third.
                if (k > 1)
                    item.VALOR_JUROS = RoundCurrency(2, Currency::FromRaw(item.VALOR.Raw() / 100));
            }
            execucao_.GravaItem(item);
        }
    });
}

// The cumulative and non-cumulative forms of a tax read the same CADPIS row, chosen by PIS_IMP 5
// for PIS and 4 for COFINS. They differ in the label, the calculation base and the due date rule.
void TLeitoresAsplan::ImportaPISCOFINS(int impostoId)
{
    if (Info().Escolha != 3)
        return;
    const bool pis = impostoId == ImpostoID::PIS || impostoId == ImpostoID::PISNaoCumulativo;
    const bool naoCumulativo = impostoId == ImpostoID::PISNaoCumulativo || impostoId == ImpostoID::COFINSNaoCumulativo;
    const QString nome = QString(pis ? QStringLiteral("PIS") : QStringLiteral("COFINS")) +
                         (naoCumulativo ? QStringLiteral(" Não-Cumulativo") : QString());
    execucao_.Leitor(nome, [this, impostoId, pis, naoCumulativo] {
        TDbfTable &cadpis = *tabelas_.CADPIS;
        if (!cadpis.Locate(QStringLiteral("PIS_EMP;PIS_ANO;PIS_MES;PIS_IMP"),
                           QVariantList{Empresa(), Info().Ano, Info().Mes, pis ? 5 : 4}))
            RaiseOrvError(kSemValoresAsplan);
        TMovimentoImposto item = NovoItem(impostoId);
        item.RESIDUO_ANTERIOR = ValorAsplan(cadpis, "PIS_VRINFA");
        // The retained amount is only recorded; the value below subtracts the residue alone.
        item.RETIDO_FONTE = ValorAsplan(cadpis, "PIS_VRRET");
        item.VALOR = ValorAsplan(cadpis, "PIS_RECOL") - item.RESIDUO_ANTERIOR;
        item.PERIODO_APURACAO = FimDoMes();
        // Non-cumulative COFINS always gets its base, non-cumulative PIS only when the policy asks
        // for it. The cumulative forms leave the field cleared.
        if (impostoId == ImpostoID::COFINSNaoCumulativo ||
            (impostoId == ImpostoID::PISNaoCumulativo && politica_.BaseNaoCumulativoPIS))
            item.BASE_CALCULO = ValorAsplan(cadpis, "PIS_RSIMPE");
        const QString erro = pis ? QStringLiteral("Data vencimento do PIS inválida")
                                 : QStringLiteral("Data vencimento COFINS inválida");
        const TRegraVencimento &regra = naoCumulativo ? (pis ? politica_.PISNaoCumulativo : politica_.COFINSNaoCumulativo)
                                                      : (pis ? politica_.PIS : politica_.COFINS);
        item.VENCIMENTO = Vencimento(regra, Info().Ano, Info().Mes, erro);
        execucao_.GravaItem(item);
    });
}

// Uses the same table as PIS and COFINS, with PIS_IMP 7, and also takes the accumulated base and
// the rate from the row.
void TLeitoresAsplan::ImportaSimples()
{
    if (Info().Escolha != 3)
        return;
    execucao_.Leitor(QStringLiteral("Simples"), [this] {
        TDbfTable &cadpis = *tabelas_.CADPIS;
        if (!cadpis.Locate(QStringLiteral("PIS_EMP;PIS_ANO;PIS_MES;PIS_IMP"),
                           QVariantList{Empresa(), Info().Ano, Info().Mes, 7}))
            RaiseOrvError(kSemValoresAsplan);
        TMovimentoImposto item = NovoItem(10);
        item.RESIDUO_ANTERIOR = ValorAsplan(cadpis, "PIS_VRINFA");
        item.VALOR = ValorAsplan(cadpis, "PIS_RECOL") - item.RESIDUO_ANTERIOR;
        item.BASE_CALCULO = ValorAsplan(cadpis, "PIS_RSIMPE");
        item.BASE_CALCULO_ACUMULADO = ValorAsplan(cadpis, "PIS_RSIMAC");
        item.ALIQUOTA = ValorAsplan(cadpis, "PIS_ALSIMP");
        item.PERIODO_APURACAO = FimDoMes();
        item.VENCIMENTO = Vencimento(politica_.Simples, Info().Ano, Info().Mes,
                                     QStringLiteral("Data vencimento Simples inválida"));
        execucao_.GravaItem(item);
    });
}

// Goes through the whole of CADAPUSV, keeps the rows of this company and month, and adds them up
// by service code and rate. Saving starts after the walk ends, so an error in a row leaves no
// partial result.
void TLeitoresAsplan::ImportaISS()
{
    if (Info().Escolha != 3)
        return;
    execucao_.Leitor(QStringLiteral("ISS"), [this] {
        struct Entrada {
            QString codigo;
            Currency aliquota, valor, base;
        };
        std::vector<Entrada> entradas;
        // With this policy the due date is worked out before any table is read, so its errors come
        // first. Otherwise it is worked out after the rows have been added up.
        const QDate vencimentoAntes = politica_.VencimentoISSPrimeiro ? execucao_.VencimentoISS() : QDate();
        TDbfTable &servicos = *tabelas_.CADAPUSV;
        // Finds the client's municipality in PARCLI, then the rate of that municipality and
        // service in TABSER. If either search fails the rate is zero and the row still counts.
        const auto aliquotaISS = [this](int servico) {
            TDbfTable &parcli = *tabelas_.PARCLI;
            TDbfTable &tabser = *tabelas_.TABSER;
            if (!parcli.Locate(QStringLiteral("CL_EMP"), execucao_.CodigoCliente()))
                return Currency();
            if (!tabser.Locate(QStringLiteral("SV_MUN;SV_COD"),
                               QVariantList{parcli.FieldByName(QStringLiteral("CL_CODMUN"))->Value(),
                                            QString::number(servico)}))
                return Currency();
            return ValorAsplan(tabser, "SV_PORC");
        };
        for (servicos.First(); !servicos.Eof(); servicos.Next()) {
            bool ok = false;
            const int empresa = execucao_.CodigoCliente().toInt(&ok);
            // The check sits inside the loop, so a bad client code raises an error only when the
            // table has rows.
            if (!ok)
                RaiseOrvError(QStringLiteral("'%1' não é um valor inteiro válido").arg(execucao_.CodigoCliente()));
            if (servicos.FieldByName(QStringLiteral("SV_EMP"))->AsInteger() != empresa ||
                servicos.FieldByName(QStringLiteral("SV_ANO"))->AsInteger() != Info().Ano ||
                servicos.FieldByName(QStringLiteral("SV_MES"))->AsInteger() != Info().Mes)
                continue;
            const Currency iss = ValorAsplan(servicos, "SV_VRISS");
            // Rows without ISS are left out entirely, so their base is not added either.
            if (iss == Currency())
                continue;
            const QString codigoTexto = servicos.FieldByName(QStringLiteral("SV_CODSER"))->AsString().trimmed();
            const Currency aliquota = aliquotaISS(servicos.FieldByName(QStringLiteral("SV_CODSER"))->AsInteger());
            const QString codigo = codigoTexto.left(10);
            // Looks for an entry with the same code and rate. Two rows of service "101" at one
            // rate, with 30.00 and 20.00, become one entry of 50.00, while a different rate starts
            // a new one.
            auto it = entradas.begin();
            while (it != entradas.end() && !(it->codigo == codigoTexto && it->aliquota == aliquota))
                ++it;
            if (it == entradas.end())
                entradas.push_back({codigo, aliquota, iss, ValorAsplan(servicos, "SV_BCISS")});
            else {
                it->valor += iss;
                it->base += ValorAsplan(servicos, "SV_BCISS");
            }
        }
        const QDate vencimento = vencimentoAntes.isValid() ? vencimentoAntes : execucao_.VencimentoISS();
        const QDate periodo = FimDoMes();
        // A month without ISS still writes an item, with just the due date and period filled in,
        // where the other readers raise kSemValoresAsplan.
        if (entradas.empty()) {
            TMovimentoImposto item = NovoItem(13);
            item.VENCIMENTO = vencimento;
            item.PERIODO_APURACAO = periodo;
            execucao_.GravaItem(item);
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
            execucao_.GravaItem(item);
        }
    });
}

// Reads the monthly advance from the same CADPRE columns as ImportaTrimestral, but searches
// without CLP_TRI and never splits the value into quotas.
void TLeitoresAsplan::ImportaAntecipado(int impostoId)
{
    if (Info().Escolha != 3)
        return;
    const bool irpj = impostoId == ImpostoID::IRPJAntecipado;
    execucao_.Leitor(irpj ? QStringLiteral("IRPJ Antecipado") : QStringLiteral("ContrSoc Antecipado"), [this, irpj, impostoId] {
        TDbfTable &cadpre = *tabelas_.CADPRE;
        if (!cadpre.Locate(QStringLiteral("CLP_EMP;CLP_ANO;CLP_MES"), QVariantList{Empresa(), Info().Ano, Info().Mes}))
            RaiseOrvError(kSemValoresAsplan);
        TMovimentoImposto item = NovoItem(impostoId);
        item.BASE_CALCULO = ValorAsplan(cadpre, irpj ? "CLP_LUCRO" : "CLP_BCSOC");
        item.RETIDO_FONTE = ValorAsplan(cadpre, irpj ? "CLP_IRF" : "CLP_CSRET");
        item.RESIDUO_ANTERIOR = ValorAsplan(cadpre, irpj ? "CLP_IRINFA" : "CLP_CSINFA");
        item.VALOR = ValorAsplan(cadpre, irpj ? "CLP_IRREC" : "CLP_CSREC") - item.RESIDUO_ANTERIOR;
        // Sets the period to the end of the quarter, so no month end is assigned here as in the
        // other readers.
        PreencheAntecipacao(Info(), item);
        item.VENCIMENTO = Vencimento(irpj ? politica_.IRPJAntecipado : politica_.CSLLAntecipado, Info().Ano, Info().Mes,
                                     irpj ? QStringLiteral("Data vencimento IRPJ inválida")
                                          : QStringLiteral("Data vencimento CONTR inválida"));
        execucao_.GravaItem(item);
    });
}

// Fills the period, the note and the late payment limit; value and due date are left to the
// caller.
void PreencheAntecipacao(const TInfoImportMov &info, TMovimentoImposto &item)
{
    // Moves on to the last month of the quarter. May gives 2 - (5 - 1) % 3 = 1 month more, so the
    // period ends on 30 June; March adds none and ends on 31 March.
    item.PERIODO_APURACAO = UltimoDiaMes(QDate(info.Ano, info.Mes, 1).addMonths(2 - (info.Mes - 1) % 3));
    // The month names are indexed from zero, hence Mes - 1. The quarter comes from integer
    // division: for May, 4 / 3 + 1 = 2.
    item.OBS = QStringLiteral("[%1]-Antecipação do imposto do %2o Trimestre de %3")
                   .arg(FormatSettings().LongMonthNames.value(info.Mes - 1))
                   .arg((info.Mes - 1) / 3 + 1)
                   .arg(info.Ano);
    // the last day of the next month moved back to a business day
    item.PAGAR_ATRASADO_ATE =
        DiaUtilAnterior(info, UltimoDiaMes(QDate(info.Ano, info.Mes, 1).addMonths(1))).toString(QStringLiteral("yyyy/MM/dd"));
}

} // namespace tarvix
