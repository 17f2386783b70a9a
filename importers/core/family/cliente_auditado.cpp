#include "importers/core/family/cliente_auditado.h"

#include <QDate>
#include <QRegularExpression>

#include "framework/data/cm_ibsql.h"
#include "framework/data/sql_values.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/util/orvexception.h"
#include "importers/core/family/importer_family.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"

namespace tarvix {

namespace {

bool Numerica(const QString &name)
{
    return name == QLatin1String("TIPOPESSOA") || name == QLatin1String("DESATIVACAO_PORID");
}
bool Data(const QString &name) { return name == QLatin1String("DESATIVACAO_DATA"); }
TFieldType Tipo(const QString &name) { return Numerica(name) ? ftInteger : Data(name) ? ftDate : ftString; }

} // namespace

TClienteAuditado::TClienteAuditado(TOrvIBDatabase *database, TOrvIBTransaction *transaction, const QStringList &colunas,
                                   const QString &formulario)
    : database_(database), transaction_(transaction), colunas_(colunas), formulario_(formulario),
      row_(std::make_unique<TOrvMemoryData>())
{
    if (!colunas_.contains(QStringLiteral("CODIGO")))
        RaiseOrvError(QStringLiteral("A gravação de clientes importados precisa da coluna CODIGO."));
    static const QRegularExpression nome(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    for (const QString &name : colunas_) {
        if (!nome.match(name).hasMatch())
            RaiseOrvError(QStringLiteral("Coluna de cliente inválida: %1.").arg(name));
        row_->FieldDefs().Add(name, Tipo(name), Tipo(name) == ftString ? 255 : 0);
    }
    row_->Open();
}

TClienteAuditado::~TClienteAuditado() = default;

int TClienteAuditado::Grava(const QList<QPair<QString, QString>> &valores)
{
    QString codigo;
    QStringList vazias;
    for (const auto &[name, value] : valores) {
        if (!colunas_.contains(name))
            RaiseOrvError(QStringLiteral("Coluna de cliente não importável: %1.").arg(name));
        if (name == QLatin1String("CODIGO"))
            codigo = value;
        if (value.isEmpty() && !VazioComoNulo && Tipo(name) == ftString)
            vazias << name;
    }
    // By the unique index CLIENTE_01 (CODIGO): one row at most.
    TCmIBSQL &sql = Comando(0, QStringLiteral("select ID, %1 from CLIENTE where CODIGO = :CODIGO")
                                   .arg(colunas_.join(QStringLiteral(", "))));
    sql.ParamByName(QStringLiteral("CODIGO")).SetAsString(codigo);
    sql.ExecQuery();
    const bool found = !sql.Eof();
    int id = 0;
    row_->EmptyTable();
    row_->Append();
    if (found) {
        id = sql.FieldByName(QStringLiteral("ID")).AsInteger();
        for (const QString &name : colunas_)
            if (!sql.FieldByName(name).IsNull())
                row_->FieldByName(name)->SetValue(sql.FieldByName(name).AsVariant());
        row_->Post();
        row_->Edit();
    } else {
        sql.Close();
        TCmIBSQL &novo = Comando(1, QStringLiteral("select gen_id(GEN_CLIENTE_ID, 1) from RDB$DATABASE"));
        novo.ExecQuery();
        id = novo.Fields(0).AsInteger();
        novo.Close();
    }
    sql.Close();
    for (const auto &[name, value] : valores) {
        if (Numerica(name))
            row_->FieldByName(name)->SetAsInteger(value.toInt());
        else if (Data(name))
            row_->FieldByName(name)->SetAsDate(QDate::fromString(value, Qt::ISODate));
        else
            row_->FieldByName(name)->SetAsString(value);
    }

    const QString audit = DataSetChangeText(row_.get(), QStringLiteral("(importação)"));
    if (RegistraAcao)
        RegistraAcao(QStringLiteral("Cadastro de Clientes"), formulario_, audit, id);
    else
        ClsDBDataModule->LogUserAction(transaction_, QStringLiteral("Cadastro de Clientes"), formulario_, audit, id);
    if (!audit.isEmpty())
        if (TImportacaoMonitor *monitor = ImportacaoMonitor())
            monitor->ClienteImportado(codigo, colunas_.contains(QStringLiteral("NOME"))
                                                  ? row_->FieldByName(QStringLiteral("NOME"))->AsString()
                                                  : QString());

    QStringList assignments, markers;
    for (const QString &name : colunas_) {
        assignments << name + QStringLiteral(" = :") + name;
        markers << QLatin1Char(':') + name;
    }
    QStringList inserted = colunas_;
    if (LiberaNovos) {
        inserted << QStringLiteral("IMPORTAR_DADOS");
        markers << QStringLiteral("'1'");
    }
    TCmIBSQL &escrita = Comando(
        found ? 2 : 3, found ? QStringLiteral("update CLIENTE set %1 where ID = :ID").arg(assignments.join(QStringLiteral(", ")))
                           : QStringLiteral("insert into CLIENTE (ID, %1) values (:ID, %2)")
                                 .arg(inserted.join(QStringLiteral(", ")), markers.join(QStringLiteral(", "))));
    escrita.ParamByName(QStringLiteral("ID")).SetAsInteger(id);
    for (const QString &name : colunas_) {
        TField *f = row_->FieldByName(name);
        TParam &p = escrita.ParamByName(name);
        if (f->IsNull() && vazias.contains(name))
            p.SetAsString(QString(QLatin1String("")));
        else if (f->IsNull())
            p.Clear();
        else if (Numerica(name))
            p.SetAsInteger(f->AsInteger());
        else if (Data(name))
            p.SetAsDate(f->AsDate());
        else
            p.SetAsString(f->AsString());
    }
    escrita.ExecQuery();
    escrita.Close();
    return id;
}

TCmIBSQL &TClienteAuditado::Comando(int qual, const QString &texto)
{
    std::unique_ptr<TCmIBSQL> &sql = comandos_[size_t(qual)];
    if (!sql) {
        sql = std::make_unique<TCmIBSQL>();
        sql->SetDatabase(database_);
        sql->SetTransaction(transaction_);
    }
    // the same text stays prepared from one client to the next
    if (sql->SQLText() != texto)
        sql->SetSQL(texto);
    return *sql;
}

} // namespace tarvix
