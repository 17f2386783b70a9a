// The readers of the prepared revenue and of the payroll files: CSLL quarterly and monthly,
// Simples, ISS, GPS, IPI fortnights, non-cumulative PIS and COFINS, IRRF on salaries and the
// contributions on gross revenue.
#include <map>

#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/util/datecurrency.h"
#include "framework/util/orvexception.h"
#include "importers/contmatic/contmatic_campos_p.h"
#include "importers/contmatic/dm_importacao.h"
#include "taxes/calendar/due_dates.h"
#include "taxes/catalogue/tax_ids.h"

namespace tarvix {

namespace {


using contmatic::Pct;
using contmatic::Campo;
using contmatic::Inteiro;

// Stops the import with an EDatabaseError naming the table and its database when a required table
// is closed. Callers run it before the first read; tables a reader can do without are tested with
// Active() instead and leave their amounts at zero.
void RequireOpen(TBtrieveTable &t)
{
    if (!t.Active())
        throw EDatabaseError(QStringLiteral("Arquivo %1 não está aberto: %2")
                                 .arg(t.TableName().toUpper(), t.DatabaseName()));
}

// One bracket of the Simples: the upper limit of the accumulated revenue and its rate.
struct FaixaSimples {
    Currency limite;
    Currency aliquota;
};

// Builds the bracket table in ascending order of limit, because LeSimples takes the first row
// whose limit reaches the accumulated revenue and also addresses rows by position. Four starting
// rows are extended by a regular step, then closed by a catch-all row of 500,000,000.
std::vector<FaixaSimples> Faixas(bool regime4, int ano, bool pol5458)
{
    std::vector<FaixaSimples> f;
    // The argument is in hundredths of a percent and the raw value has four decimals, so pct(540)
    // is raw 54000, or 5.4 percent.
    const auto pct = [](int hundredths) { return Currency::FromRaw(qint64(hundredths) * 100); };
    const bool late = ano > 2005;
    if (regime4)
        f = {{Currency(60000), pct(300)}, {Currency(90000), pct(400)}, {Currency(120000), pct(500)}, {Currency(240000), pct(540)}};
    else if (late && pol5458)
        f = {{Currency(360000), pct(580)}, {Currency(360000), pct(580)}, {Currency(480000), pct(620)}, {Currency(600000), pct(660)}};
    else
        f = {{Currency(240000), pct(540)}, {Currency(360000), pct(580)}, {Currency(480000), pct(620)}, {Currency(600000), pct(660)}};
    const Currency top = late ? Currency(2400000) : Currency(1200000);
    // Each step adds 120,000 to the limit and 0.4 points to the rate. From 600,000 at 6.6 percent,
    // the late table reaches 2,400,000 at 12.6 percent after 15 steps, which makes 19 rows before
    // the catch-all.
    while (f.back().limite < top)
        f.push_back({f.back().limite + Currency(120000), f.back().aliquota + pct(40)});
    f.push_back({Currency(500000000), late ? pct(1512) : pct(1032)});
    // Before 1999 the table ends earlier. For regime 4 the eight rows up to 720,000 are kept and
    // the ninth is overwritten as the catch-all at 8.4 percent; otherwise five rows are kept and
    // the sixth is overwritten. Both tables are longer than that at this point, so resize only
    // cuts.
    if (ano < 1999) {
        const size_t after = regime4 ? 9 : 6; // the bracket after 720,000.00 becomes the last
        f.resize(after);
        f.back() = {Currency(500000000), pct(840)};
    }
    return f;
}

} // namespace

// ---------------------------------------------------------------- CSLL

void TdmImportacao::LeCSLLTrimestral()
{
    VerificaFiscsld(11, true);
    const int regime = Receitas.RegimeTributario();
    // 1500 (15 percent) needs all three conditions: May 2008 or later, regime 1 and UsaPolCsll9
    // off. Anything else gives 900 (9 percent). The choice is made once, from the imported month,
    // and is used for all the quarters.
    const qint64 rate = (Info.Ano * 100 + Info.Mes < 200805 || regime != 1 || Arquivos.UsaPolCsll9) ? 900 : 1500;
    std::array<TPeriodoImposto, 5> &q = PeriodosCSLLTrimestral;
    q = {};
    // Slot 0 stands for the period before the first quarter and holds only the opening residue, so
    // the first quarter can look back one slot like the others.
    q[0].Residuo = Receitas.Residuo(QStringLiteral("ResidCSOC"), Info.Ano);
    Currency A, B, other, comp;
    for (int m = 1; m <= 12; ++m) {
        const TReceitasMes &r = Receitas.Meses[size_t(m)];
        // The accumulators restart in months 1, 4, 7 and 10; they must not carry revenue from one
        // quarter into the next.
        if (m % 3 == 1)
            A = B = other = comp = Currency();
        comp += r.CSocCompensar;
        // Clamps each month's sum at zero, so a month with negative revenue does not reduce the
        // other months of its quarter.
        const auto positive = [](Currency v) { return v < Currency() ? Currency() : v; };
        // The regimes differ only in where Serv16 goes: with regime 3 it joins B, the group that
        // can be taxed on 32 percent, otherwise it stays in A at 12 percent.
        if (regime == 3) {
            A += positive(r.Rec16 + r.Rec8 + r.Serv8 + r.EfdClasse1);
            B += positive(r.Serv32 + r.Serv16 + r.EfdClasse2);
        } else {
            A += positive(r.Rec16 + r.Rec8 + r.Serv8 + r.Serv16 + r.EfdClasse1);
            B += positive(r.Serv32 + r.EfdClasse2);
        }
        other += r.GanhoCapital + r.RendaVariavel + r.ReceitaFinanceira;
        if (m % 3 != 0)
            continue;
        TPeriodoImposto &cur = q[size_t(m / 3)];
        cur.Base = Pct(A, 1200) + other;
        // Must run before the B part is added to Base, since that part is taxed separately below.
        // With A 100,000, other 1,000, B 50,000 and a 9 percent rate in 2010, the first part is
        // 13,000 and gives 1,170; B adds 16,000 of base and 1,440 of tax, so Base is 29,000 and
        // Valor 2,610 before deductions.
        cur.Valor = Pct(cur.Base, rate, 3);
        // m is the closing month of the quarter here, so the third quarter of 2003 is the first
        // one to use 32 percent for B.
        const Currency bPart = Pct(B, (Info.Ano * 100 + m >= 200309 && B > Currency()) ? 3200 : 1200);
        cur.Base += bPart;
        cur.Valor += Pct(bPart, rate, 3) - comp;
        // This runs only when m is 3, 6, 9 or 12, so m - 2 and m - 1 are the other two months of
        // the same quarter.
        cur.Retido = Receitas.Meses[size_t(m - 2)].CsllRetido + Receitas.Meses[size_t(m - 1)].CsllRetido + r.CsllRetido;
        cur.Valor -= cur.Retido;
        cur.Residuo = ResiduoDezReais(q[size_t(m / 3 - 1)], true);
    }
    // Maps any month to its quarter: May gives (5 - 1) / 3 + 1 = 2. The figures are those of the
    // full quarter, whichever of its months is imported.
    const TPeriodoImposto &cur = q[size_t((Info.Mes - 1) / 3 + 1)];
    TMovimentoImposto item;
    LimpaMovimentoImposto(item);
    item.IMPOSTOID = ImpostoID::CSLL;
    item.BASE_CALCULO = cur.Base;
    item.RETIDO_FONTE = cur.Retido;
    item.PERIODO_APURACAO = FimDoMes();
    // VALOR and the residue are not set on the item; they go to GravaQuotas as arguments, with a
    // callback that computes the due date for a given year and month.
    GravaQuotas(item, cur.Valor, cur.Residuo, true,
                [this](int ano, int mes) { return VencimentoCSLL(ano, mes, Info, 0); },
                QStringLiteral("Data vencimento CONTR inválida"));
}

// Works out the twelve months in order, since each residue is derived from the month before, then
// deducts the amount read from G5GENANO from the imported month alone and records that month.
void TdmImportacao::LeCSLLMensal()
{
    VerificaFiscsld(13, true);
    std::array<TPeriodoImposto, 13> &p = PeriodosCSLLMensal;
    p[0].Residuo = Receitas.Residuo(QStringLiteral("ResidCSOC"), Info.Ano);
    for (int m = 1; m <= 12; ++m) {
        const TReceitasMes &r = Receitas.Meses[size_t(m)];
        p[size_t(m)].Base = Pct(r.Rec16 + r.Rec8 + r.Serv8 + r.Serv16 + r.Serv32, 1200) + r.GanhoCapital +
                            r.RendaVariavel + r.ReceitaFinanceira;
        p[size_t(m)].Valor = Pct(p[size_t(m)].Base, 900) - r.CSocCompensar;
        p[size_t(m)].Residuo = ResiduoDezReais(p[size_t(m - 1)], false);
    }
    Currency paid;
    // This table is optional: if it is closed or has no such record, paid stays zero and the month
    // keeps its full value.
    TBtrieveTable &g5 = Arquivos.Tabela(TContmaticArquivos::G5GENANO);
    if (g5.Active()) {
        g5.CancelRange();
        g5.SetIndexNumber(1);
        if (g5.FindKey({68, 0, QStringLiteral("##########")}))
            paid = Info.Mes == 12 ? TextoG5ParaValor(g5.FieldByName(QStringLiteral("Txt01"))->AsString())
                                  : Campo(g5, QStringLiteral("Vr%1").arg(Info.Mes + 12, 2, 10, QLatin1Char('0')));
        g5.CancelRange();
    }
    TPeriodoImposto &cur = p[size_t(Info.Mes)];
    // Deducted only after the loop has built every residue, so the amount paid changes the
    // recorded value but not the residues. The same amount is reported as RETIDO_FONTE.
    cur.Valor -= paid;
    cur.Retido = paid;
    TMovimentoImposto item;
    LimpaMovimentoImposto(item);
    item.IMPOSTOID = ImpostoID::CSLLLucroReal;
    item.BASE_CALCULO = cur.Base;
    item.VALOR = cur.Valor;
    item.RESIDUO_ANTERIOR = cur.Residuo;
    item.RETIDO_FONTE = cur.Retido;
    item.PERIODO_APURACAO = FimDoMes();
    item.VENCIMENTO = Vencimento([&] { return VencimentoCSLLLucroReal(Info.Ano, Info.Mes, Info); },
                                 QStringLiteral("Data vencimento Contribuição Social inválida."));
    GravaImportado(item);
}

// ---------------------------------------------------------------- Simples

void TdmImportacao::LeSimples()
{
    VerificaFiscsld(12, true);
    const int regime = Receitas.RegimeTributario();
    const int regimeSimples = Receitas.RegimeSimples();
    const bool regime4 = regime == 4;
    const bool late = Info.Ano > 2005;
    const std::vector<FaixaSimples> faixas = Faixas(regime4, Info.Ano, Arquivos.UsaPol5458);
    const Currency meLimit = late ? Currency(240000) : Currency(120000);
    // The accumulated revenue at which a month is split between two rates in the second pass.
    const Currency limit = regime4 ? meLimit : (late ? Currency(2400000) : Currency(1200000));
    // Above this accumulated revenue the additions for IPI and city grow by a fifth. From 2006 on
    // the threshold is set so high that the rule is in effect switched off.
    const Currency raise = Info.Ano < 1999 ? Currency(720000) : !late ? Currency(1200000) : Currency::FromRaw(9999999999990000LL);

    TBtrieveTable &cadgw = Arquivos.Tabela(TContmaticArquivos::CADGW);
    const int tipoEmpresa = cadgw.FieldByName(QStringLiteral("TipoEmpresa"))->AsInteger();
    const QString issSimples = cadgw.FieldByName(QStringLiteral("DataIssSimples"))->AsString();
    // The date is text with the month at position 3 and the year at position 6: 01/03/2002 gives
    // 200203. An empty or unreadable year converts to 0, which leaves issStart at 0 and disables
    // the city share.
    const int issYear = issSimples.mid(6, 7).trimmed().toInt();
    const int issStart = issYear != 0 ? issYear * 100 + issSimples.mid(3, 2).toInt() : 0;
    const int city = cadgw.FieldByName(QStringLiteral("Subdistr"))->AsString().trimmed().toInt();

    struct Mes {
        Currency receita, acumulada, aliquota, valor, residuo, cidade;
    };
    std::array<Mes, 13> p{};
    // Slot 0 has a zero value and the opening residue, so January follows the same path as the
    // other months.
    p[0].residuo = Receitas.Residuo(QStringLiteral("ResidSIMPLES"), Info.Ano);
    Currency acc, total, services;
    bool majorada = false;
    for (int m = 1; m <= 12; ++m) {
        const TReceitasMes &r = Receitas.Meses[size_t(m)];
        Mes &cur = p[size_t(m)];
        cur.receita = r.Rec16 + r.Rec8 + r.Serv8 + r.Serv16 + r.Serv32;
        acc += cur.receita;
        cur.acumulada = acc;
        Currency rate = faixas.back().aliquota;
        // The limits ascend and are inclusive: with regime 4, an accumulated revenue of exactly
        // 120,000 still gets 5 percent, and one cent more moves to the next row. If no limit
        // reaches acc, the last row's rate stands.
        for (const FaixaSimples &f : faixas)
            if (f.limite >= acc) {
                rate = f.aliquota;
                break;
            }
        Currency ipiAdd, cityAdd;
        if (tipoEmpresa == 2)
            ipiAdd = rate == Currency::FromRaw(151200) ? Currency::FromRaw(6000) : Currency::FromRaw(5000);
        TBtrieveTable &cidspl = Arquivos.Tabela(TContmaticArquivos::CIDSPL);
        // The city share applies only to regime 4, from the month in issStart onwards and while
        // accumulated revenue is within meLimit. It stays zero if the table is closed or the city
        // is not found.
        if (issStart != 0 && Info.Ano * 100 + m >= issStart && regime4 && cidspl.Active() && acc <= meLimit) {
            cidspl.CancelRange();
            cidspl.SetIndexNumber(0);
            if (cidspl.FindKey({city}))
                cityAdd = Campo(cidspl, tipoEmpresa == 6 ? QStringLiteral("ME") : QStringLiteral("MEIcms"));
        }
        total += cur.receita - r.ReceitaIsenta + r.OutrasReceitasORC;
        services += r.Serv8 + r.Serv16 + r.Serv32;
        // Regime 1 is always increased; regime 2 is when services reach 30 percent of the total
        // accumulated so far. The test is redone each month, so the flag can change during the
        // year. Cross-multiplying avoids a rounded division, and the 128-bit type keeps the
        // products from overflowing.
        majorada = regimeSimples == 1 ||
                   (regimeSimples == 2 && total > Currency() &&
                    __int128(services.Raw()) * 100 >= __int128(total.Raw()) * 30);
        if (acc > raise) {
            ipiAdd = Multiplica(ipiAdd, 12, 10, 4);
            cityAdd = Multiplica(cityAdd, 12, 10, 4);
        }
        if (majorada) {
            rate += ipiAdd;
            // The policy decides whether the city share takes part in the increase by half. With a
            // rate of 5.4, an IPI addition of 0.5 and a city share of 1, it gives 6.9 x 1.5 =
            // 10.35 when on, and 5.9 x 1.5 + 1 = 9.85 when off.
            rate = Arquivos.UsaPolSPLEF ? Multiplica(rate + cityAdd, 3, 2, 4) : Multiplica(rate, 3, 2, 4) + cityAdd;
        } else {
            rate += ipiAdd + cityAdd;
        }
        cur.aliquota = rate;
        cur.cidade = cityAdd;
    }
    // the top bracket as December left it
    size_t top;
    // top counts from one. Outside regime 4, from 1999 on, it lands on the row whose limit equals
    // limit: row 19 is 2,400,000 at 12.6 percent and row 9 is 1,200,000 at 8.6 percent.
    if (!regime4)
        top = late ? 19 : 9;
    else if (majorada)
        top = late ? 4 : 3;
    else
        top = acc <= meLimit ? 3 : 19;
    top = std::min(top, faixas.size()); // a shorter table has no bracket 19: its last one stands
    for (int m = 1; m <= 12; ++m) {
        Mes &cur = p[size_t(m)];
        // A month without revenue is shown with no accumulated revenue or rate either. This does
        // not disturb later months, since each carries its own accumulated figure, and the residue
        // below is still computed.
        if (cur.receita == Currency()) {
            cur.acumulada = Currency();
            cur.aliquota = Currency();
            cur.valor = Currency();
        } else if (cur.acumulada - cur.receita <= limit && limit < cur.acumulada) {
            Currency topRate = faixas[top - 1].aliquota + Currency::FromRaw(5000);
            if (majorada)
                topRate = Arquivos.UsaPolSPLEF ? Multiplica(topRate + cur.cidade, 3, 2, 4) : Multiplica(topRate, 3, 2, 4) + cur.cidade;
            else
                topRate += cur.cidade;
            const Currency upTo = limit - (cur.acumulada - cur.receita);
            cur.valor = Multiplica(upTo, topRate.Raw(), 100 * Currency::kScale, 2) +
                        Multiplica(cur.acumulada - limit, cur.aliquota.Raw(), 100 * Currency::kScale, 2);
        } else {
            // The raw rate is divided by 100 times the scale to turn a percentage into a factor:
            // 10,000 at 5.4 percent gives 540.00.
            cur.valor = Multiplica(cur.receita, cur.aliquota.Raw(), 100 * Currency::kScale, 2);
        }
        // Uses the previous month's value and residue, so it has to stay in this ascending loop,
        // after the earlier month's value is final.
        cur.residuo = ResiduoDezReais({Currency(), p[size_t(m - 1)].valor, p[size_t(m - 1)].residuo, Currency()}, false);
    }
    const Mes &cur = p[size_t(Info.Mes)];
    TMovimentoImposto item;
    LimpaMovimentoImposto(item);
    item.IMPOSTOID = ImpostoID::Simples;
    item.BASE_CALCULO = cur.receita;
    item.BASE_CALCULO_ACUMULADO = cur.acumulada;
    item.ALIQUOTA = cur.aliquota;
    item.VALOR = cur.valor;
    item.RESIDUO_ANTERIOR = cur.residuo;
    item.PERIODO_APURACAO = FimDoMes();
    item.VENCIMENTO = Vencimento([&] { return VencimentoSimples(Info.Ano, Info.Mes, Info); },
                                 QStringLiteral("Data vencimento Simples inválida"));
    GravaImportado(item);
}

// ---------------------------------------------------------------- ISS and GPS

void TdmImportacao::LeISS()
{
    TBtrieveTable &iss = Arquivos.Tabela(TContmaticArquivos::ISS);
    struct Grupo {
        QString codigo;
        Currency aliquota, iss, base, retido;
    };
    std::vector<Grupo> grupos;
    // The table object is shared through Arquivos, so a range left by another reader is dropped
    // before this one is set, and this one is dropped after the loop.
    iss.CancelRange();
    iss.SetIndexNumber(0);
    iss.SetRange({Info.Mes}, {Info.Mes});
    for (iss.First(); !iss.Eof(); iss.Next()) {
        const Currency value = Campo(iss, QStringLiteral("Iss"));
        if (Inteiro(iss, "Tipo") == 6 || value == Currency())
            continue;
        // Trimmed and cut before the comparison, so codes that agree in their first ten characters
        // fall into the same group when the rate is also equal.
        const QString code = iss.FieldByName(QStringLiteral("CodServ"))->AsString().trimmed().left(10);
        const Currency rate = Campo(iss, QStringLiteral("Aliq"));
        auto it = std::find_if(grupos.begin(), grupos.end(),
                               [&](const Grupo &g) { return g.codigo == code && g.aliquota == rate; });
        // insert may move the vector's storage, so the iterator it returns has to replace the old
        // one before the sums are added.
        if (it == grupos.end())
            it = grupos.insert(grupos.end(), Grupo{code, rate, {}, {}, {}});
        it->iss += value;
        it->base += Campo(iss, QStringLiteral("BaseCalc"));
        it->retido += Campo(iss, QStringLiteral("F1Extra"));
    }
    iss.CancelRange();
    // A month with nothing to group still produces one movement, with an empty code and zero
    // amounts.
    if (grupos.empty())
        grupos.push_back({});
    const QDate due = VencimentoGrupoISS(Cliente.CODIGO_GRUPO_ISS, Cliente.NOME);
    for (const Grupo &g : grupos) {
        TMovimentoImposto item;
        LimpaMovimentoImposto(item);
        item.IMPOSTOID = ImpostoID::ISS;
        item.CODIGO_SERVICO = g.codigo;
        item.ALIQUOTA = g.aliquota;
        item.VALOR = g.iss;
        item.BASE_CALCULO = g.base;
        item.RETIDO_FONTE = g.retido;
        item.PERIODO_APURACAO = FimDoMes();
        item.VENCIMENTO = due;
        GravaImportado(item);
    }
}

// Gathers the amount from the guide, the payment code from the history or the payroll register,
// and records one movement. If no guide exists for the month the amounts stay zero and the
// movement is still written.
void TdmImportacao::LeGPS()
{
    Currency amount, terceiros;
    QString code;
    gpsArquivo_ = true; // a failure from here on is the guide files'
    TBtrieveTable &guias = Arquivos.Tabela(TContmaticArquivos::PGGUIAS);
    RequireOpen(guias);
    guias.CancelRange();
    guias.SetIndexNumber(0);
    if (guias.FindKey({Info.Ano, Info.Mes, 30000})) {
        amount = Campo(guias, QStringLiteral("Segurados")) + Campo(guias, QStringLiteral("Empresas")) -
                 Campo(guias, QStringLiteral("Deducoes"));
        // Deductions larger than the two contributions give zero, not a negative amount.
        if (amount < Currency())
            amount = Currency();
        terceiros = Campo(guias, QStringLiteral("Terceiros"));
    }
    guias.CancelRange();
    const int cadastro = Arquivos.Tabela(TContmaticArquivos::CADGW).FieldByName(QStringLiteral("cadastroID"))->AsInteger();
    TBtrieveTable &hist = Arquivos.Tabela(TContmaticArquivos::HISTFPAS);
    RequireOpen(hist);
    hist.CancelRange();
    hist.SetIndexNumber(0);
    hist.SetRange({cadastro}, {cadastro});
    // The last record dated up to the end of the month wins, so the result relies on the index
    // listing the records by ascending date. A blank code in that record also replaces an earlier
    // one and leads to the fallback below.
    for (hist.First(); !hist.Eof(); hist.Next())
        if (hist.FieldByName(QStringLiteral("Data"))->AsDate() <= FimDoMes())
            code = hist.FieldByName(QStringLiteral("CodGPS"))->AsString().trimmed();
    hist.CancelRange();
    if (code.isEmpty()) {
        TBtrieveTable &folha = Arquivos.Tabela(TContmaticArquivos::EMPFOLHA);
        RequireOpen(folha);
        folha.CancelRange();
        folha.SetIndexNumber(0);
        if (folha.FindKey({cadastro}))
            code = folha.FieldByName(QStringLiteral("CodExtra3"))->AsString().trimmed();
        folha.CancelRange();
    }
    // When only the Terceiros amount is due, the code found above is replaced: 2119 if the
    // client's CI is empty, 2216 otherwise.
    if (amount == Currency() && terceiros > Currency())
        code = Cliente.CI.isEmpty() ? QStringLiteral("2119") : QStringLiteral("2216");
    // Cleared only once the last table has been read, so a failure in the parameter or due date
    // below is not put down to the guide files. An exception before this point leaves it set.
    gpsArquivo_ = false;
    // True for every value of the parameter except T, including an empty one.
    const bool flag = ClsDBDataModule->GetParamFor(QStringLiteral("GPS_CONT"), QString(), QStringLiteral("8")) !=
                      QLatin1String("T");
    TMovimentoImposto item;
    LimpaMovimentoImposto(item);
    item.IMPOSTOID = ImpostoID::INSS;
    item.VALOR = amount;
    item.BASE_CALCULO = terceiros;
    item.CODIGO_SERVICO = code.left(10);
    item.PERIODO_APURACAO = FimDoMes();
    item.VENCIMENTO = Vencimento([&] { return VencimentoINSS(Info.Ano, Info.Mes, Info, flag); },
                                 QStringLiteral("Data vencimento Contribuição Social inválida."));
    GravaImportado(item);
}

// ---------------------------------------------------------------- IPI fortnights

void TdmImportacao::LeIPIQuinzenal()
{
    VerificaFiscsld(14, false);
    struct Quinzenas {
        TPeriodoImposto primeira, segunda;
    };
    std::array<Quinzenas, 13> p{};
    p[0].segunda.Residuo = Receitas.Residuo(QStringLiteral("ResidIPImensal"), Info.Ano);
    if (Receitas.LocalizaFiscsld(QStringLiteral("SLP000########"))) {
        const Currency v = Arquivos.Tabela(TContmaticArquivos::FISCSLD).FieldByName(QStringLiteral("Vl6"))->AsCurrency();
        // The opening balance is always held as a negative amount, whatever sign it is stored
        // with: 200 and -200 both become -200.
        p[0].segunda.Valor = v < Currency() ? v : -v;
    }
    for (int m = 1; m <= 12; ++m) {
        // The call also positions the table on the month's record, which the reads below depend
        // on. A month without a record keeps zeros, and the following month takes its residue from
        // those zeros.
        if (!Receitas.LocalizaFiscsld(QStringLiteral("SLP0") + MesDoisDigitos(m) + QStringLiteral("########")))
            continue;
        TBtrieveTable &f = Arquivos.Tabela(TContmaticArquivos::FISCSLD);
        const auto v = [&](const char *name) { return f.FieldByName(QLatin1String(name))->AsCurrency(); };
        Quinzenas &cur = p[size_t(m)];
        // A positive Vl1 takes precedence and is stored as negative; vl4 counts only otherwise.
        // Vl1 of 200 gives -200, while Vl1 of 0 with vl4 of 350 gives 350. The second fortnight
        // does the same with Vl6 and Vl3.
        cur.primeira.Valor = v("Vl1") > Currency() ? -v("Vl1") : v("vl4");
        cur.primeira.Residuo = ResiduoDezReais(p[size_t(m - 1)].segunda, false);
        cur.segunda.Valor = v("Vl6") > Currency() ? -v("Vl6") : v("Vl3");
        cur.segunda.Residuo = ResiduoDezReais(cur.primeira, false);
    }
    // 1 selects the first fortnight and 3 the second; with any other choice nothing is recorded.
    if (Info.Escolha != 1 && Info.Escolha != 3)
        return;
    const bool first = Info.Escolha == 1;
    const TPeriodoImposto &cur = first ? p[size_t(Info.Mes)].primeira : p[size_t(Info.Mes)].segunda;
    TMovimentoImposto item;
    LimpaMovimentoImposto(item);
    item.IMPOSTOID = first ? ImpostoID::IPIQuinzena1 : ImpostoID::IPIQuinzena2;
    item.VALOR = cur.Valor;
    item.RESIDUO_ANTERIOR = cur.Residuo;
    item.PERIODO_APURACAO = first ? QDate(Info.Ano, Info.Mes, 15) : FimDoMes();
    item.VENCIMENTO = first ? Vencimento([&] { return VencimentoIPIQuinzena1(Info.Ano, Info.Mes, Info); },
                                         QStringLiteral("Data de vencimento de IPI 1 Quinzena inválida"))
                            : Vencimento([&] { return VencimentoIPIQuinzena2(Info.Ano, Info.Mes, Info); },
                                         QStringLiteral("Data de vencimento de IPI 2 Quinzena inválida"));
    GravaImportado(item);
}

// ---------------------------------------------------------------- non-cumulative PIS and COFINS

void TdmImportacao::LePISCOFINSNaoCumulativo(bool cofins)
{
    TBtrieveTable &f = Arquivos.Tabela(TContmaticArquivos::FISCSLD);
    RequireOpen(f);
    std::array<TPeriodoImposto, 13> &p = cofins ? PeriodosCOFINS : PeriodosPIS;
    p[0].Residuo = cofins ? Receitas.ResiduoCOFINS0 : Receitas.ResiduoPIS0;
    for (int m = 1; m <= 12; ++m) {
        const TReceitasMes &r = Receitas.Meses[size_t(m)];
        Currency value = cofins ? RoundCurrency(2, r.CofinsNaoCumulativo) : r.PisNaoCumulativo;
        // When branches are being consolidated, a PICP record for the month replaces the value
        // from Receitas. Vl1 decides this for both taxes, although COFINS then takes Vl2. The
        // lookup must come first in the test, because it positions the record that is read next.
        if (ConsolidandoFiliais && Receitas.LocalizaFiscsld(QStringLiteral("PICP") + MesDoisDigitos(m) + QStringLiteral("########")) &&
            f.FieldByName(QStringLiteral("Vl1"))->AsCurrency() > Currency())
            value = cofins ? RoundCurrency(2, f.FieldByName(QStringLiteral("Vl2"))->AsCurrency())
                           : f.FieldByName(QStringLiteral("Vl1"))->AsCurrency();
        p[size_t(m)] = {Currency(), value, ResiduoDezReais(p[size_t(m - 1)], false), Currency()};
    }
    const TPeriodoImposto &cur = p[size_t(Info.Mes)];
    TMovimentoImposto item;
    LimpaMovimentoImposto(item);
    item.IMPOSTOID = cofins ? ImpostoID::COFINSNaoCumulativo : ImpostoID::PISNaoCumulativo;
    item.VALOR = cur.Valor;
    item.RESIDUO_ANTERIOR = cur.Residuo;
    item.PERIODO_APURACAO = FimDoMes();
    item.VENCIMENTO = cofins ? Vencimento([&] { return VencimentoCOFINSNaoCumulativo(Info.Ano, Info.Mes, Info); },
                                          QStringLiteral("Data vencimento COFINS inválida"))
                             : Vencimento([&] { return VencimentoPISNaoCumulativo(Info.Ano, Info.Mes, Info); },
                                          QStringLiteral("Data vencimento do PIS inválida"));
    GravaImportado(item);
}

// ---------------------------------------------------------------- IRRF on salaries

void TdmImportacao::LeIRRFSalario()
{
    const int cadastro = Arquivos.Tabela(TContmaticArquivos::CADGW).FieldByName(QStringLiteral("cadastroID"))->AsInteger();
    Currency proLabore, proLaboreAdto, salarios, adto, ferias, decimo, rescisao;
    // Salaries are taken from the previous month unless RegimePagto is 2: importing March reads
    // February, and January reads December of the year before. The other payments are read in the
    // imported month itself.
    QDate payroll = QDate(Info.Ano, Info.Mes, 1).addMonths(-1);
    TBtrieveTable &basefun = Arquivos.Tabela(TContmaticArquivos::BASEFUN);
    TBtrieveTable &func = Arquivos.Tabela(TContmaticArquivos::FUNC);
    if (basefun.Active() && func.Active()) {
        TBtrieveTable &folha = Arquivos.Tabela(TContmaticArquivos::EMPFOLHA);
        RequireOpen(folha);
        folha.CancelRange();
        folha.SetIndexNumber(0);
        if (folha.FindKey({cadastro}) && Inteiro(folha, "RegimePagto") == 2)
            payroll = QDate(Info.Ano, Info.Mes, 1);
        folha.CancelRange();
        // the employee's kind: 1 pro-labore, 0 other, -1 unknown
        std::map<int, int> kinds;
        // Looks each employee up in FUNC once and remembers the answer, including the unknown one.
        // Unknown employees are left out of the sums made through walk.
        const auto kind = [&](int id) {
            auto it = kinds.find(id);
            if (it == kinds.end()) {
                func.CancelRange();
                func.SetIndexNumber(0);
                const int k = func.FindKey({id}) ? (Inteiro(func, "TipoSalario") == 3000 ? 1 : 0) : -1;
                it = kinds.emplace(id, k).first;
            }
            return it->second;
        };
        // Visits the table's records for one year and month and passes on the employee's kind. The
        // callback reads its amounts from the same table, which is still on the current record
        // because the kind lookup moves only FUNC.
        const auto walk = [&](TBtrieveTable &t, int ano, int mes, const std::function<void(int kind)> &each) {
            RequireOpen(t);
            t.CancelRange();
            t.SetIndexNumber(1);
            t.SetRange({ano, mes}, {ano, mes});
            for (t.First(); !t.Eof(); t.Next())
                each(kind(Inteiro(t, "Func")));
            t.CancelRange();
        };
        const auto value = [](TBtrieveTable &t, const char *name) { return t.FieldByName(QLatin1String(name))->AsCurrency(); };
        walk(basefun, payroll.year(), payroll.month(), [&](int k) {
            const Currency v = value(basefun, "ValorIRRFSalario") + value(basefun, "ValorIRRF13Salario");
            if (k == 1)
                proLabore += v;
            else if (k == 0)
                salarios += v;
        });
        TBtrieveTable &baseadto = Arquivos.Tabela(TContmaticArquivos::BASEADTO);
        walk(baseadto, Info.Ano, Info.Mes, [&](int k) {
            if (k == 1)
                proLaboreAdto += value(baseadto, "ValorIRRFSalario");
            else if (k == 0)
                adto += value(baseadto, "ValorIRRFSalario");
        });
        // The two thirteenth salary tables are summed together, for employees of kind 0 only, as
        // are the terminations below.
        for (auto t : {TContmaticArquivos::BASE13P1, TContmaticArquivos::BASE13P2}) {
            TBtrieveTable &b = Arquivos.Tabela(t);
            walk(b, Info.Ano, Info.Mes, [&](int k) {
                if (k == 0)
                    decimo += value(b, "ValorIRRF13Salario");
            });
        }
        TBtrieveTable &baseres = Arquivos.Tabela(TContmaticArquivos::BASERES);
        walk(baseres, Info.Ano, Info.Mes, [&](int k) {
            if (k == 0)
                rescisao += value(baseres, "ValorIRRFSalario");
        });
        // vacations enjoyed in the month, by acquisition period and enjoyment
        TBtrieveTable &peraux = Arquivos.Tabela(TContmaticArquivos::PERAUX);
        TBtrieveTable &feriafun = Arquivos.Tabela(TContmaticArquivos::FERIAFUN);
        TBtrieveTable &basefer = Arquivos.Tabela(TContmaticArquivos::BASEFER);
        RequireOpen(peraux);
        RequireOpen(feriafun);
        RequireOpen(basefer);
        // One vacation taken: the employee, the start of the acquisition period, and which of the
        // three date fields matched. That number is later part of the BASEFER key.
        struct Gozo {
            int func;
            QDate inicio;
            int n;
        };
        std::vector<Gozo> gozos;
        peraux.CancelRange();
        // The whole table is scanned once for each of the three date fields. A record with two
        // dates in the month gives two entries, each with its own amount to look up.
        for (int n = 1; n <= 3; ++n)
            for (peraux.First(); !peraux.Eof(); peraux.Next()) {
                const QDate d = peraux.FieldByName(QStringLiteral("Data%1").arg(n))->AsDate();
                if (d.isValid() && d.year() == Info.Ano && d.month() == Info.Mes)
                    gozos.push_back({Inteiro(peraux, "Func"), peraux.FieldByName(QStringLiteral("InicialPerAqs"))->AsDate(), n});
            }
        for (const Gozo &g : gozos) {
            feriafun.CancelRange();
            feriafun.SetIndexNumber(0);
            // The acquisition period's start date leads to its AqsId here, and employee, AqsId and
            // enjoyment number then lead to the tax in BASEFER. A vacation that fails either
            // lookup adds nothing.
            if (!feriafun.FindKey({g.func, g.inicio}))
                continue;
            const int aqs = Inteiro(feriafun, "AqsId");
            basefer.CancelRange();
            basefer.SetIndexNumber(0);
            if (basefer.FindKey({g.func, aqs, g.n}))
                ferias += value(basefer, "ValorIRRF");
        }
    }
    const QString payMonth = payroll.toString(QStringLiteral("MM/yyyy"));
    const QString runMonth = QDate(Info.Ano, Info.Mes, 1).toString(QStringLiteral("MM/yyyy"));
    QString obs;
    // Adds a label, month and amount to the note for each nonzero sum, so the month shown is the
    // one its records were read from: payMonth for salaries, runMonth for the rest.
    const auto part = [&](const char *label, Currency v, const QString &month) {
        if (v != Currency())
            obs += QString::fromUtf8(label) + QLatin1Char('(') + month + QStringLiteral("):R$") + FormataValor(v);
    };
    part(" /IRRF Pro-Labore", proLabore, payMonth);
    part(" /IRRF Pro-Labore Adto", proLaboreAdto, runMonth);
    part(" /IRRF Sal.", salarios, payMonth);
    part(" /IRRF Adto.", adto, runMonth);
    part(" /IRRF Férias", ferias, runMonth);
    part(" /IRRF 13 Sal.", decimo, runMonth);
    part(" /IRRF Resc.", rescisao, runMonth);
    TMovimentoImposto item;
    LimpaMovimentoImposto(item);
    item.IMPOSTOID = ImpostoID::IRRFSalario;
    item.VALOR = proLabore + proLaboreAdto + salarios + adto + ferias + decimo + rescisao;
    // Only the text is cut to 240 characters; VALOR still includes every part, even one whose text
    // no longer fits.
    item.OBS = obs.left(240);
    item.PERIODO_APURACAO = FimDoMes();
    item.VENCIMENTO = Vencimento([&] { return VencimentoIRRFSalario(Info.Ano, Info.Mes, Info, true); },
                                 QStringLiteral("Data vencimento do IRRF S/ SALÁRIO inválida"));
    GravaImportado(item);
}

// ---------------------------------------------------------------- contribution on gross revenue

void TdmImportacao::LeContribuicaoReceitaBruta(int impostoId)
{
    Currency revenue, second, contribution;
    TBtrieveTable &recempti = Arquivos.Tabela(TContmaticArquivos::RECEMPTI);
    if (recempti.Active()) {
        recempti.CancelRange();
        recempti.SetIndexNumber(1);
        // The key is the first day of the month as text, such as 01/03/2014. If the table is open
        // but has no such record the amounts stay zero; CPREV is not tried.
        if (recempti.FindKey({QDate(Info.Ano, Info.Mes, 1).toString(QStringLiteral("dd/MM/yyyy"))})) {
            revenue = Campo(recempti, QStringLiteral("RecBrTotConf"));
            second = Campo(recempti, QStringLiteral("INSS"));
            contribution = Campo(recempti, QStringLiteral("INSSVlrPatr"));
        }
        recempti.CancelRange();
    } else {
        TBtrieveTable &cprev = Arquivos.Tabela(TContmaticArquivos::CPREV);
        RequireOpen(cprev);
        cprev.CancelRange();
        cprev.SetIndexNumber(1);
        if (cprev.FindKey({Info.Mes})) {
            revenue = Campo(cprev, QStringLiteral("RecBrutaDgt"));
            // RecBrutaDgt comes first, and RecBrutaAtm is used only when it is zero or negative.
            if (revenue <= Currency())
                revenue = Campo(cprev, QStringLiteral("RecBrutaAtm"));
            second = Campo(cprev, QStringLiteral("Aliquota"));
            contribution = Campo(cprev, QStringLiteral("Contribuicao"));
        }
        cprev.CancelRange();
    }
    QString obs;
    if (revenue > Currency())
        obs = QStringLiteral("Receita Bruta mês: - ") + FormataValor(revenue);
    // This figure appears only in the note; it is not used to compute or check the contribution,
    // which is taken as stored.
    if (second > Currency())
        obs += QStringLiteral(" / Aliquota: - ") + FormataValor(second);
    TMovimentoImposto item;
    LimpaMovimentoImposto(item);
    item.IMPOSTOID = impostoId;
    item.BASE_CALCULO = revenue;
    item.VALOR = contribution;
    item.OBS = obs.left(240);
    item.PERIODO_APURACAO = FimDoMes();
    item.VENCIMENTO = Vencimento([&] { return VencimentoContribuicaoReceitaBruta(Info.Ano, Info.Mes, Info); },
                                 impostoId == ImpostoID::ReceitaBrutaServicos ? QStringLiteral("Data vencimento da Contr. Prev. S/Rec. Bruta Serviço inválida")
                                                 : QStringLiteral("Data vencimento da Contr. Prev. S/Rec. Bruta Indústria inválida"));
    GravaImportado(item);
}

} // namespace tarvix
