/*
 * Computes tax due dates in two steps: a rule picks a nominal day from the reference period, and
 * that day is then moved back or forward to a business day of the client. The Vencimento functions
 * choose the month offset and the day, while dueBack and dueForward build the date and move it.
 * EhDiaUtil decides what a working day is from the weekend, the national holidays and the office
 * holidays. The office holidays sit in one list shared by the whole process; until it is filled,
 * only weekends and national holidays move a date, so load it before asking for a due date.
 */
#include "taxes/calendar/due_dates.h"

#include "framework/util/feriados_nacionais.h"

#include <memory>

#include "framework/data/orv_ib_database.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "framework/data/transaction_params.h"
#include "platform/core/exceptions.h"

namespace tarvix {

// Gauss's method with the constants 24 and 5, which hold for the years 1900 to 2099. For 2024: a =
// 10, b = 0, c = 1, d = 214 % 30 = 4, e = 33 % 7 = 5, so Easter is 22 March plus 9 days, 31 March.
QDate CalculaPascoa(int ano)
{
    const int a = ano % 19, b = ano % 4, c = ano % 7;
    const int d = (19 * a + 24) % 30;
    const int e = (2 * b + 4 * c + 6 * d + 5) % 7;
    QDate easter = QDate(ano, 3, 22).addDays(d + e);
    // The two exceptions of the method, each one week earlier: 1981 comes out as 26 April and
    // becomes 19 April, 1954 comes out as 25 April with a = 16 and becomes 18 April.
    if (easter.month() == 4 && easter.day() == 26)
        easter = QDate(ano, 4, 19);
    else if (easter.month() == 4 && easter.day() == 25 && a > 10)
        easter = QDate(ano, 4, 18);
    return easter;
}

QDate DataFeriadoMovel(int ano, int tipo)
{
    const QDate easter = CalculaPascoa(ano);
    switch (tipo) {
    case 1: return easter.addDays(-50);
    case 2: return easter.addDays(-46);
    case 3: return easter.addDays(-2);
    case 4: return easter.addDays(60);
    default: return easter;
    }
}

// Two invalid dates do not match here, although QDate itself compares them as equal.
bool MesmaData(const QDate &a, const QDate &b)
{
    return a.isValid() && b.isValid() && a == b;
}

QString RemoveAcentos(const QString &texto)
{
    // The two strings run in parallel: a letter is replaced by the one at the same position in the
    // second, so a new pair must go in at the same place in both.
    static const QString from = QStringLiteral("ÀÁÂÃÄÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜàáâãäçèéêëìíîïñòóôõöùúûü");
    static const QString to = QStringLiteral("AAAAACEEEEIIIINOOOOOUUUUaaaaaceeeeiiiinooooouuuu");
    QString out = texto;
    for (QChar &ch : out) {
        const qsizetype at = from.indexOf(ch);
        if (at >= 0)
            ch = to.at(at);
    }
    return out;
}

QString NormalizaNomeLocal(const QString &texto)
{
    return RemoveAcentos(texto.trimmed().toUpper());
}

// ---------------------------------------------------------------- holiday cache

namespace {

// Returns the pointer by reference so that the functions below can replace it. Null means not
// loaded, which differs from a loaded list without rows.
std::unique_ptr<QList<TFeriado>> &holidayCache()
{
    static std::unique_ptr<QList<TFeriado>> cache;
    return cache;
}

bool isNationalHoliday(const QDate &data)
{
    const int ano = data.year();
    const QDate ashWednesday = DataFeriadoMovel(ano, 2);
    // Carnival Monday and Tuesday, Good Friday and Corpus Christi. Ash Wednesday serves only as
    // the base: in 2024 it is 14 February, so the 12th and 13th are holidays and the 14th is not.
    for (const QDate &movable : {ashWednesday.addDays(-2), ashWednesday.addDays(-1), DataFeriadoMovel(ano, 3),
                                 DataFeriadoMovel(ano, 4)})
        if (MesmaData(movable, data))
            return true;
    return FeriadoNacionalFixo(data);
}

} // namespace

// An empty table still sets a list and is not read again. A null database leaves the cache unset,
// so a later call can load it.
void CarregaFeriados(TOrvIBDatabase *database)
{
    if (holidayCache() || !database)
        return;
    auto list = std::make_unique<QList<TFeriado>>();
    // A transaction of its own keeps this read apart from any the caller has open.
    FbTransaction transaction(&database->Attachment(), ReadCommittedParams());
    transaction.Start();
    try {
        FbStatement st(&transaction);
        st.Prepare(&transaction, QStringLiteral("select DATA, TIPO, UF, CIDADE from FERIADO"));
        st.Execute();
        while (st.Fetch())
            list->append(TFeriado{st.AsDate(0), int(st.AsInt64(1)), st.AsString(2).left(2), st.AsString(3).left(40)});
        st.Close();
    } catch (...) {
        transaction.Rollback();
        throw;
    }
    // Only rows were read, so there is nothing to commit.
    transaction.Rollback();
    holidayCache() = std::move(list);
}

void LiberaFeriados()
{
    holidayCache().reset();
}

// Replaces any list already held. CarregaFeriados then does nothing until LiberaFeriados is
// called, even when the list given is empty.
void DefineFeriados(const QList<TFeriado> &feriados)
{
    holidayCache() = std::make_unique<QList<TFeriado>>(feriados);
}

bool FeriadosCarregados()
{
    return bool(holidayCache());
}

bool EhFeriado(const TInfoImportMov &cliente, const QDate &data)
{
    if (isNationalHoliday(data))
        return true;
    const auto &cache = holidayCache();
    if (!cache)
        return false;
    for (const TFeriado &f : *cache) {
        // The whole date is compared, year included, so a yearly office holiday needs a row for
        // each year.
        if (f.DATA != data)
            continue;
        // A client without a state is skipped here, as a blank would otherwise match a row whose
        // UF is blank; the city test does the same.
        if (f.TIPO == 1 && !cliente.UF.trimmed().isEmpty() && NormalizaNomeLocal(f.UF) == NormalizaNomeLocal(cliente.UF))
            return true;
        if (f.TIPO == 2 && !cliente.Cidade.trimmed().isEmpty()
            && NormalizaNomeLocal(f.CIDADE) == NormalizaNomeLocal(cliente.Cidade))
            return true;
        if (f.TIPO == 3)
            return true;
    }
    return false;
}

// Qt numbers the days from 1 for Monday, so below 6 means Monday to Friday.
bool EhDiaUtil(const TInfoImportMov &cliente, const QDate &data)
{
    return data.dayOfWeek() < 6 && !EhFeriado(cliente, data);
}

// A date that is already a business day comes back unchanged. Sunday 20 April 2025 is Easter, so
// the search passes Saturday and Good Friday and gives Thursday the 17th, unless that is an office
// holiday.
QDate DiaUtilAnterior(const TInfoImportMov &cliente, const QDate &data)
{
    QDate d = data;
    while (!EhDiaUtil(cliente, d))
        d = d.addDays(-1);
    return d;
}

// Saturday 10 February 2024 passes the weekend and the two Carnival days and gives Wednesday the
// 14th, unless that is an office holiday.
QDate DiaUtilPosterior(const TInfoImportMov &cliente, const QDate &data)
{
    QDate d = data;
    while (!EhDiaUtil(cliente, d))
        d = d.addDays(1);
    return d;
}

// ---------------------------------------------------------------- rules

namespace {

// Day `dia` (0 = the last) of the reference month moved `meses` months on.
QDate dueDayOfMonth(int ano, int mes, int meses, int dia)
{
    // Counting from day 1 keeps addMonths from shortening the date, and the year rolls over by
    // itself: November 2024 with 3 months and day 0 gives 28 February 2025.
    const QDate first = QDate(ano, mes, 1).addMonths(meses);
    if (!first.isValid())
        throw Exception(QStringLiteral("Data de vencimento inválida (%1/%2).").arg(mes).arg(ano));
    return QDate(first.year(), first.month(), dia == 0 ? first.daysInMonth() : dia);
}

// Year and month as one number that sorts by time: October 2008 is 200810.
int duePeriod(int ano, int mes)
{
    return ano * 100 + mes;
}

QDate dueBack(const TInfoImportMov &c, int ano, int mes, int meses, int dia)
{
    return DiaUtilAnterior(c, dueDayOfMonth(ano, mes, meses, dia));
}

QDate dueForward(const TInfoImportMov &c, int ano, int mes, int meses, int dia)
{
    return DiaUtilPosterior(c, dueDayOfMonth(ano, mes, meses, dia));
}

// The first matching period wins. The March 2020 period falls due in August, April in October and
// May in November. From 200811 on, outside those three, a financial institution pays by the 20th
// and others by the 25th, but the non-cumulative form uses the 25th for both.
QDate pisCofins(int ano, int mes, const TInfoImportMov &c, bool naoCumulativo)
{
    const int p = duePeriod(ano, mes);
    const int fin = c.InstituicaoFinanceira ? 20 : 25;
    if (p <= 200612)
        return dueBack(c, ano, mes, 1, 15);
    if (p == 202003)
        return dueBack(c, ano, mes, 5, fin);
    if (p == 202004 || p == 202005)
        return dueBack(c, ano, mes, 6, fin);
    if (p >= 200701 && p <= 200810)
        return dueBack(c, ano, mes, 1, 20);
    return dueBack(c, ano, mes, 1, naoCumulativo ? 25 : fin);
}

// For March 2024 the single payment falls on 30 April, quota 2 on 31 May and quota 3 on 28 June,
// because 30 June is a Sunday (office holidays aside).
QDate irpjCsll(int ano, int mes, const TInfoImportMov &c, int quota)
{
    return dueBack(c, ano, mes, quota == 2 ? 2 : quota == 3 ? 3 : 1, 0);
}

QDate anticipated(int ano, int mes, const TInfoImportMov &c)
{
    // The offset brings each month of a quarter to the month after that quarter: January moves 3,
    // February 2 and March 1, all to the end of April.
    return dueBack(c, ano, mes, 3 - (mes - 1) % 3, 0);
}

QDate irrf(int ano, int mes, const TInfoImportMov &c, bool opcao)
{
    // Up to October 2008 opcao has no effect; later it chooses between the 20th of the next month
    // and of the one after.
    if (duePeriod(ano, mes) <= 200810)
        return dueBack(c, ano, mes, 1, 10);
    return dueBack(c, ano, mes, opcao ? 1 : 2, 20);
}

} // namespace

// An offset of 0 stays in the reference month, so the first two dates fall within it and the third
// on the 10th of the next.
QDate VencimentoIPIDecendio1(int ano, int mes, const TInfoImportMov &c) { return dueBack(c, ano, mes, 0, 20); }
QDate VencimentoIPIDecendio2(int ano, int mes, const TInfoImportMov &c) { return dueBack(c, ano, mes, 0, 0); }
QDate VencimentoIPIDecendio3(int ano, int mes, const TInfoImportMov &c) { return dueBack(c, ano, mes, 1, 10); }
QDate VencimentoPIS(int ano, int mes, const TInfoImportMov &c) { return pisCofins(ano, mes, c, false); }
QDate VencimentoCOFINS(int ano, int mes, const TInfoImportMov &c) { return pisCofins(ano, mes, c, false); }
QDate VencimentoIRPJ(int ano, int mes, const TInfoImportMov &c, int quota) { return irpjCsll(ano, mes, c, quota); }
QDate VencimentoCSLL(int ano, int mes, const TInfoImportMov &c, int quota) { return irpjCsll(ano, mes, c, quota); }
QDate VencimentoIRPJLucroReal(int ano, int mes, const TInfoImportMov &c) { return dueBack(c, ano, mes, 1, 0); }
QDate VencimentoCSLLLucroReal(int ano, int mes, const TInfoImportMov &c) { return dueBack(c, ano, mes, 1, 0); }

// The direction changes with the period as well as the day: only July 2007 to December 2009 moves
// back. June 2024 gives Saturday 20 July, moved on to Monday the 22nd.
QDate VencimentoSimples(int ano, int mes, const TInfoImportMov &c)
{
    const int p = duePeriod(ano, mes);
    if (p <= 200512)
        return dueForward(c, ano, mes, 1, 10);
    if (p <= 200706)
        return dueForward(c, ano, mes, 1, 20);
    if (p <= 200912)
        return dueBack(c, ano, mes, 1, 15);
    return dueForward(c, ano, mes, 1, 20);
}

QDate VencimentoIPIMensal(int ano, int mes, const TInfoImportMov &c)
{
    return dueBack(c, ano, mes, 1, duePeriod(ano, mes) > 200810 ? 25 : 15);
}

QDate VencimentoINSS(int ano, int mes, const TInfoImportMov &c, bool opcao)
{
    const int p = duePeriod(ano, mes);
    if (p <= 200612)
        return dueForward(c, ano, mes, 1, 2);
    // The only periods where opcao counts, and it changes just the direction: January 2007 gives
    // Saturday 10 February, so Monday the 12th when true and Friday the 9th when false.
    if (p <= 200810)
        return opcao ? dueForward(c, ano, mes, 1, 10) : dueBack(c, ano, mes, 1, 10);
    return dueBack(c, ano, mes, 1, 20);
}

QDate VencimentoIPIQuinzena1(int ano, int mes, const TInfoImportMov &c) { return dueBack(c, ano, mes, 0, 25); }
QDate VencimentoIPIQuinzena2(int ano, int mes, const TInfoImportMov &c) { return dueBack(c, ano, mes, 1, 10); }
QDate VencimentoPISNaoCumulativo(int ano, int mes, const TInfoImportMov &c) { return pisCofins(ano, mes, c, true); }
QDate VencimentoCOFINSNaoCumulativo(int ano, int mes, const TInfoImportMov &c) { return pisCofins(ano, mes, c, true); }
QDate VencimentoIRPJAntecipado(int ano, int mes, const TInfoImportMov &c) { return anticipated(ano, mes, c); }
QDate VencimentoCSLLAntecipado(int ano, int mes, const TInfoImportMov &c) { return anticipated(ano, mes, c); }
QDate VencimentoIRRFSalario(int ano, int mes, const TInfoImportMov &c, bool opcao) { return irrf(ano, mes, c, opcao); }
QDate VencimentoIRRFProLabore(int ano, int mes, const TInfoImportMov &c, bool opcao) { return irrf(ano, mes, c, opcao); }
QDate VencimentoContribuicaoReceitaBruta(int ano, int mes, const TInfoImportMov &c) { return dueBack(c, ano, mes, 1, 20); }

// Must name the same ids as the cases of VencimentoImposto; a tax added to one has to be added to
// the other.
bool TemRegraVencimento(int impostoId)
{
    return (impostoId >= 1 && impostoId <= 26 && impostoId != 11 && impostoId != 13 && impostoId != 19
            && impostoId != 20);
}

QDate VencimentoImposto(int impostoId, int ano, int mes, const TInfoImportMov &c, int opcao)
{
    switch (impostoId) {
    case 1: return VencimentoIPIDecendio1(ano, mes, c);
    case 2: return VencimentoIPIDecendio2(ano, mes, c);
    case 3: return VencimentoIPIDecendio3(ano, mes, c);
    case 4: return VencimentoPIS(ano, mes, c);
    case 5: return VencimentoCOFINS(ano, mes, c);
    case 6: return VencimentoIRPJ(ano, mes, c, opcao);
    case 7: return VencimentoCSLL(ano, mes, c, opcao);
    case 8: return VencimentoIRPJLucroReal(ano, mes, c);
    case 9: return VencimentoCSLLLucroReal(ano, mes, c);
    case 10: return VencimentoSimples(ano, mes, c);
    case 12: return VencimentoIPIMensal(ano, mes, c);
    case 14: return VencimentoINSS(ano, mes, c, opcao != 0);
    case 15: return VencimentoIPIQuinzena1(ano, mes, c);
    case 16: return VencimentoIPIQuinzena2(ano, mes, c);
    case 17: return VencimentoPISNaoCumulativo(ano, mes, c);
    case 18: return VencimentoCOFINSNaoCumulativo(ano, mes, c);
    case 21: return VencimentoIRPJAntecipado(ano, mes, c);
    case 22: return VencimentoCSLLAntecipado(ano, mes, c);
    case 23: return VencimentoIRRFSalario(ano, mes, c, opcao != 0);
    case 24: return VencimentoIRRFProLabore(ano, mes, c, opcao != 0);
    case 25: case 26: return VencimentoContribuicaoReceitaBruta(ano, mes, c);
    // An id without a rule raises nothing, so callers must test the date with isValid or ask
    // TemRegraVencimento first.
    default: return {};
    }
}

} // namespace tarvix
