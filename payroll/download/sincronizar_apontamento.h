#pragma once
// One download of a month's payroll values from the portal ("tvx_export_apontamento.php"),
// run on a worker thread on a connection of its own:
//
//   Sincronizar -> BuscarApontamentos -> SincronizacaoVencida / GravarSinc / BaixarApontamentos
//
// A run is one transaction: the month's SINC row, the deletions and the insertions are
// committed together or not at all, so a failed run leaves the month as it was (its SINC row
// too) and the next request tries again. The reply is a gzip stream of the XML document read by
// TXMLClientes; it is expanded in memory (bounded), never through a temporary file.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <optional>

#include "platform/core/exceptions.h"
#include "registry/core/options.h"

namespace tarvix {

class TOrvIBDatabase;
class TOrvIBTransaction;

// Minutes between a month's last sync and now on the server's clock (seconds count as
// fractions); negative when the clock went back.
double MinutosDesdeSincronizacao(const QDate &ultimaData, const QTime &ultimaHora, const QDate &agoraData,
                                 const QTime &agoraHora);
// Due: no sync yet, more than 20 minutes since the last, or a clock that went back.
bool SincronizacaoDevida(std::optional<double> minutos);

// The month's SINC kind: 3 followed by yyyymm (3202403).
int TipoSincApontamento(const QDate &competencia);

// A failed run: Message() names the step that failed, Reason() tells the user why in Portuguese
// (what the window shows), Detail() keeps the technical cause for the log.
class ESincronizacao : public Exception {
public:
    ESincronizacao(QString message, QString reason, QString detail)
        : Exception(std::move(message), std::move(detail)), reason_(std::move(reason))
    {
    }
    const QString &Reason() const { return reason_; }
    QString ClassName() const override { return QStringLiteral("ESincronizacao"); }

private:
    QString reason_;
};

class TdmSincronizarApontamento {
public:
    TdmSincronizarApontamento(const TOption &option, const QDate &competencia, bool forcar);

    // The whole run; a failure is rolled back and raised as "Erro na sincronização."
    // (ESincronizacao) with the user's reason and the technical cause.
    void Sincronizar();

    // Whether the month's last sync is older than 20 minutes (or absent); a failed check
    // answers yes.
    bool SincronizacaoVencida(TOrvIBDatabase *connection);

    // What the last run did, for the log and the tests.
    bool Baixou() const { return baixou_; }
    QString ErroLeitura() const { return erroLeitura_; }
    // Items of the reply the last run refused (each named in the log).
    int Recusados() const { return recusados_; }
    // What the user is told of a run that stored only part of the reply, the refused items named
    // (the first three, and how many more), and of texts stored without characters of the reply
    // that cannot be typed, named the same way; empty when it stored all as sent.
    QString Parcial() const;

    // The largest reply the run keeps and the most it expands it to: 64 MB of XML, some
    // 400,000 values (docs/ARCHITECTURE.md, "Bounds on outside data").
    static constexpr qsizetype kMaxXml = 64 * 1024 * 1024;

private:
    void BuscarApontamentos(TOrvIBDatabase *connection, TOrvIBTransaction *transaction);
    void GravarSinc(TOrvIBTransaction *transaction);
    void BaixarApontamentos(const QString &url, TOrvIBTransaction *transaction);

    TOption option_;
    QDate competencia_;
    bool forcar_;
    bool baixou_ = false;
    QString erroLeitura_;
    int recusados_ = 0;
    QStringList recusadosTextos_;
    QStringList alteradosTextos_;
};

} // namespace tarvix
