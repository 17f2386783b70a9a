#pragma once
// Other systems' SQL databases through Qt SQL: PostgreSQL (QPSQL over libpq) and ODBC data
// sources (QODBC over unixODBC, with a DSN-less connection string). The connection is only
// read; a query is a data set of the family, so importers walk it as any other source:
//
//     TSqlSourceConnection source(QStringLiteral("GlanData"));
//     source.OpenPostgreSQL({host, port, database, user}, password);   // deciphered just now
//     TSqlSourceQuery q;
//     q.SetConnection(&source);
//     q.SetSQL(QStringLiteral("select codigo, nome from empresa where codigo = :CODIGO"));
//     q.Params().ParamByName(QStringLiteral("CODIGO")).SetAsString(code);
//     for (q.Open(); !q.Eof(); q.Next()) ...
//
// Values are always bound (":NAME" becomes a positional parameter); numeric and decimal
// columns read exactly as currency. The password is given to the driver at connect time and
// kept nowhere; messages never show it.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "platform/data/dataset.h"

class QSqlQuery;

namespace tarvix {

struct TPostgreSQLSourceParams {
    QString Host;
    int Port = 5432;
    QString Database;
    QString User;
};

// "key=value;..." for an ODBC driver: values with ';', braces, '=' or blanks at the ends are
// put in braces ("}" doubled), so no value can add a key. A key that is empty or holds one of
// "=;{}" raises Exception.
QString OdbcConnectionString(const QList<QPair<QString, QString>> &pairs);

class TSqlSourceConnection {
public:
    // `caption` names the source in messages ("GlanData", "Domínio").
    explicit TSqlSourceConnection(const QString &caption);
    ~TSqlSourceConnection();
    TSqlSourceConnection(const TSqlSourceConnection &) = delete;
    TSqlSourceConnection &operator=(const TSqlSourceConnection &) = delete;

    // Raise Exception with one Portuguese line naming the source on failure.
    void OpenPostgreSQL(const TPostgreSQLSourceParams &params, const QString &password);
    // `pairs` without the password; `password` (may be empty) is added as PWD at connect time.
    void OpenOdbc(const QList<QPair<QString, QString>> &pairs, const QString &password);
    void Close();
    bool Connected() const;

    QString Caption() const { return caption_; }
    // The Qt SQL connection name (for a query of one's own).
    QString ConnectionName() const { return connectionName_; }

private:
    void OpenWith(const QString &password, const QString &where);

    QString caption_;
    QString connectionName_;
};

class TSqlSourceQuery : public TDataSet {
    Q_OBJECT
public:
    explicit TSqlSourceQuery(QObject *owner = nullptr);
    ~TSqlSourceQuery() override;

    void SetConnection(TSqlSourceConnection *connection);
    QString SQL() const { return sql_; }
    // Closes the query and takes the ":NAME" parameters of the text (values of names that stay
    // are kept).
    void SetSQL(const QString &text);

    bool CanModify() const override { return false; }

protected:
    void InternalOpen() override;
    bool FetchRecord(RecordValues &out) override;
    bool FetchWritesEveryColumn() const override { return true; }
    void InternalClose() override;

private:
    TSqlSourceConnection *connection_ = nullptr;
    QString sql_;
    QString positionalSql_;
    QStringList positionalNames_; // the parameter of each "?"
    std::unique_ptr<QSqlQuery> query_;
};

} // namespace tarvix
