#include "portal/export/register_export.h"

#include "portal/export/export_stream.h"
#include "portal/export/key_slots.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_transaction.h"
#include "platform/core/win1252.h"
#include "platform/fb/fb_grouped_rows.h"
#include "platform/fb/fb_statement.h"
#include "registry/attachments/gzip_compressor.h"

namespace tarvix {

namespace {

std::unique_ptr<TCmIBSQL> StatementOn(TOrvIBTransaction *transaction)
{
    auto sql = std::make_unique<TCmIBSQL>();
    sql->SetDatabase(transaction->DefaultDatabase());
    sql->SetTransaction(transaction);
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    return sql;
}

// Rows are handed to the stream in batches of about this size.
constexpr qsizetype kRowBatchBytes = 32 * 1024;

void CollectForced(const QStringList &names, const QList<QStringList> &rows, QList<int> &ids)
{
    const qsizetype id = names.indexOf(QStringLiteral("ID"));
    const qsizetype forced = names.indexOf(QStringLiteral("FORCAR_SENHA"));
    if (id < 0 || forced < 0)
        return;
    for (const QStringList &row : rows) {
        const QString flag = row.at(forced).trimmed();
        if (!flag.isEmpty() && flag != QLatin1String("0"))
            ids << row.at(id).toInt();
    }
}

// A register table's query on the export's snapshot, read several rows per fetch when the
// table asks for it and its columns allow, and the formatter of its rows.
struct TableQuery {
    std::unique_ptr<TCmIBSQL> sql;
    std::unique_ptr<TExportRowFormatter> formatter;
    int width = 0; // grouped rows: the select's columns; 0 for one row per fetch
};

TableQuery OpenTable(TOrvIBTransaction *snapshot, const TRegisterTable &table, const QString &text,
                     const TExportColumnRules &rules)
{
    TableQuery query;
    query.sql = StatementOn(snapshot);
    query.sql->SetSQL(text);
    FbGroupedRows grouped;
    if (table.RowsPerFetch > 1) {
        query.sql->Prepare();
        grouped = GroupedRows(query.sql->Statement(), table.RowsPerFetch);
        if (!grouped.Sql.isEmpty()) {
            query.sql->SetParamCheck(false); // the block's own ":variables"
            query.sql->SetSQL(grouped.Sql);
            query.width = grouped.Width();
        }
    }
    query.sql->ExecQuery();
    query.formatter = std::make_unique<TExportRowFormatter>(table.Tag, *query.sql, rules,
                                                            grouped.Sql.isEmpty() ? nullptr : &grouped);
    return query;
}

// The IDs (the select's first column) of the rows fetched so far, watched: out of ID order,
// the stream puts them in their slots as they come, while they fit slots.
class TRowIds {
public:
    // Takes the IDs of the rows the current fetched row carries; false at the first one out of
    // order that leaves them too sparse for slots.
    bool Placeable(const FbStatement &statement, int width)
    {
        const int rows = width ? int(statement.AsInt64(0)) : 1;
        for (int r = 0; r < rows; ++r) {
            const qint64 id = statement.AsInt64(width ? 1 + r * width : 0);
            if (seen_ == 0)
                low_ = high_ = id;
            else if (id < last_)
                outOfOrder_ = true;
            low_ = std::min(low_, id);
            high_ = std::max(high_, id);
            last_ = id;
            ++seen_;
            if (outOfOrder_ && !TKeySlots::Fit(high_ - low_ + 1, seen_))
                return false;
        }
        return true;
    }
    qint64 Seen() const { return seen_; }

private:
    qint64 last_ = 0, low_ = 0, high_ = 0;
    qint64 seen_ = 0;
    bool outOfOrder_ = false;
};

} // namespace

const QList<TRegisterTable> &RegisterTables()
{
    static const QList<TRegisterTable> tables = {
        {QStringLiteral("CLIENTE"),
         QStringLiteral("select ID as CLIENTE_ID,  TIPOPESSOA, NOME as RAZAOSOCIAL,  CNPJ_CPF as CNPJ,  IE_RG as "
                        "INSCRICAOESTADUAL,   CAE,  ENDERECO,  NUMERO,  COMPLEMENTO,  BAIRRO,  CIDADE,  UF as ESTADO,  "
                        "CEP,  TEL_DDD as DDD, TEL as TELEFONE,  CODIGO as CONTMATIC_APELIDO,  IMPORTAR_DADOS,  CCM,  "
                        "CODIGO_GRUPO_CAE as CODIGO_RECOLHIMENTO,  CODIGO_GRUPO_ISS,  CI, UTILIZA_QUOTA, EMAIL, "
                        "APONTAMENTO_UTILIZA, APONTAMENTO_INICIO, APONTAMENTO_DIA_LIMITE, APONTAMENTO_DIA_NOTIFICACAO "
                        "from CLIENTE order by ID"),
         QStringLiteral("+ Cadastro Clientes")},
        {QStringLiteral("IMPOSTO"),
         QStringLiteral("select   ID as IMPOSTO_ID,  TITULO,  GRUPO,  GUIA,  CODIGO_RECEITA,  MES1,  MES2,  MES3,  "
                        "MES4, MES5,  MES6,  MES7,  MES8,  MES9,  MES10,  MES11,  MES12, AUTORIZA_CALCULO from IMPOSTO "
                        "order by ID"),
         QStringLiteral("+ Cadastro Impostos")},
        {QStringLiteral("CLIENTE_IMPOSTO"),
         QStringLiteral("select  ID as CLIENTE_IMPOSTO_ID,  CLIENTEID as CLIENTE_ID,  IMPOSTOID as IMPOSTO_ID, "
                        "COD_REC_NOVO from CLIENTE_IMPOSTO"),
         QStringLiteral("+ Cadastro de Impostos de Clientes"), 8, true},
        {QStringLiteral("TARVIX_USUARIO"), QStringLiteral("select * from TARVIX_USUARIO order by ID"),
         QStringLiteral("+ Cadastro de Usuários [")},
        {QStringLiteral("USUARIO"),
         QStringLiteral("select ID as USUARIO_ID, USUARIO, SENHA, PRIMEIRO_NOME, ULTIMO_NOME, EMAIL from USUARIO "
                        "order by ID"),
         QStringLiteral("+ Cadastro de Usuários Tarvix")},
        {QStringLiteral("TARVIX_ROTINA"), QStringLiteral("select * from TARVIX_ROTINA order by ID"),
         QStringLiteral("+ Cadastro de Permissões")},
        {QStringLiteral("TARVIX_USUARIO_ROTINA"), QStringLiteral("select * from TARVIX_USUARIO_ROTINA order by ID"),
         QStringLiteral("+ Cadastro de Permissão de Usuários")},
        {QStringLiteral("EVENTO_FOLHA"), QStringLiteral("select * from EVENTO_FOLHA order by ID"),
         QStringLiteral("+ Eventos Movimento Folha")},
        {QStringLiteral("FERIADO"), QStringLiteral("select ID, DATA, TIPO, UF, CIDADE from FERIADO order by ID"),
         QStringLiteral("+ Cadastro Feriados")},
    };
    return tables;
}

QStringList ReadOfficeParams(TOrvIBTransaction *transaction, const QStringList &names)
{
    // One call of the engine for them all: a block that runs the procedure once per name, the
    // names bound as values.
    if (names.isEmpty())
        return {};
    QStringList inputs, outputs, calls;
    for (int i = 1; i <= names.size(); ++i) {
        inputs << QStringLiteral("N%1 varchar(20) = :N%1").arg(i);
        outputs << QStringLiteral("V%1 varchar(100)").arg(i);
        calls << QStringLiteral("execute procedure GETPARAMS('', '', '8', :N%1, 0, 0) returning_values :V%1;").arg(i);
    }
    auto sql = StatementOn(transaction);
    sql->SetSQL(QStringLiteral("execute block (") + inputs.join(QStringLiteral(", ")) + QStringLiteral(")\nreturns (") +
                outputs.join(QStringLiteral(", ")) + QStringLiteral(")\nas\nbegin\n") + calls.join(QLatin1Char('\n')) +
                QStringLiteral("\nsuspend;\nend"));
    for (int i = 0; i < names.size(); ++i)
        sql->ParamByName(QStringLiteral("N%1").arg(i + 1)).SetAsString(names.at(i).toUpper());
    sql->ExecQuery();
    QStringList values;
    for (int i = 0; i < names.size(); ++i)
        values << sql->Fields(i).AsString();
    return values;
}

void WriteOfficeParam(TOrvIBTransaction *transaction, const QString &name, const QString &value)
{
    auto sql = StatementOn(transaction);
    sql->ExecuteProcedure(QStringLiteral("SETPARAMS"),
                          QVariantList{QString(), QString(), QStringLiteral("8"), name.toUpper(), 0, 0, value});
}

void TRegisterExport::Build(TOrvIBTransaction *transaction)
{
    counts_.clear();
    digests_.clear();
    stored_.clear();
    forced_.clear();
    packed_.clear();
    const QList<TRegisterTable> &tables = RegisterTables();
    // Only an export of the changed tables compares digests; a whole one spares the engine
    // the parameters' block (about a millisecond, on the export's single reading path).
    if (SomenteAlterados) {
        QStringList params;
        for (int i = 0; i < tables.size(); ++i)
            params << DigestParam(i);
        for (const QString &digest : ReadOfficeParams(transaction, params))
            stored_ << digest.trimmed().toLower();
    } else if (!transaction->InTransaction()) {
        transaction->StartTransaction(); // as the read leaves it, for the caller's commit
    }

    // The nine tables are read in one snapshot of their own, so that the file is consistent
    // whatever other workstations commit meanwhile; this thread fetches the rows while the
    // stream formats, digests and compresses the batches already fetched on its own thread.
    TOrvIBTransaction snapshot;
    snapshot.SetDefaultDatabase(transaction->DefaultDatabase());
    snapshot.SetParams({QStringLiteral("read"), QStringLiteral("concurrency"), QStringLiteral("nowait")});
    snapshot.StartTransaction();
    // The portal users' values are kept by the stream's thread: the list outlives the stream.
    QList<QStringList> users;
    TExportStream stream(TExportFile().FirstLine(), GzipName, TExportGzipStrategy::HuffmanOnly);
    TExportColumnRules rules;
    rules.DecimalSeparator = QLatin1Char(',');
    rules.ClientDocument = true;
    QStringList userNames;
    int usersTable = -1;
    for (int i = 0; i < tables.size(); ++i) {
        const TRegisterTable &table = tables.at(i);
        TExportColumnRules tableRules = rules;
        const bool portalUsers = table.Tag == QLatin1String("TARVIX_USUARIO");
        if (portalUsers) {
            tableRules.CipheredColumns = {QStringLiteral("SENHA")};
            usersTable = i;
        }
        TableQuery query = OpenTable(&snapshot, table, table.Sql, tableRules);
        if (portalUsers)
            userNames = query.formatter->Names();
        TExportSection head;
        head.Tag = table.Tag;
        head.Names = query.formatter->Names();
        head.Count = 1;
        // The digest is over the section's text with CR line ends (the records as kept).
        stream.BeginSection(head.Head("\r"), SomenteAlterados ? stored_.at(i) : QString(), std::move(query.formatter),
                            portalUsers ? &users : nullptr, table.IdOrderHere);
        // This thread only fetches and copies; the stream formats. A table read in its own
        // order is watched: out of ID order, the stream puts the rows in ID order as they come;
        // with IDs too sparse for that, early on it is read again in ID order, later the
        // stream sorts what it was given.
        bool watchOrder = table.IdOrderHere;
        TRowIds ids;
        QByteArray rows;
        while (!query.sql->Eof()) {
            const FbStatement &statement = query.sql->Statement();
            if (watchOrder && !ids.Placeable(statement, query.width)) {
                watchOrder = false;
                if (ids.Seen() <= RereadOutOfOrderBelow) {
                    query.sql->Close();
                    query = OpenTable(&snapshot, table, table.Sql + QStringLiteral(" order by ID"), tableRules);
                    stream.RestartSection(std::move(query.formatter));
                    rows.resize(0);
                    continue;
                }
            }
            if (rows.isEmpty()) {
                rows = stream.SpareRows();
                rows.reserve(kRowBatchBytes + statement.RowBytes().size());
            }
            rows.append(statement.RowBytes());
            if (rows.size() >= kRowBatchBytes)
                stream.Rows(std::exchange(rows, QByteArray()));
            query.sql->Next();
        }
        stream.Rows(std::move(rows));
        stream.EndSection();
        query.sql->Close();
    }
    snapshot.Commit();
    TExportStream::Result file = stream.Finish();
    for (int i = 0; i < tables.size(); ++i) {
        counts_ << (file.LeftOut.at(i) ? 0 : file.Counts.at(i));
        if (i == usersTable && !file.LeftOut.at(i))
            CollectForced(userNames, users, forced_);
    }
    digests_ = file.Digests;
    bytes_.clear();
    packed_ = std::move(file.Packed);
    packedName_ = GzipName;
}

const QByteArray &TRegisterExport::Bytes() const
{
    if (bytes_.isEmpty() && !packed_.isEmpty())
        bytes_ = TGzipCompressor::Decompress(packed_);
    return bytes_;
}

void TRegisterExport::SaveGzip(const QString &path, const QString &fileName) const
{
    // The copy compressed while reading serves when it carries the same name.
    if (!packed_.isEmpty() && packedName_ == fileName)
        WritePackedFile(path, packed_);
    else
        WriteGzipFile(path, Bytes(), fileName, QString(), TExportGzipStrategy::HuffmanOnly);
}

void TRegisterExport::StoreAccepted(TOrvIBTransaction *transaction) const
{
    for (int i = 0; i < digests_.size(); ++i)
        WriteOfficeParam(transaction, DigestParam(i), digests_.at(i));
    auto sql = StatementOn(transaction);
    sql->SetSQL(QStringLiteral("update TARVIX_USUARIO set FORCAR_SENHA = '0' where ID = :ID"));
    for (int id : forced_) {
        sql->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        sql->ExecQuery();
    }
}

} // namespace tarvix
