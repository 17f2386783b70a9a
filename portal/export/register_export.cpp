#include "portal/export/register_export.h"

#include <QCryptographicHash>

#include <memory>

#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_transaction.h"
#include "platform/core/win1252.h"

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

void CollectForced(const TExportSection &section, QList<int> &ids)
{
    const qsizetype id = section.Names.indexOf(QStringLiteral("ID"));
    const qsizetype forced = section.Names.indexOf(QStringLiteral("FORCAR_SENHA"));
    if (id < 0 || forced < 0)
        return;
    for (const QStringList &row : section.Rows) {
        const QString flag = row.at(forced).trimmed();
        if (!flag.isEmpty() && flag != QLatin1String("0"))
            ids << row.at(id).toInt();
    }
}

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
                        "COD_REC_NOVO from CLIENTE_IMPOSTO order by ID"),
         QStringLiteral("+ Cadastro de Impostos de Clientes")},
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

QString ReadOfficeParam(TOrvIBTransaction *transaction, const QString &name)
{
    auto sql = StatementOn(transaction);
    sql->ExecuteProcedure(QStringLiteral("GETPARAMS"),
                          QVariantList{QString(), QString(), QStringLiteral("8"), name.toUpper(), 0, 0});
    return sql->FieldByName(QStringLiteral("VALOR")).AsString();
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
    const QList<TRegisterTable> &tables = RegisterTables();
    for (int i = 0; i < tables.size(); ++i)
        stored_ << ReadOfficeParam(transaction, DigestParam(i)).trimmed().toLower();

    TExportColumnRules rules;
    rules.DecimalSeparator = QLatin1Char(',');
    rules.ClientDocument = true;
    TExportFile file;
    for (int i = 0; i < tables.size(); ++i) {
        TExportColumnRules tableRules = rules;
        if (tables.at(i).Tag == QLatin1String("TARVIX_USUARIO")) {
            tableRules.CipheredColumns = {QStringLiteral("SENHA")};
            tableRules.KeepRows = true;
        }
        auto sql = StatementOn(transaction);
        sql->SetSQL(tables.at(i).Sql);
        sql->ExecQuery();
        const int count = file.AddSection(tables.at(i).Tag, *sql, tableRules);
        sql->Close();
        // The digest is over the section's text with CR line ends (the records as kept).
        const TExportSection &section = file.Sections().last();
        QCryptographicHash md5(QCryptographicHash::Md5);
        md5.addData(section.Head("\r"));
        md5.addData(section.Records);
        const QString digest = QString::fromLatin1(md5.result().toHex());
        digests_ << digest;
        if (SomenteAlterados && stored_.at(i) == digest) {
            file.SetOmitted(tables.at(i).Tag, true);
            counts_ << 0;
            continue;
        }
        counts_ << count;
        if (tables.at(i).Tag == QLatin1String("TARVIX_USUARIO"))
            CollectForced(section, forced_);
    }
    bytes_ = file.Bytes();
}

void TRegisterExport::SaveGzip(const QString &path, const QString &fileName) const
{
    WriteGzipFile(path, bytes_, fileName, QString(), TExportGzipStrategy::HuffmanOnly);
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
