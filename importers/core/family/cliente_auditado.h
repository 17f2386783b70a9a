#pragma once
// One client of a client import written into CLIENTE by its CODIGO, touching only the columns
// the importer names, as the client register would: the audit text of what changed
// ("Registro Inserido.(importação)." or "Modificado:(importação)|NOME:A>>B."), the user-log
// row "Cadastro de Clientes" of form "frmCadCliente", and the client in the dialog's list when
// something changed. Everything goes in the importer's transaction.
//
//     TClienteAuditado gravador(Database(), Transacao(), {"CODIGO", "NOME", "TIPOPESSOA", ...});
//     gravador.Grava({{"CODIGO", codigo}, {"NOME", nome}, {"TIPOPESSOA", "2"}, ...});

#include <memory>

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tarvix {

class TOrvIBDatabase;
class TOrvIBTransaction;
class TOrvMemoryData;

class TClienteAuditado {
public:
    // `colunas` must hold CODIGO; TIPOPESSOA is written as a number, the rest as text.
    TClienteAuditado(TOrvIBDatabase *database, TOrvIBTransaction *transaction, const QStringList &colunas);
    ~TClienteAuditado();

    // Writes the row of `valores` (columns of the list only; CODIGO among them): updates the
    // client with that CODIGO, or inserts it with a new ID. Returns the row's ID.
    int Grava(const QList<QPair<QString, QString>> &valores);

private:
    TOrvIBDatabase *database_;
    TOrvIBTransaction *transaction_;
    QStringList colunas_;
    std::unique_ptr<TOrvMemoryData> row_; // the row as it was and as it becomes
};

} // namespace tarvix
