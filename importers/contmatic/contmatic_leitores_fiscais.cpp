// The readers of the fiscal books and of the profit taxes: ICMS, ICMS-ST, IPI by decêndio and
// monthly, PIS, COFINS, IRPJ quarterly, monthly and anticipated, CSLL anticipated.
#include <QLocale>

#include "framework/util/datecurrency.h"
#include "framework/util/orvexception.h"
#include "importers/contmatic/contmatic_campos_p.h"
#include "importers/contmatic/dm_importacao.h"
#include "taxes/calendar/due_dates.h"
#include "taxes/catalogue/tax_ids.h"

namespace tarvix {

namespace {

// VerificaFiscsld puts its number in front, so the text reads "3-Arquivo não existe..." when
// LeICMS raises it.
const QString kFiscsldSemArquivo = QStringLiteral(
    "-Arquivo não existe. Entre no Contmatic G5, ative a empresa, entre no menu \"Escrituração\",\"Notas ICMS/IPI\"->"
    "\"Lançamentos Notas Fiscais\" e tente novamente.");

// Puts the two-digit month inside a FISCSLD key: "SLI0", month 3 and eight "#" give
// "SLI003########".
QString Chave(const QString &prefix, int mes, const QString &rest) { return prefix + MesDoisDigitos(mes) + rest; }
// Low and High fill the end of a range key with the smallest and largest one-byte character, so a
// range such as "5000" to "9999" takes in every ending.
QString Low(int n) { return QString(n, QChar(0)); }
QString High(int n) { return QString(n, QChar(0xFF)); }

using contmatic::Pct;

// 0.00 or 0.01 apart
bool Proximos(Currency a, Currency b)
{
    const qint64 d = std::llabs(a.Raw() - b.Raw());
    // kScale / 100 raw units are one cent: 150.00 and 150.01 count as equal, 150.02 does not.
    return d == 0 || d == Currency::kScale / 100;
}

// Integer division groups the months: 1 to 3 give 1, and 12 gives 11 / 3 + 1 = 4.
int Trimestre(int mes) { return (mes - 1) / 3 + 1; }

} // namespace

QDate TdmImportacao::FimDoMes() const
{
    // The first of the month is built only to ask for the month's length, which handles leap
    // years.
    const QDate first(Info.Ano, Info.Mes, 1);
    return QDate(Info.Ano, Info.Mes, first.daysInMonth());
}

// Lets a reader go on only when FISCSLD is open and, if exigeMesInteiro is set, Info.Escolha is 3.
// Otherwise it raises, with the number included when the file is missing.
void TdmImportacao::VerificaFiscsld(int numero, bool exigeMesInteiro)
{
    TBtrieveTable &f = Arquivos.Tabela(TContmaticArquivos::FISCSLD);
    if (f.Active() && (!exigeMesInteiro || Info.Escolha == 3))
        return;
    // The closed table still carries the company's folder, since AbreArquivoEmpresa sets it before
    // looking for the file.
    const QString folder = f.DatabaseName();
    const QString reason = TContmaticArquivos::ArquivoExiste(folder, TContmaticArquivos::FISCSLD)
                               ? QStringLiteral("Falha ao abrir arquivo")
                               : QString::number(numero) + kFiscsldSemArquivo;
    RaiseOrvError(QStringLiteral("Erro ") + folder + QStringLiteral("/FISCSLD.BTR: ") + reason);
}

// Reads from the current record, so a successful LocalizaFiscsld or a step of a range loop must
// come directly before it.
Currency TdmImportacao::CampoFiscsld(const char *campo)
{
    return Arquivos.Tabela(TContmaticArquivos::FISCSLD).FieldByName(QLatin1String(campo))->AsCurrency();
}

// Adds one field over all records whose key lies between the two bounds, and gives zero when there
// are none. It moves the table's current record, so values of a record located earlier must be
// read before calling it.
Currency TdmImportacao::SomaFaixaFiscsld(const QString &de, const QString &ate, const char *campo)
{
    VerificaFiscsld(1, false);
    TBtrieveTable &f = Arquivos.Tabela(TContmaticArquivos::FISCSLD);
    // A range left by an earlier read would narrow this one. The index is then chosen before the
    // range, because the bounds are values of that key.
    f.CancelRange();
    f.SetIndexNumber(0);
    f.SetRange({de}, {ate});
    Currency sum;
    for (f.First(); !f.Eof(); f.Next())
        sum += CampoFiscsld(campo);
    // Without this, later lookups would still be limited to the range just summed.
    f.CancelRange();
    return sum;
}

// Applies 1.6%, 8%, 16% and 32% to the revenue groups and adds the last three amounts in full:
// 10,000 in Rec8 and 5,000 in Serv32 give 800 + 1,600 = 2,400. With semNegativos a negative
// percentage part counts as zero, but the amounts added in full keep their sign.
Currency TdmImportacao::LucroPresumido(int mes, bool semNegativos) const
{
    const TReceitasMes &r = Receitas.Meses[size_t(mes)];
    const auto part = [semNegativos](Currency v) { return semNegativos && v < Currency() ? Currency() : v; };
    return part(Multiplica(r.Rec16, 16, 1000, 2)) + part(Multiplica(r.Rec8 + r.Serv8, 8, 100, 2)) +
           part(Multiplica(r.Serv16, 16, 100, 2)) + part(Multiplica(r.Serv32, 32, 100, 2)) + r.RendaVariavel +
           r.GanhoCapital + r.ReceitaFinanceira;
}

// Includes 15% of RendaVariavel, the same amount AdicionaisIRPJ adds. The two differ in effect
// when a reader floors the tax at zero between them.
Currency TdmImportacao::DeducoesIRPJ(int mes) const
{
    const TReceitasMes &r = Receitas.Meses[size_t(mes)];
    return Multiplica(r.RendaVariavel, 15, 100, 2) + r.DeducaoAtivCultural + r.DeducaoPAT + r.DeducaoVT + r.IRFonteMes +
           r.IRFonteFinanceira + r.DeducaoAudiovisual + r.DeducaoFundoCrianca + r.IRCompensar;
}

Currency TdmImportacao::AdicionaisIRPJ(int mes) const
{
    const TReceitasMes &r = Receitas.Meses[size_t(mes)];
    // AliqLucroInflacionario / 100 × LucroInflacionario, exactly
    const __int128 product = __int128(r.AliqLucroInflacionario.Raw()) * r.LucroInflacionario.Raw();
    // The raw product carries the scale twice, so one kScale is divided out, and the 100 turns the
    // rate into a percentage: 10 on 1,000.00 gives 100.00. The 128-bit product keeps the
    // intermediate value from overflowing.
    const Currency inflac = RoundCurrency(2, Currency::FromRaw(qint64(product / (Currency::kScale * 100))));
    return inflac + Multiplica(r.RendaVariavel, 15, 100, 2);
}

// Gathers small amounts into the last month of a quarter and leaves other months untouched. The
// earlier months must already be filled in, so callers go through the year in order.
void TdmImportacao::ResiduoTrimestral(std::array<TPeriodoImposto, 13> &p, int mes) const
{
    if (mes % 3 != 0)
        return;
    Currency residue;
    // March looks at slots 0, 1 and 2, June at 3, 4 and 5, so the opening residue enters in March
    // and the last month of one quarter passes into the next.
    for (int k = mes - 3; k < mes; ++k) {
        const Currency small = p[size_t(k)].Residuo + p[size_t(k)].Valor;
        // With a residue of 4 in slot 0, 3 due in January and 50 in February, March receives 7;
        // the 50 is left out because it reaches the limit of 10.
        if (small < Currency(10))
            residue += small;
    }
    p[size_t(mes)].Residuo = residue;
}

// Writes the tax as one record or as two or three monthly quotas. The item is a template: each
// quota copies it and sets its own due date, amount and residue.
void TdmImportacao::GravaQuotas(TMovimentoImposto item, Currency valor, Currency residuo, bool residuoSoNaPrimeira,
                                const std::function<QDate(int ano, int mes)> &vencimento, const QString &falha)
{
    const bool quotas = Cliente.UTILIZA_QUOTA == QLatin1String("1") && valor >= Currency(2000);
    // Quotas need the client's option and at least 2,000: 2,500 gives two of 1,250, and 3,000
    // gives three of 1,000. Below 2,000 there is a single record.
    const int n = !quotas ? 1 : valor < Currency(3000) ? 2 : 3;
    for (int k = 1; k <= n; ++k) {
        TMovimentoImposto q = item;
        // Quota k falls k - 1 months later, and addMonths carries into the next year, so the third
        // quota of a November period uses January.
        const QDate month = QDate(Info.Ano, Info.Mes, 1).addMonths(k - 1);
        q.VENCIMENTO = Vencimento([&] { return vencimento(month.year(), month.month()); }, falha);
        if (n == 1) {
            q.VALOR = valor;
            q.RESIDUO_ANTERIOR = residuo;
        } else {
            q.QUOTA = QString::number(k);
            q.VALOR = Multiplica(valor, 1, n, 2);
            // The first quota always carries the residue; the flag decides whether the later ones
            // repeat it.
            q.RESIDUO_ANTERIOR = (k == 1 || !residuoSoNaPrimeira) ? residuo : Currency();
            // Pct takes hundredths of a percent, so 100 is 1%: a second or third quota of 1,000
            // gets 10.00 of interest.
            if (k > 1)
                q.VALOR_JUROS = Pct(q.VALOR, 100);
        }
        GravaImportado(q);
    }
}

// ---------------------------------------------------------------- ICMS

void TdmImportacao::LeICMS()
{
    // Takes the month's ICMS from the stored balance if that is a credit, otherwise from debits
    // minus credits, which a DAI record may replace.
    VerificaFiscsld(3, true);
    const int regime = Receitas.RegimeTributario();
    const int m = Info.Mes;
    TMovimentoImposto item;
    LimpaMovimentoImposto(item);
    item.IMPOSTOID = ImpostoID::ICMS;
    // The lookup must stand first: it moves to the record that the next test and the assignment
    // read. A positive Vl6 is a credit, stored as a negative tax.
    if (Receitas.LocalizaFiscsld(Chave(QStringLiteral("SLI0"), m, QStringLiteral("########"))) &&
        CampoFiscsld("Vl6") > Currency()) {
        item.VALOR = -CampoFiscsld("Vl6"); // the month ends with a credit balance
    } else {
        // Sums all entries of one kind, 000 to 999, for the month. ED and OC are added to the
        // credits, EC and OD to the debits.
        const auto rap = [&](const char *kind) {
            return SomaFaixaFiscsld(Chave(QStringLiteral("RAP"), m, QStringLiteral("0000") + QLatin1String(kind) + QStringLiteral("000")),
                                    Chave(QStringLiteral("RAP"), m, QStringLiteral("0000") + QLatin1String(kind) + QStringLiteral("999")));
        };
        // Codes up to 4999 count as credits here, and codes from 5000 on as debits below.
        Currency credits = SomaFaixaFiscsld(Chave(QStringLiteral("GIA0"), m, QStringLiteral("0000") + Low(4)),
                                            Chave(QStringLiteral("GIA0"), m, QStringLiteral("4999") + High(4)), "Vl3");
        // The previous month's balance is carried in as a credit; in January this looks for month
        // 0. It is read before the rap sums move the record.
        if (Receitas.LocalizaFiscsld(Chave(QStringLiteral("SLI0"), m - 1, QStringLiteral("########"))))
            credits += CampoFiscsld("Vl6");
        credits += rap("ED") + rap("OC");
        const Currency debits = SomaFaixaFiscsld(Chave(QStringLiteral("GIA0"), m, QStringLiteral("5000") + Low(4)),
                                                 Chave(QStringLiteral("GIA0"), m, QStringLiteral("9999") + High(4)), "Vl3") +
                                rap("EC") + rap("OD");
        // Debits of 5,000 against credits of 3,200 give 1,800 to pay; a negative result is a
        // credit.
        item.VALOR = debits - credits;
        // If the month has this record, its Vl1 minus Vl2 replaces the calculated amount.
        if (Receitas.LocalizaFiscsld(Chave(QStringLiteral("TIP0"), m, QStringLiteral("DAI#####"))))
            item.VALOR = CampoFiscsld("Vl1") - CampoFiscsld("Vl2");
        // Runs after the replacement above, so the note shows the final amount.
        if (regime == 7 || regime == 8)
            item.OBS = QStringLiteral("Dif. Aliq.: ") + FormataValor(item.VALOR);
    }
    item.VENCIMENTO = VencimentoGrupoICMS(Cliente.CODIGO_GRUPO_CAE, Cliente.NOME);
    GravaImportado(item);
}

void TdmImportacao::LeICMSST()
{
    VerificaFiscsld(2, true);
    TMovimentoImposto item;
    LimpaMovimentoImposto(item);
    item.IMPOSTOID = ImpostoID::ICMSSubstituicao;
    // The amount is set only when the record exists with a positive Vl2: 900 in Vl2 and 250 in Vl1
    // give 650. The item is written in either case, with its note and due date.
    if (Receitas.LocalizaFiscsld(Chave(QStringLiteral("TIPSP0"), Info.Mes, QStringLiteral("STT####"))) &&
        CampoFiscsld("Vl2") > Currency())
        item.VALOR = CampoFiscsld("Vl2") - CampoFiscsld("Vl1");
    item.OBS = QStringLiteral("ICMS-Substituição Tributária");
    item.VENCIMENTO = VencimentoGrupoICMSST(Cliente.CODIGO_GRUPO_ICMS_ST, Cliente.NOME);
    GravaImportado(item);
}

// ---------------------------------------------------------------- IPI

void TdmImportacao::LeIPIDecendio()
{
    // Works through all 36 ten-day periods of the year, because each one takes over the credit and
    // residue of the one before, and then writes only the period chosen in Info.Escolha.
    VerificaFiscsld(4, false);
    // The second period of March is slot (3 - 1) × 3 + 2 = 8, and slot 7 before it is the first
    // period of March.
    std::array<TPeriodoImposto, 37> p{}; // 0, then (m - 1) × 3 + d
    p[0].Residuo = Receitas.Residuo(QStringLiteral("ResidIPImensal"), Info.Ano);
    // The opening credit is stored as a negative amount, so the first period picks it up like any
    // other carried credit.
    if (Receitas.LocalizaFiscsld(QStringLiteral("SLP000########")))
        p[0].Valor = -CampoFiscsld("Vl6");
    // Names the balance field for each of the three periods; index 0 only keeps the numbering from
    // 1.
    const char *balance[] = {"", "Vl1", "Vl2", "Vl6"};
    for (int m = 1; m <= 12; ++m) {
        const bool slp = Receitas.LocalizaFiscsld(Chave(QStringLiteral("SLP0"), m, QStringLiteral("########")));
        std::array<Currency, 4> saldo{};
        // All three balances are copied right after the lookup, since the range sums in the next
        // loop move the table to other records.
        if (slp)
            for (int d = 1; d <= 3; ++d)
                saldo[size_t(d)] = CampoFiscsld(balance[d]);
        for (int d = 1; d <= 3; ++d) {
            const size_t i = size_t((m - 1) * 3 + d);
            TPeriodoImposto &cur = p[i];
            const TPeriodoImposto &prev = p[i - 1];
            // A positive stored balance is a credit and settles the period; only without one are
            // the entries added up.
            if (saldo[size_t(d)] > Currency()) {
                cur.Valor = -saldo[size_t(d)];
            } else {
                const QString dd = QString::number(d);
                const auto rap = [&](const char *kind) {
                    return SomaFaixaFiscsld(Chave(QStringLiteral("RAP"), m, QStringLiteral("010") + dd + QLatin1String(kind) + QStringLiteral("000")),
                                            Chave(QStringLiteral("RAP"), m, QStringLiteral("010") + dd + QLatin1String(kind) + QStringLiteral("999")));
                };
                // Adds codes 000 to 499 of this period, the credit entries and the credit carried
                // over: a previous value of -120 adds 120, while a positive one was owed and adds
                // nothing.
                const Currency credits =
                    SomaFaixaFiscsld(QStringLiteral("GIA") + dd + MesDoisDigitos(m) + QStringLiteral("000") + Low(5),
                                     QStringLiteral("GIA") + dd + MesDoisDigitos(m) + QStringLiteral("499") + High(5), "Vl6") +
                    (prev.Valor < Currency() ? -prev.Valor : Currency()) + rap("ED") + rap("OC");
                const Currency debits =
                    SomaFaixaFiscsld(QStringLiteral("GIA") + dd + MesDoisDigitos(m) + QStringLiteral("500") + Low(5),
                                     QStringLiteral("GIA") + dd + MesDoisDigitos(m) + QStringLiteral("999") + High(5), "Vl6") +
                    rap("EC") + rap("OD");
                cur.Valor = debits - credits;
            }
            // Needs the finished previous period, which is why the loops run in date order.
            cur.Residuo = ResiduoDezReais(prev, false);
        }
    }
    const int d = Info.Escolha;
    // With any other choice nothing is written.
    if (d < 1 || d > 3)
        return;
    const TPeriodoImposto &cur = p[size_t((Info.Mes - 1) * 3 + d)];
    TMovimentoImposto item;
    LimpaMovimentoImposto(item);
    // The ids of the three ten-day taxes are 1, 2 and 3, the same as the choice.
    item.IMPOSTOID = d;
    item.VALOR = cur.Valor;
    item.RESIDUO_ANTERIOR = cur.Residuo;
    // The periods end on the 10th, the 20th and the last day of the month.
    item.PERIODO_APURACAO = d == 3 ? FimDoMes() : QDate(Info.Ano, Info.Mes, d * 10);
    const QString falha = QStringLiteral("Data de vencimento de IPI %1 Dec inválida").arg(d);
    item.VENCIMENTO = Vencimento(
        [&] {
            // Each period has its own due date rule, all using the month of the period.
            return d == 1 ? VencimentoIPIDecendio1(Info.Ano, Info.Mes, Info)
                 : d == 2 ? VencimentoIPIDecendio2(Info.Ano, Info.Mes, Info)
                          : VencimentoIPIDecendio3(Info.Ano, Info.Mes, Info);
        },
        falha);
    GravaImportado(item);
}

void TdmImportacao::LeIPIMensal()
{
    // Does the same as the ten-day reader with one slot per month: the year is calculated from
    // January so that credits and residues reach the chosen month, and only that month is written.
    VerificaFiscsld(5, true);
    std::array<TPeriodoImposto, 13> p{};
    p[0].Residuo = Receitas.Residuo(QStringLiteral("ResidIPImensal"), Info.Ano);
    if (Receitas.LocalizaFiscsld(QStringLiteral("SLP000########")))
        p[0].Valor = -CampoFiscsld("Vl6");
    for (int m = 1; m <= 12; ++m) {
        TPeriodoImposto &cur = p[size_t(m)];
        const TPeriodoImposto &prev = p[size_t(m - 1)];
        // A positive Vl6 means the month closed with a credit, so the entries need not be added
        // up.
        if (Receitas.LocalizaFiscsld(Chave(QStringLiteral("SLP0"), m, QStringLiteral("########"))) &&
            CampoFiscsld("Vl6") > Currency()) {
            cur.Valor = -CampoFiscsld("Vl6");
        } else {
            const QString mm = MesDoisDigitos(m);
            const auto rap = [&](const char *kind) {
                return SomaFaixaFiscsld(QStringLiteral("RAP") + mm + QStringLiteral("0100") + QLatin1String(kind) + QStringLiteral("000"),
                                        QStringLiteral("RAP") + mm + QStringLiteral("0100") + QLatin1String(kind) + QStringLiteral("999"));
            };
            Currency debits = rap("EC") + rap("OD");
            // Collects the debits of codes 500 to 999 from the three series GIA1, GIA2 and GIA3.
            for (int d = 1; d <= 3; ++d)
                debits += SomaFaixaFiscsld(QStringLiteral("GIA%1").arg(d) + mm + QStringLiteral("500") + Low(5),
                                           QStringLiteral("GIA%1").arg(d) + mm + QStringLiteral("999") + High(5), "Vl6");
            // The credit of the previous month counts here as a positive amount; a month that
            // ended with tax to pay adds nothing.
            const Currency credits = SomaFaixaFiscsld(QStringLiteral("GIA0") + mm + QStringLiteral("000") + Low(5),
                                                      QStringLiteral("GIA0") + mm + QStringLiteral("499") + High(5), "Vl6") +
                                     (prev.Valor < Currency() ? -prev.Valor : Currency()) + rap("ED") + rap("OC");
            cur.Valor = debits - credits;
        }
        cur.Residuo = ResiduoDezReais(prev, false);
    }
    TMovimentoImposto item;
    LimpaMovimentoImposto(item);
    item.IMPOSTOID = ImpostoID::IPIMensal;
    item.VALOR = p[size_t(Info.Mes)].Valor;
    item.RESIDUO_ANTERIOR = p[size_t(Info.Mes)].Residuo;
    item.PERIODO_APURACAO = FimDoMes();
    item.VENCIMENTO = Vencimento([&] { return VencimentoIPIMensal(Info.Ano, Info.Mes, Info); },
                                 QStringLiteral("Data de vencimento IPI Mensal inválida"));
    GravaImportado(item);
}

// ---------------------------------------------------------------- PIS and COFINS

void TdmImportacao::LePISCOFINS(bool cofins)
{
    // One body serves both taxes; the flag selects the rate, the field, the stored periods and the
    // due date. The number given to VerificaFiscsld differs too, so the error text shows which tax
    // failed.
    VerificaFiscsld(cofins ? 6 : 5, true);
    const bool cumulativo = Receitas.RegimeRetencao() == 1 ||
                            Receitas.ConfiguracaoEmpresa(QStringLiteral("M66"), QStringLiteral("I1")) == 1;
    qint64 rate = 65; // hundredths of a percent
    if (cofins) {
        TBtrieveTable &cadgw = Arquivos.Tabela(TContmaticArquivos::CADGW);
        // In these units 400 is 4% and 300 is 3%. N3Extra comes from the current CADGW record, so
        // the company must already be located there.
        rate = (Receitas.RegimeTributario() == 1 || cadgw.FieldByName(QStringLiteral("N3Extra"))->AsInteger() == 20) ? 400 : 300;
    }
    // The periods are members, so the year calculated here remains available after the call.
    std::array<TPeriodoImposto, 13> &p = cofins ? PeriodosCOFINS : PeriodosPIS;
    p[0].Residuo = cofins ? Receitas.ResiduoCOFINS0 : Receitas.ResiduoPIS0;
    const char *fieldName = cofins ? "Vl2" : "Vl1";
    for (int m = 1; m <= 12; ++m) {
        const TReceitasMes &r = Receitas.Meses[size_t(m)];
        TPeriodoImposto &cur = p[size_t(m)];
        const Currency withheld = cofins ? r.CofinsRetido : r.PisRetido;
        bool done = false;
        // Three sources are tried in order: the consolidated record when branches are being
        // joined, the company's own cumulative record, and last the calculation from revenue. The
        // first two apply only to a cumulative company and need a positive amount.
        if (ConsolidandoFiliais && cumulativo &&
            Receitas.LocalizaFiscsld(Chave(QStringLiteral("PICPCUM"), m, QStringLiteral("#####"))) &&
            CampoFiscsld(fieldName) > Currency()) {
            const Currency v = CampoFiscsld(fieldName);
            // An amount within one cent of the tax withheld is treated as settled: 150.00 against
            // 149.99 leaves zero. Otherwise it is taken whole, without subtracting the withheld
            // tax. The base stays zero because none is calculated on this path.
            cur = {Currency(), Proximos(v, withheld) ? Currency() : v, cur.Residuo, withheld};
            done = true;
        }
        if (!done && cumulativo && Receitas.LocalizaFiscsld(Chave(QStringLiteral("PISCUM0"), m, QStringLiteral("#####"))) &&
            CampoFiscsld(fieldName) > Currency()) {
            // The record only decides that this path applies; the amount comes from the month's
            // collected revenues.
            const Currency v = cofins ? r.CofinsCumulativo : r.PisCumulativo;
            cur = {Currency(), Proximos(v, withheld) ? Currency() : v, cur.Residuo, withheld};
            done = true;
        }
        if (!done) {
            Currency base = r.Rec16 + r.Rec8 + r.Serv8 + r.Serv16 + r.Serv32 - r.ReceitaIsenta + r.DevolucoesX4 +
                            r.OutrasReceitasORC;
            if (UsaRecFin == QLatin1String("T"))
                base += r.RendaVariavel + r.ReceitaFinanceira;
            // A negative base counts as zero, but the withheld tax is still subtracted below, so
            // the result can be negative.
            if (base < Currency())
                base = Currency();
            cur.Base = base;
            cur.Retido = withheld;
            // PIS on a base of 100,000 is 650.00 at 0.65%; with 150.00 withheld, 500.00 remains.
            cur.Valor = Pct(base, rate) - withheld;
        }
        // Runs for every path and replaces the residue kept above; January takes it from the
        // opening slot 0.
        cur.Residuo = ResiduoDezReais(p[size_t(m - 1)], true);
    }
    const TPeriodoImposto &cur = p[size_t(Info.Mes)];
    TMovimentoImposto item;
    LimpaMovimentoImposto(item);
    item.IMPOSTOID = cofins ? ImpostoID::COFINS : ImpostoID::PIS;
    item.BASE_CALCULO = cur.Base;
    item.VALOR = cur.Valor;
    item.RESIDUO_ANTERIOR = cur.Residuo;
    item.RETIDO_FONTE = cur.Retido;
    item.PERIODO_APURACAO = FimDoMes();
    item.VENCIMENTO = cofins ? Vencimento([&] { return VencimentoCOFINS(Info.Ano, Info.Mes, Info); },
                                          QStringLiteral("Data vencimento COFINS inválida"))
                             : Vencimento([&] { return VencimentoPIS(Info.Ano, Info.Mes, Info); },
                                          QStringLiteral("Data vencimento do PIS inválida"));
    GravaImportado(item);
}

// ---------------------------------------------------------------- IRPJ and CSLL

void TdmImportacao::LeIRPJTrimestral()
{
    // Builds the four quarters from monthly sums and writes the quarter that contains Info.Mes,
    // whichever of its months that is.
    VerificaFiscsld(7, true);
    std::array<TPeriodoImposto, 5> &q = PeriodosIRPJTrimestral;
    // The periods are members that outlive the call, and Retido is added up in place, so old
    // values are cleared first. Slot 0 then holds the opening residue.
    q = {};
    q[0].Residuo = Receitas.Residuo(QStringLiteral("ResidIR"), Info.Ano);
    // the limit of Serv16 by the start of activity
    const QString start = Arquivos.Tabela(TContmaticArquivos::CADGW).FieldByName(QStringLiteral("InicAtividade"))->AsString();
    // Reads day, month and year by position, as in 15/04/2023. A date with no digits counts as 1
    // January 2000, which gives the full-year limit.
    const int sd = start.mid(0, 2).toInt(), sm = start.mid(3, 2).toInt(), sy = start.mid(6, 4).toInt();
    const QDate inicio = (sd == 0 && sm == 0 && sy == 0) ? QDate(2000, 1, 1) : QDate(sy, sm, sd);
    // A company that started on 10 April of this year gets 10,000 × (13 - 4) = 90,000. An earlier
    // start or an invalid date gives 120,000.
    const Currency limit =
        inicio.isValid() && inicio >= QDate(Info.Ano, 1, 31) ? Currency(10000 * (13 - inicio.month())) : Currency(120000);
    Currency P, D, E, S16;
    // S16 runs through the whole year, and "passed" lets its extra tax be charged in one quarter
    // only.
    bool passed = false;
    for (int m = 1; m <= 12; ++m) {
        const int t = Trimestre(m);
        // Profit, deductions, additions and withheld tax start again with each quarter; S16 does
        // not.
        if (m % 3 == 1) {
            P = D = E = Currency();
            q[size_t(t)].Retido = Currency();
        }
        P += LucroPresumido(m, true);
        S16 += Receitas.Meses[size_t(m)].Serv16;
        Currency A16, A;
        if (m % 3 == 0) {
            if (S16 > limit && !passed) {
                passed = true;
                // 15% of 16% of the year's Serv16 so far: 130,000 gives 20,800 and then 3,120.
                A16 = Pct(Pct(S16, 1600), 1500);
            }
            // The part of the quarter's profit above 60,000 pays another 10%: a profit of 80,000
            // adds 2,000.
            if (P > Currency(60000))
                A = Pct(P - Currency(60000), 1000);
        }
        D += DeducoesIRPJ(m);
        E += AdicionaisIRPJ(m);
        // P and D hold the quarter so far, and the result is stored again each month, so the third
        // month, with both extras, leaves the final figure.
        Currency value = RoundCurrency(2, Multiplica(P, 15, 100, 4)) + A16 + A - D;
        // The floor comes before E is added, so large deductions cannot cancel the additions.
        if (value < Currency())
            value = Currency();
        q[size_t(t)].Valor = value + E;
        q[size_t(t)].Base = P;
        q[size_t(t)].Retido += Receitas.Meses[size_t(m)].IRFonteMes;
        // Takes over from the quarter before; the first one uses the opening slot.
        q[size_t(t)].Residuo = ResiduoDezReais(q[size_t(t - 1)], true);
    }
    const TPeriodoImposto &cur = q[size_t(Trimestre(Info.Mes))];
    TMovimentoImposto item;
    LimpaMovimentoImposto(item);
    item.IMPOSTOID = ImpostoID::IRPJ;
    item.BASE_CALCULO = cur.Base;
    item.RETIDO_FONTE = cur.Retido;
    item.PERIODO_APURACAO = FimDoMes();
    // The residue is repeated on every quota, because the flag for the first one only is false.
    GravaQuotas(item, cur.Valor, cur.Residuo, false,
                [this](int ano, int mes) { return VencimentoIRPJ(ano, mes, Info, 0); },
                QStringLiteral("Data vencimento IRPJ inválida"));
}

void TdmImportacao::LeIRPJMensal()
{
    // Treats each month on its own, without quarter or year sums; earlier months matter only
    // through the residue.
    VerificaFiscsld(8, true);
    // LeIRPJAntecipado fills these same periods, so after both have run they hold the figures of
    // the later call.
    std::array<TPeriodoImposto, 13> &p = PeriodosIRPJMensal;
    p[0].Residuo = Receitas.Residuo(QStringLiteral("ResidIR"), Info.Ano);
    for (int m = 1; m <= 12; ++m) {
        const Currency P = LucroPresumido(m, false);
        // The extra 10% starts above 20,000 a month: a profit of 50,000 pays 7,500 plus 3,000,
        // before deductions.
        const Currency A = P - Currency(20000) >= Currency() ? Pct(P - Currency(20000), 1000) : Currency();
        Currency value = Pct(P, 1500) + A - DeducoesIRPJ(m);
        // As in the quarterly reader, the additions come after the floor and remain due when the
        // deductions exceed the tax.
        if (value < Currency())
            value = Currency();
        p[size_t(m)].Valor = value + AdicionaisIRPJ(m);
        p[size_t(m)].Base = P;
        p[size_t(m)].Residuo = ResiduoDezReais(p[size_t(m - 1)], false);
    }
    // The withheld tax is filled in for the chosen month only.
    p[size_t(Info.Mes)].Retido = Receitas.Meses[size_t(Info.Mes)].IRFonteMes;
    const TPeriodoImposto &cur = p[size_t(Info.Mes)];
    TMovimentoImposto item;
    LimpaMovimentoImposto(item);
    item.IMPOSTOID = ImpostoID::IRPJLucroReal;
    item.BASE_CALCULO = cur.Base;
    item.VALOR = cur.Valor;
    item.RESIDUO_ANTERIOR = cur.Residuo;
    item.RETIDO_FONTE = cur.Retido;
    item.PERIODO_APURACAO = FimDoMes();
    item.VENCIMENTO = Vencimento([&] { return VencimentoIRPJLucroReal(Info.Ano, Info.Mes, Info); },
                                 QStringLiteral("Data vencimento IRPJ inválida"));
    GravaImportado(item);
}

// Completes an advance payment: the period is the end of the quarter, while the note and the
// late-payment limit follow the month itself.
void TdmImportacao::GravaAntecipado(TMovimentoImposto item, const std::function<QDate()> &vencimento,
                                    const QString &falha)
{
    const int t = Trimestre(Info.Mes);
    // Built only to get the length of the quarter's last month: April belongs to quarter 2, so the
    // period ends on 30 June.
    const QDate quarterEnd(Info.Ano, t * 3, 1);
    item.PERIODO_APURACAO = QDate(Info.Ano, t * 3, quarterEnd.daysInMonth());
    QString month = QLocale(QLocale::Portuguese, QLocale::Brazil).monthName(Info.Mes, QLocale::LongFormat);
    // Indexing an empty string is not allowed, hence the test.
    if (!month.isEmpty())
        month[0] = month[0].toUpper();
    // For May 2023 the note is "[Maio]-Antecipação do imposto do 2o Trimestre de 2023".
    item.OBS = (QStringLiteral("[") + month + QStringLiteral("]-Antecipação do imposto do ") + QString::number(t) +
                QStringLiteral("o Trimestre de ") + QString::number(Info.Ano))
                   .left(240);
    // Starting from the first of the month makes addMonths exact; December moves on to January of
    // the next year. The limit is worked out from the last day of that month.
    const QDate next = QDate(Info.Ano, Info.Mes, 1).addMonths(1);
    item.PAGAR_ATRASADO_ATE =
        DiaUtilAnterior(Info, QDate(next.year(), next.month(), next.daysInMonth())).toString(QStringLiteral("yyyy/MM/dd"));
    item.VENCIMENTO = Vencimento(vencimento, falha);
    GravaImportado(item);
}

void TdmImportacao::LeIRPJAntecipado()
{
    // Charges each month on its own profit and puts the quarter's extra amounts into its third
    // month.
    VerificaFiscsld(9, true);
    std::array<TPeriodoImposto, 13> &p = PeriodosIRPJMensal;
    p[0].Residuo = Receitas.Residuo(QStringLiteral("ResidIR"), Info.Ano);
    // Q is the quarter's profit and restarts every three months; S16 keeps adding up over the
    // year.
    Currency Q, S16;
    bool passed = false;
    for (int m = 1; m <= 12; ++m) {
        if (m % 3 == 1)
            Q = Currency();
        const Currency P = LucroPresumido(m, false);
        Q += P;
        S16 += Receitas.Meses[size_t(m)].Serv16;
        Currency A16, A;
        if (m % 3 == 0) {
            // Here the limit is always 120,000, whatever the start of activity. As in the
            // quarterly reader, the extra is charged once a year.
            if (S16 > Currency(120000) && !passed) {
                passed = true;
                A16 = Pct(Pct(S16, 1600), 1500);
            }
            // The 60,000 is measured against the whole quarter: profits of 30,000, 20,000 and
            // 25,000 make 75,000 and add 1,500 in the third month.
            if (Q > Currency(60000))
                A = Pct(Q - Currency(60000), 1000);
        }
        // The 15% is truncated, not rounded. Deductions and additions both enter before the floor,
        // so the 15% of RendaVariavel found in both cancels out.
        Currency value = MultiplicaTruncado(P, 15, 100, 2) + A16 + A - DeducoesIRPJ(m) + AdicionaisIRPJ(m);
        if (value < Currency())
            value = Currency();
        p[size_t(m)].Valor = value;
        p[size_t(m)].Base = P;
        p[size_t(m)].Retido = Receitas.Meses[size_t(m)].IRFonteMes;
        // Comes after Valor is set and moves small amounts of earlier months into the quarter's
        // last month.
        ResiduoTrimestral(p, m);
    }
    const TPeriodoImposto &cur = p[size_t(Info.Mes)];
    TMovimentoImposto item;
    LimpaMovimentoImposto(item);
    item.IMPOSTOID = ImpostoID::IRPJAntecipado;
    item.BASE_CALCULO = cur.Base;
    item.VALOR = cur.Valor;
    item.RESIDUO_ANTERIOR = cur.Residuo;
    item.RETIDO_FONTE = cur.Retido;
    GravaAntecipado(item, [&] { return VencimentoIRPJAntecipado(Info.Ano, Info.Mes, Info); },
                    QStringLiteral("Data vencimento IRPJ inválida"));
}

void TdmImportacao::LeCSLLAntecipado()
{
    // Splits each month's revenue into two groups with their own base rates and applies 9% to both
    // bases; months are linked only through the quarterly residue.
    VerificaFiscsld(10, true);
    const int regime = Receitas.RegimeTributario();
    std::array<TPeriodoImposto, 13> &p = PeriodosCSLLMensal;
    p[0].Residuo = Receitas.Residuo(QStringLiteral("ResidCSOC"), Info.Ano);
    for (int m = 1; m <= 12; ++m) {
        const TReceitasMes &r = Receitas.Meses[size_t(m)];
        // Under regime 3, Serv16 leaves the first group and joins Serv32 in the second, so it can
        // fall under the higher base rate.
        const Currency g1 = RoundCurrency(2, regime == 3 ? r.Rec16 + r.Rec8 + r.Serv8 : r.Rec16 + r.Rec8 + r.Serv8 + r.Serv16);
        const Currency g2 = RoundCurrency(2, regime == 3 ? r.Serv32 + r.Serv16 : r.Serv32);
        const Currency b1 = Pct(g1, 1200) + r.GanhoCapital + r.RendaVariavel + r.ReceitaFinanceira;
        // Year and month are joined into one number for the comparison: August 2003 is 200308 and
        // keeps 12%, while September 2003 is 200309 and uses 32%.
        const bool high = Info.Ano * 100 + m > 200308 && g2 > Currency();
        const Currency b2 = Pct(g2, high ? 3200 : 1200);
        p[size_t(m)].Base = b1 + b2;
        // Revenue of 100,000 in the first group and 10,000 in the second, at 32%, gives bases of
        // 12,000 and 3,200 and a tax of 1,080 + 288 = 1,368. There is no floor, so the two
        // deductions can make the result negative.
        p[size_t(m)].Valor = Pct(b1, 900, 3) + Pct(b2, 900, 3) - r.CSocCompensar - r.CsllRetido;
        p[size_t(m)].Retido = r.CsllRetido;
        ResiduoTrimestral(p, m);
    }
    const TPeriodoImposto &cur = p[size_t(Info.Mes)];
    TMovimentoImposto item;
    LimpaMovimentoImposto(item);
    item.IMPOSTOID = ImpostoID::CSLLAntecipado;
    item.BASE_CALCULO = cur.Base;
    item.VALOR = cur.Valor;
    item.RESIDUO_ANTERIOR = cur.Residuo;
    item.RETIDO_FONTE = cur.Retido;
    // The due date follows the month itself, while GravaAntecipado sets the period to the end of
    // the quarter.
    GravaAntecipado(item, [&] { return VencimentoCSLLAntecipado(Info.Ano, Info.Mes, Info); },
                    QStringLiteral("Data vencimento Contribuição Social inválida."));
}

} // namespace tarvix
