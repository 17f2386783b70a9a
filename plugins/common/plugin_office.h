#pragma once
// The office database as an importer library reaches it: a connection of its own, opened with
// the parameters the host passed ("OFFICE_DATABASE", "OFFICE_USER", "OFFICE_PASSWORD"; the
// library holds no password of its own), one transaction per run ("read_committed",
// "rec_version", "nowait"), the stored parameters and the user-log rows of the run.

#include <QString>

namespace tarvix {
class TOrvIBDatabase;
class TOrvIBTransaction;
}

namespace tarvix::plugin {

class TPluginCall;

class TPluginOffice {
public:
    // Connects; a missing database name or a refused connection raises a Portuguese message.
    explicit TPluginOffice(const TPluginCall &call);
    ~TPluginOffice(); // rolls back what was not committed, then disconnects
    TPluginOffice(const TPluginOffice &) = delete;
    TPluginOffice &operator=(const TPluginOffice &) = delete;

    TOrvIBDatabase *Database() const { return database_; }
    TOrvIBTransaction *Transaction() const { return transaction_; }
    // Starts the run's transaction when it is not active.
    void StartTransaction();
    void Commit();
    void Rollback();

    // A stored parameter through GETPARAMS (user and module upper-cased). It runs in the run's
    // transaction and commits it; on any error the transaction is rolled back and the text is
    // the one character of code 255, which names no folder.
    QString LerParametro(const QString &name, const QString &user, const QString &module);

    // A USUARIO_LOG row in the run's transaction: the title cut before its first " - ", the text
    // cut to 255 characters and nothing written when that is blank; TABLEID null unless above 0.
    void GravarLogUsuario(const QString &tela, int recordId, const QString &text, const QString &formName);

private:
    TOrvIBDatabase *database_ = nullptr;
    TOrvIBTransaction *transaction_ = nullptr;
    int usuarioId_ = 0;
    int moduloId_ = 0;
};

} // namespace tarvix::plugin
