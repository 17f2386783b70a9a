#pragma once
// The protocol data module: writes the e-Protocols of a generation run (PROTOCOLO with its
// IDMD5, the taxes' PROTOCOLOID, one PROTOCOLO_USUARIO row per portal user who may sign, a
// user-log row each) and records cancelled taxes. One global, dmProtocolo, lives from start-up
// to the end of the program; windows may also make their own over a connection.

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

#include "platform/core/currency.h"
#include "taxes/eprotocol/protocol_items.h"

namespace tarvix {

class FbTransaction;
class TOrvIBDatabase;
class TOrvIBTransaction;

class TdmProtocolo : public QObject {
    Q_OBJECT
public:
    explicit TdmProtocolo(TOrvIBDatabase *database, QObject *owner = nullptr);
    ~TdmProtocolo() override;

    TOrvIBDatabase *Database() const { return database_; }
    TOrvIBTransaction *Transaction() const { return transaction_; }

    // Writes one protocol per item, in order, filling ProtocoloID and Emissao. Without a
    // transaction the module's own is used and committed at the end; the first error rolls the
    // whole run back (no protocol of it survives) and gives false with the reason in
    // LastError(). With a transaction given, nothing is committed or rolled back here: an error
    // gives false and the caller decides.
    bool GenerateProtocols(QList<TProtocoloItem> &items, TOrvIBTransaction *transaction = nullptr);
    QString LastError() const { return lastError_; }

    // One IMPOSTO_CANCELADO row. REFERENCIA is the first day of the tax's reference month
    // (`referencia` may be any day of it). With a transaction the row joins it (its owner
    // commits); without one the module's transaction writes and commits it. Errors reach the
    // caller and leave no row.
    void RecordCancelledTax(int protocoloId, int impostoId, Currency valor, const QDate &vencimento,
                            const QDate &referencia, TOrvIBTransaction *transaction = nullptr);

    // The database server's current date.
    static QDate DataServidor(FbTransaction &transaction);

private:
    struct Statements;
    void generateOne(TProtocoloItem &item, TOrvIBTransaction *transaction, Statements &st);

    TOrvIBDatabase *database_;
    TOrvIBTransaction *transaction_;
    QString lastError_;
};

// Created by the taxes library's start-up step, over the main connection.
extern TdmProtocolo *dmProtocolo;

} // namespace tarvix
