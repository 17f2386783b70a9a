#include "portal/serverinfo/dm_checar_falha_emails.h"
#include "forms/menu/main_window_hooks.h"
#include "framework/system/worker_threads.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

#include "framework/data/cm_ibsql.h"
#include "framework/app/guarded_slots.h"
#include "framework/app/hold_point.h"
#include "framework/data/cm_timer.h"
#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "platform/core/exception_message.h"
#include "portal/export/portal_connection.h"
#include "portal/sync/sync_state.h"
#include "registry/core/upload_queue.h"

namespace tarvix {

namespace {

const TOrvUnitLog bounceLog(QStringLiteral("dm_checar_falha_emails"));

constexpr int kFirstTickMs = 60000;
constexpr int kHourMs = 3600000;
// Ids per statement: Firebird takes at most 1500 values in one IN list.
constexpr int kIdsPerQuery = 500;
// Rows of the office's protocols read between two looks at a stop request.
constexpr qint64 kRowsPerStopCheck = 4096;

} // namespace

QList<int> SuspiciousProtocolIds(const TServerInfo &info)
{
    QString joined = info.cancelledSuspiciousProtocols;
    if (!info.suspiciousProtocols.isEmpty())
        joined += (joined.isEmpty() ? QString() : QStringLiteral(";")) + info.suspiciousProtocols;
    QList<int> ids;
    if (joined.isEmpty())
        return ids;
    static const QRegularExpression separators(QStringLiteral("[;\\r\\n]"));
    for (const QString &piece : joined.split(separators)) {
        bool ok = false;
        const int id = piece.trimmed().toInt(&ok);
        ids.append(ok ? id : 0);
    }
    return ids;
}

QList<TSuspiciousProtocol> ReadSuspiciousProtocols(const QList<int> &ids)
{
    // A reply within its bound may name hundreds of thousands of ids, most of them unknown
    // here: the office's own ids are read once and only those the reply names are looked up,
    // so the work is bounded by what the office holds, not by what the portal sends.
    std::vector<int> named(ids.begin(), ids.end());
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    QList<TSuspiciousProtocol> rows;
    if (named.empty())
        return rows;
    TPortalConnection connection;
    TOrvIBTransaction *transaction = connection.Transaction();
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    QList<int> found;
    {
        TCmIBSQL sql;
        sql.SetDatabase(connection.Database());
        sql.SetTransaction(transaction);
        sql.SetSQL(QStringLiteral("select P.ID from PROTOCOLO P"));
        qint64 read = 0;
        for (sql.ExecQuery(); !sql.Eof(); sql.Next()) {
            if (++read % kRowsPerStopCheck == 0 && WorkerStopRequested())
                return {};
            const int id = sql.FieldByName(QStringLiteral("ID")).AsInteger();
            if (std::binary_search(named.begin(), named.end(), id))
                found.append(id);
        }
    }
    std::sort(found.begin(), found.end());
    for (qsizetype from = 0; from < found.size(); from += kIdsPerQuery) {
        if (WorkerStopRequested())
            return {};
        const QList<int> chunk = found.mid(from, kIdsPerQuery);
        QStringList names;
        for (qsizetype i = 0; i < chunk.size(); ++i)
            names << QStringLiteral(":ID%1").arg(i);
        TCmIBSQL sql;
        sql.SetDatabase(connection.Database());
        sql.SetTransaction(transaction);
        sql.SetSQL(QStringLiteral(" select P.ANOREFERENCIA, P.MESREFERENCIA, C.CODIGO, C.NOME, P.CLIENTEID, P.ID "
                                  "from PROTOCOLO P left outer join CLIENTE C on ( C.ID = P.CLIENTEID ) "
                                  "where P.ID in ( %1 ) order by ID ")
                       .arg(names.join(QStringLiteral(", "))));
        for (qsizetype i = 0; i < chunk.size(); ++i)
            sql.ParamByName(QStringLiteral("ID%1").arg(i)).SetAsInteger(chunk.at(i));
        for (sql.ExecQuery(); !sql.Eof(); sql.Next()) {
            TSuspiciousProtocol row;
            row.Referencia = QStringLiteral("1/%1/%2")
                                 .arg(sql.FieldByName(QStringLiteral("MESREFERENCIA")).AsInteger())
                                 .arg(sql.FieldByName(QStringLiteral("ANOREFERENCIA")).AsInteger());
            row.Codigo = sql.FieldByName(QStringLiteral("CODIGO")).AsString();
            row.ProtocoloId = sql.FieldByName(QStringLiteral("ID")).AsInteger();
            row.ClienteId = sql.FieldByName(QStringLiteral("CLIENTEID")).AsInteger();
            row.Nome = sql.FieldByName(QStringLiteral("NOME")).AsString();
            rows.append(row);
        }
    }
    return rows; // the connection is released with a rollback: nothing was written
}

void VerificarFalhasEmails(const TBounceSettings &settings)
{
    TServerInfo info;
    TWebServerTarvix(settings.Option, settings.Http).GetServerInfo(info);
    if (WorkerStopRequested())
        return;
    if (info.bounces > 0)
        PostToNamedWindow(QStringLiteral("frmMainMenu"), WindowMessage::BouncedEmails, info.bounces);
    const QList<int> ids = SuspiciousProtocolIds(info);
    if (ids.isEmpty())
        return;
    // Where a scripted run of the whole program ends the program while the check runs.
    HoldPoint(QStringLiteral("checagem"));
    if (WorkerStopRequested())
        return;
    QList<TSuspiciousProtocol> rows;
    try {
        rows = ReadSuspiciousProtocols(ids);
    } catch (const std::exception &error) {
        bounceLog.Write(kLogError, QStringLiteral("VerificarFalhasEmails"), ExceptionMessage(error));
        return;
    }
    if (rows.isEmpty() || WorkerStopRequested() || !QCoreApplication::instance())
        return;
    // One batch for the queue: one status change and one repaint of the new rows, however many
    // protocols the office holds.
    QList<TUploadProtocolo> protocols;
    protocols.reserve(rows.size());
    for (const TSuspiciousProtocol &row : rows)
        protocols.append({row.Codigo, row.ClienteId, row.ProtocoloId, row.Nome, row.Referencia});
    InvokeGuarded(QCoreApplication::instance(), [protocols] {
        UploadQueue().AdicionaProtocolos(protocols);
        // Where a scripted run of the whole program ends the program while the queue's window
        // still takes the batch.
        HoldPoint(QStringLiteral("enfileiramento"));
    });
}

// ---- TdmChecarFalhaEmailsSMTPLW ----------------------------------------------------------

TdmChecarFalhaEmailsSMTPLW::TdmChecarFalhaEmailsSMTPLW(QObject *owner) : QObject(owner), timer_(new TCmTimer(this))
{
    setObjectName(QStringLiteral("dmChecarFalhaEmailsSMTPLW"));
    timer_->setObjectName(QStringLiteral("CmTimer"));
    StartWorker = [](const TBounceSettings &settings) {
        TThreadPopupListaEmails::Start([settings] { VerificarFalhasEmails(settings); });
    };
    timer_->SetInterval(kFirstTickMs);
    timer_->OnTimer = [this](TCmTimer *) { CmTimerTimer(); };
    timer_->SetEnabled(true);
}

TdmChecarFalhaEmailsSMTPLW::~TdmChecarFalhaEmailsSMTPLW() = default;

void TdmChecarFalhaEmailsSMTPLW::CmTimerTimer()
{
    if (firstTick_) {
        firstTick_ = false;
        timer_->SetInterval(kHourMs);
    }
    if (StartWorker)
        StartWorker(settings_);
}

// ---- TThreadPopupListaEmails -------------------------------------------------------------

TThreadPopupListaEmails::TThreadPopupListaEmails(std::function<void()> procedure) : procedure_(std::move(procedure)) {}

void TThreadPopupListaEmails::Start(std::function<void()> procedure)
{
    auto *thread = new TThreadPopupListaEmails(std::move(procedure));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    TrackWorkerThread(thread, QStringLiteral("Checagem de e-mails devolvidos"));
    thread->start(QThread::HighPriority);
}

void TThreadPopupListaEmails::run()
{
    try {
        if (procedure_)
            procedure_();
    } catch (const std::exception &error) {
        bounceLog.Write(kLogError, QStringLiteral("TThreadPopupListaEmails"), ExceptionMessage(error));
    } catch (...) {
    }
}

} // namespace tarvix
