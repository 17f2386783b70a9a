#pragma once
// Another system's Firebird or InterBase database, read through the program's own Firebird
// layer as a second attachment beside the office database. Its data sets are TCmDataSet /
// TCmQuery bound to that database and a read-only transaction of its own:
//
//     TOrvIBDatabase source;  TOrvIBTransaction read;
//     ConnectFirebirdSource(source, read, {server, path, user}, password);  // deciphered now
//     TCmQuery q;  q.SetDatabase(&source);  q.SetTransaction(&read);
//     q.SetSQL(QStringLiteral("select CODIGO, NOME from EMPRESAS"));  q.Open();
//     ...
//     DisconnectFirebirdSource(source, read);   // rolls back: the source is only read
//
// Text columns declared without a character set read as Windows-1252.

#include <QString>

namespace tarvix {

class TOrvIBDatabase;
class TOrvIBTransaction;

struct TFirebirdSourceParams {
    QString Server;   // empty: a local file, opened by the embedded engine
    QString Path;
    QString User;
};

// "server:path", or the path alone without a server.
QString FirebirdSourceDatabaseName(const TFirebirdSourceParams &params);

// Sets `database` (the name above, exactly the lines "user_name=" and "password=", dialect 3,
// no login prompt), connects it and starts `transaction` on it ("read_committed",
// "rec_version", "nowait", "read"). The password line is dropped once connected. A failure
// raises one Portuguese line naming the database (never the password).
void ConnectFirebirdSource(TOrvIBDatabase &database, TOrvIBTransaction &transaction,
                           const TFirebirdSourceParams &params, const QString &password);
// Rolls the transaction back and disconnects; never raises.
void DisconnectFirebirdSource(TOrvIBDatabase &database, TOrvIBTransaction &transaction);

} // namespace tarvix
