/*
 * Reads other systems' databases through Qt SQL. TSqlSourceConnection registers a named Qt
 * connection for PostgreSQL or ODBC, opens it and drops the password afterwards. TSqlSourceQuery
 * rewrites named parameters as positional ones when the SQL is set, binds and runs the statement
 * on opening, and turns each row into the data set's field types. A query needs a connected
 * connection before it opens, and should be closed before that connection is, because Qt expects
 * no open queries when a connection is removed.
 */
#include "importers/core/sources/sql_source.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include "importers/core/sources/exact_decimal.h"
#include "platform/core/currency.h"
#include "platform/core/exceptions.h"
#include "registry/options/frm_linha_conexao.h"

namespace tarvix {

namespace {

// Qt keeps its connections in one registry by name, so each object adds a fresh number to its own.
// The counter is atomic so that objects created on different threads still get different names.
QAtomicInteger<int> gSqlSourceSerial;

// The text with each ":NAME" outside literals, quoted names and comments replaced by "?", and
// the names in the order of the "?"s. "::" (a PostgreSQL cast) is left alone.
QString PositionalSqlText(const QString &sql, QStringList &names)
{
    QString out;
    out.reserve(sql.size());
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const QChar c = sql.at(i);
        // Copies a quoted stretch whole, so a colon inside it is no parameter. A doubled quote, as
        // in 'it''s', is simply read as two stretches side by side. An unclosed quote runs to the
        // end of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n && sql.at(j) != c)
                ++j;
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // The line break stays out of the copied comment and is handled as an ordinary
            // character in the next pass.
            int j = int(sql.indexOf(QLatin1Char('\n'), i));
            j = j < 0 ? n : j;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            int j = int(sql.indexOf(QLatin1String("*/"), i + 2));
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {
            // Both colons are consumed together. Taken singly, the second one in "b::text" would
            // start a parameter named "text".
            out += QLatin1String("::");
            i += 2;
        } else if (c == QLatin1Char(':') && i + 1 < n &&
                   (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_') ||
                             sql.at(j) == QLatin1Char('$')))
                ++j;
            // A repeated name is listed again, since each "?" needs its own binding: "a = :ID or b
            // = :ID" becomes "a = ? or b = ?" with ID twice.
            names << sql.mid(i + 1, j - i - 1);
            out += QLatin1Char('?');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Masks the password in driver messages, which may quote the connection data.
QString WithoutSecret(QString text, const QString &secret)
{
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("****"));
    return text.trimmed();
}

// Maps the driver's column type to a field type. Unsigned 32-bit numbers go to ftLargeint because
// they can exceed a signed int, and floating-point columns that declare decimals become ftBCD.
TFieldType FieldTypeOf(const QSqlField &field)
{
    switch (field.metaType().id()) {
    case QMetaType::Bool: return ftBoolean;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int: return ftInteger;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return ftLargeint;
    case QMetaType::Float:
    case QMetaType::Double: return field.precision() > 0 ? ftBCD : ftFloat;
    case QMetaType::QDate: return ftDate;
    case QMetaType::QTime: return ftTime;
    case QMetaType::QDateTime: return ftDateTime;
    case QMetaType::QByteArray: return ftBlob;
    default: return ftString;
    }
}

// Converts a driver value to the type FieldTypeOf chose; null and invalid values both come back as
// an invalid QVariant.
QVariant SourceValue(const QVariant &value, TFieldType type)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (type) {
    case ftBCD: {
        qint64 raw = 0;
        // Goes through the text to keep the decimals exact: "12.50" becomes 125000
        // ten-thousandths. Text this parser refuses, such as "1e3", is converted through a double
        // instead.
        if (ParseExactDecimal(value.toString().toLatin1(), raw))
            return QVariant::fromValue(Currency::FromRaw(raw));
        return QVariant::fromValue(Currency::FromDouble(value.toDouble()));
    }
    case ftInteger: return value.toInt();
    case ftLargeint: return value.toLongLong();
    case ftFloat: return value.toDouble();
    case ftBoolean: return value.toBool();
    case ftDate: return value.toDate();
    case ftTime: return value.toTime();
    case ftDateTime: return value.toDateTime();
    case ftBlob: return value.toByteArray();
    default: return value.toString();
    }
}

// A key must be free of outer blanks and of the characters that structure a connection string, or
// it could end its own pair and begin another.
bool IsOdbcKey(const QString &key)
{
    if (key.trimmed().isEmpty() || key.trimmed() != key)
        return false;
    for (const QChar c : key) {
        if (c == QLatin1Char('=') || c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            return false;
    }
    return true;
}

} // namespace

QString OdbcConnectionString(const QList<QPair<QString, QString>> &pairs)
{
    for (const auto &pair : pairs) {
        if (!IsOdbcKey(pair.first))
            throw Exception(QStringLiteral("Chave inválida na linha de conexão ODBC: \"%1\".").arg(pair.first));
    }
    return BuildOdbcConnectionString(pairs);
}

// ---- connection

TSqlSourceConnection::TSqlSourceConnection(const QString &caption)
    : caption_(caption), connectionName_(QStringLiteral("tarvix-source-%1").arg(++gSqlSourceSerial))
{
}

TSqlSourceConnection::~TSqlSourceConnection()
{
    Close();
}

// Opens the connection already registered under connectionName_, so the caller must have added it.
// On failure the registration is removed again and the error names the place given in where.
void TSqlSourceConnection::OpenWith(const QString &password, const QString &where)
{
    bool opened = false;
    QString reason;
    {
        // The inner block destroys this handle before Close() can call removeDatabase, which
        // expects no QSqlDatabase copies to be left. The false argument keeps Qt from opening the
        // connection by itself.
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        db.setPassword(password);
        opened = db.open();
        db.setPassword(QString()); // the driver has it; nothing here keeps it
        if (!opened)
            reason = WithoutSecret(db.lastError().text(), password);
    }
    if (!opened) {
        Close();
        throw Exception(QStringLiteral("Não foi possível conectar ao banco de dados do sistema %1 (%2): %3")
                            .arg(caption_, where, reason.isEmpty() ? QStringLiteral("erro desconhecido") : reason));
    }
}

void TSqlSourceConnection::OpenPostgreSQL(const TPostgreSQLSourceParams &params, const QString &password)
{
    const QString driver = QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw Exception(QStringLiteral("O acesso a bancos PostgreSQL não está instalado (driver Qt SQL QPSQL)."));
    // Comes after the driver check, so a missing driver leaves an existing connection untouched.
    Close();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, connectionName_);
        db.setHostName(params.Host);
        db.setPort(params.Port);
        db.setDatabaseName(params.Database);
        db.setUserName(params.User);
        db.setConnectOptions(QStringLiteral("connect_timeout=15"));
    }
    OpenWith(password,
             QStringLiteral("PostgreSQL %1 em %2:%3").arg(params.Database, params.Host).arg(params.Port));
}

void TSqlSourceConnection::OpenOdbc(const QList<QPair<QString, QString>> &pairs, const QString &password)
{
    const QString driver = QStringLiteral("QODBC");
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw Exception(QStringLiteral("O acesso a fontes ODBC não está instalado (driver Qt SQL QODBC)."));
    QList<QPair<QString, QString>> all = pairs;
    QString shown;
    // Refuses a password among the pairs, as they may appear in error messages, and picks the
    // first DSN or Database value as the short name to show.
    for (const auto &pair : pairs) {
        if (pair.first.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0 ||
            pair.first.compare(QLatin1String("PASSWORD"), Qt::CaseInsensitive) == 0)
            throw Exception(QStringLiteral("A senha da fonte ODBC é informada à parte, nunca na linha de conexão."));
        if (shown.isEmpty() && (pair.first.compare(QLatin1String("DSN"), Qt::CaseInsensitive) == 0 ||
                                pair.first.compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0))
            shown = pair.second;
    }
    // Also checks the keys before the old connection is closed. This string serves as the fallback
    // name in errors and replaces the one with the password at the end.
    const QString withoutPassword = OdbcConnectionString(pairs);
    if (!password.isEmpty())
        all.append({QStringLiteral("PWD"), password});
    Close();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, connectionName_);
        db.setDatabaseName(OdbcConnectionString(all));
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15;SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY"));
    }
    try {
        // The password is already in the connection string, so OpenWith gets an empty one and
        // cannot mask it. The catch below does that instead.
        OpenWith(QString(), QStringLiteral("ODBC %1").arg(shown.isEmpty() ? withoutPassword : shown));
    } catch (const Exception &error) {
        throw Exception(WithoutSecret(error.Message(), password));
    }
    // The connection string with the password is not kept either.
    QSqlDatabase::database(connectionName_, false).setDatabaseName(withoutPassword);
}

// May be called at any time, even with nothing registered.
void TSqlSourceConnection::Close()
{
    if (!QSqlDatabase::contains(connectionName_))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.isOpen())
            db.close();
    }
    // Runs after the block above has released its handle.
    QSqlDatabase::removeDatabase(connectionName_);
}

bool TSqlSourceConnection::Connected() const
{
    return QSqlDatabase::contains(connectionName_) && QSqlDatabase::database(connectionName_, false).isOpen();
}

// ---- query

TSqlSourceQuery::TSqlSourceQuery(QObject *owner) : TDataSet(owner) {}

TSqlSourceQuery::~TSqlSourceQuery()
{
    Close();
}

// Closes first, because the running query belongs to the old connection.
void TSqlSourceQuery::SetConnection(TSqlSourceConnection *connection)
{
    Close();
    connection_ = connection;
}

// Rewrites the text once and brings Params() in line with it. Names that differ only in case share
// one parameter, while positionalNames_ keeps an entry for every "?".
void TSqlSourceQuery::SetSQL(const QString &text)
{
    Close();
    sql_ = text;
    positionalNames_.clear();
    positionalSql_ = PositionalSqlText(text, positionalNames_);
    QStringList distinct;
    for (const QString &name : positionalNames_) {
        if (!distinct.contains(name, Qt::CaseInsensitive))
            distinct << name;
    }
    // Counts down so that a removal does not shift the entries still to be visited. Parameters the
    // new text still uses are left in place.
    for (int i = Params().Count() - 1; i >= 0; --i) {
        if (!distinct.contains(Params()[i].Name(), Qt::CaseInsensitive))
            Params().Remove(Params()[i].Name());
    }
    for (const QString &name : distinct)
        Params().CreateParam(ftUnknown, name);
}

void TSqlSourceQuery::InternalOpen()
{
    if (!connection_ || !connection_->Connected())
        throw EDatabaseError(QStringLiteral("A consulta não tem conexão aberta com o banco de dados de origem."));
    query_ = std::make_unique<QSqlQuery>(QSqlDatabase::database(connection_->ConnectionName(), false));
    // Must be set before the statement runs. The rows are read once, in order, so the driver need
    // not keep those already passed.
    query_->setForwardOnly(true);
    // Asks the driver for numbers as text where it can, which lets SourceValue read them without a
    // detour through a double.
    query_->setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!query_->prepare(positionalSql_))
        throw EDatabaseError(QStringLiteral("Erro na consulta ao banco de dados do sistema %1: %2")
                                 .arg(connection_->Caption(), query_->lastError().text().trimmed()));
    // Index i matches the i-th "?" in the text, so a parameter used twice is bound twice.
    for (int i = 0; i < positionalNames_.size(); ++i) {
        const TParam &param = Params().ParamByName(positionalNames_[i]);
        QVariant value = param.Value();
        // Qt's drivers do not know the Currency type, so it is sent as plain decimal text.
        if (value.metaType() == QMetaType::fromType<Currency>())
            value = value.value<Currency>().ToPlainText();
        query_->bindValue(i, value);
    }
    if (!query_->exec())
        throw EDatabaseError(QStringLiteral("Erro na consulta ao banco de dados do sistema %1: %2")
                                 .arg(connection_->Caption(), query_->lastError().text().trimmed()));
    FieldDefs().Clear();
    const QSqlRecord record = query_->record();
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        const TFieldType type = FieldTypeOf(field);
        // Qt reports -1 for an unknown length, which becomes 0 here.
        TFieldDef &def = FieldDefs().Add(field.name(), type, type == ftString ? std::max(0, field.length()) : 0);
        if (type == ftBCD) {
            // Currency holds four decimals, so a larger declared scale is capped.
            def.Size = std::min(field.precision(), 4);
            def.Precision = std::max(field.length(), 18);
        }
    }
}

// The first next() moves onto the first row. Values are converted by the types stored in
// FieldDefs() at opening, so both must keep the same column order.
bool TSqlSourceQuery::FetchRecord(RecordValues &out)
{
    if (!query_ || !query_->next())
        return false;
    for (int i = 0; i < FieldDefs().Count(); ++i)
        out[size_t(i)] = SourceValue(query_->value(i), FieldDefs()[i].DataType);
    return true;
}

void TSqlSourceQuery::InternalClose()
{
    query_.reset();
}

} // namespace tarvix
