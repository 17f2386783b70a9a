#pragma once
// The Asplan importer of the program (source system "2" with DIR_TIPO_ASPLAN 1): the client
// register CadCli.DBF into CLIENTE, and a month's tax figures from Asplan's movement tables
// through the Asplan readers with the program's due-date calendar.

#include <QString>

#include "importers/asplan/asplan_leitores.h"
#include "importers/contmatic/importacao_movimento.h"

namespace tarvix {

class TdmImportacaoAsplan : public TImportacaoMovimento, private TExecucaoAsplan {
    Q_OBJECT
public:
    explicit TdmImportacaoAsplan(QObject *owner = nullptr);
    ~TdmImportacaoAsplan() override;

    void ImportaClientes() override;
    void ImportaMovimento(const TInfoImportMov &info, QPlainTextEdit *log) override;

protected:
    std::vector<TClienteOrigem> LeClientes() override { return {}; }
    bool ImportaMovimentoDisponivel() const override { return true; }

private:
    void LerOpcoes();

    // TExecucaoAsplan
    const TInfoImportMov &InfoAtual() const override { return Info; }
    QString CodigoCliente() const override { return cliente_.CODIGO; }
    QString UtilizaQuota() const override { return cliente_.UTILIZA_QUOTA; }
    QDate VencimentoCAE() const override;
    QDate VencimentoISS() const override;
    void GravaItem(const TMovimentoImposto &item) override { GravaImportado(item); }
    void Leitor(const QString &nome, const std::function<void()> &leitor) override { ExecutaLeitor(nome, leitor); }

    QString dirCadastro_, dirMovimento_;
    int paginaCodigo_ = 850;
    TClienteImportacao cliente_;
};

// The program's policy of the Asplan readers (the calendar's rules, the ICMS period, the base of
// tax 17, the ISS due date first).
TPoliticaAsplan PoliticaAsplanPrograma();

void RegisterAsplanImporter();

} // namespace tarvix
