/*
 * Sums the withheld taxes of service invoices into rows a user can tick, and writes the ticked
 * rows as authorised taxes. CarregaArquivo reads the file, loads the holidays and passes the
 * invoices to CarregaNotas, which fills DATA; Importa then picks rows of DATA by their ID. The two
 * halves meet in CUSTOM_RETENCAO: Importa records there which invoice went into which tax, and the
 * next load looks it up to tell old invoices from new ones. Each half runs in a transaction of its
 * own and changes DATA's rows only after the commit.
 */
#include "taxes/withheld/dm_contrato106.h"

#include <QFile>

#include "framework/data/orv_ib_database.h"
#include "framework/data/transaction_params.h"
#include "platform/core/exceptions.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "registry/core/movement_import.h"
#include "taxes/calendar/due_dates.h"
#include "taxes/withheld/nfse_file.h"

namespace tarvix {

// The earlier import is tested first, so a row imported before shows that remark even when its
// client is no longer found.
QString TRetencaoSoma::Observacao() const
{
    if (IMPOSTO_DISPONIVELID > 0)
        return QStringLiteral("Já foi importado, não irá importar novamente.");
    if (CLIENTEID != 0)
        return QString();
    return QStringLiteral("Cliente não existe ou não autorizado.");
}

bool TRetencaoSoma::PodeMarcar() const
{
    // The minimum is 1000 with two decimals, 10.00: a sum of 9.99 cannot be ticked, 10.00 can.
    return CLIENTEID > 0 && IMPOSTO_DISPONIVELID == 0 && VALOR >= Currency::FromScaled(1000, 2);
}

TdmContrato106::TdmContrato106(TOrvIBDatabase *database) : database_(database) {}

void TdmContrato106::CarregaArquivo(const QString &fileName)
{
    // Cleared before the file is opened, so a failed load does not leave the previous file's rows
    // on view.
    DATA.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(fileName, file.errorString()));
    const QList<TNFSeData> notas = LeNotasNFSe(LeLinhasArquivoNFSe(file, fileName));
    // The holidays must be loaded before the sums are made, because CarregaNotas moves each due
    // date back to a working day.
    CarregaFeriados(database_);
    CarregaNotas(notas);
}

namespace {

QDate lastDayOfMonth(const QDate &d)
{
    return QDate(d.year(), d.month(), d.daysInMonth());
}

// The earlier import of an invoice for one kind, or 0.
class WithheldLookups {
public:
    // The three selects are prepared once and run again for every invoice. They belong to the
    // transaction, so this object must not outlive it.
    explicit WithheldLookups(FbTransaction *tr)
    {
        // The test for > 0 matters because Importa writes 0 in the column of the other kind: an
        // invoice recorded with IRRF 0 and PCC 57 counts as imported for PCC and still as new for
        // IRRF.
        irrf_.Prepare(tr, QStringLiteral("select first 1 IRRF_IMPOSTO_DISPONIVELID from CUSTOM_RETENCAO "
                                         "where NUMERO_NFSE = :NUMERO_NFSE and IRRF_IMPOSTO_DISPONIVELID > 0"));
        pcc_.Prepare(tr, QStringLiteral("select first 1 PCC_IMPOSTO_DISPONIVELID from CUSTOM_RETENCAO "
                                        "where NUMERO_NFSE = :NUMERO_NFSE and PCC_IMPOSTO_DISPONIVELID > 0"));
        // The whole document is compared, not its root; when several released clients share it,
        // the lowest ID wins.
        client_.Prepare(tr, QStringLiteral("select first 1 ID from CLIENTE where CNPJ_CPF = :DOCUMENTO "
                                           "and IMPORTAR_DADOS = '1' order by ID"));
    }
    int Imported(bool irrf, const QString &numero)
    {
        bool ok = false;
        const int n = numero.toInt(&ok);
        if (!ok)
            return 0;
        FbStatement &st = irrf ? irrf_ : pcc_;
        st.SetInt64(0, n);
        return firstInt(st);
    }
    int Client(const QString &documento)
    {
        client_.SetString(0, documento);
        return firstInt(client_);
    }

private:
    static int firstInt(FbStatement &st)
    {
        st.Execute();
        const int value = st.Fetch() ? int(st.AsInt64(0)) : 0;
        // Closed after each read so that the same statement can be executed again for the next
        // invoice.
        st.Close();
        return value;
    }
    FbStatement irrf_, pcc_, client_;
};

} // namespace

void TdmContrato106::CarregaNotas(const QList<TNFSeData> &notas)
{
    DATA.clear();
    FbTransaction tr(&database_->Attachment(), ReadCommittedParams());
    tr.Start();
    QList<TRetencaoSoma> rows;
    try {
        WithheldLookups lookups(&tr);
        TInfoImportMov saoPaulo;
        saoPaulo.UF = QStringLiteral("SP");
        saoPaulo.Cidade = QStringLiteral("SÃO PAULO");
        auto add = [&](const TNFSeData &n) {
            const int cliente = lookups.Client(n.Documento);
            for (bool irrf : {true, false}) {
                const QString tipo = irrf ? QStringLiteral("IRRF") : QStringLiteral("PCC");
                // IRRF goes by the month of issue and PCC by the month of Vencimento. An invoice
                // issued on 20/01/2024 with Vencimento 10/02/2024 gives an IRRF row for 31/01/2024
                // and a PCC row for 29/02/2024.
                const QDate periodo = lastDayOfMonth(irrf ? n.Emissao : n.Vencimento);
                const int earlier = lookups.Imported(irrf, n.NumeroNFSe);
                const QString doc = n.Documento.left(8);
                // Invoices imported before sum apart from new ones: a new invoice is never
                // hidden behind an old one, an old one never imported twice.
                auto same = [&](const TRetencaoSoma &r) {
                    return r.DOC == doc && r.TIPO_DARF == tipo && r.PERIODO_APURACAO == periodo
                           && (r.IMPOSTO_DISPONIVELID > 0) == (earlier > 0);
                };
                // A zero amount still makes or joins a row; PodeMarcar keeps a row that sums to
                // less than the minimum from being ticked.
                const Currency amount = irrf ? n.ValorIRRF : n.ValorPCC;
                auto it = std::find_if(rows.begin(), rows.end(), same);
                if (it != rows.end()) {
                    it->Notas << n.NumeroNFSe;
                    it->VALOR += amount;
                    continue;
                }
                TRetencaoSoma r;
                r.ID = int(rows.size()) + 1;
                r.TIPO_DARF = tipo;
                r.CLIENTEID = cliente;
                r.DOCUMENTO = n.Documento;
                r.DOC = doc;
                r.RAZAOSOCIAL = n.RazaoSocial.left(50);
                r.PERIODO_APURACAO = periodo;
                r.FATO_GERADOR = lastDayOfMonth(n.Emissao);
                // Only the month and year of this date are used: 31/01/2024 moves to 29/02/2024,
                // and the due date starts from 20/02/2024 before it is moved back for São Paulo.
                const QDate next = periodo.addMonths(1);
                r.VENCIMENTO = DiaUtilAnterior(saoPaulo, QDate(next.year(), next.month(), 20));
                r.VALOR = amount;
                r.IMPOSTO_DISPONIVELID = earlier;
                r.Notas << n.NumeroNFSe;
                rows.append(r);
            }
        };
        // Head offices go first because a row keeps the client, document and name of the invoice
        // that opened it; the later ones only add their number and amount.
        for (const TNFSeData &n : notas)
            if (n.Matriz())
                add(n);
        for (const TNFSeData &n : notas)
            if (!n.Matriz())
                add(n);
    } catch (...) {
        tr.Rollback();
        throw;
    }
    tr.Commit();
    // DATA is filled only here, so an error on the way leaves it empty.
    DATA = rows;
}

int TdmContrato106::Importa(const QList<int> &ids, int usuarioId)
{
    FbTransaction tr(&database_->Attachment(), ReadCommittedParams());
    tr.Start();
    int written = 0;
    QList<QPair<int, int>> marks; // DATA index, new id
    try {
        FbStatement st(&tr);
        auto taxId = [&st](const char *code) {
            st.Prepare(QStringLiteral("select first 1 ID from IMPOSTO where CODIGO_RECEITA = :CODIGO order by ID"));
            st.SetString(0, QString::fromLatin1(code));
            st.Execute();
            const int id = st.Fetch() ? int(st.AsInt64(0)) : 0;
            st.Close();
            return id;
        };
        const int irrfId = taxId("1708");
        const int pccId = taxId("5952");
        // Both taxes are required before anything is written, even when the ticked rows are all of
        // one kind.
        if (irrfId == 0 || pccId == 0)
            throw Exception(QStringLiteral("Não foram encontrados os impostos IRRF e PCC."));
        st.Prepare(QStringLiteral("select first 1 trim(RAZAO_SOCIAL) from DADOS_EMPRESA order by ID"));
        st.Execute();
        const QString office = st.Fetch() ? st.AsString(0) : QString();
        st.Close();

        FbStatement newId(&tr), insert(&tr), retencao(&tr);
        newId.Prepare(QStringLiteral("select gen_id(GEN_IMPOSTO_DISPONIVEL_ID, 1) from RDB$DATABASE"));
        // Parameters are set by position from 0. The literals '1' and 'I' take no position, so
        // USUARIOID is 8 and OBS is 9.
        insert.Prepare(QStringLiteral(
            "insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, VENCIMENTO, "
            "PERIODO_APURACAO, AUTORIZADO, ORIGEM, USUARIOID, OBS) values (:ID, :CLIENTEID, :IMPOSTOID, :MES, :ANO, "
            ":VALOR, :VENCIMENTO, :PERIODO_APURACAO, '1', 'I', :USUARIOID, :OBS)"));
        retencao.Prepare(QStringLiteral(
            "insert into CUSTOM_RETENCAO (NUMERO_NFSE, IRRF_IMPOSTO_DISPONIVELID, PCC_IMPOSTO_DISPONIVELID) "
            "values (:NUMERO_NFSE, :IRRF_IMPOSTO_DISPONIVELID, :PCC_IMPOSTO_DISPONIVELID)"));
        for (int id : ids) {
            const qsizetype at = std::find_if(DATA.cbegin(), DATA.cend(), [id](const TRetencaoSoma &r) {
                                     return r.ID == id;
                                 }) - DATA.cbegin();
            // An ID not in DATA, or a row that may not be ticked, is passed over without an error
            // and left out of the count.
            if (at >= DATA.size() || !DATA.at(at).PodeMarcar())
                continue;
            const TRetencaoSoma &r = DATA.at(at);
            const bool irrf = r.TIPO_DARF == QLatin1String("IRRF");
            // The number is drawn before the insert because the CUSTOM_RETENCAO rows need it too.
            // Firebird does not take generator values back on a rollback, so a failed import
            // leaves a gap.
            newId.Execute();
            newId.Fetch();
            const qint64 newTaxId = newId.AsInt64(0);
            newId.Close();
            QString obs = QStringLiteral("NFSe(s): ") + r.Notas.join(QLatin1Char('/'));
            if (!office.isEmpty())
                obs += QLatin1Char(' ') + office;
            obs += QLatin1Char(' ') + r.FATO_GERADOR.toString(QStringLiteral("MM/yyyy"));
            // 232 characters, a space and the 7 of "01/2024" make exactly 240.
            if (obs.size() > 240) // the invoices are all in CUSTOM_RETENCAO; the remark keeps the month
                obs = obs.left(240 - 8) + QLatin1Char(' ') + r.FATO_GERADOR.toString(QStringLiteral("MM/yyyy"));
            insert.SetInt64(0, newTaxId);
            insert.SetInt64(1, r.CLIENTEID);
            insert.SetInt64(2, irrf ? irrfId : pccId);
            insert.SetInt64(3, r.PERIODO_APURACAO.month());
            insert.SetInt64(4, r.PERIODO_APURACAO.year());
            insert.SetCurrency(5, r.VALOR);
            insert.SetDate(6, r.VENCIMENTO);
            insert.SetDate(7, r.PERIODO_APURACAO);
            insert.SetInt64(8, usuarioId);
            insert.SetString(9, obs);
            insert.Execute();
            for (const QString &numero : r.Notas) {
                bool ok = false;
                const int n = numero.toInt(&ok);
                retencao.SetInt64(0, ok ? n : 0);
                retencao.SetInt64(1, irrf ? newTaxId : 0);
                retencao.SetInt64(2, irrf ? 0 : newTaxId);
                retencao.Execute();
            }
            marks.append({int(at), int(newTaxId)});
            ++written;
        }
        tr.Commit();
    } catch (...) {
        tr.Rollback();
        throw;
    }
    // Marked only after the commit, so a failed import leaves the rows free to be tried again;
    // once marked, PodeMarcar refuses them.
    for (const auto &m : marks)
        DATA[m.first].IMPOSTO_DISPONIVELID = m.second;
    return written;
}

} // namespace tarvix
