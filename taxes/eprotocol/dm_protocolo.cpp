/*
 * Creates e-Protocols in the database and records cancelled taxes. A generation run prepares its
 * statements once, then for each item draws a number, inserts the protocol, claims its taxes,
 * links its users and logs the action. Both writing methods accept a caller's transaction or fall
 * back on the module's own, and they commit or roll back only in the second case. Generation
 * reports failure through its return value and lastError_, while recording a cancelled tax lets
 * the exception through.
 */
#include "taxes/eprotocol/dm_protocolo.h"

#include <QApplication>

#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/core/exception_message.h"
#include "platform/core/exceptions.h"
#include "platform/fb/fb_statement.h"

namespace tarvix {

TdmProtocolo *dmProtocolo = nullptr;

namespace {

// The hourglass for the length of a scope.
struct TProtocoloWaitCursor {
    TProtocoloWaitCursor()
    {
        // Override cursors need a QApplication, so a run under a plain core application skips
        // them. The destructor makes the same test, which keeps each push matched by one pop.
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TProtocoloWaitCursor()
    {
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            QApplication::restoreOverrideCursor();
    }
};

} // namespace

TdmProtocolo::TdmProtocolo(TOrvIBDatabase *database, QObject *owner) : QObject(owner), database_(database)
{
    setObjectName(QStringLiteral("dmProtocolo"));
    transaction_ = new TOrvIBTransaction(this);
    transaction_->setObjectName(QStringLiteral("Transaction"));
    transaction_->SetDefaultDatabase(database);
    transaction_->SetParams(ReadCommittedParams());
    // The default action is rollback, so work on the module's own transaction lasts only through
    // an explicit Commit.
    transaction_->SetDefaultAction(TARollback);
}

TdmProtocolo::~TdmProtocolo()
{
    // The global is cleared only if it points to this instance; destroying another one must not
    // disconnect the module in use.
    if (dmProtocolo == this)
        dmProtocolo = nullptr;
}

QDate TdmProtocolo::DataServidor(FbTransaction &transaction)
{
    FbStatement st(&transaction);
    // RDB$DATABASE holds exactly one row, so the select returns one date, taken from the server
    // and not from the workstation's clock.
    st.Prepare(QStringLiteral("select current_date as NOW from RDB$DATABASE"));
    st.Execute();
    st.Fetch();
    const QDate today = st.AsDate(0);
    st.Close();
    return today;
}

// The statements of a generation run, prepared once for all its e-Protocols.
struct TdmProtocolo::Statements {
    // Preparation needs a started transaction, and the statements stay bound to it, so a set
    // serves one run only.
    explicit Statements(FbTransaction &tr) : next(&tr), insert(&tr), take(&tr), user(&tr)
    {
        // The new number and the server's date of each e-Protocol (the date is read per
        // e-Protocol: a run may cross midnight).
        next.Prepare(QStringLiteral("select GEN_ID( GEN_PROTOCOLO_ID, 1 ) as NEW_ID, current_date as NOW "
                                    "from RDB$DATABASE"));
        insert.Prepare(QStringLiteral(
            "insert into PROTOCOLO (ID, IDMD5, MESREFERENCIA, ANOREFERENCIA, TIPO, EMISSAO, USUARIOID, CLIENTEID, "
            "TUDO) values (:ID, :IDMD5, :MES, :ANO, 1, :EMISSAO, :USUARIOID, :CLIENTEID, 'N')"));
        // Only free, authorised taxes of the client join: a row that another workstation put in
        // a protocol meanwhile stops the run instead of moving to this one.
        take.Prepare(QStringLiteral("update IMPOSTO_DISPONIVEL set PROTOCOLOID = :PROTOCOLOID where ID = :ID and "
                                    "CLIENTEID = :CLIENTEID and AUTORIZADO = '1' and coalesce(PROTOCOLOID, 0) = 0"));
        user.Prepare(QStringLiteral("insert into PROTOCOLO_USUARIO (CLIENTEID, PROTOCOLOID, TARVIX_USUARIOID, "
                                    "ANOREFERENCIA, MESREFERENCIA) values (:CLIENTEID, :PROTOCOLOID, "
                                    ":TARVIX_USUARIOID, :ANO, :MES)"));
    }
    FbStatement next, insert, take, user;
};

// Writes one e-Protocol and throws on the first failure, leaving the rollback to
// GenerateProtocols. The number is drawn first because the hash, the taxes, the user links and the
// log entry all use it.
void TdmProtocolo::generateOne(TProtocoloItem &item, TOrvIBTransaction *transaction, Statements &s)
{
    TCmSQLGlobals *globals = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
    // Without a connection module the protocol is still written, with user id 0.
    const int usuarioId = globals ? globals->UsuarioID() : 0;
    const QString login = globals ? globals->Usuario() : QString();

    s.next.Execute();
    s.next.Fetch();
    // The generator works outside transaction control, so numbers drawn by a failed run are not
    // given back and leave gaps.
    item.ProtocoloID = int(s.next.AsInt64(0));
    item.Emissao = s.next.AsDate(1);
    // The cursor is closed here so that the same prepared statement can be executed again for the
    // next item.
    s.next.Close();

    FbStatement &st = s.insert;
    st.SetInt64(QStringLiteral("ID"), item.ProtocoloID);
    // The hash is built from the same number, client and date that are stored in this row, so none
    // of them may change between here and the insert.
    st.SetString(QStringLiteral("IDMD5"), ProtocoloIDMD5(item.ProtocoloID, item.ClienteID, item.Emissao, login));
    st.SetInt64(QStringLiteral("MES"), item.Mes);
    st.SetInt64(QStringLiteral("ANO"), item.Ano);
    st.SetDate(QStringLiteral("EMISSAO"), item.Emissao);
    st.SetInt64(QStringLiteral("USUARIOID"), usuarioId);
    st.SetInt64(QStringLiteral("CLIENTEID"), item.ClienteID);
    st.Execute();

    for (const TImpostoItem &tax : item.Impostos) {
        s.take.SetInt64(QStringLiteral("PROTOCOLOID"), item.ProtocoloID);
        s.take.SetInt64(QStringLiteral("ID"), tax.ImpostoDisponivelID);
        s.take.SetInt64(QStringLiteral("CLIENTEID"), item.ClienteID);
        s.take.Execute();
        // The update matches by ID and repeats every condition, so a tax that was taken, lost its
        // authorisation or belongs to another client affects 0 rows. The exception then abandons
        // the whole run, not just this item.
        if (s.take.RowsAffected() != 1)
            throw Exception(QStringLiteral("O imposto %1 de %2 não está mais autorizado ou já pertence a outro "
                                           "e-Protocolo.")
                                .arg(tax.ImpostoDisponivelID)
                                .arg(item.Titulo));
    }

    for (int usuario : item.Usuarios) {
        // Entries of 0 or less are not user ids and get no link row.
        if (usuario <= 0)
            continue;
        s.user.SetInt64(QStringLiteral("CLIENTEID"), item.ClienteID);
        s.user.SetInt64(QStringLiteral("PROTOCOLOID"), item.ProtocoloID);
        s.user.SetInt64(QStringLiteral("TARVIX_USUARIOID"), usuario);
        s.user.SetInt64(QStringLiteral("ANO"), item.Ano);
        s.user.SetInt64(QStringLiteral("MES"), item.Mes);
        s.user.Execute();
    }

    if (ClsDBDataModule)
        ClsDBDataModule->LogUserAction(transaction, QStringLiteral("Manutenção Protocolo Eletrônico"),
                                       QStringLiteral("frmManutencaoProtocolo"),
                                       QStringLiteral("Geração do Protocolo No.") + QString::number(item.ProtocoloID),
                                       item.ProtocoloID);
}

// All items succeed together or the call returns false. With a caller's transaction nothing is
// committed or rolled back here, even if this method started it, so after false the caller must
// roll back to drop the rows already written.
bool TdmProtocolo::GenerateProtocols(QList<TProtocoloItem> &items, TOrvIBTransaction *transaction)
{
    lastError_.clear();
    TProtocoloWaitCursor wait;
    TOrvIBTransaction *tr = transaction ? transaction : transaction_;
    const bool own = transaction == nullptr;
    try {
        if (!tr->InTransaction())
            tr->StartTransaction();
        // Declared inside the try block, so on an exception the statements are destroyed before
        // the handler rolls back the transaction they use.
        Statements statements(tr->Handle());
        for (TProtocoloItem &item : items)
            generateOne(item, tr, statements);
        if (own)
            tr->Commit();
        return true;
    } catch (const std::exception &e) {
        lastError_ = ExceptionMessage(e);
        if (own && tr->InTransaction()) {
            try {
                // A failing rollback is swallowed so that lastError_ keeps the message of the
                // original error.
                tr->Rollback();
            } catch (const std::exception &) {
            }
        }
        // Every item is reset, not only the failing one: if the third of three fails, the first
        // two already carry numbers whose rows are not to be kept.
        for (TProtocoloItem &item : items) {
            item.ProtocoloID = 0;
            item.Emissao = QDate();
        }
        return false;
    }
}

void TdmProtocolo::RecordCancelledTax(int protocoloId, int impostoId, Currency valor, const QDate &vencimento,
                                      const QDate &referencia, TOrvIBTransaction *transaction)
{
    TOrvIBTransaction *tr = transaction ? transaction : transaction_;
    const bool own = transaction == nullptr;
    if (!tr->InTransaction())
        tr->StartTransaction();
    try {
        FbStatement st(&tr->Handle());
        st.Prepare(QStringLiteral("insert into IMPOSTO_CANCELADO (PROTOCOLOID, IMPOSTOID, VALOR, VENCIMENTO, REFERENCIA) "
                                  "values (:PROTOCOLOID, :IMPOSTOID, :VALOR, :VENCIMENTO, :REFERENCIA)"));
        st.SetInt64(QStringLiteral("PROTOCOLOID"), protocoloId);
        st.SetInt64(QStringLiteral("IMPOSTOID"), impostoId);
        st.SetCurrency(QStringLiteral("VALOR"), valor);
        // An invalid date is stored as null, so the cancelled tax is recorded even when its due
        // date is unknown.
        if (vencimento.isValid())
            st.SetDate(QStringLiteral("VENCIMENTO"), vencimento);
        else
            st.SetNull(QStringLiteral("VENCIMENTO"));
        if (referencia.isValid())
            st.SetDate(QStringLiteral("REFERENCIA"), QDate(referencia.year(), referencia.month(), 1));
        else
            st.SetNull(QStringLiteral("REFERENCIA"));
        st.Execute();
    } catch (...) {
        if (own)
            tr->Rollback();
        // The caller gets the original exception in both cases; with its own transaction it must
        // also decide on the rollback.
        throw;
    }
    if (own)
        tr->Commit();
}

} // namespace tarvix
