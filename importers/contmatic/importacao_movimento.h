#pragma once
// What a movement importer of a file-based source system (Contmatic, and the Asplan and Prosoft
// members built the same way) shares beyond the family's run loop: the run's copy of the start
// record, its client list and current client item, the ICMS and ISS group due dates of the
// month, storing an item after the authorisation check, the per-tax log lines, the period
// records with the ten-real carry, and the history row of the run.
//
// A member runs its own frame in ImportaMovimento and, per client:
//     NovoCliente(...)                              // the client's item, now the current one
//     ExecutaLeitor("PIS", [&] { ...; GravaImportado(item); });

#include <functional>
#include <memory>
#include <vector>

#include <QDate>
#include <QString>

#include "importers/core/family/importer_family.h"
#include "platform/core/currency.h"
#include "taxes/items/tax_items.h"

class QPlainTextEdit;

namespace tarvix {

// One period of a tax that carries small amounts: base, value, residue, withheld.
struct TPeriodoImposto {
    Currency Base;
    Currency Valor;
    Currency Residuo;
    Currency Retido;
};

// The ten-real carry: the residue of a period is the value plus the residue of the one before
// when that sum is below 10.00, else 0. Without negatives, a negative value of the period before
// does not enter the sum (only its residue counts).
Currency ResiduoDezReais(const TPeriodoImposto &anterior, bool comNegativos);

// "1.234,56" and "1234,56" give 1234.56: "," and "." removed, the digits read as hundredths,
// blank as 0. Anything else left in the text raises a conversion error.
Currency TextoParaValor(const QString &texto);

// value × numerator / denominator rounded to `casas` places, halves away from zero, computed
// exactly (Multiplica(v, 65, 10000, 2) is 0.65% of v to the cent).
Currency Multiplica(Currency value, qint64 numerator, qint64 denominator, int casas);
// The same cut toward zero instead of rounded.
Currency MultiplicaTruncado(Currency value, qint64 numerator, qint64 denominator, int casas);
// "#,##0.00" in Portuguese: 1.234,56.
QString FormataValor(Currency value);

// A due-date group of the month: the group code and its date.
struct TVencimentoGrupo {
    qint32 Codigo = 0;
    QDate Data;
};

// An office client of a movement run with what the readers of a file-based member need.
struct TClienteImportacao {
    qint32 ID = 0;
    QString CODIGO, NOME, CNPJ_CPF, UF, CIDADE, CONSOLIDAR_MAT_FIL, UTILIZA_QUOTA;
    qint32 CODIGO_GRUPO_CAE = 0, CODIGO_GRUPO_ISS = 0;
};

class TImportacaoMovimento : public TImportador {
    Q_OBJECT
public:
    explicit TImportacaoMovimento(QObject *owner = nullptr);
    ~TImportacaoMovimento() override;

protected:
    // ---- run state
    TInfoImportMov Info;            // the run's copy; UF and Cidade set per client
    // The run's log lines, gathered for the window's log (a line per client and per tax)
    std::unique_ptr<TRunLog> Log;
    std::unique_ptr<TClientes> Clientes;
    // The client being read: the last item of Clientes.
    TMovimentoImpostosClientes *ClienteAtual() const;
    // Starts a run: its log emptied, its lists new.
    void IniciaExecucao(const TInfoImportMov &info, QPlainTextEdit *log);
    // Ends a run: its clients released and every log line shown.
    void EncerraExecucao();
    void Linha(const QString &text) const;
    // Adds the client's item to the run's list; it becomes the current one.
    TMovimentoImpostosClientes &NovoCliente(qint32 clienteId, const QString &codigo, const QString &cnpjCpf,
                                           bool consolidarMatFil);

    // The run's clients, each once: all of them; or (Individual) the client of Info.Codigo and,
    // when it consolidates (CONSOLIDAR_MAT_FIL "S"), the other clients of its CNPJ root.
    std::vector<TClienteImportacao> ClientesDaExecucao();
    // The client's taxes (CLIENTE_IMPOSTO) whose IMPOSTO is due in the run's month (MES<n> "1"),
    // in CLIENTE_IMPOSTO's order.
    QList<int> ImpostosDoMes(qint32 clienteId);

    // ---- group due dates of the run's month (the client's UF and Cidade must be set)
    std::vector<TVencimentoGrupo> VencimentosCAE, VencimentosISS;
    void CarregaVencimentosCAE();
    void CarregaVencimentosISS();
    // The date of `codigo` in the ICMS (ISS) list; raises "Desculpe mas o vencimento ..." naming
    // `nomeCliente` when the group has none.
    QDate VencimentoGrupoICMS(qint32 codigo, const QString &nomeCliente) const;
    QDate VencimentoGrupoICMSST(qint32 codigo, const QString &nomeCliente) const;
    QDate VencimentoGrupoISS(qint32 codigo, const QString &nomeCliente) const;

    // ---- storing
    // Raises "Este imposto já pertence a um protocolo e está autorizado." or "Este imposto já está
    // autorizado." when an authorised imported row of the current client, tax, month and year
    // (and service code with rate, and quota, when the item has them) exists.
    void VerificaImpostoAutorizado(const TMovimentoImposto &item);
    // Checks the item and appends it to the current client item.
    void GravaImportado(const TMovimentoImposto &item);
    // Runs one tax reader: its "=>[OK]" line when it ends, its "[ERRO]" line with the message
    // when it raises; the run goes on either way.
    // `tituloErro`, when given, names the tax in the "[ERRO]" line instead. True when it ended.
    bool ExecutaLeitor(const QString &titulo, const std::function<void()> &leitor,
                       const QString &tituloErro = QString());
    // Progress of the run and the user's cancel (raises EImportacaoCancelada).
    void Progresso(int posicao, int maximo, const QString &texto);
    // A due date from a calendar rule; `falha` is raised when the rule cannot give one.
    static QDate Vencimento(const std::function<QDate()> &regra, const QString &falha);

    // ---- end of the run
    // ConsolidaFiliais and GravaTodos of the run's list (nothing committed here).
    void GravaClientes();
    // USUARIO_LOG "Importar Movimento" of the run, in the run's transaction.
    void GravaHistoricoImportacao();

private:
    // A group's rows of the run's month, read once per run (the dates then depend only on the
    // client's UF and Cidade): the month's recorded dates and the standing rules.
    struct TRegraGrupo {
        qint32 Codigo = 0;
        int Dia = 0, Meses = 0, DiaUtil = 0;
    };
    struct TGrupoExecucao {
        bool Lido = false;
        std::vector<TVencimentoGrupo> DoMes;
        std::vector<TRegraGrupo> Regras;
    };
    TGrupoExecucao gruposCAE_, gruposISS_;
    std::vector<TVencimentoGrupo> CarregaVencimentos(const QString &grupo, TGrupoExecucao &linhas);
};

} // namespace tarvix
