/*
 * Fills Meses with one company's monthly revenue, deductions and withheld taxes for the year Ano,
 * read from Btrieve tables that arquivos_ hands out. PreparaReceitas drives the work:
 * LeReceitasMes runs for the months 1 to 12, then LeRetencoes adds or replaces the withheld
 * amounts. A non-filial call clears the totals first and filial calls build on them, so the
 * non-filial call has to come first. The table objects are shared, along with their folder, index,
 * range and current record, so a method sets up the state it needs before it searches or scans.
 */
#include "importers/contmatic/contmatic_receitas.h"

#include <QLocale>

#include "framework/util/datecurrency.h"
#include "importers/contmatic/contmatic_files.h"
#include "importers/contmatic/contmatic_campos_p.h"
#include "importers/contmatic/importacao_movimento.h"

namespace tarvix {

namespace {

using contmatic::Campo;
using contmatic::Inteiro;
using contmatic::Texto;

Currency Round2(Currency value) { return RoundCurrency(2, value); }

// Both ends belong to the range: In(249, 200, 249) is true.
bool In(int value, int low, int high) { return value >= low && value <= high; }

// Revenue of the fiscal books by CFOP: +1 a sale, -1 a returned sale, 0 neither.
int ClasseCFOP(int cfop, int ano, bool &isenta)
{
    isenta = false;
    if (ano > 2002) {
        // Dropping the thousands digit lets one list serve all the leading digits: 1202 and 2202
        // both give 202, a return (-1). Codes below 5000 can only be returns or neutral, and codes
        // from 5000 up can only be sales or neutral.
        const int r = cfop % 1000;
        if (cfop < 5000)
            return (In(r, 200, 249) || In(r, 410, 411) || In(r, 660, 662)) ? -1 : 0;
        // 5102 gives 102 and counts as a sale, while 5116 gives 116, which is cut out of the 100
        // to 149 range, and yields 0.
        const bool sale = (In(r, 100, 149) && r != 116 && r != 117) || In(r, 251, 407) || In(r, 501, 502) ||
                          In(r, 651, 656) || r == 922 || r == 932;
        // Exempt is a subset of sale: 7102 qualifies through its leading 7 and 5501 through its
        // ending, but a 7xxx code that is no sale stays false.
        isenta = sale && (cfop >= 7000 || r == 501 || r == 502);
        return sale ? 1 : 0;
    }
    // Up to 2002 the codes have three digits and are judged by their last two. 512 gives u = 12, t
    // = 10, a sale; 132 gives t = 30, a return. isenta stays false on this path.
    const int u = cfop % 100, t = u / 10 * 10;
    if (cfop < 500)
        return (t == 30 || u == 77 || u == 78) ? -1 : 0;
    // 597 and 697 have t = 90 and would otherwise give 0; they count as sales only for years
    // before 1999.
    return (t == 10 || t == 60 || In(u, 71, 74) || (ano < 1999 && (cfop == 597 || cfop == 697))) ? 1 : 0;
}

// Merges the figures collected for one month into the stored month, overwriting them when replace
// is true and adding otherwise. A figure that LeReceitasMes collects in its local TReceitasMes
// reaches Meses only if it has a line here. The withheld taxes, the flags and the EFD classes are
// left out because they are written straight to the stored month.
void AddFigures(TReceitasMes &to, const TReceitasMes &from, bool replace)
{
    auto put = [replace](Currency &a, Currency b) { a = replace ? b : a + b; };
    put(to.Rec16, from.Rec16);
    put(to.Rec8, from.Rec8);
    put(to.Serv8, from.Serv8);
    put(to.Serv16, from.Serv16);
    put(to.Serv32, from.Serv32);
    put(to.IRFonteMes, from.IRFonteMes);
    put(to.ReceitaIsenta, from.ReceitaIsenta);
    put(to.OutrasReceitasORC, from.OutrasReceitasORC);
    put(to.RendaVariavel, from.RendaVariavel);
    put(to.ReceitaFinanceira, from.ReceitaFinanceira);
    put(to.GanhoCapital, from.GanhoCapital);
    put(to.CSocCompensar, from.CSocCompensar);
    put(to.DeducaoAtivCultural, from.DeducaoAtivCultural);
    put(to.DeducaoPAT, from.DeducaoPAT);
    put(to.DeducaoVT, from.DeducaoVT);
    put(to.IRFonteFinanceira, from.IRFonteFinanceira);
    put(to.DeducaoAudiovisual, from.DeducaoAudiovisual);
    put(to.IRCompensar, from.IRCompensar);
    put(to.LucroInflacionario, from.LucroInflacionario);
    put(to.AliqLucroInflacionario, from.AliqLucroInflacionario);
    put(to.DeducaoFundoCrianca, from.DeducaoFundoCrianca);
    // Added in both modes, so a non-filial run relies on Limpa having reset it.
    to.DevolucoesX4 += from.DevolucoesX4;
}

// The month and year of a "dd/mm/yyyy" text; blank parts give 0.
void MesAnoDoTexto(const QString &text, int &mes, int &ano)
{
    // Positions are fixed: "05/11/2014" gives 11 and 2014. Text that is too short or not numeric
    // also ends as 0, which SomaRetencoesCronte rejects as a month.
    mes = text.mid(3, 2).trimmed().toInt();
    ano = text.mid(6, 4).trimmed().toInt();
}

} // namespace

// Pads to two digits, 3 becoming "03", as the table keys and the date comparisons need a fixed
// width.
QString MesDoisDigitos(int mes) { return QStringLiteral("%1").arg(mes, 2, 10, QLatin1Char('0')); }

// Reads a number written with a decimal point and optional thousands commas: "1,234.56" becomes
// "1234,56" and then 1234.56. The commas must go before the point is turned into one, or the
// decimal mark would be removed too. Blank or unreadable text gives zero.
Currency TextoG5ParaValor(const QString &texto)
{
    QString text = texto.trimmed();
    text.remove(QLatin1Char(',')).replace(QLatin1Char('.'), QLatin1Char(','));
    bool ok = false;
    const double value = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(text, &ok);
    return ok ? Currency::FromDouble(value) : Currency();
}

TReceitasContmatic::TReceitasContmatic(TContmaticArquivos &arquivos) : arquivos_(arquivos) {}

void TReceitasContmatic::Limpa()
{
    Meses = {};
    ResiduoPIS0 = ResiduoCOFINS0 = Currency();
}

// Drops a leftover range and selects index 0, so the search does not depend on what ran before. On
// success the table stands on the record found, and that is where Fiscsld then reads.
bool TReceitasContmatic::LocalizaFiscsld(const QString &chave)
{
    TBtrieveTable &f = arquivos_.Tabela(TContmaticArquivos::FISCSLD);
    f.CancelRange();
    f.SetIndexNumber(0);
    return f.FindKey({chave});
}

// Reads the current FISCSLD record, so it is meant for use after a successful LocalizaFiscsld or
// inside a scan of the table.
Currency TReceitasContmatic::Fiscsld(const char *field) { return Campo(arquivos_.Tabela(TContmaticArquivos::FISCSLD), field); }

// Gives zero both when RESIDANO is closed and when it has no record for the year.
Currency TReceitasContmatic::Residuo(const QString &campo, int ano)
{
    TBtrieveTable &r = arquivos_.Tabela(TContmaticArquivos::RESIDANO);
    if (!r.Active())
        return {};
    r.CancelRange();
    return r.FindKey({ano}) ? Campo(r, campo) : Currency();
}

// Finds the setting in force at the end of Mes/Ano by scanning the company's records of one tipo
// and keeping the last one in index order whose date is not past the limit. The date is cut from
// position 3 of the key, so tipo has to be three characters long. Any campo other than X2Extra
// returns I1.
int TReceitasContmatic::ConfiguracaoEmpresa(const QString &tipo, const QString &campo)
{
    TBtrieveTable &s = arquivos_.Tabela(TContmaticArquivos::CADGWSLD);
    // A closed table raises an exception here, whereas Residuo and LeReceitasMes just return.
    if (!s.Active())
        throw Exception(QStringLiteral("O arquivo CADGWSLD.BTR não está aberto."));
    s.SetIndexNumber(0);
    s.CancelRange();
    s.SetRange({CodigoCliente, tipo + QStringLiteral("00000000###")}, {CodigoCliente, tipo + QStringLiteral("99999999###")});
    // Dates compare as yyyymmdd numbers: May 2014 gives 20140531. Day 31 serves for shorter months
    // too, since no real date lies between their last day and 31.
    const int limit = (Ano * 100 + Mes) * 100 + 31;
    int result = 0;
    bool found = false;
    QString x2;
    for (s.First(); !s.Eof(); s.Next()) {
        const int date = s.FieldByName(QStringLiteral("XavecadgwSld"))->AsString().mid(3, 8).toInt();
        if (date > limit)
            continue;
        found = true;
        result = Inteiro(s, "I1");
        x2 = Texto(s, "X2Extra");
    }
    s.CancelRange();
    // No applicable record gives 0, even for X2Extra; the fallback of 2 below is for a record
    // whose X2Extra is blank or not a number.
    if (!found)
        return 0;
    if (campo.compare(QLatin1String("X2Extra"), Qt::CaseInsensitive) == 0) {
        bool ok = false;
        const int value = x2.trimmed().toInt(&ok);
        return ok ? value : 2;
    }
    return result;
}

// Loads the whole year for one codigo. With filial false the totals start afresh; with filial true
// they are kept and this company's figures are merged into them.
void TReceitasContmatic::PreparaReceitas(const QString &codigo, bool filial)
{
    TBtrieveTable &cadgw = arquivos_.Tabela(TContmaticArquivos::CADGW);
    cadgw.CancelRange();
    cadgw.SetIndexNumber(0);
    cadgw.FindKey({codigo});
    if (!filial)
        Limpa();
    for (int m = 1; m <= 12; ++m)
        LeReceitasMes(codigo, filial, m);
    // Has to follow the month loop: SomaRetencoesCronte adds to IRFonteMes, which AddFigures would
    // overwrite in a non-filial run.
    LeRetencoes(codigo, filial);
}

// Collects the month in the local w, where later sources can overwrite earlier ones, and only then
// merges it into Meses. A closed FISCSLD ends the method at once, so LANCREC and EFDCOMP2 are not
// read either.
void TReceitasContmatic::LeReceitasMes(const QString &codigo, bool filial, int m)
{
    TBtrieveTable &fiscsld = arquivos_.Tabela(TContmaticArquivos::FISCSLD);
    if (!fiscsld.Active())
        return;
    TReceitasMes &month = Meses[size_t(m)];
    TReceitasMes w;
    const QString mm = MesDoisDigitos(m);
    const QString yyyy = QString::number(Ano);

    if (!filial) {
        ResiduoPIS0 = Residuo(QStringLiteral("F1Extra"), Ano);
        ResiduoCOFINS0 = Residuo(QStringLiteral("F2Extra"), Ano);
    }
    const bool caixa = RegimeCaixa();
    // On the cash basis the LANCREC row is kept under the negative month, -5 for May. LeRetencoes
    // builds its key by the same rule, so the two must change together.
    const int lancrecKey = caixa ? -m : m;

    // the fiscal books by CFOP
    fiscsld.CancelRange();
    fiscsld.SetIndexNumber(0);
    // For May the range runs from "GIA0050000####" to "GIA0059999####", which takes in every
    // four-digit value after the month.
    fiscsld.SetRange({QStringLiteral("GIA0") + mm + QStringLiteral("0000####")},
                     {QStringLiteral("GIA0") + mm + QStringLiteral("9999####")});
    for (fiscsld.First(); !fiscsld.Eof(); fiscsld.Next()) {
        const int cfop = Inteiro(fiscsld, "I1");
        const Currency v = Fiscsld("Vl1") - Fiscsld("Vl6");
        bool isenta = false;
        const int kind = ClasseCFOP(cfop, Ano, isenta);
        if (kind < 0) {
            // A return lowers Rec8 by its net value but leaves ReceitaIsenta alone.
            w.Rec8 -= v;
            if (Ano > 2002)
                w.DevolucoesX4 += TextoParaValor(Texto(fiscsld, "X4"));
        } else if (kind > 0) {
            w.Rec8 += v;
            if (isenta)
                w.ReceitaIsenta += v;
        }
    }
    fiscsld.CancelRange();

    // the month's adjustments
    const auto tip = [&](const char *kind) { return LocalizaFiscsld(QStringLiteral("TIP0") + mm + QLatin1String(kind) + QStringLiteral("#####")); };
    // The two lambdas build different keys: for May 2014, tip("EFT") looks for "TIP005EFT#####"
    // and dated("FME") for "FME20140500###". Each search moves the shared FISCSLD record, so the
    // amounts must be read before the next search.
    const auto dated = [&](const char *kind) { return LocalizaFiscsld(QLatin1String(kind) + yyyy + mm + QStringLiteral("00###")); };
    if (tip("EFT"))
        w.Rec8 += Fiscsld("Vl1");
    if (dated("FME"))
        w.Rec8 += Fiscsld("Vl1") + Fiscsld("Vl2") + Fiscsld("Vl3");
    for (const char *kind : {"IFT", "IPN"})
        if (tip(kind))
            w.Rec8 += Fiscsld("Vl1") - Fiscsld("Vl2");
    if (tip("D49"))
        w.Rec8 -= Fiscsld("Vl1") - Fiscsld("Vl2");
    if (dated("PSI"))
        w.ReceitaIsenta += Fiscsld("Vl1") + Fiscsld("Vl2");
    if (tip("C12"))
        w.ReceitaIsenta += Fiscsld("Vl2") - Fiscsld("Vl3");
    if (tip("SFT"))
        w.ReceitaIsenta += Fiscsld("Vl1");
    if (LocalizaFiscsld(QStringLiteral("MAN0") + mm + QStringLiteral("SFT#####")))
        w.ReceitaIsenta += Fiscsld("Vl1");
    if (dated("PSC")) {
        w.Serv8 += Fiscsld("Vl1") + Fiscsld("Vl2");
        w.Serv16 += Fiscsld("Vl3");
        w.Serv32 += Fiscsld("vl4");
        w.IRFonteMes += Fiscsld("Vl5") + Fiscsld("Vl6") + Fiscsld("Vl7") + Fiscsld("VL8");
    }

    // the cash basis: services by the month of their first payment
    TBtrieveTable &cronte = arquivos_.Tabela(TContmaticArquivos::CRONTE);
    // ISS only has to be open; nothing is read from it here. If a condition fails, the service
    // figures from the PSC record stand.
    if (caixa && cronte.Active() && arquivos_.Tabela(TContmaticArquivos::ISS).Active()) {
        Currency s8, s16, s32, irf;
        cronte.CancelRange();
        cronte.SetIndexNumber(4);
        for (cronte.First(); !cronte.Eof(); cronte.Next()) {
            if (Inteiro(cronte, "ES") != 2 || Inteiro(cronte, "Origem") != 2)
                continue;
            const QString paid = Texto(cronte, "Pagto1");
            // Only Pagto1 decides the month, and the full ValorNota goes there: a note first paid
            // on 10/05/2014 counts wholly in May, even if further payments follow.
            if (paid.mid(3, 2) != mm || paid.mid(6, 4) != yyyy)
                continue;
            const int cls = Inteiro(cronte, "I3EXTRA");
            const Currency value = Campo(cronte, "ValorNota");
            if (cls == 8)
                s8 += value;
            else if (cls == 16)
                s16 += value;
            else if (cls == 32)
                s32 += value;
            // Counted for every note that passes the filters, including those whose class is not
            // 8, 16 or 32.
            irf += Campo(cronte, "VrIrf");
        }
        cronte.SetIndexNumber(0);
        // Assignment, not addition: the PSC services are replaced even when the sums are zero.
        // IRFonteMes is replaced only by a positive sum.
        w.Serv8 = s8;
        w.Serv16 = s16;
        w.Serv32 = s32;
        if (irf > Currency())
            w.IRFonteMes = irf;
    }

    if (dated("ORC")) {
        // The amount goes into Rec8 as well, so adding OutrasReceitasORC to Rec8 would count it
        // twice.
        w.OutrasReceitasORC += Fiscsld("Vl1");
        w.Rec8 += Fiscsld("Vl1");
    }
    // True means that the month comes from the books. While it holds, filial figures are added and
    // EFDCOMP2 is counted; a filled LANCREC row turns it off.
    if (!filial)
        month.RecMesFonte = true;

    // LANCREC overrides the books
    TBtrieveTable &lancrec = arquivos_.Tabela(TContmaticArquivos::LANCREC);
    if (lancrec.Active()) {
        lancrec.CancelRange();
        lancrec.SetIndexNumber(0);
        lancrec.SetRange({lancrecKey}, {lancrecKey});
        lancrec.First();
        if (!lancrec.Eof()) {
            bool filled = false;
            for (const char *f : {"Rec16", "Rec8", "Serv8", "Serv16", "Serv32", "IRFonte", "IsentoPis", "Compras"})
                filled = filled || !Texto(lancrec, f).trimmed().isEmpty();
            // One non-blank text among the eight is enough to replace all seven figures below,
            // including those whose own text is blank. Compras takes part in the test but is not
            // stored.
            if (filled) {
                w.Rec16 = TextoParaValor(Texto(lancrec, "Rec16"));
                w.Rec8 = TextoParaValor(Texto(lancrec, "Rec8"));
                w.Serv8 = TextoParaValor(Texto(lancrec, "Serv8"));
                w.Serv16 = TextoParaValor(Texto(lancrec, "Serv16"));
                w.Serv32 = TextoParaValor(Texto(lancrec, "Serv32"));
                w.IRFonteMes = TextoParaValor(Texto(lancrec, "IRFonte"));
                w.ReceitaIsenta = TextoParaValor(Texto(lancrec, "IsentoPis"));
                month.RecMesFonte = false;
            }
            // These figures are taken whenever the row exists, whether or not the revenue texts
            // were filled.
            w.RendaVariavel = Campo(lancrec, "RendaVariavel");
            w.ReceitaFinanceira = Campo(lancrec, "RecFinac") + Campo(lancrec, "F1Extra");
            w.GanhoCapital = Campo(lancrec, "GanhoCap");
            w.CSocCompensar = Campo(lancrec, "CSocComp");
            w.DeducaoAtivCultural = Campo(lancrec, "DeducaoAtivCult");
            w.DeducaoPAT = Campo(lancrec, "DeducaoPat");
            w.DeducaoVT = Campo(lancrec, "DeducaoVT");
            w.IRFonteFinanceira = Campo(lancrec, "IRFonteFinanc");
            w.DeducaoAudiovisual = Campo(lancrec, "DeducaoAudioVisual");
            w.IRCompensar = Campo(lancrec, "CompensarIR");
            w.LucroInflacionario = Campo(lancrec, "LucroInflac");
            w.AliqLucroInflacionario = Campo(lancrec, "AliqLucroInflac");
            w.DeducaoFundoCrianca = Campo(lancrec, "DeducaoFundoCrianca");
        }
        lancrec.CancelRange();
    }

    // The non-filial run overwrites the month. A filial is added only while the month still comes
    // from the books, so figures typed in LANCREC are not mixed with book figures.
    if (!filial)
        AddFigures(month, w, true);
    else if (month.RecMesFonte)
        AddFigures(month, w, false);

    if (LocalizaFiscsld(QStringLiteral("PIS0") + mm + QStringLiteral("########"))) {
        // A non-filial run starts from zero and a filial adds to what is stored. Without a PIS0
        // record both values stay as they were.
        month.PisNaoCumulativo = (filial ? month.PisNaoCumulativo : Currency()) + Fiscsld("Vl1");
        month.CofinsNaoCumulativo = (filial ? month.CofinsNaoCumulativo : Currency()) + Fiscsld("Vl2");
    }
    if (LocalizaFiscsld(QStringLiteral("PISCUM0") + mm + QStringLiteral("#####"))) {
        const auto taken = [](Currency value, Currency withheld) {
            // A value is passed over when it is not positive, equals the withheld amount or
            // differs from it by exactly one cent: against 10.00 withheld, 10.01 is refused and
            // 10.02 taken.
            const qint64 diff = std::llabs(value.Raw() - withheld.Raw());
            return value > Currency() && diff != 0 && diff != Currency::kScale / 100;
        };
        const Currency pis = Fiscsld("Vl1"), cofins = Fiscsld("Vl2");
        if (taken(pis, month.PisRetido))
            month.PisCumulativo = (filial ? month.PisCumulativo : Currency()) + pis;
        if (taken(cofins, month.CofinsRetido))
            month.CofinsCumulativo = (filial ? month.CofinsCumulativo : Currency()) + cofins;
    }

    // the PIS/COFINS bookkeeping's revenue classes
    TBtrieveTable &efd = arquivos_.Tabela(TContmaticArquivos::EFDCOMP2);
    // Adds straight to the stored month, so it must come after AddFigures, which in replace mode
    // would wipe the sums.
    if (month.RecMesFonte && efd.Active()) {
        std::array<Currency, 8> cls{}; // 1..7
        Currency other;
        efd.CancelRange();
        efd.SetIndexNumber(1);
        efd.SetRange({m}, {m});
        for (efd.First(); !efd.Eof(); efd.Next()) {
            const int kind = Inteiro(efd, "tipoRec");
            const QString x1 = Texto(efd, "X1Extra").trimmed();
            const Currency base = Campo(efd, "BCPis");
            if (kind == 3) {
                if (x1 == QLatin1String("1"))
                    cls[7] += base;
                else if (x1 == QLatin1String("4"))
                    other += base;
            } else if (kind == 4) {
                // Blank or longer text gives -1 and the record is ignored. A single character that
                // is not a digit converts to 0 and so lands in other.
                const int c = x1.size() == 1 ? x1.toInt() : -1;
                if (c == 0 || c == 1 || c == 2)
                    other += base;
                // Classes 1 and 2 count in both places: a base of 100 in class 1 adds 100 to
                // GanhoCapital and 100 to EfdClasse1.
                if (c >= 1 && c <= 7)
                    cls[size_t(c)] += base;
            } else {
                other += base;
            }
        }
        efd.CancelRange();
        month.Rec16 += cls[3];
        month.Rec8 += cls[4];
        month.Serv8 += cls[5];
        month.Serv16 += cls[6];
        month.Serv32 += cls[7];
        month.GanhoCapital += other;
        month.EfdClasse1 += cls[1];
        month.EfdClasse2 += cls[2];
    }
}

// Spreads the withheld amounts of each note over the months in which its payments fall. Payments
// outside Ano are skipped, so the same scan suits the previous year's folder, where a note may
// have been paid in Ano.
void TReceitasContmatic::SomaRetencoesCronte(TBtrieveTable &cronte)
{
    cronte.CancelRange();
    for (cronte.First(); !cronte.Eof(); cronte.Next()) {
        if (Inteiro(cronte, "ES") != 2 || Inteiro(cronte, "Temretido") != 1)
            continue;
        const int origem = Inteiro(cronte, "Origem");
        const int t1 = Inteiro(cronte, "D01_T01"), t2 = Inteiro(cronte, "D01_T02"), t3 = Inteiro(cronte, "D01_T03");
        for (int n = 1; n <= 9; ++n) {
            int mes = 0, ano = 0;
            MesAnoDoTexto(cronte.FieldByName(QStringLiteral("Pagto%1").arg(n))->AsString(), mes, ano);
            if (mes < 1 || mes > 12 || ano != Ano)
                continue;
            // Each payment has its own value fields: value 3 of payment 2 is "D02_V03". The type
            // codes are read from D01 alone and apply to all nine payments.
            const auto v = [&](int k) { return Campo(cronte, QStringLiteral("D%1_V%2").arg(n, 2, 10, QLatin1Char('0')).arg(k, 2, 10, QLatin1Char('0'))); };
            Currency p, c, s;
            // Divides a combined amount by factors that sum to 1: 46.50 gives p = 6.50, c = 30.00
            // and s = 10.00. Each share is rounded by itself, so their sum can be a cent or so off
            // the total.
            const auto split = [&](Currency total) {
                p = ArredondaValor(2, total.ToDouble() * 0.13978494);
                c = ArredondaValor(2, total.ToDouble() * 0.6451613);
                s = ArredondaValor(2, total.ToDouble() * 0.21505376);
            };
            // The type codes tell which value is which: code 3 goes with p, code 2 with c and code
            // 4 with s. That is why the first two values swap places between this branch and the
            // next.
            if (t1 == 2 && t2 == 3 && t3 == 4) {
                p = Round2(v(2)), c = Round2(v(1)), s = Round2(v(3));
            } else if (t1 == 3 && t2 == 2 && (t3 == 1 || t3 == 4 || t3 == 0)) {
                p = Round2(v(1)), c = Round2(v(2)), s = Round2(v(3));
            } else if (t1 == 4 && origem == 2) {
                s = v(1);
            } else if (t1 == 9 && origem == 1) {
                // Here the amount also includes income tax, which is taken out before the split:
                // 58.50 gives ir = 12.00, and the remaining 46.50 is divided as above.
                const Currency ir = ArredondaValor(2, v(1).ToDouble() * 0.2051282);
                if (ir > Currency())
                    Meses[size_t(mes)].IRFonteMes += ir;
                split(v(1) - ir);
            } else {
                split(v(1));
            }
            TReceitasMes &month = Meses[size_t(mes)];
            // The mark is set by LeRetencoes after this scan, so it takes effect in later filial
            // calls: their PIS and COFINS are not added to the RTDJ figures, while CSLL still
            // accumulates.
            if (!month.MarcaRTDJ) {
                month.PisRetido += p;
                month.CofinsRetido += c;
            }
            month.CsllRetido += s;
        }
    }
}

// Sums the CRONTE payments first and then lets other sources replace the result: RTDJ records
// under regime 1, G5GENANO under regime 0 and last the LANCREC texts. The order matters because
// the later source wins.
void TReceitasContmatic::LeRetencoes(const QString &codigo, bool filial)
{
    const int regime = RegimeRetencao();
    TBtrieveTable &cronte = arquivos_.Tabela(TContmaticArquivos::CRONTE);
    // Ano comes last so that CRONTE is left pointing at the current year's folder, not at the
    // previous one.
    for (int year : {Ano - 1, Ano}) {
        const QString folder = arquivos_.PastaEmpresa(codigo, year);
        const bool exists = TContmaticArquivos::ArquivoExiste(folder, TContmaticArquivos::CRONTE);
        if (year == Ano - 1 && !exists)
            continue;
        // The table is reopened only when the folder changes. If the file for Ano does not exist,
        // CRONTE stays closed and the scan below is skipped.
        if (cronte.DatabaseName().compare(folder, Qt::CaseInsensitive) != 0) {
            cronte.Close();
            cronte.SetDatabaseName(folder);
            if (exists) {
                cronte.Open();
                cronte.SetIndexNumber(0);
            }
        }
        if (cronte.Active())
            SomaRetencoesCronte(cronte);
    }

    TBtrieveTable &fiscsld = arquivos_.Tabela(TContmaticArquivos::FISCSLD);
    if (regime == 1 && !filial) {
        if (!fiscsld.Active())
            return;
        for (int m = 1; m <= 12; ++m)
            if (LocalizaFiscsld(QStringLiteral("RTDJ") + MesDoisDigitos(m) + QStringLiteral("########"))) {
                // Replaces the sums from CRONTE, and the mark then keeps filial payments from
                // being added on top.
                Meses[size_t(m)].PisRetido = Fiscsld("Vl3");
                Meses[size_t(m)].CofinsRetido = Fiscsld("vl4");
                Meses[size_t(m)].MarcaRTDJ = true;
            }
    }
    TBtrieveTable &g5 = arquivos_.Tabela(TContmaticArquivos::G5GENANO);
    if (regime == 0 && g5.Active()) {
        for (int p = 1; p <= 12; ++p) {
            g5.CancelRange();
            g5.SetIndexNumber(1);
            // The key is the same for all twelve months; one record holds the year and the month
            // picks the field.
            if (!g5.FindKey({69, 0, QStringLiteral("##########")}))
                continue;
            // March reads Vr03 for PIS, Vr15 for COFINS and Vr27 for CSLL. December's CSLL comes
            // from the text field Txt01 instead of Vr36. Only positive values replace what is
            // stored.
            const auto vr = [&](int n) { return Campo(g5, QStringLiteral("Vr%1").arg(n, 2, 10, QLatin1Char('0'))); };
            TReceitasMes &month = Meses[size_t(p)];
            if (vr(p) > Currency())
                month.PisRetido = vr(p);
            if (vr(p + 12) > Currency())
                month.CofinsRetido = vr(p + 12);
            const Currency csll = p == 12 ? TextoG5ParaValor(Texto(g5, "Txt01")) : vr(p + 24);
            if (csll > Currency())
                month.CsllRetido = csll;
        }
        g5.CancelRange();
    }
    TBtrieveTable &lancrec = arquivos_.Tabela(TContmaticArquivos::LANCREC);
    if (!filial && lancrec.Active()) {
        const bool caixa = RegimeCaixa();
        for (int p = 1; p <= 12; ++p) {
            const int key = caixa ? -p : p;
            lancrec.CancelRange();
            lancrec.SetIndexNumber(0);
            lancrec.SetRange({key}, {key});
            lancrec.First();
            if (lancrec.Eof())
                continue;
            const QString x2 = Texto(lancrec, "X2Extra"), x3 = Texto(lancrec, "X3Extra"), x4 = Texto(lancrec, "X4Extra");
            // With all three texts blank the earlier figures stay. Once one is filled, the blank
            // ones are converted and stored too.
            if (x2.trimmed().isEmpty() && x3.trimmed().isEmpty() && x4.trimmed().isEmpty())
                continue;
            TReceitasMes &month = Meses[size_t(p)];
            // Under regime 1 PIS and COFINS keep their earlier values, including those from RTDJ;
            // only CSLL is replaced.
            if (regime != 1) {
                month.PisRetido = TextoParaValor(x2);
                month.CofinsRetido = TextoParaValor(x3);
            }
            month.CsllRetido = TextoParaValor(x4);
        }
        lancrec.CancelRange();
    }
}

} // namespace tarvix
