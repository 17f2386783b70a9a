/*
 * Adds branch figures into their head office and writes a run's taxes as rows of origin "I".
 * SalvaImpostosImportados runs the steps in order: ConsolidaFiliais moves amounts between the
 * items in memory, GravaTodos writes the result, and the commit comes last. Both GravaTodos and
 * the single-client save go through ImportedTaxWriter, which matches a client's items with the
 * rows already stored, plans inserts and updates, and only then executes them. The column list,
 * row reader and sort are kept together so that rows read earlier in a run have the form the
 * writer compares.
 */
#include "taxes/items/tax_items.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "framework/data/orv_ib_transaction.h"
#include "platform/core/exception_message.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"

namespace tarvix {

void LimpaMovimentoImposto(TMovimentoImposto &item)
{
    // A whole new value is assigned rather than field by field, so a record reused for the next
    // tax carries nothing over, even in a field added later.
    item = TMovimentoImposto{};
}

bool ImpostoConsolidavel(int impostoId)
{
    switch (impostoId) {
    case 4: case 5: case 6: case 7: case 17: case 18: case 21: case 22:
        return true;
    default:
        return false;
    }
}

// Cuts blanks from the end only: "01  " gives "01", "   " gives an empty text, and leading blanks
// or tabs stay.
QString withoutTrailingBlanks(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    return text.left(n);
}

namespace {

// An empty service code or quota in the item narrows nothing. An item of tax 6 with quota "1"
// matches only rows of quota 1, while one without a quota matches the rows of tax 6 whatever their
// quota. The rate counts only together with a service code.
bool rowMatches(const TLinhaImportada &row, const TMovimentoImposto &m)
{
    if (row.IMPOSTOID != m.IMPOSTOID)
        return false;
    if (!m.CODIGO_SERVICO.isEmpty()
        && (row.CodigoServico != withoutTrailingBlanks(m.CODIGO_SERVICO) || row.Aliquota != m.ALIQUOTA))
        return false;
    if (!m.QUOTA.isEmpty() && row.Quota != withoutTrailingBlanks(m.QUOTA))
        return false;
    return true;
}

// An empty text gives the null date, which bind writes as NULL. A text that is no real date, such
// as "2024/02/30", raises instead, so it cannot pass for "no date".
QDate payLateDate(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy/MM/dd"));
    if (!date.isValid())
        throw Exception(QStringLiteral("Data para pagar em atraso inválida: \"%1\".").arg(text));
    return date;
}

// The three statements of a save, prepared once for every item of a run.
class ImportedTaxWriter {
public:
    explicit ImportedTaxWriter(TOrvIBTransaction *transaction)
    {
        if (!transaction)
            throw Exception(QStringLiteral("Transação não informada para gravar os impostos importados."));
        // The transaction must be running before the statements are prepared on its handle. It is
        // left open here: the caller commits or rolls back.
        if (!transaction->InTransaction())
            transaction->StartTransaction();
        FbTransaction *tr = &transaction->Handle();
        // LeLinhaImportada reads these columns by position from 0, and existingRows binds client,
        // month and year as parameters 0, 1 and 2, so the order in this text matters.
        lookup_.Prepare(tr, QStringLiteral("select ") + ColunasLinhaImportada() + QStringLiteral(
            " from IMPOSTO_DISPONIVEL where CLIENTEID = :CLIENTEID and ORIGEM = 'I' and MESREFERENCIA = :MES "
            "and ANOREFERENCIA = :ANO"));
        insert_.Prepare(tr, QStringLiteral(
            "insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, BASE_CALCULO, "
            "RESIDUO_ANTERIOR, RETIDO_FONTE, VALOR, VALOR_JUROS, VENCIMENTO, PERIODO_APURACAO, ALIQUOTA, "
            "CODIGO_SERVICO, BASE_CALCULO_ACUMULADO, ORIGEM, QUOTA, PAGAR_ATRASADO_ATE, OBS) values (:CLIENTEID, "
            ":IMPOSTOID, :MES, :ANO, :BASE_CALCULO, :RESIDUO_ANTERIOR, :RETIDO_FONTE, :VALOR, :VALOR_JUROS, "
            ":VENCIMENTO, :PERIODO_APURACAO, :ALIQUOTA, :CODIGO_SERVICO, :BASE_CALCULO_ACUMULADO, 'I', :QUOTA, "
            ":PAGAR_ATRASADO_ATE, :OBS)"));
        // By the row's id: only the rows the lookup matched, and never one that is authorised
        // and in an e-Protocol (the lookup decides by the first matching row only).
        update_.Prepare(tr, QStringLiteral(
            "update IMPOSTO_DISPONIVEL set RESIDUO_ANTERIOR = :RESIDUO_ANTERIOR, RETIDO_FONTE = :RETIDO_FONTE, "
            "BASE_CALCULO = :BASE_CALCULO, VALOR = :VALOR, VALOR_JUROS = :VALOR_JUROS, VENCIMENTO = :VENCIMENTO, "
            "ALIQUOTA = :ALIQUOTA, CODIGO_SERVICO = :CODIGO_SERVICO, PERIODO_APURACAO = :PERIODO_APURACAO, "
            "BASE_CALCULO_ACUMULADO = :BASE_CALCULO_ACUMULADO, ORIGEM = 'I', QUOTA = :QUOTA, "
            "PAGAR_ATRASADO_ATE = :PAGAR_ATRASADO_ATE, OBS = :OBS where ID = :ID and ORIGEM = 'I' "
            "and not (coalesce(AUTORIZADO, '') = '1' and coalesce(PROTOCOLOID, 0) > 0)"));
        // The two statements place the shared parameters differently, hence one index set for
        // each.
        insertIdx_ = indexes(insert_);
        updateIdx_ = indexes(update_);
        updateId_ = update_.ParamIndex(QStringLiteral("ID"));
    }

    void Save(const TMovimentoImpostosClientes &client)
    {
        if (client.Movimentos.empty())
            return;
        // Rows read earlier in the run serve once per client and month (a second save of the
        // same month would not see what the first wrote).
        const bool read = client.LinhasLidas.has_value() && saved_.insert({client.ClienteID, client.Ano, client.Mes}).second;
        // When this pass stops halfway, the statements it already ran stay in the transaction. The
        // second pass reads the rows afresh, so it finds those inserts and updates them instead of
        // inserting them twice.
        if (read && apply(client, *client.LinhasLidas, true))
            return;
        std::vector<TLinhaImportada> rows;
        try {
            rows = existingRows(client);
        } catch (const std::exception &e) {
            // The tax is given as 0 because the reading concerns the whole client, not one item.
            throw ETaxSaveError(QStringLiteral("Erro ao ler os impostos importados do cliente %1: %2")
                                    .arg(client.Codigo, ExceptionMessage(e)),
                                client.Codigo, 0);
        }
        apply(client, rows, false);
    }

private:
    // Writes the client's items against `rows`. With rows read earlier (`checkWrites`), an
    // update that finds no row to write stops it (false): the caller reads the rows again and
    // writes every item anew (rows written meanwhile are found and written again alike).
    bool apply(const TMovimentoImpostosClientes &client, const std::vector<TLinhaImportada> &rows, bool checkWrites)
    {
        // Every lookup first, against the table as it stands; then the statements.
        struct Step {
            // Points into client.Movimentos, which must not change until the steps have run.
            const TMovimentoImposto *m;
            std::vector<qint64> updateIds; // empty: insert
        };
        // All items are matched against the same rows. Two items of the same tax with no stored
        // row give two inserts; with one stored row both update it, and the later item's figures
        // remain.
        std::vector<Step> steps;
        steps.reserve(client.Movimentos.size());
        for (const TMovimentoImposto &m : client.Movimentos) {
            const TLinhaImportada *first = nullptr;
            std::vector<qint64> ids;
            for (const TLinhaImportada &row : rows) {
                if (!rowMatches(row, m))
                    continue;
                if (!first)
                    first = &row;
                // Rows come in ID order, so `first` has the lowest ID. With matches 10, 12 and 15,
                // of which only 12 is in an e-Protocol, 10 and 15 are updated. If 10 is the
                // protocolled one, the item gets no step at all and nothing is written for it.
                if (!row.Protocolado)
                    ids.push_back(row.ID);
            }
            if (!first || first->ID <= 0)
                steps.push_back({&m, {}});
            else if (!first->Protocolado)
                steps.push_back({&m, std::move(ids)});
        }
        for (const Step &step : steps) {
            try {
                if (step.updateIds.empty()) {
                    bind(insert_, insertIdx_, client, *step.m);
                    insert_.Execute();
                } else {
                    // Everything but the ID is bound once; the loop changes only the ID for each
                    // matched row.
                    bind(update_, updateIdx_, client, *step.m);
                    for (qint64 id : step.updateIds) {
                        update_.SetInt64(updateId_, id);
                        update_.Execute();
                        if (checkWrites && update_.RowsAffected() == 0)
                            return false;
                    }
                }
            } catch (const std::exception &e) {
                throw ETaxSaveError(QStringLiteral("Erro ao gravar o imposto %1 do cliente %2 (%3/%4): %5")
                                        .arg(step.m->IMPOSTOID)
                                        .arg(client.Codigo)
                                        .arg(client.Mes, 2, 10, QLatin1Char('0'))
                                        .arg(client.Ano)
                                        .arg(ExceptionMessage(e)),
                                    client.Codigo, step.m->IMPOSTOID);
            }
        }
        return true;
    }

    // Parameter positions, looked up once.
    struct Idx {
        int clienteId, impostoId, mes, ano, base, residuo, retido, valor, juros, vencimento, periodo, aliquota,
            codigoServico, baseAcumulada, quota, pagarAte, obs;
    };

    static Idx indexes(const FbStatement &st)
    {
        auto at = [&st](const char *name) { return st.ParamIndex(QString::fromLatin1(name)); };
        // Idx is filled by position and its members are all int, so these names must follow the
        // order of its declaration: a swap would compile and send values to the wrong columns.
        return Idx{at("CLIENTEID"), at("IMPOSTOID"), at("MES"), at("ANO"), at("BASE_CALCULO"),
                   at("RESIDUO_ANTERIOR"), at("RETIDO_FONTE"), at("VALOR"), at("VALOR_JUROS"), at("VENCIMENTO"),
                   at("PERIODO_APURACAO"), at("ALIQUOTA"), at("CODIGO_SERVICO"), at("BASE_CALCULO_ACUMULADO"),
                   at("QUOTA"), at("PAGAR_ATRASADO_ATE"), at("OBS")};
    }

    static void bind(FbStatement &st, const Idx &ix, const TMovimentoImpostosClientes &client,
                     const TMovimentoImposto &m)
    {
        // Parsed before anything is bound; a bad text leaves through apply's handler, which names
        // the client and the tax.
        const QDate payLate = payLateDate(m.PAGAR_ATRASADO_ATE);
        // These four belong to the insert only. The update finds its row by ID and has no such
        // parameters, so their positions are negative there and are skipped.
        if (ix.clienteId >= 0) st.SetInt64(ix.clienteId, client.ClienteID);
        if (ix.impostoId >= 0) st.SetInt64(ix.impostoId, m.IMPOSTOID);
        if (ix.mes >= 0) st.SetInt64(ix.mes, client.Mes);
        if (ix.ano >= 0) st.SetInt64(ix.ano, client.Ano);
        st.SetCurrency(ix.base, m.BASE_CALCULO);
        st.SetCurrency(ix.residuo, m.RESIDUO_ANTERIOR);
        st.SetCurrency(ix.retido, m.RETIDO_FONTE);
        st.SetCurrency(ix.valor, m.VALOR);
        st.SetCurrency(ix.juros, m.VALOR_JUROS);
        st.SetDate(ix.vencimento, m.VENCIMENTO);
        st.SetDate(ix.periodo, m.PERIODO_APURACAO);
        st.SetCurrency(ix.aliquota, m.ALIQUOTA);
        st.SetString(ix.codigoServico, m.CODIGO_SERVICO.left(10));
        st.SetCurrency(ix.baseAcumulada, m.BASE_CALCULO_ACUMULADO);
        st.SetString(ix.quota, m.QUOTA.left(1));
        if (payLate.isValid())
            st.SetDate(ix.pagarAte, payLate);
        else
            st.SetNull(ix.pagarAte);
        st.SetString(ix.obs, m.OBS.left(240));
    }

    std::vector<TLinhaImportada> existingRows(const TMovimentoImpostosClientes &client)
    {
        lookup_.SetInt64(0, client.ClienteID);
        lookup_.SetInt64(1, client.Mes);
        lookup_.SetInt64(2, client.Ano);
        lookup_.Execute();
        std::vector<TLinhaImportada> rows;
        while (lookup_.Fetch())
            rows.push_back(LeLinhaImportada(lookup_, 0));
        // Closed so that the same prepared statement can run for the next client.
        lookup_.Close();
        // In ID order, sorted here: an "order by ID" would make the engine walk the whole primary
        // key index instead of IDX_IPD_CLIENTE_REF, for every client.
        OrdenaLinhasImportadas(rows);
        return rows;
    }

    FbStatement lookup_, insert_, update_;
    std::set<std::tuple<qint32, qint32, qint32>> saved_; // client, year, month saved from rows read earlier
    Idx insertIdx_{}, updateIdx_{};
    int updateId_ = -1;
};

} // namespace

void TMovimentoImpostosClientes::GravaMovimentosImportados()
{
    // Tested before the writer is built, because its constructor would start a transaction for
    // nothing.
    if (Movimentos.empty())
        return;
    ImportedTaxWriter writer(Transacao);
    writer.Save(*this);
}

void TClientes::Adiciona(TMovimentoImpostosClientes *item)
{
    // The pointer must come from `new` and be added only once, since a unique_ptr deletes it with
    // the list.
    itens_.emplace_back(item);
}

TMovimentoImpostosClientes *TClientes::Item(int i) const
{
    if (i < 0 || i >= Quantidade())
        return nullptr;
    return itens_[size_t(i)].get();
}

QList<TMovimentoImposto> TClientes::CopiaMovimentos(int i) const
{
    QList<TMovimentoImposto> copies;
    if (const TMovimentoImpostosClientes *item = Item(i))
        for (const TMovimentoImposto &m : item->Movimentos)
            copies.append(m);
    return copies;
}

// Moves amounts: a head with 100,00 and a branch with 40,00 of the same tax and quota end as
// 140,00 in the head and no record in the branch. A tax the head does not have stays with the
// branch and is saved there.
void TClientes::ConsolidaFiliais()
{
    for (const auto &head : itens_) {
        // An empty root belongs to no company group.
        if (!head->ConsolidarMatFil || head->RaizCNPJ.isEmpty())
            continue;
        for (const auto &branch : itens_) {
            if (branch.get() == head.get() || branch->RaizCNPJ != head->RaizCNPJ || branch->Ano != head->Ano
                || branch->Mes != head->Mes || branch->ClienteID == head->ClienteID)
                continue;
            // `r` stays valid through the erase below, which acts on another item's vector.
            for (TMovimentoImposto &r : head->Movimentos) {
                auto &b = branch->Movimentos;
                auto s = std::find_if(b.begin(), b.end(), [&r](const TMovimentoImposto &x) {
                    return x.IMPOSTOID == r.IMPOSTOID && x.QUOTA == r.QUOTA;
                });
                if (s == b.end() || !ImpostoConsolidavel(r.IMPOSTOID))
                    continue;
                r.BASE_CALCULO += s->BASE_CALCULO;
                r.VALOR_JUROS += s->VALOR_JUROS;
                r.RESIDUO_ANTERIOR += s->RESIDUO_ANTERIOR;
                r.RETIDO_FONTE += s->RETIDO_FONTE;
                r.VALOR += s->VALOR;
                // Removing the record keeps it from being saved for the branch too, or added again
                // by another head of the same root.
                b.erase(s);
            }
        }
    }
}

void TClientes::GravaTodos()
{
    // With no tax in any item no writer is built, so no transaction is started and AoGravarCliente
    // is not called.
    bool any = false;
    for (const auto &item : itens_)
        any = any || !item->Movimentos.empty();
    if (!any)
        return;
    ImportedTaxWriter writer(Transacao);
    for (const auto &item : itens_) {
        item->Transacao = Transacao;
        writer.Save(*item);
        if (AoGravarCliente)
            AoGravarCliente();
    }
}

bool SalvaImpostosImportados(TClientes &clientes, const std::function<void(const QString &)> &log)
{
    try {
        clientes.ConsolidaFiliais();
        clientes.GravaTodos();
        // A run without taxes may have started no transaction, hence the test. One already active,
        // for instance from earlier reads, is committed here too.
        if (clientes.Transacao && clientes.Transacao->InTransaction())
            clientes.Transacao->Commit();
        return true;
    } catch (const std::exception &e) {
        // The rollback gets its own handler so that its failure, likely when the connection is
        // lost, does not replace the first error. The merge done in memory is not undone.
        try {
            if (clientes.Transacao && clientes.Transacao->InTransaction())
                clientes.Transacao->Rollback();
        } catch (const std::exception &) {
            // The refusal below is what the user needs to read.
        }
        if (log)
            log(QStringLiteral("Importação desfeita, nenhum imposto foi gravado. ") + ExceptionMessage(e));
        return false;
    }
}

QString ColunasLinhaImportada()
{
    return QStringLiteral("ID, IMPOSTOID, AUTORIZADO, PROTOCOLOID, CODIGO_SERVICO, ALIQUOTA, QUOTA");
}

TLinhaImportada LeLinhaImportada(const FbStatement &st, int first)
{
    TLinhaImportada row;
    row.ID = st.AsInt64(first);
    row.IMPOSTOID = int(st.AsInt64(first + 1));
    // Both conditions are needed: an authorised row without a protocol can still be rewritten. The
    // trim accepts a "1" padded with blanks.
    row.Protocolado = st.AsString(first + 2).trimmed() == QLatin1String("1") && st.AsInt64(first + 3) > 0;
    row.CodigoServico = withoutTrailingBlanks(st.AsString(first + 4));
    // A NULL rate reads as zero, so it equals the rate of an item that has none.
    row.Aliquota = st.IsNull(first + 5) ? Currency() : st.AsCurrency(first + 5);
    row.Quota = withoutTrailingBlanks(st.AsString(first + 6));
    return row;
}

// The save takes the first match as the lowest ID, so rows supplied through LinhasLidas need this
// order as well.
void OrdenaLinhasImportadas(std::vector<TLinhaImportada> &rows)
{
    std::sort(rows.begin(), rows.end(), [](const TLinhaImportada &a, const TLinhaImportada &b) { return a.ID < b.ID; });
}

} // namespace tarvix
