#include "importers/core/family/cliente_auditado.h"

#include <QDate>
#include <QRegularExpression>
#include <QtGlobal>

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

QHash<QString, int> LargurasColunasCliente(TOrvIBDatabase *database, TOrvIBTransaction *transaction)
{
    TCmIBSQL sql;
    sql.SetDatabase(database);
    sql.SetTransaction(transaction);
    sql.SetSQL(QStringLiteral("select trim(RF.RDB$FIELD_NAME), F.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS RF "
                              "join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                              "where RF.RDB$RELATION_NAME = 'CLIENTE' and F.RDB$CHARACTER_LENGTH is not null"));
    QHash<QString, int> larguras;
    for (sql.ExecQuery(); !sql.Eof(); sql.Next())
        larguras.insert(sql.Fields(0).AsString(), sql.Fields(1).AsInteger());
    sql.Close();
    return larguras;
}

QString CortaColunasCliente(const QHash<QString, int> &larguras, QList<QPair<QString, QString>> &valores)
{
    QStringList cortes;
    for (auto &[name, value] : valores) {
        const int largura = larguras.value(name, 0);
        if (largura > 0 && value.size() > largura) {
            cortes << QStringLiteral("%1:\"%2\"").arg(name, value);
            value = value.left(largura);
        }
    }
    return cortes.isEmpty() ? QString()
                            : QStringLiteral("Cortado ao tamanho da coluna|") + cortes.join(QLatin1Char('|')) + QLatin1Char('.');
}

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
    larguras_ = LargurasColunasCliente(database_, transaction_);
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
    // a text wider than its column is cut to the column, and the audit says what it was
    QList<QPair<QString, QString>> textos;
    for (const auto &[name, value] : valores)
        if (Tipo(name) == ftString)
            textos.append({name, value});
    const QString cortes = CortaColunasCliente(larguras_, textos);
    qsizetype texto = 0;
    for (const auto &[name, value] : valores) {
        if (Numerica(name))
            row_->FieldByName(name)->SetAsInteger(value.toInt());
        else if (Data(name))
            row_->FieldByName(name)->SetAsDate(QDate::fromString(value, Qt::ISODate));
        else
            row_->FieldByName(name)->SetAsString(textos[texto++].second);
    }

    const QString audit = DataSetChangeText(row_.get(), QStringLiteral("(importação)"));
    QString logText = audit;
    if (!cortes.isEmpty())
        logText += (logText.isEmpty() ? QString() : QStringLiteral(" ")) + cortes;
    if (RegistraAcao)
        RegistraAcao(QStringLiteral("Cadastro de Clientes"), formulario_, logText, id);
    else
        ClsDBDataModule->LogUserAction(transaction_, QStringLiteral("Cadastro de Clientes"), formulario_, logText, id);
    if (!audit.isEmpty())
        if (TImportacaoMonitor *monitor = ImportacaoMonitor())
            monitor->ClienteImportado(codigo, colunas_.contains(QStringLiteral("NOME"))
                                                  ? row_->FieldByName(QStringLiteral("NOME"))->AsString()
                                                  : QString());

    // `omitida`: a column left out of the statement, to find the one the database refuses
    const auto escreve = [&](const QString &omitida) {
        QStringList names, assignments, markers;
        for (const QString &name : colunas_)
            if (name != omitida) {
                names << name;
                assignments << name + QStringLiteral(" = :") + name;
                markers << QLatin1Char(':') + name;
            }
        const QString texto = found ? QStringLiteral("update CLIENTE set %1 where ID = :ID").arg(assignments.join(QStringLiteral(", ")))
                                    : QStringLiteral("insert into CLIENTE (ID, %1) values (:ID, %2)")
                                          .arg(names.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")));
        // the whole write stays prepared from one client to the next; a probe leaving a column
        // out runs once on a statement of its own
        TCmIBSQL sonda;
        if (!omitida.isEmpty()) {
            sonda.SetDatabase(database_);
            sonda.SetTransaction(transaction_);
            sonda.SetSQL(texto);
        }
        TCmIBSQL &escrita = omitida.isEmpty() ? Comando(found ? 2 : 3, texto) : sonda;
        escrita.ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        for (const QString &name : names) {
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
    };
    try {
        escreve(QString());
    } catch (const std::exception &e) {
        // the engine's own text names neither the client nor the column: find the column
        qWarning("Cliente %s não gravado: %s", qUtf8Printable(codigo), e.what());
        sql.Close();
        const QString coluna = ColunaRecusada(escreve);
        if (coluna.isEmpty())
            RaiseOrvError(QStringLiteral("Não foi possível gravar o cliente %1.").arg(codigo));
        RaiseOrvError(QStringLiteral("Não foi possível gravar o cliente %1: o valor \"%2\" da coluna %3 não foi aceito.")
                          .arg(codigo, row_->FieldByName(coluna)->AsString(), coluna));
    }
    return id;
}

QString TClienteAuditado::ColunaRecusada(const std::function<void(const QString &)> &escreve)
{
    // each try runs inside a savepoint that is undone whether it passed or not
    TCmIBSQL ponto;
    ponto.SetDatabase(database_);
    ponto.SetTransaction(transaction_);
    const auto executa = [&ponto](const QString &text) {
        ponto.SetSQL(text);
        ponto.ExecQuery();
        ponto.Close();
    };
    for (const QString &name : colunas_) {
        if (name == QLatin1String("CODIGO"))
            continue;
        executa(QStringLiteral("savepoint TARVIX_CLIENTE_COLUNA"));
        bool passou = true;
        try {
            escreve(name);
        } catch (const std::exception &) {
            passou = false;
        }
        executa(QStringLiteral("rollback to savepoint TARVIX_CLIENTE_COLUNA"));
        executa(QStringLiteral("release savepoint TARVIX_CLIENTE_COLUNA only"));
        if (passou)
            return name;
    }
    return QString();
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
